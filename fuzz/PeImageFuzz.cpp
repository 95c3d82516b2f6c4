// Fuzz target: a Windows module read as a file, as DIVersionInfo reads one
// on POSIX systems: the headers and section table checked, the image laid
// out, its resource directory walked to the version resource, the block
// copied and checked, then queried as Read and Translations query it. The
// input is the file's bytes. Nothing may be read outside the input (the
// sanitizers watch), every section accepted lies inside the file and the
// image, a resource found is at most the bytes asked for, and every value a
// query finds lies inside the checked block.
#include "FuzzInput.h"

#include "internal/PeImage.h"
#include "internal/VersionBlockCopy.h"
#include "internal/VersionQuery.h"

#include <string>
#include <vector>

using di::detail::PeHeaders;
using di::detail::PeRead;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string what = std::to_string(size) + " bytes";
    PeHeaders headers;
    if (di::detail::ReadPeHeaders(data, size, headers) == PeRead::found) {
        DIFUZZ_CHECK(headers.sizeOfImage <= di::detail::kMaxPeImageSize, what);
        for (const di::detail::PeSection& s : headers.sections) {
            DIFUZZ_CHECK(s.mapped == 0 ||
                             static_cast<unsigned long long>(s.rawOffset) + s.mapped <= size,
                         what);
            DIFUZZ_CHECK(s.mapped <= s.extent, what);
            DIFUZZ_CHECK(static_cast<unsigned long long>(s.rva) + s.extent <= headers.sizeOfImage,
                         what);
        }
    }

    std::vector<unsigned char> resource;
    std::size_t trueSize = 0;
    const PeRead read =
        di::detail::ReadPeResource(data, size, di::detail::kVersionResourceType, 1,
                                   di::detail::kMaxVersionLength, resource, trueSize);
    if (read != PeRead::found) {
        DIFUZZ_CHECK(resource.empty() && trueSize == 0, what);
        return 0;
    }
    DIFUZZ_CHECK(
        resource.size() ==
            (trueSize < di::detail::kMaxVersionLength ? trueSize : di::detail::kMaxVersionLength),
        what);

    di::detail::VersionBlockCopy copy;
    if (!di::detail::CopyVersionBlock(resource.data(), trueSize, copy))
        return 0;
    const char* const queries[] = {
        "\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904b0\\ProductName",
        "\\StringFileInfo\\040904B0\\FileDescription", "\\StringFileInfo\\041104b0\\\xE6\x97\xA5"};
    for (const char* query : queries) {
        di::detail::VersionValue value;
        if (!di::detail::QueryVersionValue(copy.data.get(), copy.layout, query, value))
            continue;
        DIFUZZ_CHECK(value.offset <= copy.layout.length &&
                         value.bytes <= copy.layout.length - value.offset,
                     what);
        std::string text;
        if (value.utf16)
            di::detail::Utf8FromUtf16(copy.data.get() + value.offset, value.bytes / 2, text);
    }
    return 0;
}
