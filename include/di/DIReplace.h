// DIReplace replaces every occurrence of a text in a string, case-sensitively.
// Each search starts again from the beginning, so occurrences that a
// replacement creates are replaced in turn: from "ab" and to "b" turn "aab"
// into "b".
//
// Replacements that would go on for ever are cut short, with these results:
// - an empty from changes nothing;
// - when to contains from, every replacement would create a new occurrence:
//   each occurrence of the original text is replaced once instead, in one
//   pass from left to right, and the text put in is not searched again
//   (from "%" and to "%%" double every '%');
// - when to is at least as long as from (and does not contain it),
//   replacements can keep creating occurrences without end. If they go on
//   past a limit far beyond what a real text needs (more than sixteen times
//   the length of text and to together, plus a million characters, read or
//   waiting to be read), the result is the one-pass replacement too.
// A to shorter than from always ends. Every input that ends within these
// limits gives exactly the repeated replacement described first.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// Replaces the occurrences of from in text by to (null from or to counts as "").
DI_API void DIReplace(const char* from, const char* to, RWCString& text);

/// The same for the text open, from, close written together: with open and
/// close both '%' and from "TEMP", every "%TEMP%" is replaced by to. The
/// delimiters are part of what is replaced.
DI_API void DIReplace(const char* from, const char* to, RWCString& text, char open, char close);
