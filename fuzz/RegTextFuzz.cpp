// Fuzz target: the POSIX registry's text conversions. The input read as a
// stored text value (UTF-16LE from a store file, which anyone may have
// written) must convert to UTF-8 without reading past its end, and that
// UTF-8 must survive a second trip unchanged; read as UTF-8 from a caller,
// it must come back byte for byte; a name's folded form has two bytes for
// each of its units, and folding twice changes nothing.
#include "FuzzInput.h"

#include "posix/registry/RegText.h"

#include <string>

namespace reg = di::detail::posixreg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string what = difuzz::Shown(RWCString(bytes.data(), static_cast<unsigned>(size)));

    const std::string fromStore = reg::Utf8FromUtf16le(data, size);
    const std::string stored = reg::Utf16leFromUtf8(fromStore.data(), fromStore.size());
    DIFUZZ_CHECK(reg::Utf8FromUtf16le(reinterpret_cast<const unsigned char*>(stored.data()),
                                      stored.size()) == fromStore,
                 what);

    const std::u16string units = reg::Utf16FromUtf8(bytes.data(), size);
    DIFUZZ_CHECK(reg::Utf8FromUtf16(units.data(), units.size()) == bytes, what);

    const std::string folded = reg::FoldedName(units);
    DIFUZZ_CHECK(folded.size() == 2 * units.size(), what);
    std::u16string upper(units.size(), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        upper[i] = reg::FoldUnit(units[i]);
    DIFUZZ_CHECK(reg::FoldedName(upper) == folded, what);
    return 0;
}
