// DIRegKeyWatch watches one registry key, and optionally every key below
// it, for the kinds of change its caller names, so that a program reloads
// its settings when they change instead of polling them.
//
// Wait() returns when a change happened since the watch was armed or last
// returned, and arms the watch again before it returns: a change made while
// the caller reads the key is reported by the next Wait. Changes may be
// coalesced (1,000 writes can end one Wait), never missed. A watched key
// that is deleted is reported once as deleted and stays so (Wait returns
// `deleted` at once), never as a stream of changes, also when a key of the
// same path is made again: Reopen() then watches the new key. Where the key has a parent below the
// given key, the parent is watched for removed subkeys too, so that the
// deletion is seen on systems that do not signal it to the key's own
// watchers (Wine); a watch of the given key itself relies on the system.
//
// The registration outlives the thread that armed it: where the system has
// no thread-agnostic registration (before Windows 8), the watch is armed
// on a thread of the system's pool that never ends, so the end of a
// caller's thread is never reported as a change.
//
// Handles() are what DIWaitAny and DIWaitAll wait on for it. Failures
// throw DIRegKeyE carrying the system's status (Status()). The object owns
// its key handles and events and closes them once; it is neither copied
// nor moved. One object is used by one thread at a time.
//
// On POSIX systems the store counts, for each key, the changes to its
// values and to its subkeys, and every process that commits a change wakes
// the store's watchers (a futex word in a file beside the store): a watch
// compares the counts of its key (or its whole tree) with those it noted
// when armed. attributes and security never change there (a key's class
// text is fixed, and the stores keep no security descriptors), so a watch
// of those alone never fires. A watch has one handle, an object of the
// library's handle table, signalled while a change is pending.
//
// Example: examples/watch/main.cpp
#pragma once

#include "di/DIExport.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyE.h"
#include "di/RWCString.h"

#include "di/DIWin32Types.h"

class DI_API DIRegKeyWatch {
public:
    /// The kinds of change to watch, combined with |: the values of the
    /// system's REG_NOTIFY_CHANGE_* filters.
    enum change : unsigned long {
        subkeys = 0x1,    ///< a subkey added or removed (REG_NOTIFY_CHANGE_NAME)
        attributes = 0x2, ///< a key's attributes (REG_NOTIFY_CHANGE_ATTRIBUTES)
        values = 0x4,     ///< a value written or deleted (REG_NOTIFY_CHANGE_LAST_SET)
        security = 0x8,   ///< a key's security descriptor (REG_NOTIFY_CHANGE_SECURITY)
        all_changes = 0xF ///< all four
    };
    /// Whether the keys below the watched one are watched too.
    enum scope : int { key_only, whole_tree };
    /// What Wait() and Reopen() report.
    enum outcome : int {
        timed_out = 0, ///< nothing changed within the timeout
        changed = 1,   ///< the key (or its tree) changed; the watch is armed again
        deleted = 2    ///< the watched key was deleted; the watch is no longer armed
    };

    /// Watches subkey (a path below parent, up to its first NUL; "" for
    /// parent itself) for the changes named, in the registry view given
    /// (KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0; other bits are ignored), and
    /// arms the watch; the key is opened with KEY_NOTIFY | KEY_QUERY_VALUE
    /// (the second to tell a deleted key). Throws DIRegKeyE:
    /// invalid_subkey_name (no such key), access_denied, invalid_parent_key
    /// (parent holds no key); reason -1 for another status (an empty or
    /// unknown filter gives 87). Nothing stays open after a throw.
    DIRegKeyWatch(const DIRegKey& parent, const RWCString& subkey, unsigned long changes,
                  scope tree, int view);
    DIRegKeyWatch(const DIRegKeyWatch&) = delete;
    DIRegKeyWatch& operator=(const DIRegKeyWatch&) = delete;
    /// Closes the key handles and events; never throws.
    ~DIRegKeyWatch();

    /// Waits at most timeout ms (0xFFFFFFFF: no limit) for a change:
    /// `changed` (armed again before it returns), `timed_out`, or
    /// `deleted` (at once, every time, once the key was found deleted).
    /// Throws DIRegKeyE with the system's status when the wait or the
    /// re-arming fails for any reason but the key's deletion; the change
    /// stays pending, so the next Wait reports it and tries again.
    int Wait(unsigned long timeout);
    /// Opens the key's path again and arms the watch on it: `changed` when
    /// the key exists (the watch now reports its changes), `deleted` when it
    /// does not (nothing changes). Throws DIRegKeyE as the constructor for
    /// any other failure; the watch then stays as it was.
    int Reopen();
    /// 1 once the watched key was found deleted (until Reopen succeeds).
    int Deleted() const { return deleted_; }

    /// The events DIWaitAny and DIWaitAll wait on for this watch (count 1
    /// or 2): still owned here. A set one means Wait(0) has news.
    const HANDLE* Handles() const { return events_; }
    int HandleCount() const { return parentKey_ ? 2 : 1; }
    /// Whether the system registers thread-agnostically: 1, 0 when watches
    /// arm on a pool thread that never ends (before Windows 8), -1 before
    /// the process armed its first watch. On POSIX systems always 1.
    static int ThreadAgnostic();

private:
    /// Opens the key and its parent and arms both, in place of what is held
    /// (kept on failure); the system's status.
    long Open();
    void Close();
    int MarkDeleted();
    // DIWaitAny and DIWaitAll hand on the event they found set.
    friend class DIWaitSet;

    /// Re-arms after the event at which (0 the key's, 1 the parent's) was
    /// found set by a wait that reports the lowest set one: the outcome, or
    /// -1 when only the parent changed and the key is still there.
    int Collect(int which);

    DIRegKey parent_;
    RWCString subkey_;
    unsigned long changes_;
    int tree_;
    int view_;
    HKEY key_ = nullptr;
    HKEY parentKey_ = nullptr;
    HANDLE events_[2] = {nullptr, nullptr}; // the key's, then the parent's
    int deleted_ = 0;
};
