// Fuzz target: ditool's .reg file reader and writer. Any bytes either parse
// or are refused with a line inside the file; no key path or value name read
// holds a NUL; what parses is written again (never refused: whatever the
// reader gives, the writer can carry) and reads back from the writer's output
// exactly as it was read. An input beginning with a NUL is instead fields for
// the writer (key name, value name, data, cut at each 0x01): it writes them or
// refuses them with WriteError, and what it writes reads back as that one key
// and value, never as other keys or values.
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

std::vector<FileKey> ReadBack(const std::string& written) {
    try {
        return Parse(written);
    } catch (const ParseError& e) {
        difuzz::Fail("the writer's output is refused",
                     "at line " + std::to_string(e.line) + ": " + e.text);
    }
}

/// Fields for the writer: one key (to be deleted when the data field is
/// empty) with one value whose type comes from the data's first byte.
void WriterOnly(const std::string& input) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 1; i < input.size(); ++i) {
        if (input[i] == '\x01' && fields.size() < 3)
            fields.emplace_back();
        else
            fields.back() += input[i];
    }
    fields.resize(3);
    FileKey key;
    key.path = "HKEY_CURRENT_USER\\" + fields[0];
    FileValue value;
    value.name = fields[1];
    if (fields[2].empty()) {
        value.deleted = true;
    } else {
        const unsigned long types[] = {kNone, kSz, kExpandSz, kBinary, kDword, kMultiSz, kQword};
        value.type = types[static_cast<unsigned char>(fields[2][0]) % 7];
        value.bytes = fields[2].substr(1);
    }
    key.values.push_back(value);
    const std::vector<FileKey> keys{key};
    std::string written;
    try {
        written = Write(keys);
    } catch (const WriteError& e) {
        DIFUZZ_CHECK(!e.text.empty(), "a refusal without a reason");
        DIFUZZ_CHECK(e.key == key.path, "a refusal naming another key");
        return;
    }
    DIFUZZ_CHECK(Same(keys, ReadBack(written)), "what was written reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] == 0) {
        WriterOnly(bytes);
        return 0;
    }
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
    for (const FileKey& key : keys) {
        DIFUZZ_CHECK(key.path.find('\0') == std::string::npos, "a key path holding a NUL");
        for (const FileValue& value : key.values)
            DIFUZZ_CHECK(value.name.find('\0') == std::string::npos, "a value name holding a NUL");
    }
    std::string written;
    try {
        written = Write(keys);
    } catch (const WriteError& e) {
        difuzz::Fail("what was read cannot be written", e.key + " " + e.value + ": " + e.text);
    }
    DIFUZZ_CHECK(Same(keys, ReadBack(written)), "what was written reads back otherwise");
    return 0;
}
