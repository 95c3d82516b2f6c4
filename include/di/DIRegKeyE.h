// DIRegKeyE is thrown when a registry key cannot be opened or created at
// all: the parent is not a key, the subkey does not exist (or its path is
// bad), or access is refused. Conditions a caller is expected to handle (a
// missing value, no more items) are not thrown: DIRegKey records them in its
// error state. Built from a platform status, the exception carries the
// matching reason, that reason's default text and the status itself.
#pragma once

#include "di/DIE.h"

class DI_API DIRegKeyE : public DIE {
public:
    /// Why a key could not be opened or created, with each default text.
    enum reason {
        invalid_parent_key,  ///< "Invalid parent key" (status 6)
        invalid_subkey_name, ///< "Invalid subkey name for the given parent key" (status 2 or 161)
        access_denied ///< "You don't have sufficient access rights for the desired operation"
    };

    /// The given reason; the explanation is explanation, or empty when null.
    DIRegKeyE(reason r, const char* file, int line, const char* explanation);
    /// The reason that matches a registry status (2 and 161 give
    /// invalid_subkey_name, 5 access_denied, 6 invalid_parent_key, any other
    /// -1) with its default text ("Unknown exception" for -1); then
    /// explanation, when it is not null, replaces that text.
    /// Status() is status.
    DIRegKeyE(const char* file, int line, long status, const char* explanation);
    DIRegKeyE(const DIRegKeyE& other);
    DIRegKeyE& operator=(const DIRegKeyE& other);
    ~DIRegKeyE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    /// Sets the reason; the explanation becomes its default text.
    virtual void Reason(reason r);
    using DIE::Reason;
    /// The system's status the exception was made from (a Win32 error
    /// code); 0 when it was made from a reason.
    long Status() const { return status_; }

private:
    const char* DefaultExplanation() override;

    long status_ = 0;
};
