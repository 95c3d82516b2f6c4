// DIURL is a URL held as a DIStringComponents with six components: protocol,
// "://", host, ":", port and tail. Parsing splits a text with a small fixed
// grammar and repairs what it cannot place, so every text yields a URL:
//
//   [blanks] [letters "://"] [user "@"] [host] [":" [digits]] [tail] [blanks]
//
// The authority (user, host and port) ends at the first '/', '?' or '#'.
// When it holds an '@', all of it up to the last '@' is user information,
// never the host: "http://trusted.example:x@evil.example/" names the host
// evil.example. User information has no component of its own: it stays in
// the text, whole, at the end of the protocol separator (which is then
// "://user:pass@", or "user@" without a protocol), so the text still
// rebuilds as written; setting the protocol keeps it. The host runs to the
// first ':', '/', '?' or '#'. A ':' without digits is dropped. The tail is a
// path beginning with '/', or a query or fragment right after the host or
// port, which gets a '/' in front ("http://h?q" becomes "http://h/?q"); other
// text that is neither host, port nor tail is cut off. After a parse every
// component is present (possibly empty) and the six lie end to end, so the
// URL text is their concatenation; the setters keep it that way, adding or
// removing the separators. The URL is complete with a protocol and a host, relative with
// neither host nor port, and invalid only with a protocol but no host.
// AddBase resolves a relative URL by taking the base's protocol, host and
// port. Failures throw DIURLE.
//
// The setters need a parsed URL: on a default-constructed one (absent
// components) they throw DIE (reason 0) and change nothing. An object is used
// by one thread at a time; any number of URLs may be parsed at once.
//
// Example: examples/url/main.cpp
#pragma once

#include "di/DIExport.h"
#include "di/DIStringComponents.h"
#include "di/DIURLE.h"
#include "di/RWCString.h"

class DI_API DIURL : public DIStringComponents {
public:
    /// The six components, in the order they appear in the text.
    enum component { protocol, protocol_separator, host, port_separator, port, tail };

    /// Six absent components and an empty text.
    DIURL();
    /// Six components, then URL(text).
    DIURL(const RWCString& text);
    DIURL(const DIURL& other);
    DIURL& operator=(const DIURL& other);
    ~DIURL() override;

    /// Makes base's protocol, host and port this relative URL's: the URL
    /// becomes a copy of base whose tail is set (Tail) from this URL's text,
    /// when that is not empty. Throws DIURLE (not_relative) unless this URL
    /// is relative and base is not; nothing changes then.
    virtual void AddBase(const DIURL& base);
    /// The host becomes the leading run of text before any ':', '/', '?',
    /// '#' or '@' (empty when text is empty or begins with one). Separators
    /// stay.
    virtual void Host(const RWCString& text);
    /// 1 when the protocol and the host are both non-empty.
    virtual int IsComplete() const;
    /// 1 when the host and the port are both empty.
    virtual int IsRelative() const;
    /// 1 unless there is a protocol but no host.
    virtual int IsValid() const;
    /// The port becomes the leading digits of data (after one optional ':');
    /// the ':' separator follows whether there is a port.
    virtual void Port(const char* data, unsigned n);
    /// The protocol becomes data (a trailing "://" is dropped); the "://"
    /// separator follows whether there is a protocol, and user information
    /// after it stays.
    virtual void Protocol(const char* data, unsigned n);
    /// The tail becomes data, with a '/' put in front unless it has one, and
    /// one added at the end unless data is null or empty, ends in '/', holds
    /// a '?' or a '#' (a query or fragment is never changed) or ends in a
    /// name.extension segment. Null data empties the tail.
    virtual void Tail(const char* data, unsigned n);
    /// Parses text and replaces the whole URL with the result; never fails.
    virtual void URL(const RWCString& text);
    /// The URL text; throws DIURLE (invalid_url) unless IsComplete() and
    /// IsValid() hold.
    virtual RWCString URL() const;

    /// The component texts; "" for an empty one, null only before a parse.
    const char* Protocol() const;
    const char* Host() const;
    const char* Port() const;
    const char* Tail() const;
    /// The setters above with a string or a counted text.
    void Protocol(const RWCString& text);
    void Host(const char* data, unsigned n);
    void Port(const RWCString& text);
    void Tail(const RWCString& text);

    /// The component's text (null while absent) and whether it is empty.
    const char* Value(component c) const;
    int IsNull(component c) const;

    using DIStringComponents::IsNull;
    using DIStringComponents::String;
    using DIStringComponents::Value;

private:
    /// Throws DIE (reason 0) for an absent component, before any edit.
    void RequirePresent(component c) const;
};
