// The URL functions of the C interface over DIURL.
#include "capi/CApiHandles.h"

#include "di/DIURL.h"

#include <cstring>

using namespace di::capi;

namespace {

using HeldURL = std::shared_ptr<Held<DIURL>>;

di_status PutString(const RWCString& text, char* buffer, size_t size, size_t* needed) {
    return PutText(text.data(), text.length(), buffer, size, needed);
}

} // namespace

extern "C" {

di_status DI_CALL di_url_parse(const char* text, di_url* url) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(url, "url"); s != DI_OK)
            return s;
        if (di_status s = RequireText(text, "The URL text"); s != DI_OK)
            return s;
        return MakeHandle<DIURL>(Kind::url, url, RWCString(text));
    });
}

di_status DI_CALL di_url_close(di_url url) {
    return Run([&] { return Remove(url, Kind::url); });
}

di_status DI_CALL di_url_text(di_url url, char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        HeldURL held;
        if (di_status s = Find(url, Kind::url, held); s != DI_OK)
            return s;
        return PutString(held->value.String(), buffer, size, needed);
    });
}

di_status DI_CALL di_url_rebuild(di_url url, char* buffer, size_t size, size_t* needed) {
    return Run([&]() -> di_status {
        HeldURL held;
        if (di_status s = Find(url, Kind::url, held); s != DI_OK)
            return s;
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        return PutString(held->value.URL(), buffer, size, needed);
    });
}

di_status DI_CALL di_url_component(di_url url, int component, char* buffer, size_t size,
                                   size_t* needed) {
    return Run([&]() -> di_status {
        HeldURL held;
        if (di_status s = Find(url, Kind::url, held); s != DI_OK)
            return s;
        if (component < DI_URL_PROTOCOL || component > DI_URL_TAIL)
            return Fail(DI_E_INVALID_ARGUMENT, "No such URL component");
        const DIURL& value = held->value;
        const char* text = value.Value(static_cast<DIURL::component>(component));
        if (text == nullptr)
            text = "";
        return PutText(text, std::strlen(text), buffer, size, needed);
    });
}

di_status DI_CALL di_url_set(di_url url, int component, const char* text) {
    return Run([&]() -> di_status {
        HeldURL held;
        if (di_status s = Find(url, Kind::url, held); s != DI_OK)
            return s;
        if (di_status s = RequireText(text, "The component text"); s != DI_OK)
            return s;
        const RWCString value(text);
        DIURL& target = held->value;
        switch (component) {
        case DI_URL_PROTOCOL:
            target.Protocol(value);
            return DI_OK;
        case DI_URL_HOST:
            target.Host(value.data(), value.length());
            return DI_OK;
        case DI_URL_PORT:
            target.Port(value);
            return DI_OK;
        case DI_URL_TAIL:
            target.Tail(value);
            return DI_OK;
        default:
            return Fail(DI_E_INVALID_ARGUMENT,
                        "Only the protocol, host, port and tail of a URL can be set");
        }
    });
}

di_status DI_CALL di_url_resolve(di_url url, di_url base) {
    return Run([&]() -> di_status {
        HeldURL held;
        HeldURL heldBase;
        if (di_status s = Find(url, Kind::url, held); s != DI_OK)
            return s;
        if (di_status s = Find(base, Kind::url, heldBase); s != DI_OK)
            return s;
        // The same handle twice: a copy of the base, so nothing is read
        // while it changes.
        const DIURL copy(heldBase->value);
        held->value.AddBase(copy);
        return DI_OK;
    });
}

di_status DI_CALL di_url_flags(di_url url, int* flags) {
    return Run([&]() -> di_status {
        HeldURL held;
        if (di_status s = Find(url, Kind::url, held); s != DI_OK)
            return s;
        if (di_status s = RequirePointer(flags, "flags"); s != DI_OK)
            return s;
        const DIURL& value = held->value;
        *flags = (value.IsComplete() ? DI_URL_COMPLETE : 0) |
                 (value.IsRelative() ? DI_URL_RELATIVE : 0) | (value.IsValid() ? DI_URL_VALID : 0);
        return DI_OK;
    });
}

} // extern "C"
