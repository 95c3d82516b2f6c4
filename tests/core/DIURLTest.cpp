#include "di/DIURL.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Text(const char* value) {
    return value ? value : "(null)";
}

// The six components written together must be the URL text.
void ExpectAdjacent(const DIURL& url) {
    std::string joined;
    for (unsigned c = DIURL::protocol; c <= DIURL::tail; ++c)
        joined += Text(url.Value(DIURL::component(c)));
    EXPECT_EQ(url.String().std(), joined);
    EXPECT_NO_THROW(url.Validate());
}

struct ParseCase {
    const char* what;
    const char* given;
    const char* text;
    const char* protocol;
    const char* host;
    const char* port;
    const char* tail;
    int complete, relative, valid;
};

class DIURLParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(DIURLParseTest, Parses) {
    const ParseCase& c = GetParam();
    const DIURL url{RWCString(c.given)};
    const std::string given = std::string("given '") + c.given + "'";
    EXPECT_EQ(c.text, url.String().std()) << given;
    EXPECT_EQ(c.protocol, Text(url.Protocol())) << given;
    EXPECT_EQ(*c.protocol ? "://" : "", Text(url.Value(DIURL::protocol_separator))) << given;
    EXPECT_EQ(c.host, Text(url.Host())) << given;
    EXPECT_EQ(*c.port ? ":" : "", Text(url.Value(DIURL::port_separator))) << given;
    EXPECT_EQ(c.port, Text(url.Port())) << given;
    EXPECT_EQ(c.tail, Text(url.Tail())) << given;
    EXPECT_EQ(c.complete, url.IsComplete()) << given;
    EXPECT_EQ(c.relative, url.IsRelative()) << given;
    EXPECT_EQ(c.valid, url.IsValid()) << given;
    ExpectAdjacent(url);
}

// clang-format off
const ParseCase kParseCases[] = {
    {"complete URL with a path", "ftp://server/pub/file.txt", "ftp://server/pub/file.txt", "ftp", "server", "", "/pub/file.txt", 1, 0, 1},
    {"port and surrounding blanks", "  ftp://server:210  ", "ftp://server:210/", "ftp", "server", "210", "/", 1, 0, 1},
    {"colon without digits dropped", "ftp://server:/pub", "ftp://server/pub", "ftp", "server", "", "/pub", 1, 0, 1},  // ':' without digits goes
    {"text after the port digits cut off", "ftp://server:80abc/x", "ftp://server:80/", "ftp", "server", "80", "/", 1, 0, 1}, // the rest is cut off
    {"doubled colon drops the port", "ftp://server::80/x", "ftp://server/", "ftp", "server", "", "/", 1, 0, 1},
    {"host and path without protocol", "server/path", "server/path", "", "server", "", "/path", 0, 0, 1},
    {"path only is relative", "/path/file", "/path/file", "", "", "", "/path/file", 0, 1, 1},
    {"empty text becomes the root path", "", "/", "", "", "", "/", 0, 1, 1},
    {"protocol without host is invalid", "ftp://", "ftp:///", "ftp", "", "", "/", 0, 1, 0},
    {"port without host", "ftp://:21/x", "ftp://:21/x", "ftp", "", "21", "/x", 0, 0, 0},
    {"one slash makes the protocol a host", "ftp:/x", "ftp/x", "", "ftp", "", "/x", 0, 0, 1},
    {"colon without slashes", "news:group", "news/", "", "news", "", "/", 0, 0, 1},
    {"blanks only", " \t \t", "/", "", "", "", "/", 0, 1, 1},                                        // blanks only
    {"capitals survive", "FTP://Server", "FTP://Server/", "FTP", "Server", "", "/", 1, 0, 1},             // case survives
    {"inner blanks stay", "\thttp://a b/c d \t", "http://a b/c d", "http", "a b", "", "/c d", 1, 0, 1},   // inner blanks stay
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DIURLParseTest, testing::ValuesIn(kParseCases), ditest::CaseName());

// Where the authority ends and what of it is the host: a '?' or '#' ends the
// host and the port, and user information before an '@' is never the host
// but stays in the text, in the protocol separator.
struct AuthorityCase {
    const char* what;
    const char* given;
    const char* text;
    const char* separator; // the protocol separator, user information included
    const char* host;
    const char* port;
    const char* tail;
};

class DIURLAuthorityTest : public testing::TestWithParam<AuthorityCase> {};

TEST_P(DIURLAuthorityTest, NamesTheHostAfterAnyUserAndBeforeAnyQuery) {
    const AuthorityCase& c = GetParam();
    const DIURL url{RWCString(c.given)};
    const std::string given = std::string("given '") + c.given + "'";
    EXPECT_EQ(c.text, url.String().std()) << given;
    EXPECT_EQ(c.separator, Text(url.Value(DIURL::protocol_separator))) << given;
    EXPECT_EQ(c.host, Text(url.Host())) << given;
    EXPECT_EQ(*c.port ? ":" : "", Text(url.Value(DIURL::port_separator))) << given;
    EXPECT_EQ(c.port, Text(url.Port())) << given;
    EXPECT_EQ(c.tail, Text(url.Tail())) << given;
    ExpectAdjacent(url);
    EXPECT_EQ(url.String(), DIURL(url.String()).String()) << given << ": parsing again changes it";
}

// clang-format off
const AuthorityCase kAuthorityCases[] = {
    {"query right after the host", "http://example.com?foo=bar", "http://example.com/?foo=bar", "://", "example.com", "", "/?foo=bar"},
    {"fragment right after the host", "http://example.com#top", "http://example.com/#top", "://", "example.com", "", "/#top"},
    {"query and fragment after the host", "http://example.com?a#b", "http://example.com/?a#b", "://", "example.com", "", "/?a#b"},
    {"query right after the port", "http://local.test:80?-123", "http://local.test:80/?-123", "://", "local.test", "80", "/?-123"},
    {"fragment right after the port", "http://local.test:80#x", "http://local.test:80/#x", "://", "local.test", "80", "/#x"},
    {"colon without digits before a query", "http://h:?q", "http://h/?q", "://", "h", "", "/?q"},                // ':' without digits goes
    {"query and fragment after the path", "http://h/p?q#f", "http://h/p?q#f", "://", "h", "", "/p?q#f"},
    {"at sign in a query after the path", "http://h/p?a@b", "http://h/p?a@b", "://", "h", "", "/p?a@b"},       // '@' after the authority
    {"at sign and slash in a query after the host", "http://h?a@b/c", "http://h/?a@b/c", "://", "h", "", "/?a@b/c"},
    {"at sign in a fragment", "http://h#a@b", "http://h/#a@b", "://", "h", "", "/#a@b"},
    {"user and password", "http://user:pass@host/", "http://user:pass@host/", "://user:pass@", "host", "", "/"},
    {"user information that looks like a host", "http://trusted.example:x@evil.example/", "http://trusted.example:x@evil.example/",
     "://trusted.example:x@", "evil.example", "", "/"},
    {"the last at sign ends the user information", "http://a@b@c:8080/x", "http://a@b@c:8080/x", "://a@b@", "c", "8080", "/x"},   // the last '@'
    {"user without a path", "http://user@host", "http://user@host/", "://user@", "host", "", "/"},
    {"user before a query", "http://user@host?q", "http://user@host/?q", "://user@", "host", "", "/?q"},
    {"user password port and query", "http://u:p@h:21?q", "http://u:p@h:21/?q", "://u:p@", "h", "21", "/?q"},
    {"empty user information", "http://@host/", "http://@host/", "://@", "host", "", "/"},
    {"user without host", "http://user@/x", "http://user@/x", "://user@", "", "", "/x"},         // no host at all
    {"user without protocol", "user@host/x", "user@host/x", "user@", "host", "", "/x"},              // no protocol
    {"mailto address", "mailto:me@example.org", "mailto:me@example.org/", "mailto:me@", "example.org", "", "/"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DIURLAuthorityTest, testing::ValuesIn(kAuthorityCases),
                         ditest::CaseName());

TEST(DIURLTest, UserInformationMakesNoHostAndAURLWithoutHostIsInvalid) {
    const DIURL url{RWCString("http://user@/x")};
    EXPECT_EQ(0, url.IsValid());
    EXPECT_EQ(0, url.IsComplete());
    EXPECT_THROW(url.URL(), DIURLE);
}

enum Setter { kProtocol, kHost, kPort, kTail };

struct SetCase {
    const char* what;
    const char* url;
    Setter setter;
    const char* argument;
    const char* expected;
};

class DIURLSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(DIURLSetTest, SetsAndKeepsComponentsAdjacent) {
    const SetCase& c = GetParam();
    DIURL url{RWCString(c.url)};
    const RWCString argument(c.argument);
    switch (c.setter) {
    case kProtocol:
        url.Protocol(argument);
        break;
    case kHost:
        url.Host(argument);
        break;
    case kPort:
        url.Port(argument);
        break;
    case kTail:
        url.Tail(argument);
        break;
    }
    EXPECT_EQ(c.expected, url.String().std()) << c.url << " with '" << c.argument << "'";
    ExpectAdjacent(url);
}

// clang-format off
const SetCase kSetCases[] = {
    {"tail with a leading slash and no dot", "ftp://server/dir/page.html", kTail, "/other", "ftp://server/other/"},
    {"tail without a leading slash", "ftp://server/dir/page.html", kTail, "other", "ftp://server/other/"},
    {"tail file name", "ftp://server/dir/page.html", kTail, "x.html", "ftp://server/x.html"},
    {"tail with a query", "ftp://server/dir/page.html", kTail, "/cgi?a=b", "ftp://server/cgi?a=b"},
    {"empty tail", "ftp://server/dir/page.html", kTail, "", "ftp://server/"},
    {"tail of a dot file", "ftp://server/dir/page.html", kTail, "/.profile", "ftp://server/.profile/"},
    {"tail ending in a slash", "ftp://server/dir/page.html", kTail, "/dir/", "ftp://server/dir/"},       // ends in '/'
    // a fragment is the caller's text, as a query is: nothing appended to it
    {"tail with a fragment", "ftp://server/dir/page.html", kTail, "/page#intro", "ftp://server/page#intro"},
    {"tail of only a fragment", "ftp://server/dir/page.html", kTail, "#s", "ftp://server/#s"},
    {"tail with an empty fragment", "ftp://server/dir/page.html", kTail, "/a#", "ftp://server/a#"},
    {"tail with a query and a fragment", "ftp://server/dir/page.html", kTail, "/a?q#f", "ftp://server/a?q#f"},
    {"tail ending in a dot", "ftp://server/dir/page.html", kTail, "/file.", "ftp://server/file./"},
    {"tail with several dots", "ftp://server/dir/page.html", kTail, "/a.b.c", "ftp://server/a.b.c"},
    {"port added", "ftp://server/x", kPort, "210", "ftp://server:210/x"},
    {"port replaced", "ftp://server:21/x", kPort, "210", "ftp://server:210/x"},
    {"port with a colon added", "ftp://server/x", kPort, ":210", "ftp://server:210/x"},
    {"port with a colon replaced", "ftp://server:21/x", kPort, ":210", "ftp://server:210/x"},
    {"port digits with letters added", "ftp://server/x", kPort, "21abc", "ftp://server:21/x"},
    {"port digits with letters replaced", "ftp://server:21/x", kPort, "21abc", "ftp://server:21/x"},
    {"empty port on no port", "ftp://server/x", kPort, "", "ftp://server/x"},
    {"empty port removes the port", "ftp://server:21/x", kPort, "", "ftp://server/x"},
    {"port of letters on no port", "ftp://server/x", kPort, "abc", "ftp://server/x"},
    {"port of letters removes the port", "ftp://server:21/x", kPort, "abc", "ftp://server/x"},
    {"lone colon on no port", "ftp://server/x", kPort, ":", "ftp://server/x"},
    {"lone colon removes the port", "ftp://server:21/x", kPort, ":", "ftp://server/x"},
    {"protocol with separator replaced", "ftp://server/x", kProtocol, "gopher://", "gopher://server/x"},
    {"empty protocol removes it", "ftp://server/x", kProtocol, "", "server/x"},
    {"protocol added", "server/x", kProtocol, "http", "http://server/x"},
    {"host with port and path keeps only the host", "ftp://server:21/x", kHost, "other:80/x", "ftp://other:21/x"},
    {"host of only a port empties it", "ftp://server:21/x", kHost, ":80", "ftp://:21/x"},
    // the host never takes a query, a fragment or user information
    {"host with a query", "ftp://server/x", kHost, "other?q", "ftp://other/x"},
    {"host with a fragment", "ftp://server/x", kHost, "other#f", "ftp://other/x"},
    {"host with user information", "ftp://server/x", kHost, "user@other", "ftp://user/x"},
    {"host with only user information", "ftp://server/x", kHost, "@other", "ftp:///x"},
    // user information stays whatever the protocol becomes
    {"protocol changed with user information", "http://user:pw@server/x", kProtocol, "https", "https://user:pw@server/x"},
    {"protocol removed with user information", "http://user:pw@server/x", kProtocol, "", "user:pw@server/x"},
    {"protocol added before user information", "user@server/x", kProtocol, "ftp", "ftp://user@server/x"},
    {"host replaced after user information", "http://user@server:21/x", kHost, "other", "http://user@other:21/x"},
    {"port replaced after user information", "http://user@server:21/x", kPort, "80", "http://user@server:80/x"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DIURLSetTest, testing::ValuesIn(kSetCases), ditest::CaseName());

struct AddBaseCase {
    const char* what;
    const char* relative;
    const char* base;
    const char* expected; // null: throws not_relative
};

class DIURLAddBaseTest : public testing::TestWithParam<AddBaseCase> {};

TEST_P(DIURLAddBaseTest, Resolves) {
    const AddBaseCase& c = GetParam();
    DIURL url{RWCString(c.relative)};
    const RWCString before = url.String();
    if (!c.expected) {
        try {
            url.AddBase(DIURL(RWCString(c.base)));
            ADD_FAILURE() << "no exception";
        } catch (const DIURLE& e) {
            EXPECT_EQ(DIURLE::not_relative, e.Reason());
            EXPECT_STREQ("", e.Explanation());
        }
        EXPECT_EQ(before, url.String());
        return;
    }
    url.AddBase(DIURL(RWCString(c.base)));
    EXPECT_EQ(c.expected, url.String().std());
    ExpectAdjacent(url);
}

// clang-format off
const AddBaseCase kAddBaseCases[] = {
    {"absolute path onto a base with a port", "/docs/index.html", "ftp://server:210/old/", "ftp://server:210/docs/index.html"},
    {"path without a file onto a base", "/docs", "ftp://server/old/", "ftp://server/docs/"},
    {"empty path onto a base", "", "ftp://server", "ftp://server/"},
    {"path onto a base without a tail", "/x", "ftp://server", "ftp://server/x/"},
    {"relative with a host throws", "server/x", "ftp://server", nullptr},  // has a host
    {"relative with a port throws", ":21/x", "ftp://server", nullptr},     // has a port
    {"relative base throws", "/x", "/y", nullptr},                  // the base is relative
};

// The resolution examples of RFC 3986 section 5.4 that this grammar reads as
// relative (no host and no port), against the RFC's base. The base's path is
// replaced, not merged, with the trailing '/' rule of Tail: so the answers
// differ from the RFC's merged ones, but a query or fragment is never changed.
const AddBaseCase kRfc3986Cases[] = {
    {"absolute path", "/g", "http://a/b/c/d;p?q", "http://a/g/"},
    {"network path", "//g", "http://a/b/c/d;p?q", "http://a//g/"},
    {"query only", "?y", "http://a/b/c/d;p?q", "http://a/?y"},
    {"fragment only", "#s", "http://a/b/c/d;p?q", "http://a/#s"},
    {"empty reference", "", "http://a/b/c/d;p?q", "http://a/"},
    {"dot segment", "/./g", "http://a/b/c/d;p?q", "http://a/./g/"},
    {"dot dot segment", "/../g", "http://a/b/c/d;p?q", "http://a/../g/"},
    {"path with a fragment", "/g#s", "http://a/b/c/d;p?q", "http://a/g#s"},
    {"path with a query and a fragment", "/g?y#s", "http://a/b/c/d;p?q", "http://a/g?y#s"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, DIURLAddBaseTest, testing::ValuesIn(kAddBaseCases),
                         ditest::CaseName());
INSTANTIATE_TEST_SUITE_P(Rfc3986, DIURLAddBaseTest, testing::ValuesIn(kRfc3986Cases),
                         ditest::CaseName());

TEST(DIURLTest, AddBaseOnAnUnparsedURLCopiesTheBase) {
    DIURL url;
    const DIURL base{RWCString("ftp://server:21/a/b.txt")};
    url.AddBase(base);
    EXPECT_EQ(base.String(), url.String());
    EXPECT_STREQ("/a/b.txt", url.Tail());
    EXPECT_STREQ("21", url.Port());
}

TEST(DIURLTest, URLTextNeedsACompleteValidURL) {
    EXPECT_EQ("ftp://server/", DIURL(RWCString("ftp://server")).URL().std());
    for (const char* text : {"server/path", "ftp://"}) {
        try {
            DIURL(RWCString(text)).URL();
            ADD_FAILURE() << text << ": no exception";
        } catch (DIURLE& e) {
            EXPECT_EQ(DIURLE::invalid_url, e.Reason()) << text;
            EXPECT_STREQ("", e.Explanation()) << text;
        }
    }
    DIURL url{RWCString("ftp://server/x")};
    url.Host(RWCString(""));
    EXPECT_STREQ("ftp:///x", url.String().data());
    EXPECT_EQ(0, url.IsValid());
    EXPECT_THROW(url.URL(), DIURLE);
}

TEST(DIURLTest, UnparsedURLHasNullComponentsAndRefusesEdits) {
    DIURL url;
    EXPECT_EQ(6u, url.Components());
    for (const char* value : {url.Protocol(), url.Host(), url.Port(), url.Tail()})
        EXPECT_EQ(nullptr, value);
    EXPECT_EQ(1, url.IsRelative());
    EXPECT_THROW(url.Tail(RWCString("/x")), DIE);
    EXPECT_THROW(url.Port(RWCString("80")), DIE);
    EXPECT_THROW(url.Protocol(RWCString("ftp")), DIE);
    EXPECT_THROW(url.Host(RWCString("h")), DIE);
    EXPECT_EQ("", url.String().std());
}

TEST(DIURLTest, SettersAcceptTheURLsOwnValues) {
    DIURL url{RWCString("ftp://server:21/dir/")};
    url.Tail(url.Tail(), unsigned(std::strlen(url.Tail())));
    url.Protocol(url.Host(), unsigned(std::strlen(url.Host())));
    url.Host(url.Protocol(), unsigned(std::strlen(url.Protocol())));
    url.Port(url.Port(), unsigned(std::strlen(url.Port())));
    EXPECT_EQ("server://server:21/dir/", url.String().std());
}

TEST(DIURLTest, ReparseAndCopiesAreIndependent) {
    DIURL url{RWCString("ftp://a/x")};
    EXPECT_STREQ("a", url.Host());
    DIURL copy(url);
    url.URL(RWCString("http://b:8/y"));
    EXPECT_STREQ("b", url.Host());
    EXPECT_STREQ("8", url.Port());
    EXPECT_STREQ("a", copy.Host());
    copy = url;
    EXPECT_STREQ("http://b:8/y", copy.String().data());
}

TEST(DIURLETest, DefaultTexts) {
    DIURLE e(DIURLE::invalid_url, "f", 1, nullptr);
    EXPECT_STREQ("", e.Explanation());
    e.Reason(DIURLE::invalid_url);
    EXPECT_STREQ("Invalid or incomplete URL", e.Explanation());
    e.Reason(DIURLE::not_relative);
    EXPECT_STREQ("Cannot add a base URL to a non-relative URL", e.Explanation());
    DIE& base = e;
    base.Reason(-1);
    EXPECT_STREQ("Unknown exception", e.Explanation());
    base.Reason(7);
    EXPECT_STREQ("No reason given", e.Explanation());
    const DIURLE copy(e);
    EXPECT_EQ(7, copy.Reason());
    EXPECT_STREQ("No reason given", copy.Explanation());
    const DIURLE given(DIURLE::not_relative, "f", 1, "told");
    EXPECT_STREQ("told", given.Explanation());
}

// Each test runs in a process of its own, so the threads here make the first
// use of the shared patterns together.
TEST(DIURLTest, ParsesInManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> good(8, 0);
    for (unsigned t = 0; t < good.size(); ++t)
        threads.emplace_back([&good, t] {
            for (int i = 0; i < 200; ++i) {
                DIURL url{RWCString("http://host" + std::to_string(t) + ":80/a/b")};
                url.Tail(RWCString("c.txt"));
                if (url.String() != RWCString("http://host" + std::to_string(t) + ":80/c.txt"))
                    return;
            }
            good[t] = 1;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(8, 1), good);
}

} // namespace
