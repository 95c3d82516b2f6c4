// The second process of the POSIX registry tests. Commands (paths below
// HKEY_CURRENT_USER):
//   write PATH FIRST COUNT FD   writes DWORD values v<FIRST>.. (each its own
//                               number), reporting each finished write as one
//                               line "<i>\n" on descriptor FD
//   check PATH FIRST COUNT      exit 0 when every v<i> of the range holds i
//   read PATH NAME              prints the DWORD NAME holds, or "missing"
//   dynamic PATH NAME           the same below HKEY_DYN_DATA
//   delete PATH                 deletes PATH with its tree
//   machine PATH                opens PATH below HKEY_LOCAL_MACHINE for
//                               writing, then for reading, and prints how
//                               each went ("state <error state>", or the
//                               exception's reason), then writes a value
//                               to the root opened with MAXIMUM_ALLOWED
//                               ("write <error state>")
//   wellknown                   AppKey per user before its keys exist, then
//                               makes them and prints what the company,
//                               product and application keys hold (this
//                               program's version block names Widget 2.1,
//                               Editor)
#include "di/DIEvent.h"
#include "di/DIRegKey.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

DIRegKey UserKey(const char* path) {
    return DIRegKey(DIRegKey::CurrentUser(), path, KEY_ALL_ACCESS, "", nullptr);
}

std::string Name(unsigned long i) {
    return "v" + std::to_string(i);
}

int Write(const char* path, unsigned long first, unsigned long count, int fd) {
    DIRegKey key = UserKey(path);
    for (unsigned long i = first; i < first + count; ++i) {
        if (!key.Write(Name(i).c_str(), i)) {
            std::fprintf(stderr, "write %lu: state %d\n", i, key.ErrorState());
            return 2;
        }
        const std::string line = std::to_string(i) + "\n";
        if (fd >= 0 && ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return 3;
    }
    return 0;
}

// Waits for the named manual-reset event, then writes one value, so that
// many partners open a store at the same moment.
int WriteAfter(const char* gate, const char* path) {
    DIEvent event(gate, DIEvent::synchronize, DIEvent::no_inherit);
    if (!event.Wait(60000))
        return 4;
    return Write(path, 0, 1, -1);
}

int Check(const char* path, unsigned long first, unsigned long count) {
    DIRegKey key(DIRegKey::CurrentUser(), path, KEY_READ);
    for (unsigned long i = first; i < first + count; ++i) {
        unsigned long value = 0;
        if (!key.Read(Name(i).c_str(), value) || value != i) {
            std::fprintf(stderr, "v%lu: state %d value %lu\n", i, key.ErrorState(), value);
            return 1;
        }
    }
    return 0;
}

int Read(const DIRegKey& root, const char* path, const char* name) {
    unsigned long value = 0;
    try {
        DIRegKey key(root, path, KEY_READ);
        if (key.Read(name, value)) {
            std::printf("%lu\n", value);
            return 0;
        }
    } catch (const DIRegKeyE&) {
    }
    std::printf("missing\n");
    return 0;
}

void TryOpen(const char* path, int access) {
    try {
        const DIRegKey key(DIRegKey::LocalMachine(), path, access);
        std::printf("state %d\n", key.ErrorState());
    } catch (const DIRegKeyE& e) {
        std::printf("%d\n", e.Reason());
    }
}

// The outcome of opening one well-known key: its value "mark", or the
// exception's reason.
template <class Open> void Show(const char* what, Open&& open) {
    try {
        DIRegKey key = open();
        RWCString mark;
        key.Read("mark", mark, DIRegKey::no_expand);
        std::printf("%s %s\n", what, mark.data());
    } catch (const DIRegKeyE& e) {
        std::printf("%s %d\n", what, e.Reason());
    }
}

int WellKnown() {
    Show("app_user_missing", [] { return DIRegKey::AppKey(DIRegKey::per_user); });
    const char* const paths[] = {"Software\\ZEM", "Software\\ZEM\\Widget",
                                 "Software\\ZEM\\Widget\\Editor"};
    for (const char* path : paths)
        DIRegKey(DIRegKey::CurrentUser(), path, KEY_ALL_ACCESS, "", nullptr)
            .Write("mark", RWCString(path), 0);
    DIRegKey(DIRegKey::LocalMachine(), "Software\\ZEM\\Widget\\2.1\\Editor", KEY_ALL_ACCESS, "",
             nullptr)
        .Write("mark", RWCString("machine"), 0);
    Show("company_user", [] { return DIRegKey::CompanyKey(DIRegKey::per_user); });
    Show("product_user", [] { return DIRegKey::ProductKey(DIRegKey::per_user); });
    Show("app_user", [] { return DIRegKey::AppKey(static_cast<DIRegKey::root_key>(2)); });
    Show("app_machine", [] { return DIRegKey::AppKey(DIRegKey::per_machine); });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "write" && argc == 6)
            return Write(argv[2], std::strtoul(argv[3], nullptr, 10),
                         std::strtoul(argv[4], nullptr, 10), std::atoi(argv[5]));
        if (command == "write-after" && argc == 4)
            return WriteAfter(argv[2], argv[3]);
        if (command == "check" && argc == 5)
            return Check(argv[2], std::strtoul(argv[3], nullptr, 10),
                         std::strtoul(argv[4], nullptr, 10));
        if (command == "read" && argc == 4)
            return Read(DIRegKey::CurrentUser(), argv[2], argv[3]);
        if (command == "dynamic" && argc == 4)
            return Read(DIRegKey::DynamicData(), argv[2], argv[3]);
        if (command == "delete" && argc == 3) {
            DIRegKey user = DIRegKey::CurrentUser();
            RWCString failed;
            long status = 0;
            return user.DeleteTree(argv[2], 0, failed, status) ? 0 : 1;
        }
        if (command == "wellknown")
            return WellKnown();
        if (command == "machine" && argc == 3) {
            TryOpen(argv[2], KEY_ALL_ACCESS);
            TryOpen(argv[2], KEY_READ);
            DIRegKey root(DIRegKey::LocalMachine(), "", 0x02000000); // MAXIMUM_ALLOWED
            std::printf("write %d\n", root.Write("v", 1ul) ? 0 : root.ErrorState());
            return 0;
        }
    } catch (const DIE& e) {
        std::fprintf(stderr, "exception %d: %s\n", e.Reason(), e.Explanation());
        return 4;
    }
    std::fprintf(stderr, "usage: write|check|read|machine ...\n");
    return 64;
}
