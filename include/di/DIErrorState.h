// DIErrorState is the non-throwing status record: an error state (0 for no
// error) and an explanation pointer it does not own (normally a literal). It
// tests true when there is no error, so `if (key)` reads "if all went well".
// Classes that report expected conditions derive from it.
#pragma once

#include "di/DIExport.h"

class DI_API DIErrorState {
public:
    /// Stores both values; the text is not copied.
    DIErrorState(int state = 0, const char* const explanation = 0)
        : state_(state), explanation_(explanation) {}
    DIErrorState(const DIErrorState&) = default;
    DIErrorState& operator=(const DIErrorState&) = default;

    /// The error state; 0 means no error.
    int ErrorState() const { return state_; }
    /// The explanation pointer as stored (may be null).
    const char* Explanation() const { return explanation_; }

    /// 1 when there is an error.
    int operator!() const { return state_ != 0 ? 1 : 0; }
    /// Null when there is an error, else a non-null pointer (all bits set).
    operator void*() const;

protected:
    /// Stores both values; the text is not copied.
    void SetErrorState(int state, const char* const explanation) {
        state_ = state;
        explanation_ = explanation;
    }

private:
    int state_;
    const char* explanation_;
};
