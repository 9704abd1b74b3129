// Snapping of the recycling grid: the fling prediction, the one-row limit, the smooth approach,
// explicit alignment, the drags that suspend it and the aligned-row reports.

#include <cmath>
#include <cstdio>

#include "platform/engine/math/MathF.h"
#include "wrap_grid_fixture.h"

namespace vask {
namespace {

const float kLnRate = std::log(0.135f);
// The scroll view decays the velocity and then stops it below 1 unit per second, so a snap can
// rest up to 1 / (|ln r| r^dt) short of its row: the grid asks for u x ln r, and the scroll view
// stops once that is under 1 after the frame's decay.
const float kRestLimit = 1.0f / (std::fabs(kLnRate) * std::pow(0.135f, test::kFrame));

class GridAlignTest : public test::WrapGridTest {
protected:
    // 1000 rows of 100 units in the 400-unit view; the view's centre is at -200 - scroll.
    void MakeList(int32_t rows = 1000) { MakeFilled(rows); }
    float Scroll() const { return Content()->anchoredPosition().y; }
    void ScrollTo(float y) {
        Content()->SetAnchoredPosition({0, y});
        Frame();
    }
    // Runs one grid step from `velocity` with the scroll view switched off, so the velocity
    // stays as the grid left it.
    void GridStepOnly(torvex::Vec2 velocity) {
        sr_->SetEnabled(false);
        sr_->SetVelocity(velocity);
        Content()->SetHasChanged(true);
        Frame();
    }
};

TEST_F(GridAlignTest, AFlingIsPredictedAndComesToRestWithThePredictedRowCentred) {
    MakeList();
    grid_->SetAlignItem(true);
    GridStepOnly({0, 1000});
    // d = 1000 / ln 0.135 = -499.3 from the centre at -200: the line nearest -699.3 is row 6
    // (centre -650), 450 units on, so the velocity becomes 450 x |ln r|.
    EXPECT_NEAR(1000.0f / kLnRate, -499.4f, 0.05f);
    EXPECT_NEAR(sr_->velocity().y, -450.0f * kLnRate, 0.01f);
    sr_->SetEnabled(true);
    Settle();
    const float residual = Scroll() - 450.0f;
    EXPECT_LT(std::fabs(residual), kRestLimit) << "residual " << residual;
    std::printf("fling of 1000 at rate 0.135: rest %.4f units from row 6's centre (limit %.4f)\n", residual,
                kRestLimit);
    EXPECT_EQ(grid_->alignItemIndex(), 6);
    EXPECT_EQ(holder_.aligns.back(), 6);
}

TEST_F(GridAlignTest, AVelocityOfAtMostOnePredictsNoTravel) {
    MakeList();
    grid_->SetAlignItem(true);
    sr_->SetEnabled(false);
    ScrollTo(199.7f);  // the centre at -399.7, 0.3 units inside row 3's half
    GridStepOnly({0, 1});
    // Row 3 (centre -350) is 49.7 units above: with travel the target would have been row 4.
    EXPECT_NEAR(sr_->velocity().y, 49.7f * kLnRate, 0.01f);
}

TEST_F(GridAlignTest, AlignOneMovesOneRowAfterAStrongFling) {
    MakeList();
    grid_->SetAlignItem(true);
    grid_->SetAlignOne(true);
    grid_->AlignItem(10, true);
    ASSERT_FLOAT_EQ(Scroll(), 850.0f);
    ASSERT_EQ(grid_->alignItemIndex(), 10);
    GridStepOnly({0, 5000});
    EXPECT_EQ(grid_->mAlignTarget, 11);
    EXPECT_EQ(sr_->velocity().y, 0.0f) << "stopped";
    sr_->SetEnabled(true);
    Frames(120);
    EXPECT_FLOAT_EQ(Scroll(), 950.0f) << "row 11 centred";
    EXPECT_EQ(grid_->mAlignTarget, -1);
    EXPECT_EQ(grid_->alignItemIndex(), 11);
}

// With three items per line the aligned row is a line start; one row on lies inside the same
// line, so a forward fling under alignOne stays on that line and a backward one goes one line up.
TEST_F(GridAlignTest, AlignOneInAGridOfThreePerLineKeepsTheAlignedRowPlusOrMinusOne) {
    Make(100.0f, {200, 200});
    UseHolder();
    grid_->mGridCountPerLine = 3;
    grid_->mGridWidth = 60;
    grid_->SetRealCount(300);
    Frame();
    grid_->SetAlignItem(true);
    grid_->SetAlignOne(true);
    grid_->AlignItem(30, true);  // line 10
    ASSERT_EQ(grid_->alignItemIndex(), 30);
    const float line10 = Scroll();
    GridStepOnly({0, 5000});
    EXPECT_EQ(sr_->velocity().y, 0.0f) << "the fling is stopped";
    EXPECT_EQ(grid_->mAlignTarget, -1) << "row 31, the aligned row + 1, is on line 10 already";
    Frames(60);
    EXPECT_FLOAT_EQ(Scroll(), line10);
    GridStepOnly({0, -5000});
    EXPECT_EQ(grid_->mAlignTarget, 29) << "the aligned row - 1";
    Frames(60);
    EXPECT_FLOAT_EQ(Scroll(), line10 - 100.0f) << "row 29 is on line 9";
    EXPECT_EQ(grid_->alignItemIndex(), 27);
}

TEST_F(GridAlignTest, AZeroTargetOffsetClearsTheSnapStateWithoutTouchingTheVelocity) {
    MakeList();
    grid_->SetAlignItem(true);
    grid_->AlignItem(10, true);
    grid_->mAlignVelocity = 5.0f;
    GridStepOnly({3, 0.5f});
    EXPECT_EQ(grid_->mAlignTarget, -1);
    EXPECT_EQ(grid_->mAlignVelocity, 0.0f);
    EXPECT_EQ(sr_->velocity().x, 3.0f);
    EXPECT_EQ(sr_->velocity().y, 0.5f);
}

TEST_F(GridAlignTest, SmallOffsetsApplyAtOnceAndLargerOnesApproachSmoothly) {
    MakeList();
    ScrollTo(850.6f);
    grid_->AlignItem(10, false);
    sr_->SetEnabled(false);
    Frame();
    EXPECT_FLOAT_EQ(Scroll(), 850.0f) << "0.6 units in one frame";
    EXPECT_EQ(grid_->mAlignTarget, 10) << "cleared by the next step";
    Frame();
    EXPECT_EQ(grid_->mAlignTarget, -1);

    ScrollTo(900.0f);
    grid_->AlignItem(10, false);
    float velocity = 0.0f;
    const float want = torvex::math::SmoothDamp(900.0f, 850.0f, velocity, 0.1f, test::kFrame);
    Frame();
    EXPECT_FLOAT_EQ(Scroll(), want);
    EXPECT_FLOAT_EQ(grid_->mAlignVelocity, velocity);
    Frames(60);
    EXPECT_FLOAT_EQ(Scroll(), 850.0f);
    EXPECT_EQ(grid_->mAlignTarget, -1);
}

TEST_F(GridAlignTest, AlignItemInstantCentresTheLineOfTheRow) {
    Make(100.0f, {200, 200});
    grid_->mGridCountPerLine = 3;
    grid_->mGridWidth = 60;
    grid_->SetRealCount(30);
    Frame();
    grid_->AlignItem(5, true);
    // Line 1 (rows 3 to 5) at -150, the view's centre at -100 - scroll.
    EXPECT_FLOAT_EQ(Scroll(), 50.0f);
    EXPECT_EQ(grid_->mAlignTarget, -1);
    EXPECT_EQ(grid_->alignItemIndex(), 3) << "the line's first row";
}

TEST_F(GridAlignTest, NoClampWhenTheContentIsNotLongerThanTheView) {
    MakeList(2);
    grid_->AlignItem(1, true);
    EXPECT_FLOAT_EQ(Scroll(), -50.0f) << "row 1 centred though the content leaves the top";
    grid_->SetRealCount(10);
    Frame();
    grid_->AlignItem(1, true);
    EXPECT_NEAR(Scroll(), 0.0f, 1e-3f) << "a longer content is clamped to its top";
    grid_->AlignItem(50, false);
    EXPECT_EQ(grid_->mAlignTarget, 9) << "rows are clamped";
}

TEST_F(GridAlignTest, RightAndMiddleDragsChangeNothing) {
    MakeList();
    ScrollTo(900.0f);
    grid_->AlignItem(10, false);
    sr_->SetEnabled(false);
    for (auto button : {torvex::PointerButton::Right, torvex::PointerButton::Middle}) {
        Drag({0, 50}, 1, button);
        EXPECT_FALSE(grid_->mDragging);
        EXPECT_EQ(grid_->mAlignTarget, 10);
    }
    sr_->SetEnabled(true);
    torvex::PointerEventData d;
    Send(d, &torvex::IBeginDragHandler::OnBeginDrag);
    EXPECT_TRUE(grid_->mDragging);
    EXPECT_EQ(grid_->mAlignTarget, -1) << "a left drag stops the snap";
    Send(d, &torvex::IEndDragHandler::OnEndDrag);
    EXPECT_FALSE(grid_->mDragging);
}

TEST_F(GridAlignTest, AlignedRowsAreReportedOnlyWhileAlignItemIsOn) {
    MakeList();
    ScrollTo(310.0f);
    EXPECT_TRUE(holder_.aligns.empty()) << "off";
    grid_->SetAlignItem(true);
    EXPECT_EQ(holder_.aligns, (std::vector<int32_t>{5})) << "checked when turned on";
    sr_->SetEnabled(false);
    ScrollTo(610.0f);
    ScrollTo(640.0f);
    EXPECT_EQ(holder_.aligns, (std::vector<int32_t>{5, 8})) << "one report per change";
    EXPECT_EQ(grid_->alignItemIndex(), 8);
}

TEST_F(GridAlignTest, ADragFlingSnapsToARow) {
    MakeList();
    grid_->SetAlignItem(true);
    Drag({0, 240}, 4);
    Settle();
    Frames(30);
    const float offset = std::fmod(Scroll() - 50.0f, 100.0f);
    EXPECT_LT(std::min(offset, 100.0f - offset), kRestLimit) << Scroll();
    ExpectRowsInViewShown();
}

}  // namespace
}  // namespace vask
