#include "di/DIReplace.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using State = std::uint32_t; // from is no longer than the text, whose length is unsigned

// Knuth-Morris-Pratt matching of from: the state is how many characters of
// from the text read so far ends with, and each step costs a constant on
// average, so no search costs more than the text's length (a plain search
// can compare most of from at every position).
class Matcher {
public:
    explicit Matcher(const std::string& from) : from_(from), fail_(from.size()) {
        // fail_[i]: the longest proper border of from's first i + 1 characters.
        for (std::size_t i = 1, k = 0; i < from.size(); ++i) {
            while (k > 0 && from[i] != from[k])
                k = fail_[k - 1];
            if (from[i] == from[k])
                ++k;
            fail_[i] = static_cast<State>(k);
        }
    }

    std::size_t Length() const { return from_.size(); }

    // The state after reading c in state q (q below from's length).
    State Step(State q, char c) const {
        while (q > 0 && from_[q] != c)
            q = fail_[q - 1];
        return from_[q] == c ? q + 1 : 0;
    }

    // The first occurrence in s at or after start, or npos.
    std::size_t Find(const std::string& s, std::size_t start) const {
        State q = 0;
        for (std::size_t i = start; i < s.size(); ++i) {
            q = Step(q, s[i]);
            if (q == from_.size())
                return i + 1 - from_.size();
        }
        return std::string::npos;
    }

private:
    const std::string& from_;
    std::vector<State> fail_;
};

// Every occurrence of from in text, left to right, replaced once; the text
// put in is not searched again.
std::string ReplaceOnePass(const Matcher& from, const std::string& to, const std::string& text) {
    std::string out;
    std::string::size_type p = 0;
    for (;;) {
        const std::string::size_type q = from.Find(text, p);
        if (q == std::string::npos)
            break;
        out.append(text, p, q - p);
        out.append(to);
        p = q + from.Length();
    }
    out.append(text, p, std::string::npos);
    return out;
}

// 16 * (text + to) + 2^20, or the largest size when that does not fit.
std::size_t GrowthLimit(std::size_t text, std::size_t to) {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    const std::size_t base = static_cast<std::size_t>(1) << 20;
    if (text > most - to || text + to > (most - base) / 16)
        return most;
    return 16 * (text + to) + base;
}

// The repeated replacement: always the leftmost occurrence of the current
// text. Characters are read, one at a time, from what is still to read (the
// rest of the text, and in front of it the copies of to that replacements
// put back) and written out. What is written out never holds an occurrence,
// so when it ends in from, that is the leftmost occurrence of the whole
// text: it is removed and to is read next, again together with what comes
// before it.
//
// The matching automaton runs over what is written out, and each character
// written out keeps the automaton's state after it, so a removal only drops
// characters and the state comes back with them. The failure walks cost no
// more than the characters written plus those removed, so each character
// read costs a constant on average. Reading a copy of to (or the rest of
// one) again from a state it was read from before is looked up, not done
// again, so a cascade that puts to back again and again costs a constant per
// replacement: what is written out is a list of runs of the text, of to
// (with the states looked up) and of characters kept one by one (a short
// copy of to is read so, at a cost bounded by its length). The states
// looked up are kept up to as many as the text has characters, plus 2^20;
// past that, to is read one character at a time.
class Replacer {
public:
    // Copies of to (or rests of one) up to this long are read character by
    // character rather than looked up.
    static constexpr std::size_t kShortRead = 4;

    Replacer(const Matcher& from, const std::string& to, const std::string& text, std::size_t limit)
        : from_(from), to_(to), text_(text), limit_(limit), textStates_(text.size()),
          reads_(from.Length()), budget_(text.size() + (static_cast<std::size_t>(1) << 20)) {}

    // False when the work passes the limit.
    bool Run(std::string& out) {
        for (;;) {
            if (!pending_.empty()) {
                if (!ReadTo())
                    return false;
            } else if (next_ < text_.size()) {
                if (!ReadText())
                    return false;
            } else {
                break;
            }
        }
        out.clear();
        for (const Piece& p : written_)
            out.append(Chars(p), p.length);
        return true;
    }

private:
    // The states of a copy of to (or of its rest from some position on) read
    // from one state: one per character up to the one that completes an
    // occurrence (matchAt, a position in to), or all of them.
    struct ToRead {
        std::vector<State> states;
        std::size_t matchAt;
    };

    enum Kind { of_text, of_to, kept };
    struct Piece {
        Kind kind;
        std::size_t at;     // where its characters begin: in the text, in to or in kept_
        std::size_t length; // how many
        const ToRead* read; // of_to: their states
    };

    const char* Chars(const Piece& p) const {
        if (p.kind == of_text)
            return text_.data() + p.at;
        if (p.kind == of_to)
            return to_.data() + p.at;
        return kept_.data() + p.at;
    }

    // The automaton's state after what is written out.
    State Last() const {
        if (written_.empty())
            return 0;
        const Piece& p = written_.back();
        if (p.kind == of_text)
            return textStates_[p.at + p.length - 1];
        if (p.kind == of_to)
            return p.read->states[p.length - 1];
        return keptStates_[p.at + p.length - 1];
    }

    void PushPending(std::size_t from) {
        if (!pending_.empty() && pending_.back().from == from)
            ++pending_.back().count;
        else
            pending_.push_back(Pending{from, 1});
    }

    std::size_t PopPending() {
        const std::size_t from = pending_.back().from;
        if (--pending_.back().count == 0)
            pending_.pop_back();
        return from;
    }

    // The characters still to read: copies of to and the rest of the text.
    std::size_t Waiting() const { return pendingLength_ + (text_.size() - next_); }

    bool Count(std::size_t characters) {
        work_ += characters;
        return work_ <= limit_;
    }

    // Removes the last n characters written out.
    void Drop(std::size_t n) {
        while (n > 0) {
            Piece& p = written_.back();
            const std::size_t take = n < p.length ? n : p.length;
            p.length -= take;
            n -= take;
            if (p.kind == kept) {
                kept_.resize(p.at + p.length);
                keptStates_.resize(p.at + p.length);
            }
            if (p.length == 0)
                written_.pop_back();
        }
    }

    // The occurrence that c completes: n - 1 characters written out and c
    // go, and to is read next.
    bool Replace() {
        Drop(from_.Length() - 1);
        if (to_.empty())
            return true;
        PushPending(0);
        pendingLength_ += to_.size();
        return Waiting() <= limit_;
    }

    bool ReadText() {
        const std::size_t i = next_++;
        if (!Count(1))
            return false;
        const State q = from_.Step(Last(), text_[i]);
        if (q == from_.Length())
            return Replace();
        textStates_[i] = q;
        if (!written_.empty() && written_.back().kind == of_text &&
            written_.back().at + written_.back().length == i)
            ++written_.back().length;
        else
            written_.push_back(Piece{of_text, i, 1, nullptr});
        return true;
    }

    // Reads the copy of to (or what is left of it) that comes next.
    bool ReadTo() {
        const std::size_t from = PopPending();
        pendingLength_ -= to_.size() - from;
        // A short run is read character by character into the kept run,
        // which costs no more than looking it up and keeps what is written
        // out in one piece, not one piece per copy.
        const ToRead* read = to_.size() - from > kShortRead ? Look(Last(), from) : nullptr;
        if (read) {
            const std::size_t end = read->matchAt == std::string::npos ? to_.size() : read->matchAt;
            if (end > from)
                written_.push_back(Piece{of_to, from, end - from, read});
            if (!Count(end - from))
                return false;
            if (read->matchAt == std::string::npos)
                return true;
            return Rest(read->matchAt + 1) && Count(1) && Replace();
        }
        for (std::size_t i = from; i < to_.size(); ++i) {
            if (!Count(1))
                return false;
            const State q = from_.Step(Last(), to_[i]);
            if (q == from_.Length())
                return Rest(i + 1) && Replace();
            if (written_.empty() || written_.back().kind != kept)
                written_.push_back(Piece{kept, kept_.size(), 0, nullptr});
            kept_.push_back(to_[i]);
            keptStates_.push_back(q);
            ++written_.back().length;
        }
        return true;
    }

    // What is left of a copy of to after an occurrence it completed at
    // position from - 1: read after the to that replaces the occurrence.
    bool Rest(std::size_t from) {
        if (from == to_.size())
            return true;
        PushPending(from);
        pendingLength_ += to_.size() - from;
        return Waiting() <= limit_;
    }

    // How to reads from state s, worked out once per state while the
    // states kept stay within the budget (null beyond it).
    const ToRead* Look(State s, std::size_t from) {
        // A copy of to from its start is the common case: a slot per state.
        const std::uint64_t key = (std::uint64_t(from) << 32) | s;
        if ((std::uint64_t(from) >> 32) != 0)
            return nullptr;
        std::unique_ptr<ToRead>& slot = from == 0 ? reads_[s] : restReads_[key];
        if (slot)
            return slot.get();
        if (to_.size() - from > budget_ - stored_)
            return nullptr;
        std::unique_ptr<ToRead> read(new ToRead{{}, std::string::npos});
        read->states.reserve(to_.size() - from);
        State q = s;
        for (std::size_t i = from; i < to_.size(); ++i) {
            q = from_.Step(q, to_[i]);
            if (q == from_.Length()) {
                read->matchAt = i;
                break;
            }
            read->states.push_back(q);
        }
        stored_ += to_.size() - from;
        slot = std::move(read);
        return slot.get();
    }

    const Matcher& from_;
    const std::string& to_;
    const std::string& text_;
    const std::size_t limit_;
    std::vector<State> textStates_; // the state after each text character written out
    std::vector<Piece> written_;
    std::string kept_;              // characters of to written out one by one
    std::vector<State> keptStates_; // and their states
    // Copies of to still to read, the next last: where each begins, with
    // runs of equal ones counted once (a cascade can leave one per
    // replacement).
    struct Pending {
        std::size_t from;
        std::size_t count;
    };
    std::vector<Pending> pending_;
    std::size_t pendingLength_ = 0;              // their characters
    std::size_t next_ = 0;                       // the next text character to read
    std::size_t work_ = 0;                       // characters read
    std::vector<std::unique_ptr<ToRead>> reads_; // to from its start, by the state read from
    std::unordered_map<std::uint64_t, std::unique_ptr<ToRead>> restReads_; // the rest of a to
    const std::size_t budget_; // how many looked-up states may be kept
    std::size_t stored_ = 0;
};

void Replace(const std::string& search, const char* to, RWCString& text) {
    if (search.empty())
        return;
    const Matcher from(search);
    const std::string into(to ? to : "");
    const std::string& original = text.std();
    if (from.Find(original, 0) == std::string::npos)
        return;
    std::string result;
    if (from.Find(into, 0) != std::string::npos) {
        result = ReplaceOnePass(from, into, original);
    } else {
        // Each replacement by a shorter text shortens the text, so that
        // always ends; one by a text as long or longer may never end.
        const std::size_t limit = into.size() < from.Length()
                                      ? std::numeric_limits<std::size_t>::max()
                                      : GrowthLimit(original.size(), into.size());
        if (!Replacer(from, into, original, limit).Run(result))
            result = ReplaceOnePass(from, into, original);
    }
    text = RWCString(std::move(result));
}

} // namespace

void DIReplace(const char* from, const char* to, RWCString& text) {
    Replace(std::string(from ? from : ""), to, text);
}

void DIReplace(const char* from, const char* to, RWCString& text, char open, char close) {
    std::string search(1, open);
    search += from ? from : "";
    search += close;
    Replace(search, to, text);
}
