// Fuzz target: the walk of a module's resource directory to its version
// resource, then the structure check of the block found, as DIVersionInfo
// reads a mapped module. The input is the image as the loader maps it (the
// headers at the start, each section at its relative address). The walk
// must never read outside the input, nor outside any shorter part of it
// given alone; every data entry it lists lies whole inside the input, and
// one it calls inside has its data there too, without wrap-around. The
// block is then copied as DIVersionInfo copies it and checked.
#include "FuzzInput.h"

#include "internal/ResourceDirectory.h"
#include "internal/VersionBlock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using di::detail::FindResourceData;
using di::detail::ResourceData;
using di::detail::ResourceWalk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string what = std::to_string(size) + " bytes";
    std::vector<ResourceData> entries;
    const ResourceWalk walk =
        FindResourceData(data, size, di::detail::kVersionResourceType, 1, entries);
    DIFUZZ_CHECK(walk == ResourceWalk::found || entries.empty(), what);

    // A part of the input alone, in a buffer of its own size, so that a
    // read past it is caught.
    if (size > 0) {
        const std::size_t part = data[size - 1] * size / 256;
        const std::unique_ptr<unsigned char[]> copy(new unsigned char[part]);
        if (part)
            std::memcpy(copy.get(), data, part);
        std::vector<ResourceData> partEntries;
        FindResourceData(part ? copy.get() : nullptr, part, di::detail::kVersionResourceType, 1,
                         partEntries);
        for (const ResourceData& entry : partEntries)
            DIFUZZ_CHECK(entry.entry + di::detail::kResourceDataEntrySize <= part, what);
    }

    const ResourceData* first = nullptr;
    for (const ResourceData& entry : entries) {
        DIFUZZ_CHECK(entry.entry + di::detail::kResourceDataEntrySize <= size, what);
        std::uint32_t rva = 0, bytes = 0;
        std::memcpy(&rva, data + entry.entry, 4);
        std::memcpy(&bytes, data + entry.entry + 4, 4);
        DIFUZZ_CHECK(rva == entry.rva && bytes == entry.size, what);
        DIFUZZ_CHECK(
            !entry.inside || static_cast<unsigned long long>(entry.rva) + entry.size <= size, what);
        if (!first && entry.inside && entry.size > 0)
            first = &entry;
    }
    if (!first)
        return 0;

    // The copy that DIVersionInfo makes and checks.
    const std::size_t taken = std::min<std::size_t>(first->size, di::detail::kMaxVersionLength);
    std::vector<unsigned char> block(2 * taken + 4, 0);
    std::memcpy(block.data(), data + first->rva, taken);
    di::detail::VersionBlockLayout layout;
    if (di::detail::CheckVersionBlock(block.data(), block.size(), taken, layout))
        DIFUZZ_CHECK(layout.length <= taken, what);
    return 0;
}
