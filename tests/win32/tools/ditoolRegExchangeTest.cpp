// ditool reg export and import against the system's own reg.exe: a tree
// with every value type and names in several scripts, exported by one and
// imported by the other under another key, reads back equal value for value
// and byte for byte. Also: malformed files change nothing, delete --tree
// never follows a registry link, and --view reaches the other view.
#include "DitoolRun.h"
#include "common/CaseName.h"
#include "support/RegistryTest.h"
#include "support/Utf8Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using ditest::Ditool;
using ditest::DitoolUtf8;
using ditest::Outcome;
using ditest::Wide;

/// A key's values (name -> type and bytes) and subkeys, read through the
/// wide calls.
struct Tree {
    // The data is kept as raw bytes in a std::string, so embedded and trailing zero bytes count in
    // the comparison. Names compare by their exact letters, so a copy that changed the case of a
    // name would not be equal.
    std::map<std::wstring, std::pair<DWORD, std::string>> values;
    std::map<std::wstring, Tree> subkeys;
    bool operator==(const Tree& other) const {
        return values == other.values && subkeys == other.subkeys;
    }
};

// Reads the values first, then calls itself for the subkeys. Both loops run until the enumeration
// returns anything but ERROR_SUCCESS, so a value must fit the 65536-byte buffer below to be part
// of the tree.
Tree ReadTree(HKEY key) {
    Tree tree;
    for (DWORD index = 0;; ++index) {
        // A value name has at most 16383 characters, so this holds the longest one and its
        // terminator. It takes 32 KB of stack.
        wchar_t name[16384];
        // The size goes in as the buffer's capacity and comes back as the name's length without
        // the terminator, so it must be set again for every index.
        DWORD nameSize = 16384;
        std::string data(1 << 16, '\0');
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        if (RegEnumValueW(key, index, name, &nameSize, nullptr, &type,
                          reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
            break;
        // Cuts the buffer to the bytes really stored. Without this every value would compare as
        // 65536 bytes, padded with zeros.
        data.resize(size);
        tree.values[std::wstring(name, nameSize)] = {type, data};
    }
    for (DWORD index = 0;; ++index) {
        // Key names have at most 255 characters, far fewer than value names; one more is for the
        // terminator.
        wchar_t name[256];
        DWORD nameSize = 256;
        if (RegEnumKeyExW(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY subkey = nullptr;
        // A subkey that cannot be opened is left out of the tree and the enumeration goes on with
        // the next.
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &subkey) != ERROR_SUCCESS)
            continue;
        tree.subkeys[std::wstring(name, nameSize)] = ReadTree(subkey);
        RegCloseKey(subkey);
    }
    return tree;
}

// Writes the tree out for failure messages: names in UTF-8, data as decimal bytes, two more blanks
// for each level down.
std::string Describe(const Tree& tree, const std::string& indent = "") {
    std::string text;
    for (const auto& value : tree.values) {
        text += indent + ditest::Utf8(value.first) + " type " + std::to_string(value.second.first) +
                ":";
        // The unsigned type matters: a byte 0x80 prints as 128, where a signed char would give
        // -128.
        for (unsigned char c : value.second.second)
            text += " " + std::to_string(c);
        text += "\n";
    }
    for (const auto& subkey : tree.subkeys)
        text +=
            indent + ditest::Utf8(subkey.first) + "\\\n" + Describe(subkey.second, indent + "  ");
    return text;
}

class DitoolRegExchangeTest : public ditest::RegistryTest {
protected:
    void SetUp() override {
        ditest::RegistryTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA ends its result with a backslash, so the file name follows directly. The
        // process id keeps test processes that run at the same time from sharing a file.
        file_ =
            std::string(temp) + "ditool-exchange-" + std::to_string(GetCurrentProcessId()) + ".reg";
    }
    void TearDown() override {
        // The result is ignored, because tests that work on the registry alone have written no
        // file.
        DeleteFileA(file_.c_str());
        ditest::RegistryTest::TearDown();
    }

    // The path for ditool and reg.exe: HKCU, the fixture's key and, if below is not empty, a
    // backslash and the rest.
    std::string ToolPath(const std::string& below = "") const {
        return "HKCU\\" + Path() + (below.empty() ? "" : "\\" + below);
    }

    // Stores exactly the bytes given, so a text must bring its own terminator. ASSERT_EQ in a
    // helper returns from the helper, not from the test that called it.
    void PutW(HKEY key, const std::wstring& name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type,
                                                reinterpret_cast<const BYTE*>(bytes.data()),
                                                static_cast<DWORD>(bytes.size())));
    }
    // The text's memory as bytes, two for each wchar_t on Windows, low byte first. No terminator
    // is added; callers put L'\0' into the text where one is to be stored.
    static std::string Utf16Bytes(const std::wstring& text) {
        return std::string(reinterpret_cast<const char*>(text.data()),
                           text.size() * sizeof(wchar_t));
    }

    /// A tree below the test's key "src" with every type the format names
    /// and names in several scripts.
    void MakeSource() {
        HKEY src = nullptr, sub = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(Raw(), L"src", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &src, nullptr));
        // Eight characters are the seven letters and the literal's terminator. The empty name
        // addresses the key's default value.
        PutW(src, L"", REG_SZ, Utf16Bytes(std::wstring(L"default", 8)));
        // Quotes and backslashes must be escaped in a .reg file, in names as in texts. Both end in
        // a backslash here, which would swallow the closing quote if it were written unescaped.
        PutW(src, Wide("Text \"quoted\" \\ back\\"), REG_SZ,
             Utf16Bytes(Wide("C:\\Program Files\\\"x\"\\") + L'\0'));
        // An empty text stored as its terminator alone, two bytes. This is a different value from
        // one with no bytes at all.
        PutW(src, L"Empty", REG_SZ, Utf16Bytes(std::wstring(1, L'\0')));
        // The last character lies outside the 16-bit range: four bytes in UTF-8, a surrogate pair
        // in UTF-16.
        PutW(src, Wide("Grüße 日本 Ωλ"), REG_SZ,
             Utf16Bytes(Wide("Жёлтый 日本語 \xF0\x9F\x98\x80") + L'\0'));
        PutW(src, L"Expand", REG_EXPAND_SZ, Utf16Bytes(Wide("%SystemRoot%\\x") + L'\0'));
        // The length is explicit because the text contains nulls: a and null, "b c" and null, two
        // characters and null, then the closing null make 2 + 4 + 3 + 1 = 10.
        PutW(src, L"Multi", REG_MULTI_SZ,
             Utf16Bytes(std::wstring(L"a\0b c\0\x65e5\x672c\0\0", 10)));
        // Little-endian bytes of 0x8000002a. The top bit is set, so a number handled as signed on
        // the way would show.
        PutW(src, L"Count", REG_DWORD, std::string("\x2a\0\0\x80", 4));
        PutW(src, L"Big", REG_QWORD, std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8));
        // No bytes at all; the value must still come back, with its type.
        PutW(src, L"Nothing", REG_NONE, std::string());
        PutW(src, L"Some", REG_NONE, std::string("\x01\x02", 2));
        std::string blob;
        // Because 7 and 256 have no common factor, the first 256 steps produce each byte value
        // once; for example i = 37 gives 259, stored as 3.
        for (int i = 0; i < 300; ++i)
            blob += static_cast<char>(i * 7);
        PutW(src, L"Blob", REG_BINARY, blob); // lines continued with a backslash
        PutW(src, L"NoBytes", REG_BINARY, std::string());
        // One call creates both levels of the path. With src that makes 3 keys, and the 12 values
        // above plus the one below make 13, the counts the messages must give.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(src, Wide("Schlüssel 日本\\Tief").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &sub, nullptr));
        PutW(sub, L"n", REG_DWORD, std::string("\1\0\0\0", 4));
        RegCloseKey(sub);
        RegCloseKey(src);
    }

    // A key that cannot be opened gives an empty tree, so an import that created nothing compares
    // unequal to the filled source.
    Tree TreeOf(const std::string& below) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(Raw(), Wide(below).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return Tree();
        const Tree tree = ReadTree(key);
        RegCloseKey(key);
        return tree;
    }

    /// The system's reg.exe with the arguments.
    static ditest::ChildOutputs SystemReg(const std::string& arguments) {
        char system[MAX_PATH];
        // The full path makes sure the system's own reg.exe runs, whatever the search path holds.
        GetSystemDirectoryA(system, MAX_PATH);
        return ditest::RunChildUtf8(std::string(system) + "\\reg.exe", "reg " + arguments);
    }

    std::string file_;
};

TEST_F(DitoolRegExchangeTest, SystemExportImportsThroughDitoolEqual) {
    MakeSource();
    const Tree source = TreeOf("src");
    // The option /y overwrites an existing file without asking; a question would leave the child
    // waiting for input.
    const ditest::ChildOutputs exported =
        SystemReg("export \"" + ToolPath("src") + "\" \"" + file_ + "\" /y");
    ASSERT_EQ(0u, exported.exitCode) << exported.output << exported.errors;

    // The file names the key "src"; --as puts the tree under "dst" instead, so that source and
    // copy exist side by side.
    const Outcome imported =
        DitoolUtf8("reg import \"" + file_ + "\" --as \"" + ToolPath("dst") + "\"");
    ASSERT_EQ(0u, imported.exitCode) << imported.errors;
    EXPECT_EQ("imported 3 keys and 13 values from " + file_ + "\n", imported.output);
    const Tree copy = TreeOf("dst");
    EXPECT_TRUE(source == copy) << "source:\n" << Describe(source) << "copy:\n" << Describe(copy);
}

TEST_F(DitoolRegExchangeTest, DitoolExportImportsThroughTheSystemEqual) {
    MakeSource();
    const Tree source = TreeOf("src");
    const Outcome exported = DitoolUtf8("reg export \"" + ToolPath("src") + "\" \"" + file_ +
                                        "\" --as \"" + ToolPath("dst") + "\"");
    ASSERT_EQ(0u, exported.exitCode) << exported.errors;
    EXPECT_EQ("exported 3 keys and 13 values of " + ToolPath("src") + " to " + file_ + "\n",
              exported.output);

    // the system's format: UTF-16LE with its byte-order mark and header
    std::ifstream in(file_, std::ios::binary);
    // Binary mode keeps the bytes as they are. The extra parentheses around the first argument
    // keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::wstring header = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[";
    // The header is 42 characters, from the byte-order mark to the bracket that opens the first
    // key, so the first 84 bytes are compared.
    EXPECT_EQ(Utf16Bytes(header), bytes.substr(0, header.size() * 2));

    // reg.exe has no option to rename the key, so here the file itself must already name "dst",
    // which --as did at export.
    const ditest::ChildOutputs imported = SystemReg("import \"" + file_ + "\"");
    ASSERT_EQ(0u, imported.exitCode) << imported.output << imported.errors;
    const Tree copy = TreeOf("dst");
    EXPECT_TRUE(source == copy) << "source:\n" << Describe(source) << "copy:\n" << Describe(copy);
}

TEST_F(DitoolRegExchangeTest, DitoolExportImportsThroughDitoolEqual) {
    MakeSource();
    ASSERT_EQ(0u, Ditool("reg export " + ToolPath("src") + " " + file_).exitCode);
    // The renaming happens at import here, while the file keeps the source's own key path.
    const Outcome imported = Ditool("reg import " + file_ + " --as " + ToolPath("dst"));
    ASSERT_EQ(0u, imported.exitCode) << imported.errors;
    EXPECT_TRUE(TreeOf("src") == TreeOf("dst"));
}

// ---- Files refused whole ------------------------------------------------------------------

struct MalformedCase {
    const char* what;
    const char* body; ///< after the header line; KEY is the test's key
    const char* text; ///< the message, from "line N"
};

class DitoolRegMalformedTest : public DitoolRegExchangeTest,
                               public testing::WithParamInterface<MalformedCase> {};

TEST_P(DitoolRegMalformedTest, IsRefusedWithItsLineAndImportsNothing) {
    std::string body = GetParam().body;
    const std::string key = "HKEY_CURRENT_USER\\" + Path();
    // The search goes on behind the inserted path. HKEY_CURRENT_USER itself contains KEY, so
    // starting again at the same place would replace without end.
    for (std::size_t at = 0; (at = body.find("KEY", at)) != std::string::npos; at += key.size())
        body.replace(at, 3, key);
    {
        std::ofstream out(file_, std::ios::binary);
        out << "Windows Registry Editor Version 5.00\r\n\r\n" << body;
    }
    const Outcome run = Ditool("reg import " + file_);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("", run.output);
    // A position of 0 means the message begins with this text; more may follow it.
    EXPECT_EQ(0u, run.errors.find("ditool reg: " + file_ + " " + GetParam().text)) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("(nothing was imported)")) << run.errors;
    // the good lines before the bad one were not written either
    EXPECT_FALSE(HasSubkey("a"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetRaw("first").status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolRegMalformedTest,
    testing::Values(
        MalformedCase{"unknown data", "[KEY]\r\n\"first\"=dword:1\r\n\"x\"=word:1\r\n",
                      "line 5: a value's data must be a quoted text, -, dword: or hex"},
        MalformedCase{"quote not closed", "[KEY\\a]\r\n\"x=\"abc\r\n",
                      "line 4: a value's name must be followed by ="},
        MalformedCase{"value before any key", "\"x\"=dword:1\r\n[KEY]\r\n",
                      "line 3: a value before the first [key]"},
        MalformedCase{"dword too long", "[KEY]\r\n\"first\"=dword:1\r\n\"x\"=dword:123456789\r\n",
                      "line 5: a dword must have 1 to 8 hexadecimal digits"},
        MalformedCase{"bad hexadecimal byte", "[KEY]\r\n\"x\"=hex:01,zz\r\n",
                      "line 4: 'z' where a hexadecimal byte belongs"},
        MalformedCase{"continued line at the end", "[KEY]\r\n\"first\"=hex:01,\\\r\n",
                      "line 4: a continued line is not followed by its rest"},
        MalformedCase{"odd UTF-16 bytes of a text", "[KEY]\r\n\"x\"=hex(2):41,00,42\r\n",
                      "line 4: the UTF-16 data of a text type has an odd number of bytes"},
        MalformedCase{"key line without its end", "[KEY\\a\r\n",
                      "line 3: a key line must end with ]"},
        MalformedCase{"unknown escape", "[KEY]\r\n\"x\"=\"a\\qb\"\r\n",
                      "line 4: unknown escape \\q in a quoted text"},
        MalformedCase{"key outside the roots", "[KEY\\a]\r\n\"first\"=\"1\"\r\n[NOWHERE\\x]\r\n",
                      "line 5: 'NOWHERE\\x' is not a key path"}),
    ditest::CaseName());

TEST_F(DitoolRegExchangeTest, FileWithoutTheHeaderIsRefused) {
    {
        std::ofstream out(file_, std::ios::binary);
        out << "[HKEY_CURRENT_USER\\" << Path() << "\\a]\r\n";
    }
    const Outcome run = Ditool("reg import " + file_);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("line 1: not a registry file")) << run.errors;
    EXPECT_FALSE(HasSubkey("a"));
}

TEST_F(DitoolRegExchangeTest, Regedit4IsReadAndDeletionsApply) {
    PutRaw("gone", REG_SZ, std::string("x\0", 2));
    // The key to be deleted has a subkey, so the deletion in the file has to take a whole tree.
    MakeSubkey("old\\below");
    {
        std::ofstream out(file_, std::ios::binary);
        // In this format "name"=- deletes a value, @ stands for the default value and a minus
        // after the bracket deletes a key.
        out << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" << Path() << "]\r\n"
            << "\"gone\"=-\r\n@=\"top\"\r\n\"list\"=hex(7):61,00,62,00,00\r\n"
            << "; a comment\r\n[-HKEY_CURRENT_USER\\" << Path() << "\\old]\r\n";
    }
    const Outcome run = Ditool("reg import " + file_);
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetRaw("gone").status);
    EXPECT_EQ(std::string("top\0", 4), GetRaw("").bytes);
    // REGEDIT4 gives the text types' bytes in the ANSI code page, as they are
    const ditest::RawValue list = GetRaw("list");
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), list.type);
    // The five bytes 61,00,62,00,00 are the items a and b, each with its null, and the closing
    // null.
    EXPECT_EQ(std::string("a\0b\0\0", 5), list.bytes);
    EXPECT_FALSE(HasSubkey("old"));
}

// ---- What the registry refuses, and failures only the system reports ---------------------------

/// Writes text as a version 5.00 file: UTF-16LE with its byte-order mark.
void WriteUnicodeFile(const std::string& file, const std::wstring& text) {
    std::ofstream out(file, std::ios::binary);
    const std::wstring whole = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n" + text;
    out.write(reinterpret_cast<const char*>(whole.data()),
              static_cast<std::streamsize>(whole.size() * sizeof(wchar_t)));
}

/// What every import below starts from: a value "kept", a value "gone" and
/// a tree "old" with a value, and what the file does first with them (its
/// lines 3 to 9): deletes "old", rewrites "kept", adds "added", deletes
/// "gone" and makes "new\deep".
class DitoolRegImportTest : public DitoolRegExchangeTest {
protected:
    void SetUp() override {
        DitoolRegExchangeTest::SetUp();
        PutRaw("kept", REG_SZ, std::string("old\0", 4));
        PutRaw("gone", REG_DWORD, std::string("\7\0\0\0", 4));
        MakeSubkey("old\\below", "a class");
        HKEY below = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(Raw(), "old\\below", 0, KEY_SET_VALUE, &below));
        RegSetValueExA(below, "v", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\1\2"), 2);
        RegCloseKey(below);
    }
    std::wstring Key(const std::string& below = "") const {
        return Wide("HKEY_CURRENT_USER\\" + Path() + (below.empty() ? "" : "\\" + below));
    }
    /// Lines 3 to 9 of every file, changes the import makes before its end.
    std::wstring Changes() const {
        return L"[-" + Key("old") + L"]\r\n[" + Key() +
               L"]\r\n\"kept\"=\"new\"\r\n\"added\"=dword:00000001\r\n\"gone\"=-\r\n[" +
               Key("new\\deep") + L"]\r\n\"x\"=\"y\"\r\n";
    }
    /// Everything as SetUp left it.
    void ExpectUnchanged() const {
        EXPECT_EQ(std::string("old\0", 4), GetRaw("kept").bytes);
        EXPECT_EQ(std::string("\7\0\0\0", 4), GetRaw("gone").bytes);
        EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), GetRaw("added").status);
        EXPECT_FALSE(HasSubkey("new"));
        HKEY below = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(Raw(), "old\\below", 0, KEY_READ, &below));
        char data[8];
        DWORD size = sizeof data, type = REG_NONE;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(below, "v", nullptr, &type,
                                                  reinterpret_cast<BYTE*>(data), &size));
        RegCloseKey(below);
        EXPECT_EQ(std::string("\1\2"), std::string(data, size));
        char className[16] = "";
        DWORD classSize = sizeof className;
        HKEY old = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(Raw(), "old", 0, KEY_READ, &old));
        EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(old, 0, data, &(size = sizeof data), nullptr,
                                               className, &classSize, nullptr));
        RegCloseKey(old);
        EXPECT_EQ("a class", std::string(className, classSize));
    }
};

struct RefusedCase {
    const char* what;
    std::wstring section; ///< line 10 on; {KEY} is the test's key
    const char* text;     ///< the message, from "line N"
};

class DitoolRegRefusedTest : public DitoolRegImportTest,
                             public testing::WithParamInterface<RefusedCase> {};

// What the registry is sure to refuse is found before the first write: the
// deletion and values before it are not made.
TEST_P(DitoolRegRefusedTest, IsRefusedBeforeAnyWrite) {
    std::wstring section = GetParam().section;
    const std::size_t at = section.find(L"{KEY}");
    if (at != std::wstring::npos)
        section.replace(at, 5, Key());
    WriteUnicodeFile(file_, Changes() + section);
    const Outcome run = Ditool("reg import " + file_);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(0u, run.errors.find("ditool reg: " + file_ + " " + GetParam().text)) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("(nothing was imported)")) << run.errors;
    ExpectUnchanged();
}

std::wstring Repeated(const wchar_t* text, unsigned times) {
    std::wstring result;
    for (unsigned i = 0; i < times; ++i)
        result += text;
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolRegRefusedTest,
    testing::Values(
        // counted in UTF-16 units, not in UTF-8 bytes
        RefusedCase{"value name of 16384 characters",
                    L"[{KEY}]\r\n\"" + Repeated(L"\xE9", 16384) + L"\"=dword:1\r\n",
                    "line 11: a value name is 16384 characters long, longer than the 16383"},
        RefusedCase{"key name of 256 characters", L"[{KEY}\\" + Repeated(L"\xE9", 256) + L"]\r\n",
                    "line 10: '"},
        // the test's key lies 3 levels below HKEY_CURRENT_USER
        RefusedCase{"key 513 levels deep", L"[{KEY}" + Repeated(L"\\d", 510) + L"]\r\n",
                    "line 10: the key lies 513 levels below its root, deeper than the 512"}),
    ditest::CaseName());

TEST_F(DitoolRegExchangeTest, ValueNameOf16383CharactersImports) {
    const std::wstring name = Repeated(L"\xE9", 16383);
    WriteUnicodeFile(file_, L"[" + Wide("HKEY_CURRENT_USER\\" + Path()) + L"]\r\n\"" + name +
                                L"\"=dword:2\r\n");
    const Outcome run = Ditool("reg import " + file_);
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    DWORD data = 0, size = sizeof data;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(Raw(), name.c_str(), nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(&data), &size));
    EXPECT_EQ(2u, data);
}

struct SystemFailureCase {
    const char* what;
    const char* key;    ///< below the test's key: volatile, or writable by nobody
    const char* target; ///< the last section's key, below the test's key
    const char* verb;   ///< what failed there
    const char* text;   ///< the message at line 10, after the key
};

class DitoolRegSystemFailureTest : public DitoolRegImportTest,
                                   public testing::WithParamInterface<SystemFailureCase> {};

// A failure only the system can report, met at the file's last section,
// gives back every change made before it: the deleted tree with its values
// and class text, the values rewritten, added and deleted, the keys made.
TEST_P(DitoolRegSystemFailureTest, UndoesWhatTheImportChanged) {
    const SystemFailureCase& c = GetParam();
    HKEY key = nullptr;
    const bool locked = std::string(c.key) == "locked";
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(Raw(), c.key, 0, nullptr, locked ? 0 : REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // a DACL without entries grants nothing
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL acl;
    ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
    if (locked) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor));
    }
    WriteUnicodeFile(file_, Changes() + L"[" + Key(c.target) + L"]\r\n\"z\"=\"1\"\r\n");
    const Outcome run = Ditool("reg import " + file_);
    if (locked) { // the fixture's tear-down can delete it again
        SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE);
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    }
    RegCloseKey(key);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("ditool reg: " + file_ + " line 10: " + c.verb + " HKEY_CURRENT_USER\\" + Path() +
                  "\\" + c.target + ": " + c.text +
                  " (nothing was imported: the changes made before it were undone)\n",
              run.errors);
    ExpectUnchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolRegSystemFailureTest,
    testing::Values(SystemFailureCase{"below a volatile key", "vol", "vol\\child", "cannot create",
                                      "Subkey must be volatile (error 1021)"},
                    SystemFailureCase{"in a key nobody may write", "locked", "locked",
                                      "cannot open", "Access denied (error 5)"}),
    ditest::CaseName());

// ---- Keys export cannot read or carry ---------------------------------------------------------

/// The test's "src" with a value, a subkey "a" with one, and "a\locked",
/// which nobody may read; released by Unlock.
class DitoolRegUnreadableTest : public DitoolRegExchangeTest {
protected:
    void SetUp() override {
        DitoolRegExchangeTest::SetUp();
        MakeSubkey("src\\a\\locked");
        MakeSubkey("src\\b");
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(Raw(), "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(Raw(), "src\\a\\locked", 0, KEY_ALL_ACCESS, &locked_));
        SECURITY_DESCRIPTOR descriptor;
        ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(InitializeAcl(&acl_, sizeof acl_, ACL_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl_, FALSE));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeySecurity(locked_, DACL_SECURITY_INFORMATION, &descriptor));
    }
    void TearDown() override {
        if (locked_) {
            SECURITY_DESCRIPTOR descriptor;
            InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
            SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE);
            RegSetKeySecurity(locked_, DACL_SECURITY_INFORMATION, &descriptor);
            RegCloseKey(locked_);
        }
        DitoolRegExchangeTest::TearDown();
    }
    HKEY locked_ = nullptr;
    ACL acl_;
};

TEST_F(DitoolRegUnreadableTest, ExportNamesTheKeyAndWritesNothing) {
    const Outcome run = Ditool("reg export " + ToolPath("src") + " " + file_);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("ditool reg: cannot read " + ToolPath("src\\a\\locked") +
                  ": Access denied (error 5) (nothing was written)\n",
              run.errors);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file_.c_str()));
}

TEST_F(DitoolRegUnreadableTest, ExportSkipsItWhenAsked) {
    const Outcome run =
        Ditool("reg export " + ToolPath("src") + " " + file_ + " --skip-unreadable");
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("exported 3 keys and 0 values of " + ToolPath("src") + " to " + file_ + "\n",
              run.output);
    EXPECT_EQ("ditool reg: skipped " + ToolPath("src\\a\\locked") +
                  ": Access denied (error 5)\nditool reg: 1 key could not be read and is not in " +
                  file_ + " (nor what lies below)\n",
              run.errors);
    // the rest is there
    const Outcome imported = Ditool("reg import " + file_ + " --as " + ToolPath("dst"));
    ASSERT_EQ(0u, imported.exitCode) << imported.errors;
    EXPECT_TRUE(HasSubkey("dst\\a"));
    EXPECT_TRUE(HasSubkey("dst\\b"));
    EXPECT_FALSE(HasSubkey("dst\\a\\locked"));
}

// A key name holding a line break and a key line cannot be written: the file
// would name a key outside the tree. Nothing is written, an earlier file
// stays.
TEST_F(DitoolRegExchangeTest, ExportRefusesAKeyTheFormatCannotCarry) {
    const std::string evil = "a\r\n[HKEY_CURRENT_USER\\" + Path() + "\\Evil]";
    MakeSubkey("src\\" + evil);
    {
        std::ofstream out(file_, std::ios::binary);
        out << "earlier";
    }
    const Outcome run = Ditool("reg export " + ToolPath("src") + " " + file_);
    EXPECT_EQ(1u, run.exitCode);
    // the key as the text form shows it: quoted, its line break escaped
    EXPECT_EQ(0u, run.errors.find("ditool reg: cannot export key \"HKCU\\\\Software\\\\"))
        << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("\\\\src\\\\a\\r\\n[HKEY_CURRENT_USER\": "))
        << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("(nothing was written)")) << run.errors;
    std::ifstream in(file_, std::ios::binary);
    EXPECT_EQ("earlier",
              std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// With --as, a key outside the tree the file's first key names is refused.
TEST_F(DitoolRegExchangeTest, ImportAsRefusesAKeyOutsideTheFirstKeysTree) {
    const std::string key = "HKEY_CURRENT_USER\\" + Path();
    {
        std::ofstream out(file_, std::ios::binary);
        out << "Windows Registry Editor Version 5.00\r\n\r\n[" << key
            << "\\src]\r\n\"x\"=\"1\"\r\n[" << key << "\\Evil]\r\n";
    }
    const Outcome run = Ditool("reg import " + file_ + " --as " + ToolPath("dst"));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(0u, run.errors.find("ditool reg: " + file_ + " line 5: key " + key +
                                  "\\Evil is not below the file's first key"))
        << run.errors;
    EXPECT_FALSE(HasSubkey("dst"));
    EXPECT_FALSE(HasSubkey("Evil"));
}

// ---- REGEDIT4 in the system's code page --------------------------------------------------------

/// Text of one code page: a name in its bytes and in UTF-16, and bytes that
/// are no text of it (none in code page 1252, every byte of which is one).
struct CodePageText {
    UINT codePage;
    const char* bytes;
    const wchar_t* wide;
    const char* notText; ///< or bytes of it and what they are
    const wchar_t* notTextWide;
};

const CodePageText kCodePageTexts[] = {
    {1252, "caf\xE9", L"caf\xE9", "\x81\x8D", L"\x81\x8D"},
    // 日本; a lead byte before a blank is no character
    {932, "\x93\xFA\x96\x7B", L"\x65E5\x672C", "\x93\x20", nullptr},
};

/// The row of the system's code page (this test program's: it has no
/// manifest); ctest runs these under 1252 and, by a Japanese locale, 932.
const CodePageText* ThisCodePage() {
    if (const char* acp = std::getenv("DI_TEST_ACP")) {
        EXPECT_EQ(std::strtoul(acp, nullptr, 10), GetACP()) << "the locale did not take";
    }
    for (const CodePageText& text : kCodePageTexts)
        if (text.codePage == GetACP())
            return &text;
    ADD_FAILURE() << "no text for code page " << GetACP();
    return nullptr;
}

TEST_F(DitoolRegExchangeTest, Regedit4IsReadInTheSystemCodePage) {
    const CodePageText* text = ThisCodePage();
    ASSERT_NE(nullptr, text);
    {
        std::ofstream out(file_, std::ios::binary);
        out << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" << Path() << "\\" << text->bytes << "]\r\n\""
            << text->bytes << "\"=\"" << text->bytes << "\"\r\n";
    }
    const Outcome run = Ditool("reg import " + file_);
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(Raw(), text->wide, 0, KEY_READ, &key));
    wchar_t data[16] = L"";
    DWORD size = sizeof data;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, text->wide, nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(data), &size));
    RegCloseKey(key);
    EXPECT_EQ(std::wstring(text->wide) + L'\0', std::wstring(data, size / sizeof(wchar_t)));
}

TEST_F(DitoolRegExchangeTest, Regedit4BytesNotOfTheCodePageAreRefused) {
    const CodePageText* text = ThisCodePage();
    ASSERT_NE(nullptr, text);
    {
        std::ofstream out(file_, std::ios::binary);
        out << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" << Path() << "]\r\n\"first\"=\"1\"\r\n\""
            << text->notText << "\"=\"x\"\r\n";
    }
    const Outcome run = Ditool("reg import " + file_);
    if (text->notTextWide) { // bytes of the code page after all: kept, never replaced
        ASSERT_EQ(0u, run.exitCode) << run.errors;
        wchar_t data[4] = L"";
        DWORD size = sizeof data;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(Raw(), text->notTextWide, nullptr, nullptr,
                                                  reinterpret_cast<BYTE*>(data), &size));
        return;
    }
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(0u, run.errors.find("ditool reg: " + file_ + " line 5: ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("(nothing was imported)")) << run.errors;
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), GetRaw("first").status);
}

// ---- Trees and views ----------------------------------------------------------------------------

TEST_F(DitoolRegExchangeTest, DeleteTreeDeletesALinkNotItsTarget) {
    MakeSubkey("tree\\a\\b");
    MakeSubkey("target\\kept");
    PutRaw("x", REG_SZ, std::string("y\0", 2));
    HKEY link = nullptr;
    // Creating a link needs both the option and the KEY_CREATE_LINK right. A volatile key is not
    // written to disk.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(Raw(), "tree\\a\\link", 0, nullptr,
                              REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr));
    // the link's target: the test's key "target", by its NT path
    wchar_t sid[256] = L"";
    {
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        // GetTokenInformation puts the TOKEN_USER structure and the SID it points to into this one
        // buffer, so it must be aligned for the structure and stay alive while the SID is read.
        alignas(TOKEN_USER) char buffer[256];
        DWORD size = 0;
        const BOOL got = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
        CloseHandle(token);
        ASSERT_TRUE(got);
        wchar_t* text = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
        // At most 255 characters are copied into the zeroed array, so the last one stays a
        // terminator.
        wcsncpy(sid, text, 255);
        LocalFree(text);
    }
    const std::wstring target =
        L"\\Registry\\User\\" + std::wstring(sid) + L"\\" + Wide(Path()) + L"\\target";
    // The link's data is stored without a terminator, so the size counts the characters alone.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                            reinterpret_cast<const BYTE*>(target.c_str()),
                                            static_cast<DWORD>(target.size() * sizeof(wchar_t))));
    RegCloseKey(link);
    // Opening through the link proves that it works. Otherwise the target would survive below even
    // if links were followed.
    ASSERT_TRUE(HasSubkey("tree\\a\\link\\kept")) << "the link does not lead to its target";

    const Outcome run = Ditool("reg delete --tree " + ToolPath("tree"));
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ("deleted key " + ToolPath("tree") + " and every key below it\n", run.output);
    EXPECT_FALSE(HasSubkey("tree"));
    EXPECT_TRUE(HasSubkey("target\\kept"));

    const Outcome again = Ditool("reg delete --tree " + ToolPath("tree"));
    EXPECT_EQ(3u, again.exitCode);
    EXPECT_EQ("ditool reg: no key " + ToolPath("tree") + "\n", again.errors);
}

// A key whose security refuses its deletion stops the walk: it is named,
// exit code 1, and what lies beside and above it stays.
TEST_F(DitoolRegExchangeTest, DeleteTreeNamesTheFirstKeyItCannotDelete) {
    MakeSubkey("tree\\locked");
    // Access is checked when a key is opened, so this handle, opened first, can still restore the
    // security afterwards.
    HKEY locked = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(Raw(), "tree\\locked", 0, KEY_ALL_ACCESS, &locked));
    // a DACL without entries grants nothing
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL acl;
    ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
    // A DACL that is present but empty refuses everyone, unlike a missing one, which grants
    // everything.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(locked, DACL_SECURITY_INFORMATION, &descriptor));
    const Outcome run = Ditool("reg delete --tree " + ToolPath("tree"));
    // the fixture's tear-down can delete it again
    SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE);
    // Done before the checks, so the key can be deleted whatever they find.
    RegSetKeySecurity(locked, DACL_SECURITY_INFORMATION, &descriptor);
    RegCloseKey(locked);
    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_EQ(0u, run.errors.find("ditool reg: cannot delete " + ToolPath("tree\\locked") + ": "))
        << run.errors;
    EXPECT_TRUE(HasSubkey("tree"));
}

struct ViewCase {
    const char* what;
    const char* view; ///< --view
    REGSAM in, out;   ///< the view it lands in, the one it is not in
};

// Works below HKLM\Software, which has separate 32-bit and 64-bit views on 64-bit Windows. Writing
// there normally needs an elevated process.
class DitoolRegViewTest : public testing::TestWithParam<ViewCase> {};

TEST_P(DitoolRegViewTest, SetLandsInTheViewAsked) {
    const ViewCase& c = GetParam();
    const std::string path =
        "Software\\DITest\\ditool-view-" + std::to_string(GetCurrentProcessId());
    const Outcome set = Ditool("reg set HKLM\\" + path + " n 5 --dword --view " + c.view);
    ASSERT_EQ(0u, set.exitCode) << set.errors;
    HKEY key = nullptr;
    // A plain expectation, not an assertion: the test must reach the delete command at its end
    // even if the key is not found here.
    EXPECT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | c.in, &key));
    if (key)
        RegCloseKey(key);
    // Cleared because the handle was just closed; a failed open must not lead to closing it a
    // second time.
    key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | c.out, &key));
    if (key)
        RegCloseKey(key);
    // read back, then deleted, in the same view
    EXPECT_EQ("REG_DWORD 5 (0x00000005)\n",
              Ditool("reg get HKLM\\" + path + " n --view " + c.view).output);
    // The same command in the other view must report a missing key, exit code 3.
    EXPECT_EQ(3u, Ditool("reg get HKLM\\" + path + " n --view " +
                         (std::string(c.view) == "32" ? "64" : "32"))
                      .exitCode);
    EXPECT_EQ(0u, Ditool("reg delete --tree HKLM\\" + path + " --view " + c.view).exitCode);
    key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | c.in, &key));
    if (key)
        RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(
    Views, DitoolRegViewTest,
    testing::Values(ViewCase{"view 32", "32", KEY_WOW64_32KEY, KEY_WOW64_64KEY},
                    ViewCase{"view 64", "64", KEY_WOW64_64KEY, KEY_WOW64_32KEY}),
    ditest::CaseName());

} // namespace
