// The default-explanation lookup of the exception families: the text of a
// reason in a family's table, or null for a reason outside it (so DIE's own
// defaults apply).
#pragma once

#include <cstddef>

namespace di::detail {

template <std::size_t N> const char* ReasonText(const char* const (&table)[N], int reason) {
    return reason >= 0 && static_cast<std::size_t>(reason) < N ? table[reason] : nullptr;
}

} // namespace di::detail
