#include "di/DIVariableVector.h"

#include "di/DIE.h"
#include "di/RWCRegexp.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

// Built when the library loads, in this order, and destroyed in reverse.
const RWCString DIVariableVector::s_reDefaultEndDelimeter("}");
const RWCString DIVariableVector::s_reDefaultStartDelimeter("\\${");
const RWCString DIVariableVector::s_reDefaultVariableName("[a-zA-Z_][a-zA-Z0-9_]*");

namespace {

// Storage starts with room for this many variables and grows by as many.
const unsigned kGrowth = 64;

// Eight bytes at a time: a name costs a multiplication or two, not one a byte.
std::uint32_t HashOf(const char* text, std::size_t n) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15u;
    std::uint64_t h = n * k;
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    for (; i < n; ++i)
        w = (w << 8) | static_cast<unsigned char>(text[i]);
    h = (h ^ w) * k;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The variables' names, each to the first variable that bears it, as Index
// finds it: an open-addressed table built on first use.
class NameTable {
public:
    bool Built() const { return !slots_.empty(); }
    void Clear() { slots_.clear(); }

    const DIVariable* Find(const RWTValOrderedVector<DIVariable>& variables, const char* name,
                           std::size_t n) {
        if (slots_.empty())
            Build(variables);
        const std::uint32_t h = HashOf(name, n);
        for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.position == 0)
                return nullptr;
            const DIVariable& v = variables(slot.position - 1);
            if (slot.hash == h && Equal(v.Name(), name, n))
                return &v;
        }
    }

    // The variable just appended at position i (its name new to the vector).
    void Added(const RWTValOrderedVector<DIVariable>& variables, unsigned i) {
        if (slots_.empty())
            return;
        if (2 * static_cast<std::size_t>(variables.entries()) > slots_.size())
            Build(variables);
        else
            Insert(variables, i);
    }

private:
    struct Slot {
        std::uint32_t hash;
        unsigned position; // 1 + the variable's position; 0: empty
    };

    static bool Equal(const RWCString& own, const char* name, std::size_t n) {
        return own.length() == n && std::memcmp(own.data(), name, n) == 0;
    }

    void Build(const RWTValOrderedVector<DIVariable>& variables) {
        std::size_t size = 8;
        while (size < 2 * static_cast<std::size_t>(variables.entries()))
            size *= 2;
        slots_.assign(size, Slot{0, 0});
        mask_ = size - 1;
        for (unsigned i = 0; i < variables.entries(); ++i)
            Insert(variables, i);
    }

    void Insert(const RWTValOrderedVector<DIVariable>& variables, unsigned i) {
        const RWCString& own = variables(i).Name();
        const std::uint32_t h = HashOf(own.data(), own.length());
        std::size_t at = h & mask_;
        while (slots_[at].position != 0 &&
               !(slots_[at].hash == h &&
                 variables(slots_[at].position - 1).Name() == own)) // a later equal name
            at = (at + 1) & mask_;
        if (slots_[at].position == 0)
            slots_[at] = Slot{h, i + 1};
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// A reference syntax compiled: the reference pattern (the three joined) and
// the start and end patterns, with the texts they came from.
struct Syntax {
    Syntax(const RWCString& start, const RWCString& end, const RWCString& name)
        : start(start), end(end), name(name), reference(start + name + end), startDelimiter(start),
          endDelimiter(end) {}

    bool Is(const RWCString& s, const RWCString& e, const RWCString& n) const {
        return (&s == &start || s == start) && (&e == &end || e == end) &&
               (&n == &name || n == name);
    }

    /// Finds the name in a reference of m characters at ref: between the
    /// start delimiter's first match in the reference (read as a text of
    /// its own) and the end delimiter's first match after it. False when
    /// the reference holds no such pair; else at and length say where.
    bool NameIn(const char* ref, unsigned m, unsigned& at, unsigned& length) const {
        unsigned k = 0;
        const unsigned s = startDelimiter.index(ref, m, &k, 0);
        if (s == RW_NPOS)
            return false;
        const unsigned e = endDelimiter.index(ref, m, nullptr, s + k);
        if (e == RW_NPOS)
            return false;
        at = s + k;
        length = e - at;
        return true;
    }

    const RWCString start, end, name;
    const RWCRegexp reference, startDelimiter, endDelimiter;
};

// Bytes of a default name: 1 where one may begin ([a-zA-Z_]), 2 where it
// may go on ([a-zA-Z0-9_] less the first), 0 elsewhere.
struct NameBytes {
    unsigned char kind[256] = {};
    constexpr NameBytes() {
        for (int c = 'a'; c <= 'z'; ++c)
            kind[c] = kind[c - 'a' + 'A'] = 1;
        kind[static_cast<unsigned char>('_')] = 1;
        for (int c = '0'; c <= '9'; ++c)
            kind[c] = 2;
    }
};
// Built at compile time, so ready before any code of the library runs.
constexpr NameBytes kNameBytes;

// Substitute for the default ${NAME} syntax, written out: memchr finds each
// '$', and only there are the bytes after it read. The pattern engine would
// find the same references (the leftmost at each step, no '$' inside one), so
// the text between references is copied as it stands without being looked at.
// The first "${" at or after p, or null. memchr finds each '$'; after one
// that opens nothing (text with '$' in it, where more are near), the pair is
// looked for sixteen places at a time until 64 bytes pass without a '$'.
const char* NextOpening(const char* p, const char* end) {
    while (p < end) {
        const char* const d = static_cast<const char*>(std::memchr(p, '$', end - p));
        if (!d || end - d < 2)
            return nullptr;
        if (d[1] == '{')
            return d;
        p = d + 1;
#if defined(__SSE2__)
        const __m128i dollars = _mm_set1_epi8('$');
        const __m128i opens = _mm_set1_epi8('{');
        for (unsigned quiet = 0; end - p > 16 && quiet < 4; p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const unsigned at =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, dollars)));
            const unsigned pair =
                at & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(y, opens)));
            if (pair)
                return p + __builtin_ctz(pair);
            quiet = at ? 0 : quiet + 1;
        }
#endif
    }
    return nullptr;
}

// p is the text's first '$'.
RWCString SubstituteDefault(const RWCString& text, const char* p, NameTable& names,
                            const RWTValOrderedVector<DIVariable>& variables) {
    const char* const t = text.data();
    const char* const end = t + text.length();
    RWCString result;
    // Values are often a little longer than their references; room for half
    // as much again saves copying a long result when it outgrows the text.
    result.reserve(text.length() + text.length() / 2);
    const char* copied = t; // the text before this is in the result
    while (p) {
        // p is at a '$'; a reference is "${", a name, "}".
        const char* q = p + 1;
        if (end - q >= 3 && q[0] == '{' && kNameBytes.kind[static_cast<unsigned char>(q[1])] == 1) {
            const char* const name = q + 1;
            q += 2;
            while (q < end && kNameBytes.kind[static_cast<unsigned char>(*q)] != 0)
                ++q;
            if (q < end && *q == '}') {
                const DIVariable* variable = names.Find(variables, name, q - name);
                ++q;
                if (variable) {
                    result.append(copied, static_cast<unsigned>(p - copied));
                    result.append(variable->Value());
                    copied = q;
                }
            }
            // A name holds no '$': the next one lies at q or after it.
        }
        p = NextOpening(q, end);
    }
    result.append(copied, static_cast<unsigned>(end - copied));
    return result;
}

bool IsDefault(const RWCString& start, const RWCString& end, const RWCString& name) {
    if (&start == &DIVariableVector::s_reDefaultStartDelimeter &&
        &end == &DIVariableVector::s_reDefaultEndDelimeter &&
        &name == &DIVariableVector::s_reDefaultVariableName)
        return true; // the default arguments, without comparing
    return start == DIVariableVector::s_reDefaultStartDelimeter &&
           end == DIVariableVector::s_reDefaultEndDelimeter &&
           name == DIVariableVector::s_reDefaultVariableName;
}

} // namespace

// What Substitute keeps between calls: the last syntax other than the
// default, and the table of names while it can be trusted (no variable
// handed out by reference, so none renamed behind its back).
struct DIVariableVector::Kept {
    std::unique_ptr<Syntax> syntax;
    NameTable names;
    bool exposed = false;
};

DIVariableVector::DIVariableVector() : variables_(kGrowth) {}

// The copy's variables are its own: no reference to them is out yet.
DIVariableVector::DIVariableVector(const DIVariableVector& other) : variables_(other.variables_) {}

DIVariableVector& DIVariableVector::operator=(const DIVariableVector& other) {
    if (this != &other) {
        variables_ = other.variables_;
        Changed(false);
    }
    return *this;
}

void DIVariableVector::Changed(bool exposed) const {
    if (!kept_)
        return;
    kept_->names.Clear();
    kept_->exposed = kept_->exposed || exposed;
}

DIVariableVector::~DIVariableVector() = default;

unsigned DIVariableVector::Entries() const {
    return variables_.entries();
}

void DIVariableVector::Append(const DIVariable& variable) {
    const unsigned at = Index(variable.Name());
    if (at != RW_NPOS) {
        variables_(at) = variable.Value();
        return;
    }
    if (variables_.entries() == variables_.capacity()) {
        variables_.resize(variables_.capacity() + kGrowth);
        // The storage moved: references handed out before no longer reach it.
        if (kept_)
            kept_->exposed = false;
        Changed(false);
    }
    variables_.append(variable);
    if (kept_)
        kept_->names.Added(variables_, variables_.entries() - 1);
}

void DIVariableVector::Append(const RWCString& name, const RWCString& value) {
    Append(DIVariable(name, value));
}

unsigned DIVariableVector::Index(const RWCString& name) const {
    for (unsigned i = 0; i < variables_.entries(); ++i)
        if (variables_(i).Name() == name)
            return i;
    return RW_NPOS;
}

int DIVariableVector::Value(const RWCString& name, RWCString& value) const {
    const unsigned at = Index(name);
    if (at == RW_NPOS)
        return 0;
    value = variables_(at).Value();
    return 1;
}

DIVariable& DIVariableVector::operator()(const RWCString& name) {
    const unsigned at = Index(name);
    if (at == RW_NPOS)
        throw DIE(0, __FILE__, __LINE__, "No variable of that name");
    Changed(true);
    return variables_(at);
}

const DIVariable& DIVariableVector::operator()(const RWCString& name) const {
    const unsigned at = Index(name);
    if (at == RW_NPOS)
        throw DIE(0, __FILE__, __LINE__, "No variable of that name");
    return variables_(at);
}

unsigned DIVariableVector::Checked(unsigned position) const {
    if (position >= variables_.entries())
        throw DIE(0, __FILE__, __LINE__, "Index out of range");
    return position;
}

DIVariable& DIVariableVector::operator[](unsigned position) {
    const unsigned at = Checked(position);
    Changed(true);
    return variables_(at);
}

const DIVariable& DIVariableVector::operator[](unsigned position) const {
    return variables_(Checked(position));
}

RWCString DIVariableVector::Substitute(const RWCString& text, const RWCString& start,
                                       const RWCString& end, const RWCString& name) const {
    if (text.length() == 0)
        return RWCString(); // no reference fits, and nothing to copy
    if (!IsDefault(start, end, name))
        return Replaced(text, nullptr, start, end, name);
    const char* const dollar =
        static_cast<const char*>(std::memchr(text.data(), '$', text.length()));
    if (!dollar)
        return text; // no reference: the text as it is, copied once
    return Replaced(text, dollar, start, end, name);
}

// Kept apart from Substitute so that a text without a reference costs the
// call no more than the memchr and the copy.
RWCString DIVariableVector::Replaced(const RWCString& text, const char* dollar,
                                     const RWCString& start, const RWCString& end,
                                     const RWCString& name) const {
    const unsigned n = text.length();
    if (!kept_)
        kept_ = std::make_unique<Kept>();
    // Names that may have changed unseen get a table of this call only.
    NameTable once;
    NameTable& names = kept_->exposed ? once : kept_->names;
    if (dollar)
        return SubstituteDefault(text, dollar, names, variables_);
    if (!kept_->syntax || !kept_->syntax->Is(start, end, name))
        kept_->syntax = std::make_unique<Syntax>(start, end, name);
    const Syntax* const syntax = kept_->syntax.get();

    const char* const t = text.data();
    RWCString result;
    // Values are often a little longer than their references; room for half
    // as much again saves copying a long result when it outgrows the text.
    result.reserve(n + n / 2);
    unsigned p = 0;
    while (p <= n) {
        unsigned m = 0;
        const unsigned q = syntax->reference.index(t, n, &m, p);
        if (q == RW_NPOS)
            break;
        if (m == 0) {
            // An empty match names nothing: keep the character there and
            // search on from the next one, so the pass always ends.
            const unsigned upTo = q < n ? q + 1 : q;
            result.append(t + p, upTo - p);
            p = q + 1;
            continue;
        }
        const char* const ref = t + q;
        unsigned at = 0;
        unsigned length = 0;
        const DIVariable* variable =
            syntax->NameIn(ref, m, at, length) ? names.Find(variables_, ref + at, length) : nullptr;
        if (variable) {
            result.append(t + p, q - p);
            result.append(variable->Value());
        } else {
            result.append(t + p, q + m - p);
        }
        p = q + m;
    }
    if (p < n)
        result.append(t + p, n - p);
    return result;
}
