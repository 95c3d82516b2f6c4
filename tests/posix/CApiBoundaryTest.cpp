// The C interface's boundary, tested from inside: each exception family
// becomes its status, text and system code; the thread's record follows
// each call and belongs to its thread; the handle table tells closed,
// unknown and wrong-kind handles apart and keeps an object alive for a call
// that found it; the buffer protocol; the UTF-8 check of the POSIX side and
// its system codes (the Win32 code of the call's own errno).
#include "common/CaseName.h"

#include "capi/CApiBoundary.h"
#include "capi/CApiHandles.h"

#include "di/DIChildProcessE.h"
#include "di/DICommandLineE.h"
#include "di/DIEventE.h"
#include "di/DIFileE.h"
#include "di/DIMutexE.h"
#include "di/DIRegKeyE.h"
#include "di/DIURLE.h"
#include "di/DIVersionInfoE.h"
#include "di/DIWaitE.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

using namespace di::capi;

namespace {

// One exception and the record it has to leave behind. The exception is thrown by a function, not
// stored, because it must be raised inside Run, which turns it into a status.
struct ThrowCase {
    const char* what;
    std::function<void()> raise;
    di_status status;
    const char* text; // null: any text but ""
    // Compared when it is not 0; a 0 here leaves the system code unchecked.
    std::uint32_t code;
};

// Rows that throw with a null message but expect a text pin the exception class's own wording;
// rows with a message expect it back unchanged. Registry and file errors choose their status by
// the system's number: 2 and 3 become DI_E_NOT_FOUND, 5 becomes DI_E_ACCESS_DENIED, while 112 and
// 1018 fall to the general DI_E_SYSTEM with the number kept as the code. The last rows cover what
// lies outside the toolkit's classes, down to a thrown int.
const ThrowCase kThrowCases[] = {
    {"command_line_index",
     [] { throw DICommandLineE(DICommandLineE::index_out_of_bounds, "", 0, "no argument 3"); },
     DI_E_INDEX_OUT_OF_RANGE, "no argument 3", 0},
    {"command_line_invalid",
     [] { throw DICommandLineE(DICommandLineE::invalid_command_line, "", 0, nullptr); },
     DI_E_INVALID_COMMAND_LINE, nullptr, 0},
    {"url_not_relative", [] { throw DIURLE(DIURLE::not_relative, "", 0, nullptr); },
     DI_E_NOT_RELATIVE, "Cannot add a base URL to a non-relative URL", 0},
    {"url_invalid", [] { throw DIURLE(DIURLE::invalid_url, "", 0, nullptr); }, DI_E_INVALID_URL,
     "Invalid or incomplete URL", 0},
    {"registry_missing", [] { throw DIRegKeyE("", 0, 2L, nullptr); }, DI_E_NOT_FOUND,
     "Invalid subkey name for the given parent key", 2},
    {"registry_access", [] { throw DIRegKeyE("", 0, 5L, nullptr); }, DI_E_ACCESS_DENIED, nullptr,
     5},
    {"registry_parent", [] { throw DIRegKeyE("", 0, 6L, nullptr); }, DI_E_INVALID_HANDLE,
     "Invalid parent key", 6},
    {"registry_other_status", [] { throw DIRegKeyE("", 0, 1018L, nullptr); }, DI_E_SYSTEM, nullptr,
     1018},
    {"mutex_taken", [] { throw DIMutexE(DIMutexE::already_exists, "", 0); }, DI_E_ALREADY_EXISTS,
     "Cannot create a mutex since one already exists with the same name", 0},
    {"mutex_missing", [] { throw DIMutexE(DIMutexE::cannot_open, "", 0); }, DI_E_NOT_FOUND, nullptr,
     0},
    {"event_backslash", [] { throw DIEventE(1211ul, "", 0, nullptr); }, DI_E_INVALID_ARGUMENT,
     nullptr, 0},
    {"event_missing", [] { throw DIEventE(DIEventE::does_not_exist, "", 0, nullptr); },
     DI_E_NOT_FOUND, nullptr, 0},
    {"file_missing_directory", [] { throw DIFileE(3L, "", 0, nullptr); }, DI_E_NOT_FOUND, nullptr,
     3},
    {"file_path_too_long", [] { throw DIFileE(206L, "", 0, "Path too long"); },
     DI_E_INVALID_ARGUMENT, "Path too long", 206},
    {"file_disk_full", [] { throw DIFileE(112L, "", 0, "disk full"); }, DI_E_SYSTEM, "disk full",
     112},
    {"version_none", [] { throw DIVersionInfoE(DIVersionInfoE::no_version_info, "", 0, "x.dll"); },
     DI_E_NO_VERSION_INFO, "x.dll", 0},
    {"version_unreadable",
     [] { throw DIVersionInfoE(DIVersionInfoE::read_failed, "", 0, "y.dll"); }, DI_E_READ_FAILED,
     "y.dll", 0},
    {"child_program_missing",
     [] { throw DIChildProcessE(DIChildProcessE::program_not_found, 2, "", 0, "no x"); },
     DI_E_NOT_FOUND, "no x", 2},
    {"child_access_denied",
     [] { throw DIChildProcessE(DIChildProcessE::access_denied, 5, "", 0, nullptr); },
     DI_E_ACCESS_DENIED, nullptr, 5},
    {"child_line_too_long",
     [] { throw DIChildProcessE(DIChildProcessE::command_line_too_long, 0, "", 0, nullptr); },
     DI_E_INVALID_COMMAND_LINE, "Command line too long", 0},
    {"child_bad_setting",
     [] { throw DIChildProcessE(DIChildProcessE::invalid_argument, 0, "", 0, "'=' in a name"); },
     DI_E_INVALID_ARGUMENT, "'=' in a name", 0},
    {"child_bad_directory",
     [] { throw DIChildProcessE(DIChildProcessE::bad_directory, 3, "", 0, nullptr); },
     DI_E_BAD_DIRECTORY, "Bad working directory", 3},
    {"child_start_failed",
     [] { throw DIChildProcessE(DIChildProcessE::start_failed, 193, "", 0, "refused"); },
     DI_E_START_FAILED, "refused", 193},
    {"child_io_failed",
     [] { throw DIChildProcessE(DIChildProcessE::io_failed, 109, "", 0, nullptr); }, DI_E_IO_FAILED,
     nullptr, 109},
    {"child_not_started",
     [] { throw DIChildProcessE(DIChildProcessE::not_started, 0, "", 0, nullptr); },
     DI_E_NOT_STARTED, "The child process has not been started", 0},
    {"child_already_started",
     [] { throw DIChildProcessE(DIChildProcessE::already_started, 0, "", 0, nullptr); },
     DI_E_ALREADY_STARTED, nullptr, 0},
    {"child_still_running",
     [] { throw DIChildProcessE(DIChildProcessE::still_running, 0, "", 0, nullptr); },
     DI_E_STILL_RUNNING, "The child process has not ended", 0},
    {"child_kill_failed",
     [] { throw DIChildProcessE(DIChildProcessE::kill_failed, 5, "", 0, nullptr); },
     DI_E_KILL_FAILED, nullptr, 5},
    {"wait_no_objects", [] { throw DIWaitE(DIWaitE::no_objects, 0, "", 0, nullptr); },
     DI_E_INVALID_ARGUMENT, "No objects to wait on", 0},
    {"wait_too_many", [] { throw DIWaitE(DIWaitE::too_many_objects, 0, "", 0, "65 handles"); },
     DI_E_TOO_MANY_OBJECTS, "65 handles", 0},
    {"wait_no_handle", [] { throw DIWaitE(DIWaitE::no_handle, 0, "", 0, nullptr); },
     DI_E_INVALID_ARGUMENT, nullptr, 0},
    {"wait_failed", [] { throw DIWaitE(DIWaitE::wait_failed, 6, "", 0, nullptr); }, DI_E_SYSTEM,
     "The system could not wait on the objects", 6},
    {"plain_index", [] { throw DIE(0, "", 0, nullptr); }, DI_E_INDEX_OUT_OF_RANGE,
     "Index out of range", 0},
    {"bad_alloc", [] { throw std::bad_alloc(); }, DI_E_NO_MEMORY, "Out of memory", 0},
    {"length_error", [] { throw std::length_error("too long"); }, DI_E_NO_MEMORY, nullptr, 0},
    {"standard_exception", [] { throw std::runtime_error("boom"); }, DI_E_INTERNAL, "boom", 0},
    {"not_an_exception_class", [] { throw 42; }, DI_E_INTERNAL, nullptr, 0},
};

class CApiThrowTest : public testing::TestWithParam<ThrowCase> {};

TEST_P(CApiThrowTest, BecomesItsStatusTextAndCode) {
    const ThrowCase& row = GetParam();
    // The return after raise gives the lambda its value; should a row fail to throw, Run would
    // hand back DI_OK and the comparison below would fail.
    const di_status got = di::capi::Run([&]() -> di_status {
        row.raise();
        return DI_OK;
    });
    EXPECT_EQ(got, row.status);
    // The status is given twice, as Run's result and in the thread's record, and the two have to
    // agree.
    EXPECT_EQ(di_last_status(), row.status);
    if (row.text != nullptr) {
        EXPECT_STREQ(di_last_error(), row.text);
    } else {
        EXPECT_STRNE(di_last_error(), "");
    }
    if (row.code != 0) {
        EXPECT_EQ(di_last_system_code(), row.code);
    }
    // The next success clears the record.
    EXPECT_EQ(di::capi::Run([] { return DI_OK; }), DI_OK);
    // Status, text and code are cleared together, so a caller who looks after a success finds
    // nothing of the older failure.
    EXPECT_EQ(di_last_status(), DI_OK);
    EXPECT_STREQ(di_last_error(), "");
    EXPECT_EQ(di_last_system_code(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, CApiThrowTest, testing::ValuesIn(kThrowCases),
                         ditest::CaseName());

TEST(CApiLastErrorTest, EachThreadKeepsItsOwnRecord) {
    // Written before the worker starts, so that a record shared between threads would show up as
    // the worker's first status.
    Fail(DI_E_TIMEOUT, "main's failure", 258);
    di_status other = -1;
    std::string otherText;
    std::thread worker([&] {
        other = di_last_status(); // a new thread starts clear
        Fail(DI_E_NOT_FOUND, "worker's failure", 2);
        // Copied inside the thread, because the text belongs to the worker's record and must not
        // be read through its pointer once the thread has ended.
        otherText = di_last_error();
    });
    // The join comes before the worker's results are read: it orders its writes before these reads
    // and makes sure its Fail has happened when main's record is looked at again.
    worker.join();
    EXPECT_EQ(other, DI_OK);
    EXPECT_EQ(otherText, "worker's failure");
    EXPECT_EQ(di_last_status(), DI_E_TIMEOUT);
    EXPECT_STREQ(di_last_error(), "main's failure");
    EXPECT_EQ(di_last_system_code(), 258u);
}

// A named object's failure carries the Win32 code of the errno its own call
// left, never one an earlier call left behind.
TEST(CApiSystemCodeTest, IsTheCallsOwnErrnoAsAWin32Code) {
    // A stale errno from before the call. Run must not take it for the cause, so the code below
    // stays 0.
    errno = EACCES;
    EXPECT_EQ(di::capi::Run([]() -> di_status { throw DIMutexE(DIMutexE::cannot_open, "", 0); }),
              DI_E_NOT_FOUND);
    EXPECT_EQ(di_last_system_code(), 0u);
    EXPECT_EQ(di::capi::Run([]() -> di_status {
                  // Set inside the call and just before the throw, as a failing system call would
                  // leave it; ENOENT comes back as the Win32 code 2.
                  errno = ENOENT;
                  throw DIMutexE(DIMutexE::cannot_open, "", 0);
              }),
              DI_E_NOT_FOUND);
    EXPECT_EQ(di_last_system_code(), 2u);
    EXPECT_EQ(di::capi::Run([]() -> di_status {
                  errno = EOWNERDEAD; // no Win32 counterpart
                  throw DIEventE(DIEventE::does_not_exist, "", 0, nullptr);
              }),
              DI_E_NOT_FOUND);
    // With no counterpart the errno itself is kept, marked by bit 29. On Linux EOWNERDEAD is 130,
    // which gives 0x20000082.
    EXPECT_EQ(di_last_system_code(), 0x20000000u | EOWNERDEAD);
}

// ---- Handles ------------------------------------------------------------------

struct Tracked {
    explicit Tracked(bool* gone) : gone_(gone) {}
    // The flag tells the test when the last owner has let go of the object.
    ~Tracked() { *gone_ = true; }
    // Not owned: the flag has to outlive the object, which writes to it while being destroyed.
    bool* gone_;
};

TEST(CApiHandlesTest, ClosedUnknownAndWrongKindHandlesAreTold) {
    // Counts are compared with this start value, as the process may already hold other handles.
    const std::size_t before = di_open_handles();
    bool gone = false;
    std::uintptr_t handle = 0;
    // The arguments after the handle's address go to the constructor of Tracked.
    ASSERT_EQ(MakeHandle<Tracked>(Kind::url, &handle, &gone), DI_OK);
    EXPECT_EQ(di_open_handles(), before + 1);

    // A second owner beside the handle table, such as a running call holds.
    std::shared_ptr<Held<Tracked>> found;
    EXPECT_EQ(Find(handle, Kind::url, found), DI_OK);
    // A refused look-up must also leave found as it was: after the close below, found is all that
    // keeps the object alive.
    EXPECT_EQ(Find(handle, Kind::mutex, found), DI_E_WRONG_HANDLE_KIND);
    EXPECT_EQ(di_last_status(), DI_E_WRONG_HANDLE_KIND);
    EXPECT_EQ(Remove(handle, Kind::regkey), DI_E_WRONG_HANDLE_KIND);
    EXPECT_EQ(di_open_handles(), before + 1) << "a wrong-kind close removes nothing";

    // A call that found the object keeps it while another closes the handle.
    EXPECT_EQ(Remove(handle, Kind::url), DI_OK);
    // The table has given up its share, so the object now lives through found alone.
    EXPECT_FALSE(gone);
    // Drops the last share, and the destructor runs at this point.
    found.reset();
    EXPECT_TRUE(gone);

    // Once closed, the handle is unknown even for its right kind.
    EXPECT_EQ(Remove(handle, Kind::url), DI_E_INVALID_HANDLE);
    EXPECT_EQ(Find(handle, Kind::url, found), DI_E_INVALID_HANDLE);
    EXPECT_EQ(Find(std::uintptr_t{0}, Kind::url, found), DI_E_INVALID_HANDLE);
    EXPECT_EQ(Find(std::uintptr_t{1}, Kind::url, found), DI_E_INVALID_HANDLE);
    // The address of a live variable is no handle either: the look-up goes by what the table
    // holds, not by whether the memory can be read.
    EXPECT_EQ(Find(reinterpret_cast<std::uintptr_t>(&gone), Kind::url, found), DI_E_INVALID_HANDLE);
    EXPECT_EQ(di_open_handles(), before);
}

TEST(CApiHandlesTest, ANewHandleNeverRepeatsAClosedOne) {
    bool gone = false;
    std::uintptr_t first = 0;
    ASSERT_EQ(MakeHandle<Tracked>(Kind::event, &first, &gone), DI_OK);
    ASSERT_EQ(Remove(first, Kind::event), DI_OK);
    // Each round closes its handle before the next is made, so a table that gave freed values out
    // again would have a thousand chances to repeat the first.
    for (int i = 0; i < 1000; ++i) {
        std::uintptr_t next = 0;
        ASSERT_EQ(MakeHandle<Tracked>(Kind::event, &next, &gone), DI_OK);
        EXPECT_NE(next, first);
        ASSERT_EQ(Remove(next, Kind::event), DI_OK);
    }
}

// ---- The caller's buffer ----------------------------------------------------------

struct BufferCase {
    const char* what;
    std::size_t size;
    bool nullBuffer;
    di_status status;
    const char* contents; // what the buffer holds afterwards (null: untouched)
};

// "hello" needs 6 bytes with its NUL. Size 5 is one short and gets an empty text rather than a cut
// one; size 0 gets not even a NUL. A null buffer asks for the size when its size is 0 and is a
// wrong argument otherwise.
const BufferCase kBufferCases[] = {
    {"size_asked_with_null_buffer", 0, true, DI_E_BUFFER_TOO_SMALL, nullptr},
    {"zero_size_buffer_untouched", 0, false, DI_E_BUFFER_TOO_SMALL, "#####"},
    {"one_byte_short_gets_empty_text", 5, false, DI_E_BUFFER_TOO_SMALL, ""},
    {"exact_fit", 6, false, DI_OK, "hello"},
    {"larger_buffer", 9, false, DI_OK, "hello"},
    {"null_buffer_with_a_size", 4, true, DI_E_INVALID_ARGUMENT, nullptr},
};

class CApiBufferTest : public testing::TestWithParam<BufferCase> {};

TEST_P(CApiBufferTest, WritesWholeOrNothingAndSaysTheSize) {
    const BufferCase& row = GetParam();
    // One byte more than the largest size in the table.
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    // Ends the filler, so an untouched buffer reads as "#####" and the string comparison stays
    // inside the array.
    buffer[5] = '\0';
    // A value the call would not produce, which shows whether it was written.
    std::size_t needed = 77;
    const di_status got = PutText("hello", 5, row.nullBuffer ? nullptr : buffer, row.size, &needed);
    EXPECT_EQ(got, row.status);
    // The size is told on success and on a short buffer alike, 5 + 1 = 6; a refused argument
    // leaves the variable alone.
    EXPECT_EQ(needed, row.status == DI_E_INVALID_ARGUMENT ? 77u : 6u);
    // The rows without contents pass no buffer, so there is nothing to compare.
    if (row.contents != nullptr) {
        EXPECT_STREQ(buffer, row.contents);
    }
    if (got != DI_OK) {
        EXPECT_EQ(di_last_status(), got);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CApiBufferTest, testing::ValuesIn(kBufferCases),
                         ditest::CaseName());

// ---- Texts (UTF-8 on the native side) ------------------------------------------------

struct TextCase {
    const char* what;
    const char* text;
    bool valid;
};

// The refused rows lie just outside the rules of UTF-8. C0 AF and E0 80 AF are longer spellings of
// the one-byte "/", ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one
// past the highest code point in F4 8F BF BF. E2 82 lacks its third byte.
const TextCase kTextCases[] = {
    {"ascii", "plain text", true},
    {"two_bytes", "\xC3\xA9t\xC3\xA9", true},
    {"three_bytes", "\xE2\x84\xA2", true},
    {"four_bytes", "\xF0\x9F\x98\x80", true},
    {"highest_code_point", "\xF4\x8F\xBF\xBF", true},
    {"overlong_slash", "\xC0\xAF", false},
    {"overlong_three_bytes", "\xE0\x80\xAF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"past_highest_code_point", "\xF4\x90\x80\x80", false},
    {"cut_before_the_end", "x\xE2\x82", false},
    {"lone_continuation", "\x80", false},
    {"no_such_lead_byte", "\xF5\x80\x80\x80", false},
};

class CApiTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(CApiTextTest, InvalidTextIsRefusedWithItsStatus) {
    const TextCase& row = GetParam();
    EXPECT_EQ(IsCodePageText(row.text), row.valid);
    // RequireText has to agree with the plain check and also sets the thread's record; the name
    // passed to it opens the message compared below.
    EXPECT_EQ(RequireText(row.text, "The text"), row.valid ? DI_OK : DI_E_INVALID_TEXT);
    if (!row.valid) {
        EXPECT_STREQ(di_last_error(), "The text holds bytes that are no text of the code page");
    }
}

INSTANTIATE_TEST_SUITE_P(Utf8, CApiTextTest, testing::ValuesIn(kTextCases), ditest::CaseName());

} // namespace
