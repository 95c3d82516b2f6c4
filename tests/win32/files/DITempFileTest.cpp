#include "di/DIFileE.h"
#include "di/DITempFile.h"
#include "support/ChildProcess.h"
#include "support/FileTestDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class DITempFileTest : public ditest::FileTestDirectory {
protected:
    std::unique_ptr<DITempFile> Make(int protection = DITempFile::sh_read) {
        return std::make_unique<DITempFile>(dir_.c_str(), FILE_ATTRIBUTE_NORMAL,
                                            std::ios::in | std::ios::out, protection);
    }

    /// What a second process gets when it tries access ("read", "write" or
    /// "delete") on the file: the Win32 error code, 0 for success.
    static std::string OpenFromAnotherProcess(const RWCString& name, const char* access) {
        const std::string opener = ditest::ProgramBesideMe("di_file_opener.exe");
        return ditest::RunChild(opener,
                                "di_file_opener \"" + std::string(name.data()) + "\" " + access)
            .output;
    }
};

TEST_F(DITempFileTest, DefaultsMakeAnOpenEmptyFileInTheTempDirectoryThatStays) {
    RWCString name;
    {
        DITempFile file;
        name = file.Filename();
        EXPECT_TRUE(file.is_open());
        EXPECT_TRUE(file.good());
        EXPECT_EQ(0, file.Delete());
        EXPECT_EQ(0, file.Overwrite());
        const std::string temp = DITempDirectory().data();
        EXPECT_EQ(0, _strnicmp(name.data(), (temp + "DI").c_str(), temp.size() + 2)) << name.data();
        EXPECT_EQ("", Contents(name.data()));

        file << "written";
        file.seekg(0);
        std::string back;
        file >> back;
        EXPECT_EQ("written", back);
    }
    EXPECT_EQ("written", Contents(name.data()));
    EXPECT_TRUE(DeleteFileA(name.data()));
}

TEST_F(DITempFileTest, DestructionActions) {
    struct Case {
        const char* what;
        int actions;               // as given to the constructor
        int deleteOn, overwriteOn; // then set: -1 leaves it
        int readOnly;
        unsigned size; // bytes written
        bool stays;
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
            DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                            DITempFile::sh_read, c.actions);
            name = file.Filename().data();
            // A second name for the same data shows it after the first is gone.
            link = name + ".link";
            ASSERT_TRUE(CreateHardLinkA(link.c_str(), name.c_str(), nullptr))
                << c.what << ": " << GetLastError();
            if (c.deleteOn >= 0)
                file.Delete(c.deleteOn);
            if (c.overwriteOn >= 0)
                file.Overwrite(c.overwriteOn);
            file << data;
            file.ReadOnly(c.readOnly);
        }
        EXPECT_EQ(c.stays, Exists(name)) << c.what;
        EXPECT_EQ(c.junk ? std::string(c.size, '\xFF') : data, Contents(link)) << c.what;
        SetFileAttributesA(link.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(link.c_str());
    }
}

TEST_F(DITempFileTest, ActionGetters) {
    DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                    DITempFile::sh_read, ~0);
    EXPECT_EQ(1, file.Delete());
    EXPECT_EQ(2, file.Overwrite());
    file.Delete(0);
    file.Overwrite(0);
    EXPECT_EQ(0, file.Delete());
    EXPECT_EQ(0, file.Overwrite());
    file.Delete(5);
    file.Overwrite(5);
    EXPECT_EQ(1, file.Delete());
    EXPECT_EQ(2, file.Overwrite());
}

TEST_F(DITempFileTest, Attributes) {
    auto file = Make();
    file->Hidden(1);
    EXPECT_EQ(1, file->Hidden());
    file->ReadOnly(1);
    EXPECT_EQ(1, file->ReadOnly());
    EXPECT_EQ(1, file->Hidden());

    // Normal(0) changes nothing.
    const DWORD before = GetFileAttributesA(file->Filename().data());
    file->Normal(0);
    EXPECT_EQ(before, GetFileAttributesA(file->Filename().data()));

    file->ReadOnly(0);
    EXPECT_EQ(0, file->ReadOnly());
    EXPECT_EQ(1, file->Hidden());
    file->Hidden(0);
    EXPECT_EQ(0, file->Hidden());

    // Normal(1) takes every other attribute away.
    file->Hidden(1);
    file->ReadOnly(1);
    file->Normal(1);
    EXPECT_EQ(0, file->Hidden());
    EXPECT_EQ(0, file->ReadOnly());
}

TEST_F(DITempFileTest, AttributesOfAFileThatIsGone) {
    auto file = Make();
    file->Hidden(1);
    file->close();
    ASSERT_TRUE(DeleteFileA(file->Filename().data()));
    EXPECT_EQ(0, file->Hidden());
    EXPECT_EQ(0, file->ReadOnly());
    EXPECT_EQ(0, file->Normal());
    file->Hidden(1);
    file->Normal(1);
    EXPECT_FALSE(Exists(file->Filename().data()));
}

TEST_F(DITempFileTest, ConstructorAttributes) {
    DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(1, file.Hidden());
    EXPECT_EQ(1, file.ReadOnly());
    // The stream was opened before the file became read-only.
    file << "still writable";
    file.flush();
    EXPECT_TRUE(file.good());
}

TEST_F(DITempFileTest, ProtectionIsRealSharing) {
    struct Case {
        int protection;
        const char* access;
        const char* error; // of the other process
    } const cases[] = {
        {DITempFile::sh_read, "read", "0"},
        {DITempFile::sh_read, "write", "32"}, // ERROR_SHARING_VIOLATION
        {DITempFile::sh_read, "delete", "32"},
        {DITempFile::sh_none, "read", "32"},
        {DITempFile::sh_write, "read", "32"},
        {DITempFile::sh_write, "write", "0"},
        {DITempFile::sh_read | DITempFile::sh_write, "write", "0"},
        {DITempFile::sh_read | DITempFile::sh_delete, "delete", "0"},
    };
    for (const Case& c : cases) {
        auto file = Make(c.protection);
        EXPECT_EQ(c.error, OpenFromAnotherProcess(file->Filename(), c.access))
            << c.protection << " " << c.access;
    }
}

TEST_F(DITempFileTest, OpenModes) {
    struct Case {
        std::ios::openmode mode;
        const char* written; // what reaches the disk after writing "a\nb"
    } const cases[] = {
        {std::ios::out, "a\r\nb"}, // text mode, as a standard file stream has it
        {std::ios::out | std::ios::binary, "a\nb"},
        {std::ios::in | std::ios::out | std::ios::binary, "a\nb"},
        {std::ios::app | std::ios::binary, "a\nb"},
        {std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary, "a\nb"},
    };
    for (const Case& c : cases) {
        DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, c.mode);
        file << "a\nb";
        file.close();
        EXPECT_TRUE(file.good()) << c.mode;
        EXPECT_EQ(c.written, Contents(file.Filename().data())) << c.mode;
    }
}

TEST_F(DITempFileTest, ModeKeptInAnInt) {
    static_assert(std::is_constructible<DITempFile, const RWCString&, int, int, int, int>::value,
                  "the mode is an int");
    struct Case {
        const char* what;
        int mode;
        const char* written; // what reaches the disk after writing "a\nb"
    } const cases[] = {
        {"output in text mode", std::ios::out, "a\r\nb"},
        {"binary output", std::ios::out | std::ios::binary, "a\nb"},
        {"input and output", std::ios::in | std::ios::out | std::ios::binary, "a\nb"},
    };
    for (const Case& c : cases) {
        const int mode = c.mode;
        DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, mode);
        file << "a\nb";
        file.close();
        EXPECT_TRUE(file.good()) << c.what;
        EXPECT_EQ(c.written, Contents(file.Filename().data())) << c.what;
    }
    // A bit that is no open mode's names no way of opening a file.
    try {
        DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL,
                        static_cast<int>(std::ios::in) | 0x40000000);
        ADD_FAILURE() << "an unknown mode bit was taken";
    } catch (const DIFileE& e) {
        EXPECT_EQ(static_cast<unsigned>(ERROR_INVALID_PARAMETER), e.OSError());
    }
    EXPECT_EQ(3u, Files().size());
}

// The C runtime runs out of descriptors or streams after the file was made:
// the constructor throws the system's code for it, as for any other open
// failure, and deletes the new file again.
TEST_F(DITempFileTest, RuntimeOutOfDescriptorsOrStreamsThrowsTheSystemsCode) {
    const std::string heldName = dir_ + "\\held";
    { std::ofstream made(heldName); }
    struct Case {
        const char* what;
        bool streams; // hold C streams (else bare descriptors) until none is left
    } const cases[] = {{"no stream left", true}, {"no descriptor left", false}};
    const int kMost = 20000;
    for (const Case& c : cases) {
        std::vector<std::FILE*> streams;
        std::vector<int> descriptors;
        for (int i = 0; i < kMost; ++i) {
            if (c.streams) {
                std::FILE* f = std::fopen(heldName.c_str(), "r");
                if (!f)
                    break;
                streams.push_back(f);
            } else {
                const int d = _open(heldName.c_str(), _O_RDONLY);
                if (d == -1)
                    break;
                descriptors.push_back(d);
            }
        }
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
        const std::size_t held = streams.size() + descriptors.size();
        for (std::FILE* f : streams)
            std::fclose(f);
        for (int d : descriptors)
            _close(d);
        ASSERT_LT(held, static_cast<std::size_t>(kMost)) << c.what << ": the runtime never ran out";
        EXPECT_TRUE(threw) << c.what;
        EXPECT_EQ(static_cast<unsigned>(ERROR_TOO_MANY_OPEN_FILES), code) << c.what;
        EXPECT_EQ(DIFileE::os_failure, reason) << c.what;
        EXPECT_EQ(std::vector<std::string>{"held"}, Files()) << c.what;
    }
}

TEST_F(DITempFileTest, ReadOnlyModeCannotWrite) {
    DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in);
    file << "x";
    file.flush();
    EXPECT_FALSE(file.good());
    EXPECT_EQ("", Contents(file.Filename().data()));
}

TEST_F(DITempFileTest, BadArgumentsMakeNoFile) {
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
            DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, c.mode, c.protection);
            ADD_FAILURE() << "no exception for " << c.explanation;
        } catch (const DIFileE& e) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), e.OSError());
            EXPECT_STREQ(c.explanation, e.Explanation());
        }
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(DITempFileTest, MissingDirectory) {
    try {
        DITempFile file((dir_ + "\\missing").c_str());
        FAIL() << "no exception";
    } catch (const DIFileE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
        EXPECT_NE(0u, e.OSError());
    }
}

TEST_F(DITempFileTest, CloseTwiceFails) {
    auto file = Make();
    file->close();
    EXPECT_FALSE(file->is_open());
    EXPECT_TRUE(file->good());
    file->close();
    EXPECT_TRUE(file->fail());
}

// 2001-09-09 01:46:40 UTC and 2009-02-13 23:31:30 UTC.
const long long kWritten = 1000000000;
const long long kAccessed = 1234567890;

TEST_F(DITempFileTest, ReadsTheStatus) {
    auto file = Make();
    *file << std::string(300, 'x');
    file->flush();
    file->Hidden(1);
    const CFileStatus status = file->FileStatus();
    EXPECT_EQ(300u, status.m_size);
    EXPECT_EQ(static_cast<DWORD>(status.m_attribute),
              GetFileAttributesA(file->Filename().data()) & 0xFF);
    EXPECT_TRUE(status.m_attribute & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_STRCASEEQ(file->Filename().data(), status.m_szFullName);
    // Made a moment ago: within a day of now.
    EXPECT_LT(std::llabs(status.m_mtime.GetTime() - std::time(nullptr)), 86400);
}

TEST_F(DITempFileTest, StatusOfAFileThatIsGone) {
    auto file = Make();
    file->close();
    ASSERT_TRUE(DeleteFileA(file->Filename().data()));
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
        EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), e.OSError());
    }
}

TEST_F(DITempFileTest, AppliesTimesAndAttributesWhateverTheReadOnlyAttribute) {
    struct Case {
        const char* what;
        bool readOnlyBefore;
        unsigned char requested;
    } const cases[] = {
        {"plain file stays plain", false, FILE_ATTRIBUTE_ARCHIVE},
        {"plain file becomes read-only after its times", false,
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {"read-only file keeps the attribute and gets its times", true,
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
        {"read-only file loses the attribute and gets its times", true, FILE_ATTRIBUTE_ARCHIVE},
        {"hidden", false, FILE_ATTRIBUTE_HIDDEN},
    };
    for (const Case& c : cases) {
        auto file = Make();
        file->ReadOnly(c.readOnlyBefore);
        CFileStatus status = file->FileStatus();
        status.m_mtime = kWritten;
        status.m_atime = kAccessed;
        status.m_attribute = c.requested;
        file->FileStatus(status);

        const CFileStatus after = file->FileStatus();
        EXPECT_EQ(kWritten, after.m_mtime.GetTime()) << c.what;
        EXPECT_EQ(kAccessed, after.m_atime.GetTime()) << c.what;
        EXPECT_EQ(c.requested & FILE_ATTRIBUTE_READONLY ? 1 : 0, file->ReadOnly()) << c.what;
        EXPECT_EQ(c.requested & FILE_ATTRIBUTE_HIDDEN ? 1 : 0, file->Hidden()) << c.what;
    }
}

TEST_F(DITempFileTest, TimesAreAppliedOnlyWithALastWriteTime) {
    auto file = Make();
    CFileStatus status = file->FileStatus();
    status.m_mtime = kWritten;
    file->FileStatus(status);

    struct Case {
        const char* what;
        long long written, accessed;
        long long expectedWritten, expectedAccessed;
    } const cases[] = {
        {"no last-write time: the access time is not applied", 0, kAccessed, kWritten, -1},
        {"an access time of 0 is left as it is", kAccessed, 0, kAccessed, -1},
        {"both", kWritten, kAccessed, kWritten, kAccessed},
    };
    for (const Case& c : cases) {
        const long long accessedBefore = file->FileStatus().m_atime.GetTime();
        status.m_mtime = c.written;
        status.m_atime = c.accessed;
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
    file->ReadOnly(1);
    const CFileStatus before = file->FileStatus();
    const long long outOfRange[] = {-11644473601LL, 910692730086LL};
    for (long long t : outOfRange) {
        CFileStatus status = before;
        status.m_mtime = t;
        status.m_attribute = FILE_ATTRIBUTE_ARCHIVE;
        try {
            file->FileStatus(status);
            ADD_FAILURE() << "no exception for " << t;
        } catch (const DIFileE& e) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), e.OSError());
        }
        EXPECT_EQ(before.m_mtime, file->FileStatus().m_mtime);
        EXPECT_EQ(1, file->ReadOnly());
    }
}

TEST_F(DITempFileTest, LeavesNoHandleOpen) {
    // Wine gives each new handle the lowest free slot, so the highest of a
    // few hundred new handles climbs by one for every handle left open.
    const auto highestOfNewHandles = [] {
        std::vector<HANDLE> events(256);
        for (HANDLE& event : events)
            event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        const HANDLE highest = *std::max_element(events.begin(), events.end());
        for (HANDLE event : events)
            CloseHandle(event);
        return highest;
    };
    const auto exercise = [this] {
        for (int actions = 0; actions < 4; ++actions) {
            DITempFile file(dir_.c_str(), FILE_ATTRIBUTE_NORMAL, std::ios::in | std::ios::out,
                            DITempFile::sh_read, actions);
            file << "data";
            CFileStatus status = file.FileStatus();
            status.m_mtime = kWritten;
            file.FileStatus(status);
            file.ReadOnly(1);
        }
        try {
            DITempFile failing((dir_ + "\\missing").c_str());
        } catch (const DIFileE&) {
        }
    };
    exercise(); // the runtime's own first-use handles
    const HANDLE before = highestOfNewHandles();
    exercise();
    EXPECT_EQ(before, highestOfNewHandles());
}

} // namespace
