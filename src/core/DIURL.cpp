#include "di/DIURL.h"

#include "di/RWCRegexp.h"

namespace {

// The shared patterns, each compiled on first use (the language makes that
// first use happen once even when threads race to it) and destroyed when
// the library unloads.
const RWCRegexp& ProtocolPattern() {
    static const RWCRegexp re("^[A-Za-z]+://");
    return re;
}

// A host ends at the port's ':', the path's '/', the query's '?' or the
// fragment's '#', and never holds the '@' that ends user information.
const RWCRegexp& HostPattern() {
    static const RWCRegexp re("^[^:/?#@]+");
    return re;
}

const RWCRegexp& PortPattern() {
    static const RWCRegexp re("^[0-9]+");
    return re;
}

const RWCRegexp& FileNamePattern() {
    static const RWCRegexp re("[^/.]+\\.[^/.]+$");
    return re;
}

// The length of the match of an anchored pattern at the start of the n
// characters at text; 0 when there is none.
unsigned LeadingMatch(const RWCRegexp& re, const char* text, unsigned n) {
    unsigned length = 0;
    if (re.index(text, n, &length, 0) != 0)
        return 0;
    return length;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether c ends the authority (user information, host and port).
bool EndsAuthority(char c) {
    return c == '/' || c == '?' || c == '#';
}

const char kSchemeSeparator[] = "://";

} // namespace

DIURL::DIURL() : DIStringComponents(6) {}

DIURL::DIURL(const RWCString& text) : DIStringComponents(6) {
    URL(text);
}

DIURL::DIURL(const DIURL& other) = default;

DIURL& DIURL::operator=(const DIURL& other) {
    DIStringComponents::operator=(other);
    return *this;
}

DIURL::~DIURL() = default;

void DIURL::URL(const RWCString& text) {
    // 1. Trim blanks and tabs at both ends.
    unsigned first = 0;
    unsigned last = text.length();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    RWCString url(text.data() + first, last - first);

    if (Components() != 6)
        Initialize(6);
    unsigned start[6] = {0, 0, 0, 0, 0, 0};
    unsigned length[6] = {0, 0, 0, 0, 0, 0};
    unsigned p = 0; // the rest is url from p on

    // 2-3. Protocol letters and their "://".
    const unsigned m = LeadingMatch(ProtocolPattern(), url.data(), url.length());
    if (m) {
        length[protocol] = m - 3;
        start[protocol_separator] = m - 3;
        length[protocol_separator] = 3;
        p = m;
    }

    // 4. User information: the authority runs to the first '/', '?' or '#';
    // when it holds an '@', everything up to its last '@' names the user,
    // not the host. It stays in the text, held by the protocol separator.
    unsigned authorityEnd = p;
    unsigned userEnd = p;
    for (; authorityEnd < url.length() && !EndsAuthority(url[authorityEnd]); ++authorityEnd)
        if (url[authorityEnd] == '@')
            userEnd = authorityEnd + 1;
    length[protocol_separator] += userEnd - p;
    p = userEnd;

    // Host: everything up to the first ':', '/', '?' or '#'.
    start[host] = p;
    length[host] = LeadingMatch(HostPattern(), url.data() + p, url.length() - p);
    p += length[host];

    // 5. Port: a ':' with digits; a ':' without them is deleted.
    start[port_separator] = start[port] = p;
    if (p < url.length() && url[p] == ':') {
        const unsigned digits =
            LeadingMatch(PortPattern(), url.data() + p + 1, url.length() - p - 1);
        if (digits) {
            length[port_separator] = 1;
            start[port] = p + 1;
            length[port] = digits;
            p += 1 + digits;
        } else {
            url.remove(p, 1);
        }
    }

    // 6. Tail: a path beginning with '/', or a query or fragment, which
    // gets the '/' in front; anything else becomes "/".
    start[tail] = p;
    if (p == url.length()) {
        url.append('/');
    } else if (url[p] == '?' || url[p] == '#') {
        url.insert(p, "/");
    } else if (url[p] != '/') {
        url[p] = '/';
        url.remove(p + 1);
    }
    length[tail] = url.length() - p;

    // 7. The result replaces the URL, every cached copy dropped.
    for (unsigned i = 0; i < 6; ++i)
        Set(i, start[i], length[i]);
    String(url);
}

RWCString DIURL::URL() const {
    if (!IsComplete() || !IsValid())
        throw DIURLE(DIURLE::invalid_url, __FILE__, __LINE__, nullptr);
    return String();
}

const char* DIURL::Protocol() const {
    return Value(protocol);
}

const char* DIURL::Host() const {
    return Value(host);
}

const char* DIURL::Port() const {
    return Value(port);
}

const char* DIURL::Tail() const {
    return Value(tail);
}

const char* DIURL::Value(component c) const {
    return DIStringComponents::Value(c);
}

int DIURL::IsNull(component c) const {
    return DIStringComponents::IsNull(c);
}

void DIURL::Protocol(const char* data, unsigned n) {
    // data may point into this URL (a value it handed out): keep a copy.
    const RWCString text(data, data ? n : 0);
    n = text.length();
    if (n > 3 && text[n - 3] == ':' && text[n - 2] == '/' && text[n - 1] == '/')
        n -= 3;
    RequirePresent(protocol_separator);
    Replace(protocol, text.data(), n);
    // The separator is "://" behind a protocol, then any user information,
    // which stays whatever the protocol becomes.
    const RWCString separator(String().data() + Start(protocol_separator),
                              Length(protocol_separator));
    const bool scheme = separator.length() >= 3 && separator[0] == ':' && separator[1] == '/' &&
                        separator[2] == '/';
    const bool present = n > 0 && text[0] != '\0';
    if (present && !scheme)
        Prepend(protocol_separator, kSchemeSeparator, 3);
    else if (!present && scheme)
        Replace(protocol_separator, separator.data() + 3, separator.length() - 3);
}

void DIURL::Protocol(const RWCString& text) {
    Protocol(text.data(), text.length());
}

void DIURL::Host(const RWCString& text) {
    const unsigned n = LeadingMatch(HostPattern(), text.data(), text.length());
    Replace(host, text.data(), n);
}

void DIURL::Host(const char* data, unsigned n) {
    Host(RWCString(data, data ? n : 0));
}

void DIURL::Port(const char* data, unsigned n) {
    RWCString text(data, data ? n : 0);
    if (text.length() > 0 && text[0] == ':')
        text.remove(0, 1);
    const unsigned digits = LeadingMatch(PortPattern(), text.data(), text.length());
    RequirePresent(port_separator);
    RequirePresent(port);
    if (digits && IsNull(port_separator))
        Replace(port_separator, ":", 1);
    else if (!digits && !IsNull(port))
        Replace(port_separator, "", 0);
    Replace(port, text.data(), digits);
}

void DIURL::Port(const RWCString& text) {
    Port(text.data(), text.length());
}

void DIURL::Tail(const char* data, unsigned n) {
    RequirePresent(tail);
    if (!data) {
        Replace(tail, nullptr, 0);
        return;
    }
    const RWCString text(data, n);
    if (n == 0 || text[0] != '/') {
        Replace(tail, "/", 1);
        Append(tail, text.data(), n);
    } else {
        Replace(tail, text.data(), n);
    }
    // A trailing '/' unless the text already ends a directory, carries a
    // query or a fragment (the caller's own text, never changed) or ends in
    // a name.extension segment.
    unsigned length = 0;
    if (n == 0 || text[n - 1] == '/' || text.first('?') != RW_NPOS || text.first('#') != RW_NPOS ||
        FileNamePattern().index(text, &length, 0) != RW_NPOS)
        return;
    Append(tail, "/", 1);
}

void DIURL::Tail(const RWCString& text) {
    Tail(text.data(), text.length());
}

void DIURL::RequirePresent(component c) const {
    if (Start(c) == RW_NPOS)
        throw DIE(0, __FILE__, __LINE__, "Cannot edit an absent component");
}

int DIURL::IsComplete() const {
    return !IsNull(protocol) && !IsNull(host) ? 1 : 0;
}

int DIURL::IsRelative() const {
    return IsNull(host) && IsNull(port) ? 1 : 0;
}

int DIURL::IsValid() const {
    return !IsNull(host) || IsNull(protocol) ? 1 : 0;
}

void DIURL::AddBase(const DIURL& base) {
    if (!IsRelative() || base.IsRelative())
        throw DIURLE(DIURLE::not_relative, __FILE__, __LINE__, nullptr);
    const RWCString relative = String();
    *this = base;
    if (!relative.isNull())
        Tail(relative);
}
