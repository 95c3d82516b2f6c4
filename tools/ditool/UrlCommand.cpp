// ditool url: a URL as DIURL parses and repairs it, its six components, what
// it is, and the URL it becomes against a base.
#include "Tool.h"

#include "di/DIURL.h"

#include <cstdint>

namespace ditool {

namespace {

const char* YesNo(int value) {
    return value ? "yes" : "no";
}

/// A text of the URL as the text form shows it (see Shown); nothing for an
/// empty one, which its label then ends.
std::string Part(const std::string& text) {
    return text.empty() ? text : Shown(text);
}

/// One part of the given text that the repair dropped, added or changed.
struct Repair {
    std::size_t at; ///< where in the given text
    std::string dropped, added;
};

/// The longest middle part compared character by character; a longer one is
/// reported as one change.
constexpr std::size_t kMaxCompared = 2048;

/// What turned given into repaired: the parts between what both share (a
/// longest common subsequence of their characters, after their common
/// beginning and end).
std::vector<Repair> Repairs(const std::string& given, const std::string& repaired) {
    std::size_t head = 0;
    while (head < given.size() && head < repaired.size() && given[head] == repaired[head])
        ++head;
    std::size_t tail = 0;
    while (tail < given.size() - head && tail < repaired.size() - head &&
           given[given.size() - 1 - tail] == repaired[repaired.size() - 1 - tail])
        ++tail;
    const std::string a = given.substr(head, given.size() - head - tail);
    const std::string b = repaired.substr(head, repaired.size() - head - tail);
    std::vector<Repair> repairs;
    if (a.empty() && b.empty())
        return repairs;
    if (a.size() > kMaxCompared || b.size() > kMaxCompared) {
        repairs.push_back({head, a, b});
        return repairs;
    }
    // length[i][j]: the longest common subsequence of a[i..] and b[j..]
    const std::size_t columns = b.size() + 1;
    std::vector<std::uint16_t> length((a.size() + 1) * columns, 0);
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            length[i * columns + j] =
                a[i] == b[j] ? std::uint16_t(length[(i + 1) * columns + j + 1] + 1)
                             : std::max(length[(i + 1) * columns + j], length[i * columns + j + 1]);
    std::size_t i = 0, j = 0;
    Repair open{0, std::string(), std::string()};
    const auto close = [&]() {
        if (!open.dropped.empty() || !open.added.empty())
            repairs.push_back(open);
        open = Repair{head + i, std::string(), std::string()};
    };
    open.at = head;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i, ++j;
            close();
        } else if (j == b.size() ||
                   (i < a.size() && length[(i + 1) * columns + j] >= length[i * columns + j + 1])) {
            if (open.dropped.empty() && open.added.empty())
                open.at = head + i;
            open.dropped += a[i++];
        } else {
            if (open.dropped.empty() && open.added.empty())
                open.at = head + i;
            open.added += b[j++];
        }
    }
    close();
    return repairs;
}

std::string RepairText(const Repair& repair) {
    const std::string at = " at " + std::to_string(repair.at);
    if (repair.added.empty())
        return "dropped " + Shown(repair.dropped, "", true) + at;
    if (repair.dropped.empty())
        return "added " + Shown(repair.added, "", true) + at;
    return "changed " + Shown(repair.dropped, "", true) + " to " + Shown(repair.added, "", true) +
           at;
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

    nlohmann::json& json = Json();
    Line(out, 20, "url", Part(url.String().std()));
    json["url"] = url.String().std();
    static const char* const labels[] = {
        "protocol", "protocol separator", "host", "port separator", "port", "tail"};
    static const char* const keys[] = {
        "protocol", "protocol_separator", "host", "port_separator", "port", "tail"};
    for (int c = DIURL::protocol; c <= DIURL::tail; ++c) {
        const char* value = url.Value(static_cast<DIURL::component>(c));
        Line(out, 20, labels[c], Part(value ? value : ""));
        json[keys[c]] = value ? value : "";
    }
    Line(out, 20, "complete", YesNo(url.IsComplete()));
    Line(out, 20, "relative", YesNo(url.IsRelative()));
    Line(out, 20, "valid", YesNo(url.IsValid()));
    json["complete"] = url.IsComplete() != 0;
    json["relative"] = url.IsRelative() != 0;
    json["valid"] = url.IsValid() != 0;
    const std::vector<Repair> repairs = Repairs(parsed.Operands().front(), url.String().std());
    json["repairs"] = nlohmann::json::array();
    Line(out, 20, "repairs", repairs.empty() ? "none" : "");
    for (const Repair& repair : repairs) {
        out << "  " << RepairText(repair) << '\n';
        json["repairs"].push_back(
            {{"at", repair.at}, {"dropped", repair.dropped}, {"added", repair.added}});
    }
    if (parsed.Has("base")) {
        Line(out, 20, "with base", Part(resolved.std()));
        json["with_base"] = resolved.std();
    }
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
    "relative (no host, no port) and valid (no protocol without a host), and\n"
    "each repair: a part of URL dropped, added or changed (at its byte offset\n"
    "in URL, texts quoted and escaped). The URL and its components are shown\n"
    "as ditool reg shows texts: quoted and escaped when one begins or ends\n"
    "with a blank, begins with a quote, contains \" = \", a control character\n"
    "or a Unicode line break, so that each is one line. With\n"
    "--base, also the URL resolved against BASE: the URL must be relative and\n"
    "BASE not.\n",
    RunUrl};

} // namespace ditool
