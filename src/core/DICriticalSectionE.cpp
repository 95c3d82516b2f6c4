#include "di/DICriticalSectionE.h"

DICriticalSectionE::DICriticalSectionE(const char* file, int line)
    : DIE(0, file, line, "Unable to acquire the lock") {}

DICriticalSectionE::DICriticalSectionE(const DICriticalSectionE& other) = default;

DICriticalSectionE& DICriticalSectionE::operator=(const DICriticalSectionE& other) {
    DIE::operator=(other);
    return *this;
}

DICriticalSectionE::~DICriticalSectionE() = default;
