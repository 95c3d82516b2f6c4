#include "EmbeddedData.h"

#include <dlfcn.h>
#include <link.h>

// What di_add_version_info defines in the module that carries them.
extern "C" {
__attribute__((weak, visibility("default"))) extern const unsigned char di_version_info_block[];
__attribute__((weak, visibility("default"))) extern const unsigned long di_version_info_size;
__attribute__((weak, visibility("default"))) extern const unsigned char di_string_table[];
__attribute__((weak, visibility("default"))) extern const unsigned long di_string_table_size;
}

namespace di::detail::posix {

namespace {

// The program's own entry in the loader's list of modules.
link_map* ProgramMap() {
    void* const program = ::dlopen(nullptr, RTLD_NOW);
    if (!program)
        return nullptr;
    link_map* map = nullptr;
    if (::dlinfo(program, RTLD_DI_LINKMAP, &map) != 0)
        map = nullptr;
    ::dlclose(program);
    ::dlerror();
    return map;
}

// True when address lies in the module of map.
bool HeldBy(const void* address, const link_map* map) {
    Dl_info info;
    link_map* holder = nullptr;
    return address && map &&
           ::dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) != 0 &&
           holder == map;
}

EmbeddedBytes Checked(const unsigned char* data, const unsigned long* size, const link_map* map) {
    EmbeddedBytes bytes;
    if (HeldBy(data, map) && HeldBy(size, map)) {
        bytes.data = data;
        bytes.size = *size;
    }
    return bytes;
}

// The loaded module whose handle is module, or null when none is.
link_map* LoadedMap(const void* module) {
    link_map* map = ProgramMap();
    while (map && map->l_prev)
        map = map->l_prev;
    for (; map; map = map->l_next)
        if (map == module)
            return map;
    return nullptr;
}

} // namespace

EmbeddedBytes ProgramVersionBlock() {
    return Checked(di_version_info_block, &di_version_info_size, ProgramMap());
}

EmbeddedBytes ModuleStringTable(HINSTANCE module) {
    if (!module)
        return Checked(di_string_table, &di_string_table_size, ProgramMap());
    // A glibc handle is the module's entry in the list: only one found there
    // is asked, so no other value is read as a handle.
    link_map* const map = LoadedMap(module);
    if (!map)
        return EmbeddedBytes();
    void* const data = ::dlsym(map, "di_string_table");
    void* const size = ::dlsym(map, "di_string_table_size");
    ::dlerror();
    return Checked(static_cast<const unsigned char*>(data), static_cast<const unsigned long*>(size),
                   map);
}

} // namespace di::detail::posix
