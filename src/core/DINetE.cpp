#include "di/DINetE.h"

#include "internal/ReasonText.h"

namespace {

const char* const kTexts[] = {
    "Bad string input for an address component",
    "Connection reset by peer",
    "Unable to locate the host address",
    "Attempted to use an uninitialized portal",
    "Attempted to use an uninitialized socket",
    "recv failed",
    "select failed",
    "send failed",
    "Unable to locate the service information",
    "Communications error",
};

} // namespace

DINetE::DINetE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation), errorNumber_(0) {}

#define DI_NET_TRANSLATION(Source)                                                                 \
    DINetE::DINetE(const Source& e, const char* file, int line)                                    \
        : DIE(file, line), errorNumber_(0) {                                                       \
        Create(e);                                                                                 \
    }
DI_NET_TRANSLATION(RWSockBadAddressFormat)
DI_NET_TRANSLATION(RWInetHostNotFound)
DI_NET_TRANSLATION(RWNetNoChannel)
DI_NET_TRANSLATION(RWNetInvalidSocket)
DI_NET_TRANSLATION(RWNetCantRecv)
DI_NET_TRANSLATION(RWNetSelectException)
DI_NET_TRANSLATION(RWNetCantSend)
DI_NET_TRANSLATION(RWInetServiceNotFound)
DI_NET_TRANSLATION(RWSockErr)
#undef DI_NET_TRANSLATION

DINetE::DINetE(const DINetE& other) = default;

DINetE& DINetE::operator=(const DINetE& other) {
    DIE::operator=(other);
    return *this;
}

DINetE::~DINetE() = default;

int DINetE::Reason() const {
    return DIE::Reason();
}

void DINetE::Reason(reason r) {
    DIE::Reason(r);
    errorNumber_ = 0;
}

const char* DINetE::DefaultExplanation() {
    return di::detail::ReasonText(kTexts, Reason());
}

void DINetE::AppendToExplanation(const RWCString& detail) {
    Explanation((RWCString(Explanation()) + ": " + detail).data());
}

void DINetE::Create(const RWSockBadAddressFormat&) {
    Reason(bad_address_format);
}

void DINetE::Create(const RWInetHostNotFound& e) {
    Reason(host_not_found);
    AppendToExplanation(e.host());
}

void DINetE::Create(const RWNetNoChannel&) {
    Reason(no_channel);
}

void DINetE::Create(const RWNetInvalidSocket&) {
    Reason(invalid_socket);
}

void DINetE::Create(const RWNetCantRecv&) {
    Reason(cant_recv);
}

void DINetE::Create(const RWNetSelectException& e) {
    Reason(select_failed);
    ErrorNumber(e.errorNumber());
}

void DINetE::Create(const RWNetCantSend&) {
    Reason(cant_send);
}

void DINetE::Create(const RWInetServiceNotFound& e) {
    Reason(service_not_found);
    AppendToExplanation(e.service());
}

void DINetE::Create(const RWSockErr& e) {
    Reason(socket_error);
    ErrorNumber(e.errorNumber());
}
