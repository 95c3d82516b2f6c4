// The registry fixture of ditool's POSIX tests: a key of the test's own
// below HKCU\Software\DITest, deleted before and after the test, read and
// written through DIRegKey to see what ditool stored, and a .reg file of its
// own.
#pragma once

#include "DitoolPosixRun.h"

#include "di/DIRegKey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace ditest {

class DitoolPosixRegTest : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/' || c == '\\')
                c = '_';
        subkey_ = "Software\\DITest\\ditool-" + name;
        file_ = std::string(DITOOL_TEST_DIR) + "/" + name + ".reg";
        Remove();
    }
    void TearDown() override {
        Remove();
        std::remove(file_.c_str());
    }
    void Remove() const {
        RWCString failed;
        long status = 0;
        DIRegKey(DIRegKey::CurrentUser()).DeleteTree(RWCString(subkey_.c_str()), 0, failed, status);
    }
    /// The test's key as ditool names it.
    std::string ToolPath(const std::string& below = "") const {
        return "HKCU\\" + subkey_ + (below.empty() ? "" : "\\" + below);
    }
    Outcome Reg(const std::string& arguments) const { return Ditool("reg " + arguments); }
    /// The key below the test's (created when missing).
    DIRegKey Key(const std::string& below = "") const {
        const std::string path = subkey_ + (below.empty() ? "" : "\\" + below);
        return DIRegKey(DIRegKey::CurrentUser(), RWCString(path.c_str()), KEY_ALL_ACCESS,
                        RWCString(), nullptr);
    }
    void PutRaw(const std::string& name, unsigned long type, const std::string& bytes) {
        DIRegKey key = Key();
        ASSERT_TRUE(key.Write(RWCString(name.c_str()), bytes.data(),
                              static_cast<unsigned long>(bytes.size()), type));
    }
    /// The stored type and bytes of name; false when there is no such value.
    bool GetRaw(const std::string& name, unsigned long& type, std::string& bytes,
                const std::string& below = "") const {
        DIRegKey key = Key(below);
        RWCString data;
        if (!key.ReadData(RWCString(name.c_str()), data, type))
            return false;
        bytes = data.std();
        return true;
    }
    bool HasSubkey(const std::string& below) const {
        try {
            const std::string path = subkey_ + "\\" + below;
            return static_cast<bool>(
                DIRegKey(DIRegKey::CurrentUser(), RWCString(path.c_str()), KEY_READ));
        } catch (const DIRegKeyE&) {
            return false;
        }
    }
    void WriteFile(const std::string& bytes) const {
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string subkey_;
    std::string file_;
};

} // namespace ditest
