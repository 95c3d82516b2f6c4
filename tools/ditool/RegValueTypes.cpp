// ditool reg: the value types get and set take by flag (--dword, --qword,
// --bool, --sz, --expand-sz, --multi-sz, --binary, --none): how set parses
// and writes each, and how get reads it with DIRegKey's typed read.
#include "RegValueTypes.h"

#include "System.h"

namespace ditool {

namespace {

// Letter case does not matter. Usage does not return, so a word from neither list never yields a
// truth value.
bool ParseBool(const std::string& text) {
    static const char* const yes[] = {"1", "TRUE", "YES", "ON"};
    static const char* const no[] = {"0", "FALSE", "NO", "OFF"};
    for (const char* word : yes)
        if (SameIgnoringCase(text, word))
            return true;
    for (const char* word : no)
        if (SameIgnoringCase(text, word))
            return false;
    Usage("'" + text + "' is not a truth value (true, false, yes, no, on, off, 1 or 0)");
}

// Reads operands[0] unchecked: the rows using it ask for exactly one operand, and that must be
// checked before parse is called.
void ParseText(const std::vector<std::string>& operands, Parsed& parsed) {
    parsed.text = operands[0];
}

/// A text of either kind, shown with its expansion when it is REG_EXPAND_SZ.
bool ShowText(DIRegKey& key, const RWCString& name, unsigned long stored, const std::string&,
              ShownValue& shown) {
    // Reads the text unexpanded so that variables show as they are stored; TextValue adds the
    // expansion itself. The stored type is passed on, so a REG_EXPAND_SZ read with --sz still
    // shows its own type.
    RWCString text;
    if (!key.Read(name, text, DIRegKey::no_expand))
        return false;
    shown = TextValue(stored, text.std());
    return true;
}

/// The bytes of any type (of REG_NONE only with only_none).
template <bool only_none>
bool ShowBytes(DIRegKey&, const RWCString&, unsigned long stored, const std::string& bytes,
               ShownValue& shown) {
    // only_none is a template argument because the table holds plain function pointers, which
    // cannot carry a setting of their own.
    if (only_none && stored != REG_NONE)
        return false;
    // Describing the bytes as REG_BINARY forces the hexadecimal form whatever the type is. The
    // stored type's name then replaces "REG_BINARY", whose length is the 10 below: a REG_DWORD
    // shows as "REG_DWORD" followed by its bytes.
    shown = Describe(REG_BINARY, bytes);
    shown.text.replace(0, 10, TypeName(stored));
    shown.json["type"] = TypeName(stored);
    return true;
}

// Passes the length along with the data, so NULs inside the bytes do not cut them short and an
// empty string writes a value of size 0.
int WriteBytes(DIRegKey& key, const RWCString& name, const std::string& bytes, unsigned long type) {
    return key.Write(name, bytes.data(), static_cast<unsigned long>(bytes.size()), type);
}

// Each row fills ValueType's fields by position. At most one row for a registry type may have
// byStoredType true, as ReadValue would take the last of several. The rows for bool, binary and
// none have it false, so without a flag a REG_BINARY is not taken for a truth value.
const ValueType kValueTypes[] = {
    {"dword", REG_DWORD, true, 1, 1, "a REG_DWORD",
     [](const std::vector<std::string>& operands, Parsed& p) {
         p.number = ParseNumber(operands[0], "REG_DWORD");
     },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         // The cast chooses Write's overload for unsigned long; an int would go to the one the
         // bool row uses.
         return key.Write(name, static_cast<unsigned long>(p.number));
     },
     [](DIRegKey& key, const RWCString& name, unsigned long, const std::string&,
        ShownValue& shown) {
         unsigned long number = 0;
         if (!key.Read(name, number))
             return false;
         shown = NumberValue(REG_DWORD, number);
         return true;
     }},
    {"qword", REG_QWORD, true, 1, 1, "a REG_QWORD",
     [](const std::vector<std::string>& operands, Parsed& p) {
         p.number = ParseNumber64(operands[0], "REG_QWORD");
     },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.WriteQword(name, p.number);
     },
     [](DIRegKey& key, const RWCString& name, unsigned long, const std::string&,
        ShownValue& shown) {
         unsigned long long number = 0;
         if (!key.ReadQword(name, number))
             return false;
         shown = NumberValue(REG_QWORD, number);
         return true;
     }},
    {"bool", REG_BINARY, false, 1, 1, "a REG_BINARY truth value of 1 to 4 bytes",
     [](const std::vector<std::string>& operands, Parsed& p) { p.truth = ParseBool(operands[0]); },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         // Both results are int, which selects the overload for truth values and not the one for
         // REG_DWORD.
         return key.Write(name, p.truth ? 1 : 0);
     },
     [](DIRegKey& key, const RWCString& name, unsigned long, const std::string&,
        ShownValue& shown) {
         int truth = 0;
         if (!key.Read(name, truth))
             return false;
         // Any number but 0 counts as true, and JSON gets a real boolean instead of the number.
         shown = {std::string("REG_BINARY ") + (truth ? "true" : "false"),
                  {{"type", "REG_BINARY"}, {"data", truth != 0}}};
         return true;
     }},
    {"sz", REG_SZ, true, 1, 1, "a text", &ParseText,
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         // The last argument tells the two kinds of text apart: 0 here for REG_SZ, 1 in the next
         // row for REG_EXPAND_SZ.
         return key.Write(name, RWCString(p.text.c_str()), 0);
     },
     &ShowText},
    {"expand-sz", REG_EXPAND_SZ, true, 1, 1, "a text", &ParseText,
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return key.Write(name, RWCString(p.text.c_str()), 1);
     },
     &ShowText},
    {"multi-sz", REG_MULTI_SZ, true, 0, ~0u, "a REG_MULTI_SZ",
     [](const std::vector<std::string>& operands, Parsed& p) {
         // With no operands the loop does not run and an empty list is written, which this row's
         // minimum of 0 allows.
         for (const std::string& item : operands) {
             if (item.empty())
                 Usage("a REG_MULTI_SZ item cannot be empty (it would end the list)");
             p.items.append(RWCString(item.c_str()));
         }
     },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) { return key.Write(name, p.items); },
     // From the raw bytes: DIRegKey's list read stops at an empty item, and
     // a list such as PendingFileRenameOperations holds empty items inside.
     [](DIRegKey&, const RWCString&, unsigned long stored, const std::string& bytes,
        ShownValue& shown) {
         if (stored != REG_MULTI_SZ)
             return false;
         shown = MultiText(MultiItems(bytes));
         return true;
     }},
    // the bytes of any type
    {"binary", REG_BINARY, false, 1, 1, nullptr,
     [](const std::vector<std::string>& operands, Parsed& p) { p.text = ParseHex(operands[0]); },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return WriteBytes(key, name, p.text, REG_BINARY);
     },
     &ShowBytes<false>},
    // REG_NONE, with bytes or without
    {"none", REG_NONE, false, 0, 1, "a REG_NONE",
     [](const std::vector<std::string>& operands, Parsed& p) {
         // The operand is optional here, so its presence is tested before operands[0] is read;
         // without it the value has no bytes.
         p.text = operands.empty() ? std::string() : ParseHex(operands[0]);
     },
     [](DIRegKey& key, const RWCString& name, const Parsed& p) {
         return WriteBytes(key, name, p.text, REG_NONE);
     },
     &ShowBytes<true>},
};

} // namespace

const ValueType* ValueTypesBegin() {
    return kValueTypes;
}

// The count comes from the array's own size, so a new row needs no other change. It has to be
// computed where the array itself is visible, not through a pointer.
const ValueType* ValueTypesEnd() {
    return kValueTypes + sizeof kValueTypes / sizeof kValueTypes[0];
}

// Goes through the table, not the command line, so the message for two types names them in table
// order: --sz with --dword is reported as "not --dword and --sz".
const ValueType* TypeFlag(const Arguments& parsed) {
    const ValueType* given = nullptr;
    for (const ValueType* type = ValueTypesBegin(); type != ValueTypesEnd(); ++type) {
        if (!parsed.Has(type->flag))
            continue;
        if (given)
            Usage(std::string("give one type, not --") + given->flag + " and --" + type->flag);
        given = type;
    }
    return given;
}

ShownValue ReadValue(DIRegKey& key, const std::string& name, const KeyPath& path,
                     const ValueType* as) {
    // The raw read comes first because choosing a type, the row's read and the final message all
    // use the stored type and the bytes.
    unsigned long stored = REG_NONE;
    const std::string bytes = RawBytes(key, name, path, stored);
    // Only a read without a flag falls back to showing bytes. A REG_DWORD of 2 bytes is then
    // described as bytes, while the same value with --dword goes to the typed read and can fail
    // there.
    if (!as) {
        for (const ValueType* type = ValueTypesBegin(); type != ValueTypesEnd(); ++type)
            if (type->byStoredType && type->type == stored)
                as = type;
        // Numbers of another size are shown as their bytes.
        if ((stored == REG_DWORD && bytes.size() != 4) ||
            (stored == REG_QWORD && bytes.size() != 8))
            as = nullptr;
    }
    // Reached with no row for types such as REG_BINARY and REG_NONE, and for numbers of an
    // unexpected size.
    if (!as)
        return Describe(stored, bytes);
    ShownValue shown;
    if (as->read(key, RWCString(name.c_str()), stored, bytes, shown))
        return shown;
    // state_ok and state_size mean that the value was reached but does not fit the type asked for;
    // state_ok also remains when a row refuses by the stored type without touching the key. Other
    // states are failures of the read itself.
    if (key.ErrorState() != DIRegKey::state_ok && key.ErrorState() != DIRegKey::state_size)
        ValueFailure(key, name, path);
    // wanted is null for binary alone, whose read always returns true, so no null pointer is
    // joined to this text.
    SystemFailure("value " + ValueName(name) + " is " + TypeName(stored) + ", " +
                  std::to_string(bytes.size()) + " bytes, not " + as->wanted);
}

} // namespace ditool
