// Registry keys for the C interface over DIRegKey: a handle holds one
// DIRegKey (copies share the key), and the key's error state becomes the
// status. The registry's constants come from DIRegKey.h (on POSIX systems)
// or <windows.h>, which also completes FILETIME on Windows.
#include "capi/CApiHandles.h"

#include "di/DIRegKey.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstring>

using namespace di::capi;

namespace {

// The status of a DIRegKey call that returned 0, from its error state.
// missing is the status of state 3 (not found, or no more items), size
// that of state 1 (a typed read of data of another size, or whole data
// that does not fit memory).
di_status KeyFailed(const DIRegKey& key, di_status missing = DI_E_NOT_FOUND,
                    di_status size = DI_E_WRONG_TYPE) {
    // Explanation may give null; the empty text stands in, since the cases below pass text on as
    // it is.
    const char* text = key.Explanation() != nullptr ? key.Explanation() : "";
    switch (key.ErrorState()) {
    // The call returned 0 although the key recorded no error: this is taken as a value that is
    // there but does not match the typed read.
    case DIRegKey::state_ok:
        return Fail(DI_E_WRONG_TYPE, "The value is of another type or size");
    // The text follows the status: with the default DI_E_WRONG_TYPE it is the fixed sentence,
    // while di_regkey_get_raw and di_regkey_enum_value pass DI_E_NO_MEMORY and so get the key's
    // own explanation.
    case DIRegKey::state_size:
        return Fail(size, size == DI_E_WRONG_TYPE ? "The value is of another type or size" : text);
    case DIRegKey::state_access:
        return Fail(DI_E_ACCESS_DENIED, text, ERROR_ACCESS_DENIED);
    // The system code is kept in step with missing: the enumerations pass DI_E_NO_MORE_ITEMS and
    // record ERROR_NO_MORE_ITEMS, other callers record ERROR_FILE_NOT_FOUND.
    case DIRegKey::state_missing:
        return Fail(missing, text,
                    missing == DI_E_NO_MORE_ITEMS ? ERROR_NO_MORE_ITEMS : ERROR_FILE_NOT_FOUND);
    case DIRegKey::state_no_key:
        return Fail(DI_E_INVALID_HANDLE, text, ERROR_INVALID_HANDLE);
    // A state without a case of its own becomes DI_E_SYSTEM; no system code is passed here, so the
    // explanation is all that tells the cause.
    default:
        return Fail(DI_E_SYSTEM, text);
    }
}

// The body of a call on key.
template <class Body> di_status OnKey(di_regkey key, Body&& body) noexcept {
    return RunOn<DIRegKey>(key, Kind::regkey, std::forward<Body>(body));
}

// The body of a call on key that names a value or subkey: the key is
// looked up, then the name (what names it in a failure's text) checked.
template <class Body>
di_status OnKeyNamed(di_regkey key, const char* name, const char* what, Body&& body) noexcept {
    // The name is checked inside the body, after the lookup, so with a bad handle and a bad name
    // the caller is told of the handle. Bodies may read name without a null test of their own.
    return OnKey(key, [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireText(name, what); s != DI_OK)
            return s;
        return body(k);
    });
}

// The predefined roots by their DI_HKEY_ number.
static_assert(DI_HKEY_CLASSES_ROOT == 0 && DI_HKEY_CURRENT_CONFIG == 1 &&
                  DI_HKEY_CURRENT_USER == 2 && DI_HKEY_DYN_DATA == 3 &&
                  DI_HKEY_LOCAL_MACHINE == 4 && DI_HKEY_USERS == 5,
              "kRoots is in the order of the DI_HKEY_ numbers");
// The index is the DI_HKEY_ number, so 4 gives DIRegKey::LocalMachine. The assertion above checks
// the numbers but not the order of this table: a change to one needs the same change to the other.
// The entries are functions, called only when a root is asked for.
const DIRegKey& (*const kRoots[])() = {&DIRegKey::Classes,      &DIRegKey::CurrentConfig,
                                       &DIRegKey::CurrentUser,  &DIRegKey::DynamicData,
                                       &DIRegKey::LocalMachine, &DIRegKey::Users};

// Takes the key by reference and reads its error state only in here, after the argument ok was
// worked out. That is why the registry call can stand in the argument list and its own error is
// still the one reported.
di_status Result(const DIRegKey& key, int ok, di_status missing = DI_E_NOT_FOUND) {
    return ok ? DI_OK : KeyFailed(key, missing);
}

} // namespace

extern "C" {

di_status DI_CALL di_regkey_root(int root, di_regkey* key) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(key, "key"); s != DI_OK)
            return s;
        // With six entries in kRoots, 0 to 5 pass, while -1 and 6 fail before the table is
        // indexed.
        if (root < 0 || static_cast<std::size_t>(root) >= sizeof kRoots / sizeof kRoots[0])
            return Fail(DI_E_INVALID_ARGUMENT, "No such predefined key");
        // The table function gives a reference to the root, and the handle holds a copy made from
        // it. Closing the handle destroys that copy, not the object behind the reference.
        return MakeHandle<DIRegKey>(Kind::regkey, key, kRoots[root]());
    });
}

di_status DI_CALL di_regkey_open(di_regkey parent, const char* subkey, uint32_t access,
                                 di_regkey* key) {
    return OnKeyNamed(parent, subkey, "The subkey", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequirePointer(key, "key"); s != DI_OK)
            return s;
        // Built by hand and not through MakeHandle, which would add the object at once: this
        // constructor tells of a failure through ErrorState, so the key must be looked at before
        // it gets a handle.
        auto opened =
            std::make_shared<Held<DIRegKey>>(k, RWCString(subkey), static_cast<int>(access));
        // The state asked is that of the new key, not of the parent k. On failure the shared
        // pointer drops the key, no handle number is used up and *key stays as it was.
        if (opened->value.ErrorState() != 0)
            return KeyFailed(opened->value);
        *key = reinterpret_cast<di_regkey>(AddHandle(Kind::regkey, std::move(opened)));
        return DI_OK;
    });
}

di_status DI_CALL di_regkey_create(di_regkey parent, const char* subkey, uint32_t access,
                                   di_regkey* key) {
    return OnKeyNamed(parent, subkey, "The subkey", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequirePointer(key, "key"); s != DI_OK)
            return s;
        // The two further arguments choose a different DIRegKey constructor from the one in
        // di_regkey_open; without them this would be the very same call as there.
        auto made = std::make_shared<Held<DIRegKey>>(k, RWCString(subkey), static_cast<int>(access),
                                                     RWCString(""), nullptr);
        // As in di_regkey_open, the key is checked before it is added, so a handle is given out
        // only for a key without an error.
        if (made->value.ErrorState() != 0)
            return KeyFailed(made->value);
        *key = reinterpret_cast<di_regkey>(AddHandle(Kind::regkey, std::move(made)));
        return DI_OK;
    });
}

di_status DI_CALL di_regkey_close(di_regkey key) {
    return Close(key, Kind::regkey);
}

di_status DI_CALL di_regkey_set_dword(di_regkey key, const char* name, uint32_t value) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        // The cast picks the overload of Write that takes a number. An unsigned long has at least
        // 32 bits, so no value is cut.
        return Result(k, k.Write(RWCString(name), static_cast<unsigned long>(value)));
    });
}

di_status DI_CALL di_regkey_set_qword(di_regkey key, const char* name, uint64_t value) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        // The 64-bit write has a name of its own; an unsigned long, as di_regkey_set_dword passes,
        // has only 32 bits on Windows and would lose the upper half.
        return Result(k, k.WriteQword(RWCString(name), value));
    });
}

di_status DI_CALL di_regkey_set_string(di_regkey key, const char* name, const char* value,
                                       int expand) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireText(value, "The text"); s != DI_OK)
            return s;
        // Any nonzero expand is brought down to 1, so Write sees only 0 or 1.
        return Result(k, k.Write(RWCString(name), RWCString(value), expand != 0 ? 1 : 0));
    });
}

di_status DI_CALL di_regkey_set_multi(di_regkey key, const char* name, const char* const* items,
                                      size_t count) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        // With a count of 0 the loop below never reads items, so a null pointer is accepted and an
        // empty list is written.
        if (count > 0)
            if (di_status s = RequirePointer(items, "items"); s != DI_OK)
                return s;
        RWTValOrderedVector<RWCString> list;
        // The whole list is gathered before the one Write: a bad item at any place ends the call
        // with the stored value unchanged.
        for (size_t i = 0; i < count; ++i) {
            if (di_status s = RequireText(items[i], "An item"); s != DI_OK)
                return s;
            // A multi-string is stored as its items, each with a NUL, and one more NUL to close
            // it. The items "a", "" and "b" would put that closing NUL right after "a", and a
            // reader would stop there and miss "b".
            if (items[i][0] == '\0')
                return Fail(DI_E_INVALID_ARGUMENT,
                            "An empty item would end the list where it stands");
            list.append(RWCString(items[i]));
        }
        return Result(k, k.Write(RWCString(name), list));
    });
}

di_status DI_CALL di_regkey_set_raw(di_regkey key, const char* name, uint32_t type,
                                    const void* data, size_t size) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        // Data of size 0 is allowed and may come with a null pointer.
        if (size > 0)
            if (di_status s = RequirePointer(data, "data"); s != DI_OK)
                return s;
        // Must come before the cast below: where size_t has 64 bits and unsigned long 32, as on
        // 64-bit Windows, a size of 0x100000001 would be cut to 1 and a single byte written with
        // success reported.
        if (size > 0xFFFFFFFFu)
            return Fail(DI_E_INVALID_ARGUMENT, "Registry data is at most 4 GiB - 1 bytes");
        return Result(k, k.Write(RWCString(name), data, static_cast<unsigned long>(size), type));
    });
}

di_status DI_CALL di_regkey_get_dword(di_regkey key, const char* name, uint32_t* value) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequirePointer(value, "value"); s != DI_OK)
            return s;
        // Read fills an unsigned long, which can be wider than uint32_t, so the caller's variable
        // cannot be passed to it directly. The local also keeps *value unchanged when the read
        // fails.
        unsigned long read = 0;
        if (!k.Read(RWCString(name), read))
            return KeyFailed(k);
        *value = static_cast<uint32_t>(read);
        return DI_OK;
    });
}

di_status DI_CALL di_regkey_get_qword(di_regkey key, const char* name, uint64_t* value) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequirePointer(value, "value"); s != DI_OK)
            return s;
        // A local of the type ReadQword fills, since uint64_t may be a different type of the same
        // width; *value is set only after success.
        unsigned long long read = 0;
        if (!k.ReadQword(RWCString(name), read))
            return KeyFailed(k);
        *value = read;
        return DI_OK;
    });
}

di_status DI_CALL di_regkey_get_string(di_regkey key, const char* name, int expand, char* buffer,
                                       size_t size, size_t* needed) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        // The text is read whole into a local first, so PutText gets its full length however small
        // the caller's buffer is.
        RWCString text;
        if (!k.Read(RWCString(name), text, expand ? DIRegKey::expand : DIRegKey::no_expand))
            return KeyFailed(k);
        return PutText(text.data(), text.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_regkey_get_multi(di_regkey key, const char* name, char* buffer, size_t size,
                                      size_t* needed) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        RWTValOrderedVector<RWCString> items;
        if (!k.Read(RWCString(name), items))
            return KeyFailed(k);
        // Each item and its NUL; PutText adds the closing NUL.
        RWCString joined;
        // The items "a" and "bc" give a, NUL, b, c, NUL: 5 bytes, and 6 with the closing NUL of
        // PutText. The length has to be passed along, as joined has NULs inside and a search for
        // the end would stop after "a".
        for (unsigned i = 0; i < items.entries(); ++i) {
            joined.append(items[i]);
            joined.append('\0');
        }
        // For an empty list the loop adds nothing and PutText alone would give a single NUL. This
        // one makes it two, so a caller that looks for a double NUL finds the end.
        if (items.entries() == 0)
            joined.append('\0');
        return PutText(joined.data(), joined.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_regkey_get_raw(di_regkey key, const char* name, uint32_t* type, void* buffer,
                                    size_t size, size_t* needed) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        RWCString data;
        unsigned long kind = 0;
        // ReadData takes data of whatever type, so a size failure cannot mean a wrong type here;
        // it is reported as DI_E_NO_MEMORY.
        if (!k.ReadData(RWCString(name), data, kind))
            return KeyFailed(k, DI_E_NOT_FOUND, DI_E_NO_MEMORY);
        // The type is optional, and is stored before the bytes are handed over: the caller has it
        // even when PutBytes returns a failure.
        if (type != nullptr)
            *type = static_cast<uint32_t>(kind);
        return PutBytes(data.data(), data.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_regkey_enum_value(di_regkey key, uint32_t index, char* buffer, size_t size,
                                       size_t* needed, uint32_t* type) {
    // There is no name to check, so this goes through OnKey. A caller counts index up from 0 until
    // DI_E_NO_MORE_ITEMS ends the enumeration.
    return OnKey(key, [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        RWCString name;
        RWCString data;
        unsigned long kind = 0;
        // This overload of ReadData goes by index and brings the data along with the name. The
        // data is dropped; di_regkey_get_raw fetches it by the name returned here.
        if (!k.ReadData(static_cast<unsigned long>(index), name, data, kind))
            return KeyFailed(k, DI_E_NO_MORE_ITEMS, DI_E_NO_MEMORY);
        // As in di_regkey_get_raw, the type is out before the name is copied, whatever PutText
        // returns.
        if (type != nullptr)
            *type = static_cast<uint32_t>(kind);
        return PutText(name.data(), name.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_regkey_enum_subkey(di_regkey key, uint32_t index, char* buffer, size_t size,
                                        size_t* needed) {
    return OnKey(key, [&](DIRegKey& k) -> di_status {
        if (di_status s = RequireBuffer(buffer, size); s != DI_OK)
            return s;
        // Read by index fills a name, a class and a time; only the name is passed on, and the
        // other two are there because the call needs them.
        RWCString name;
        RWCString className;
        FILETIME written{};
        if (!k.Read(static_cast<unsigned long>(index), name, className, written))
            return KeyFailed(k, DI_E_NO_MORE_ITEMS);
        return PutText(name.data(), name.length(), buffer, size, needed);
    });
}

di_status DI_CALL di_regkey_delete_value(di_regkey key, const char* name) {
    return OnKeyNamed(key, name, "The value name", [&](DIRegKey& k) -> di_status {
        // A value that is not there counts as a failure: state_missing becomes DI_E_NOT_FOUND, so
        // a caller that only wants the value gone has to accept that status too.
        return Result(k, k.DeleteValue(RWCString(name)));
    });
}

di_status DI_CALL di_regkey_delete_key(di_regkey key, const char* subkey) {
    return OnKeyNamed(key, subkey, "The subkey", [&](DIRegKey& k) -> di_status {
        // In registry calls an empty path stands for the key itself, so it is refused before
        // DeleteKey sees it.
        if (subkey[0] == '\0')
            return Fail(DI_E_INVALID_ARGUMENT, "The subkey is empty");
        if (k.DeleteKey(RWCString(subkey)))
            return DI_OK;
        if (k.ErrorState() == DIRegKey::state_access) {
            // Access refused, or subkeys of its own: the open tells them apart.
            try {
                // The child is opened for reading and asked for its first subkey, index 0; if
                // there is one, the refusal is put down to it. Read is called on a copy because
                // child is const, and 0ul matches the index type exactly, where a plain 0 could
                // also convert to a pointer.
                const DIRegKey child(k, RWCString(subkey), KEY_READ);
                RWCString name;
                RWCString className;
                FILETIME written{};
                DIRegKey probe(child);
                if (probe.Read(0ul, name, className, written))
                    return Fail(DI_E_HAS_SUBKEYS, "The key has subkeys of its own");
            } catch (...) {
            }
        }
        // Also reached when the probe found no subkey or threw: the exception is swallowed above,
        // so the caller gets the status of the delete and not that of the probe.
        return KeyFailed(k);
    });
}

di_status DI_CALL di_regkey_delete_tree(di_regkey key, const char* subkey, uint32_t view) {
    return OnKeyNamed(key, subkey, "The subkey", [&](DIRegKey& k) -> di_status {
        if (subkey[0] == '\0')
            return Fail(DI_E_INVALID_ARGUMENT, "The subkey is empty");
        // DeleteTree reports through these two: the key it could not delete, which goes into the
        // text, and the system's code.
        RWCString failed;
        long status = 0;
        if (k.DeleteTree(RWCString(subkey), static_cast<int>(view), failed, status))
            return DI_OK;
        // KeyFailed is not used, as the text has to name the key that failed, which may lie below
        // subkey. The missing state is looked at first; otherwise the system code decides, with
        // ERROR_ACCESS_DENIED giving DI_E_ACCESS_DENIED and other codes DI_E_SYSTEM.
        const di_status code =
            k.ErrorState() == DIRegKey::state_missing
                ? DI_E_NOT_FOUND
                : (status == ERROR_ACCESS_DENIED ? DI_E_ACCESS_DENIED : DI_E_SYSTEM);
        return Fail(code, std::string("The key ") + failed.data() + " could not be deleted",
                    static_cast<uint32_t>(status));
    });
}

} // extern "C"
