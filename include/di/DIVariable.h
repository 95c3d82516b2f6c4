// DIVariable is a named string value, the element of DIVariableVector. Two
// variables are equal when their names and their values are equal, byte for
// byte (case matters).
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

class DI_API DIVariable {
public:
    /// Empty name and value.
    DIVariable();
    DIVariable(const RWCString& name, const RWCString& value);
    DIVariable(const DIVariable& other);
    ~DIVariable();

    DIVariable& operator=(const DIVariable& other);
    /// Sets the value only; the name stays.
    DIVariable& operator=(const RWCString& value);

    /// The name.
    RWCString& Name();
    const RWCString& Name() const;
    /// The value; operator() is the same.
    RWCString& Value();
    const RWCString& Value() const;
    RWCString& operator()();
    const RWCString& operator()() const;

    /// 1 when names and values are both equal, else 0.
    int operator==(const DIVariable& other) const;
    /// The negation of operator==.
    int operator!=(const DIVariable& other) const;

private:
    RWCString name_;
    RWCString value_;
};
