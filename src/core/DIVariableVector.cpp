#include "di/DIVariableVector.h"

#include "di/DIE.h"
#include "di/RWCRegexp.h"

#include <string_view>
#include <unordered_map>

// Built when the library loads, in this order, and destroyed in reverse.
const RWCString DIVariableVector::s_reDefaultEndDelimeter("}");
const RWCString DIVariableVector::s_reDefaultStartDelimeter("\\${");
const RWCString DIVariableVector::s_reDefaultVariableName("[a-zA-Z_][a-zA-Z0-9_]*");

namespace {

// Storage starts with room for this many variables and grows by as many.
const unsigned kGrowth = 64;

} // namespace

DIVariableVector::DIVariableVector() : variables_(kGrowth) {}

DIVariableVector::DIVariableVector(const DIVariableVector& other) = default;

DIVariableVector& DIVariableVector::operator=(const DIVariableVector& other) {
    if (this != &other)
        variables_ = other.variables_;
    return *this;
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
    if (variables_.entries() == variables_.capacity())
        variables_.resize(variables_.capacity() + kGrowth);
    variables_.append(variable);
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
    return variables_(Checked(position));
}

const DIVariable& DIVariableVector::operator[](unsigned position) const {
    return variables_(Checked(position));
}

RWCString DIVariableVector::Substitute(const RWCString& text, const RWCString& start,
                                       const RWCString& end, const RWCString& name) const {
    const RWCRegexp reference(start + name + end);
    const RWCRegexp startDelimiter(start);
    const RWCRegexp endDelimiter(end);

    // The names, each to the first variable that bears it, as Index finds
    // it; built at the first reference and only for this call, since a
    // variable's name may be changed through Name() at any time between calls.
    std::unordered_map<std::string_view, unsigned> byName;
    bool indexed = false;
    const auto find = [&](std::string_view wanted) -> const DIVariable* {
        if (!indexed) {
            byName.reserve(variables_.entries());
            for (unsigned i = 0; i < variables_.entries(); ++i) {
                const RWCString& own = variables_(i).Name();
                byName.emplace(std::string_view(own.data(), own.length()), i);
            }
            indexed = true;
        }
        const auto found = byName.find(wanted);
        return found == byName.end() ? nullptr : &variables_(found->second);
    };

    const char* const t = text.data();
    const unsigned n = text.length();
    RWCString result;
    result.reserve(n);
    unsigned p = 0;
    while (p <= n) {
        unsigned m = 0;
        const unsigned q = reference.index(t, n, &m, p);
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
        // The name lies between the start delimiter's first match in the
        // reference (read as a text of its own) and the end delimiter's
        // first match after it.
        const char* const ref = t + q;
        unsigned k = 0;
        unsigned e = RW_NPOS;
        const unsigned s = startDelimiter.index(ref, m, &k, 0);
        if (s != RW_NPOS)
            e = endDelimiter.index(ref, m, nullptr, s + k);
        const DIVariable* variable =
            e != RW_NPOS ? find(std::string_view(ref + s + k, e - (s + k))) : nullptr;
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
