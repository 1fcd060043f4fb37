/*
 * Checks that the region stack returns regions in last-in, first-out order and that a region is
 * shifted by a canvas's origins.
 */
#include <gtest/gtest.h>

#include "foundation/kvStringListsRegions.h"
#include "platform/DC.h"

TEST(StackRegions, PushPopAndClear) {
  TkvStackRegions stack;
  Region a(TRect{0, 0, 10, 10}), b(TRect{5, 5, 20, 20});
  stack.Push(a);
  stack.Push(b);
  EXPECT_EQ(stack.Pop(), b);
  EXPECT_EQ(stack.Pop(), a);
  EXPECT_TRUE(stack.Pop().IsEmpty()); // empty stack gives the empty region
  stack.Push(a);
  stack.Push(b);
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0);
}

TEST(StackRegions, OffsetByCanvasOrigin) {
  TDC dc(50, 50);
  dc.SetViewportOrgEx(7, 3);
  Region r(TRect{0, 0, 4, 4});
  OffsetRgnByCanvasOrigin(dc, r);
  EXPECT_EQ(r.GetBox(), (TRect{7, 3, 11, 7}));
  // The shift is viewport origin minus window origin: 7 - 2 = 5 across and 3 - 1 = 2 down.
  dc.SetWindowOrgEx(2, 1);
  Region s(TRect{0, 0, 4, 4});
  OffsetRgnByCanvasOrigin(dc, s);
  EXPECT_EQ(s.GetBox(), (TRect{5, 2, 9, 6}));
}
