// DICommandLineE is thrown by DICommandLine: a position that names no
// argument, or a vector that cannot be written as a safe command line. Its
// default texts are DIE's.
#pragma once

#include "di/DIE.h"

class DI_API DICommandLineE : public DIE {
public:
    /// Why a command-line operation failed.
    enum reason {
        index_out_of_bounds, ///< a position that names no argument
        invalid_command_line ///< arguments that no command line can carry
    };

    /// The reason r with explanation (empty when null); file and line are
    /// not kept.
    DICommandLineE(reason r, const char* file, int line, const char* explanation);
    DICommandLineE(const DICommandLineE& other);
    DICommandLineE& operator=(const DICommandLineE& other);
    ~DICommandLineE() override;
};
