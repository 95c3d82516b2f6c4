// Fuzz target: DIStringComponents under random edit sequences, checked
// step by step against a plain model (a std::string, a table of ranges and
// the copies Value has handed out). The input is a byte program: the first
// byte gives the number of components, then each operation is a byte naming
// it followed by its arguments. Ranges are only set where they keep the
// table's invariant, except by the one operation that tests Validate.
#include "FuzzInput.h"

#include "di/DIE.h"
#include "di/DIStringComponents.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const unsigned kNone = RW_NPOS;

struct Model {
    std::string text;
    std::vector<unsigned> start, length;
    std::map<unsigned, std::string> copies; // what Value handed out, by index

    void Initialize(unsigned n) {
        start.assign(n, kNone);
        length.assign(n, 0);
        copies.clear();
    }
    bool Valid() const {
        unsigned end = 0;
        for (unsigned i = 0; i < start.size(); ++i) {
            if (start[i] == kNone)
                continue;
            if (start[i] < end)
                return false;
            end = start[i] + length[i];
            if (end < start[i] || end > text.size())
                return false;
        }
        return true;
    }
};

class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(unsigned n) {
        std::string s;
        while (n-- && at_ < size_)
            s += static_cast<char>(data_[at_++]);
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void Same(const DIStringComponents& sc, const Model& m, const std::string& what) {
    DIFUZZ_CHECK(sc.Components() == m.start.size(), what);
    DIFUZZ_CHECK(sc.String().std() == m.text, what);
    for (unsigned i = 0; i < m.start.size(); ++i) {
        DIFUZZ_CHECK(sc.Start(i) == m.start[i], what + " start of " + std::to_string(i));
        DIFUZZ_CHECK(sc.Length(i) == m.length[i], what + " length of " + std::to_string(i));
        DIFUZZ_CHECK(sc.IsNull(i) == (m.length[i] == 0 ? 1 : 0), what);
    }
}

// Value(i) on both sides: the model makes its copy on first request from the
// characters the text has.
void CheckValue(const DIStringComponents& sc, Model& m, unsigned i, const std::string& what) {
    const char* value = sc.Value(i);
    if (m.start[i] == kNone) {
        DIFUZZ_CHECK(value == nullptr, what);
        return;
    }
    if (!m.copies.count(i)) {
        std::string copy;
        if (m.start[i] < m.text.size())
            copy = m.text.substr(m.start[i], m.length[i]);
        m.copies[i] = copy;
    }
    const std::string& copy = m.copies[i];
    DIFUZZ_CHECK(value != nullptr, what);
    DIFUZZ_CHECK(std::memcmp(value, copy.data(), copy.size()) == 0 && value[copy.size()] == '\0',
                 what + " value of " + std::to_string(i) + " is not " +
                     difuzz::Shown(RWCString(copy)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    Program in(data, size);
    const unsigned count = 1 + in.Byte() % 8;
    DIStringComponents sc(RWCString("abcdefghij"), count);
    Model m;
    m.text = "abcdefghij";
    m.Initialize(count);
    std::string what = "program";
    for (int step = 0; in.More() && step < 200; ++step) {
        const unsigned op = in.Byte() % 9;
        const unsigned i = in.Byte() % m.start.size();
        what += " " + std::to_string(op) + ":" + std::to_string(i);
        switch (op) {
        case 0: { // place component i after the previous present one, if it fits
            const unsigned gap = in.Byte() % 4, len = in.Byte() % 6;
            unsigned from = 0, to = static_cast<unsigned>(m.text.size());
            for (unsigned k = 0; k < i; ++k)
                if (m.start[k] != kNone)
                    from = m.start[k] + m.length[k];
            for (unsigned k = m.start.size(); k-- > i + 1;)
                if (m.start[k] != kNone)
                    to = m.start[k];
            if (from + gap + len <= to) {
                sc.Set(i, from + gap, len);
                m.start[i] = from + gap;
                m.length[i] = len;
            }
            break;
        }
        case 1:
        case 2: { // an edit
            const unsigned action = in.Byte();
            const std::string bytes = in.Bytes(in.Byte() % 12);
            if (m.start[i] == kNone) {
                try {
                    sc.Modify(i, static_cast<DIStringComponents::modify_action>(action),
                              bytes.data(), static_cast<unsigned>(bytes.size()));
                    difuzz::Fail("an absent component was edited", what);
                } catch (const DIE&) {
                }
                break;
            }
            sc.Modify(i, static_cast<DIStringComponents::modify_action>(action), bytes.data(),
                      static_cast<unsigned>(bytes.size()));
            const unsigned s = m.start[i], len = m.length[i];
            unsigned at = s, removed = 0, copyAt = 0, next = len + bytes.size();
            if (action == DIStringComponents::append) {
                at = s + len;
                copyAt = len;
            } else if (action == DIStringComponents::replace) {
                removed = len;
                next = static_cast<unsigned>(bytes.size());
            }
            m.text.replace(at, removed, bytes);
            if (m.copies.count(i)) {
                std::string& copy = m.copies[i];
                const unsigned held = static_cast<unsigned>(copy.size());
                copy.replace(copyAt < held ? copyAt : held, removed < held ? removed : held, bytes);
            }
            for (unsigned k = i + 1; k < m.start.size(); ++k)
                if (m.start[k] != kNone)
                    m.start[k] += next - len;
            m.length[i] = next;
            break;
        }
        case 3:
            CheckValue(sc, m, i, what);
            break;
        case 4: { // shorten or lengthen one range in place, keeping the invariant
            const unsigned len = in.Byte() % 6;
            if (m.start[i] == kNone)
                break;
            const unsigned old = m.length[i];
            m.length[i] = len;
            if (m.Valid()) {
                sc.Length(i, len);
            } else {
                m.length[i] = old;
            }
            break;
        }
        case 5: { // any range: Validate must say whether the table holds
            const unsigned start = in.Byte() % 24, len = in.Byte() % 24;
            sc.Set(i, start, len);
            const unsigned oldStart = m.start[i], oldLength = m.length[i];
            m.start[i] = start;
            m.length[i] = len;
            bool threw = false;
            try {
                sc.Validate();
            } catch (const DIE& e) {
                threw = true;
                DIFUZZ_CHECK(e.Reason() == 0, what);
            }
            DIFUZZ_CHECK(threw == !m.Valid(), what);
            sc.Set(i, oldStart, oldLength);
            m.start[i] = oldStart;
            m.length[i] = oldLength;
            break;
        }
        case 6: { // a new text: copies dropped, Validate decides
            const std::string text = in.Bytes(in.Byte() % 24);
            m.text = text;
            m.copies.clear();
            bool threw = false;
            try {
                sc.String(RWCString(text.data(), static_cast<unsigned>(text.size())));
            } catch (const DIE&) {
                threw = true;
            }
            DIFUZZ_CHECK(threw == !m.Valid(), what);
            if (threw) {
                m.Initialize(static_cast<unsigned>(m.start.size()));
                sc.Initialize(sc.Components());
            }
            break;
        }
        case 7: { // copies evolve apart; what the source handed out stays valid
            const char* before = m.start[i] != kNone ? sc.Value(i) : nullptr;
            if (before && !m.copies.count(i))
                CheckValue(sc, m, i, what);
            DIStringComponents copy(sc);
            Same(copy, m, what + " (copy)");
            if (before)
                DIFUZZ_CHECK(std::string(before) == std::string(m.copies[i].c_str()), what);
            copy.Reset();
            DIStringComponents assigned;
            assigned = sc;
            sc = assigned;
            break;
        }
        default:
            if (in.Byte() % 2) {
                sc.Reset();
                m.text.clear();
            } else {
                sc.Initialize(sc.Components());
            }
            m.Initialize(static_cast<unsigned>(m.start.size()));
            break;
        }
        Same(sc, m, what);
        for (const auto& held : m.copies) {
            Model probe = m;
            CheckValue(sc, probe, held.first, what + " (held copy)");
        }
    }
    return 0;
}
