/*
 * Reports a bad index as a std::out_of_range whose message is built at construction.
 */
#include "di/RWBoundsErr.h"

namespace {

std::string describe(RWBoundsErr::message kind, unsigned index, unsigned count) {
    const char* tag = kind == RWBoundsErr::RWTOOL_INDEXERR ? "[INDEXERR]" : "[INDEX]";
    // Index 5 with count 3 ends in "Index (5) out of range [0->3)".
    return std::string(tag) + " Index (" + std::to_string(index) + ") out of range [0->" +
           std::to_string(count) + ")";
}

} // namespace

RWBoundsErr::RWBoundsErr(message kind, unsigned index, unsigned count)
    : std::out_of_range(describe(kind, index, count)) {}

void RWThrow(const RWBoundsErr& e) {
    // Throws a copy of type RWBoundsErr, even if e refers to a derived object.
    throw e;
}
