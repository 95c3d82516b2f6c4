/*
 * Holds an environment as a list of strings copied once from environ, so later changes touch the
 * copy and not this process. Set, Remove and Find match entries through IsOf, which wants the
 * whole name to agree. Set leaves one entry of its name, and Find answers with the first match.
 */
#include "posix/process/ChildEnvironment.h"

#include <algorithm>

extern char** environ;

namespace di::detail {

namespace {

// Whether entry "NAME=value" (or "NAME" without a value) is of name.
bool IsOf(const std::string& entry, const std::string& name) {
    // The character after the prefix decides: for PATH, "PATH=/bin" and a bare "PATH" match, but
    // "PATHX=1" has X at index 4 and does not.
    return entry.compare(0, name.size(), name) == 0 &&
           (entry.size() == name.size() || entry[name.size()] == '=');
}

} // namespace

ChildEnvironment::ChildEnvironment() {
    for (char** entry = environ; entry && *entry; ++entry)
        entries_.emplace_back(*entry);
}

void ChildEnvironment::Set(const std::string& name, const std::string& value) {
    const std::string entry = name + "=" + value;
    bool placed = false;
    for (std::string& existing : entries_) {
        if (IsOf(existing, name)) {
            existing = entry;
            placed = true;
            break;
        }
    }
    if (!placed) {
        entries_.push_back(entry);
        return;
    }
    // environ may hold a name twice; the child sees the one set here only.
    auto first = std::find_if(entries_.begin(), entries_.end(),
                              [&](const std::string& e) { return IsOf(e, name); });
    // Starts one past the entry just written, so that one survives and only later duplicates go.
    entries_.erase(std::remove_if(first + 1, entries_.end(),
                                  [&](const std::string& e) { return IsOf(e, name); }),
                   entries_.end());
}

void ChildEnvironment::Remove(const std::string& name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const std::string& e) { return IsOf(e, name); }),
                   entries_.end());
}

bool ChildEnvironment::Find(const std::string& name, std::string& value) const {
    for (const std::string& entry : entries_) {
        if (IsOf(entry, name)) {
            // With "PATH=/bin" and PATH, 9 > 4 and the value starts at index 5; a bare "PATH"
            // gives an empty value yet counts as found.
            value = entry.size() > name.size() ? entry.substr(name.size() + 1) : std::string();
            return true;
        }
    }
    return false;
}

} // namespace di::detail
