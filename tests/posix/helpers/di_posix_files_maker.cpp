// Test helper: a process that makes a temporary file and then waits.
//   di_posix_files_maker <directory> <actions>
// Makes DITempFile(directory) with the destruction actions given (a
// number), writes "made by the maker" to it, says the file's name on a line
// and waits for the end of its input; then it returns from main, so the
// object's destructor runs. A DIFileE says "error <code>".
#include "di/DIFileE.h"
#include "di/DITempFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    try {
        DITempFile file(argv[1], DITempFile::normal, std::ios::in | std::ios::out,
                        DITempFile::sh_read, std::atoi(argv[2]));
        file << "made by the maker";
        file.flush();
        std::printf("%s\n", file.Filename().data());
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    } catch (const DIFileE& e) {
        std::printf("error %lu\n", e.OSError());
        return 1;
    }
    return 0;
}
