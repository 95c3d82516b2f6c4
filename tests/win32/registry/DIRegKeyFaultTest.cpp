// Registry fault cases: every typed and raw read meeting values of every
// wrong type and size, and a key deleted while copies of it are open, which
// every operation reports as error state 3, "the key has been deleted".
#include "di/DIRegKey.h"
#include "di/DIRegKeyE.h"
#include "di/DIRegKeyInfo.h"

#include "support/RegistryTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::string;
using ditest::KeyAccess;

// ---- Every read against every kind of stored value --------------------------

struct Stored {
    const char* what;
    DWORD type;
    Bytes bytes;
};

const Stored kStored[] = {
    {"no type, no bytes", REG_NONE, Bytes()},
    {"no type, 4 bytes", REG_NONE, Bytes("\x01\x02\x03\x04", 4)},
    {"number", REG_DWORD, Bytes("\x2a\0\0\0", 4)},
    {"number of 3 bytes", REG_DWORD, Bytes("\x2a\0\0", 3)},
    {"number of 5 bytes", REG_DWORD, Bytes("\x2a\0\0\0\0", 5)},
    {"big-endian number", REG_DWORD_BIG_ENDIAN, Bytes("\0\0\0\x2a", 4)},
    {"64-bit number", REG_QWORD, Bytes("\x2a\0\0\0\0\0\0\0", 8)},
    {"binary of no bytes", REG_BINARY, Bytes()},
    {"binary of 1 byte", REG_BINARY, Bytes("\x01", 1)},
    {"binary of 4 bytes", REG_BINARY, Bytes("\x05\0\0\0", 4)},
    {"binary of 5 bytes", REG_BINARY, Bytes("\x05\0\0\0\0", 5)},
    {"binary of 3000 bytes", REG_BINARY, Bytes(3000, '\x07')},
    {"text", REG_SZ, Bytes("abc\0", 4)},
    {"text of 3 bytes, no NUL", REG_SZ, Bytes("abc", 3)},
    {"text of 3000 characters", REG_SZ, Bytes(3000, 't') + Bytes(1, '\0')},
    {"expandable text", REG_EXPAND_SZ, Bytes("%DI_FAULT%\0", 11)},
    {"list", REG_MULTI_SZ, Bytes("a\0b\0\0", 5)},
    {"list of 4 bytes", REG_MULTI_SZ, Bytes("ab\0\0", 4)},
};

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// What one read made of the stored value.
struct Outcome {
    int result = -1;
    int state = -1;
    bool outputUntouched = true; // for the reads that promise it on failure
};

struct Reader {
    const char* what;
    std::function<Outcome(DIRegKey& key, const Stored& s)> read;
    // The result and the error state the rules give for a stored value.
    std::function<int(const Stored& s)> result;
    std::function<int(const Stored& s)> state;
};

const Reader kReaders[] = {
    {"number",
     [](DIRegKey& key, const Stored&) {
         unsigned long value = 0xDEADBEEF;
         Outcome o;
         o.result = key.Read("v", value);
         o.state = key.ErrorState();
         o.outputUntouched = o.result ? value == 42 : value == 0xDEADBEEF;
         return o;
     },
     [](const Stored& s) { return s.type == REG_DWORD && s.bytes.size() == 4; },
     [](const Stored& s) { return s.bytes.size() == 4 ? 0 : 1; }},
    {"truth value",
     [](DIRegKey& key, const Stored&) {
         int value = 0x7FFFFF00;
         Outcome o;
         o.result = key.Read("v", value);
         o.state = key.ErrorState();
         // reduced to a truth value, or untouched by a failed read
         o.outputUntouched = o.result ? value == 0 || value == 1 : value == 0x7FFFFF00;
         return o;
     },
     [](const Stored& s) {
         return s.type == REG_BINARY && !s.bytes.empty() && s.bytes.size() <= 4;
     },
     [](const Stored& s) { return s.bytes.size() > 4 ? 1 : 0; }},
    {"text",
     [](DIRegKey& key, const Stored& s) {
         RWCString value("untouched");
         Outcome o;
         o.result = key.Read("v", value, DIRegKey::no_expand);
         o.state = key.ErrorState();
         // A list read as text gives its items; any other type leaves it.
         if (!o.result && s.type != REG_MULTI_SZ)
             o.outputUntouched = value == RWCString("untouched");
         if (o.result) {
             const Bytes& b = s.bytes;
             const Bytes whole = !b.empty() && b.back() == '\0' ? b.substr(0, b.size() - 1) : b;
             o.outputUntouched = value.std() == whole; // the whole text, nothing cut
         }
         return o;
     },
     [](const Stored& s) { return IsText(s.type); }, [](const Stored&) { return 0; }},
    {"list",
     [](DIRegKey& key, const Stored&) {
         RWTValOrderedVector<RWCString> values;
         values.append("untouched");
         Outcome o;
         o.result = key.Read("v", values);
         o.state = key.ErrorState();
         if (!o.result)
             o.outputUntouched = values.entries() == 1 && values[0] == RWCString("untouched");
         return o;
     },
     [](const Stored& s) { return s.type == REG_MULTI_SZ; }, [](const Stored&) { return 0; }},
    {"raw, exactly 4 bytes",
     [](DIRegKey& key, const Stored& s) {
         char buffer[4];
         unsigned long size = sizeof buffer, type = 0;
         Outcome o;
         o.result = key.Read("v", buffer, size, type, DIRegKey::exact_size);
         o.state = key.ErrorState();
         o.outputUntouched = size == s.bytes.size() && type == s.type; // what is stored
         return o;
     },
     [](const Stored& s) { return s.bytes.size() == 4; },
     [](const Stored& s) { return s.bytes.size() == 4 ? 0 : 1; }},
    {"raw, up to 4 bytes",
     [](DIRegKey& key, const Stored& s) {
         char buffer[4];
         unsigned long size = sizeof buffer, type = 0;
         Outcome o;
         o.result = key.Read("v", buffer, size, type, DIRegKey::any_size);
         o.state = key.ErrorState();
         o.outputUntouched = size == s.bytes.size() && type == s.type;
         return o;
     },
     [](const Stored& s) { return s.bytes.size() <= 4; },
     [](const Stored& s) { return s.bytes.size() <= 4 ? 0 : 1; }},
};

class DIRegKeyWrongValueTest : public ditest::RegistryTest,
                               public testing::WithParamInterface<Stored> {};

TEST_P(DIRegKeyWrongValueTest, EveryReadSucceedsOnlyOnItsOwnTypeAndSize) {
    PutRaw("v", GetParam().type, GetParam().bytes);
    const Stored& s = GetParam();
    const ditest::RawValue kept = GetRaw("v");
    if (s.bytes.size() <= 1024) { // what GetRaw reads
        ASSERT_EQ(ERROR_SUCCESS, kept.status);
        ASSERT_EQ(s.bytes, kept.bytes) << "stored as written";
    }
    DIRegKey key = Key();
    for (const Reader& r : kReaders) {
        const Outcome o = r.read(key, s);
        EXPECT_EQ(r.result(s), o.result) << r.what;
        EXPECT_EQ(r.state(s), o.state) << r.what;
        EXPECT_TRUE(o.outputUntouched) << r.what;
    }
    if (kept.status == ERROR_SUCCESS) {
        EXPECT_EQ(kept.bytes, GetRaw("v").bytes) << "a read changed the stored value";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DIRegKeyWrongValueTest, testing::ValuesIn(kStored),
                         ditest::CaseName());

// ---- A key deleted while it is open ------------------------------------------

struct Operation {
    const char* what;
    std::function<int(DIRegKey& key)> run;
};

const Operation kOperations[] = {
    {"number read",
     [](DIRegKey& k) {
         unsigned long v = 0;
         return k.Read("v", v);
     }},
    {"truth-value read",
     [](DIRegKey& k) {
         int v = 0;
         return k.Read("v", v);
     }},
    {"text read",
     [](DIRegKey& k) {
         RWCString v;
         return k.Read("v", v, DIRegKey::expand);
     }},
    {"list read",
     [](DIRegKey& k) {
         RWTValOrderedVector<RWCString> v;
         return k.Read("v", v);
     }},
    {"raw read",
     [](DIRegKey& k) {
         char b[8];
         unsigned long size = sizeof b, type = 0;
         return k.Read("v", b, size, type, DIRegKey::any_size);
     }},
    {"number write", [](DIRegKey& k) { return k.Write("w", 1ul); }},
    {"text write", [](DIRegKey& k) { return k.Write("w", RWCString("x"), 0); }},
    {"list write", [](DIRegKey& k) { return k.Write("w", RWTValOrderedVector<RWCString>()); }},
    {"value deletion", [](DIRegKey& k) { return k.DeleteValue("v"); }},
    {"value enumeration",
     [](DIRegKey& k) {
         RWCString name;
         char b[8];
         unsigned long size = sizeof b, type = 0;
         return k.Read(0ul, name, b, size, type, DIRegKey::any_size);
     }},
    {"subkey enumeration",
     [](DIRegKey& k) {
         RWCString name, className;
         FILETIME time;
         return k.Read(0ul, name, className, time);
     }},
    {"subkey creation",
     [](DIRegKey& k) {
         const DIRegKey made = k.Create("new", KEY_ALL_ACCESS, "", nullptr);
         return made.ErrorState() == 4 ? 0 : 1; // the result holds nothing
     }},
};

class DIRegKeyDeletedTest : public ditest::RegistryTest,
                            public testing::WithParamInterface<Operation> {
protected:
    // A key below the test's key, with a value and a subkey, opened through
    // the library and then deleted underneath it.
    DIRegKey OpenThenDelete() {
        MakeSubkey("doomed\\child");
        DIRegKey doomed(Key(), "doomed", KEY_ALL_ACCESS);
        EXPECT_EQ(1, doomed.Write("v", 7ul));
        EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(Raw(), "doomed"));
        return doomed;
    }
};

TEST_P(DIRegKeyDeletedTest, ReachesTheErrorStateOnEveryCopy) {
    const Operation& op = GetParam();
    DIRegKey doomed = OpenThenDelete();
    DIRegKey copy(doomed);
    for (DIRegKey* key : {&doomed, &copy}) {
        EXPECT_EQ(0, op.run(*key)) << op.what;
        EXPECT_EQ(3, key->ErrorState()) << op.what;
        EXPECT_STREQ("the key has been deleted", key->Explanation()) << op.what;
        // Not fatal: the key is still held, and still deleted.
        EXPECT_EQ(0, op.run(*key)) << op.what << ", again";
        EXPECT_EQ(3, key->ErrorState()) << op.what << ", again";
    }
    EXPECT_FALSE(HasSubkey("doomed")) << op.what << " brought the key back";
}

INSTANTIATE_TEST_SUITE_P(Operations, DIRegKeyDeletedTest, testing::ValuesIn(kOperations),
                         ditest::CaseName());

class DIRegKeyDeletedOnceTest : public DIRegKeyDeletedTest {};

TEST_F(DIRegKeyDeletedOnceTest, KeyInformationAndSubkeysOfADeletedKey) {
    DIRegKey doomed = OpenThenDelete();
    const DIRegKeyInfo info(KeyAccess::KeyOf(doomed));
    EXPECT_EQ(1, info.ErrorState());
    EXPECT_EQ(0ul, info.Values());
    EXPECT_EQ(0ul, info.Subkeys());

    // Opening below it fails without a usable key, thrown or recorded.
    try {
        const DIRegKey below(doomed, "child", KEY_READ);
        EXPECT_NE(0, below.ErrorState());
        unsigned long v = 0;
        DIRegKey writable(below);
        EXPECT_EQ(0, writable.Read("v", v));
    } catch (const DIRegKeyE&) {
    }
    EXPECT_EQ(0, doomed.DeleteKey("child"));
    EXPECT_EQ(3, doomed.ErrorState());

    // The deleted key is let go of like any other: its last copy closes it.
    const HKEY handle = KeyAccess::KeyOf(doomed);
    doomed = DIRegKey();
    EXPECT_FALSE(ditest::IsOpenKey(handle));
}

TEST_F(DIRegKeyDeletedOnceTest, DeletedByTheLibraryWhileACopyIsOpen) {
    MakeSubkey("doomed");
    DIRegKey parent = Key();
    DIRegKey doomed(parent, "doomed", KEY_ALL_ACCESS);
    ASSERT_EQ(1, parent.DeleteKey("doomed"));
    EXPECT_EQ(0, doomed.Write("v", 1ul));
    EXPECT_EQ(3, doomed.ErrorState());
    EXPECT_STREQ("the key has been deleted", doomed.Explanation());
    EXPECT_EQ(0, parent.ErrorState());
}

} // namespace
