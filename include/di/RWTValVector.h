// RWTValVector<T>: a vector of fixed length that can be resized explicitly.
// operator[] throws RWBoundsErr for a position outside it; operator() does
// not check.
#pragma once

#include "di/RWBoundsErr.h"

#include <vector>

template <class T> class RWTValVector {
public:
    /// n default-constructed values.
    explicit RWTValVector(unsigned n = 0) : items_(n) {}
    /// n copies of value.
    RWTValVector(unsigned n, const T& value) : items_(n, value) {}

    /// The number of values.
    unsigned length() const noexcept { return static_cast<unsigned>(items_.size()); }

    /// The value at i; throws RWBoundsErr unless i < length().
    T& operator[](unsigned i) { return items_[check(i)]; }
    const T& operator[](unsigned i) const { return items_[check(i)]; }
    T& operator()(unsigned i) { return items_[i]; }
    const T& operator()(unsigned i) const { return items_[i]; }
    /// The values as one contiguous array (null when the length is 0).
    T* data() noexcept { return items_.empty() ? nullptr : items_.data(); }
    const T* data() const noexcept { return items_.empty() ? nullptr : items_.data(); }

    /// Changes the length to n: values below n are kept, new ones are
    /// default-constructed.
    void reshape(unsigned n) { items_.resize(n); }
    void resize(unsigned n) { items_.resize(n); }

private:
    unsigned check(unsigned i) const {
        if (i >= length())
            RWThrow(RWBoundsErr(RWBoundsErr::RWTOOL_INDEX, i, length()));
        return i;
    }

    std::vector<T> items_;
};
