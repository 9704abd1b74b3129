/*
 * Checks the ProgressArray helpers on absent, empty and mixed lists filled with FixedProgress,
 * whose answers are set at construction. GetDoneAndProgress writes its progress through an out
 * parameter, so the tests preset that variable to a value it must overwrite.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/ProgressArray.h"

namespace vask {
namespace {

struct FixedProgress : IProgress {
    FixedProgress(float p, bool done, bool timedOut = false) : p_(p), done_(done), timedOut_(timedOut) {}
    float process() const override { return p_; }
    bool isDone() const override { return done_; }
    bool isTimeOut() const override { return timedOut_; }
    std::string processMsg() const override { return {}; }
    float p_;
    bool done_, timedOut_;
};

using List = ProgressArray::List;

TEST(ProgressArray, EmptyOrAbsentArraysDifferBetweenHelpers) {
    float percent = -1;
    EXPECT_TRUE(ProgressArray::GetDoneAndProgress(static_cast<const List*>(nullptr), percent));
    EXPECT_EQ(percent, 0.0f);
    percent = -1;
    EXPECT_TRUE(ProgressArray::GetDoneAndProgress(List{}, percent));
    EXPECT_EQ(percent, 0.0f);
    // An empty list is finished for GetDoneAndProgress but not for GetIsDone, so the two cannot be
    // swapped for one another.
    EXPECT_FALSE(ProgressArray::GetIsDone(List{}));
    EXPECT_FALSE(ProgressArray::GetIsDone(static_cast<const List*>(nullptr)));
    EXPECT_EQ(ProgressArray::GetProgress(List{}), 0.0f);
}

TEST(ProgressArray, EmptySlotsCountInTheDivisorAndTimeOutCountsAsFinished) {
    List pros{std::make_shared<FixedProgress>(1.0f, true), nullptr,
              std::make_shared<FixedProgress>(0.5f, false, true)};
    float percent = 0;
    EXPECT_TRUE(ProgressArray::GetDoneAndProgress(pros, percent));
    // The null slot adds 0 to the sum but 1 to the divisor: (1.0 + 0 + 0.5) / 3 = 0.5. The
    // timed-out entry keeps its 0.5 and is not raised to 1.
    EXPECT_FLOAT_EQ(percent, 1.5f / 3);
    EXPECT_TRUE(ProgressArray::GetIsDone(pros));
    EXPECT_FLOAT_EQ(ProgressArray::GetProgress(pros), 1.5f / 3);

    pros.push_back(std::make_shared<FixedProgress>(0.25f, false));
    EXPECT_FALSE(ProgressArray::GetDoneAndProgress(pros, percent));
    EXPECT_FLOAT_EQ(percent, 1.75f / 4);
    EXPECT_FALSE(ProgressArray::GetIsDone(pros));
}

}  // namespace
}  // namespace vask
