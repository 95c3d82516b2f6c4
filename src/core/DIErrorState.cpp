#include "di/DIErrorState.h"

#include <cstdint>

DIErrorState::operator void*() const {
    return state_ != 0 ? nullptr : reinterpret_cast<void*>(~std::uintptr_t(0));
}
