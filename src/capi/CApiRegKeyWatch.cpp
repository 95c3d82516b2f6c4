// Registry watches for the C interface: a handle holds one DIRegKeyWatch,
// made over a key of a di_regkey handle (the watch keeps its own copy of
// that key, so the key handle may be closed).
#include "capi/CApiHandles.h"

#include "di/DIRegKey.h"
#include "di/DIRegKeyWatch.h"
#include "di/RWCString.h"

using namespace di::capi;

namespace {

// Every outcome other than DIRegKeyWatch::deleted becomes DI_WATCH_CHANGED, timed_out included, so
// a caller that can get timed_out has to sort it out first, as di_regkey_watch_wait does.
int OutcomeOf(int outcome) {
    return outcome == DIRegKeyWatch::deleted ? DI_WATCH_DELETED : DI_WATCH_CHANGED;
}

} // namespace

extern "C" {

// The key handle is looked up before the other arguments are checked, so a stale handle is
// reported even when subkey is bad too. *watch is written only once the watch has been made and
// added to the table.
di_status DI_CALL di_regkey_watch_open(di_regkey key, const char* subkey, uint32_t changes,
                                       int tree, uint32_t view, di_regkey_watch* watch) {
    return RunOn<DIRegKey>(key, Kind::regkey, [&](DIRegKey& parent) -> di_status {
        if (di_status s = RequireText(subkey, "The subkey"); s != DI_OK)
            return s;
        if (di_status s = RequirePointer(watch, "watch"); s != DI_OK)
            return s;
        // At least one change must be asked for, and no bit outside DI_REG_CHANGE_ALL may be set:
        // 0 fails the first test, a valid flag joined with an unknown bit the second.
        if (changes == 0 || (changes & ~DI_REG_CHANGE_ALL) != 0)
            return Fail(DI_E_INVALID_ARGUMENT,
                        "The changes to watch are one or more of DI_REG_CHANGE_...");
        if (view != 0 && view != DI_KEY_WOW64_32KEY && view != DI_KEY_WOW64_64KEY)
            return Fail(DI_E_INVALID_ARGUMENT,
                        "The view is 0, DI_KEY_WOW64_32KEY or DI_KEY_WOW64_64KEY");
        return MakeHandle<DIRegKeyWatch>(Kind::regkey_watch, watch, parent, RWCString(subkey),
                                         static_cast<unsigned long>(changes),
                                         tree != 0 ? DIRegKeyWatch::whole_tree
                                                   : DIRegKeyWatch::key_only,
                                         static_cast<int>(view));
    });
}

// The call can block for as long as timeout allows. RunOn holds the object meanwhile, so closing
// the handle from another thread neither ends this wait nor destroys the watch under it.
di_status DI_CALL di_regkey_watch_wait(di_regkey_watch watch, uint32_t timeout, int* outcome) {
    return RunOn<DIRegKeyWatch>(watch, Kind::regkey_watch, [&](DIRegKeyWatch& watch) -> di_status {
        if (di_status s = RequirePointer(outcome, "outcome"); s != DI_OK)
            return s;
        const int got = watch.Wait(timeout);
        // A timeout is a status and not an outcome: it returns here, before OutcomeOf could turn
        // it into a change, and leaves *outcome as it was.
        if (got == DIRegKeyWatch::timed_out)
            return Fail(DI_E_TIMEOUT, "The key did not change in time");
        *outcome = OutcomeOf(got);
        return DI_OK;
    });
}

// The pointer is checked before Reopen is called, so a null outcome fails without touching the
// watch.
di_status DI_CALL di_regkey_watch_reopen(di_regkey_watch watch, int* outcome) {
    return RunOn<DIRegKeyWatch>(watch, Kind::regkey_watch, [&](DIRegKeyWatch& watch) -> di_status {
        if (di_status s = RequirePointer(outcome, "outcome"); s != DI_OK)
            return s;
        *outcome = OutcomeOf(watch.Reopen());
        return DI_OK;
    });
}

// A deleted key is an answer and not a failure: the status is DI_OK either way, and *deleted is
// exactly 1 or 0.
di_status DI_CALL di_regkey_watch_deleted(di_regkey_watch watch, int* deleted) {
    return RunOn<DIRegKeyWatch>(watch, Kind::regkey_watch, [&](DIRegKeyWatch& watch) -> di_status {
        if (di_status s = RequirePointer(deleted, "deleted"); s != DI_OK)
            return s;
        *deleted = watch.Deleted() ? 1 : 0;
        return DI_OK;
    });
}

di_status DI_CALL di_regkey_watch_close(di_regkey_watch watch) {
    return Close(watch, Kind::regkey_watch);
}

} // extern "C"
