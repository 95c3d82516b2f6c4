// RWTValOrderedVector<T>: values kept in insertion order, with checked access
// by position, append and insertion at a position (later values move up).
// Copies copy every value. operator[] and the positional members throw
// RWBoundsErr for a position outside the vector; operator() does not check.
// The count is an unsigned: adding a value to a vector that holds 2^32 - 1
// throws std::length_error, leaving it unchanged.
#pragma once

#include "di/RWBoundsErr.h"

#include <stdexcept>
#include <utility>
#include <vector>

template <class T> class RWTValOrderedVector {
public:
    /// An empty vector with room for capacity values before it reallocates.
    explicit RWTValOrderedVector(unsigned capacity = 64) { items_.reserve(capacity); }

    /// The number of values.
    unsigned entries() const noexcept { return static_cast<unsigned>(items_.size()); }
    unsigned length() const noexcept { return entries(); }
    /// Whether there are no values.
    bool isEmpty() const noexcept { return items_.empty(); }
    /// How many values fit before the storage grows.
    unsigned capacity() const noexcept { return static_cast<unsigned>(items_.capacity()); }

    /// The value at i; throws RWBoundsErr unless i < entries().
    T& operator[](unsigned i) { return items_[check(i)]; }
    const T& operator[](unsigned i) const { return items_[check(i)]; }
    /// The value at i, unchecked.
    T& operator()(unsigned i) { return items_[i]; }
    const T& operator()(unsigned i) const { return items_[i]; }
    /// The first and the last value; throw RWBoundsErr when there is none.
    T& first() { return (*this)[0]; }
    T& last() { return (*this)[entries() - 1]; }

    /// Adds value after the last one.
    void append(const T& value) {
        checkRoom();
        items_.push_back(value);
    }
    /// Adds value after the last one, moved in.
    void append(T&& value) {
        checkRoom();
        items_.push_back(std::move(value));
    }
    /// Adds a value made from args after the last one, in its place (no
    /// temporary is made and moved in). Throws what T's constructor throws,
    /// std::bad_alloc, or std::length_error at 2^32 - 1 values, leaving the
    /// vector unchanged.
    template <class... Args> void emplace(Args&&... args) {
        checkRoom();
        items_.emplace_back(std::forward<Args>(args)...);
    }
    void insert(const T& value) { append(value); }
    /// Inserts value before position i (i == entries() appends); throws
    /// RWBoundsErr when i > entries(), leaving the vector unchanged.
    void insertAt(unsigned i, const T& value) {
        if (i > entries())
            RWThrow(RWBoundsErr(RWBoundsErr::RWTOOL_INDEXERR, i, entries()));
        checkRoom();
        items_.insert(items_.begin() + i, value);
    }
    /// Removes and returns the value at i; throws RWBoundsErr unless i < entries().
    T removeAt(unsigned i) {
        T value = items_[check(i)];
        items_.erase(items_.begin() + i);
        return value;
    }
    /// The position of the first value equal to value, or RW_NPOS-like all ones.
    unsigned index(const T& value) const {
        for (unsigned i = 0; i < entries(); ++i)
            if (items_[i] == value)
                return i;
        return 0xFFFFFFFFu;
    }
    /// Whether index(value) finds it.
    bool contains(const T& value) const { return index(value) != 0xFFFFFFFFu; }
    /// Removes every value (the storage is kept).
    void clear() noexcept { items_.clear(); }
    /// Makes room for at least n values.
    void resize(unsigned n) { items_.reserve(n); }

private:
    void checkRoom() const {
        if (items_.size() >= 0xFFFFFFFFu)
            throw std::length_error("RWTValOrderedVector: 2^32 - 1 values at most");
    }

    unsigned check(unsigned i) const {
        if (i >= entries())
            RWThrow(RWBoundsErr(RWBoundsErr::RWTOOL_INDEXERR, i, entries()));
        return i;
    }

    std::vector<T> items_;
};
