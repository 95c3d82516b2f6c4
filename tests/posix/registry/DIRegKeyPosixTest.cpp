// DIRegKey and DIRegKeyInfo on POSIX systems: values of every type, the
// name rules, enumeration, deletion, error states and the roots, through
// the library; the stored form read from the store file itself.
#include "RegistryFixture.h"

#include "common/CaseName.h"
#include "di/DIRegKeyInfo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ditest::KeyAccess;

// The class adds nothing to the base fixture. It gives the plain tests a suite name of their own,
// and they reach their key through the inherited Key() and Path().
class DIRegKeyPosixTest : public ditest::PosixRegistryTest {};

// ---- Values ---------------------------------------------------------------

struct RoundTrip {
    const char* what;
    unsigned long type;
    // Kept as std::string because the data may hold NUL bytes, which a plain C string would end
    // at.
    std::string bytes;
};

// A literal with NUL bytes must give its length by hand, or the string stops at the first NUL. For
// "text utf8" that is 1 + 2 + 1 + 3 + 1 + 4 bytes and the closing NUL, 13 in all. A wrong count
// would silently test other bytes than those written here.
const RoundTrip kRoundTrips[] = {
    {"none empty", REG_NONE, std::string()},
    {"binary with NULs", REG_BINARY, std::string("\0\x01\xFF\0", 4)},
    {"dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
    {"dword big endian", REG_DWORD_BIG_ENDIAN, std::string("\x12\x34\x56\x78", 4)},
    {"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
    {"link", REG_LINK, std::string("\\\0R\0", 4)},
    {"text ascii", REG_SZ, std::string("abc\0", 4)},
    {"text utf8", REG_SZ, std::string("h\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80\0", 13)},
    {"text not utf8", REG_SZ, std::string("\xFF\xC3(\xED\xA0\x80\0", 7)},
    {"text without NUL", REG_SZ, std::string("abc")},
    {"expandable text", REG_EXPAND_SZ, std::string("%HOME%/x\0", 9)},
    {"list", REG_MULTI_SZ, std::string("a\0\xC3\xA9\0\0", 6)},
    {"resource list", REG_RESOURCE_LIST, std::string("\x01\x02", 2)},
    {"unknown type", 0x12345, std::string("xyz")},
};

class DIRegKeyRoundTripTest : public ditest::PosixRegistryTest,
                              public testing::WithParamInterface<RoundTrip> {};

// Writes the bytes under the given type, then reads them back by two routes: as an RWCString
// through the same key object, and into a plain buffer through a second object opened by its path
// with read access only. Type and bytes have to come back unchanged even for text that is not
// valid UTF-8 or lacks its NUL.
TEST_P(DIRegKeyRoundTripTest, ReadsBackTypeAndBytes) {
    const RoundTrip& c = GetParam();
    DIRegKey key = Key();
    ASSERT_EQ(
        1, key.Write("value", c.bytes.data(), static_cast<unsigned long>(c.bytes.size()), c.type));
    RWCString data;
    unsigned long type = 0;
    ASSERT_EQ(1, key.ReadData("value", data, type));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.bytes, std::string(data.data(), data.length()));
    // A second process reads the same.
    const DIRegKey again(DIRegKey::CurrentUser(), Path().c_str(), KEY_READ);
    // The longest case in the table has 13 bytes, so 64 leave room. A case longer than this buffer
    // would fail here for its size and not for its content.
    char buffer[64];
    unsigned long size = sizeof buffer;
    ASSERT_EQ(1,
              const_cast<DIRegKey&>(again).Read("value", buffer, size, type, DIRegKey::any_size));
    EXPECT_EQ(c.bytes, std::string(buffer, size));
}

INSTANTIATE_TEST_SUITE_P(Types, DIRegKeyRoundTripTest, testing::ValuesIn(kRoundTrips),
                         ditest::CaseName());

TEST_F(DIRegKeyPosixTest, TypedValues) {
    DIRegKey key = Key();
    unsigned long number = 0;
    ASSERT_EQ(1, key.Write("n", 0xDEADBEEFul));
    EXPECT_EQ(1, key.Read("n", number));
    EXPECT_EQ(0xDEADBEEFul, number);

    int truth = 0;
    // Written as 5 and read back as 1: the int overload of Read gives a truth value, not the
    // number stored.
    ASSERT_EQ(1, key.Write("t", 5));
    EXPECT_EQ(1, key.Read("t", truth));
    EXPECT_EQ(1, truth);
    // 0x10 has its one set bit above the low four, so 0x10 & 0x0F is 0 and the value reads as
    // false.
    ASSERT_EQ(1, key.Write("short", "\x10", 1, REG_BINARY));
    EXPECT_EQ(1, key.Read("short", truth));
    EXPECT_EQ(0, truth);                 // only the low four bits of shorter data count
    EXPECT_EQ(0, key.Read("t", number)); // a 4-byte REG_BINARY is no number
    // A value of the wrong type makes Read return 0 but leaves the error state at 0, unlike a
    // missing value, which gives 3. Callers therefore have to look at the return value and not at
    // the state alone.
    EXPECT_EQ(0, key.ErrorState());

    RWCString text;
    // The last argument picks the text type: 0 stores REG_SZ, and 1, as used further down, stores
    // REG_EXPAND_SZ.
    ASSERT_EQ(1, key.Write("s", RWCString("gr\xC3\xBC\xC3\x9F"), 0));
    EXPECT_EQ(1, key.Read("s", text, DIRegKey::no_expand));
    EXPECT_STREQ("gr\xC3\xBC\xC3\x9F", text.data());

    RWTValOrderedVector<RWCString> items, read;
    items.append(RWCString("a"));
    items.append(RWCString("b"));
    ASSERT_EQ(1, key.Write("list", items));
    ASSERT_EQ(1, key.Read("list", read));
    ASSERT_EQ(2u, read.entries());
    EXPECT_STREQ("b", read[1].data());
    EXPECT_EQ(0, key.Read("list", text, DIRegKey::no_expand)); // a list is no text
    // The refused read has still filled text with the list's bytes. The length of 4 counts two
    // items of one letter, each with its NUL.
    EXPECT_EQ(std::string("a\0b\0", 4), std::string(text.data(), text.length()));
    ASSERT_EQ(1, key.Write("empty", RWTValOrderedVector<RWCString>()));
    // The vector still holds the two items of the earlier read, so a count of 0 also shows that
    // Read replaces the contents instead of appending to them.
    ASSERT_EQ(1, key.Read("empty", read));
    EXPECT_EQ(0u, read.entries());

    // %NAME% references of a REG_EXPAND_SZ, expanded on request.
    setenv("DI_REGISTRY_TEST_WORD", "middle", 1);
    ASSERT_EQ(1, key.Write("x", RWCString("a%DI_REGISTRY_TEST_WORD%b"), 1));
    EXPECT_EQ(1, key.Read("x", text, DIRegKey::expand));
    EXPECT_STREQ("amiddleb", text.data());
    EXPECT_EQ(1, key.Read("x", text, DIRegKey::no_expand));
    EXPECT_STREQ("a%DI_REGISTRY_TEST_WORD%b", text.data());

    unsigned long long wide = 0;
    // All eight bytes differ, so swapped halves or a cut to 32 bits would show in the comparison.
    ASSERT_EQ(1, key.WriteQword("q", 0x0123456789ABCDEFull));
    EXPECT_EQ(1, key.ReadQword("q", wide));
    EXPECT_EQ(0x0123456789ABCDEFull, wide);
}

TEST_F(DIRegKeyPosixTest, SizeRules) {
    DIRegKey key = Key();
    ASSERT_EQ(1, key.Write("two", "ab", 2, REG_BINARY));
    char buffer[4];
    // size works in both directions: it goes in as the room in the buffer and comes back as the
    // size of the stored data. It has to be set again before each read, or the last result would
    // pass for the buffer's size.
    unsigned long size = 4, type = 0;
    // exact_size refuses 2 stored bytes for a buffer of 4, although they would fit. The call sets
    // state 1 and reports the real size.
    EXPECT_EQ(0, key.Read("two", buffer, size, type, DIRegKey::exact_size));
    EXPECT_EQ(1, key.ErrorState());
    EXPECT_EQ(2ul, size);
    size = 4;
    // The same key object goes on working after state 1, so a size error is not fatal to it.
    EXPECT_EQ(1, key.Read("two", buffer, size, type, DIRegKey::any_size));
    ASSERT_EQ(1, key.Write("six", "abcdef", 6, REG_BINARY));
    size = 4;
    // any_size allows shorter data only. Six bytes do not fit into four, and size comes back as 6,
    // which tells the caller how much room a second try needs.
    EXPECT_EQ(0, key.Read("six", buffer, size, type, DIRegKey::any_size));
    EXPECT_EQ(1, key.ErrorState());
    EXPECT_EQ(6ul, size);
    // Texts report their UTF-8 size, whatever they take as stored.
    ASSERT_EQ(1, key.Write("text", RWCString("\xE6\xBC\xA2"), 0));
    size = 0;
    // A null buffer with size 0 asks for the size alone and succeeds, where a real buffer that is
    // too small would fail.
    EXPECT_EQ(1, key.Read("text", nullptr, size, type, DIRegKey::any_size));
    // The one letter takes three bytes in UTF-8, and the closing NUL is counted too, which makes
    // 4.
    EXPECT_EQ(4ul, size);
    EXPECT_EQ(static_cast<unsigned long>(REG_SZ), type);
}

// Texts are kept as Windows keeps them, in UTF-16LE; numbers as their bytes.
TEST_F(DIRegKeyPosixTest, StoredFormIsWindows) {
    DIRegKey key = Key();
    ASSERT_EQ(1, key.Write("s", RWCString("\xC3\xA9"), 0));
    ASSERT_EQ(1, key.Write("n", 0x01020304ul));
    sqlite3* db = nullptr;
    // Opened read-only, so that looking at the file cannot change the store the library is using.
    ASSERT_EQ(SQLITE_OK,
              sqlite3_open_v2(ditest::UserStoreFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db,
                                 "SELECT type, hex(data) FROM vals WHERE name=?1 AND key="
                                 "(SELECT id FROM keys WHERE name=?2)",
                                 -1, &statement, nullptr));
    // The keys table is searched by a key's own name, not by its path, so only the part after the
    // last separator is bound. The query does not look at the parent, so it relies on no other key
    // in the store having this name.
    const std::string leaf = Path().substr(Path().rfind('\\') + 1);
    // Gives "type:HEX" for a value of the test's key, or "none" when there is no such row, so that
    // one comparison covers both the type and the bytes.
    const auto stored = [&](const char* name) {
        // A statement that has been stepped must be reset before it is bound again, otherwise
        // SQLite refuses the new bindings and the second call would look up the first name.
        sqlite3_reset(statement);
        // Bound as a blob because SQLite never treats a blob and a text as equal, even when their
        // bytes are the same. Binding the name as text would find no row.
        sqlite3_bind_blob(statement, 1, name, static_cast<int>(std::strlen(name)),
                          SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 2, leaf.data(), static_cast<int>(leaf.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_ROW)
            return std::string("none");
        return std::to_string(sqlite3_column_int(statement, 0)) + ":" +
               reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    };
    // The word struct is needed here, because stat is also the name of the function called on the
    // next line.
    struct stat file {};
    ASSERT_EQ(0, stat(ditest::UserStoreFile().c_str(), &file));
    EXPECT_EQ(0600u, file.st_mode & 0777u); // the user's settings are the user's alone
    // U+00E9 is stored low byte first as E9 00, followed by the two zero bytes of a UTF-16 NUL.
    // The 1 in front is REG_SZ.
    EXPECT_EQ("1:E9000000", stored("s"));
    // 0x01020304 is stored with its low byte first, under type 4, REG_DWORD.
    EXPECT_EQ("4:04030201", stored("n"));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an open
    // statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// ---- Names ----------------------------------------------------------------

std::string Repeat(const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

struct KeyNameCase {
    const char* what;
    std::string made;   // made below the test's key
    std::string opened; // then opened
    int state;          // the creating constructor's error state (5: refused)
    int opens;          // opening it then: its error state, or -1 when it throws
};

// The length limit is 255 UTF-16 units, not bytes or letters. 255 two-byte letters are 510 bytes
// but 255 units and pass. A letter beyond the plane takes two units, so 127 of them make 254 and
// pass, while 128 make 256 and are refused.
const KeyNameCase kKeyNames[] = {
    {"255 ascii letters", Repeat("a", 255), Repeat("A", 255), 0, 0},
    {"256 ascii letters refused", Repeat("a", 256), Repeat("a", 256), 5, 5},
    {"255 two byte letters", Repeat("\xC3\xA9", 255), Repeat("\xC3\x89", 255), 0, 0},
    {"128 letters beyond the plane refused", Repeat("\xF0\x9F\x98\x80", 128),
     Repeat("\xF0\x9F\x98\x80", 128), 5, 5},
    {"127 letters beyond the plane", Repeat("\xF0\x9F\x98\x80", 127),
     Repeat("\xF0\x9F\x98\x80", 127), 0, 0},
    {"ascii case folds", "MixedCase", "mIXEDcASE", 0, 0},
    {"latin case folds", "\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\x84\xC3\x96\xC3\x9C", 0, 0},
    {"greek case folds", "\xCF\x89", "\xCE\xA9", 0, 0},
    {"cyrillic case folds", "\xD0\xB4", "\xD0\x94", 0, 0},
    {"letters beyond the plane do not fold", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", 0, -1},
    {"sharp s is not SS", "\xC3\x9F", "SS", 0, -1},
    {"nested path", "a\\b\\c", "A\\B\\C", 0, 0},
    {"doubled separator", "d\\\\e", "d\\e", 0, 0},
    {"trailing separator", "f\\", "f", 0, 0},
};

class DIRegKeyNameTest : public ditest::PosixRegistryTest,
                         public testing::WithParamInterface<KeyNameCase> {};

TEST_P(DIRegKeyNameTest, KeyNames) {
    const KeyNameCase& c = GetParam();
    // The constructor that takes a class text creates the key and whatever is missing on the way
    // to it. The three-argument form used below only opens, so it can tell whether the second
    // spelling reaches the same key.
    const DIRegKey made(Key(), c.made.c_str(), KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(c.state, made.ErrorState());
    // The two failures look different to a caller: a key that is not there throws, while a name
    // that breaks the length rule leaves an object in state 5.
    if (c.opens < 0) {
        EXPECT_THROW(DIRegKey(Key(), c.opened.c_str(), KEY_READ), DIRegKeyE);
    } else {
        const DIRegKey opened(Key(), c.opened.c_str(), KEY_READ);
        EXPECT_EQ(c.opens, opened.ErrorState());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DIRegKeyNameTest, testing::ValuesIn(kKeyNames), ditest::CaseName());

TEST_F(DIRegKeyPosixTest, LeadingSeparatorThrowsInvalidSubkeyName) {
    // Caught by hand instead of with EXPECT_THROW, so that the reason and the status inside the
    // exception can be checked.
    try {
        DIRegKey(Key(), "\\leading", KEY_READ);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_subkey_name, e.Reason());
        EXPECT_EQ(161, e.Status());
    }
}

TEST_F(DIRegKeyPosixTest, KeyKeepsTheCaseItWasMadeWith) {
    DIRegKey key = Key();
    const DIRegKey first(key, "Original", KEY_ALL_ACCESS, "", nullptr);
    // The names differ in case only, so this opens the first key and makes no second one. Neither
    // its spelling nor a new entry may show up in the enumeration below.
    const DIRegKey second(key, "ORIGINAL", KEY_ALL_ACCESS, "", nullptr);
    RWCString name, className;
    FILETIME written{};
    ASSERT_EQ(1, key.Read(0ul, name, className, written));
    EXPECT_STREQ("Original", name.data());
    EXPECT_EQ(0, key.Read(1ul, name, className, written));
}

TEST_F(DIRegKeyPosixTest, ValueNames) {
    DIRegKey key = Key();
    const std::string longest = Repeat("v", 16383);
    // Each ASCII letter is one UTF-16 unit, so this name has 16383 of them, the most that is
    // accepted. The next line adds one more.
    EXPECT_EQ(1, key.Write(longest.c_str(), 1ul));
    EXPECT_EQ(0, key.Write((longest + "v").c_str(), 1ul));
    EXPECT_EQ(5, key.ErrorState()); // a status DIRegKey does not know: the key is fatal now
    // A fresh object is needed to go on, since the old one stays unusable after the refused name.
    key = Key();
    ASSERT_EQ(1, key.Write("Setting", 7ul));
    ASSERT_EQ(1, key.Write("SETTING", 8ul)); // the same value
    unsigned long value = 0;
    EXPECT_EQ(1, key.Read("setting", value));
    EXPECT_EQ(8ul, value);
    // The two are the longest name and Setting. The refused name left nothing behind, and writing
    // SETTING replaced the value instead of adding one.
    EXPECT_EQ(2ul, DIRegKeyInfo(KeyAccess::KeyOf(key)).Values());
    ASSERT_EQ(1, key.Write("", 9ul)); // the default value
    EXPECT_EQ(1, key.Read("", value));
    EXPECT_EQ(9ul, value);
}

TEST_F(DIRegKeyPosixTest, DepthStopsAt512) {
    // The test's key is three levels down.
    const std::string deepest = Repeat("k\\", 508) + "k";
    // 508 times "k\" and a last "k" make 509 levels. With the three above them that is 512, all
    // made by this one call.
    const DIRegKey made(Key(), deepest.c_str(), KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(0, made.ErrorState());
    // This would be level 513. It is refused with state 5 and without an exception, so a caller
    // has to check the state.
    const DIRegKey tooDeep(made, "one", KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(5, tooDeep.ErrorState());
}

// ---- Enumeration and information -----------------------------------------

TEST_F(DIRegKeyPosixTest, SubkeysSortedValuesInOrderWritten) {
    DIRegKey key = Key();
    // Made out of order, so that the sorted result below cannot come from the order of creation.
    for (const char* name : {"beta", "Alpha", "gamma", "\xC3\xA9t\xC3\xA9"})
        DIRegKey(key, name, KEY_ALL_ACCESS, "cls", nullptr);
    std::vector<std::string> subkeys;
    RWCString name, className;
    FILETIME written{};
    for (unsigned long i = 0; key.Read(i, name, className, written); ++i) {
        subkeys.push_back(name.data());
        EXPECT_STREQ("cls", className.data());
        // The high half of a FILETIME is zero only for the first minutes of the year 1601, so any
        // real time of writing passes.
        EXPECT_NE(0u, written.dwHighDateTime);
    }
    EXPECT_EQ(3, key.ErrorState());
    // The accented name comes last because the order does not follow a dictionary, which would put
    // it between beta and gamma.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma", "\xC3\xA9t\xC3\xA9"}), subkeys);

    for (const char* value : {"zulu", "alpha", "mike"})
        ASSERT_EQ(1, key.Write(value, 1ul));
    ASSERT_EQ(1, key.Write("alpha", 2ul)); // keeps its place
    std::vector<std::string> values;
    char data[8];
    unsigned long size = sizeof data, type = 0;
    // size has to be set back on every pass: Read leaves the 4 bytes of the last value in it, and
    // the next call would take that for the room in data.
    for (unsigned long i = 0; key.Read(i, name, data, size, type, DIRegKey::any_size);
         ++i, size = sizeof data)
        values.push_back(name.data());
    EXPECT_EQ(3, key.ErrorState());
    // State 3 stands for the end of an enumeration, a missing value and a deleted key alike. Only
    // the text of Explanation tells them apart.
    EXPECT_STREQ("there is no more data left to read", key.Explanation());
    EXPECT_EQ((std::vector<std::string>{"zulu", "alpha", "mike"}), values);

    const DIRegKeyInfo info(KeyAccess::KeyOf(key));
    EXPECT_EQ(0, info.ErrorState());
    EXPECT_EQ(4ul, info.Subkeys());
    EXPECT_EQ(3ul, info.Values());
    // Alpha and gamma set the 5. The accented name has 5 bytes in UTF-8 but only 3 units, so it
    // does not compete.
    EXPECT_EQ(5ul, info.LongestSubkeyNameLength()); // UTF-16 units
    EXPECT_EQ(3ul, info.LongestSubkeyClassLength());
    EXPECT_EQ(5ul, info.LongestValueNameLength());
    EXPECT_EQ(4ul, info.LongestDataLength());
}

TEST_F(DIRegKeyPosixTest, ClassTextOfAnyLength) {
    // 300 letters are more than a key name may have, which shows that the limit of 255 does not
    // hold for the class.
    const std::string longClass = Repeat("c", 300);
    const DIRegKey made(Key(), "classy", KEY_ALL_ACCESS, longClass.c_str(), nullptr);
    const DIRegKeyInfo info(KeyAccess::KeyOf(made));
    EXPECT_EQ(longClass, info.Class().data());
    EXPECT_EQ(0ul, info.SecurityDescriptorLength());
    // A null key does not throw here. The object is still made and says in its text what is wrong.
    EXPECT_STREQ("There is no key to query", DIRegKeyInfo(nullptr).Explanation());
}

// ---- Deletion ---------------------------------------------------------------

TEST_F(DIRegKeyPosixTest, DeleteKeyAsTheNTFamily) {
    DIRegKey key = Key();
    DIRegKey(key, "parent\\child", KEY_ALL_ACCESS, "", nullptr);
    // A key that has subkeys is refused with state 2 and stays whole, so the child has to go
    // before the parent. DeleteTree, further down, takes a key with everything below it.
    EXPECT_EQ(0, key.DeleteKey("parent"));
    EXPECT_EQ(2, key.ErrorState());
    EXPECT_EQ(1, key.DeleteKey("parent\\child"));
    EXPECT_EQ(1, key.DeleteKey("PARENT"));
    EXPECT_EQ(0, key.DeleteKey("parent"));
    EXPECT_EQ(3, key.ErrorState());

    DIRegKey(key, "tree\\a\\b", KEY_ALL_ACCESS, "", nullptr).Write("v", 1ul);
    RWCString failed;
    // Starts at -1 so that the 0 expected below shows that DeleteTree sets it on success too.
    long status = -1;
    EXPECT_EQ(1, key.DeleteTree("tree", 0, failed, status));
    EXPECT_EQ(0, status);
    EXPECT_THROW(DIRegKey(key, "tree", KEY_READ), DIRegKeyE);
    // The tree is already gone, so the call fails and hands back the name it failed on along with
    // the status.
    EXPECT_EQ(0, key.DeleteTree("tree", 0, failed, status));
    EXPECT_EQ(2, status);
    EXPECT_STREQ("tree", failed.data());
}

TEST_F(DIRegKeyPosixTest, DeletedKeyHeldOpenGivesState3) {
    DIRegKey key = Key();
    DIRegKey held(key, "doomed", KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(1, held.Write("v", 1ul));
    // An open handle does not keep a key from being deleted. The deletion succeeds, and held finds
    // out at its next call.
    ASSERT_EQ(1, key.DeleteKey("doomed"));
    unsigned long value = 0;
    EXPECT_EQ(0, held.Read("v", value));
    EXPECT_EQ(3, held.ErrorState());
    EXPECT_STREQ("the key has been deleted", held.Explanation());
    EXPECT_EQ(0, held.Write("v", 2ul));
    EXPECT_EQ(3, held.ErrorState());
    // Create on a deleted key does not throw. It returns an object without a key, state 4, while
    // the parent keeps its own state 3.
    const DIRegKey below = held.Create("child", KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(4, below.ErrorState());
    EXPECT_EQ(3, held.ErrorState());
    // A key made again at the same path is another key.
    DIRegKey(key, "doomed", KEY_ALL_ACCESS, "", nullptr);
    // held is tied to the key it opened and not to the path, so it does not pick up the new key of
    // the same name.
    EXPECT_EQ(0, held.Read("v", value));
    EXPECT_EQ(3, held.ErrorState());
}

// ---- Error states and access ------------------------------------------------

TEST_F(DIRegKeyPosixTest, ErrorStates) {
    // An object made without a key is in state 4, and its calls return 0 without throwing.
    DIRegKey none;
    EXPECT_EQ(4, none.ErrorState());
    unsigned long value = 0;
    EXPECT_EQ(0, none.Read("v", value));
    EXPECT_EQ(0, none.DeleteValue("v"));
    EXPECT_EQ(4, none.ErrorState());

    DIRegKey key = Key();
    EXPECT_EQ(0, key.Read("missing", value));
    EXPECT_EQ(3, key.ErrorState());
    EXPECT_STREQ("the value does not exist", key.Explanation());
    EXPECT_EQ(0, key.DeleteValue("missing"));
    EXPECT_EQ(3, key.ErrorState());

    // Opened without the right to set values. Opening succeeds, and the missing right shows only
    // when Write is called.
    DIRegKey reader(DIRegKey::CurrentUser(), Path().c_str(),
                    KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
    EXPECT_EQ(0, reader.Write("v", 1ul));
    EXPECT_EQ(2, reader.ErrorState());
    EXPECT_STREQ("you don't have sufficient access rights for the desired operation",
                 reader.Explanation());

    try {
        // Creating below an object without a key throws, although reading from the same object
        // merely returns 0.
        DIRegKey(none, "x", KEY_ALL_ACCESS, "", nullptr);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_parent_key, e.Reason());
    }
    DIRegKey raw;
    // A number that is no open key is refused with an exception, and raw is left in state 4 as if
    // Open had not been called.
    EXPECT_THROW(raw.Open(reinterpret_cast<HKEY>(0x1234), "x", KEY_READ), DIRegKeyE);
    EXPECT_EQ(4, raw.ErrorState());
    EXPECT_THROW(KeyAccess(HKEY_PERFORMANCE_DATA), DIRegKeyE);
}

TEST_F(DIRegKeyPosixTest, CopiesShareOneKeyAndCloseItLast) {
    // Made with new so that the original can be destroyed while the copy lives on.
    DIRegKey* first = new DIRegKey(Key());
    const DIRegKey copy(*first);
    EXPECT_EQ(KeyAccess::KeyOf(*first), KeyAccess::KeyOf(copy));
    delete first;
    // The write works only if deleting the first object left the shared handle open for the copy.
    EXPECT_EQ(1, const_cast<DIRegKey&>(copy).Write("v", 1ul));
}

// ---- Roots ------------------------------------------------------------------

TEST_F(DIRegKeyPosixTest, RootsAndTheirStores) {
    EXPECT_EQ(HKEY_CURRENT_USER, KeyAccess::KeyOf(DIRegKey::CurrentUser()));
    EXPECT_EQ(HKEY_DYN_DATA, KeyAccess::KeyOf(DIRegKey::DynamicData()));
    // The addresses are compared: every call returns a reference to the same object, not a new
    // one.
    EXPECT_EQ(&DIRegKey::LocalMachine(), &DIRegKey::LocalMachine());

    // HKEY_USERS holds the user's own store under the login name.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(nullptr, entry);
    // A copy, because reading changes the error state of the object and the shared root should not
    // take it on.
    DIRegKey users = DIRegKey::Users();
    RWCString name, className;
    FILETIME written{};
    ASSERT_EQ(1, users.Read(0ul, name, className, written));
    EXPECT_STREQ(entry->pw_name, name.data());
    EXPECT_EQ(0, users.Read(1ul, name, className, written));
    ASSERT_EQ(1, Key().Write("seen", 11ul));
    // The login name in front of the path leads to the same key that Key() reaches through
    // HKEY_CURRENT_USER, so the value written there is seen here.
    DIRegKey viaUsers(users, (std::string(entry->pw_name) + "\\" + Path()).c_str(), KEY_READ);
    unsigned long value = 0;
    EXPECT_EQ(1, viaUsers.Read("seen", value));
    EXPECT_EQ(11ul, value);

    // HKEY_CLASSES_ROOT is the machine store's Software\Classes.
    const std::string classPath = "DITest." + std::to_string(getpid());
    DIRegKey classes(DIRegKey::Classes(), classPath.c_str(), KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(0, classes.ErrorState());
    EXPECT_NO_THROW(
        DIRegKey(DIRegKey::LocalMachine(), ("SOFTWARE\\classes\\" + classPath).c_str(), KEY_READ));
    EXPECT_EQ(1, DIRegKey(DIRegKey::Classes()).DeleteKey(classPath.c_str()));

    // Dynamic data lives in this process only.
    DIRegKey dynamic(DIRegKey::DynamicData(), "DITest", KEY_ALL_ACCESS, "", nullptr);
    EXPECT_EQ(1, dynamic.Write("v", 1ul));
    EXPECT_EQ(1, dynamic.Read("v", value));

    // A root itself is never deleted.
    DIRegKey user = DIRegKey::CurrentUser();
    // An empty name means the key itself, here the root. It is refused with state 2.
    EXPECT_EQ(0, user.DeleteKey(""));
    EXPECT_EQ(2, user.ErrorState());
}

TEST_F(DIRegKeyPosixTest, ThreadsShareTheStore) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            // Each thread opens an object of its own, since the error state belongs to the object.
            // What the threads share is the store beneath.
            DIRegKey key = Key();
            for (unsigned long i = 0; i < 100; ++i)
                key.Write(("t" + std::to_string(t) + "." + std::to_string(i)).c_str(), i);
        });
    // All writers must have ended before the values are counted. Four threads with 100 names each,
    // none the same, make 400, so a lost write shows as a lower number.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(400ul, DIRegKeyInfo(KeyAccess::KeyOf(Key())).Values());
}

} // namespace
