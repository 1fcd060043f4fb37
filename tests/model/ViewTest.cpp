/*
 * Exercises the view history as a stack whose first entry is a permanent base: pops return the
 * newest view, but never remove the base.
 */
#include <gtest/gtest.h>

#include "model/View.h"

namespace {

bool SameRect(const TRect& A, const TRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

} // namespace

TEST(View, PopKeepsTheBaseView) {
  auto V = MakeEntity<TkvView>();
  // Popping an empty stack gives a zero rectangle and creates no base.
  EXPECT_TRUE(SameRect(V->PopView(), {}));
  EXPECT_FALSE(V->HasBaseView());
  const TRect A{1, 2, 3, 4}, B{5, 6, 7, 8};
  V->PushView(A);
  V->PushView(B);
  EXPECT_TRUE(V->HasView());
  EXPECT_TRUE(SameRect(V->PopView(), B));
  // HasView means there is something above the base, so it is already false while A remains.
  EXPECT_FALSE(V->HasView());
  EXPECT_TRUE(SameRect(V->PopView(), A));
  EXPECT_TRUE(SameRect(V->PopView(), A));
  EXPECT_TRUE(V->HasBaseView());
}

TEST(View, StackKeepsBaseAndNewest256) {
  auto V = MakeEntity<TkvView>();
  for (int32_t I = 0; I < 300; ++I)
    V->PushView({I, I, I + 1, I + 1});
  // Of 300 pushes, the base 0 and the newest 256, numbers 44 to 299, stay; 1 to 43 are dropped.
  EXPECT_EQ(V->GetViewCount(), 257);
  EXPECT_TRUE(SameRect(V->GetActiveView(), {299, 299, 300, 300}));
  for (int32_t I = 299; I >= 44; --I)
    EXPECT_TRUE(SameRect(V->PopView(), {I, I, I + 1, I + 1})) << I;
  EXPECT_TRUE(SameRect(V->PopView(), {0, 0, 1, 1}));
  EXPECT_FALSE(V->HasView());
}

TEST(View, ClearDropsStackAndMatrixAndCopyIsDeep) {
  auto V = MakeEntity<TkvView>();
  V->PushView({1, 2, 3, 4});
  V->SetDrawMatrix(MakeEntity<TkvView>()->GetDrawMatrix());
  EXPECT_TRUE(V->HasDrawMatrix());
  auto W = MakeEntity<TkvView>();
  // Copied before the clear, so W shows whether it shares anything with V.
  W->AssignEntity(V.get());
  V->Clear(true);
  EXPECT_FALSE(V->HasDrawMatrix());
  EXPECT_FALSE(V->HasBaseView());
  EXPECT_TRUE(W->HasDrawMatrix());
  EXPECT_TRUE(SameRect(W->GetActiveView(), {1, 2, 3, 4}));
}
