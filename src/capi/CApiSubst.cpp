// di_subst over DIVariableVector.
#include "capi/CApiBoundary.h"

#include "di/DIVariableVector.h"

#include <cstring>

using namespace di::capi;

// Checks all the single arguments, fills a DIVariableVector from the pairs names[i] and values[i],
// and lets it replace the variables in text. *result is written only at the end, with a block the
// caller then owns.
extern "C" di_status DI_CALL di_subst(const char* text, const char* const* names,
                                      const char* const* values, size_t count, const char* start,
                                      const char* end, const char* name, char** result) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(result, "result"); s != DI_OK)
            return s;
        if (di_status s = RequireText(text, "The text"); s != DI_OK)
            return s;
        if (count > 0) {
            if (di_status s = RequirePointer(names, "names"); s != DI_OK)
                return s;
            if (di_status s = RequirePointer(values, "values"); s != DI_OK)
                return s;
        }
        // The argument true lets a null pattern through. Each of the three patterns is optional by
        // itself: a null one takes the default of DIVariableVector in the Substitute call below.
        if (di_status s = RequireText(start, "The start pattern", true); s != DI_OK)
            return s;
        if (di_status s = RequireText(end, "The end pattern", true); s != DI_OK)
            return s;
        if (di_status s = RequireText(name, "The name pattern", true); s != DI_OK)
            return s;
        DIVariableVector variables;
        // Names and values are matched by index, so both arrays need count entries. A null entry
        // ends the call before any replacing is done.
        for (std::size_t i = 0; i < count; ++i) {
            if (di_status s = RequireText(names[i], "A variable name"); s != DI_OK)
                return s;
            if (di_status s = RequireText(values[i], "A variable value"); s != DI_OK)
                return s;
            variables.Append(RWCString(names[i]), RWCString(values[i]));
        }
        const RWCString replaced = variables.Substitute(
            RWCString(text), start ? RWCString(start) : DIVariableVector::s_reDefaultStartDelimeter,
            end ? RWCString(end) : DIVariableVector::s_reDefaultEndDelimeter,
            name ? RWCString(name) : DIVariableVector::s_reDefaultVariableName);
        // The text is copied out because replaced is destroyed on return. One byte more is needed
        // for the NUL: "abc" takes 4.
        char* block = static_cast<char*>(AllocateBlock(replaced.length() + 1));
        if (block == nullptr)
            return Fail(DI_E_NO_MEMORY, "Out of memory");
        // Copies by length and not up to the first NUL, so the closing NUL comes along and a NUL
        // inside the text does not cut it short.
        std::memcpy(block, replaced.data(), replaced.length() + 1);
        *result = block;
        return DI_OK;
    });
}
