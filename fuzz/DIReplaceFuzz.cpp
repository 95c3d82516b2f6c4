// Fuzz target: DIReplace, both forms. The first line is from, the second to,
// the rest the text; the first bytes of from also serve as the delimiters of
// the second form. The result must be the plain repeated replacement (always
// the leftmost occurrence, searching from the start each time) whenever that
// ends within a bounded number of steps, the single left-to-right pass when
// to contains from, and the text itself when from is empty.
#include "FuzzInput.h"

#include "di/DIReplace.h"

#include <string>
#include <vector>

namespace {

// Repeated replacement, at most `steps` of them; false when it goes on.
bool Repeated(const std::string& from, const std::string& to, std::string text, std::string& out,
              int steps) {
    for (int i = 0; i <= steps; ++i) {
        const std::string::size_type q = text.find(from);
        if (q == std::string::npos) {
            out = text;
            return true;
        }
        text.replace(q, from.size(), to);
    }
    return false;
}

std::string OnePass(const std::string& from, const std::string& to, const std::string& text) {
    std::string out;
    std::string::size_type p = 0, q;
    while ((q = text.find(from, p)) != std::string::npos) {
        out.append(text, p, q - p).append(to);
        p = q + from.size();
    }
    return out.append(text, p, std::string::npos);
}

void Check(const std::string& from, const std::string& to, const RWCString& result,
           const RWCString& text, const std::string& what) {
    std::string expected;
    if (from.empty())
        expected = text.std();
    else if (to.find(from) != std::string::npos)
        expected = OnePass(from, to, text.std());
    else if (!Repeated(from, to, text.std(), expected, 2000))
        return; // beyond the bound: only that it ended
    DIFUZZ_CHECK(result.std() == expected, what + " gave " + difuzz::Shown(result));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048)
        return 0;
    const std::vector<RWCString> lines = difuzz::Lines(data, size);
    // Both operations take from and to as C strings: they end at a NUL.
    const std::string from = difuzz::Line(lines, 0).data();
    const std::string to = difuzz::Line(lines, 1).data();
    RWCString text;
    for (std::size_t k = 2; k < lines.size(); ++k)
        text.append(lines[k]).append(k + 1 < lines.size() ? "\n" : "");
    const std::string what =
        difuzz::Shown(RWCString(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));

    RWCString plain = text;
    DIReplace(from.c_str(), to.c_str(), plain);
    Check(from, to, plain, text, what);

    const char open = from.empty() ? '%' : from[0];
    const char close = from.size() < 2 ? '%' : from[1];
    RWCString delimited = text;
    DIReplace(from.c_str(), to.c_str(), delimited, open, close);
    Check(open + from + close, to, delimited, text, what + " delimited");
    return 0;
}
