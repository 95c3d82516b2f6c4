#include "di/DICriticalSection.h"

#include "di/DICriticalSectionE.h"

void DICriticalSection::Refused() {
    throw DICriticalSectionE(__FILE__, __LINE__);
}
