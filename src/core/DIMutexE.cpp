#include "di/DIMutexE.h"

namespace {

const char* const kTexts[] = {
    "Cannot create a mutex since one already exists with the same name",
    "Cannot create a mutex",
    "Cannot open a mutex; no mutex exists with the supplied name",
};

} // namespace

DIMutexE::DIMutexE(reason r, const char* file, int line) : DIE(r, file, line, nullptr) {}

DIMutexE::DIMutexE(const DIMutexE& other) = default;

DIMutexE& DIMutexE::operator=(const DIMutexE& other) {
    DIE::operator=(other);
    return *this;
}

DIMutexE::~DIMutexE() = default;

int DIMutexE::Reason() const {
    return DIE::Reason();
}

void DIMutexE::Reason(reason r) {
    DIE::Reason(r);
}

const char* DIMutexE::DefaultExplanation() {
    const int r = Reason();
    return r >= 0 && r < int(sizeof kTexts / sizeof kTexts[0]) ? kTexts[r] : nullptr;
}
