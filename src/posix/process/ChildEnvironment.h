// The environment a child process gets when the caller changes it: a copy
// of this process's environ, entry by entry, in its order, that names are
// set in (in place, or added at the end) and removed from, compared byte
// for byte as POSIX names are, then handed to the child as its envp.
#pragma once

#include <string>
#include <vector>

namespace di::detail {

class ChildEnvironment {
public:
    /// A copy of this process's environment.
    ChildEnvironment();

    /// Sets name (not empty, no '=') to value, in place of any entry of that name.
    void Set(const std::string& name, const std::string& value);
    /// Removes every entry of name.
    void Remove(const std::string& name);
    /// Removes every entry.
    void Clear() { entries_.clear(); }
    /// The value of name; false when there is no such entry.
    bool Find(const std::string& name, std::string& value) const;
    /// The entries "NAME=value", in order.
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

} // namespace di::detail
