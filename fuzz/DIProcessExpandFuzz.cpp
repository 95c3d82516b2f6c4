// Fuzz target: DIProcess::Expand on any text, in an environment of two
// variables only: DIFUZZ_A ("a%b", a value that holds a '%') and DIFUZZ_B
// (empty). A text without '%' comes back as it is; a text that names
// neither variable comes back as it is (every reference is unknown and
// stays); and the result is never longer than the text (no value is
// longer than its reference).
#include "FuzzInput.h"

#include "di/DIProcess.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    static const bool environment = [] {
        ::clearenv();
        ::setenv("DIFUZZ_A", "a%b", 1);
        ::setenv("DIFUZZ_B", "", 1);
        return true;
    }();
    static_cast<void>(environment);
    // Expand takes a C string: it ends at the first NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
    const std::string what = difuzz::Shown(RWCString(text.c_str()));
    const std::string result = DIProcess::Expand(text.c_str()).std();
    if (text.find('%') == std::string::npos || text.find("DIFUZZ_") == std::string::npos)
        DIFUZZ_CHECK(result == text, what + " gave " + difuzz::Shown(RWCString(result.c_str())));
    DIFUZZ_CHECK(result.size() <= text.size(), what + " grew");
    return 0;
}
