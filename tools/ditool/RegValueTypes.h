// ditool reg: the value types get and set take by flag.
#pragma once

#include "Reg.h"

namespace ditool {

/// What set parsed from its operands, for the type's write.
struct Parsed {
    unsigned long long number = 0;
    bool truth = false;
    std::string text;
    RWTValOrderedVector<RWCString> items;
};

/// A value type of get and set: its flag, the registry type set writes, what
/// a value must be to be read as it (for the message when it is not), how
/// set parses and writes it, and how get reads it with its typed read and
/// shows it. read returns false when the typed read refused the value.
struct ValueType {
    const char* flag;
    unsigned long type;
    bool byStoredType;      ///< get without a flag reads a value of type this way
    unsigned leastOperands; ///< set's operands after the name: at least
    unsigned mostOperands;  ///< and at most
    const char* wanted;
    void (*parse)(const std::vector<std::string>& operands, Parsed& parsed);
    int (*write)(DIRegKey& key, const RWCString& name, const Parsed& parsed);
    bool (*read)(DIRegKey& key, const RWCString& name, unsigned long stored,
                 const std::string& bytes, ShownValue& shown);
};

const ValueType* ValueTypesBegin();
const ValueType* ValueTypesEnd();

/// The type given among the options, or null; bad input for two.
const ValueType* TypeFlag(const Arguments& parsed);

/// Value name read with the typed read of the given type (or else of its
/// stored type); a value the type's read refuses is a failure (exit code 1).
ShownValue ReadValue(DIRegKey& key, const std::string& name, const KeyPath& path,
                     const ValueType* as);

} // namespace ditool
