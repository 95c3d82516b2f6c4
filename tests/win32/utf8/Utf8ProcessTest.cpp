// Command lines and environment expansion with text that is not ASCII.
#include "support/ChildProcess.h"
#include "support/Utf8Text.h"

#include "di/DICommandLine.h"
#include "di/DIProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The hexadecimal arguments of the helper's lines that begin with tag.
std::vector<std::string> Lines(const std::string& output, const std::string& tag) {
    std::vector<std::string> found;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            found.push_back(line.substr(tag.size() + 1));
    }
    return found;
}

TEST(Utf8ProcessTest, CommandLineArgumentsMatchTheSystemsSplit) {
    const std::vector<std::string> arguments = {
        "args",
        "Grüß",
        "日本 語",
        std::string(ditest::kGreek) + " " + ditest::kCyrillic,
        "\xF0\x9F\x98\x80",         // a character outside the BMP: 4 bytes, 2 UTF-16 units
        "表\" --evil",              // a quote after a CJK character stays in its argument
        ditest::Repeat("日", 200)}; // 600 bytes
    DICommandLine line(arguments[0].c_str());
    for (size_t i = 1; i < arguments.size(); ++i)
        line.AppendArgument(arguments[i].c_str());
    const ditest::ChildResult child = ditest::RunChild(ditest::ProgramBesideMe("di_utf8_args.exe"),
                                                       line.QuotedCommandLine().data());
    ASSERT_EQ(0u, child.exitCode);
    ASSERT_NE(std::string::npos, child.output.find("acp=65001")) << child.output;
    const std::vector<std::string> di = Lines(child.output, "di");
    const std::vector<std::string> wide = Lines(child.output, "w");
    ASSERT_EQ(arguments.size(), di.size()) << child.output;
    ASSERT_EQ(arguments.size(), wide.size()) << child.output;
    for (size_t i = 1; i < arguments.size(); ++i) {
        EXPECT_EQ(Hex(arguments[i]), wide[i]) << "argument " << arguments[i];
        EXPECT_EQ(wide[i], di[i]) << "argument " << arguments[i];
    }
}

TEST(Utf8ProcessTest, CommandLineParsesUtf8Text) {
    const DICommandLine line("prog \"Grüß 日本\" Ωλ\\\"ж \xF0\x9F\x98\x80");
    ASSERT_EQ(4u, line.Arguments());
    EXPECT_EQ(std::string("Grüß 日本"), line[1].data());
    EXPECT_EQ(std::string("Ωλ\"ж"), line[2].data());
    EXPECT_EQ(std::string("\xF0\x9F\x98\x80"), line[3].data());
}

class Utf8ExpandTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetEnvironmentVariableA("DI_Ü", "wert 日")); }
    void TearDown() override { SetEnvironmentVariableA("DI_Ü", nullptr); }
};

TEST_F(Utf8ExpandTest, NonAsciiVariableExpandsWhole) {
    EXPECT_EQ(std::string("[wert 日]"), DIProcess::Expand("[%DI_Ü%]").data());
    // longer than any first guess of the size, so the result must grow
    const std::string many = ditest::Repeat("%DI_Ü%", 100);
    EXPECT_EQ(ditest::Repeat("wert 日", 100) + "]", DIProcess::Expand((many + "]").c_str()).data());
}

} // namespace

// cmd.exe's limit counts characters (UTF-16 units), not bytes: under UTF-8
// a batch line of 8189 characters of three bytes each reaches the batch
// file, and one character more is refused.
TEST(Utf8ProcessTest, BatchLineLimitCountsCharacters) {
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    const std::string batch =
        std::string(temp) + "di-utf8-ran-" + std::to_string(GetCurrentProcessId()) + ".bat";
    HANDLE file = CreateFileA(batch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << GetLastError();
    const char text[] = "@echo ran\r\n";
    DWORD written = 0;
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);

    const std::size_t room = 8189 - batch.size() - 3; // a blank and two quotes
    DICommandLine line(batch.c_str());
    line.AppendArgument(ditest::Repeat("日", static_cast<unsigned>(room)).c_str());
    const RWCString quoted = line.QuotedCommandLine();
    EXPECT_EQ(8189, MultiByteToWideChar(CP_UTF8, 0, quoted.data(),
                                        static_cast<int>(quoted.length()), nullptr, 0));
    const ditest::ChildResult child = ditest::RunChild(batch, quoted.data());
    EXPECT_EQ(0u, child.exitCode);
    EXPECT_NE(std::string::npos, child.output.find("ran")) << child.output.size() << " bytes";
    line[1] = (ditest::Repeat("日", static_cast<unsigned>(room)) + "日").c_str();
    EXPECT_THROW(line.QuotedCommandLine(), DICommandLineE);
    DeleteFileA(batch.c_str());
}
