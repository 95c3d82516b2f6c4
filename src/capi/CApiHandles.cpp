// The handle table: numbers handed out in order (never 0, never reused),
// each with its kind and object, under one lock.
#include "capi/CApiHandles.h"

#include <mutex>
#include <unordered_map>

namespace di::capi {
namespace {

struct Entry {
    Kind kind;
    std::shared_ptr<Object> object;
};

struct Table {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Entry> entries;
    // Handles step by 16 from an odd start, so that no small integer and no
    // aligned address is one.
    std::uintptr_t next = 0x10001;
};

Table& TheTable() {
    static Table table;
    return table;
}

di_status Missing() noexcept {
    return Fail(DI_E_INVALID_HANDLE, "The handle is null, closed or unknown");
}

di_status OtherKind() noexcept {
    return Fail(DI_E_WRONG_HANDLE_KIND, "The handle is of another kind");
}

} // namespace

std::uintptr_t AddHandle(Kind kind, std::shared_ptr<Object> object) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    const std::uintptr_t handle = table.next;
    table.entries.emplace(handle, Entry{kind, std::move(object)});
    table.next += 16;
    if (table.next < 16) // wrapped: start again above the small numbers
        table.next = 0x10001;
    return handle;
}

di_status FindHandle(std::uintptr_t handle, Kind kind, std::shared_ptr<Object>& out) noexcept {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.entries.find(handle);
    if (found == table.entries.end())
        return Missing();
    if (found->second.kind != kind)
        return OtherKind();
    out = found->second.object;
    return DI_OK;
}

di_status FindHandleAnyKind(std::uintptr_t handle, Kind& kind,
                            std::shared_ptr<Object>& out) noexcept {
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    const auto found = table.entries.find(handle);
    if (found == table.entries.end())
        return Missing();
    kind = found->second.kind;
    out = found->second.object;
    return DI_OK;
}

di_status RemoveHandle(std::uintptr_t handle, Kind kind) noexcept {
    std::shared_ptr<Object> object;
    {
        Table& table = TheTable();
        std::lock_guard<std::mutex> hold(table.lock);
        const auto found = table.entries.find(handle);
        if (found == table.entries.end())
            return Missing();
        if (found->second.kind != kind)
            return OtherKind();
        object = std::move(found->second.object);
        table.entries.erase(found);
    }
    // The object goes here, outside the lock (unless a call still holds it).
    object.reset();
    return DI_OK;
}

} // namespace di::capi

extern "C" size_t DI_CALL di_open_handles(void) {
    di::capi::Table& table = di::capi::TheTable();
    std::lock_guard<std::mutex> hold(table.lock);
    return table.entries.size();
}
