#include "di/DILoadString.h"

#include "di/DIE.h"
#include "di/DIStrStream.h"
#include "internal/AnsiText.h"
#include "internal/GrowToFit.h"

#include <windows.h>

#include <climits>
#include <cstdint>

namespace win32 = di::detail::win32;

namespace {

const int kFirstBuffer = 256;
// The first heap buffer, when the first load may have been cut short.
const std::size_t kFirstHeapBuffer = 4096 - 16;
// String ids are 16 bits wide; the system reads only an id's low word, so a
// larger one would name another string.
const unsigned kLargestId = 0xFFFF;

[[noreturn]] void ThrowNoString(unsigned int id, HINSTANCE instance) {
    DIStrStream text;
    text << "DILoadString: Unable to load the string resource, " << id
         << ", using the HINSTANCE, 0x" << std::hex << reinterpret_cast<std::uintptr_t>(instance);
    throw DIE(0, __FILE__, __LINE__, text);
}

} // namespace

RWCString DILoadString(unsigned int id, HINSTANCE instance) {
    if (id > kLargestId)
        ThrowNoString(id, instance);
    char first[kFirstBuffer];
    const int n = LoadStringA(instance, id, first, kFirstBuffer);
    if (n <= 0)
        ThrowNoString(id, instance);
    const int margin = static_cast<int>(di::detail::AnsiCutMargin());
    if (n < kFirstBuffer - margin)
        return RWCString(first, static_cast<unsigned>(n));

    // Larger buffers until a load leaves room to spare.
    const auto load = [&](char* data, std::size_t capacity, std::size_t& got) -> long {
        const int room = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
        const int loaded = LoadStringA(instance, id, data, room);
        got = loaded > 0 ? static_cast<std::size_t>(loaded) : 0;
        return loaded < room - margin ? win32::kSuccess : win32::kMoreData;
    };
    di::detail::GrowBuffer buffer;
    std::size_t size = 0;
    if (buffer.Reserve(kFirstHeapBuffer) &&
        di::detail::GrowToFit(buffer, load, size) == win32::kSuccess)
        return RWCString(buffer.Data(), static_cast<unsigned>(size));
    // Past every size the grow-to-fit reads allow (far beyond the longest
    // string a resource can hold), the first load's text.
    return RWCString(first, static_cast<unsigned>(n));
}
