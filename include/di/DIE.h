// DIE is the base of every exception the di library throws. It carries a
// numeric reason (-1 for none; 0 and up belong to the concrete class) and an
// explanation text. Each family derives its own class (DICommandLineE,
// DIURLE, ...) with a nested `reason` enumeration and a table of default
// texts; catch by reference, as the concrete class or as DIE&.
//
// An explanation is a location prefix followed by the text. Throw sites never
// produce a prefix, but a text that begins "An exception was thrown in "
// keeps everything up to the first ": " after that marker when the text is
// replaced.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

class DI_API DIE {
public:
    /// Reason -1, explanation "Unknown exception". file and line are not kept.
    DIE(const char* file, int line);
    /// The given reason; the explanation is explanation, or empty when it is null.
    DIE(int reason, const char* file, int line, const char* explanation);
    DIE(const DIE& other);
    DIE& operator=(const DIE& other);

    virtual ~DIE();
    /// The explanation; valid until it next changes or the object goes.
    virtual const char* Explanation() const;
    /// Replaces the explanation text (keeping any location prefix). A null
    /// text takes the class's default text for the current reason, then
    /// DIE's own, then "No reason given". text may point into this object.
    virtual void Explanation(const char* text);
    /// The reason.
    virtual int Reason() const;
    /// Sets the reason and replaces the explanation with its default text.
    virtual void Reason(int reason);

protected:
    /// Removes the explanation text, keeping the location prefix.
    void TrimExplanation();

private:
    /// DIE's table: -1 "Unknown exception", 0 "Index out of range", else null.
    virtual const char* DefaultExplanation();
    /// The location prefix of a throw site: always empty.
    RWCString LocalizeException(const char* file, int line);

    int reason_;
    RWCString explanation_;
};
