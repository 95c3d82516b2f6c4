// The .reg writer's hex lines against the system's own export: values of
// many name lengths (names in Latin, CJK and outside the BMP) and hex-written
// types are made in the registry, exported by reg.exe and by regedit, and
// each value's lines, continuations included, must be the ones
// regfile::Write makes for the same values.
#include "RegFile.h"

#include "common/CaseName.h"
#include "support/ChildProcess.h"
#include "support/RegistryTest.h"
#include "support/Utf8Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace ditool::regfile;

/// The value names: lengths that give each remainder modulo 3, UTF-8 bytes
/// that are not one a character, and UTF-16 pairs.
const char* const kNames[] = {
    "",
    "n",
    "nn",
    "nnn",
    "nnnn",
    "nnnnn",
    "nnnnnn",
    "Grüße",
    "Grüßen",
    "Grüßenn",
    "日",
    "日本",
    "日本語",
    "日本語日本語日本語日本語",
    "\xF0\x9F\x98\x80",
    "x\xF0\x9F\x98\x80",
    "xx\xF0\x9F\x98\x80",
    "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
};

struct TypedData {
    const char* subkey;
    unsigned long type;
    std::string bytes; ///< UTF-8 for the text types
};

/// A literal's bytes, NULs within included.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

std::vector<TypedData> Data() {
    std::string blob;
    for (int i = 0; i < 150; ++i)
        blob += static_cast<char>(i * 11);
    return {{"binary", kBinary, blob},
            {"none", kNone, blob.substr(0, 40)},
            {"expand", kExpandSz, Bytes("%SystemRoot%\\Grüße 日本語 \xF0\x9F\x98\x80 abc\0")},
            {"multi", kMultiSz, Bytes("one\0two and three\0日本\0\0")}};
}

/// The lines of a value ("name"=hex... and its continuations) in a
/// UTF-16LE file, one string each, in the file's order.
std::vector<std::string> HexLines(const std::string& file) {
    std::u16string units;
    for (std::size_t i = 2; i + 1 < file.size(); i += 2)
        units += char16_t(static_cast<unsigned char>(file[i]) |
                          static_cast<unsigned char>(file[i + 1]) << 8);
    std::string text;
    EXPECT_TRUE(Utf16ToUtf8(units, text));
    std::vector<std::string> values;
    bool continued = false;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        if (continued)
            values.back() += "\n" + line;
        else if (!line.empty() && (line[0] == '"' || line[0] == '@'))
            values.push_back(line);
        continued = !line.empty() && line.back() == '\\' && !values.empty();
    }
    std::sort(values.begin(), values.end());
    return values;
}

struct Exporter {
    const char* what;
    bool regedit; ///< regedit /e FILE KEY, else reg export KEY FILE /y
};

class RegFileWrapTest : public ditest::RegistryTest,
                        public testing::WithParamInterface<Exporter> {};

TEST_P(RegFileWrapTest, HexLinesAreTheSystemExports) {
    const std::string root = "HKEY_CURRENT_USER\\" + Path();
    std::vector<FileKey> keys;
    for (const TypedData& data : Data()) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(Raw(), ditest::Wide(data.subkey).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr));
        const bool text = data.type == kExpandSz || data.type == kMultiSz;
        const std::wstring wide = ditest::Wide(data.bytes);
        const std::string stored =
            text ? std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)
                 : data.bytes;
        FileKey fileKey;
        fileKey.path = root + "\\" + data.subkey;
        for (const char* name : kNames) {
            const LONG status = RegSetValueExW(key, ditest::Wide(name).c_str(), 0, data.type,
                                               reinterpret_cast<const BYTE*>(stored.data()),
                                               static_cast<DWORD>(stored.size()));
            EXPECT_EQ(ERROR_SUCCESS, status) << name;
            FileValue value;
            value.name = name;
            value.type = data.type;
            value.bytes = data.bytes;
            fileKey.values.push_back(value);
        }
        RegCloseKey(key);
        keys.push_back(fileKey);
    }

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string file =
        std::string(temp) + "regfile-wrap-" + std::to_string(GetCurrentProcessId()) + ".reg";
    DeleteFileA(file.c_str());
    char directory[MAX_PATH];
    ditest::ChildOutputs run;
    if (GetParam().regedit) {
        GetWindowsDirectoryA(directory, MAX_PATH);
        run = ditest::RunChildUtf8(std::string(directory) + "\\regedit.exe",
                                   "regedit /e \"" + file + "\" \"" + root + "\"");
    } else {
        GetSystemDirectoryA(directory, MAX_PATH);
        run = ditest::RunChildUtf8(std::string(directory) + "\\reg.exe",
                                   "reg export \"" + root + "\" \"" + file + "\" /y");
    }
    std::string exported;
    {
        std::ifstream in(file, std::ios::binary);
        exported.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    DeleteFileA(file.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.output << run.errors;
    ASSERT_FALSE(exported.empty()) << run.output << run.errors;

    const std::vector<std::string> system = HexLines(exported);
    EXPECT_EQ(std::size(kNames) * keys.size(), system.size());
    EXPECT_EQ(system, HexLines(Write(keys)));
}

INSTANTIATE_TEST_SUITE_P(Exporters, RegFileWrapTest,
                         testing::Values(Exporter{"reg", false}, Exporter{"regedit", true}),
                         ditest::CaseName());

} // namespace
