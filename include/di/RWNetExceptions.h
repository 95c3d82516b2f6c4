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

class RWInetHostNotFound {
public:
    explicit RWInetHostNotFound(const RWCString& host) : host_(host) {}
    RWCString host() const { return host_; }

private:
    RWCString host_;
};

class RWInetServiceNotFound {
public:
    explicit RWInetServiceNotFound(const RWCString& service) : service_(service) {}
    RWCString service() const { return service_; }

private:
    RWCString service_;
};

class RWNetSelectException {
public:
    explicit RWNetSelectException(int errorNumber) : errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

class RWSockErr {
public:
    explicit RWSockErr(int errorNumber) : errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};
