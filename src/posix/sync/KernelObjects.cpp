/*
 * Builds mutexes, semaphores and events on state in shared memory and gives them out as handles.
 * The create functions pass CreateShared an Init function for the state and a Make function for
 * the object around its region; FromShared turns the outcome into a handle, and ObjectOf leads
 * from a handle back to the object. A wait takes an object through TryTake; when that fails,
 * BeforeSleep names the futex word to sleep on and the value it must still hold, and AfterSleep
 * clears the word. GiveBack undoes a take. Semaphores and events change their state first and move
 * their generation on afterwards, so a sleeper woken by the generation finds the new state.
 */
#include "posix/sync/KernelObjects.h"

#include "internal/posix/Futex.h"

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include <linux/futex.h>
#include <pthread.h>
#include <unistd.h>

namespace di::detail {

namespace {

// ---- Mutex --------------------------------------------------------------

struct MutexState {
    pthread_mutex_t mutex;
    /// Set when a wait for all gave back an abandoned mutex it had taken:
    /// the next owner is told instead.
    std::atomic<std::uint32_t> abandonedMark;
};
static_assert(sizeof(MutexState) <= kSharedObjectSize - kSharedStateOffset, "fits its page");

// values points to a bool that asks for initial ownership. The lock for it is taken here, by the
// creating thread, and a failed lock counts as a failed init.
bool InitMutex(void* memory, const void* values) {
    auto* state = new (memory) MutexState;
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    // The && chain stops at the first call that fails, so pthread_mutex_init runs only with all
    // three attributes in place. Without the robust one, a dead owner would leave the waiters
    // blocked instead of giving EOWNERDEAD.
    const bool made = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                      pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                      pthread_mutex_init(&state->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    state->abandonedMark.store(0, std::memory_order_relaxed);
    if (made && *static_cast<const bool*>(values))
        return pthread_mutex_lock(&state->mutex) == 0;
    return made;
}

// Drops the ownership InitMutex may have taken. On a mutex made without an owner the unlock just
// returns an error, which is ignored, as a robust or recursive mutex checks its owner.
void UndoMutex(void* memory) {
    pthread_mutex_unlock(&static_cast<MutexState*>(memory)->mutex);
}

class MutexObject final : public SharedWaitable {
public:
    explicit MutexObject(Region&& region) noexcept
        : SharedWaitable(WaitableKind::mutex, std::move(region)) {}

    // When the allocation fails, this returns null without running the constructor, so region has
    // not been moved from and still belongs to the caller.
    static SharedWaitable* Make(Region&& region) {
        return new (std::nothrow) MutexObject(std::move(region));
    }

    Taken TryTake(WaitPoint&) noexcept override { return Result(pthread_mutex_trylock(Mutex())); }

    Taken Wait(unsigned long timeout) noexcept override {
        if (timeout == 0)
            return Result(pthread_mutex_trylock(Mutex()));
        if (timeout == kInfinite)
            return Result(pthread_mutex_lock(Mutex()));
        // A bounded wait tries and sleeps on the mutex's word itself, on
        // CLOCK_MONOTONIC, as a wait on several objects does.
        return SharedWaitable::Wait(timeout);
    }

    // A sleeper sleeps on the mutex's own futex word, with the waiters bit
    // set so that the owner's unlock (or the system, when the owner dies)
    // wakes one sleeper; AfterSleep passes that wake on when this wait does
    // not take the mutex, so that no other sleeper misses it.
    bool BeforeSleep(WaitPoint& point) noexcept override {
#if defined(__GLIBC__)
        // Decides from the lock word whether sleeping makes sense. With owner tid 1234 the word is
        // 0x4D2; the exchange makes it 0x800004D2, and that is the value the sleeper expects. A
        // failed exchange reloads value, so an unlock in between is seen as 0 on the next turn and
        // ends in another try.
        std::atomic<std::uint32_t>* word = LockWord();
        std::uint32_t value = word->load(std::memory_order_seq_cst);
        for (;;) {
            if (value == 0 || (value & FUTEX_OWNER_DIED))
                return false; // free, or its owner died: try again
            if (value & FUTEX_WAITERS)
                break;
            if (word->compare_exchange_weak(value, value | FUTEX_WAITERS,
                                            std::memory_order_seq_cst))
                break;
        }
        point.word = word;
        // After a successful exchange value still holds the word from before it, so the waiters
        // bit has to be added here too; otherwise the futex wait would see a mismatch and return
        // at once.
        point.expected = value | FUTEX_WAITERS;
        // The word lies in memory shared between processes, so the futex must not be a
        // process-private one, or unlocks from other processes would not reach the sleeper.
        point.privateWord = false;
#else
        (void)point; // polled
#endif
        return true;
    }

    void AfterSleep(WaitPoint& point) noexcept override {
        if (point.word)
            FutexWake(point.word, 1, false);
        point.word = nullptr;
    }

    void GiveBack(Taken how) noexcept override {
        // Result has already made the mutex consistent, so a plain unlock would lose the news of
        // the dead owner. The mark is set while the mutex is still held: the next pthread lock
        // returns 0, Result exchanges the mark from 1 to 0 and reports abandoned once.
        if (how == Taken::abandoned)
            State()->abandonedMark.store(1, std::memory_order_relaxed);
        pthread_mutex_unlock(Mutex());
    }

    // Undoes one level of a recursive lock: a thread that took the mutex twice must release it
    // twice before another can have it. A thread that does not own it gets 0.
    int Release() noexcept {
        return pthread_mutex_unlock(Mutex()) == 0 ? 1 : 0;
    }

    ~MutexObject() override {
        // Owned by a live thread of this process: the memory stays mapped,
        // as that thread's robust list runs through it.
        const std::uint32_t value = LockWord()->load(std::memory_order_acquire);
        const std::uint32_t owner = value & FUTEX_TID_MASK;
        if (owner != 0 && !(value & FUTEX_OWNER_DIED)) {
            // The owner tid may belong to another process; then it has no entry under this
            // process's task directory, access fails with ENOENT, and the memory need not stay.
            // Any other failure leaves the question open and is treated as a live thread.
            const std::string task = "/proc/self/task/" + std::to_string(owner);
            if (access(task.c_str(), F_OK) == 0 || errno != ENOENT)
                KeepMapped();
        }
    }

private:
    MutexState* State() const noexcept {
        return static_cast<MutexState*>(SharedWaitable::State());
    }
    pthread_mutex_t* Mutex() const noexcept {
        return &State()->mutex;
    }
    std::atomic<std::uint32_t>* LockWord() const noexcept {
        // glibc's mutex keeps the robust futex word (owner tid, waiters and
        // owner-died bits, the kernel's layout) first.
        return reinterpret_cast<std::atomic<std::uint32_t>*>(&Mutex()->__data.__lock);
    }

    // Turns the result of a pthread lock or trylock into a Taken; apart from EOWNERDEAD, any
    // error, such as EBUSY from a trylock, means not taken.
    Taken Result(int r) noexcept {
        if (r == EOWNERDEAD) {
            // With EOWNERDEAD the caller does own the mutex. Unlocking it without this call would
            // make it permanently unusable, and later locks would fail with ENOTRECOVERABLE.
            pthread_mutex_consistent(Mutex());
            State()->abandonedMark.store(0, std::memory_order_relaxed);
            return Taken::abandoned;
        }
        if (r != 0)
            return Taken::no;
        std::atomic<std::uint32_t>& mark = State()->abandonedMark;
        // Relaxed order is enough because the mark is touched while the mutex is held. The load
        // first spares the usual case, an unset mark, a write to the shared cache line.
        if (mark.load(std::memory_order_relaxed) && mark.exchange(0, std::memory_order_relaxed))
            return Taken::abandoned;
        return Taken::yes;
    }
};

// ---- Semaphore ------------------------------------------------------------

struct SemaphoreState {
    std::atomic<std::int32_t> count;
    std::int32_t maximum;
    std::atomic<std::uint32_t> generation;
};

struct SemaphoreValues {
    long initial;
    long maximum;
};

bool InitSemaphore(void* memory, const void* values) {
    const auto* v = static_cast<const SemaphoreValues*>(values);
    // The range is checked on the long values, before the casts to 32 bits could cut them. Initial
    // 0 with maximum 1 passes; initial 6 with maximum 5, or a maximum of 0, is refused with the
    // memory untouched.
    if (v->maximum <= 0 || v->initial < 0 || v->initial > v->maximum || v->maximum > INT32_MAX)
        return false;
    auto* state = new (memory) SemaphoreState;
    state->count.store(static_cast<std::int32_t>(v->initial), std::memory_order_relaxed);
    state->maximum = static_cast<std::int32_t>(v->maximum);
    state->generation.store(0, std::memory_order_relaxed);
    return true;
}

class SemaphoreObject final : public SharedWaitable {
public:
    explicit SemaphoreObject(Region&& region) noexcept
        : SharedWaitable(WaitableKind::semaphore, std::move(region)) {}

    static SharedWaitable* Make(Region&& region) {
        return new (std::nothrow) SemaphoreObject(std::move(region));
    }

    // The generation must be read before the TryTake that fails. A unit given back between the two
    // then leaves the word different from this value, which BeforeSleep passes to ArmGeneration,
    // so the change can be noticed before sleeping.
    void Snapshot(WaitPoint& point) noexcept override {
        point.generation = State()->generation.load(std::memory_order_seq_cst);
    }

    Taken TryTake(WaitPoint&) noexcept override {
        std::atomic<std::int32_t>& count = State()->count;
        std::int32_t c = count.load(std::memory_order_relaxed);
        // A failed exchange reloads c, so the count cannot go below zero: with one unit and two
        // takers, one changes 1 to 0 and the other reads 0 and leaves with no.
        while (c > 0)
            if (count.compare_exchange_weak(c, c - 1, std::memory_order_acquire))
                return Taken::yes;
        return Taken::no;
    }

    bool BeforeSleep(WaitPoint& point) noexcept override {
        point.word = &State()->generation;
        point.privateWord = false;
        return ArmGeneration(State()->generation, point.generation, point.expected);
    }

    void AfterSleep(WaitPoint& point) noexcept override { point.word = nullptr; }

    // Clamps because the semaphore may have filled up meanwhile: with maximum 1, a wait takes the
    // unit, another thread releases one, and the unit given back here would make 2, so it is
    // dropped.
    void GiveBack(Taken) noexcept override { Add(nullptr, true); }

    /// One unit back: false past the maximum (unless clamp, which drops it).
    bool Add(long* previous, bool clamp = false) noexcept {
        SemaphoreState* state = State();
        std::int32_t c = state->count.load(std::memory_order_relaxed);
        do {
            // At the maximum nothing changes: previous is not written and the generation stays, as
            // there is no new unit to wake anyone for.
            if (c >= state->maximum)
                return clamp;
        } while (!state->count.compare_exchange_weak(c, c + 1, std::memory_order_release));
        if (previous)
            *previous = c;
        BumpGeneration(state->generation, false);
        return true;
    }

private:
    SemaphoreState* State() const noexcept {
        return static_cast<SemaphoreState*>(SharedWaitable::State());
    }
};

// ---- Event -------------------------------------------------------------------

struct EventState {
    std::atomic<std::uint32_t> signalled;
    std::uint32_t manual;
    std::atomic<std::uint32_t> generation;
    /// Pulses: their count times two, plus 1 while an automatic event's
    /// pulse has not released its one waiter yet.
    std::atomic<std::uint32_t> pulse;
};

struct EventValues {
    bool manual;
    bool set;
};

bool InitEvent(void* memory, const void* values) {
    const auto* v = static_cast<const EventValues*>(values);
    auto* state = new (memory) EventState;
    state->signalled.store(v->set ? 1 : 0, std::memory_order_relaxed);
    state->manual = v->manual ? 1 : 0;
    state->generation.store(0, std::memory_order_relaxed);
    state->pulse.store(0, std::memory_order_relaxed);
    return true;
}

class EventObject final : public SharedWaitable {
public:
    explicit EventObject(Region&& region) noexcept
        : SharedWaitable(WaitableKind::event, std::move(region)) {}

    static SharedWaitable* Make(Region&& region) {
        return new (std::nothrow) EventObject(std::move(region));
    }

    // A pulse releases the waits that had begun before it.
    void Begin(WaitPoint& point) noexcept override {
        // Drops the low bit, which is the pending mark, and keeps the pulse count. TryTake
        // compares later counts with this one, so a wait that begins after a pulse is not released
        // by it.
        point.started = State()->pulse.load(std::memory_order_acquire) >> 1;
    }

    void Snapshot(WaitPoint& point) noexcept override {
        point.generation = State()->generation.load(std::memory_order_seq_cst);
    }

    Taken TryTake(WaitPoint& point) noexcept override {
        EventState* state = State();
        if (state->manual) {
            if (state->signalled.load(std::memory_order_acquire))
                return Taken::yes;
            return (state->pulse.load(std::memory_order_acquire) >> 1) != point.started ? Taken::yes
                                                                                        : Taken::no;
        }
        std::uint32_t set = 1;
        if (state->signalled.compare_exchange_strong(set, 0, std::memory_order_acquire))
            return Taken::yes;
        std::uint32_t p = state->pulse.load(std::memory_order_acquire);
        // An automatic event's pulse goes to the one waiter that clears the low bit. With started
        // 2 and p 7 (count 3, pending), the exchange to 6 succeeds for one thread; the others
        // reload 6 and get no. A wait with started 3 leaves the 7 alone.
        while ((p & 1) && (p >> 1) != point.started)
            if (state->pulse.compare_exchange_weak(p, p & ~1u, std::memory_order_acquire))
                return Taken::yes;
        return Taken::no;
    }

    bool BeforeSleep(WaitPoint& point) noexcept override {
        point.word = &State()->generation;
        point.privateWord = false;
        return ArmGeneration(State()->generation, point.generation, point.expected);
    }

    void AfterSleep(WaitPoint& point) noexcept override { point.word = nullptr; }

    // Taking a manual event changed nothing, so there is nothing to undo; an automatic one was
    // reset by the take and is set again, which also wakes sleepers.
    void GiveBack(Taken) noexcept override {
        if (!State()->manual)
            Change(EventChange::set);
    }

    void Change(EventChange change) noexcept {
        EventState* state = State();
        switch (change) {
        case EventChange::set:
            state->signalled.store(1, std::memory_order_release);
            BumpGeneration(state->generation, false);
            break;
        case EventChange::reset:
            // Leaves the generation alone: a reset gives no sleeper anything to take, so waking
            // one would be of no use.
            state->signalled.store(0, std::memory_order_release);
            break;
        case EventChange::pulse: {
            const std::uint32_t p = state->pulse.load(std::memory_order_relaxed);
            // Adds one to the count and clears the pending bit, which is set again for an
            // automatic event. From p 5 (count 2, pending) this gives 6, or 7 when automatic, so
            // unused pulses do not pile up.
            const std::uint32_t next = ((p >> 1) + 1) << 1;
            state->pulse.store(state->manual ? next : next | 1, std::memory_order_release);
            // Must follow the store of the pulse: a waiter whose acquire load sees this 0 then
            // also sees the new pulse count. In the other order it could find the event neither
            // set nor pulsed.
            state->signalled.store(0, std::memory_order_release);
            BumpGeneration(state->generation, false);
            break;
        }
        }
    }

private:
    EventState* State() const noexcept { return static_cast<EventState*>(SharedWaitable::State()); }
};

// Keeps existed and error from the shared result, and makes a handle only when there is an object.
// A handle that cannot be made is reported as lack of memory, even though the object itself was
// made or opened.
KernelResult FromShared(const SharedResult& shared, std::uint32_t access = kAccessAll) {
    KernelResult result;
    result.error = shared.error;
    result.existed = shared.existed;
    if (shared.object) {
        result.handle = MakeHandle(shared.object, access);
        if (!result.handle)
            result.error = kErrorNotEnoughMemory;
    }
    return result;
}

// The kind is what makes the downcast valid, so a caller must pass the kind that belongs to
// Object. A handle without an object and one of another kind both give null.
template <class Object>
Object* ObjectOf(HANDLE handle, WaitableKind kind, std::uint32_t* access = nullptr) {
    Waitable* object = HandleObject(handle, access);
    return object && object->Kind() == kind ? static_cast<Object*>(object) : nullptr;
}

} // namespace

KernelResult CreateMutexObject(const char* name, bool owned) noexcept {
    const SharedResult shared =
        CreateShared(WaitableKind::mutex, name, InitMutex, UndoMutex, &owned, MutexObject::Make);
    return FromShared(shared);
}

KernelResult OpenMutexObject(const char* name) noexcept {
    return FromShared(OpenShared(WaitableKind::mutex, name, MutexObject::Make));
}

int ReleaseMutexObject(HANDLE handle) noexcept {
    auto* mutex = ObjectOf<MutexObject>(handle, WaitableKind::mutex);
    return mutex ? mutex->Release() : 0;
}

KernelResult CreateSemaphoreObject(const char* name, long initial, long maximum) noexcept {
    const SemaphoreValues values{initial, maximum};
    // No undo function is passed, since InitSemaphore only writes to the memory it is given and
    // takes no lock.
    return FromShared(CreateShared(WaitableKind::semaphore, name, InitSemaphore, nullptr, &values,
                                   SemaphoreObject::Make));
}

bool ReleaseSemaphoreObject(HANDLE handle, long* previous) noexcept {
    auto* semaphore = ObjectOf<SemaphoreObject>(handle, WaitableKind::semaphore);
    return semaphore && semaphore->Add(previous);
}

KernelResult CreateEventObject(const char* name, bool manual, bool initiallySet) noexcept {
    const EventValues values{manual, initiallySet};
    return FromShared(
        CreateShared(WaitableKind::event, name, InitEvent, nullptr, &values, EventObject::Make));
}

// The access is kept with the handle and checked on use: ChangeEvent asks for kAccessModifyState,
// and a wait through DIWaitSet for kAccessSynchronize. A handle opened for waiting alone therefore
// cannot set the event.
KernelResult OpenEventObject(const char* name, std::uint32_t access) noexcept {
    return FromShared(OpenShared(WaitableKind::event, name, EventObject::Make), access);
}

bool ChangeEvent(HANDLE handle, EventChange change) noexcept {
    std::uint32_t access = 0;
    auto* event = ObjectOf<EventObject>(handle, WaitableKind::event, &access);
    if (!event || !(access & kAccessModifyState))
        return false;
    event->Change(change);
    return true;
}

} // namespace di::detail
