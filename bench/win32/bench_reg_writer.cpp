// The second process of the registry watch benchmark: for each set of one
// of two named events it writes a value in the key that goes with it, until
// the third event is set. Every wait is bounded; a minute without a word
// from the benchmark ends it.
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    HKEY keys[2] = {};
    HANDLE events[3] = {};
    for (int i = 0; i < 2; ++i)
        if (RegOpenKeyExA(HKEY_CURRENT_USER, argv[1 + i], 0, KEY_SET_VALUE, &keys[i]) !=
            ERROR_SUCCESS)
            return 3;
    for (int i = 0; i < 3; ++i)
        if (!(events[i] = OpenEventA(SYNCHRONIZE, FALSE, argv[3 + i])))
            return 4;
    DWORD counter = 0;
    for (;;) {
        const DWORD r = WaitForMultipleObjects(3, events, FALSE, 60000);
        if (r != WAIT_OBJECT_0 && r != WAIT_OBJECT_0 + 1)
            return r == WAIT_OBJECT_0 + 2 ? 0 : 5;
        ++counter;
        RegSetValueExA(keys[r - WAIT_OBJECT_0], "v", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&counter), sizeof counter);
    }
}
