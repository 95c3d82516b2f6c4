// ditool reg: how values look in the text form and in JSON. Texts that could
// be mistaken in a line ("a = b", line breaks, empty or blank texts) are
// quoted and escaped (see Shown); JSON gives texts as strings, REG_MULTI_SZ
// as arrays, numbers as numbers and other bytes as hexadecimal strings.
#include "Reg.h"

#include "di/DIProcess.h"

#include "System.h"

namespace ditool {

namespace {

// Decimal first, then hexadecimal padded with zeros to the given number of digits: 255 with 8
// digits gives "255 (0x000000ff)".
std::string DwordText(unsigned long long value, unsigned digits) {
    static const char hex[] = "0123456789abcdef";
    std::string text = std::to_string(value) + " (0x";
    // Starts at the highest digit (shift 28 for 8 digits, 60 for 16). shift must stay signed,
    // since the loop ends when it falls below 0.
    for (int shift = static_cast<int>(digits) * 4 - 4; shift >= 0; shift -= 4)
        text += hex[(value >> shift) & 0xF];
    return text + ")";
}

// Two digits a byte with nothing between them: the bytes 10 and 255 give "0aff". The loop variable
// is unsigned so that a byte above 0x7F cannot become a negative index.
std::string HexString(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Goes from the last byte down to the first: 01 02 00 00 gives 0x0201, that is 513. More than 8
// bytes would push the highest ones out of the result; Describe calls it only for 4 or 8.
unsigned long long LittleEndian(const std::string& bytes) {
    unsigned long long value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

ShownValue Text(unsigned long type, const std::string& text) {
    ShownValue shown{TypeName(type) + " " + Shown(text),
                     {{"type", TypeName(type)}, {"data", text}}};
    if (type == REG_EXPAND_SZ) {
        // JSON carries "expanded" for a REG_EXPAND_SZ even when nothing changed, while the line of
        // text mentions the expansion only when it differs.
        const std::string expanded = DIProcess::Expand(text.c_str()).std();
        shown.json["expanded"] = expanded;
        if (expanded != text)
            shown.text += " (expands to " + Shown(expanded) + ")";
    }
    return shown;
}

} // namespace

std::string TypeName(unsigned long type) {
    switch (type) {
    case REG_NONE:
        return "REG_NONE";
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
        return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
        return "REG_LINK";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_QWORD:
        return "REG_QWORD";
    default:
        // A type without a name here keeps its number: 8 becomes "type 8".
        return "type " + std::to_string(type);
    }
}

std::string ValueName(const std::string& name) {
    if (name.empty())
        return "(default)";
    // Two names are singled out: one spelled "(default)", which would look like the unnamed value,
    // and one ending in a backslash, which would look like a subkey as SubkeyName writes it.
    // back() needs the test for an empty name above.
    return Shown(name, "", name == "(default)" || name.back() == '\\');
}

std::string SubkeyName(const std::string& name) {
    return Shown(name) + "\\";
}

// A number of the wrong size leaves the switch and is shown as its bytes. bytes is a copy because
// the text case shortens it.
ShownValue Describe(unsigned long type, std::string bytes) {
    const std::string name = TypeName(type);
    switch (type) {
    case REG_DWORD:
        if (bytes.size() == 4)
            return {name + " " + DwordText(LittleEndian(bytes), 8),
                    {{"type", name}, {"data", LittleEndian(bytes)}}};
        break;
    case REG_QWORD:
        if (bytes.size() == 8)
            return {name + " " + DwordText(LittleEndian(bytes), 16),
                    {{"type", name}, {"data", LittleEndian(bytes)}}};
        break;
    case REG_SZ:
    case REG_EXPAND_SZ:
        // Takes off one closing NUL at most; a text stored without one stays whole, and further
        // NULs remain part of it.
        if (!bytes.empty() && bytes.back() == '\0')
            bytes.pop_back();
        return Text(type, bytes);
    case REG_MULTI_SZ:
        return MultiText(MultiItems(bytes));
    default:
        break;
    }
    return {name + " " + (bytes.empty() ? "(no bytes)" : FormatHex(bytes)),
            {{"type", name}, {"data", HexString(bytes)}}};
}

// Splits at each NUL and keeps empty items inside the list: "a", NUL, NUL, "b", NUL, NUL gives
// "a", "", "b".
std::vector<std::string> MultiItems(const std::string& bytes) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\0', at);
        // A last item without its NUL runs to the end of the bytes; at then lies past the size and
        // the loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        items.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    // The NULs that end the list are no items.
    while (!items.empty() && items.back().empty())
        items.pop_back();
    return items;
}

ShownValue MultiText(const std::vector<std::string>& items) {
    ShownValue shown{"REG_MULTI_SZ", {{"type", "REG_MULTI_SZ"}, {"data", items}}};
    if (items.empty())
        shown.text += " (no items)";
    for (const std::string& item : items)
        shown.text += " " + Bracketed(item);
    return shown;
}

ShownValue TextValue(unsigned long type, const std::string& text) {
    return Text(type, text);
}

// Pads to 16 digits for REG_QWORD and to 8 for other types, in the same form Describe gives a
// number of the right size.
ShownValue NumberValue(unsigned long type, unsigned long long number) {
    return {TypeName(type) + " " + DwordText(number, type == REG_QWORD ? 16 : 8),
            {{"type", TypeName(type)}, {"data", number}}};
}

} // namespace ditool
