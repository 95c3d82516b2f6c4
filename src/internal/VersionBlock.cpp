#include "internal/VersionBlock.h"

#include "internal/LittleEndian.h"

#include <algorithm>

namespace di::detail {

namespace {

class Walker {
public:
    Walker(const unsigned char* data, bool wide, VersionBlockLayout& layout)
        : data_(data), wide_(wide), layout_(layout) {}

    // Checks the node at offset, which must end by parentEnd; depth counts
    // from 0 at the root. parent tells which node holds it, for the rules
    // that depend on the place: 0 the root, 1 a child of the root named
    // VarFileInfo, 2 anything else.
    bool Node(std::size_t offset, std::size_t parentEnd, int depth, int place) {
        const std::size_t header = wide_ ? 6 : 4;
        if (depth > kMaxVersionDepth || parentEnd - offset < header)
            return false;
        const std::size_t length = Word(data_ + offset);
        const std::size_t valueLength = Word(data_ + offset + 2);
        const bool utf16 = wide_ && Word(data_ + offset + 4) != 0;
        if (length < header || length > parentEnd - offset)
            return false;
        const std::size_t end = offset + length;

        // The key, with its terminator, inside the node.
        const std::size_t unit = wide_ ? 2 : 1;
        std::size_t keyEnd = offset + header;
        for (;; keyEnd += unit) {
            if (end - keyEnd < unit)
                return false;
            if ((wide_ ? Word(data_ + keyEnd) : data_[keyEnd]) == 0)
                break;
        }
        const std::size_t key = offset + header;
        const std::size_t keyUnits = (keyEnd - key) / unit;
        keyEnd += unit;

        // The value, whole inside the node.
        const std::size_t value = offset + Aligned(keyEnd - offset);
        const std::size_t bytes = utf16 ? 2 * valueLength : valueLength;
        if (bytes > 0 && (value > end || bytes > end - value))
            return false;
        if (depth == 0) {
            if (bytes < kFixedInfoSize || DoubleWord(data_ + value) != kFixedInfoSignature)
                return false;
            layout_.fixedOffset = value;
        }
        if (place == 1 && KeyIs(key, keyUnits, "Translation") && bytes % 4 != 0)
            return false;
        if (depth > 0)
            layout_.values.push_back(VersionValue{value, bytes, utf16});

        // The children, one after the other, cover the rest of the node.
        const int childPlace = depth == 1 && KeyIs(key, keyUnits, "VarFileInfo") ? 1 : 2;
        for (std::size_t child = value + Aligned(bytes); child < end;) {
            if (!Node(child, end, depth + 1, childPlace))
                return false;
            child += Aligned(Word(data_ + child));
        }
        return true;
    }

private:
    // The key of units characters at offset equals name, ignoring the case
    // of ASCII letters (as the system's look-up does).
    bool KeyIs(std::size_t offset, std::size_t units, const char* name) const {
        std::size_t i = 0;
        for (; name[i]; ++i) {
            if (i == units)
                return false;
            const unsigned c = wide_ ? Word(data_ + offset + 2 * i) : data_[offset + i];
            const unsigned lower = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
            const unsigned want = static_cast<unsigned char>(name[i]);
            if (lower != (want >= 'A' && want <= 'Z' ? want + ('a' - 'A') : want))
                return false;
        }
        return i == units;
    }

    const unsigned char* data_;
    bool wide_;
    VersionBlockLayout& layout_;
};

} // namespace

const VersionValue* VersionBlockLayout::ValueAt(std::size_t offset) const {
    const auto found =
        std::lower_bound(values.begin(), values.end(), offset,
                         [](const VersionValue& v, std::size_t at) { return v.offset < at; });
    return found != values.end() && found->offset == offset ? &*found : nullptr;
}

bool CheckVersionBlock(const unsigned char* data, std::size_t size, std::size_t limit,
                       VersionBlockLayout& layout) {
    layout = VersionBlockLayout();
    if (!data || size < 6)
        return false;
    // The layout is told apart as the system's queries do.
    layout.wide = data[4] < ' ';
    const std::size_t length = Word(data);
    if (length > std::min(size, limit))
        return false;
    layout.length = length;
    Walker walker(data, layout.wide, layout);
    if (!walker.Node(0, length, 0, 0)) {
        layout = VersionBlockLayout();
        return false;
    }
    return true;
}

} // namespace di::detail
