// Fuzz target: ditool's .reg file reader. Any bytes either parse or are
// refused with a line inside the file; what parses is written again, and a
// file of version 5 (UTF-16LE, whose texts are always well-formed) reads
// back from the writer's output exactly as it was read.
#include "FuzzInput.h"

#include "RegFile.h"

#include <string>

namespace {

using namespace ditool::regfile;

bool Same(const std::vector<FileKey>& a, const std::vector<FileKey>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].path != b[k].path || a[k].deleted != b[k].deleted ||
            a[k].values.size() != b[k].values.size())
            return false;
        for (std::size_t i = 0; i < a[k].values.size(); ++i) {
            const FileValue& x = a[k].values[i];
            const FileValue& y = b[k].values[i];
            if (x.name != y.name || x.deleted != y.deleted ||
                (!x.deleted && (x.type != y.type || x.bytes != y.bytes)))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<FileKey> keys;
    try {
        keys = Parse(bytes);
    } catch (const ParseError& e) {
        std::size_t lines = 1;
        for (char c : bytes)
            lines += c == '\n';
        DIFUZZ_CHECK(e.line >= 1 && e.line <= lines + 1, "line " + std::to_string(e.line));
        DIFUZZ_CHECK(!e.text.empty(), "a refusal without a reason");
        return 0;
    }
    const std::string written = Write(keys);
    const bool version5 = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    std::vector<FileKey> again;
    try {
        again = Parse(written);
    } catch (const ParseError& e) {
        // REGEDIT4 keeps bytes that need not be UTF-8; version 5's must read back
        DIFUZZ_CHECK(!version5, "the writer's output is refused at line " + std::to_string(e.line) +
                                    ": " + e.text);
        return 0;
    }
    if (version5)
        DIFUZZ_CHECK(Same(keys, again), "what was written reads back otherwise");
    return 0;
}
