// CTime is a point in time as seconds since 1 January 1970 UTC, the small
// stand-in for the MFC type that file statuses carry. 0 stands for "no time
// given". The seconds are 64 bits wide on every build (the 32-bit runtime's
// time_t is not), so times after 2038 fit. It is a plain value: nothing in
// it can fail or throw.
#pragma once

class CTime {
public:
    /// The time 0: no time given.
    CTime() = default;
    /// The time t, seconds since 1 January 1970 UTC.
    CTime(long long t) : time_(t) {}

    /// The seconds since 1 January 1970 UTC.
    long long GetTime() const { return time_; }

    /// Whether both stand for the same second.
    bool operator==(const CTime& other) const { return time_ == other.time_; }
    bool operator!=(const CTime& other) const { return time_ != other.time_; }

private:
    long long time_ = 0;
};
