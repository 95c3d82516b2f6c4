// DIMutexE is thrown when a DIMutex cannot be made: the name is taken (when
// the caller asked to create only), the system refused to create it, or no
// mutex of the name exists to open. The throw passes no text; the default
// texts below appear once a reason is set or Explanation(nullptr) is called.
#pragma once

#include "di/DIE.h"

class DI_API DIMutexE : public DIE {
public:
    /// Why a mutex could not be made or opened, with each default text.
    enum reason {
        already_exists, ///< "Cannot create a mutex since one already exists with the same name"
        cannot_create,  ///< "Cannot create a mutex"
        cannot_open     ///< "Cannot open a mutex; no mutex exists with the supplied name"
    };

    /// The reason and the throw site; the explanation is empty.
    DIMutexE(reason r, const char* file, int line);
    /// Copies reason and explanation.
    DIMutexE(const DIMutexE& other);
    DIMutexE& operator=(const DIMutexE& other);
    ~DIMutexE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    /// Sets the reason; the explanation becomes its default text.
    virtual void Reason(reason r);
    using DIE::Reason;

private:
    const char* DefaultExplanation() override;
};
