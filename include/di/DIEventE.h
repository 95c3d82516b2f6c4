// DIEventE is thrown by DIEvent (and passed on by DIHandshake) when an event
// cannot be created or opened. A system error code is translated into a
// reason (-1 for a code with no reason of its own). The throws pass no text;
// the default texts appear once a reason is set or Explanation(nullptr) is
// called.
#pragma once

#include "di/DIE.h"

class DI_API DIEventE : public DIE {
public:
    /// Why an event operation failed, with each reason's default text.
    enum reason {
        access_denied,      ///< "Incorrect access for attempted operation"
        already_exists,     ///< "Attempt to create an event that already exists"
        does_not_exist,     ///< "Attempt to open an event that does not already exist"
        uninitialized,      ///< "Attempt to use an uninitialized event"
        name_has_backslash, ///< "Event name contains a backslash (\)"
        name_too_long       ///< "Event name longer than MAX_PATH characters"
    };

    /// The reason, the throw site and the explanation (empty when null).
    DIEventE(reason r, const char* file, int line, const char* explanation);
    /// As above with the reason translated from a system error code:
    /// 5 access_denied, 6 uninitialized, 111 name_too_long, 183
    /// already_exists, 1211 name_has_backslash, any other -1.
    DIEventE(unsigned long code, const char* file, int line, const char* explanation);
    /// Copies reason and explanation.
    DIEventE(const DIEventE& other);
    DIEventE& operator=(const DIEventE& other);
    ~DIEventE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    /// Sets the reason; the explanation becomes its default text.
    void Reason(reason r);
    /// Sets the reason translated from a system error code, as above.
    void Reason(unsigned long code);
    /// Sets the reason itself, given as a plain int (DIE's setter): without
    /// it an int would convert to a system code and be translated.
    using DIE::Reason;

private:
    const char* DefaultExplanation() override;
    static int Translate(unsigned long code);
};
