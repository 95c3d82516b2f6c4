// ditool url: a URL as DIURL parses and repairs it, its six components, what
// it is, and the URL it becomes against a base.
#include "Tool.h"

#include "di/DIURL.h"

namespace ditool {

namespace {

const char* YesNo(int value) {
    return value ? "yes" : "no";
}

int RunUrl(const std::vector<std::string>& args, std::ostream& out) {
    const Arguments parsed(args, {{"base", true}});
    parsed.ExpectOperands(1, 1, "URL");
    const DIURL url(RWCString(parsed.Operands().front().c_str()));

    RWCString resolved;
    if (parsed.Has("base")) {
        const DIURL base(RWCString(parsed.Value("base").c_str()));
        DIURL copy(url);
        try {
            copy.AddBase(base);
        } catch (const DIURLE&) {
            Usage("cannot resolve " + parsed.Operands().front() + " against " +
                  parsed.Value("base") +
                  ": the URL must be relative (no host, no port) and the base not");
        }
        resolved = copy.String();
    }

    Line(out, 20, "url", url.String().std());
    static const char* const labels[] = {
        "protocol", "protocol separator", "host", "port separator", "port", "tail"};
    for (int c = DIURL::protocol; c <= DIURL::tail; ++c) {
        const char* value = url.Value(static_cast<DIURL::component>(c));
        Line(out, 20, labels[c], value ? value : "");
    }
    Line(out, 20, "complete", YesNo(url.IsComplete()));
    Line(out, 20, "relative", YesNo(url.IsRelative()));
    Line(out, 20, "valid", YesNo(url.IsValid()));
    if (parsed.Has("base"))
        Line(out, 20, "with base", resolved.std());
    return 0;
}

} // namespace

extern const Command kUrlCommand = {
    "url", "a URL repaired, its components, and resolved against a base",
    "usage: ditool url URL [--base BASE]\n"
    "\n"
    "Parses URL as DIURL does, repairing what does not fit its shape\n"
    "([protocol://][user@]host[:port][/path][?query][#fragment]), and prints\n"
    "the repaired text, its six components (user information is shown with\n"
    "the protocol separator), and whether it is complete (protocol and host),\n"
    "relative (no host, no port) and valid (no protocol without a host). With\n"
    "--base, also the URL resolved against BASE: the URL must be relative and\n"
    "BASE not.\n",
    RunUrl};

} // namespace ditool
