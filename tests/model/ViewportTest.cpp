/*
 * Checks how a paper-space viewport maps model space onto the sheet, walks the model's entities,
 * finds its boundary and writes its view as extended data. The walking tests hand the document a
 * parameter block, start an iteration and record which entities the callbacks receive. During a
 * walk the viewport changes state held by the document, the parameters and the layers, and these
 * tests require it to be put back afterwards, even when a callback throws. The parameter block
 * lives on the test's stack, so the document's pointer to it is cleared after use.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "DocTestSupport.h"
#include "foundation/ExtData.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/LWPolyline.h"

namespace {

// The layout takes ownership through the smart pointer; the raw pointer returned is only for
// access and is valid while the layout keeps the entity. Loaded runs after the viewport has joined
// the layout. Paper height 10 over model height 100 gives a scale of 0.1.
TkvDXFViewport* AddViewport(TkvDXFLayout* L, uint64_t AHandle, TkvDXFConverter* C) {
  auto* V = NewEntity<TkvDXFViewport>();
  V->SetHandle(AHandle);
  V->SetPSpaceCenter({50, 50, 0});
  V->SetPSpaceWidth(20);
  V->SetPSpaceHeight(10);
  V->SetMSpaceHeight(100);
  L->AddEntity(TkvEntityPtr<>(V));
  V->Loaded(C);
  return V;
}

// Members are initialised in the order written, and each line uses earlier ones, so the document
// must stay first. The order of the viewports matters too: the first one added gets index 0 and
// acts as the sheet itself, which is never walked as an active view.
struct TPaper {
  TDocPtr C = NewDoc();
  TkvDXFLayout* Paper = C->GetLayout(1);
  TTestBoxEntity* ModelBox = AddBoxAt(C->GetModelSpaceBlock(), 0, 1);
  TkvDXFViewport* Sheet = AddViewport(Paper, 0x10, C.get());
  TkvDXFViewport* V1 = AddViewport(Paper, 0x20, C.get());
  TkvDXFViewport* V2 = AddViewport(Paper, 0x30, C.get());
};

} // namespace

TEST(Viewport, ViewMatrixScalesPaperOverModelHeight) {
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetPSpaceHeight(10);
  V->SetMSpaceHeight(100);
  V->SetPSpaceCenter({50, 40, 0});
  V->SetMSpaceCenter({5, 0, 0});
  V->SetViewDirection({0, 0, 0});
  V->Loaded(nullptr);
  EXPECT_EQ(V->GetViewDirection(), (TFPoint{0, 0, 1}));
  const TFPoint P = TransformFPoint({105, 10, 0}, V->GetMatrix());
  EXPECT_NEAR(P.X, 60, 1e-9); // 50 + 0.1 * (105 - 5)
  EXPECT_NEAR(P.Y, 41, 1e-9);
  // With no model height there is nothing to divide by, and the scale falls back to 1.
  // CalcViewMatrix works from the current values, so no new load is needed.
  V->SetMSpaceHeight(0);
  EXPECT_NEAR(V->CalcViewMatrix().EX.X, 1, 1e-12);
}

TEST(Viewport, SheetViewportWalksNothingActiveOnesWalkModelSpace) {
  TPaper D;
  EXPECT_EQ(D.Sheet->GetOrdIndex(), 0);
  EXPECT_FALSE(D.Sheet->IsViewActive());
  EXPECT_TRUE(D.V1->IsViewActive());
  std::vector<TkvDXFEntity*> Seen, Finished;
  std::vector<TFMatrix> ModelMatrices;
  TkvCADIterate P;
  D.C->SetParams(&P);
  D.Paper->Iterate(
      D.C.get(),
      [&](TkvDXFEntity* E) {
        Seen.push_back(E);
        if (E == D.ModelBox) {
          ModelMatrices.push_back(D.C->GetParams()->Matrix);
          EXPECT_TRUE(D.C->GetViewPortCut());
          // a viewport met again inside its own walk is skipped
          if (D.V1->GetActive()) {
            // The check applies only on the first visit to the box, while V1 is walking; on the
            // second visit V2 is the active one.
            int32_t Inner = 0;
            D.V1->DoIterate(
                D.C.get(), [&](TkvDXFEntity*) { return ++Inner; }, nullptr);
            EXPECT_EQ(Inner, 0);
          }
        }
        return 1;
      },
      [&](TkvDXFEntity* E) {
        Finished.push_back(E);
        return 0;
      });
  D.C->SetParams(nullptr);
  // The box is met once through each active viewport, and the sheet viewport is not offered at
  // all. The finishing callback runs for the viewports but not for the box.
  EXPECT_EQ(Seen, (std::vector<TkvDXFEntity*>{D.V1, D.ModelBox, D.V2, D.ModelBox}));
  EXPECT_EQ(Finished, (std::vector<TkvDXFEntity*>{D.V1, D.V2}));
  ASSERT_EQ(ModelMatrices.size(), 2u);
  EXPECT_NEAR(ModelMatrices[0].EX.X, 0.1, 1e-12);
  EXPECT_FALSE(D.C->GetViewPortCut());
  EXPECT_FALSE(D.V1->GetActive());

  // With status 0 the sheet viewport is offered, and finished, but walks nothing.
  D.Sheet->SetStatusField(0);
  Seen.clear();
  Finished.clear();
  D.C->SetParams(&P);
  D.Sheet->DoIterate(
      D.C.get(),
      [&](TkvDXFEntity* E) {
        Seen.push_back(E);
        return 1;
      },
      [&](TkvDXFEntity* E) {
        Finished.push_back(E);
        return 0;
      });
  D.C->SetParams(nullptr);
  EXPECT_EQ(Seen, (std::vector<TkvDXFEntity*>{D.Sheet}));
  EXPECT_EQ(Finished, (std::vector<TkvDXFEntity*>{D.Sheet}));
}

TEST(Viewport, RecordFrozenLayersAndTransformRestoredAfterAThrow) {
  TPaper D;
  TkvDXFLayer* L = D.C->LayerByName("HIDDEN");
  // The frozen list stores handles, so the layer needs a non-zero one to be found by it.
  if (L->GetHandle() == 0) L->SetHandle(0x99);
  D.V1->GetFrozenLayers().Add(int64_t(L->GetHandle()));
  TkvCADIterate P;
  P.Matrix = MakeScaleMatrix(2, 2, 2);
  P.DrawMatrix = MakeTranslationMatrix(1, 2, 3);
  P.Angle = 12;
  P.Additional = 3;
  D.C->SetParams(&P);
  bool FrozenDuring = false;
  // The walk works on P itself through the document's pointer, so the starting values are copied
  // here to compare against later. The unusual matrices, angle and number make a reset to defaults
  // show up as a failure.
  const TkvCADIterate Before = P;
  EXPECT_THROW(D.V1->DoIterate(
                   D.C.get(),
                   [&](TkvDXFEntity* E) -> int32_t {
                     if (E == D.ModelBox) {
                       // The flag is read inside the callback because it holds only during the
                       // walk; by the time the exception reaches the test it has been cleared
                       // again.
                       FrozenDuring = L->GetIsFrozenByViewPort();
                       throw std::runtime_error("visitor failed");
                     }
                     return 1;
                   },
                   nullptr),
               std::runtime_error);
  D.C->SetParams(nullptr);
  EXPECT_TRUE(FrozenDuring);
  EXPECT_FALSE(L->GetIsFrozenByViewPort());
  EXPECT_EQ(P.Matrix, Before.Matrix);
  EXPECT_EQ(P.DrawMatrix, Before.DrawMatrix);
  EXPECT_EQ(P.Insert, Before.Insert);
  EXPECT_EQ(P.Color, Before.Color);
  EXPECT_EQ(P.Angle, Before.Angle);
  EXPECT_EQ(P.Additional, Before.Additional);
  EXPECT_EQ(P.LType, Before.LType);
  EXPECT_FALSE(D.C->GetViewPortCut());
  EXPECT_TRUE(IsBadFRect(D.C->GetViewPortRect()));
  EXPECT_EQ(D.C->GetTransform3d(), IdentityMatrix);
  EXPECT_FALSE(D.V1->GetActive());
}

TEST(Viewport, ViewportInModelSpaceIsOff) {
  TDocPtr C = NewDoc();
  auto* V = NewEntity<TkvDXFViewport>();
  V->SetPSpaceWidth(10);
  V->SetPSpaceHeight(10);
  C->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(V));
  V->Loaded(C.get());
  // Being placed in model space is enough to switch the viewport off and leave it without a box.
  // Its rectangle and closed outline of five points can still be asked for.
  EXPECT_TRUE(V->GetIsOff());
  EXPECT_FALSE(V->GetVisibleBoundary());
  EXPECT_TRUE(IsBadFRect(V->GetBox()));
  EXPECT_FALSE(IsBadFRect(V->GetRect()));
  EXPECT_EQ(V->GetBoundariesAsPoints(C.get())[0].size(), 5u);
}

TEST(Vport, ZeroDirectionReadsAsZAxis) {
  auto V = MakeEntity<TkvDXFVport>();
  // No load is run here, so the replacement of a zero direction does not depend on one.
  V->SetViewDirection({0, 0, 0});
  EXPECT_EQ(V->GetViewDirection(), (TFPoint{0, 0, 1}));
  EXPECT_EQ(V->GetUCSOrigin(), (TFPoint{0, 0, 1}));
}

TEST(Viewport, PolylineBoundaryNeedsMoreThanTwoPoints) {
  TPaper D;
  auto* Poly = NewEntity<TkvDXFLWPolyline>();
  Poly->SetHandle(0x99);
  D.Paper->AddEntity(TkvEntityPtr<>(Poly));
  // The boundary is referred to by handle, so the polyline must carry the same one and belong to
  // the document's layout to be found.
  D.V1->SetClippingBoundaryHandle(0x99);
  Poly->PolyPoints().AppendArray({{0, 0, 0}, {4, 0, 0}});
  EXPECT_EQ(D.V1->GetValidBoundary(D.C.get()), nullptr);
  // The rectangle stands in: (40, 55) to (60, 45), closed.
  auto L = D.V1->GetBoundariesAsPoints(D.C.get());
  ASSERT_EQ(L.size(), 1u);
  ASSERT_EQ(L[0].size(), 5u);
  EXPECT_EQ(L[0][0], (TFPoint{40, 55, 0}));
  EXPECT_EQ(L[0][2], (TFPoint{60, 45, 0}));
  EXPECT_EQ(L[0][4], L[0][0]);

  // The third point makes the polyline usable at once, as validity is decided on each call. The
  // outline returned repeats the first point at the end, though the polyline stores only three.
  Poly->PolyPoints().Add({4, 3, 0});
  EXPECT_EQ(D.V1->GetValidBoundary(D.C.get()), Poly);
  L = D.V1->GetBoundariesAsPoints(D.C.get());
  ASSERT_EQ(L.size(), 1u);
  const std::vector<TFPoint> Closed{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}};
  EXPECT_EQ(L[0], Closed);

  // Anything but a polyline is no valid boundary.
  D.V2->SetBoundary(D.ModelBox);
  EXPECT_EQ(D.V2->GetValidBoundary(D.C.get()), nullptr);
}

TEST(Viewport, ExtendedDataHoldsTheView) {
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetViewTarget({1, 2, 3});
  V->SetViewDirection({0, 1, 0});
  V->SetViewTwistAngle(15);
  V->SetMSpaceHeight(100);
  V->SetMSpaceCenter({7, 8, 0});
  V->SetFrontClipPlane(2);
  V->SetBackClipPlane(-4);
  TkvCADExtendedData X;
  // Without a place to write to, the call reports false instead of failing.
  EXPECT_FALSE(V->GetExtData(nullptr));
  ASSERT_TRUE(V->GetExtData(&X));
  // The whole record readers expect: the view, then the view mode, zooms, UCS icon, snap and
  // grid switches and settings, the plot switch and the (empty) list of frozen layers.
  const int16_t Codes[] = {1001, 1000, 1002, 1070, 1010, 1010, 1040, 1040, 1040, 1040, 1040,
                           1040, 1040, 1070, 1070, 1070, 1070, 1070, 1070, 1070, 1070, 1040,
                           1040, 1040, 1040, 1040, 1040, 1040, 1070, 1002, 1002, 1002};
  // An ASSERT, since the loops below index entries that a shorter record would not have.
  ASSERT_EQ(X.GetDataCount(), int32_t(std::size(Codes)));
  for (int I = 0; I < int(std::size(Codes)); ++I)
    EXPECT_EQ(X.GetDataCode(I), Codes[I]) << I;
  EXPECT_EQ(X.GetDataString(0), "ACAD");
  EXPECT_EQ(X.GetDataString(1), "MVIEW");
  EXPECT_EQ(X.GetDataString(2), "{");
  EXPECT_EQ(X.GetDataInt16(3), 16);
  EXPECT_EQ(X.GetDataPoint(4), (TFPoint{1, 2, 3}));
  EXPECT_EQ(X.GetDataPoint(5), (TFPoint{0, 1, 0}));
  // Entries 6 to 12: twist, model height, centre X and Y, a value this test leaves at its default,
  // then the front and back clip planes.
  const double Reals[] = {15, 100, 7, 8, 50, 2, -4};
  for (int I = 0; I < 7; ++I)
    EXPECT_EQ(X.GetDataDouble(6 + I), Reals[I]) << I;
  EXPECT_EQ(X.GetDataInt16(14), 1000); // circle zoom
  // Entry 29 opens the list of frozen layers, which closes straight away at 30; entry 31 closes
  // the brace opened at entry 2.
  EXPECT_EQ(X.GetDataString(29), "{");
  EXPECT_EQ(X.GetDataString(31), "}");
}
