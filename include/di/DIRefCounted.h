// DIRefCounted<T> is one counted reference to a value shared by copies: the
// copies point to one DIRefCountedData<T>, and the last one to let go frees
// it. Giving one reference a new value while others share the data gives it
// data of its own (copy on write), so the others keep the old value. DIRegKey
// shares its key handle this way.
//
// References that share data may be copied, assigned, given a new value and
// destroyed on different threads at the same time; one DIRefCounted object
// is used by one thread at a time. The count changes by atomic operations,
// so a copy takes no lock; replacing the value takes the value lock, then
// the count lock, and the last reference takes both before it frees the
// data; no thread holds the locks of two data objects at once. Making new
// data may throw std::bad_alloc; the reference is then unchanged.
#pragma once

#include "di/DICriticalSection.h"
#include "di/DIRefCountedData.h"

template <class T> class DIRefCounted : public DISync {
public:
    /// The function that frees the shared value when its last copy goes.
    typedef typename DIRefCountedData<T>::releaser releaser;

    /// New data (count 1) holding a value-initialised T (the null key).
    DIRefCounted() : data_(new DIRefCountedData<T>(T(), nullptr)) {}
    /// Shares other's data (count + 1); points to no data when other does not.
    DIRefCounted(const DIRefCounted& other) : data_(other.data_) { AddReference(); }
    /// Shares other's data. Nothing changes when both already share data.
    DIRefCounted& operator=(const DIRefCounted& other) {
        if (data_ == other.data_)
            return *this;
        DeleteReference();
        data_ = other.data_;
        AddReference();
        return *this;
    }
    /// DeleteReference().
    ~DIRefCounted() override { DeleteReference(); }

    /// The shared value; a value-initialised T when there is no data.
    T Value() const { return data_ ? data_->value_ : T(); }

    /// Replaces the value for this reference: in place when no other
    /// reference shares the data, else in new data of its own (count 1). With
    /// a release function the data owns the new value and releases it once,
    /// when it is replaced in place or the data is freed. A value replaced in
    /// place by itself stays owned if it was.
    void Value(const T& value, releaser release = nullptr) {
        if (!data_) {
            data_ = new DIRefCountedData<T>(value, release);
            return;
        }
        DIRefCountedData<T>* const data = data_;
        T old = T();
        releaser oldRelease = nullptr;
        bool moved = false, last = false, same = false;
        {
            DICriticalSection valueHold(data->valueLock_);
            DICriticalSection countHold(data->countLock_);
            // Only this reference can hold a count of 1 (nobody else can copy
            // it); a count above 1 may fall meanwhile, as the others let go.
            if (data->count_.load(std::memory_order_acquire) > 1) {
                DIRefCountedData<T>* fresh = new DIRefCountedData<T>(value, release);
                data_ = fresh;
                moved = true;
                last = data->count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
            } else {
                old = data->value_;
                oldRelease = data->release_;
                same = old == value;
                data->value_ = value;
                data->release_ = same && !release ? oldRelease : release;
            }
        }
        if (moved) {
            if (last) // the others let go meanwhile
                Free(data);
            return;
        }
        if (same)
            return;
        if (oldRelease)
            oldRelease(old);
    }

    /// Count + 1 (atomic); nothing when there is no data.
    void AddReference() {
        if (data_)
            data_->count_.fetch_add(1, std::memory_order_relaxed);
    }

    /// Count - 1 (atomic); the last reference frees the data (releasing an
    /// owned value). Afterwards this reference points to no data.
    void DeleteReference() {
        DIRefCountedData<T>* const data = data_;
        if (!data)
            return;
        data_ = nullptr;
        if (data->count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(data);
    }

    /// The number of references that share this reference's data; 0 with none.
    int References() const { return data_ ? data_->count_.load(std::memory_order_acquire) : 0; }

    /// 1 when the data's count lock is held by another thread (never blocks);
    /// 0 with no data.
    int IsLocked() override { return data_ ? data_->IsLocked() : 0; }
    /// Takes the data's value lock (waits without limit): 1; 0 with no data.
    int Lock(unsigned long timeout) override { return data_ ? data_->valueLock_.Lock(timeout) : 0; }
    /// Gives the value lock back: 1, or 0 when not held or with no data.
    int Unlock() override { return data_ ? data_->valueLock_.Unlock() : 0; }

private:
    /// Frees data that no reference counts any more. A thread that has just
    /// moved to new data may still be leaving its locks: both are taken, in
    /// order, first.
    /// Kept out of line, so that letting go of a shared reference stays a
    /// decrement and a test where it is called.
    [[gnu::noinline]] static void Free(DIRefCountedData<T>* data) {
        data->valueLock_.Lock(0xFFFFFFFFul);
        data->countLock_.Lock(0xFFFFFFFFul);
        data->countLock_.Unlock();
        data->valueLock_.Unlock();
        delete data;
    }

    DIRefCountedData<T>* data_;
};
