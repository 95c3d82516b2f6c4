// DITempFile on POSIX systems: the outcomes the Windows tests show where
// POSIX has them, and where it has not, what the header says instead (no
// share modes, no hidden attribute, no line-end translation, read-only as
// the lack of every write permission).
#include "di/DIFileE.h"
#include "posix/support/OpenDescriptors.h"
#include "di/DITempFile.h"

#include "ChildRun.h"
#include "PosixFileTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned kInvalidParameter = 87; // ERROR_INVALID_PARAMETER
const unsigned char kArchive = 0x20;   // FILE_ATTRIBUTE_ARCHIVE

class DITempFileTest : public ditest::PosixFileTest {
protected:
    // Makes a file in dir_ that a test can destroy by leaving a scope. With the default of no
    // actions the name outlives the object, and TearDown's RemoveTree clears it away.
    std::unique_ptr<DITempFile> Make(int actions = 0) {
        return std::make_unique<DITempFile>(dir_.c_str(), DITempFile::normal,
                                            std::ios::in | std::ios::out, DITempFile::sh_read,
                                            actions);
    }
};

TEST_F(DITempFileTest, DefaultsMakeAnOpenEmptyFileInTheTempDirectoryThatStays) {
    // Set before the default constructor runs, as that takes no directory. It stands outside the
    // inner block, so the old value comes back only after the file object is gone.
    const ditest::ScopedEnvironment tmpdir("TMPDIR", dir_.c_str());
    std::string name;
    {
        DITempFile file;
        // Copied into a string of the test's own, because the name is used again after the object
        // is destroyed.
        name = file.Filename().data();
        EXPECT_TRUE(file.is_open());
        EXPECT_TRUE(file.good());
        EXPECT_EQ(0, file.Delete());
        EXPECT_EQ(0, file.Overwrite());
        EXPECT_TRUE(IsTempName(name, dir_)) << name;
        EXPECT_EQ("", Contents(name));
        EXPECT_EQ(0600, Mode(name));

        file << "written";
        // A file stream must seek or flush between writing and reading. This seek also goes back
        // to the start, where the word to read begins.
        file.seekg(0);
        std::string back;
        file >> back;
        EXPECT_EQ("written", back);
    }
    EXPECT_EQ("written", Contents(name));
}

TEST_F(DITempFileTest, DestructionActions) {
    // Overwriting counts only together with deleting: alone it leaves name and data as they were.
    // In the constructor's actions 1 means delete and 2 overwrite, so 3 asks for both.
    struct Case {
        const char* what;
        int actions;               // as given to the constructor
        int deleteOn, overwriteOn; // then set: -1 leaves it
        int readOnly;
        unsigned size; // bytes written
        bool stays;
        // For the empty file both expected strings are empty, so that row shows only that
        // overwriting nothing does no harm and the name still goes.
        bool junk; // the data seen through a second name is all 0xFF
    } const cases[] = {
        {"nothing", 0, -1, -1, 0, 1000, true, false},
        {"overwrite alone does nothing", 0, -1, 1, 0, 1000, true, false},
        {"delete", 0, 1, -1, 0, 1000, false, false},
        {"delete a read-only file", 0, 1, -1, 1, 1000, false, false},
        {"delete and overwrite", 0, 1, 1, 0, 1000, false, true},
        {"overwrite a read-only file", 0, 1, 1, 1, 1000, false, true},
        {"overwrite exactly one write", 0, 1, 1, 0, 255, false, true},
        {"overwrite an empty file", 0, 1, 1, 0, 0, false, true},
        {"actions from the constructor", 3, -1, -1, 0, 1000, false, true},
        {"constructor bits beyond the two ignored", ~0, -1, -1, 0, 1000, false, true},
        {"actions cleared again", 3, 0, 0, 0, 1000, true, false},
    };
    for (const Case& c : cases) {
        const std::string data(c.size, 'a');
        std::string name, link;
        {
            DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                            DITempFile::sh_read, c.actions);
            name = file.Filename().data();
            // A second name for the same data shows it after the first is gone.
            link = name + ".link";
            // The hard link has to exist before the destruction: unlinking the first name then
            // leaves the data reachable, and what the destructor wrote into them can be read.
            ASSERT_EQ(0, ::link(name.c_str(), link.c_str())) << c.what << ": " << errno;
            // At -1 the setter is not called at all, so the constructor's actions stand. A 0 is
            // passed on and clears them, which the last row relies on.
            if (c.deleteOn >= 0)
                file.Delete(c.deleteOn);
            if (c.overwriteOn >= 0)
                file.Overwrite(c.overwriteOn);
            // Not flushed before ReadOnly, so bytes may still wait in the stream's buffer. They
            // must reach the disk through the stream already open, although the file has lost its
            // write permission by then.
            file << data;
            file.ReadOnly(c.readOnly);
        }
        EXPECT_EQ(c.stays, Exists(name)) << c.what;
        // The length is compared too: 255 bytes of 'a' must become exactly 255 bytes of 0xFF,
        // neither cut short nor rounded up to a larger block.
        EXPECT_EQ(c.junk ? std::string(c.size, '\xFF') : data, Contents(link)) << c.what;
        ::unlink(link.c_str());
        ::unlink(name.c_str());
    }
}

TEST_F(DITempFileTest, ActionGetters) {
    // With every bit set each getter must still return its own bit alone, 1 for deleting and 2 for
    // overwriting, and not the whole value or a plain 1 for both.
    auto file = Make(~0);
    EXPECT_EQ(1, file->Delete());
    EXPECT_EQ(2, file->Overwrite());
    file->Delete(0);
    file->Overwrite(0);
    EXPECT_EQ(0, file->Delete());
    EXPECT_EQ(0, file->Overwrite());
    // The setters take a truth value, not a mask. 5 is binary 101 and lacks the bit of value 2,
    // yet Overwrite(5) must switch overwriting on and read back as 2.
    file->Delete(5);
    file->Overwrite(5);
    EXPECT_EQ(1, file->Delete());
    EXPECT_EQ(2, file->Overwrite());
}

// Read-only is the lack of every write permission; hidden has no
// counterpart; normal is a file that is not read-only.
TEST_F(DITempFileTest, AttributesAreThePermissions) {
    // Each row starts from a new file, changes it, then has all three getters and the permission
    // bits checked, so a setter that disturbs another attribute is noticed.
    struct Case {
        const char* what;
        void (*change)(DITempFile&);
        int readOnly, hidden, normal;
        int mode;
    } const cases[] = {
        {"new file", [](DITempFile&) {}, 0, 0, 1, 0600},
        {"read-only", [](DITempFile& f) { f.ReadOnly(1); }, 1, 0, 0, 0400},
        {"read-only and back",
         [](DITempFile& f) {
             f.ReadOnly(1);
             f.ReadOnly(0);
         },
         0, 0, 1, 0600},
        {"hidden changes nothing", [](DITempFile& f) { f.Hidden(1); }, 0, 0, 1, 0600},
        {"hidden off keeps read-only",
         [](DITempFile& f) {
             f.ReadOnly(1);
             f.Hidden(0);
         },
         1, 0, 0, 0400},
        {"normal 0 changes nothing",
         [](DITempFile& f) {
             // Normal(0) is no request for the opposite: the file stays at 0400. Only Normal(1)
             // changes it, back to 0600.
             f.ReadOnly(1);
             f.Normal(0);
         },
         1, 0, 0, 0400},
        {"normal takes read-only away",
         [](DITempFile& f) {
             f.ReadOnly(1);
             f.Normal(1);
         },
         0, 0, 1, 0600},
        {"read-only takes every write permission",
         [](DITempFile& f) {
             ::chmod(f.Filename().data(), 0666);
             // The write bits of owner, group and others go together: 0666 without 0222 leaves
             // 0444. Taking the owner's bit alone would leave 0466, which is not read-only by this
             // rule.
             f.ReadOnly(1);
         },
         1, 0, 0, 0444},
        {"group write alone is not read-only",
         [](DITempFile& f) { ::chmod(f.Filename().data(), 0420); }, 0, 0, 1, 0420},
    };
    for (const Case& c : cases) {
        auto file = Make();
        c.change(*file);
        EXPECT_EQ(c.readOnly, file->ReadOnly()) << c.what;
        EXPECT_EQ(c.hidden, file->Hidden()) << c.what;
        EXPECT_EQ(c.normal, file->Normal()) << c.what;
        EXPECT_EQ(c.mode, Mode(file->Filename().data())) << c.what;
    }
}

TEST_F(DITempFileTest, AttributesOfAFileThatIsGone) {
    auto file = Make();
    // Closed first, so that neither an open stream nor a name is left to ask about.
    file->close();
    ASSERT_EQ(0, ::unlink(file->Filename().data()));
    EXPECT_EQ(0, file->Hidden());
    EXPECT_EQ(0, file->ReadOnly());
    // Normal is not just the opposite of read-only: for a missing file both are 0.
    EXPECT_EQ(0, file->Normal());
    // The setters must do nothing here. An exception would fail the test, and a file made anew
    // under the name would be caught by the check that follows.
    file->ReadOnly(1);
    file->Normal(1);
    EXPECT_FALSE(Exists(file->Filename().data()));
}

TEST_F(DITempFileTest, ConstructorAttributes) {
    // Hidden is accepted but leaves no trace, while read-only given in the same value still takes
    // effect.
    DITempFile file(dir_.c_str(), DITempFile::hidden | DITempFile::read_only);
    EXPECT_EQ(0, file.Hidden());
    EXPECT_EQ(1, file.ReadOnly());
    EXPECT_EQ(0400, Mode(file.Filename().data()));
    // The stream was opened before the file became read-only.
    file << "still writable";
    // Flushing hands the bytes to the system, so good() afterwards speaks of the real write and
    // not just of the buffer. Contents then reads them through a descriptor of its own.
    file.flush();
    EXPECT_TRUE(file.good());
    EXPECT_EQ("still writable", Contents(file.Filename().data()));
}

// No share modes: whatever the protection, another process opens, writes
// and deletes the file as its permissions let it (the owner may).
TEST_F(DITempFileTest, ProtectionRefusesNoOtherProcess) {
    struct Case {
        int protection;
        const char* access;
        const char* answer;
    } const cases[] = {
        {DITempFile::sh_read, "read", "opened"},    {DITempFile::sh_read, "write", "opened"},
        {DITempFile::sh_none, "read", "opened"},    {DITempFile::sh_none, "write", "opened"},
        {DITempFile::sh_write, "read", "opened"},   {DITempFile::sh_read, "delete", "deleted"},
        {DITempFile::sh_none, "delete", "deleted"},
    };
    for (const Case& c : cases) {
        // The object stays alive and open while the child process tries its access, since a
        // protection could only matter during that time.
        DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                        c.protection);
        ditest::ChildRun holder;
        ASSERT_TRUE(
            holder.Start(DI_TEST_FILES_HOLDER, {"holder", file.Filename().data(), c.access}));
        std::string line;
        // The child answers with one line, "opened" or "deleted". Reading it also waits until the
        // attempt has been made.
        EXPECT_TRUE(holder.ReadLine(line));
        EXPECT_EQ(c.answer, line) << c.protection << " " << c.access;
    }
}

TEST_F(DITempFileTest, OpenModesWriteNoLineEndTranslation) {
    // The rows also show which flags are enough for writing: app counts as output by itself, with
    // or without in. In each row three bytes must reach the disk; a translated line end would make
    // four.
    struct Case {
        std::ios::openmode mode;
        const char* written; // what reaches the disk after writing "a\nb"
    } const cases[] = {
        {std::ios::out, "a\nb"}, // text mode: no translation here
        {std::ios::out | std::ios::binary, "a\nb"},
        {std::ios::in | std::ios::out | std::ios::binary, "a\nb"},
        {std::ios::app | std::ios::binary, "a\nb"},
        {std::ios::in | std::ios::app, "a\nb"},
        {std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary, "a\nb"},
    };
    for (const Case& c : cases) {
        DITempFile file(dir_.c_str(), DITempFile::normal, c.mode);
        file << "a\nb";
        // Closing writes out what is buffered and sets the fail bit if that fails, so the state is
        // checked after it and the contents are complete when read.
        file.close();
        EXPECT_TRUE(file.good()) << c.mode;
        EXPECT_EQ(c.written, Contents(file.Filename().data())) << c.mode;
    }
}

TEST_F(DITempFileTest, AppendModeWritesAtTheEnd) {
    DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in | std::ios::app);
    file << "first";
    file.flush();
    // Moves the put position to the start, which append mode must disregard. Without appending,
    // the six letters of "second" would cover the five of "first" and leave only "second".
    file.seekp(0);
    file << "second";
    file.close();
    EXPECT_EQ("firstsecond", Contents(file.Filename().data()));
}

TEST_F(DITempFileTest, ModeKeptInAnInt) {
    // Checked when compiling, so losing the constructor that takes the mode as an int stops the
    // build. Other tests pass std::ios::openmode values, which need not be the same type.
    static_assert(std::is_constructible<DITempFile, const RWCString&, int, int, int, int>::value,
                  "the mode is an int");
    const int mode = std::ios::out | std::ios::binary;
    {
        DITempFile file(dir_.c_str(), DITempFile::normal, mode);
        file << "a\nb";
        file.close();
        EXPECT_EQ("a\nb", Contents(file.Filename().data()));
    }
    // A bit that is no open mode's names no way of opening a file.
    try {
        // std::ios::in alone is a valid mode, as ReadOnlyModeCannotWrite shows, so the extra bit
        // is the only ground for refusal.
        DITempFile file(dir_.c_str(), DITempFile::normal,
                        static_cast<int>(std::ios::in) | 0x40000000);
        ADD_FAILURE() << "an unknown mode bit was taken";
    } catch (const DIFileE& e) {
        EXPECT_EQ(kInvalidParameter, e.OSError());
    }
    // The one file is that of the block above, which stays because no deletion was asked for. The
    // refused constructor must not have added a second.
    EXPECT_EQ(1u, Files().size());
}

TEST_F(DITempFileTest, ReadOnlyModeCannotWrite) {
    // The file is made even though the stream may only read it; it just stays empty.
    DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in);
    file << "x";
    file.flush();
    EXPECT_FALSE(file.good());
    EXPECT_EQ("", Contents(file.Filename().data()));
}

TEST_F(DITempFileTest, BadArgumentsMakeNoFile) {
    // Each row has one fault only: the rows with a bad mode use a valid protection and the other
    // way round. Both faults give the same code, so the explanation is what tells them apart.
    struct Case {
        std::ios::openmode mode;
        int protection;
        const char* explanation;
    } const cases[] = {
        {std::ios::binary, DITempFile::sh_read, "Invalid open mode"}, // neither in nor out
        {std::ios::in | std::ios::trunc, DITempFile::sh_read, "Invalid open mode"},
        {std::ios::out | std::ios::app | std::ios::trunc, DITempFile::sh_read, "Invalid open mode"},
        {std::ios::in | std::ios::out, 8, "Invalid protection"},
        {std::ios::in | std::ios::out, -1, "Invalid protection"},
    };
    for (const Case& c : cases) {
        try {
            DITempFile file(dir_.c_str(), DITempFile::normal, c.mode, c.protection);
            ADD_FAILURE() << "no exception for " << c.explanation;
        } catch (const DIFileE& e) {
            EXPECT_EQ(kInvalidParameter, e.OSError());
            EXPECT_STREQ(c.explanation, e.Explanation());
        }
    }
    // Looked at once after the loop, as a file left by any of the refused constructors would still
    // be there.
    EXPECT_TRUE(Files().empty());
}

TEST_F(DITempFileTest, MissingDirectory) {
    try {
        // dir_ itself exists, only the folder below it is missing. The expected 267 is none of the
        // codes in the table of ErrnoWin32CodeTest, where ENOENT gives 2.
        DITempFile file((dir_ + "/missing").c_str());
        FAIL() << "no exception";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
        EXPECT_EQ(267u, e.OSError()); // ERROR_DIRECTORY, as Windows answers
    }
}

TEST_F(DITempFileTest, CloseTwiceFails) {
    auto file = Make();
    file->close();
    EXPECT_FALSE(file->is_open());
    EXPECT_TRUE(file->good());
    // Nothing is open any more, so this close sets the fail bit. The first one must leave the
    // state good, or the two could not be told apart.
    file->close();
    EXPECT_TRUE(file->fail());
}

// No descriptor left for the new file: the system's code for it, and no
// file is made.
TEST_F(DITempFileTest, OutOfDescriptorsThrowsTheSystemsCode) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers check the unwinding of the constructor through a pipe
    // of their own, which they cannot make without a descriptor left.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    rlimit old = {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old));
    std::vector<int> held;
    rlimit low = old;
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again at the end without special rights.
    low.rlim_cur = 64;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &low));
    // With a limit of 64 new descriptors are numbered 0 to 63, so 64 tries are enough to use them
    // up. Those open beforehand make the loop end sooner, at the first open that fails.
    for (int i = 0; i < 64; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        held.push_back(fd);
    }
    // The outcome is only noted while descriptors are short and checked once they are back,
    // because the checks may need one themselves.
    bool threw = false;
    unsigned long code = 0;
    int reason = 0;
    try {
        DITempFile file(dir_.c_str());
    } catch (const DIFileE& e) {
        threw = true;
        code = e.OSError();
        reason = e.Reason();
    }
    // Must come before the call of Files: without a free descriptor opendir fails and Entries
    // returns an empty list, so the check that no file was made would pass whatever was there.
    for (int fd : held)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(threw);
    EXPECT_EQ(4u, code); // ERROR_TOO_MANY_OPEN_FILES
    EXPECT_EQ(DIFileE::os_failure, reason);
    EXPECT_TRUE(Files().empty());
}

// 2001-09-09 01:46:40 UTC and 2009-02-13 23:31:30 UTC.
const long long kWritten = 1000000000;
// Differs from kWritten, so that swapped write and access times would show.
const long long kAccessed = 1234567890;

TEST_F(DITempFileTest, ReadsTheStatus) {
    auto file = Make();
    *file << std::string(300, 'x');
    // The size comes from the disk, so the 300 bytes must have left the stream's buffer first.
    file->flush();
    CFileStatus status = file->FileStatus();
    EXPECT_EQ(300u, status.m_size);
    EXPECT_EQ(DITempFile::normal, status.m_attribute);
    // The two names agree because dir_ is an absolute path with nothing to resolve.
    // FullNameOfARelativeDirectory shows where they differ.
    EXPECT_STREQ(file->Filename().data(), status.m_szFullName);
    // Made a moment ago: within a day of now. The creation time is kept
    // only where the file system has one.
    EXPECT_LT(std::llabs(status.m_mtime.GetTime() - std::time(nullptr)), 86400);
    EXPECT_LT(std::llabs(status.m_atime.GetTime() - std::time(nullptr)), 86400);
    // A CTime equal to a default one means that no creation time was given, and then there is
    // nothing to compare.
    if (status.m_ctime != CTime()) {
        EXPECT_LT(std::llabs(status.m_ctime.GetTime() - std::time(nullptr)), 86400);
    }
    file->ReadOnly(1);
    // A status is a snapshot, so it has to be read again to show the change. The attribute must
    // then be read_only exactly, with no other bit beside it.
    status = file->FileStatus();
    EXPECT_EQ(DITempFile::read_only, status.m_attribute);
}

TEST_F(DITempFileTest, FullNameOfARelativeDirectory) {
    char saved[4096];
    ASSERT_NE(nullptr, ::getcwd(saved, sizeof saved));
    // The working directory belongs to the whole process, so it is saved before and put back at
    // the end for the tests that follow.
    ASSERT_EQ(0, ::chdir(dir_.c_str()));
    ASSERT_EQ(0, ::mkdir("sub", 0700));
    {
        DITempFile file("./sub/../sub");
        // rfind with position 0 asks whether the name starts with this text: Filename keeps the
        // directory just as it was given, dots included.
        EXPECT_EQ(0u, std::string(file.Filename().data()).rfind("./sub/../sub/DI", 0));
        const CFileStatus status = file.FileStatus();
        // "./sub/../sub/" has 13 characters, so substr(13) leaves the bare name from "DI" on. The
        // full name is absolute and has the dot parts resolved, giving dir_, "/sub/" and that
        // name.
        EXPECT_EQ(dir_ + "/sub/" + std::string(file.Filename().data()).substr(13),
                  status.m_szFullName);
    }
    EXPECT_EQ(0, ::chdir(saved));
}

TEST_F(DITempFileTest, StatusOfAFileThatIsGone) {
    auto file = Make();
    file->close();
    ASSERT_EQ(0, ::unlink(file->Filename().data()));
    // Reading and applying fail in different ways. Reading reports its own reason with the file
    // name as explanation and no system code; applying, tried further down, reports the system's
    // failure with its code.
    try {
        file->FileStatus();
        ADD_FAILURE() << "no exception reading";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::status_unavailable, e.Reason());
        EXPECT_STREQ(file->Filename().data(), e.Explanation());
        EXPECT_EQ(0u, e.OSError());
    }
    try {
        file->FileStatus(CFileStatus());
        ADD_FAILURE() << "no exception applying";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
        EXPECT_EQ(2u, e.OSError()); // ERROR_FILE_NOT_FOUND
    }
}

TEST_F(DITempFileTest, AppliesTimesAndAttributesWhateverTheReadOnlyAttribute) {
    // The requested attribute replaces the old one: a read-only file asked for kArchive alone
    // becomes writable. The times must arrive in each row, whichever state the file was in before.
    struct Case {
        const char* what;
        bool readOnlyBefore;
        unsigned char requested;
        int readOnlyAfter;
    } const cases[] = {
        {"plain file stays plain", false, kArchive, 0},
        {"plain file becomes read-only after its times", false, kArchive | DITempFile::read_only,
         1},
        {"read-only file keeps the attribute and gets its times", true,
         kArchive | DITempFile::read_only, 1},
        {"read-only file loses the attribute and gets its times", true, kArchive, 0},
        {"hidden has no counterpart", false, DITempFile::hidden, 0},
        {"normal", true, DITempFile::normal, 0},
    };
    for (const Case& c : cases) {
        auto file = Make();
        file->ReadOnly(c.readOnlyBefore);
        // Starts from the file's own status, so that only the two times and the attribute differ
        // from what it already has.
        CFileStatus status = file->FileStatus();
        status.m_mtime = kWritten;
        status.m_atime = kAccessed;
        status.m_attribute = c.requested;
        file->FileStatus(status);

        // Read anew from the file, as the object passed in would only repeat the request.
        const CFileStatus after = file->FileStatus();
        EXPECT_EQ(kWritten, after.m_mtime.GetTime()) << c.what;
        EXPECT_EQ(kAccessed, after.m_atime.GetTime()) << c.what;
        EXPECT_EQ(c.readOnlyAfter, file->ReadOnly()) << c.what;
        EXPECT_EQ(0, file->Hidden()) << c.what;
    }
}

TEST_F(DITempFileTest, TimesAreAppliedOnlyWithALastWriteTime) {
    auto file = Make();
    CFileStatus status = file->FileStatus();
    status.m_mtime = kWritten;
    // Gives the file a known last-write time. The first row applies none and therefore expects to
    // find this one.
    file->FileStatus(status);

    struct Case {
        const char* what;
        long long written, accessed;
        // An expected access time of -1 stands for "as it was before this row". In the second row
        // the write time becomes 1234567890, while the access time of 0 leaves the old one in
        // place.
        long long expectedWritten, expectedAccessed;
    } const cases[] = {
        {"no last-write time: the access time is not applied", 0, kAccessed, kWritten, -1},
        {"an access time of 0 is left as it is", kAccessed, 0, kAccessed, -1},
        {"both", kWritten, kAccessed, kWritten, kAccessed},
        {"a creation time is taken and left", kAccessed, kWritten, kAccessed, kWritten},
    };
    for (const Case& c : cases) {
        // The rows share one file, each starting with the times the last one left, so the access
        // time to compare with is read every turn.
        const long long accessedBefore = file->FileStatus().m_atime.GetTime();
        status.m_mtime = c.written;
        status.m_atime = c.accessed;
        // Set in every row, not only in the one that names it: a valid creation time must cause no
        // exception and must not leak into the other two times.
        status.m_ctime = kAccessed;
        file->FileStatus(status);
        const CFileStatus after = file->FileStatus();
        EXPECT_EQ(c.expectedWritten, after.m_mtime.GetTime()) << c.what;
        EXPECT_EQ(c.expectedAccessed == -1 ? accessedBefore : c.expectedAccessed,
                  after.m_atime.GetTime())
            << c.what;
    }
}

TEST_F(DITempFileTest, TimeOutOfRangeChangesNothing) {
    auto file = Make();
    // Makes a partial change visible: each status below asks for kArchive alone, which would take
    // read-only away if the attribute were applied before the times were checked.
    file->ReadOnly(1);
    const CFileStatus before = file->FileStatus();
    // The limits are those of a Windows file time, which starts at 1601, or -11644473600 in
    // seconds since 1970. The first row is one second earlier. The last row has a valid write
    // time, so the creation time alone must stop the whole call, although a valid one is not
    // applied.
    struct Case {
        const char* what;
        long long written, created;
    } const cases[] = {
        {"last write before 1601", -11644473601LL, 0},
        {"last write past the last file time", 910692730086LL, 0},
        {"creation before 1601", kWritten, -11644473601LL},
    };
    for (const Case& c : cases) {
        CFileStatus status = before;
        status.m_mtime = c.written;
        status.m_ctime = c.created;
        status.m_attribute = kArchive;
        try {
            file->FileStatus(status);
            ADD_FAILURE() << "no exception for " << c.what;
        } catch (const DIFileE& e) {
            EXPECT_EQ(kInvalidParameter, e.OSError()) << c.what;
        }
        EXPECT_EQ(before.m_mtime, file->FileStatus().m_mtime) << c.what;
        EXPECT_EQ(1, file->ReadOnly()) << c.what;
    }
}

using ditest::OpenDescriptors;

TEST_F(DITempFileTest, LeavesNoDescriptorOpen) {
    const auto exercise = [this] {
        // The values 0 to 3 are all the combinations of deleting and overwriting, so each way of
        // destruction is passed through.
        for (int actions = 0; actions < 4; ++actions) {
            DITempFile file(dir_.c_str(), DITempFile::normal, std::ios::in | std::ios::out,
                            DITempFile::sh_read, actions);
            file << "data";
            CFileStatus status = file.FileStatus();
            status.m_mtime = kWritten;
            file.FileStatus(status);
            file.ReadOnly(1);
        }
        // Constructors that throw run no destructor of their own class, so what they had opened by
        // then must be released on the way out. The exceptions themselves are of no interest here.
        try {
            DITempFile failing((dir_ + "/missing").c_str());
        } catch (const DIFileE&) {
        }
        try {
            DITempFile failing(dir_.c_str(), DITempFile::normal, std::ios::binary);
        } catch (const DIFileE&) {
        }
    };
    // The first round is not counted: descriptors that a library opens once and keeps are then
    // part of the number before, and only what each round leaves behind makes a difference.
    exercise();
    const std::size_t before = OpenDescriptors();
    // Two counts of 0 would be equal and prove nothing.
    ASSERT_NE(0u, before);
    exercise();
    EXPECT_EQ(before, OpenDescriptors());
}

// The permissions of a new file are 0600 whatever the process's umask.
TEST_F(DITempFileTest, NewFilesAreForTheOwnerAlone) {
    // The last mask is the telling one: asking for 0600 under 0277 gives 0400, a file that would
    // count as read-only. The mask of 0 shows that the file is not made with wider permissions
    // either.
    struct Case {
        const char* what;
        mode_t mask;
    } const cases[] = {{"no mask", 0},
                       {"usual mask", 022},
                       {"strict mask", 077},
                       {"mask that takes the owner's write", 0277}};
    for (const Case& c : cases) {
        // The mask holds for the whole process, so it is changed just for the constructor and put
        // back before anything else makes a file.
        const mode_t old = ::umask(c.mask);
        DITempFile file(dir_.c_str());
        ::umask(old);
        EXPECT_EQ(0600, Mode(file.Filename().data())) << c.what;
        EXPECT_EQ(0, file.ReadOnly()) << c.what;
    }
}

// What another party puts at the file's name is never written through: a
// symbolic link (to a file the object must not touch) is not followed by
// the attribute, status and destruction actions, and another file that has
// taken the name is not overwritten. The name itself goes, as on Windows,
// whatever holds it.
TEST_F(DITempFileTest, NameTakenByALinkOrAnotherFileIsNotWrittenThrough) {
    struct Case {
        const char* what;
        bool symlink; // else another regular file takes the name
    } const cases[] = {{"symbolic link", true}, {"another file", false}};
    for (const Case& c : cases) {
        // The other file, seen after the destruction through a name of its own.
        const std::string victim = dir_ + "/victim";
        Write(victim, "precious");
        // A mode the object itself never gives: a chmod that went through the name would leave
        // 0400 or 0600 here instead.
        ASSERT_EQ(0, ::chmod(victim.c_str(), 0640));
        const std::string planted = dir_ + "/planted";
        if (c.symlink)
            ASSERT_EQ(0, ::symlink(victim.c_str(), planted.c_str()));
        else
            ASSERT_EQ(0, ::link(victim.c_str(), planted.c_str()));
        std::string name;
        {
            auto file = Make(DITempFile::delete_file | DITempFile::overwrite_file);
            *file << "temporary";
            file->flush();
            name = file->Filename().data();
            // The rename replaces the temporary file's name in one step. The stream still holds
            // the nameless file, while the name now leads to the victim.
            ASSERT_EQ(0, ::rename(planted.c_str(), name.c_str()));
            if (c.symlink) {
                file->ReadOnly(1);
                CFileStatus status;
                status.m_mtime = kWritten;
                status.m_attribute = DITempFile::read_only;
                // Both outcomes are accepted, an exception or a quiet return. What counts is the
                // state of the victim, checked after the destruction.
                try {
                    file->FileStatus(status);
                } catch (const DIFileE&) {
                }
            }
        }
        EXPECT_EQ("precious", Contents(victim)) << c.what;
        EXPECT_EQ(0640, Mode(victim)) << c.what;
        struct stat s;
        ASSERT_EQ(0, ::stat(victim.c_str(), &s));
        // The victim was written a moment ago, so it can only have this time if the status was
        // applied through the link.
        EXPECT_NE(kWritten, static_cast<long long>(s.st_mtime)) << c.what;
        // Exists does not follow links, so this asks for the name itself to be gone, while the
        // victim keeps its data.
        EXPECT_FALSE(Exists(name)) << c.what;
        ::unlink(victim.c_str());
    }
}

// Another process holds the file open while the object is destroyed. No
// share mode stands in the way here: the name goes, and the process goes
// on reading what it holds (the overwrite included), until it lets go.
TEST_F(DITempFileTest, SelfDeletionWhileAnotherProcessHoldsItOpen) {
    // In the report, first is the value of the first byte, 97 for 'a' and 255 for 0xFF, and links
    // is the number of names left: 1 while the file stays, 0 once it is deleted.
    struct Case {
        const char* what;
        int actions;
        bool stays;
        const char* report; // what the holder reads after the destruction
    } const cases[] = {
        {"kept", 0, true, "bytes=1000 junk=0 links=1 first=97"},
        {"deleted", DITempFile::delete_file, false, "bytes=1000 junk=0 links=0 first=97"},
        {"overwritten and deleted", DITempFile::delete_file | DITempFile::overwrite_file, false,
         "bytes=1000 junk=1 links=0 first=255"},
    };
    for (const Case& c : cases) {
        // Declared outside the inner block so that the process outlives the object and still holds
        // the file when the destructor runs.
        ditest::ChildRun holder;
        std::string name;
        {
            auto file = Make(c.actions);
            *file << std::string(1000, 'a');
            file->flush();
            name = file->Filename().data();
            ASSERT_TRUE(holder.Start(DI_TEST_FILES_HOLDER, {"holder", name, "read"})) << c.what;
            std::string line;
            // Waiting for "opened" keeps the order certain: otherwise the object could be
            // destroyed before the other process had the file open.
            ASSERT_TRUE(holder.ReadLine(line)) << c.what;
            ASSERT_EQ("opened", line) << c.what;
        }
        EXPECT_EQ(c.stays, Exists(name)) << c.what;
        // The holder reads on this command, so its report describes the data after the destruction
        // and not before.
        ASSERT_TRUE(holder.Write("read\n")) << c.what;
        std::string output, error;
        int status = 0;
        ASSERT_TRUE(holder.Finish(output, error, status)) << c.what;
        EXPECT_EQ(std::string(c.report) + "\n", output) << c.what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        ::unlink(name.c_str());
    }
}

// A process that ends without its destructors (killed by a signal) leaves
// its temporary file behind, data and all, as a killed process does on
// Windows; nothing removes it later. A normal end deletes it.
TEST_F(DITempFileTest, KilledProcessLeavesItsTempFile) {
    struct Case {
        const char* what;
        int signal; // 0: the input ends and the process returns from main
        bool stays;
    } const cases[] = {
        {"killed", SIGKILL, true},
        {"terminated", SIGTERM, true},
        {"ended normally", 0, false},
    };
    // Both actions are asked for, so a destructor that did run would leave neither the name nor
    // the data, and a file found afterwards proves that none ran.
    const int actions = DITempFile::delete_file | DITempFile::overwrite_file;
    for (const Case& c : cases) {
        ditest::ChildRun maker;
        ASSERT_TRUE(maker.Start(DI_TEST_FILES_MAKER, {"maker", dir_, std::to_string(actions)}))
            << c.what;
        std::string name;
        // The name arrives only once the file is made, so the signal cannot hit the process too
        // early. The check of its start keeps a stray line from being taken for a file name.
        ASSERT_TRUE(maker.ReadLine(name)) << c.what;
        ASSERT_EQ(0u, name.rfind(dir_ + "/DI", 0)) << c.what << ": " << name;
        if (c.signal)
            maker.Signal(c.signal);
        else
            maker.CloseInput();
        int status = 0;
        // The process must have ended before the name is looked for; until then its destructor
        // might still be about to run.
        ASSERT_TRUE(maker.WaitForEnd(status)) << c.what;
        if (c.signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what;
        }
        EXPECT_EQ(c.stays, Exists(name)) << c.what;
        if (c.stays) {
            // The original text also rules out an overwrite that was begun without the deletion.
            EXPECT_EQ("made by the maker", Contents(name)) << c.what;
            EXPECT_EQ(0600, Mode(name)) << c.what;
        }
        ::unlink(name.c_str());
    }
}

} // namespace
