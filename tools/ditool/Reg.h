// ditool reg's shared parts: key paths and how keys are opened (with the
// registry view asked for), the texts and JSON of values, and enumeration.
#pragma once

#include "Tool.h"

#include "di/DIRegKey.h"

#include <string>
#include <vector>

namespace ditool {

/// A registry root: its two names and its object.
struct Root {
    const char* longName;
    const char* shortName;
    const DIRegKey& (*key)();
};

/// A key path such as HKCU\Software\Widget: a root and the subkey below it.
struct KeyPath {
    std::string text;   ///< as given
    const Root* root;   ///< the root it starts at
    std::string subkey; ///< below the root; empty for the root itself

    /// The path of the parent key and the last name; bad input for a root.
    KeyPath Parent(std::string& last) const;
    /// The path of name below this key.
    KeyPath Below(const std::string& name) const;
};

/// Compares a with the upper-case ASCII b, ignoring the case of a's letters.
bool SameIgnoringCase(const std::string& a, const char* b);

/// The key path text names; bad input when it is not one.
KeyPath ParseKeyPath(const std::string& text);

/// The view bits (KEY_WOW64_32KEY or KEY_WOW64_64KEY) that --view asks for,
/// else 0; added to every access mask ditool reg opens keys with.
int View();
/// Takes --view's value ("32" or "64"; bad input otherwise).
void SetView(const std::string& value);

/// Opens the key with the access mask (and the view); a missing key is
/// "no key PATH" (exit code 3).
DIRegKey OpenKey(const KeyPath& path, int access);
/// Creates the key (and those above it) or opens it when it exists.
DIRegKey CreateKey(const KeyPath& path, int access);
/// Gives up with the key's own text for what failed.
[[noreturn]] void RegistryFailure(const DIRegKey& key);
/// Gives up after a failed value operation: no such value is exit code 3,
/// anything else a failure of the system with the key's own text.
[[noreturn]] void ValueFailure(const DIRegKey& key, const std::string& name, const KeyPath& path);

/// A value as enumeration hands it over (texts in the active code page).
struct Value {
    std::string name;
    unsigned long type;
    std::string bytes;
};

/// Every value of the key, in the registry's order.
std::vector<Value> Values(DIRegKey& key);
/// The names of every subkey of the key, in the registry's order.
std::vector<std::string> Subkeys(DIRegKey& key);
/// The raw bytes of value name, and its type.
std::string RawBytes(DIRegKey& key, const std::string& name, const KeyPath& path,
                     unsigned long& type);

/// A value's type and data as the text form shows them and as JSON.
struct ShownValue {
    std::string text;    ///< "TYPE data"
    nlohmann::json json; ///< {"type": ..., "data": ...}
};

/// The registry type's name (REG_SZ, ...; "type N" for others).
std::string TypeName(unsigned long type);
/// A value's name as the text form shows it: "(default)" for "", quoted
/// when it could be mistaken (see Shown), also when it is "(default)" or
/// ends with a backslash (the mark of a subkey).
std::string ValueName(const std::string& name);
/// A subkey's name as list and tree show it, with its backslash.
std::string SubkeyName(const std::string& name);
/// The type and data of stored bytes.
ShownValue Describe(unsigned long type, std::string bytes);
/// The items of REG_MULTI_SZ data: every text between NULs, empty ones
/// inside the list too (the system's lists stop at the first); the empty
/// texts at its end are the NULs that end it, no items.
std::vector<std::string> MultiItems(const std::string& bytes);
/// A REG_MULTI_SZ of these items: "[item] [] [item]", or "(no items)".
ShownValue MultiText(const std::vector<std::string>& items);
/// A text of type REG_SZ or REG_EXPAND_SZ (shown with its expansion).
ShownValue TextValue(unsigned long type, const std::string& text);
/// A REG_DWORD or REG_QWORD number, decimal and hexadecimal.
ShownValue NumberValue(unsigned long type, unsigned long long number);

} // namespace ditool
