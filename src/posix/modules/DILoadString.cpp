// DILoadString on POSIX systems: the string table that di_add_version_info
// embeds in a module (EmbeddedData.h), the running program's for a null
// instance or that of the module whose dlopen handle instance is. The table
// is a run of entries, each a 16-bit id, 16 bits of zero, a 32-bit byte
// count and that many bytes of UTF-8, padded to 4 bytes; it is read with
// every count checked against the table's size.
#include "di/DILoadString.h"

#include "di/DIE.h"
#include "di/DIStrStream.h"

#include "EmbeddedData.h"

#include <cstdint>

namespace {

// String ids are 16 bits wide, as on Windows.
const unsigned kLargestId = 0xFFFF;

[[noreturn]] void ThrowNoString(unsigned int id, HINSTANCE instance) {
    DIStrStream text;
    text << "DILoadString: Unable to load the string resource, " << id
         << ", using the HINSTANCE, 0x" << std::hex << reinterpret_cast<std::uintptr_t>(instance);
    throw DIE(0, __FILE__, __LINE__, text);
}

std::uint32_t Little(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

} // namespace

RWCString DILoadString(unsigned int id, HINSTANCE instance) {
    const di::detail::posix::EmbeddedBytes table = di::detail::posix::ModuleStringTable(instance);
    if (id > kLargestId || !table.data)
        ThrowNoString(id, instance);
    for (std::size_t at = 0; table.size - at >= 8;) {
        const std::uint32_t entryId = Little(table.data + at, 2);
        const std::uint32_t bytes = Little(table.data + at + 4, 4);
        if (bytes > table.size - at - 8)
            break; // a count past the table: nothing after it is read
        if (entryId == id) {
            if (bytes == 0)
                break;
            return RWCString(reinterpret_cast<const char*>(table.data + at + 8),
                             static_cast<unsigned>(bytes));
        }
        const std::size_t next = 8 + static_cast<std::size_t>(bytes);
        const std::size_t padded = (next + 3) & ~static_cast<std::size_t>(3);
        if (padded > table.size - at)
            break;
        at += padded;
    }
    ThrowNoString(id, instance);
}
