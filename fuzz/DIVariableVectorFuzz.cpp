// Fuzz target: DIVariableVector::Substitute. The first three lines are the
// start, name and end patterns, the fourth the text, and every further line
// a variable NAME=VALUE. Any patterns must end and keep the result within
// what one pass can make; with the default ${NAME} patterns the result must
// equal a plain scan for ${NAME} references.
#include "FuzzInput.h"

#include "di/DIVariableVector.h"

#include <string>
#include <vector>

namespace {

bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool NameChar(char c) {
    return NameStart(c) || (c >= '0' && c <= '9');
}

// ${NAME} references, left to right, each replaced when the name is held.
std::string PlainSubstitute(const DIVariableVector& variables, const std::string& text) {
    std::string out;
    std::size_t p = 0;
    while (p < text.size()) {
        if (text[p] == '$' && p + 2 < text.size() && text[p + 1] == '{' && NameStart(text[p + 2])) {
            std::size_t e = p + 3;
            while (e < text.size() && NameChar(text[e]))
                ++e;
            if (e < text.size() && text[e] == '}') {
                RWCString value;
                const RWCString name(text.data() + p + 2, static_cast<unsigned>(e - p - 2));
                if (variables.Value(name, value))
                    out += value.std();
                else
                    out.append(text, p, e + 1 - p);
                p = e + 1;
                continue;
            }
        }
        out += text[p++];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<RWCString> lines = difuzz::Lines(data, size);
    const RWCString text = difuzz::Line(lines, 3);
    DIVariableVector variables;
    std::size_t values = 0;
    for (std::size_t k = 4; k < lines.size(); ++k) {
        const unsigned eq = lines[k].first('=');
        const unsigned cut = eq == RW_NPOS ? lines[k].length() : eq;
        const RWCString value =
            eq == RW_NPOS ? RWCString()
                          : RWCString(lines[k].data() + eq + 1, lines[k].length() - eq - 1);
        variables.Append(RWCString(lines[k].data(), cut), value);
        values += value.length();
    }
    const std::string what =
        difuzz::Shown(RWCString(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));

    // Any patterns: each piece of the text is copied once or replaced once
    // by one value, so the result is bounded by that.
    const RWCString any = variables.Substitute(text, difuzz::Line(lines, 0), difuzz::Line(lines, 2),
                                               difuzz::Line(lines, 1));
    DIFUZZ_CHECK(any.length() <= text.length() * (1 + values) + values, what);

    const RWCString standard = variables.Substitute(text);
    DIFUZZ_CHECK(standard.std() == PlainSubstitute(variables, text.std()),
                 what + " gave " + difuzz::Shown(standard));

    // What Substitute keeps between calls changes nothing: the same syntax
    // again, and the default syntax after a rename through a reference (the
    // first variable takes the last one's name) and after one more variable.
    DIFUZZ_CHECK(variables
                         .Substitute(text, difuzz::Line(lines, 0), difuzz::Line(lines, 2),
                                     difuzz::Line(lines, 1))
                         .std() == any.std(),
                 what + " second call");
    if (variables.Entries() > 1) {
        variables[0].Name() = variables[variables.Entries() - 1].Name();
        DIFUZZ_CHECK(variables.Substitute(text).std() == PlainSubstitute(variables, text.std()),
                     what + " after a rename");
    }
    variables.Append(RWCString("A"), RWCString("added"));
    DIFUZZ_CHECK(variables.Substitute(text).std() == PlainSubstitute(variables, text.std()),
                 what + " after an append");
    return 0;
}
