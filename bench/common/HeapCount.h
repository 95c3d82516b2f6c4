// The bytes the native benchmark program holds on the heap through operator
// new (HeapCount.cpp replaces the global operators to count them), so a
// benchmark can report what an object keeps: the count after building it
// less the count before.
#pragma once

#include <cstddef>

namespace bench {

std::size_t HeapBytesLive();

} // namespace bench
