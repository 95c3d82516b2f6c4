// DINetE is the network exception of the di family. Code built on the
// Net.h++ networking library catches one of that library's exceptions and
// builds a DINetE from it, so its callers see one family with a reason, an
// explanation and, for select and socket errors, the error number. Nothing
// in di itself throws it.
#pragma once

#include "di/DIE.h"
#include "di/RWNetExceptions.h"

class DI_API DINetE : public DIE {
public:
    /// One reason per networking exception type, in the order of the
    /// translating constructors below.
    enum reason {
        bad_address_format,
        connection_reset,
        host_not_found,
        no_channel,
        invalid_socket,
        cant_recv,
        select_failed,
        cant_send,
        service_not_found,
        socket_error
    };

    /// The given reason and explanation (empty when null); error number 0.
    DINetE(reason r, const char* file, int line, const char* explanation);
    /// Translations: the matching reason and its default text (with ": "
    /// and the host or service appended where there is one), and the error
    /// number where the source carries one.
    DINetE(const RWSockBadAddressFormat& e, const char* file, int line);
    DINetE(const RWInetHostNotFound& e, const char* file, int line);
    DINetE(const RWNetNoChannel& e, const char* file, int line);
    DINetE(const RWNetInvalidSocket& e, const char* file, int line);
    DINetE(const RWNetCantRecv& e, const char* file, int line);
    DINetE(const RWNetSelectException& e, const char* file, int line);
    DINetE(const RWNetCantSend& e, const char* file, int line);
    DINetE(const RWInetServiceNotFound& e, const char* file, int line);
    DINetE(const RWSockErr& e, const char* file, int line);
    /// Copies the reason, the explanation and the error number.
    DINetE(const DINetE& other);
    /// Copies the reason and the explanation; the error number stays.
    DINetE& operator=(const DINetE& other);
    ~DINetE() override;

    int Reason() const override;
    /// Sets the reason (explanation becomes its default text), error number 0.
    virtual void Reason(reason r);
    using DIE::Reason;

    /// The error number; 0 unless translated from a select or socket error.
    int ErrorNumber() const { return errorNumber_; }

    /// Each sets the matching reason as the translating constructor does.
    void Create(const RWSockBadAddressFormat& e);
    void Create(const RWInetHostNotFound& e);
    void Create(const RWNetNoChannel& e);
    void Create(const RWNetInvalidSocket& e);
    void Create(const RWNetCantRecv& e);
    void Create(const RWNetSelectException& e);
    void Create(const RWNetCantSend& e);
    void Create(const RWInetServiceNotFound& e);
    void Create(const RWSockErr& e);

private:
    const char* DefaultExplanation() override;
    void ErrorNumber(int n) { errorNumber_ = n; }
    void AppendToExplanation(const RWCString& detail);

    int errorNumber_;
};
