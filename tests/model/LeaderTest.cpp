#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "DocTestSupport.h"
#include "foundation/ExtData.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Insert.h"
#include "model/entities/Leader.h"

namespace {

struct TLeaderDoc {
  TDocPtr Doc = NewDoc();
  TkvDXFDimensionStyle* Style =
      dynamic_cast<TkvDXFDimensionStyle*>(Doc->DimensionStyleByName("STANDARD"));

  TkvDXFLeader* Add(std::initializer_list<TFPoint> AVertices, bool ASpline = false) {
    auto* L = NewEntity<TkvDXFLeader>();
    for (const TFPoint& P : AVertices)
      L->Controls().Add(P);
    L->SetIsSpline(ASpline);
    Doc->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(L));
    return L;
  }
};

std::vector<TFPoint> Vertices(const TkvDXFLeader* L) {
  return {L->Controls().begin(), L->Controls().end()};
}

} // namespace

TEST(Leader, ArrowPointsFromTheSecondVertexTowardsTheTip) {
  struct Case {
    std::initializer_list<TFPoint> V;
    double Angle;
  } Cases[] = {
      {{{0, 0, 0}, {10, 0, 0}}, 180},
      {{{0, 0, 0}, {0, 0, 0}, {0, -5, 0}}, 90}, // the repeated vertex is skipped
      {{{0, 0, 0}, {0, 5, 0}}, -90},
      {{{1, 1, 0}, {1, 1, 0}}, 0}, // no vertex apart from the tip
  };
  for (const Case& C : Cases) {
    TLeaderDoc D;
    TkvDXFLeader* L = D.Add(C.V);
    D.Doc->Loads(L);
    EXPECT_NEAR(L->GetArrowAngle(), C.Angle, 1e-9);
    EXPECT_EQ(L->GetArrowPoint().X, C.V.begin()->X);
    EXPECT_EQ(L->GetTextPoint().Y, (C.V.end() - 1)->Y);
    EXPECT_EQ(L->GetDimStyle(), D.Style);
  }
}

TEST(Leader, ArrowheadInsert) {
  TLeaderDoc D;
  D.Style->SetArrowSize(2.5);
  TkvDXFLeader* Short = D.Add({{0, 0, 0}, {4, 0, 0}});
  TkvDXFLeader* Long = D.Add({{0, 0, 0}, {10, 0, 0}});
  D.Doc->Loads(Short);
  D.Doc->Loads(Long);
  // Half the first segment must hold the arrow.
  EXPECT_FALSE(Short->GetInsert()->GetVisibility());
  TkvDXFInsert* I = Long->GetInsert();
  ASSERT_TRUE(I->GetVisibility());
  ASSERT_NE(I->GetBlock(), nullptr);
  EXPECT_EQ(I->GetBlock()->GetName(), "_CLOSEDFILLED");
  EXPECT_GT(I->GetBlock()->GetCount(), 0);
  EXPECT_NEAR(I->GetAngle(), 180, 1e-4);
  EXPECT_DOUBLE_EQ(I->GetScale().X, 2.5);
  // The box takes the arrowhead in (it reaches 2.5 / 6 either side of the path).
  EXPECT_GT(Long->GetBox().Top, 0.1);
  // The walk gives the path, then the arrowhead's block expanded, and leaves AutoInsert as it
  // was, also when the walk is cut short.
  std::vector<TkvDXFEntity*> Seen;
  D.Doc->SetAutoInsert(false);
  Long->DoIterate(
      D.Doc.get(),
      [&](TkvDXFEntity* E) {
        Seen.push_back(E);
        if (E != Long) {
          EXPECT_TRUE(D.Doc->GetAutoInsert());
        }
        return 0;
      },
      nullptr);
  ASSERT_GE(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], Long);
  EXPECT_NE(Seen[1], Long);
  EXPECT_FALSE(D.Doc->GetAutoInsert());
  EXPECT_THROW(Long->DoIterate(
                   D.Doc.get(),
                   [&](TkvDXFEntity* E) -> int32_t {
                     if (E != Long) throw std::runtime_error("stop");
                     return 0;
                   },
                   nullptr),
               std::runtime_error);
  EXPECT_FALSE(D.Doc->GetAutoInsert());
  // Without an arrowhead nothing is drawn at the tip.
  Long->SetArrowhead(false);
  D.Doc->Loads(Long);
  EXPECT_FALSE(Long->GetInsert()->GetVisibility());
}

TEST(Leader, SplineKnotsFromChordLengthsAndReloads) {
  TLeaderDoc D;
  TkvDXFLeader* L = D.Add({{0, 0, 0}, {3, 4, 0}, {3, 10, 0}}, true);
  D.Doc->Loads(L);
  const std::vector<float> Want{0, 0, 5, 11, 11, 11, 11};
  ASSERT_EQ(L->KnotCount(), 7);
  for (int32_t I = 0; I < 7; ++I)
    EXPECT_FLOAT_EQ(L->GetKnot(I), Want[size_t(I)]) << I;
  // Drawn as a curve through the vertices, from the tip.
  ASSERT_GT(L->PointCount(), 3);
  EXPECT_EQ(L->GetPolyPoint(0), (TFPoint{0, 0, 0}));
  EXPECT_EQ(L->GetPolyPoint(L->PointCount() - 1), (TFPoint{3, 10, 0}));
  EXPECT_EQ(Vertices(L).size(), 3u);
  D.Doc->Loads(L);
  EXPECT_EQ(L->KnotCount(), 7);
  // A straight path keeps its vertices.
  TkvDXFLeader* S = D.Add({{0, 0, 0}, {3, 4, 0}, {3, 10, 0}});
  D.Doc->Loads(S);
  EXPECT_EQ(S->KnotCount(), 0);
  EXPECT_EQ(S->PointCount(), 3);
  // A two-vertex spline still draws.
  TkvDXFLeader* Two = D.Add({{0, 0, 0}, {3, 4, 0}}, true);
  D.Doc->Loads(Two);
  EXPECT_EQ(Two->KnotCount(), 6);
}

TEST(Leader, FewerThanTwoVerticesDrawNothing) {
  TLeaderDoc D;
  TkvDXFLeader* L = D.Add({{5, 5, 0}});
  D.Doc->Loads(L);
  EXPECT_TRUE(IsBadFRect(L->GetBox()));
  EXPECT_FALSE(L->GetInsert()->GetVisibility());
}

TEST(Leader, HookLine) {
  TLeaderDoc D;
  D.Style->SetArrowSize(2.5);
  TkvDXFLeader* L = D.Add({{0, 0, 0}, {10, 10, 0}});
  L->SetDimStyle(D.Style);
  L->AddHookLine(false, 1, 20, 1, 1, {1, 0, 0});
  const std::vector<TFPoint> Want{{0, 0, 0}, {12.5, 10, 0}, {-11, 10, 0}};
  EXPECT_EQ(Vertices(L), Want);
  // Centred text read from a file: nothing changes.
  TkvDXFLeader* M = D.Add({{0, 0, 0}, {10, 10, 0}});
  M->SetDimStyle(D.Style);
  M->AddHookLine(true, 1, 20, 1, 0, {1, 0, 0});
  EXPECT_EQ(Vertices(M).size(), 2u);
  // Text above, hook towards -X: a horizontal end is added, then moved beyond the text.
  M->AddHookLine(true, 0, 4, 1, 1, {1, 0, 0});
  const std::vector<TFPoint> Hooked{{0, 0, 0}, {10, 10, 0}, {15, 10, 0}};
  EXPECT_EQ(Vertices(M), Hooked);
}

TEST(Leader, ArrowSizeAndExtendedData) {
  TLeaderDoc D;
  TkvDXFLeader* L = D.Add({{0, 0, 0}, {10, 0, 0}});
  L->SetArrowScale(2);
  L->SetArrowSize(3);
  EXPECT_DOUBLE_EQ(L->GetArrowScale(), 1);
  L->SetArrowSize(-1);
  EXPECT_DOUBLE_EQ(L->GetArrowSize(), 3);
  TkvCADExtendedData E;
  ASSERT_TRUE(L->GetExtData(&E));
  ASSERT_EQ(E.GetDataCount(), 8);
  EXPECT_EQ(E.GetDataInt16(3), 40);
  EXPECT_DOUBLE_EQ(E.GetDataDouble(4), 1);
  EXPECT_EQ(E.GetDataInt16(5), 41);
  EXPECT_DOUBLE_EQ(E.GetDataDouble(6), 3);
  // With the arrowhead's block, its record's handle too.
  D.Doc->Loads(L);
  TkvCADExtendedData F;
  ASSERT_TRUE(L->GetExtData(&F));
  ASSERT_EQ(F.GetDataCount(), 10);
  EXPECT_EQ(F.GetDataInt16(7), 341);
  EXPECT_EQ(uint64_t(F.GetDataInt64(8)), L->GetInsert()->GetBlock()->GetBlockRecord()->GetHandle());
}

TEST(Leader, ArrowTypeAndBlocks) {
  TLeaderDoc D;
  TkvDXFLeader* L = D.Add({{0, 0, 0}, {10, 0, 0}});
  L->SetDimStyle(D.Style);
  L->SetArrowType(3);
  EXPECT_EQ(L->GetArrowType(), 3);
  EXPECT_EQ(D.Style->GetArrowTypeL(), 0);
  D.Doc->Loads(L);
  EXPECT_EQ(L->GetInsert()->GetBlock(), D.Doc->BlockByName("_DOT"));
  // A new leader arrow block is taken at the next load.
  L->SetDIMLDRBLK(nullptr);
  EXPECT_EQ(L->GetInsert()->GetBlock(), nullptr);
  L->SetArrowType(6);
  D.Doc->Loads(L);
  EXPECT_EQ(L->GetInsert()->GetBlock(), D.Doc->BlockByName("_OPEN"));
  // A copy takes style, flags and overrides, and chooses its arrow block at its own load.
  auto Copy = MakeEntity<TkvDXFLeader>();
  Copy->AssignEntity(L);
  EXPECT_EQ(Copy->GetDimStyle(), D.Style);
  EXPECT_EQ(Copy->GetArrowType(), 6);
  EXPECT_EQ(Copy->GetInsert()->GetBlock(), nullptr);
  EXPECT_EQ(Vertices(Copy.get()).size(), 2u);
}
