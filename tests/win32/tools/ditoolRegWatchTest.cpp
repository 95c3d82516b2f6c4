// ditool reg watch run as a process beside a second process
// (di_watch_partner) that changes the watched key without a pause until the
// test, having seen what it waits for, tells it to stop through a named
// event: the lines for changes, with and without --tree, as text and JSON,
// the end at --count and --timeout, a key deleted while watched, a missing
// key and the options' bad input.
#include "DitoolRun.h"
#include "support/NamedEvents.h"
#include "support/PartnerProcess.h"
#include "support/RegistryTest.h"

#include "common/CaseName.h"

#include "di/DIChildProcess.h"
#include "di/DICommandLine.h"
#include "di/DIEvent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ditest::kGuard;
using ditest::UniqueName;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(ditest::WithoutCarriageReturns(text));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DitoolRegWatchTest : public ditest::RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        MakeSubkey("s");
    }

    std::string KeyText() const { return "HKCU\\" + Path(); }

    /// ditool reg watch of the test's key with the options, its output a pipe.
    std::unique_ptr<DIChildProcess> StartDitool(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"reg", "watch", KeyText()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const std::string line = ditest::CommandLineOf(arguments);
        auto child = std::make_unique<DIChildProcess>(ditest::ProgramBesideMe("ditool.exe").c_str(),
                                                      DICommandLine(line.c_str()));
        child->Output(DIChildProcess::pipe);
        child->Error(DIChildProcess::pipe);
        child->KillOnClose(1);
        child->Start();
        return child;
    }

    /// The partner doing step again and again until stop_ is set, then the
    /// steps after.
    std::unique_ptr<ditest::PartnerProcess> Flood(const std::string& step,
                                                  const std::string& after = "") {
        return std::make_unique<ditest::PartnerProcess>(
            "di_watch_partner.exe",
            "hkcu 0 \"" + Path() + "\" repeat:" + stop_.name + " " + step + " " + after);
    }

    struct Stop {
        const std::string name = UniqueName("stop");
        DIEvent event{name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr};
    } stop_;
};

// ---- Lines until the count or the timeout ------------------------------------

struct LinesCase {
    const char* what;
    std::vector<std::string> options;
    const char* step; // repeated by the partner while ditool runs
    unsigned lines;
    bool json;
};

const LinesCase kLinesCases[] = {
    {"value change", {"--count", "1"}, "write:x", 1, false},
    {"three changes", {"--count", "3"}, "write:x", 3, false},
    {"json lines", {"--json", "--count", "2"}, "write:x", 2, true},
    {"subkey change with tree", {"--tree", "--count", "1"}, "subwrite:s", 1, false},
    {"subkey change without tree", {"--timeout", "300"}, "subwrite:s", 0, false},
};

class DitoolRegWatchLinesTest : public DitoolRegWatchTest,
                                public testing::WithParamInterface<LinesCase> {};

// One line (or one JSON document) per change seen, numbered from 1; exit 0
// at the N-th change or the timeout. Without --tree, changes below the key
// give no line, however many there are.
TEST_P(DitoolRegWatchLinesTest, PrintsOneLinePerChangeAndEndsWithZero) {
    const LinesCase& row = GetParam();
    const auto ditool = StartDitool(row.options);
    const auto partner = Flood(row.step);
    RWCString output, errors;
    const int ended = ditool->Communicate("", output, errors, kGuard);
    ASSERT_TRUE(stop_.event.Set());
    EXPECT_EQ(0u, partner->Join());
    ASSERT_EQ(1, ended);
    EXPECT_EQ(0u, ditool->ExitCode()) << errors.data();
    EXPECT_EQ("", std::string(errors.data()));
    const std::vector<std::string> lines = Lines(output.data());
    ASSERT_EQ(row.lines, lines.size()) << output.data();
    for (unsigned i = 0; i < lines.size(); ++i) {
        if (row.json) {
            const nlohmann::json document = nlohmann::json::parse(lines[i], nullptr, false);
            EXPECT_EQ("changed", document.value("event", ""));
            EXPECT_EQ(KeyText(), document.value("key", ""));
            EXPECT_EQ(i + 1, document.value("change", 0u));
        } else {
            EXPECT_EQ("change " + std::to_string(i + 1) + ": " + KeyText(), lines[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Watches, DitoolRegWatchLinesTest, testing::ValuesIn(kLinesCases),
                         ditest::CaseName());

// ---- Deletion ---------------------------------------------------------------

// Once ditool has reported a change (so it watches), the partner stops and
// deletes the key: ditool ends with exit code 3 and says so on stderr, after
// the lines of the changes it saw.
TEST_F(DitoolRegWatchTest, KeyDeletedWhileWatchedEndsWithThree) {
    const auto ditool = StartDitool({});
    const auto partner = Flood("write:x", "delete");
    RWCString first;
    while (std::string(first.data()).find('\n') == std::string::npos)
        if (ditool->Read(DIChildProcess::standard_output, first, kGuard) != 1)
            break;
    ASSERT_TRUE(stop_.event.Set());
    EXPECT_EQ(0u, partner->Join());
    RWCString output, errors;
    ASSERT_EQ(1, ditool->Communicate("", output, errors, kGuard));
    EXPECT_EQ(3u, ditool->ExitCode());
    const std::vector<std::string> lines = Lines(std::string(first.data()) + output.data());
    ASSERT_FALSE(lines.empty());
    for (unsigned i = 0; i < lines.size(); ++i)
        EXPECT_EQ("change " + std::to_string(i + 1) + ": " + KeyText(), lines[i]);
    EXPECT_EQ(
        std::vector<std::string>{"ditool reg: key " + KeyText() + " was deleted while watched"},
        Lines(errors.data()));
}

// ---- Bad input and a missing key ------------------------------------------

struct FailureCase {
    const char* what;
    std::string arguments;
    unsigned code;
    const char* text;
};

const FailureCase kFailureCases[] = {
    {"missing key", "reg watch HKCU\\Software\\DITest\\NoSuchKey\\watch", 3,
     "ditool reg: no key HKCU\\Software\\DITest\\NoSuchKey\\watch"},
    {"count of zero", "reg watch HKCU\\Software --count 0", 2,
     "ditool reg: --count must be 1 or more"},
    {"timeout with get", "reg get HKCU\\Software x --timeout 5", 2,
     "ditool reg: --timeout and --count are given with watch only"},
    {"timeout not a number", "reg watch HKCU\\Software --timeout soon", 2, "ditool reg: "},
};

class DitoolRegWatchFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(DitoolRegWatchFailureTest, NothingOnStdoutOneLineOnStderr) {
    const FailureCase& row = GetParam();
    const ditest::Outcome run = ditest::Ditool(row.arguments);
    EXPECT_EQ(row.code, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(0u, run.errors.rfind(row.text, 0)) << run.errors;
    EXPECT_EQ(1u, Lines(run.errors).size()) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Failures, DitoolRegWatchFailureTest, testing::ValuesIn(kFailureCases),
                         ditest::CaseName());

} // namespace
