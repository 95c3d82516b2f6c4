#include "di/DICriticalSection.h"

#include "di/DICriticalSectionE.h"

DICriticalSection::DICriticalSection(DISync& sync, lock_state state, unsigned long timeout)
    : sync_(sync), held_(0) {
    if (state == locked) {
        if (!sync_.Lock(timeout))
            throw DICriticalSectionE(__FILE__, __LINE__);
        held_ = 1;
    }
}

DICriticalSection::~DICriticalSection() {
    Release();
}

int DICriticalSection::Lock(unsigned long timeout) {
    if (!sync_.Lock(timeout))
        return 0;
    held_ = 1;
    return 1;
}

int DICriticalSection::Unlock() {
    if (!sync_.Unlock())
        return 0;
    held_ = 0;
    return 1;
}

void DICriticalSection::Release() {
    if (held_ && sync_.Unlock())
        held_ = 0;
}
