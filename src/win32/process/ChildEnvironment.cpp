#include "win32/process/ChildEnvironment.h"

#include "internal/UniqueResource.h"
#include "internal/Win32Handles.h"

#include <windows.h>

#include <algorithm>

namespace di::detail {

namespace {

struct EnvironmentStringsTraits {
    using pointer = wchar_t*;
    using ErrorKeeper = LastErrorKeeper;
    static wchar_t* Invalid() noexcept { return nullptr; }
    static bool IsValid(wchar_t* block) noexcept { return block != nullptr; }
    static bool Close(wchar_t* block) noexcept { return FreeEnvironmentStringsW(block) != 0; }
};

// Ordinal comparison without case, as the system orders and matches names.
int CompareNames(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

} // namespace

std::wstring EntryName(const std::wstring& entry) {
    const std::wstring::size_type end = entry.find(L'=', 1);
    return entry.substr(0, end);
}

ChildEnvironment::ChildEnvironment() {
    const UniqueResource<EnvironmentStringsTraits> block(GetEnvironmentStringsW());
    if (!block)
        return;
    for (const wchar_t* entry = block.Get(); *entry;) {
        const std::wstring text(entry);
        entries_.push_back(text);
        entry += text.size() + 1;
    }
}

void ChildEnvironment::Set(const std::wstring& name, const std::wstring& value) {
    const std::wstring entry = name + L"=" + value;
    for (std::wstring& existing : entries_) {
        if (CompareNames(EntryName(existing), name) == CSTR_EQUAL) {
            existing = entry;
            return;
        }
    }
    entries_.push_back(entry);
}

void ChildEnvironment::Remove(const std::wstring& name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&name](const std::wstring& entry) {
                                      return CompareNames(EntryName(entry), name) == CSTR_EQUAL;
                                  }),
                   entries_.end());
}

bool ChildEnvironment::Find(const std::wstring& name, std::wstring& value) const {
    for (const std::wstring& entry : entries_) {
        const std::wstring entryName = EntryName(entry);
        if (CompareNames(entryName, name) == CSTR_EQUAL) {
            value = entry.size() > entryName.size() ? entry.substr(entryName.size() + 1) : L"";
            return true;
        }
    }
    return false;
}

std::wstring ChildEnvironment::Block() const {
    std::vector<const std::wstring*> sorted;
    for (const std::wstring& entry : entries_)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::wstring* a, const std::wstring* b) {
                         return CompareNames(EntryName(*a), EntryName(*b)) == CSTR_LESS_THAN;
                     });
    std::wstring block;
    for (const std::wstring* entry : sorted) {
        block += *entry;
        block += L'\0';
    }
    // An empty block is two NULs; any other ends in one more.
    if (block.empty())
        block += L'\0';
    block += L'\0';
    return block;
}

} // namespace di::detail
