#include <gtest/gtest.h>

#include "model/entities/ScratchPoints.h"

namespace {

TEST(ScratchPoints, CopiesAtExactSizeAndNestsWithoutSharing) {
  TFPointList Target;
  {
    TkvScratchPoints Outer;
    Outer.List().Add({1, 2, 3});
    Outer.List().Add({4, 5, 6});
    {
      // A second builder on the same thread must not write into the first one's points.
      TkvScratchPoints Inner;
      EXPECT_NE(&Inner.List(), &Outer.List());
      EXPECT_EQ(Inner.List().GetCount(), 0);
      Inner.List().Add({7, 8, 9});
    }
    ASSERT_EQ(Outer.List().GetCount(), 2);
    Outer.CopyTo(Target);
  }
  ASSERT_EQ(Target.GetCount(), 2);
  EXPECT_EQ(Target.GetCapacity(), 2);
  EXPECT_EQ(Target[1].Y, 5);
  // The next builder starts empty, and a target with more room is cut to the points.
  TkvScratchPoints Next;
  EXPECT_EQ(Next.List().GetCount(), 0);
  Next.List().Add({0, 0, 0});
  Target.SetCapacity(100);
  Next.CopyTo(Target);
  EXPECT_EQ(Target.GetCount(), 1);
  EXPECT_EQ(Target.GetCapacity(), 1);
}

TEST(ScratchPoints, ThreadListGrownForAHugeCurveIsReleased) {
  const TFPointList* Shared = nullptr;
  {
    TkvScratchPoints S;
    Shared = &S.List();
    S.List().SetCapacity(1 << 20);
  }
  TkvScratchPoints Again;
  EXPECT_EQ(&Again.List(), Shared);
  EXPECT_LT(Again.List().GetCapacity(), 1 << 20);
}

} // namespace
