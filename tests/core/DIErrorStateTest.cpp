#include "di/DIErrorState.h"

#include <gtest/gtest.h>

namespace {

class Record : public DIErrorState {
public:
    using DIErrorState::SetErrorState;
};

TEST(DIErrorStateTest, FreshRecordTestsTrue) {
    const DIErrorState state;
    EXPECT_EQ(0, state.ErrorState());
    EXPECT_EQ(nullptr, state.Explanation());
    EXPECT_EQ(0, !state);
    EXPECT_NE(nullptr, static_cast<void*>(state));
    EXPECT_TRUE(state);
}

TEST(DIErrorStateTest, ErrorTestsFalseAndKeepsThePointer) {
    static const char text[] = "the value does not exist";
    Record record;
    record.SetErrorState(5, text);
    EXPECT_EQ(5, record.ErrorState());
    EXPECT_EQ(text, record.Explanation()); // the pointer itself, not a copy
    EXPECT_EQ(1, !record);
    EXPECT_EQ(nullptr, static_cast<void*>(record));

    DIErrorState copy(record);
    EXPECT_EQ(text, copy.Explanation());
    copy = DIErrorState();
    EXPECT_EQ(0, copy.ErrorState());
}

} // namespace
