// RWBoundsErr is what the vectors throw for a position outside them. The
// library checks positions before it touches a vector, so this never escapes
// one of its own operations; callers that index vectors directly may see it.
#pragma once

#include "di/DIExport.h"

#include <stdexcept>
#include <string>

class DI_API RWBoundsErr : public std::out_of_range {
public:
    /// Which vector raised it: an ordered vector or a fixed-length one.
    enum message { RWTOOL_INDEXERR, RWTOOL_INDEX };

    /// "Index (i) out of range [0->count)" with the vector kind's tag.
    RWBoundsErr(message kind, unsigned index, unsigned count);
    explicit RWBoundsErr(const std::string& what) : std::out_of_range(what) {}
};

/// Throws e. The vectors raise every bounds error through here.
[[noreturn]] DI_API void RWThrow(const RWBoundsErr& e);
