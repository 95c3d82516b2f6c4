// Fuzz target: DIURL. The first line is parsed as a URL, the second as a
// base; every further line is one operation (its first byte picks it, the
// rest is its argument): a setter, AddBase, a reparse, a copy, or reading a
// component. After each step the six components must lie end to end over
// the whole text, the texts handed out must be those of the text, the
// separators must follow their components, and the predicates and URL()
// must agree with the components. The host never holds '@', '?' or '#'
// (nor ':' or '/'), and user information stays whole in the protocol
// separator. A parse must also be a fixed point: parsing its result again
// changes nothing.
#include "FuzzInput.h"

#include "di/DIURL.h"
#include "di/DIURLE.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

RWCString Part(const DIURL& url, unsigned i) {
    return RWCString(url.String().data() + url.Start(i), url.Length(i));
}

void Check(const DIURL& url, const std::string& what) {
    const RWCString text = url.String();
    unsigned end = 0;
    for (unsigned i = 0; i < 6; ++i) {
        DIFUZZ_CHECK(url.Start(i) == end, what + " component " + std::to_string(i));
        end += url.Length(i);
        // The copy handed out holds the component's characters and a NUL.
        const char* value = url.Value(static_cast<DIURL::component>(i));
        DIFUZZ_CHECK(value != nullptr, what);
        DIFUZZ_CHECK(std::memcmp(value, Part(url, i).data(), url.Length(i) + 1) == 0,
                     what + " value of component " + std::to_string(i));
    }
    DIFUZZ_CHECK(end == text.length(), what);
    url.Validate();

    const bool protocol = !url.IsNull(DIURL::protocol);
    const bool host = !url.IsNull(DIURL::host);
    const bool port = !url.IsNull(DIURL::port);
    // The protocol setter counts a protocol whose first character is a NUL
    // as no protocol (it is kept, but without "://").
    const bool named = protocol && Part(url, DIURL::protocol)[0] != '\0';
    // The protocol separator: "://" behind a named protocol, then any user
    // information, which is empty or ends in its '@' and holds nothing that
    // ends an authority.
    const RWCString separator = Part(url, DIURL::protocol_separator);
    const bool scheme = separator.length() >= 3 && std::memcmp(separator.data(), "://", 3) == 0;
    if (named || !protocol)
        DIFUZZ_CHECK(scheme == named, what + " protocol separator " + difuzz::Shown(separator));
    const RWCString user =
        scheme ? RWCString(separator.data() + 3, separator.length() - 3) : separator;
    DIFUZZ_CHECK(user.isNull() || user[user.length() - 1] == '@', what);
    // The host holds no user information, port, path, query or fragment.
    const RWCString hostText = Part(url, DIURL::host);
    for (unsigned i = 0; i < hostText.length(); ++i)
        DIFUZZ_CHECK(std::strchr("@?#:/", hostText[i]) == nullptr || hostText[i] == '\0',
                     what + " host " + difuzz::Shown(hostText));
    for (unsigned i = 0; i < user.length(); ++i)
        DIFUZZ_CHECK(std::strchr("/?#", user[i]) == nullptr || user[i] == '\0',
                     what + " user " + difuzz::Shown(user));
    DIFUZZ_CHECK(Part(url, DIURL::port_separator) == RWCString(port ? ":" : ""), what);
    const RWCString digits = Part(url, DIURL::port);
    for (unsigned i = 0; i < digits.length(); ++i)
        DIFUZZ_CHECK(digits[i] >= '0' && digits[i] <= '9', what);
    const RWCString tail = Part(url, DIURL::tail);
    DIFUZZ_CHECK(tail.isNull() || tail[0] == '/', what);

    DIFUZZ_CHECK(url.IsComplete() == (protocol && host ? 1 : 0), what);
    DIFUZZ_CHECK(url.IsRelative() == (!host && !port ? 1 : 0), what);
    DIFUZZ_CHECK(url.IsValid() == (host || !protocol ? 1 : 0), what);
    bool threw = false;
    try {
        DIFUZZ_CHECK(url.URL() == text, what);
    } catch (const DIURLE& e) {
        DIFUZZ_CHECK(e.Reason() == DIURLE::invalid_url, what);
        threw = true;
    }
    DIFUZZ_CHECK(threw == !(url.IsComplete() && url.IsValid()), what);
}

void CheckParse(const RWCString& given, const std::string& what) {
    const DIURL url(given);
    Check(url, what);
    DIFUZZ_CHECK(!url.IsNull(DIURL::tail), what);
    const DIURL again(url.String());
    DIFUZZ_CHECK(again.String() == url.String(), what + ": " + difuzz::Shown(url.String()) +
                                                     " reparses to " +
                                                     difuzz::Shown(again.String()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<RWCString> lines = difuzz::Lines(data, size);
    const std::string what =
        difuzz::Shown(RWCString(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));
    CheckParse(difuzz::Line(lines, 0), what);
    CheckParse(difuzz::Line(lines, 1), what);

    // A URL that was never parsed has nothing to edit.
    DIURL unparsed;
    try {
        unparsed.Tail("/x");
        difuzz::Fail("a setter edited an absent component", what);
    } catch (const DIE&) {
    }

    DIURL url(difuzz::Line(lines, 0));
    const DIURL base(difuzz::Line(lines, 1));
    for (std::size_t k = 2; k < lines.size() && k < 40; ++k) {
        const RWCString& line = lines[k];
        const unsigned op = line.isNull() ? 0 : static_cast<unsigned char>(line[0]) % 9;
        const RWCString argument =
            line.isNull() ? RWCString() : RWCString(line.data() + 1, line.length() - 1);
        switch (op) {
        case 0:
            url.Protocol(argument);
            break;
        case 1:
            url.Host(argument);
            break;
        case 2:
            url.Port(argument);
            break;
        case 3:
            url.Tail(argument);
            break;
        case 4:
            url.Tail(nullptr, 0);
            break;
        case 5: {
            const RWCString before = url.String();
            const bool allowed = url.IsRelative() && !base.IsRelative();
            try {
                url.AddBase(base);
                DIFUZZ_CHECK(allowed, what);
                for (unsigned i = 0; i < DIURL::tail; ++i)
                    DIFUZZ_CHECK(Part(url, i) == Part(base, i), what);
            } catch (const DIURLE& e) {
                DIFUZZ_CHECK(!allowed && e.Reason() == DIURLE::not_relative, what);
                DIFUZZ_CHECK(url.String() == before, what);
            }
            break;
        }
        case 6:
            url.URL(argument);
            break;
        case 7: {
            const DIURL copy(url);
            url = copy;
            break;
        }
        default:
            // Components asked for in any order fill the value cache.
            url.Value(static_cast<DIURL::component>(
                argument.isNull() ? 0 : static_cast<unsigned char>(argument[0]) % 6));
            break;
        }
        Check(url, what + " after line " + std::to_string(k));
    }
    return 0;
}
