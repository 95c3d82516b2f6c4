// Fuzz target: the structure check of version resource blocks. The input is
// a raw block. The check must never read outside it, and a block it accepts
// must hold what it promises: the fixed information whole with its
// signature, every value inside the root, in ascending order, UTF-16 texts
// of whole units; and the verdict depends on the root's bytes only, so the
// block cut to its root's length is accepted with the same layout, and a
// resource shorter than the root is refused. The copy the queries read
// gives the same verdict and holds the input, then zeros, with the mark
// "FE2X" right behind a wide root and nowhere else.
#include "FuzzInput.h"

#include "internal/VersionBlock.h"
#include "internal/VersionBlockCopy.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using di::detail::CheckVersionBlock;
using di::detail::VersionBlockLayout;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VersionBlockLayout layout;
    const bool accepted = CheckVersionBlock(data, size, size, layout);
    const std::string what = std::to_string(size) + " bytes";

    di::detail::VersionBlockCopy copy;
    const bool copied = di::detail::CopyVersionBlock(data, size, copy);
    const std::size_t taken = std::min(size, di::detail::kMaxVersionLength);
    DIFUZZ_CHECK(copy.size == 2 * taken + 4, what);
    if (size <= di::detail::kMaxVersionLength)
        DIFUZZ_CHECK(copied == accepted, what);
    if (copied) {
        std::string expected(data, data + taken);
        expected.resize(copy.size, '\0');
        if (copy.layout.wide)
            expected.replace(copy.layout.length, di::detail::kCopiedBlockMarkSize, "FE2X");
        DIFUZZ_CHECK(std::string(copy.data.get(), copy.data.get() + copy.size) == expected, what);
    }
    if (!accepted)
        return 0;
    DIFUZZ_CHECK(layout.length <= size && layout.length >= 6, what);
    DIFUZZ_CHECK(layout.fixedOffset + di::detail::kFixedInfoSize <= layout.length, what);
    std::uint32_t signature = 0;
    std::memcpy(&signature, data + layout.fixedOffset, 4);
    DIFUZZ_CHECK(signature == di::detail::kFixedInfoSignature, what);
    std::size_t previous = layout.fixedOffset;
    for (const di::detail::VersionValue& value : layout.values) {
        DIFUZZ_CHECK(value.offset > previous, what);
        DIFUZZ_CHECK(value.bytes == 0 || value.offset + value.bytes <= layout.length, what);
        DIFUZZ_CHECK(!value.utf16 || value.bytes % 2 == 0, what);
        DIFUZZ_CHECK(layout.ValueAt(value.offset) == &value, what);
        previous = value.offset;
    }

    const std::vector<unsigned char> root(data, data + layout.length);
    VersionBlockLayout again;
    DIFUZZ_CHECK(CheckVersionBlock(root.data(), root.size(), root.size(), again), what);
    DIFUZZ_CHECK(again.wide == layout.wide && again.fixedOffset == layout.fixedOffset &&
                     again.values.size() == layout.values.size(),
                 what);
    DIFUZZ_CHECK(!CheckVersionBlock(root.data(), root.size(), root.size() - 1, again), what);
    return 0;
}
