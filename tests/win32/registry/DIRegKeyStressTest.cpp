// Registry keys under threads: copies of one key shared by many threads that
// read, write, copy and drop them at once; and values rewritten, longer and
// shorter, by one thread while others read them, which must give either a
// whole value or a clean failure, never a cut or mixed one.
#include "di/DIRegKey.h"

#include "support/RegistryTest.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using ditest::KeyAccess;

class DIRegKeyStressTest : public ditest::RegistryTest {};

TEST_F(DIRegKeyStressTest, CopiesSharedByThreadsThatReadAndWrite) {
    const int threads = 6, rounds = 600;
    HKEY shared;
    {
        const DIRegKey original = Key();
        shared = KeyAccess::KeyOf(original);
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                const RWCString mine(("t" + std::to_string(t)).c_str());
                DIRegKey key(original);
                for (int i = 0; i < rounds; ++i) {
                    DIRegKey copy(key);
                    unsigned long back = 0;
                    wrong[t] += copy.Write(mine, static_cast<unsigned long>(i)) != 1;
                    wrong[t] += key.Read(mine, back) != 1 || back != static_cast<unsigned long>(i);
                    // Another thread's value: its own number, or not there yet.
                    const RWCString other(("t" + std::to_string((t + 1) % threads)).c_str());
                    DIRegKey assigned;
                    assigned = copy;
                    if (!assigned.Read(other, back))
                        wrong[t] += assigned.ErrorState() != 3;
                    else
                        wrong[t] += back >= static_cast<unsigned long>(rounds);
                    key = assigned;
                }
                wrong[t] += KeyAccess::KeyOf(key) != KeyAccess::KeyOf(original);
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(0, wrong[t]) << "thread " << t;
        EXPECT_TRUE(ditest::IsOpenKey(shared));
    }
    EXPECT_FALSE(ditest::IsOpenKey(shared)); // the last copy closed it
}

// ---- A value rewritten while it is read ---------------------------------------

struct Rewrite {
    const char* what;
    bool list;       // REG_MULTI_SZ items, else REG_SZ text
    unsigned longer; // characters of the long form (the short one has 1)
    bool retype;     // the short form is a REG_DWORD instead: the type changes too
};

class DIRegKeyRewriteTest : public ditest::RegistryTest,
                            public testing::WithParamInterface<Rewrite> {};

TEST_P(DIRegKeyRewriteTest, ReadGivesAWholeValueOrACleanZero) {
    const Rewrite& c = GetParam();
    const std::string longForm(c.longer, 'L'), shortForm("s");
    // The raw bytes of each form: a text and its NUL, or two items.
    auto bytes = [&](const std::string& text) {
        return c.list ? text + '\0' + text + '\0' + '\0' : text + '\0';
    };
    const DWORD type = c.list ? REG_MULTI_SZ : REG_SZ;
    const std::string forms[2] = {bytes(longForm),
                                  c.retype ? std::string(4, '\x7f') : bytes(shortForm)};
    const DWORD types[2] = {type, c.retype ? static_cast<DWORD>(REG_DWORD) : type};
    PutRaw("v", types[1], forms[1]);

    const int readers = 3, reads = 1500;
    std::atomic<int> done{0};
    std::thread writer([&] {
        // Rewrites as fast as it can until every reader is done.
        HKEY raw = nullptr;
        RegOpenKeyExA(HKEY_CURRENT_USER, Path().c_str(), 0, KEY_SET_VALUE, &raw);
        for (unsigned i = 0; done.load() < readers; ++i) {
            const std::string& form = forms[i % 2];
            RegSetValueExA(raw, "v", 0, types[i % 2], reinterpret_cast<const BYTE*>(form.data()),
                           static_cast<DWORD>(form.size()));
        }
        RegCloseKey(raw);
    });
    const DIRegKey original = Key();
    std::vector<int> whole(readers, 0), clean(readers, 0), broken(readers, 0);
    std::vector<std::string> example(readers);
    std::vector<std::thread> workers;
    for (int r = 0; r < readers; ++r) {
        workers.emplace_back([&, r] {
            DIRegKey key(original);
            for (int i = 0; i < reads; ++i) {
                int result;
                std::string got;
                if (c.list) {
                    RWTValOrderedVector<RWCString> items;
                    items.append("untouched");
                    result = key.Read("v", items);
                    for (unsigned k = 0; k < items.entries(); ++k)
                        got += items[k].std() + '|';
                } else {
                    RWCString text("untouched");
                    result = key.Read("v", text, DIRegKey::no_expand);
                    got = text.std();
                }
                const std::string untouched = c.list ? "untouched|" : "untouched";
                const std::string asRead[2] = {c.list ? longForm + '|' + longForm + '|' : longForm,
                                               c.list ? shortForm + '|' + shortForm + '|'
                                                      : shortForm};
                if (result == 1 && (got == asRead[0] || (!c.retype && got == asRead[1])))
                    ++whole[r];
                else if (result == 0 && (c.retype || key.ErrorState() == 1) && got == untouched)
                    ++clean[r]; // the value grew, or stopped being text, between the reads
                else if (!broken[r]++)
                    example[r] = std::to_string(result) + ", state " +
                                 std::to_string(key.ErrorState()) + ", " +
                                 std::to_string(got.size()) + " characters";
            }
            ++done;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    writer.join();
    for (int r = 0; r < readers; ++r) {
        EXPECT_EQ(0, broken[r]) << c.what << ", reader " << r << ": " << example[r];
        EXPECT_GT(whole[r], 0) << c.what << ", reader " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DIRegKeyRewriteTest,
                         testing::Values(Rewrite{"text", false, 2000, false},
                                         Rewrite{"text of a few characters", false, 5, false},
                                         Rewrite{"list", true, 2000, false},
                                         Rewrite{"text that turns into a number", false, 3, true},
                                         Rewrite{"list that turns into a number", true, 3, true}),
                         ditest::CaseName());

} // namespace
