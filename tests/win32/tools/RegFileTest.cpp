// The .reg reader and writer on their own: what each line form gives, that
// what the writer writes reads back the same, and where malformed input is
// refused.
#include "RegFile.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ditool::regfile;

/// text (ASCII or UTF-8) as a version 5 file: UTF-16LE with its mark.
std::string Version5(const std::string& text) {
    std::u16string units;
    EXPECT_TRUE(Utf8ToUtf16(text, units));
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(RegFile, ReadsEveryLineForm) {
    const std::vector<FileKey> keys = Parse(Version5("Windows Registry Editor Version 5.00\r\n\r\n"
                                                     "; comment\r\n"
                                                     "[HKEY_CURRENT_USER\\Software\\Grüße]\r\n"
                                                     "@=\"top\"\r\n"
                                                     "\"a \\\"q\\\" \\\\\"=\"C:\\\\x\\\\\"\r\n"
                                                     "\"d\"=dword:0000002a\r\n"
                                                     "\"b\"=hex:01,02,\\\r\n"
                                                     "  03\r\n"
                                                     "\"e\"=hex(2):41,00,00,00\r\n"
                                                     "\"m\"=hex(7):e5,65,00,00,00,00\r\n"
                                                     "\"q\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                                     "\"n\"=hex(0):\r\n"
                                                     "\"gone\"=-\r\n"
                                                     "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"));
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Grüße", keys[0].path);
    EXPECT_EQ(4u, keys[0].line);
    const std::vector<FileValue>& v = keys[0].values;
    ASSERT_EQ(9u, v.size());
    EXPECT_EQ("", v[0].name);
    EXPECT_EQ(std::string("top\0", 4), v[0].bytes);
    EXPECT_EQ("a \"q\" \\", v[1].name);
    EXPECT_EQ(std::string("C:\\x\\\0", 6), v[1].bytes);
    EXPECT_EQ(kDword, v[2].type);
    EXPECT_EQ(std::string("\x2a\0\0\0", 4), v[2].bytes);
    EXPECT_EQ(kBinary, v[3].type);
    EXPECT_EQ("\x01\x02\x03", v[3].bytes);
    EXPECT_EQ(8u, v[3].line);
    EXPECT_EQ(kExpandSz, v[4].type);
    EXPECT_EQ(std::string("A\0", 2), v[4].bytes);
    EXPECT_EQ(kMultiSz, v[5].type);
    EXPECT_EQ(std::string("日\0\0", 5), v[5].bytes); // UTF-16 to UTF-8
    EXPECT_EQ(kQword, v[6].type);
    EXPECT_EQ(std::string("\1\0\0\0\0\0\0\0", 8), v[6].bytes);
    EXPECT_EQ(kNone, v[7].type);
    EXPECT_EQ("", v[7].bytes);
    EXPECT_TRUE(v[8].deleted);
    EXPECT_TRUE(keys[1].deleted);
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Old", keys[1].path);
}

TEST(RegFile, WhatIsWrittenReadsBackTheSame) {
    std::vector<FileKey> keys(2);
    keys[0].path = "HKEY_CURRENT_USER\\Software\\Ωλ";
    keys[1].path = "HKEY_CURRENT_USER\\Software\\Ωλ\\日本";
    const auto value = [](std::string name, unsigned long type, std::string bytes) {
        FileValue v;
        v.name = std::move(name);
        v.type = type;
        v.bytes = std::move(bytes);
        return v;
    };
    std::string blob;
    for (int i = 0; i < 200; ++i)
        blob += static_cast<char>(i);
    keys[0].values = {value("", kSz, std::string("x\0", 2)),
                      value("q\"\\\n", kSz, std::string("a\"\\b\0", 5)),
                      value("nl", kSz, std::string("a\nb\0", 4)),    // hex(1)
                      value("nonul", kSz, "abc"),                    // hex(1)
                      value("inner", kSz, std::string("a\0b\0", 4)), // hex(1)
                      value("d", kDword, std::string("\1\2\3\4", 4)),
                      value("short", kDword, std::string("\1\2", 2)), // hex(4)
                      value("blob", kBinary, blob),
                      value("m", kMultiSz, std::string("ж\0\0", 4)),
                      value("e", kExpandSz, std::string("%x%\0", 4)),
                      value("big", 0x12345678, "\x7f")};
    keys[1].values = {value("none", kNone, "")};
    const std::vector<FileKey> back = Parse(Write(keys));
    ASSERT_EQ(keys.size(), back.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(keys[k].path, back[k].path);
        ASSERT_EQ(keys[k].values.size(), back[k].values.size());
        for (std::size_t i = 0; i < keys[k].values.size(); ++i) {
            EXPECT_EQ(keys[k].values[i].name, back[k].values[i].name) << i;
            EXPECT_EQ(keys[k].values[i].type, back[k].values[i].type) << i;
            EXPECT_EQ(keys[k].values[i].bytes, back[k].values[i].bytes) << i;
        }
    }
    // long hex data is continued, below 80 characters a line
    const std::string text = Write(keys);
    std::string ascii;
    for (std::size_t i = 2; i < text.size(); i += 2)
        ascii += text[i];
    std::size_t start = 0;
    for (std::size_t end; (end = ascii.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LT(end - start, 80u) << ascii.substr(start, end - start);
    EXPECT_NE(std::string::npos, ascii.find(",\\\r\n  "));
}

struct BadFileCase {
    const char* what;
    std::string bytes;
    unsigned line;
    const char* text;
};

class RegFileBadTest : public testing::TestWithParam<BadFileCase> {};

TEST_P(RegFileBadTest, IsRefusedAtItsLine) {
    try {
        Parse(GetParam().bytes);
        ADD_FAILURE() << "accepted";
    } catch (const ParseError& e) {
        EXPECT_EQ(GetParam().line, e.line);
        EXPECT_NE(std::string::npos, e.text.find(GetParam().text)) << e.text;
    }
}

const std::string kHead = "REGEDIT4\n[HKEY_CURRENT_USER\\x]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegFileBadTest,
    testing::Values(
        BadFileCase{"empty file", "", 1, "not a registry file"},
        BadFileCase{"other header", "REGEDIT5\n", 1, "not a registry file"},
        BadFileCase{"odd UTF-16 file", "\xFF\xFE\x41", 1, "odd number of bytes"},
        BadFileCase{"unpaired surrogate", Version5("REGEDIT4\n") + std::string("\x00\xD8", 2), 2,
                    "unpaired surrogate"},
        BadFileCase{"NUL in a line", kHead + std::string("\"a\"=\"\0\"\n", 8), 3, "NUL"},
        BadFileCase{"text after the value", kHead + "\"a\"=\"b\" c\n", 3, "after the closing"},
        BadFileCase{"hex type not closed", kHead + "\"a\"=hex(2:00\n", 3, "hex(N): type"},
        BadFileCase{"hex type not hexadecimal", kHead + "\"a\"=hex(z):00\n", 3, "not hexadecimal"},
        BadFileCase{"bytes without commas", kHead + "\"a\"=hex:01 02\n", 3, "separated by commas"},
        BadFileCase{"value below a deleted key", "REGEDIT4\n[-HKEY_CURRENT_USER\\x]\n\"a\"=\"b\"\n",
                    3, "to be deleted"},
        BadFileCase{"key naming nothing", "REGEDIT4\n[-]\n", 2, "names no key"},
        BadFileCase{"stray text", kHead + "junk\n", 3, "a line must be"},
        BadFileCase{"name without equals", kHead + "\"a\" \"b\"\n", 3, "followed by ="}),
    ditest::CaseName());

TEST(RegFile, Utf8ConversionsRefuseMalformedText) {
    std::u16string units;
    for (const char* bad :
         {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"})
        EXPECT_FALSE(Utf8ToUtf16(bad, units)) << bad;
    ASSERT_TRUE(Utf8ToUtf16("a\xF0\x9F\x98\x80", units));
    EXPECT_EQ(u"a\U0001F600", units);
    std::string text;
    EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)), text));
    ASSERT_TRUE(Utf16ToUtf8(u"\u00fc\U0001F600", text));
    EXPECT_EQ("\xC3\xBC\xF0\x9F\x98\x80", text);
}

} // namespace
