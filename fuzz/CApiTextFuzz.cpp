// Fuzz target: the C interface's text parsers (di.h). The first line is a
// command line to split, a URL to parse and a text to substitute in; the
// further lines are the arguments to quote and the variables (name, value)
// of the substitution. Every call must give DI_OK or a status that its
// inputs explain, with the thread's record agreeing; results must equal
// what the C++ classes give; a buffer one byte short must be refused with
// the same needed size; and nothing may be left open or allocated.
#include "FuzzInput.h"

#include "di/DICommandLine.h"
#include "di/DIURL.h"
#include "di/DIVariableVector.h"
#include "di/di.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A line as a C caller passes it: up to its first NUL.
std::string AsC(const RWCString& line) {
    return std::string(line.data());
}

void CheckRecord(di_status status, const std::string& what) {
    DIFUZZ_CHECK(di_last_status() == status, what + ": recorded status");
    DIFUZZ_CHECK((status == DI_OK) == (di_last_error()[0] == '\0'), what + ": text");
}

// Calls get with a buffer of exactly the needed size and one byte short.
template <class Get> std::string CheckBuffer(Get get, const std::string& what) {
    size_t needed = 0;
    di_status s = get(nullptr, 0, &needed);
    CheckRecord(s, what);
    if (s != DI_E_BUFFER_TOO_SMALL)
        return std::string();
    DIFUZZ_CHECK(needed >= 1, what + ": needed counts the NUL");
    std::vector<char> buffer(needed);
    size_t again = 0;
    if (needed > 1) {
        DIFUZZ_CHECK(get(buffer.data(), needed - 1, &again) == DI_E_BUFFER_TOO_SMALL,
                     what + ": one byte short");
        DIFUZZ_CHECK(again == needed && buffer[0] == '\0', what + ": short buffer");
    }
    DIFUZZ_CHECK(get(buffer.data(), needed, &again) == DI_OK, what + ": exact buffer");
    DIFUZZ_CHECK(again == needed && buffer[needed - 1] == '\0', what);
    return std::string(buffer.data(), needed - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<RWCString> lines = difuzz::Lines(data, size);
    const std::string what =
        difuzz::Shown(RWCString(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));
    const std::string first = AsC(difuzz::Line(lines, 0));

    // Split: the C++ parse's arguments, or invalid text.
    char** argv = nullptr;
    size_t argc = 0;
    di_status s = di_cmdline_split(first.c_str(), &argv, &argc);
    CheckRecord(s, what + " split");
    DIFUZZ_CHECK(s == DI_OK || s == DI_E_INVALID_TEXT, what + " split status");
    const bool valid = s == DI_OK;
    if (valid) {
        const DICommandLine parsed(first.c_str());
        DIFUZZ_CHECK(argc == parsed.Arguments() && argv[argc] == nullptr, what + " split count");
        for (size_t i = 0; i < argc; ++i)
            DIFUZZ_CHECK(std::strcmp(argv[i], parsed[static_cast<unsigned>(i)].data()) == 0,
                         what + " split argument");
        di_free(argv);
    }

    // Quote the lines: the C++ quoting, or its refusal.
    std::vector<std::string> arguments;
    for (size_t i = 1; i < lines.size() && i < 12; ++i)
        arguments.push_back(AsC(lines[i]));
    if (!arguments.empty()) {
        std::vector<const char*> pointers;
        DICommandLine line("");
        for (const std::string& a : arguments) {
            pointers.push_back(a.c_str());
            line.AppendArgument(RWCString(a.c_str()));
        }
        RWCString expected;
        bool refused = false;
        try {
            expected = line.QuotedCommandLine();
        } catch (const DICommandLineE&) {
            refused = true;
        }
        const std::string got = CheckBuffer(
            [&](char* b, size_t n, size_t* needed) {
                return di_cmdline_quote(pointers.data(), pointers.size(), b, n, needed);
            },
            what + " quote");
        if (di_last_status() == DI_OK)
            DIFUZZ_CHECK(!refused && got == expected.std(), what + " quoted line");
        else if (di_last_status() == DI_E_INVALID_COMMAND_LINE)
            DIFUZZ_CHECK(refused, what + " quote refused");
        else
            DIFUZZ_CHECK(di_last_status() == DI_E_INVALID_TEXT, what + " quote status");
    }

    // Parse as a URL: the C++ text and components; rebuilt when complete.
    di_url url = nullptr;
    s = di_url_parse(first.c_str(), &url);
    CheckRecord(s, what + " URL");
    DIFUZZ_CHECK(s == (valid ? DI_OK : DI_E_INVALID_TEXT), what + " URL status");
    if (s == DI_OK) {
        const DIURL expected{RWCString(first.c_str())};
        const std::string text = CheckBuffer(
            [&](char* b, size_t n, size_t* needed) { return di_url_text(url, b, n, needed); },
            what + " URL text");
        DIFUZZ_CHECK(text == expected.String().std(), what + " URL text");
        std::string joined;
        for (int c = DI_URL_PROTOCOL; c <= DI_URL_TAIL; ++c)
            joined +=
                CheckBuffer([&](char* b, size_t n,
                                size_t* needed) { return di_url_component(url, c, b, n, needed); },
                            what + " component");
        DIFUZZ_CHECK(joined == text, what + " components end to end");
        int flags = 0;
        DIFUZZ_CHECK(di_url_flags(url, &flags) == DI_OK, what);
        size_t needed = 0;
        s = di_url_rebuild(url, nullptr, 0, &needed);
        const bool complete = (flags & DI_URL_COMPLETE) && (flags & DI_URL_VALID);
        DIFUZZ_CHECK(s == (complete ? DI_E_BUFFER_TOO_SMALL : DI_E_INVALID_URL), what + " rebuild");
        DIFUZZ_CHECK(di_url_close(url) == DI_OK && di_url_close(url) == DI_E_INVALID_HANDLE,
                     what + " close");
    }

    // Substitute: the C++ result.
    std::vector<const char*> names;
    std::vector<const char*> values;
    DIVariableVector variables;
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        names.push_back(arguments[i].c_str());
        values.push_back(arguments[i + 1].c_str());
        variables.Append(RWCString(arguments[i].c_str()), RWCString(arguments[i + 1].c_str()));
    }
    char* result = nullptr;
    s = di_subst(first.c_str(), names.data(), values.data(), names.size(), nullptr, nullptr,
                 nullptr, &result);
    CheckRecord(s, what + " subst");
    if (s == DI_OK) {
        DIFUZZ_CHECK(std::strcmp(result, variables.Substitute(RWCString(first.c_str())).data()) ==
                         0,
                     what + " substituted text");
        di_free(result);
    } else {
        DIFUZZ_CHECK(s == DI_E_INVALID_TEXT, what + " subst status");
    }

    DIFUZZ_CHECK(di_open_handles() == 0 && di_open_blocks() == 0, what + " nothing left");
    return 0;
}
