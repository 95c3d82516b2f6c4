// The POSIX registry between processes: what one writes another reads, two
// writers of one key lose nothing, a writer killed at random points loses
// only the write it had not finished, and a machine store that cannot be
// written refuses write access as Windows refuses it to a user.
#include "RegistryFixture.h"

#include "di/DIEvent.h"
#include "di/DIRegKeyInfo.h"
#include "di/DIVersionInfoE.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

using ditest::KeyAccess;
using ditest::RunPartner;

class DIRegKeyProcessTest : public ditest::PosixRegistryTest {};

// Reads the reports of a writer: the numbers of the writes it finished.
class Reports {
public:
    explicit Reports(int fd) : fd_(fd) {}
    ~Reports() { close(fd_); }
    /// Reads until at least count more writes were reported or the writer
    /// ended; false when nothing came within 30 s.
    bool ReadAtLeast(unsigned long count) {
        const unsigned long target = finished_ + count;
        while (finished_ < target) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                return false;
            if (!ReadSome())
                return true; // the writer ended
        }
        return true;
    }
    /// Reads what is left, up to the end of the pipe.
    void ReadRest() {
        while (ReadSome()) {
        }
    }
    unsigned long Finished() const { return finished_; }
    long Last() const { return last_; }

private:
    bool ReadSome() {
        char buffer[4096];
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                last_ = std::stol(line_);
                line_.clear();
                ++finished_;
            } else {
                line_ += buffer[i];
            }
        }
        return true;
    }

    int fd_;
    std::string line_;
    unsigned long finished_ = 0;
    long last_ = -1;
};

TEST_F(DIRegKeyProcessTest, SecondProcessReadsWhatTheFirstWrote) {
    ASSERT_EQ(1, Key().Write("mine", 42ul));
    const ditest::PartnerResult read = RunPartner({"read", Path(), "MINE"});
    EXPECT_EQ(0, read.exitCode);
    EXPECT_EQ("42\n", read.output);

    EXPECT_EQ(0, RunPartner({"write", Path(), "7", "1", "-1"}).exitCode);
    unsigned long value = 0;
    EXPECT_EQ(1, Key().Read("v7", value));
    EXPECT_EQ(7ul, value);
}

TEST_F(DIRegKeyProcessTest, DynamicDataDiesWithItsProcess) {
    DIRegKey dynamic(DIRegKey::DynamicData(), Path().c_str(), KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(1, dynamic.Write("v", 1ul));
    EXPECT_EQ("missing\n", RunPartner({"dynamic", Path(), "v"}).output);
}

TEST_F(DIRegKeyProcessTest, TwoWritersOfOneKeyLoseNothing) {
    // Started together, each writes its own 500 values into the one key.
    int firstReport = -1, secondReport = -1;
    const pid_t first = ditest::StartPartner({"write", Path(), "0", "500", "3"}, firstReport);
    const pid_t second = ditest::StartPartner({"write", Path(), "500", "500", "3"}, secondReport);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    Reports firstReports(firstReport), secondReports(secondReport);
    EXPECT_TRUE(firstReports.ReadAtLeast(500));
    EXPECT_TRUE(secondReports.ReadAtLeast(500));
    EXPECT_EQ(0, ditest::WaitPartner(first));
    EXPECT_EQ(0, ditest::WaitPartner(second));
    EXPECT_EQ(1000ul, DIRegKeyInfo(KeyAccess::KeyOf(Key())).Values());
    EXPECT_EQ(0, RunPartner({"check", Path(), "0", "1000"}).exitCode);
}

bool StoreIntact() {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(ditest::UserStoreFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) ==
                 "ok";
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ok;
}

TEST_F(DIRegKeyProcessTest, WriterKilledAtRandomPointsLosesNoFinishedWrite) {
    constexpr unsigned long kWrites = 10000;
    // A run is replayed with DI_REGISTRY_KILL_SEED set to the seed it printed.
    const char* const given = std::getenv("DI_REGISTRY_KILL_SEED");
    const unsigned seed =
        given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
              : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() &
                                      0x7FFFFFFF);
    std::printf("kill points seeded with %u (DI_REGISTRY_KILL_SEED)\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned long> killAfter(1, 1500);

    unsigned long next = 0; // every write below next was reported finished
    int kills = 0;
    while (next < kWrites) {
        int reportFd = -1;
        const pid_t writer = ditest::StartPartner(
            {"write", Path(), std::to_string(next), std::to_string(kWrites - next), "3"}, reportFd);
        ASSERT_GT(writer, 0);
        Reports reports(reportFd);
        ASSERT_TRUE(reports.ReadAtLeast(killAfter(random))) << "the writer stopped reporting";
        kill(writer, SIGKILL);
        ditest::WaitPartner(writer);
        reports.ReadRest(); // what it finished before it died
        ++kills;
        if (reports.Finished() > 0) {
            ASSERT_EQ(static_cast<long>(next + reports.Finished() - 1), reports.Last());
            next += reports.Finished();
        }
        // A fresh process opens the store and finds every finished write.
        ASSERT_TRUE(StoreIntact()) << "after kill " << kills;
        ASSERT_EQ(0, RunPartner({"check", Path(), "0", std::to_string(next)}).exitCode)
            << "after kill " << kills << ", " << next << " writes reported";
    }
    std::printf("%d kills\n", kills);
    EXPECT_EQ(kWrites, DIRegKeyInfo(KeyAccess::KeyOf(Key())).Values());
}

// The keys are named from the partner's version block; the partner has
// stores of its own, so that Software\ZEM is this test's alone.
TEST_F(DIRegKeyProcessTest, WellKnownKeysFromTheVersionBlock) {
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/../wellknown";
    std::filesystem::remove_all(folder);
    const ditest::PartnerResult run =
        RunPartner({"wellknown"}, {"XDG_CONFIG_HOME=" + folder + "/config",
                                   "DI_REGISTRY_MACHINE_DIR=" + folder + "/machine"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("app_user_missing 1\n"
              "company_user Software\\ZEM\n"
              "product_user Software\\ZEM\\Widget\n"
              "app_user Software\\ZEM\\Widget\\Editor\n"
              "app_machine machine\n",
              run.output);
}

// Processes opening a store nobody has made yet, all at the same moment,
// each write: the first makes the store, the others take their turn rather
// than find it half made (state 5).
TEST(DIRegKeyNewStoreTest, ProcessesOpeningANewStoreAtOnceAllWrite) {
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/../newstore";
    std::filesystem::remove_all(folder);
    const std::string gateName = "DITest.NewStoreGate." + std::to_string(getpid());
    DIEvent gate(gateName.c_str(), DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    std::vector<std::pair<pid_t, int>> partners;
    for (int i = 0; i < 24; ++i) {
        int report = -1;
        const pid_t pid = ditest::StartPartner(
            {"write-after", gateName, "Software\\DITest\\NewStore\\" + std::to_string(i)}, report,
            {"XDG_CONFIG_HOME=" + folder + "/config"});
        partners.emplace_back(pid, report);
    }
    EXPECT_EQ(1, gate.Set());
    for (const auto& [pid, report] : partners) {
        EXPECT_NE(-1, pid);
        if (pid > 0) {
            EXPECT_EQ(0, ditest::WaitPartner(pid)) << "partner " << pid;
        }
        close(report);
    }
    std::filesystem::remove_all(folder);
}

TEST(DIRegKeyWellKnownTest, ProgramWithoutVersionBlockThrowsDIVersionInfoE) {
    EXPECT_THROW(DIRegKey::ProductKey(DIRegKey::per_user), DIVersionInfoE);
    EXPECT_THROW(DIRegKey::AppKey(DIRegKey::per_machine), DIVersionInfoE);
}

TEST(DIRegKeyMachineStoreTest, UnwritableMachineStoreRefusesWriteAccess) {
    // A folder that cannot be made: the machine store reads as empty.
    const ditest::PartnerResult opened =
        RunPartner({"machine", "Software"}, {"DI_REGISTRY_MACHINE_DIR=/dev/null/registry"});
    EXPECT_EQ(0, opened.exitCode);
    // access_denied, then invalid_subkey_name; what is allowed is reading.
    EXPECT_EQ("2\n1\nwrite 2\n", opened.output);
}

// A store file that is not one (anyone may write the file): every key
// below the root reads as an unknown failure, state 5, and nothing breaks.
TEST(DIRegKeyMachineStoreTest, ForeignFileReadsAsState5) {
    const std::string folder =
        std::string(std::getenv("XDG_CONFIG_HOME")) + "/../foreign-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        std::ofstream file(folder + "/local_machine.db", std::ios::binary);
        file << std::string(8192, 'x');
    }
    const ditest::PartnerResult opened =
        RunPartner({"machine", "Software"}, {"DI_REGISTRY_MACHINE_DIR=" + folder});
    EXPECT_EQ(0, opened.exitCode);
    EXPECT_EQ("state 5\nstate 5\nwrite 5\n", opened.output);
    std::filesystem::remove_all(folder);
}

TEST_F(DIRegKeyProcessTest, KeyDeletedByAnotherProcessGivesState3) {
    DIRegKey held(Key(), "doomed", KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(1, held.Write("v", 1ul));
    ASSERT_EQ(0, RunPartner({"delete", Path() + "\\doomed"}).exitCode);
    unsigned long value = 0;
    EXPECT_EQ(0, held.Read("v", value));
    EXPECT_EQ(3, held.ErrorState());
    EXPECT_STREQ("the key has been deleted", held.Explanation());
}

} // namespace
