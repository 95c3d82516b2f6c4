/*
 * Pairs a name with a value, both strings. The non-const accessors return the members themselves,
 * so a caller can change either in place.
 */
#include "di/DIVariable.h"

DIVariable::DIVariable() = default;

DIVariable::DIVariable(const RWCString& name, const RWCString& value)
    : name_(name), value_(value) {}

DIVariable::DIVariable(const DIVariable& other) = default;

DIVariable::~DIVariable() = default;

DIVariable& DIVariable::operator=(const DIVariable& other) {
    if (this != &other) {
        name_ = other.name_;
        value_ = other.value_;
    }
    return *this;
}

// Replaces the value only; DIVariableVector::Append relies on the name staying as it was.
DIVariable& DIVariable::operator=(const RWCString& value) {
    value_ = value;
    return *this;
}

// A rename through this reference goes unnoticed by a DIVariableVector, which therefore stops
// trusting its name table once it hands out a mutable variable.
RWCString& DIVariable::Name() {
    return name_;
}

const RWCString& DIVariable::Name() const {
    return name_;
}

RWCString& DIVariable::Value() {
    return value_;
}

const RWCString& DIVariable::Value() const {
    return value_;
}

RWCString& DIVariable::operator()() {
    return value_;
}

const RWCString& DIVariable::operator()() const {
    return value_;
}

int DIVariable::operator==(const DIVariable& other) const {
    return name_ == other.name_ && value_ == other.value_ ? 1 : 0;
}

int DIVariable::operator!=(const DIVariable& other) const {
    return *this == other ? 0 : 1;
}
