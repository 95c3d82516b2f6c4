// DIVariableVector is an ordered set of named variables (names unique when
// added through Append) with lookup by name and substitution of references
// in a text. The reference syntax is three patterns: start delimiter, name
// and end delimiter, by default the ${NAME} form.
//
// Substitute makes one pass from left to right: each reference whose name
// the vector holds is replaced by the value (which is not scanned again);
// any other text, unknown names and malformed references included, is
// copied as written. Where references nest only the innermost well-formed
// one matches ("${A${B}}" replaces "${B}").
//
// The default syntax is searched for directly (memchr finds each '$'): a
// text without a '$' costs about what copying it costs. Substitute keeps
// what it can between calls: another syntax, compiled once until a call
// gives a different one, and the table of names, until a variable is added
// or a reference to one is handed out (through which it could be renamed).
// So a vector is for one thread at a time, Substitute included.
//
// Example: examples/subst/main.cpp
#pragma once

#include "di/DIE.h"
#include "di/DIExport.h"
#include "di/DIVariable.h"
#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"

#include <memory>

class DI_API DIVariableVector {
public:
    /// The default patterns of Substitute: "\${", "}" and
    /// "[a-zA-Z_][a-zA-Z0-9_]*".
    static const RWCString s_reDefaultStartDelimeter;
    static const RWCString s_reDefaultEndDelimeter;
    static const RWCString s_reDefaultVariableName;

    /// No variables.
    DIVariableVector();
    DIVariableVector(const DIVariableVector& other);
    DIVariableVector& operator=(const DIVariableVector& other);
    virtual ~DIVariableVector();

    /// The text with its references replaced by the variables' values. A
    /// reference is a match of start, name and end written together; the
    /// name is what lies between the start and end delimiters inside it.
    /// Never fails: a pattern that does not compile matches nothing (the
    /// text comes back unchanged), a reference whose name cannot be found
    /// between its delimiters is kept as written, and an empty match is
    /// no reference (the search goes on one character further).
    virtual RWCString Substitute(const RWCString& text,
                                 const RWCString& start = s_reDefaultStartDelimeter,
                                 const RWCString& end = s_reDefaultEndDelimeter,
                                 const RWCString& name = s_reDefaultVariableName) const;

    /// The number of variables.
    unsigned Entries() const;
    /// Sets the value of the variable with variable's name, or adds variable
    /// at the end when there is none.
    void Append(const DIVariable& variable);
    void Append(const RWCString& name, const RWCString& value);
    /// The position of the first variable named name exactly (case
    /// matters); RW_NPOS when there is none.
    unsigned Index(const RWCString& name) const;
    /// 1 with the value copied into value when name is held; else 0 and
    /// value is untouched.
    int Value(const RWCString& name, RWCString& value) const;

    /// The variable named name; throws DIE (reason 0) when there is none.
    DIVariable& operator()(const RWCString& name);
    const DIVariable& operator()(const RWCString& name) const;
    /// The variable at position; throws DIE (reason 0) unless position < Entries().
    DIVariable& operator[](unsigned position);
    const DIVariable& operator[](unsigned position) const;

private:
    struct Kept;

    unsigned Checked(unsigned position) const;
    /// Substitute past its first tests: with the default syntax from the
    /// text's first '$' (dollar), else (dollar null) with the patterns given.
    RWCString Replaced(const RWCString& text, const char* dollar, const RWCString& start,
                       const RWCString& end, const RWCString& name) const;
    /// Forgets the table of names; when exposed, names may change unseen
    /// from now on, and Substitute builds its table afresh each call.
    void Changed(bool exposed) const;

    RWTValOrderedVector<DIVariable> variables_;
    /// What Substitute keeps between calls (null until the first).
    mutable std::unique_ptr<Kept> kept_;
};
