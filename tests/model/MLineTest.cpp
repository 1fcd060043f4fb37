/*
 * Builds multilines from a style and a few vertices, loads them, and checks the entities that
 * loading puts in each multiline's private block. The style gives one offset and colour per
 * element, and each vertex gives a point, a direction, a miter and one parameter list per element.
 * Loading combines these into polylines, with a fill ahead of them when the style asks for one.
 * The style has to be set before loading, and entities are then read back by their index in the
 * block. Other tests cover link resolution, defaults, parameter lists and copying.
 */
#include <gtest/gtest.h>

#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DocTestSupport.h"
#include "model/entities/MLine.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"

namespace {

TkvColorCAD Index(uint32_t C) {
  TkvColorCAD R;
  MakeColorCAD(acIndexColor, C, R);
  return R;
}

// The style's own colour 5 differs from the element colours 1 and 3, so a test can tell which of
// them an entity took.
TkvEntityPtr<TkvMLineStyle> TwoElementStyle(bool AFill) {
  auto S = MakeEntity<TkvMLineStyle>();
  S->NewEntry(0.5, Index(1), nullptr);
  S->NewEntry(-0.5, Index(3), nullptr);
  S->SetColorCAD(Index(5));
  if (AFill) S->SetFlags(TkvMLineStyle::cFillOn);
  return S;
}

// A vertex at P running along +X with the miter along +Y, and one parameter list per element.
void AddVertex(TkvCADMLine& M, const TFPoint& P, std::vector<std::vector<float>> ALists) {
  auto V = MakeEntity<TkvMVertex>();
  V->SetPoint(P);
  V->SetDirection({1, 0, 0});
  V->SetMiter({0, 1, 0});
  for (const auto& L : ALists) {
    V->NewList();
    for (float X : L)
      V->Add(X);
  }
  V->Complete();
  // A failed ASSERT leaves only this helper; the calling test goes on with the vertex missing.
  ASSERT_TRUE(M.InsertEntity(M.GetCount(), std::move(V)));
}

TkvDXFPolyline* PolyAt(const TkvCADMLine& M, int32_t I) {
  return dynamic_cast<TkvDXFPolyline*>(M.GetPrivateBlock()->GetEntity(I));
}

std::vector<TFPoint> VerticesOf(const TkvDXFPolyline* P) {
  std::vector<TFPoint> R;
  for (int32_t I = 0; I < P->VertexCount(); ++I)
    R.push_back(P->GetVertex(I)->GetPoint());
  return R;
}

} // namespace

TEST(MLine, ElementsBecomePolylinesAlongTheMiters) {
  TDocPtr Doc = NewDoc();
  auto Style = TwoElementStyle(false);
  auto M = MakeEntity<TkvCADMLine>();
  M->SetStyle(Style.get());
  // The first parameter is the distance along the miter: from Y = 1, the offsets 0.5 and -0.5 give
  // lines at Y = 1.5 and 0.5.
  for (double X : {0.0, 2.0, 4.0})
    AddVertex(*M, {X, 1, 0}, {{0.5f, 0}, {-0.5f, 0}});
  M->Loaded(Doc.get());
  TkvDXFBlock* B = M->GetPrivateBlock();
  ASSERT_EQ(B->GetCount(), 2);
  TkvDXFPolyline* Hi = PolyAt(*M, 0);
  ASSERT_NE(Hi, nullptr);
  EXPECT_TRUE(Hi->GetPolyline3D());
  EXPECT_TRUE(Hi->GetIsPLinegen());
  EXPECT_FALSE(Hi->GetClosed());
  EXPECT_EQ(Hi->GetColorCAD().Color, 1u);
  EXPECT_EQ(VerticesOf(Hi), (std::vector<TFPoint>{{0, 1.5, 0}, {2, 1.5, 0}, {4, 1.5, 0}}));
  EXPECT_EQ(VerticesOf(PolyAt(*M, 1)),
            (std::vector<TFPoint>{{0, 0.5, 0}, {2, 0.5, 0}, {4, 0.5, 0}}));
  EXPECT_EQ(PolyAt(*M, 1)->GetColorCAD().Color, 3u);
  // The insert places the block unmoved.
  const TFRect Box = M->GetBox();
  EXPECT_DOUBLE_EQ(Box.Left, 0);
  EXPECT_DOUBLE_EQ(Box.Right, 4);
  EXPECT_DOUBLE_EQ(Box.Top, 1.5);
  EXPECT_DOUBLE_EQ(Box.Bottom, 0.5);

  // Loading again rebuilds the same block.
  M->Loaded(Doc.get());
  // B was taken before the second load, so the block must be refilled in place; 4 entities would
  // mean the old ones had stayed.
  EXPECT_EQ(B->GetCount(), 2);
}

TEST(MLine, ParameterPairsCutRuns) {
  auto Style = MakeEntity<TkvMLineStyle>();
  Style->NewEntry(0.5, Index(1), nullptr);
  auto M = MakeEntity<TkvCADMLine>();
  M->SetStyle(Style.get());
  // After the offset 0.5, the values are distances along the direction, taken in pairs: 0 and 2
  // form one run, 3 and 4 begin the next, which stays open towards the following vertex.
  AddVertex(*M, {0, 0, 0}, {{0.5f, 0, 2, 3, 4}});
  auto Single = MakeEntity<TkvMVertex>(); // one value: no vertex here
  Single->SetPoint({10, 0, 0});
  Single->NewList();
  Single->Add(0.5f);
  M->AddEntity(std::move(Single));
  AddVertex(*M, {20, 0, 0}, {{0.5f, 1}});
  M->Loaded(nullptr);
  ASSERT_EQ(M->GetPrivateBlock()->GetCount(), 2);
  EXPECT_EQ(VerticesOf(PolyAt(*M, 0)), (std::vector<TFPoint>{{0, 0.5, 0}, {2, 0.5, 0}}));
  // The run goes from 4 straight to 20 + 1 = 21: the vertex at 10 adds no point and does not break
  // it.
  EXPECT_EQ(VerticesOf(PolyAt(*M, 1)),
            (std::vector<TFPoint>{{3, 0.5, 0}, {4, 0.5, 0}, {21, 0.5, 0}}));
}

TEST(MLine, ClosedAndFilled) {
  auto Style = TwoElementStyle(true);
  auto M = MakeEntity<TkvCADMLine>();
  M->SetStyle(Style.get());
  M->SetFlags(TkvCADMLine::cClosed);
  for (double X : {0.0, 2.0, 4.0})
    AddVertex(*M, {X, 0, 0}, {{0.5f, 0}, {-0.5f, 0}});
  M->Loaded(nullptr);
  TkvDXFBlock* B = M->GetPrivateBlock();
  ASSERT_EQ(B->GetCount(), 3);
  auto* Fill = dynamic_cast<TkvCADPolyPolygon*>(B->GetEntity(0));
  ASSERT_NE(Fill, nullptr);
  EXPECT_EQ(Fill->GetColorCAD().Color, 5u);
  ASSERT_EQ(Fill->GetBoundaries().size(), 1u);
  const TF2DPointList& L = *Fill->GetBoundaries()[0];
  // Only the first six points are checked; the list may hold more.
  ASSERT_GE(L.GetCount(), 6);
  // The outline follows the first element forwards and returns along the second.
  const TF2DPoint Expected[] = {{0, 0.5}, {2, 0.5}, {4, 0.5}, {4, -0.5}, {2, -0.5}, {0, -0.5}};
  for (int I = 0; I < 6; ++I)
    EXPECT_EQ(L[I], Expected[I]) << I;
  EXPECT_TRUE(PolyAt(*M, 1)->GetClosed());
  EXPECT_TRUE(PolyAt(*M, 2)->GetClosed());
}

TEST(MLine, WithoutStyleNothingIsBuilt) {
  TDocPtr Doc = NewDoc();
  auto M = MakeEntity<TkvCADMLine>();
  AddVertex(*M, {0, 0, 0}, {{0.5f, 0}});
  // Only a named link stands in for the style here, so the vertex above has no element to follow.
  TkvLinkObject Link("STANDARD");
  M->SetStyle(&Link);
  M->Loaded(nullptr);
  EXPECT_EQ(M->GetPrivateBlock()->GetCount(), 0);
  EXPECT_TRUE(IsBadFRect(M->GetBox()));
  EXPECT_EQ(M->GetLineTypeRef(), nullptr);

  // The link resolves in the document's multiline styles.
  TkvDXFEntity* S = Doc->TableItemByName("STANDARD", csMLineStyles);
  ASSERT_NE(dynamic_cast<TkvMLineStyle*>(S), nullptr);
  // Replaces the link by the style of the same name, so M no longer points at the local Link when
  // that is destroyed.
  M->ResolveLinks(Doc.get());
  EXPECT_EQ(M->GetStyle(), S);
}

TEST(MLine, LineTypeAndColourDefaults) {
  TDocPtr Doc = NewDoc();
  auto Style = TwoElementStyle(false);
  auto Plain = MakeEntity<TkvCADMLine>();
  Plain->SetStyle(Style.get());
  // No vertices are needed: the defaults are set even when there is nothing to draw.
  Plain->Loaded(Doc.get());
  ASSERT_NE(Plain->GetLineType(), nullptr);
  EXPECT_EQ(Plain->GetLineType()->GetName(), "BYBLOCK");
  EXPECT_EQ(Plain->GetColorCAD().Color, 0u); // no colour given: by block
  // A colour the reader gave stays.
  auto Red = MakeEntity<TkvCADMLine>();
  Red->SetStyle(Style.get());
  Red->SetColorCAD(Index(1));
  Red->Loaded(Doc.get());
  // The two defaults are independent: a given colour does not stop the line type from being filled
  // in.
  EXPECT_EQ(Red->GetLineType()->GetName(), "BYBLOCK");
  EXPECT_EQ(Red->GetColorCAD().Color, 1u);
}

TEST(MLine, VertexLists) {
  auto V = MakeEntity<TkvMVertex>();
  V->NewList();
  for (float X : {1.0f, 2.0f, 3.0f})
    V->Add(X);
  V->NewList();
  V->Add(7);
  // Starting another list leaves the one before it with at least two values: 7 becomes 7, 0, while
  // three values stay three. The new list itself stays empty.
  V->NewList();
  ASSERT_EQ(V->ParamsCount(), 3);
  EXPECT_EQ(V->GetPCount(0), 3); // untouched
  EXPECT_EQ(V->GetPCount(1), 2); // padded
  EXPECT_EQ(V->GetParam(1, 1), 0.0f);
  EXPECT_EQ(V->GetPCount(2), 0);
  V->SetParam(0, 2, 9);
  EXPECT_EQ(V->GetParam(0, 2), 9.0f);
  EXPECT_THROW(V->GetParam(2, 0), EListError);
  EXPECT_THROW(V->GetPCount(3), EListError);
}

TEST(MLine, CopiesKeepTheirOwnBlock) {
  auto Style = TwoElementStyle(false);
  auto M = MakeEntity<TkvCADMLine>();
  M->SetStyle(Style.get());
  M->SetJustify(2);
  AddVertex(*M, {0, 0, 0}, {{0.5f, 0}, {-0.5f, 0}});
  AddVertex(*M, {1, 0, 0}, {{0.5f, 0}, {-0.5f, 0}});
  M->Loaded(nullptr);
  auto C = MakeEntity<TkvCADMLine>();
  C->AssignEntity(M.get());
  EXPECT_EQ(C->GetStyle(), Style.get());
  EXPECT_EQ(C->GetJustify(), 2);
  ASSERT_EQ(C->GetCount(), 2);
  EXPECT_NE(C->GetItem(0), M->GetItem(0));
  EXPECT_EQ(C->GetBlock(), C->GetPrivateBlock());
  // Loading the copy must fill its own block only; a shared block would show up in the counts or
  // as equal polyline pointers below.
  C->Loaded(nullptr);
  EXPECT_EQ(C->GetPrivateBlock()->GetCount(), 2);
  EXPECT_EQ(M->GetPrivateBlock()->GetCount(), 2);
  EXPECT_NE(PolyAt(*C, 0), PolyAt(*M, 0));
  M.reset(); // the copy's block is its own
  EXPECT_EQ(C->GetPrivateBlock()->GetCount(), 2);
  // Styles copy their elements.
  auto S2 = MakeEntity<TkvMLineStyle>();
  S2->AssignEntity(Style.get());
  ASSERT_EQ(S2->GetCount(), 2);
  EXPECT_EQ(S2->GetEntry(1)->GetOffset(), -0.5);
  EXPECT_NE(S2->GetEntry(1), Style->GetEntry(1));
  // Each container refuses the other's kind of child and reports it by returning false.
  EXPECT_FALSE(S2->InsertEntity(0, MakeEntity<TkvMVertex>()));
  EXPECT_FALSE(C->InsertEntity(0, MakeEntity<TkvMLineEntry>()));
}
