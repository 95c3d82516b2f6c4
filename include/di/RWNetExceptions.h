// Stand-ins for the exception types of the Net.h++ networking library, so
// that code which catches them can be built and tested against DINetE. They
// carry only what DINetE reads: a host, a service or an error number.
#pragma once

#include "di/RWCString.h"

class RWSockBadAddressFormat {};
class RWNetNoChannel {};
class RWNetInvalidSocket {};
class RWNetCantRecv {};
class RWNetCantSend {};

/// A host name that did not resolve.
class RWInetHostNotFound {
public:
    /// Keeps host, which host() returns.
    explicit RWInetHostNotFound(const RWCString& host) : host_(host) {}
    RWCString host() const { return host_; }

private:
    RWCString host_;
};

/// A service name that did not resolve.
class RWInetServiceNotFound {
public:
    /// Keeps service, which service() returns.
    explicit RWInetServiceNotFound(const RWCString& service) : service_(service) {}
    RWCString service() const { return service_; }

private:
    RWCString service_;
};

/// A failed select(), with its error number.
class RWNetSelectException {
public:
    /// Keeps the error number, which errorNumber() returns.
    explicit RWNetSelectException(int errorNumber) : errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

/// A socket error, with its error number.
class RWSockErr {
public:
    /// Keeps the error number, which errorNumber() returns.
    explicit RWSockErr(int errorNumber) : errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};
