#include "di/DIStringComponents.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

const unsigned kNone = 0xFFFFFFFFu;

// Three columns of unsigned per component, and the block's size in bytes
// must fit in an unsigned on every build (the columns are addressed with
// unsigned arithmetic): the largest count whose table can be sized.
const unsigned kMaxComponents = 0xFFFFFFFFu / (3 * sizeof(unsigned));

} // namespace

DIStringComponents::DIStringComponents() : count_(0), table_(nullptr) {}

DIStringComponents::DIStringComponents(unsigned components) : count_(0), table_(nullptr) {
    Initialize(components);
}

DIStringComponents::DIStringComponents(const RWCString& text, unsigned components)
    : count_(0), text_(text), table_(nullptr) {
    Initialize(components);
}

DIStringComponents::DIStringComponents(const DIStringComponents& other)
    : count_(0), cache_(other.cache_), text_(other.text_), table_(nullptr) {
    Initialize(other);
}

DIStringComponents& DIStringComponents::operator=(const DIStringComponents& other) {
    if (this != &other) {
        // Copy what may fail to allocate first, so a failure changes nothing.
        RWCString cache(other.cache_);
        RWCString text(other.text_);
        Initialize(other);
        cache_ = std::move(cache);
        text_ = std::move(text);
    }
    return *this;
}

DIStringComponents::~DIStringComponents() {
    delete[] table_;
}

unsigned DIStringComponents::Allocate(unsigned components) {
    if (components != count_ || !table_) {
        // Checked before anything is allocated or changed.
        if (components > kMaxComponents)
            throw std::length_error("DIStringComponents: too many components");
        unsigned* block =
            components ? new unsigned[3 * static_cast<std::size_t>(components)] : nullptr;
        delete[] table_;
        table_ = block;
        count_ = components;
    }
    return 3 * count_ * static_cast<unsigned>(sizeof(unsigned));
}

void DIStringComponents::Initialize(const DIStringComponents& other) {
    const unsigned bytes = Allocate(other.count_);
    if (bytes)
        std::memcpy(table_, other.table_, bytes);
}

unsigned DIStringComponents::Components() const {
    return count_;
}

void DIStringComponents::Initialize(unsigned components) {
    Allocate(components);
    for (unsigned i = 0; i < count_; ++i) {
        LengthColumn()[i] = 0;
        OffsetColumn()[i] = kNone;
        StartColumn()[i] = kNone;
    }
}

void DIStringComponents::Reset() {
    text_ = "";
    cache_ = "";
    Initialize(Components());
}

RWCString& DIStringComponents::String() {
    return text_;
}

RWCString DIStringComponents::String() const {
    return text_;
}

void DIStringComponents::String(const RWCString& text) {
    text_ = text;
    cache_ = "";
    for (unsigned i = 0; i < count_; ++i)
        OffsetColumn()[i] = kNone;
    Validate();
}

void DIStringComponents::Validate() const {
    unsigned end = 0;
    for (unsigned i = 0; i < count_; ++i) {
        const unsigned start = StartColumn()[i];
        if (start == kNone)
            continue;
        if (start < end)
            throw DIE(0, __FILE__, __LINE__, nullptr);
        end = start + LengthColumn()[i];
        // A start + length that wraps past 2^32 also runs past the text.
        if (end < start || end > text_.length())
            throw DIE(0, __FILE__, __LINE__, nullptr);
    }
}

void DIStringComponents::CheckIndex(unsigned index) const {
    if (index >= count_)
        throw DIE(0, __FILE__, __LINE__, "Index out of range");
}

unsigned DIStringComponents::Start(unsigned index) const {
    CheckIndex(index);
    return StartColumn()[index];
}

void DIStringComponents::Start(unsigned index, unsigned start) {
    CheckIndex(index);
    StartColumn()[index] = start;
}

unsigned DIStringComponents::Length(unsigned index) const {
    CheckIndex(index);
    return LengthColumn()[index];
}

void DIStringComponents::Length(unsigned index, unsigned length) {
    CheckIndex(index);
    LengthColumn()[index] = length;
}

void DIStringComponents::Set(unsigned index, unsigned start, unsigned length) {
    CheckIndex(index);
    StartColumn()[index] = start;
    LengthColumn()[index] = length;
}

int DIStringComponents::IsNull(unsigned index) const {
    CheckIndex(index);
    return LengthColumn()[index] == 0 ? 1 : 0;
}

const char* DIStringComponents::Value(unsigned index) const {
    CheckIndex(index);
    if (StartColumn()[index] == kNone)
        return nullptr;
    return GetValue(index);
}

unsigned DIStringComponents::CopyLength(unsigned offset) const {
    // Copies lie end to end, each followed by its NUL (they may hold NULs
    // of their own): a copy runs up to the next copy or the cache's end.
    unsigned next = cache_.length();
    for (unsigned i = 0; i < count_; ++i) {
        const unsigned other = OffsetColumn()[i];
        if (other != kNone && other > offset && other < next)
            next = other;
    }
    return next - offset - 1;
}

int DIStringComponents::ComponentExists(unsigned index) const {
    return OffsetColumn()[index] != kNone ? 1 : 0;
}

const char* DIStringComponents::GetValue(unsigned index) const {
    if (!ComponentExists(index)) {
        // Only the characters the text really has: a range set past its
        // end yields a shorter copy, never a read outside it.
        const unsigned start = StartColumn()[index];
        unsigned n = 0;
        if (start < text_.length()) {
            n = text_.length() - start;
            if (LengthColumn()[index] < n)
                n = LengthColumn()[index];
        }
        OffsetColumn()[index] = cache_.length();
        cache_.append(n ? text_.data() + start : "", n);
        cache_.append('\0');
    }
    return cache_.data() + OffsetColumn()[index];
}

void DIStringComponents::Modify(unsigned index, modify_action action, const char* data,
                                unsigned length) {
    CheckIndex(index);
    const unsigned start = StartColumn()[index];
    if (start == kNone)
        throw DIE(0, __FILE__, __LINE__, "Cannot edit an absent component");
    if (!data)
        length = 0;
    // The text may be where data points (an edit with the object's own
    // characters): work from a copy of them.
    const RWCString inserted(data, length);

    const unsigned oldLength = LengthColumn()[index];
    unsigned at = start;  // where the new characters go
    unsigned removed = 0; // how many characters they replace
    unsigned newLength = oldLength + length;
    unsigned copyAt = 0; // the same position inside the component's copy
    if (action == append) {
        at = start + oldLength;
        copyAt = oldLength;
    } else if (action == replace) {
        removed = oldLength;
        newLength = length;
    }

    text_.replace(at, removed, inserted.data(), inserted.length());

    const unsigned copy = OffsetColumn()[index];
    unsigned copyDelta = 0; // how much the copy grows (modular: a shrink subtracts)
    if (copy != kNone) {
        // The copy may be shorter than the component when its range was
        // set past the end of the text: clamp to what the copy holds. The
        // copies after it then move by what this copy changed, which differs
        // from the component's change exactly in that case.
        const unsigned held = CopyLength(copy);
        const unsigned copyRemoved = removed < held ? removed : held;
        cache_.replace(copy + (copyAt < held ? copyAt : held), copyRemoved, inserted.data(),
                       inserted.length());
        copyDelta = inserted.length() - copyRemoved;
    }

    if (newLength != oldLength) {
        LengthColumn()[index] = newLength;
        const unsigned delta = newLength - oldLength; // modular: a shrink subtracts
        for (unsigned i = index + 1; i < count_; ++i)
            if (StartColumn()[i] != kNone)
                StartColumn()[i] += delta;
    }
    if (copyDelta != 0)
        for (unsigned i = 0; i < count_; ++i)
            if (OffsetColumn()[i] != kNone && OffsetColumn()[i] > copy)
                OffsetColumn()[i] += copyDelta;
}

void DIStringComponents::Modify(unsigned index, modify_action action, const RWCString& text) {
    Modify(index, action, text.data(), text.length());
}

void DIStringComponents::Append(unsigned index, const char* data, unsigned length) {
    Modify(index, append, data, length);
}

void DIStringComponents::Prepend(unsigned index, const char* data, unsigned length) {
    Modify(index, prepend, data, length);
}

void DIStringComponents::Replace(unsigned index, const char* data, unsigned length) {
    Modify(index, replace, data, length);
}

void DIStringComponents::Append(unsigned index, const RWCString& text) {
    Modify(index, append, text.data(), text.length());
}

void DIStringComponents::Prepend(unsigned index, const RWCString& text) {
    Modify(index, prepend, text.data(), text.length());
}

void DIStringComponents::Replace(unsigned index, const RWCString& text) {
    Modify(index, replace, text.data(), text.length());
}
