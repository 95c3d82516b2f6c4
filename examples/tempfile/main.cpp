// A temporary file: DITempFile makes a uniquely named file in the temporary
// directory, is a stream on it, and, asked to, overwrites and deletes the
// file when it goes. Its share mode is real: here a second reader is
// admitted and a second writer refused while the stream has the file open.
#include "di/DIDirectory.h"
#include "di/DIFileE.h"
#include "di/DITempFile.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace {

// 1 when the system lets another opener in with this access.
int CanOpen(const RWCString& path, DWORD access) {
    const HANDLE file = CreateFileA(path.data(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(file);
    return 1;
}

} // namespace

int main() {
    try {
        RWCString path;
        {
            DITempFile file(DITempDirectory(), DITempFile::normal,
                            std::ios_base::in | std::ios_base::out | std::ios_base::binary,
                            DITempFile::sh_read,
                            DITempFile::delete_file | DITempFile::overwrite_file);
            path = file.Filename();
            const std::string dir = DITempDirectory().data();
            std::cout << "in the temporary directory: "
                      << (std::string(path.data()).compare(0, dir.size(), dir) == 0 ? "yes" : "no")
                      << '\n';
            file << "first line\nsecond line\n";
            file.flush();
            file.seekg(0);
            std::string line;
            std::getline(file, line);
            std::cout << "read back: " << line << '\n';
            std::cout << "another reader: "
                      << (CanOpen(path, GENERIC_READ) ? "admitted" : "refused") << '\n';
            std::cout << "another writer: "
                      << (CanOpen(path, GENERIC_WRITE) ? "admitted" : "refused") << '\n';
        }
        std::cout << "deleted: "
                  << (GetFileAttributesA(path.data()) == INVALID_FILE_ATTRIBUTES ? "yes" : "no")
                  << '\n';
        return 0;
    } catch (const DIFileE& e) {
        std::cerr << "temporary file example: " << e.Explanation() << " (" << e.Reason() << ")\n";
        return 1;
    }
}
