// The environment a child process gets when the caller changes it: a copy
// of this process's block, entry by entry, that names are set in and
// removed from (compared without case, as the system compares them), and
// written back as the block CreateProcessW takes, sorted as the system
// requires. The entries of the per-drive directories ("=C:=C:\dir") are
// kept as they are.
#pragma once

#include <string>
#include <vector>

namespace di::detail {

class ChildEnvironment {
public:
    /// A copy of this process's environment.
    ChildEnvironment();

    /// Sets name (not empty, no '=') to value, in place of any entry of that name.
    void Set(const std::wstring& name, const std::wstring& value);
    /// Removes the entry of name, if there is one.
    void Remove(const std::wstring& name);
    /// Removes every entry.
    void Clear() { entries_.clear(); }
    /// The value of name; false when there is no such entry.
    bool Find(const std::wstring& name, std::wstring& value) const;
    /// The block for CreateProcessW (CREATE_UNICODE_ENVIRONMENT): the
    /// entries sorted by name without case, each ended by a NUL, then a NUL.
    std::wstring Block() const;

private:
    std::vector<std::wstring> entries_;
};

/// The name of an entry "NAME=value": up to the first '=' after its first
/// character (so "=C:" is the name of "=C:=C:\dir").
std::wstring EntryName(const std::wstring& entry);

} // namespace di::detail
