// DIWaitE is thrown by DIWaitAny and DIWaitAll when a wait cannot be made
// at all: no objects, more than the system can wait on at once, an object
// that holds no handle, or the system's refusal (with its code).
#pragma once

#include "di/DIE.h"

class DI_API DIWaitE : public DIE {
public:
    /// Why a wait could not be made, with each default text.
    enum reason {
        no_objects,       ///< "No objects to wait on"
        too_many_objects, ///< "More objects than the system can wait on at once"
        no_handle,        ///< "An object to wait on holds no handle"
        wait_failed       ///< "The system could not wait on the objects"
    };

    /// The reason and the system's code (0 for none); the explanation is
    /// explanation, or the reason's default text when it is null.
    DIWaitE(reason r, unsigned long code, const char* file, int line, const char* explanation);
    DIWaitE(const DIWaitE& other);
    DIWaitE& operator=(const DIWaitE& other);
    ~DIWaitE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    using DIE::Reason;
    /// The system's error code (GetLastError after a failed wait), or 0.
    unsigned long Code() const { return code_; }

private:
    const char* DefaultExplanation() override;

    unsigned long code_;
};
