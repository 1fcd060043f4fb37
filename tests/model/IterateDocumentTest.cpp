/*
 * Checks how a document walks its model space through visitor callbacks while a caller-supplied
 * record holds the walk's parameters. During the walk the document's current params point at that
 * record, whose colour, scales and insert are reset while matrix, angle and additional value are
 * kept; afterwards the earlier pointer is restored. The layout walk takes no record as an argument
 * and resets the one the document currently points at.
 */
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/kvGeometryMatrix.h"

TEST(IterateDocument, EmptyModelSpaceCallsNoVisitor) {
  TDocPtr C = NewDoc();
  int Calls = 0;
  TkvCADIterate P;
  C->Iterate([&](TkvDXFEntity*) { return ++Calls; }, [&](TkvDXFEntity*) { return ++Calls; }, P);
  EXPECT_EQ(Calls, 0);
}

TEST(IterateDocument, ResetsTheRecordAndRestoresParams) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  AddBoxAt(MS, 0, 1);
  AddBoxAt(MS, 0, 2);
  TkvCADIterate Outer;
  // A non-null earlier record lets the test tell restoring the pointer from merely clearing it.
  C->SetParams(&Outer);
  TkvCADIterate P;
  P.Matrix = MakeScaleMatrix(2, 2, 2);
  P.Color = 5;
  P.XScale = 7;
  P.YScale = 7;
  P.Angle = 30;
  P.Additional = 9;
  std::vector<int> Seen;
  C->Iterate(
      [&](TkvDXFEntity* E) {
        EXPECT_EQ(C->GetParams(), &P);
        EXPECT_EQ(C->GetParams()->Color, clIterateDefaultColor);
        Seen.push_back(static_cast<TTestBoxEntity*>(E)->Tag);
        return 1; // a result does not stop the walk
      },
      nullptr, P);
  EXPECT_EQ(Seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(P.XScale, 0);
  EXPECT_EQ(P.YScale, 0);
  EXPECT_EQ(P.Insert, nullptr);
  EXPECT_EQ(P.Angle, 30);
  EXPECT_EQ(P.Additional, 9);
  EXPECT_EQ(P.Matrix.EX.X, 2);
  EXPECT_EQ(C->GetParams(), &Outer); // never left pointing at the caller's record
}

TEST(IterateDocument, ParamsRestoredWhenAVisitorThrows) {
  TDocPtr C = NewDoc();
  AddBoxAt(C->GetModelSpaceBlock(), 0, 1);
  TkvCADIterate P;
  EXPECT_THROW(
      C->Iterate([](TkvDXFEntity*) -> int32_t { throw std::runtime_error("x"); }, nullptr, P),
      std::runtime_error);
  // No record was set before the walk, so unwinding has to bring back null rather than leave the
  // address of the local P.
  EXPECT_EQ(C->GetParams(), nullptr);
}

TEST(IterateDocument, ViewportCutSkipsOnlyInImportMode) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  AddBoxAt(MS, 0, 1);                                     // inside the clip
  AddBoxAt(MS, 0, 2)->Box = TFRect{50, 60, 0, 60, 50, 0}; // outside
  C->SetViewPortRect(TFRect{-1, 10, 0, 10, -1, 0});
  C->SetViewPortCut(true);
  // Tag 2 starts at 50, beyond the clip's edge at 10, yet it is dropped only when import mode and
  // the cut flag are both on.
  struct Row {
    TkvImportMode Mode;
    bool Cut;
    std::vector<int> Expected;
  } Rows[] = {{imView, true, {1, 2}}, {imImport, false, {1, 2}}, {imImport, true, {1}}};
  for (const Row& R : Rows) {
    C->SetImportMode(R.Mode);
    C->SetViewPortCut(R.Cut);
    std::vector<int> Seen;
    TkvCADIterate P;
    C->Iterate(
        [&](TkvDXFEntity* E) {
          Seen.push_back(static_cast<TTestBoxEntity*>(E)->Tag);
          return 0;
        },
        nullptr, P);
    EXPECT_EQ(Seen, R.Expected);
  }
}

TEST(IterateDocument, LayoutWalkResetsTheCurrentRecord) {
  TDocPtr C = NewDoc();
  TkvDXFLayout* L1 = C->GetLayout(1);
  AddBoxAt(L1, 0, 1);
  TkvCADIterate P;
  P.Color = 3;
  P.XScale = 2;
  C->SetParams(&P);
  int Calls = 0;
  L1->Iterate(
      C.get(), [&](TkvDXFEntity*) { return ++Calls; }, nullptr);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(P.Color, clIterateDefaultColor);
  EXPECT_EQ(P.XScale, 0);
  // P is declared after C and so destroyed first; detaching it keeps the document from holding a
  // dangling pointer.
  C->SetParams(nullptr);
}
