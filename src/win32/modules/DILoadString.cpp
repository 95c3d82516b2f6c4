#include "di/DILoadString.h"

#include "di/DIE.h"
#include "di/DIStrStream.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace {

const int kFirstBuffer = 256;
// A load that fills its buffer this far may have been cut short.
const int kCutMargin = 2;

} // namespace

RWCString DILoadString(unsigned int id, HINSTANCE instance) {
    char first[kFirstBuffer];
    const int n = LoadStringA(instance, id, first, kFirstBuffer);
    if (n <= 0) {
        DIStrStream text;
        text << "DILoadString: Unable to load the string resource, " << id
             << ", using the HINSTANCE, 0x" << std::hex
             << reinterpret_cast<std::uintptr_t>(instance);
        throw DIE(0, __FILE__, __LINE__, text);
    }
    if (n < kFirstBuffer - kCutMargin)
        return RWCString(first, static_cast<unsigned>(n));

    // Grow the buffer until a load leaves room to spare.
    for (int k = 1;; ++k) {
        const int size = 4096 * k - 16;
        std::unique_ptr<char[]> buffer(new char[size]);
        const int got = LoadStringA(instance, id, buffer.get(), size);
        if (got < size - kCutMargin)
            return RWCString(buffer.get(), got > 0 ? static_cast<unsigned>(got) : 0u);
    }
}
