// DIMessageBox shows a message box centred on the screen that stays above
// other windows, also when the calling process has no window of its own. It
// runs the box's modal loop on the calling thread until the box is closed.
#pragma once

#include "di/DIExport.h"

/// Shows text in a message box of type (MB_ style bits, passed on
/// unchanged) over a hidden, centred, top-most owner window; the third
/// argument is not used. A null caption shows the program's name: argument
/// 0 of the process command line, with ".EXE" appended when it holds no '.'.
/// Returns the button that closed the box, or 0 when no box could be shown
/// (no display, for one). With a null caption and an empty command line
/// throws DICommandLineE; a failed window-class registration throws DIE.
/// On POSIX systems there is no window system: the box is written to the
/// standard error stream in one piece, as "caption: text" on a line (and,
/// for more than one button, "caption: [Button] (the default button)"),
/// and answered at once with its default button (MB_DEFBUTTON1 to 4; one
/// that the box lacks counts as the first); the icon bits are ignored.
/// The null caption is argument 0 as given, nothing appended. 0 when the
/// stream takes nothing (closed, full, a pipe without reader: no SIGPIPE)
/// or the type names none of the seven button sets.
DI_API int DIMessageBox(const char* text, unsigned int type, unsigned int, const char* caption);
