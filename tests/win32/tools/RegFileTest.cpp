// The .reg reader and writer on their own: what each line form gives, that
// what the writer writes reads back the same, and where malformed input is
// refused.
#include "RegFile.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace ditool::regfile;

/// text (ASCII or UTF-8) as UTF-16LE bytes.
std::string Utf16Le(const std::string& text) {
    std::u16string units;
    EXPECT_TRUE(Utf8ToUtf16(text, units));
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

/// text as a version 5 file: UTF-16LE with its mark.
std::string Version5(const std::string& text) {
    return "\xFF\xFE" + Utf16Le(text);
}

FileValue Value(std::string name, unsigned long type, std::string bytes) {
    FileValue v;
    v.name = std::move(name);
    v.type = type;
    v.bytes = std::move(bytes);
    return v;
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
    const auto value = Value;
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
        BadFileCase{"name without equals", kHead + "\"a\" \"b\"\n", 3, "followed by ="},
        // the registry's calls would cut such names at the NUL
        BadFileCase{"NUL in a value name", kHead + "\"Path\\0evil\"=\"x\"\n", 3, "hold a NUL"},
        BadFileCase{"NUL in a deleted value name", kHead + "\"Keep\\0x\"=-\n", 3, "hold a NUL"},
        BadFileCase{"NUL in a version 5 name",
                    Version5("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\x]\r\n"
                             "\"\\0\"=dword:1\r\n"),
                    3, "hold a NUL"},
        BadFileCase{"CR in a key path", "REGEDIT4\n[HKEY_CURRENT_USER\\a\rb]\n", 2, "line break"},
        // never a replaced character
        BadFileCase{"REGEDIT4 line not UTF-8", kHead + "\"caf\xE9\"=\"x\"\n", 3,
                    "not well-formed UTF-8"},
        BadFileCase{"REGEDIT4 text data not UTF-8", kHead + "\"a\"=hex(2):e9,00\n", 3,
                    "not well-formed UTF-8"},
        BadFileCase{"UTF-8 file line not UTF-8", "\xEF\xBB\xBF" + kHead + "\"\xC3\"=-\n", 3,
                    "not well-formed UTF-8"},
        BadFileCase{
            "unpaired surrogate in a later line",
            Version5("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\x]\r\n"
                     "\"ok\"=\"a\"\r\n\"") +
                std::string("\x00\xDC", 2) + Utf16Le("\"=\"b\"\r\n"),
            5, "unpaired surrogate"}),
    ditest::CaseName());

/// A toy single-byte code page (ISO 8859-1 without its C1 controls, which
/// it refuses) and a toy double-byte one (0x95 0x5C is 表, whose trail byte
/// is a backslash), each also taking ASCII.
bool Latin1(const std::string& ansi, std::string& utf8) {
    std::string out;
    for (unsigned char c : ansi) {
        if (c >= 0x80 && c < 0xA0)
            return false;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    utf8 = out;
    return true;
}

bool DoubleByte(const std::string& ansi, std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        if (ansi.compare(i, 2, "\x95\x5C") == 0)
            out += "表", ++i;
        else if (static_cast<unsigned char>(ansi[i]) < 0x80)
            out += ansi[i];
        else
            return false;
    }
    utf8 = out;
    return true;
}

TEST(RegFile, Regedit4IsReadInItsCodePage) {
    const std::vector<FileKey> keys = Parse("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Caf\xE9]\r\n"
                                            "\"\xE9\"=\"\xC9t\xE9\"\r\n"
                                            "\"\xC9\"=hex(7):e9,00,c9,00,00\r\n",
                                            Latin1);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ("HKEY_CURRENT_USER\\Café", keys[0].path);
    ASSERT_EQ(2u, keys[0].values.size()); // two names, not one replaced character
    EXPECT_EQ("é", keys[0].values[0].name);
    EXPECT_EQ(std::string("Été\0", 6), keys[0].values[0].bytes);
    EXPECT_EQ("É", keys[0].values[1].name);
    EXPECT_EQ(std::string("é\0É\0\0", 7), keys[0].values[1].bytes);

    // each line is decoded before it is read: a trail byte 0x5C escapes nothing
    const std::vector<FileKey> doubleByte =
        Parse("REGEDIT4\n[HKEY_CURRENT_USER\\\x95\x5C]\n\"\x95\x5C\"=\"\x95\x5C\"\n", DoubleByte);
    ASSERT_EQ(1u, doubleByte.size());
    EXPECT_EQ("HKEY_CURRENT_USER\\表", doubleByte[0].path);
    ASSERT_EQ(1u, doubleByte[0].values.size());
    EXPECT_EQ("表", doubleByte[0].values[0].name);
    EXPECT_EQ(std::string("表\0", 4), doubleByte[0].values[0].bytes);
}

TEST(RegFile, Regedit4TextTheCodePageRefusesIsRefusedAtItsLine) {
    for (const auto& bad : {std::make_pair(std::string("\"a\x81\"=\"x\"\n"), "line"),
                            std::make_pair(std::string("\"a\"=hex(1):81,00\n"), "data")}) {
        try {
            Parse(kHead + "\"ok\"=\"\xE9\"\n" + bad.first, Latin1);
            ADD_FAILURE() << bad.second << " accepted";
        } catch (const ParseError& e) {
            EXPECT_EQ(4u, e.line) << bad.second;
            EXPECT_NE(std::string::npos, e.text.find("code page")) << e.text;
        }
    }
}

/// A key path or value name that .reg lines could misread: each is written
/// and read back exactly, as one key and one value.
struct NameCase {
    const char* what;
    std::string name;
    bool keyToo = true; ///< false: a value name only (a key path refuses it)
};

class RegFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(RegFileNameTest, ReadsBackAsTheSameKeyAndValue) {
    std::vector<FileKey> keys(2);
    keys[0].path = "HKEY_CURRENT_USER\\Software\\x";
    keys[0].values = {Value(GetParam().name, kSz, std::string("v\0", 2)),
                      Value(GetParam().name + "2", kBinary, "\1")};
    keys[1].path = "HKEY_CURRENT_USER\\Software\\y";
    keys[1].deleted = true;
    if (GetParam().keyToo) {
        keys[0].path += "\\" + GetParam().name;
        keys[1].path += "\\" + GetParam().name;
    }
    const std::vector<FileKey> back = Parse(Write(keys));
    ASSERT_EQ(2u, back.size());
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(keys[k].path, back[k].path);
        EXPECT_EQ(keys[k].deleted, back[k].deleted);
    }
    ASSERT_EQ(2u, back[0].values.size());
    EXPECT_EQ(GetParam().name, back[0].values[0].name);
    EXPECT_EQ(GetParam().name + "2", back[0].values[1].name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RegFileNameTest,
    testing::Values(NameCase{"close bracket", "a]b"}, NameCase{"close bracket last", "a]"},
                    NameCase{"open bracket", "[a"}, NameCase{"brackets", "]]x[["},
                    NameCase{"a key line inside", "x][HKEY_LOCAL_MACHINE\\Run]"},
                    NameCase{"blank last", "a "}, NameCase{"tab last", "a\t"},
                    NameCase{"blank first", " a"}, NameCase{"blanks only", "  "},
                    NameCase{"dash first", "-a"}, NameCase{"equals", "a=b"},
                    NameCase{"quotes", "\"a\"=\"b\""}, NameCase{"semicolon first", ";a"},
                    NameCase{"at sign", "@"}, NameCase{"escape lookalikes", "a\\0\\n\\\""},
                    NameCase{"Latin", "Grüße"}, NameCase{"Cyrillic", "Жёлтый"},
                    NameCase{"CJK", "日本語"}, NameCase{"outside the BMP", "\xF0\x9F\x98\x80"},
                    NameCase{"value name line breaks", "a\r\n[HKEY_LOCAL_MACHINE\\Run]\r\n",
                             false}),
    ditest::CaseName());

struct UnwritableKeyCase {
    const char* what;
    std::string path;
    bool deleted;
    const char* text;
};

class RegFileUnwritableKeyTest : public testing::TestWithParam<UnwritableKeyCase> {};

TEST_P(RegFileUnwritableKeyTest, IsRefused) {
    std::vector<FileKey> keys(2);
    keys[0].path = "HKEY_CURRENT_USER\\Software\\x";
    keys[1].path = GetParam().path;
    keys[1].deleted = GetParam().deleted;
    if (GetParam().deleted)
        keys[1].values = {Value("a", kSz, std::string("b\0", 2))};
    try {
        Write(keys);
        ADD_FAILURE() << "written";
    } catch (const WriteError& e) {
        EXPECT_EQ(GetParam().path, e.key);
        EXPECT_FALSE(e.isValue);
        EXPECT_NE(std::string::npos, e.text.find(GetParam().text)) << e.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RegFileUnwritableKeyTest,
    testing::Values(
        UnwritableKeyCase{"key and value lines of its own",
                          "HKEY_CURRENT_USER\\Software\\x]\r\n[HKEY_LOCAL_MACHINE\\Software\\"
                          "Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"evil\"=\"x\"\r\n[x",
                          false, "line break"},
        UnwritableKeyCase{"LF", "HKEY_CURRENT_USER\\a\nb", false, "line break"},
        UnwritableKeyCase{"CR", "HKEY_CURRENT_USER\\a\rb", false, "line break"},
        UnwritableKeyCase{"CR last", "HKEY_CURRENT_USER\\a\r", false, "line break"},
        UnwritableKeyCase{"NUL", std::string("HKEY_CURRENT_USER\\a\0b", 21), false, "NUL"},
        UnwritableKeyCase{"dash first", "-HKEY_CURRENT_USER\\a", false, "begin with -"},
        UnwritableKeyCase{"empty", "", false, "empty or blank"},
        UnwritableKeyCase{"blanks only", " \t", false, "empty or blank"},
        UnwritableKeyCase{"malformed UTF-8", "HKEY_CURRENT_USER\\\xC3", false, "UTF-8"},
        UnwritableKeyCase{"deleted key with values", "HKEY_CURRENT_USER\\a", true, "values"}),
    ditest::CaseName());

struct UnwritableValueCase {
    const char* what;
    FileValue value;
    const char* text;
};

class RegFileUnwritableValueTest : public testing::TestWithParam<UnwritableValueCase> {};

TEST_P(RegFileUnwritableValueTest, IsRefused) {
    std::vector<FileKey> keys(1);
    keys[0].path = "HKEY_CURRENT_USER\\Software\\x";
    keys[0].values = {Value("ok", kSz, std::string("b\0", 2)), GetParam().value};
    try {
        Write(keys);
        ADD_FAILURE() << "written";
    } catch (const WriteError& e) {
        EXPECT_EQ(keys[0].path, e.key);
        EXPECT_EQ(GetParam().value.name, e.value);
        EXPECT_TRUE(e.isValue);
        EXPECT_NE(std::string::npos, e.text.find(GetParam().text)) << e.text;
    }
}

FileValue Deleted(std::string name) {
    FileValue v = Value(std::move(name), kNone, "");
    v.deleted = true;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RegFileUnwritableValueTest,
    testing::Values(
        UnwritableValueCase{"NUL in the name",
                            Value(std::string("Path\0evil", 9), kSz, std::string("x\0", 2)), "NUL"},
        UnwritableValueCase{"NUL in a deleted name", Deleted(std::string("Keep\0x", 6)), "NUL"},
        UnwritableValueCase{"NUL alone", Value(std::string(1, '\0'), kDword, "\1\0\0\0"), "NUL"},
        UnwritableValueCase{"malformed UTF-8 name", Value("\xFF", kBinary, "\1"), "UTF-8"},
        UnwritableValueCase{"malformed UTF-8 text", Value("t", kSz, std::string("\xC3\0", 2)),
                            "UTF-8"},
        UnwritableValueCase{"malformed UTF-8 multi",
                            Value("m", kMultiSz, std::string("a\0\xE2\x82\0\0", 6)), "UTF-8"}),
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
