// DICriticalSectionE is thrown by a DICriticalSection holder whose lock
// could not be taken in its constructor (timeout or failure). Its reason is
// always 0 and its explanation "Unable to acquire the lock".
#pragma once

#include "di/DIE.h"

class DI_API DICriticalSectionE : public DIE {
public:
    /// Reason 0, explanation "Unable to acquire the lock".
    DICriticalSectionE(const char* file, int line);
    /// Copies reason and explanation.
    DICriticalSectionE(const DICriticalSectionE& other);
    DICriticalSectionE& operator=(const DICriticalSectionE& other);
    ~DICriticalSectionE() override;
};
