/*
 * Feeds short lists of DXF groups, pairs of a code and a value, to the DXF reader and checks the
 * entities that come out. Most tests build a TModel from an entity list, some with a second list
 * for tables, blocks or the header, and then fetch entities by class and index or from the
 * document's model space block. Two tests fill a TdxfInsert or a TdxfDimension directly through
 * DxfReadProperties, and one calls CaretText alone. Entity pointers belong to the document inside
 * the model, so the model has to stay alive while they are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "DXFTestSupport.h"
#include "foundation/ExtData.h"
#include "foundation/kvGeometry.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/Circle.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Helix.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Shape.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFBlocks.h"
#include "readers/cad/dxf/DXFDimension.h"
#include "readers/cad/dxf/DXFText.h"

TEST(DXFEntities, PointsLinesAndFaces) {
  // The index of At counts within the requested class, so the 3DFACE is number 0 although it
  // stands last in the list. Coordinates that are left out read as 0: the face's third corner, for
  // one, has groups 12 and 22 but no 32.
  TModel M({{0, "POINT"}, {10, "1"},     {20, "2"}, {30, "3"}, {39, "4"}, {0, "LINE"},
            {10, "0"},    {20, "0"},     {11, "5"}, {21, "6"}, {31, "7"}, {0, "3DLINE"},
            {11, "1"},    {0, "3DFACE"}, {10, "0"}, {11, "1"}, {12, "1"}, {22, "1"},
            {13, "0"},    {23, "1"},     {70, "5"}});
  ASSERT_EQ(M.Count(), 4);
  auto* P = M.At<TkvDXFPoint>(0);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GetPoint(), (TFPoint{1, 2, 3}));
  EXPECT_DOUBLE_EQ(P->GetZThick(), 4);
  auto* L = M.At<TkvDXFLine>(1); // behind the 3DLINE in depth
  ASSERT_NE(L, nullptr);
  // The LINE ends at (5, 6, 7) and the 3DLINE at (1, 0, 0), so this also tells which of the two
  // came at index 1.
  EXPECT_EQ(L->GetPoint1(), (TFPoint{5, 6, 7}));
  EXPECT_NE(M.At<TkvDXFLine>(1), nullptr);
  auto* F = M.At<TkvDXF3dFace>(0);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetPoint2(), (TFPoint{1, 1, 0}));
  EXPECT_EQ(F->GetFlags(), 5);
}

TEST(DXFEntities, CirclesArcsEllipses) {
  TModel M({{0, "CIRCLE"},
            {40, "0"},
            {0, "CIRCLE"},
            {40, "1e-10"},
            {0, "CIRCLE"},
            {10, "2"},
            {40, "3"},
            {0, "ARC"},
            {40, "2"},
            {50, "45"},
            {0, "ELLIPSE"},
            {11, "4"},
            {40, "0.5"},
            {0, "ELLIPSE"},
            {11, "4"},
            {40, "0.5"},
            {41, "1.5707963267948966"},
            {42, "3.141592653589793"}});
  ASSERT_EQ(M.Count(), 6);
  // Radii of 0 and 1e-10 are both replaced by 1, so a circle without a usable radius still has a
  // size. The third circle shows that an ordinary radius, 3, is kept.
  for (int I : {0, 1})
    if (auto* C = M.At<TkvDXFCircle>(I)) {
      EXPECT_DOUBLE_EQ(C->GetRadius(), 1.0) << I;
    }
  if (auto* C = M.At<TkvDXFCircle>(2)) {
    EXPECT_DOUBLE_EQ(C->GetRadius(), 3.0);
    EXPECT_EQ(C->GetPoint(), (TFPoint{2, 0, 0}));
  }
  if (auto* A = M.At<TkvDXFArc>(0)) {
    EXPECT_DOUBLE_EQ(A->GetStartAngle(), 45);
    EXPECT_DOUBLE_EQ(A->GetEndAngle(), 360); // without group 51
  }
  if (auto* E = M.At<TkvDXFEllipse>(0)) {
    EXPECT_DOUBLE_EQ(E->GetStartAngle(), 0);
    EXPECT_DOUBLE_EQ(E->GetEndAngle(), 360);
    EXPECT_DOUBLE_EQ(E->GetRatio(), 0.5);
    // Group 11 is the end of the major axis relative to the centre and group 40 the ratio of the
    // minor axis to it, so (4, 0) with 0.5 means half axes of 4 and 2.
    EXPECT_EQ(E->GetRadPt(), (TFPoint{4, 0, 0}));
  }
  if (auto* E = M.At<TkvDXFEllipse>(1)) {
    // The file gives the parameters in radians and the getters return degrees: 1.5707963267948966
    // becomes 90 and 3.141592653589793 becomes 180. The tolerance takes up the rounding of that
    // conversion.
    EXPECT_NEAR(E->GetStartAngle(), 90, 1e-12);
    EXPECT_NEAR(E->GetEndAngle(), 180, 1e-12);
  }
}

TEST(DXFEntities, Polylines) {
  // In the LWPOLYLINE a group 10 opens the next vertex and the groups after it belong to that
  // vertex, so the 42 between the second and the third 10 is the bulge of vertex 1. In the
  // POLYLINE the vertices are entities of their own, up to SEQEND.
  TModel M({{0, "LWPOLYLINE"}, {38, "2.5"},     {43, "0.5"},   {70, "1"},     {10, "0"},
            {20, "0"},         {10, "1"},       {20, "0"},     {42, "0.5"},   {10, "1"},
            {20, "1"},         {0, "POLYLINE"}, {66, "1"},     {70, "16"},    {71, "4"},
            {72, "3"},         {73, "8"},       {40, "1e300"}, {0, "VERTEX"}, {10, "1"},
            {20, "2"},         {42, "0.25"},    {0, "VERTEX"}, {10, "3"},     {20, "4"},
            {71, "1"},         {72, "-2"},      {0, "SEQEND"}, {0, "LINE"}});
  // The VERTEX entities and the SEQEND go to the POLYLINE and not to model space, which leaves the
  // LWPOLYLINE, the POLYLINE and the LINE.
  ASSERT_EQ(M.Count(), 3);
  auto* LW = M.At<TkvDXFLWPolyline>(0);
  ASSERT_NE(LW, nullptr);
  ASSERT_EQ(LW->GetCount(), 3);
  const double Bulges[] = {0, 0.5, 0};
  for (int I = 0; I < 3; ++I)
    EXPECT_DOUBLE_EQ(static_cast<TkvDXFVertex*>(LW->GetEntity(I))->GetBulge(), Bulges[I]) << I;
  // The elevation of 2.5 stays with the polyline; the vertex itself keeps z = 0.
  EXPECT_EQ(static_cast<TkvDXFVertex*>(LW->GetEntity(2))->GetPoint(), (TFPoint{1, 1, 0}));
  EXPECT_TRUE(LW->GetClosed());
  EXPECT_DOUBLE_EQ(LW->GetGlobalWidth(), 0.5);
  EXPECT_DOUBLE_EQ(LW->GetElevation(), 2.5);
  auto* P = M.At<TkvDXFPolyline>(0);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->GetMeshM(), 8); // the density replaces the count
  // There is no group 74, so the N count stays at the 3 of group 72.
  EXPECT_EQ(P->GetMeshN(), 3);
  // A width of 1e300 does not fit a float and is held at the largest finite one instead of turning
  // into infinity.
  EXPECT_FLOAT_EQ(float(P->GetStartWidth()), std::numeric_limits<float>::max());
  ASSERT_EQ(P->GetCount(), 2);
  auto* V = static_cast<TkvDXFVertex*>(P->GetEntity(1));
  EXPECT_EQ(V->GetPoint(), (TFPoint{3, 4, 0}));
  // The index counts from 1: index 1 reads group 71 and index 2 reads group 72. The sign has to
  // survive, since a negative index marks an invisible edge of the polyface.
  EXPECT_EQ(V->GetPolyFaceVertexIndex(1), 1);
  EXPECT_EQ(V->GetPolyFaceVertexIndex(2), -2);
  EXPECT_NE(M.At<TkvDXFLine>(0), nullptr); // the entity after SEQEND is read as usual
}

// A light-weight polyline keeps its vertices as read until they are asked for as objects: the
// same two vertices as a POLYLINE's VERTEX entities draw the same points, and the vertex objects
// made after the load are loaded as the VERTEX entities are, with handles of their own.
TEST(DXFEntities, LightWeightVerticesMadeAfterTheLoadAreLoaded) {
  // Bulge 1 makes the first segment a half circle from (0, 0) to (2, 0), and -0.4 bends the second
  // the other way. Both entities give the same vertex groups, so a difference in points or
  // properties can only come from the way the vertices are kept.
  TModel M({{0, "LWPOLYLINE"}, {90, "3"}, {10, "0"},     {20, "0"},    {40, "0.5"}, {41, "1"},
            {42, "1"},         {10, "2"}, {20, "0"},     {42, "-0.4"}, {10, "3"},   {20, "1"},
            {0, "POLYLINE"},   {66, "1"}, {0, "VERTEX"}, {10, "0"},    {20, "0"},   {40, "0.5"},
            {41, "1"},         {42, "1"}, {0, "VERTEX"}, {10, "2"},    {20, "0"},   {42, "-0.4"},
            {0, "VERTEX"},     {10, "3"}, {20, "1"},     {0, "SEQEND"}});
  auto* LW = M.At<TkvDXFLWPolyline>(0);
  auto* PL = M.At<TkvDXFPolyline>(0);
  ASSERT_TRUE(LW && PL);
  // Copies the points, so that Drawn still holds the first shape after GeneratePoints has run on
  // the edited polyline.
  auto Points = [](const TkvDXFPolyline* P) {
    const TFPointList& L = P->GetPolyPoints();
    return std::vector<TFPoint>(L.List(), L.List() + L.GetCount());
  };
  // This has to come before the first GetEntity call: the points must be the ones drawn from the
  // vertices as read, before the test asks for vertex objects.
  const std::vector<TFPoint> Drawn = Points(LW);
  EXPECT_GT(Drawn.size(), 10u); // the arcs
  EXPECT_EQ(Drawn, Points(PL));
  ASSERT_EQ(LW->GetCount(), 3);
  ASSERT_EQ(PL->GetCount(), 3);
  // The set starts with the handles of both polylines, so a vertex that repeats its owner's handle
  // fails as a duplicate too. A handle of 0 means none and is not put in the set; for those the
  // loop asks only that both kinds of vertices agree.
  std::set<uint64_t> Handles{LW->GetHandle(), PL->GetHandle()};
  for (int32_t I = 0; I < 3; ++I) {
    auto* V = static_cast<TkvDXFVertex*>(LW->GetEntity(I));
    auto* W = static_cast<TkvDXFVertex*>(PL->GetEntity(I));
    EXPECT_EQ(V->GetPoint(), W->GetPoint()) << I;
    EXPECT_EQ(V->GetBulge(), W->GetBulge()) << I;
    EXPECT_EQ(V->GetStartWidth(), W->GetStartWidth()) << I;
    EXPECT_EQ(V->GetEndWidth(), W->GetEndWidth()) << I;
    EXPECT_EQ(V->GetLineType(), W->GetLineType()) << I;
    EXPECT_EQ(V->GetConverter(), W->GetConverter()) << I;
    EXPECT_EQ(V->GetHandle() != 0, W->GetHandle() != 0) << I;
    for (uint64_t H : {V->GetHandle(), W->GetHandle()}) {
      if (H != 0) {
        EXPECT_TRUE(Handles.insert(H).second) << "handle " << H << " twice";
      }
    }
  }
  // The objects are the vertices from now on: an edit shows in the points.
  LW->DeleteEntity(2)->Free();
  // DeleteEntity hands the vertex back to the caller, who frees it; the points are then generated
  // again from the two vertices that are left.
  LW->GeneratePoints();
  const std::vector<TFPoint> Edited = Points(LW);
  ASSERT_LT(Edited.size(), Drawn.size());
  EXPECT_EQ(Edited.back(), (TFPoint{2, 0, 0}));
  // The bulge of vertex 1 shaped the segment towards the deleted vertex, so that arc is gone with
  // it. The end point (2, 0, 0) is checked above and left out here; what remains is the first arc,
  // which must not have changed.
  EXPECT_TRUE(std::equal(Edited.begin(), Edited.end() - 1, Drawn.begin())); // the first arc
}

// A vertex takes the polyline's default widths for the widths it does not give.
TEST(DXFEntities, VerticesWithoutWidthsTakeThePolylineDefaults) {
  TModel M({{0, "POLYLINE"},
            {66, "1"},
            {40, "3"},
            {41, "1"},
            {0, "VERTEX"},
            {10, "0"},
            {20, "0"},
            {0, "VERTEX"},
            {10, "5"},
            {20, "0"},
            {40, "0.5"},
            {0, "VERTEX"},
            {10, "9"},
            {20, "0"},
            {40, "0"},
            {41, "0"},
            {0, "SEQEND"}});
  auto* P = M.At<TkvDXFPolyline>(0);
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->GetCount(), 3);
  // Vertex 0 gives no widths and takes 3 and 1, vertex 1 gives only its start and takes 1 for its
  // end, and vertex 2 gives 0 for both. A width given as 0 must not be taken for a missing one.
  const double Widths[3][2] = {{3, 1}, {0.5, 1}, {0, 0}};
  for (int I = 0; I < 3; ++I) {
    auto* V = static_cast<TkvDXFVertex*>(P->GetEntity(I));
    EXPECT_DOUBLE_EQ(V->GetStartWidth(), Widths[I][0]) << I;
    EXPECT_DOUBLE_EQ(V->GetEndWidth(), Widths[I][1]) << I;
  }
}

TEST(DXFEntities, SplinesAndHelixes) {
  TGroups S{{0, "SPLINE"}, {70, "1"}, {71, "3"}};
  // I / 4 is an integer division, so the knots are four times 0, four times 1 and once 2. That is
  // nine knots, the five control points plus the degree plus one.
  for (int I = 0; I < 9; ++I)
    S.push_back({40, std::to_string(I / 4)});
  for (int I = 0; I < 5; ++I)
    S.insert(S.end(), {{10, std::to_string(I)}, {20, std::to_string(I * I)}, {30, "0"}});
  // The 11 and 21 in front of the HELIX still belong to the spline and are its one fit point. In
  // the helix the marker in group 100 decides what the next groups mean: under AcDbSpline 10 is a
  // control point and 41 a weight, while under AcDbHelix 10 is the axis base, 11 the start, 40 the
  // radius, 41 the number of turns and 42 the height of one turn.
  S.insert(S.end(), {{11, "7"}, {21, "8"},          {0, "HELIX"}, {100, "AcDbSpline"}, {71, "3"},
                     {10, "0"}, {20, "0"},          {10, "1"},    {20, "1"},           {41, "1"},
                     {41, "1"}, {100, "AcDbHelix"}, {10, "9"},    {20, "9"},           {11, "5"},
                     {21, "0"}, {40, "5"},          {41, "3"},    {42, "2"},           {290, "0"}});
  TModel M(S);
  ASSERT_EQ(M.Count(), 2);
  auto* Sp = M.At<TkvDXFSpline>(0);
  ASSERT_NE(Sp, nullptr);
  ASSERT_EQ(Sp->ControlCount(), 5);
  EXPECT_EQ(Sp->GetControlPoint(4), (TFPoint{4, 16, 0}));
  ASSERT_EQ(Sp->KnotCount(), 9);
  EXPECT_FLOAT_EQ(Sp->Knots().List()[8], 2.0f);
  ASSERT_EQ(Sp->FitCount(), 1);
  EXPECT_TRUE(Sp->GetClosed());
  EXPECT_EQ(Sp->GetDegree(), 3);
  auto* H = M.At<TkvCADHelix>(0);
  ASSERT_NE(H, nullptr);
  // Three turns of 16 steps each plus the end point make 49. The list gives the helix no fit
  // points before its own data start.
  EXPECT_EQ(H->FitCount(), 3 * 16 + 1); // the helix makes its own points
  // The turn count of the helix data is no weight of the spline.
  EXPECT_EQ(H->WeightCount(), 2);
  EXPECT_DOUBLE_EQ(H->GetRadius(), 5);
  EXPECT_DOUBLE_EQ(H->GetTurns(), 3);
  EXPECT_DOUBLE_EQ(H->GetTurnHeight(), 2);
  // Group 290 is 0 here, which reads as clockwise.
  EXPECT_TRUE(H->GetClockwise());
  EXPECT_EQ(H->GetStart(), (TFPoint{5, 0, 0}));
}

// Leaders: vertices, flags, the arrow block of the extended data and the hook line of an
// annotated leader.
TEST(DXFEntities, Leaders) {
  // The style Above has 77 set to 1, which places the text above the line. The block MyArrow is
  // reached through the handle of its record, 1F, which the BLOCK repeats in group 330.
  const TGroups Tables{
      {0, "SECTION"},      {2, "TABLES"},       {0, "TABLE"},  {2, "DIMSTYLE"}, {0, "DIMSTYLE"},
      {105, "2E"},         {2, "Above"},        {77, "1"},     {0, "ENDTAB"},   {0, "TABLE"},
      {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "1F"},     {2, "MyArrow"},  {0, "ENDTAB"},
      {0, "ENDSEC"},       {0, "SECTION"},      {2, "BLOCKS"}, {0, "BLOCK"},    {330, "1F"},
      {2, "MyArrow"},      {0, "LINE"},         {11, "1"},     {0, "ENDBLK"},   {0, "ENDSEC"}};
  // Three vertices (0,0) (10,10) (20,10) and what each case adds.
  auto Leader = [](const TGroups& AMore) {
    TGroups G{{0, "LEADER"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "10"}, {10, "20"}, {20, "10"}};
    G.insert(G.end(), AMore.begin(), AMore.end());
    return G;
  };
  // These groups describe a leader with text and a hook line: 41 is the width of the text, 5, and
  // 211 to 231 its horizontal direction, here along x. This 41 is a group of the entity; a 1070
  // with the value 41 in the extended data is the key of the arrow size.
  const TGroups Hook{{73, "0"}, {74, "1"}, {41, "5"}, {211, "1"}, {221, "0"}, {231, "0"}};
  struct TCase {
    const char* What;
    TGroups More;
    bool Arrowhead, Spline;
    const char* Arrow; // the block the arrowhead draws
    double LastX;      // the path's last vertex after the hook line
  } Cases[] = {
      {"plain", {{3, "Above"}}, true, false, "_CLOSEDFILLED", 20},
      {"no arrowhead, spline", {{3, "Above"}, {71, "0"}, {72, "1"}}, false, true, "", 20},
      {"arrow block by handle",
       {{3, "Above"}, {1001, "ACAD"}, {1070, "341"}, {1005, "1F"}, {1070, "41"}, {1040, "-0.5"}},
       true,
       false,
       "MyArrow",
       20},
      {"handle 0: closed filled",
       {{3, "Above"}, {1001, "ACAD"}, {1070, "341"}, {1005, "0"}},
       true,
       false,
       "_CLOSEDFILLED",
       20},
      // The style's text above the line pulls the end back by the width and the gap.
      {"hook, text position of the style",
       Concat({{{3, "Above"}, {1001, "ACAD"}, {1070, "147"}, {1040, "0.5"}}, Hook}), true, false,
       "_CLOSEDFILLED", 14.5},
      {"hook, centred text of the extended data",
       Concat({{{3, "Above"}, {1001, "ACAD"}, {1070, "77"}, {1070, "0"}}, Hook}), true, false,
       "_CLOSEDFILLED", 20},
      {"hook, style not in the file", Concat({{{3, "Elsewhere"}}, Hook}), true, false,
       "_CLOSEDFILLED", 20},
  };
  // In the extended data a 1070 holds a key and the next group its value: 341 comes before the
  // handle of the arrow block, 147 before the gap and 77 before the text position. With the
  // style's 77 of 1 the last vertex moves from x = 20 by the width 5 and the gap 0.5 to 14.5. With
  // 77 overridden to 0, or with a style that is not found, it stays at 20.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TModel M(Leader(C.More), Tables);
    auto* L = M.At<TkvDXFLeader>(0);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(L->ControlCount(), 3);
    EXPECT_EQ(L->GetControlPoint(1), (TFPoint{10, 10, 0}));
    EXPECT_DOUBLE_EQ(L->GetControlPoint(2).X, C.LastX);
    EXPECT_EQ(L->GetArrowhead(), C.Arrowhead);
    EXPECT_EQ(L->GetIsSpline(), C.Spline);
    TkvDXFBlock* B = L->GetInsert()->GetBlock();
    // B is null for the leader without an arrowhead, so the name is read only when there is a
    // block.
    EXPECT_EQ(B ? B->GetName() : std::string(), C.Arrow);
  }
  // The arrow size of the extended data is taken as its absolute value.
  TModel M(Leader({{1001, "ACAD"}, {1070, "41"}, {1040, "-0.5"}, {1070, "40"}, {1040, "2"}}),
           Tables);
  auto* L = M.At<TkvDXFLeader>(0);
  ASSERT_NE(L, nullptr);
  // Key 41 is followed by -0.5 and key 40 by 2. The scale is kept apart and not multiplied into
  // the size, which would give 1.
  EXPECT_DOUBLE_EQ(L->GetArrowSize(), 0.5);
  EXPECT_DOUBLE_EQ(L->GetArrowScale(), 2);
}

TEST(DXFEntities, BlocksContinueTheirRecords) {
  TGroups Tables{{0, "SECTION"},      {2, "TABLES"},       {0, "TABLE"},
                 {2, "BLOCK_RECORD"}, {0, "BLOCK_RECORD"}, {5, "30"},
                 {2, "Door"},         {0, "ENDTAB"},       {0, "ENDSEC"}};
  // The first BLOCK has no group 330, so only its name can tie it to the record, and that differs
  // in case. The second gives the record's handle, 30. Free has no record and still has to get a
  // block.
  TGroups Blocks = BlockSection({{0, "BLOCK"},
                                 {2, "DOOR"},
                                 {10, "1"},
                                 {0, "LINE"},
                                 {0, "ENDBLK"},
                                 {0, "BLOCK"},
                                 {330, "30"},
                                 {2, "Door"},
                                 {0, "CIRCLE"},
                                 {0, "ENDBLK"},
                                 {0, "BLOCK"},
                                 {2, "Free"},
                                 {0, "POINT"},
                                 {0, "ENDBLK"}});
  Tables.insert(Tables.end(), Blocks.begin(), Blocks.end());
  TModel M({{0, "INSERT"}, {2, "Door"}, {10, "5"}, {50, "30"}}, Tables);
  const std::vector<std::string> N = Names(M.L.Doc->GetSection(csBlocks));
  // Both spellings must lead to the same block; a separate one for DOOR would make this count 2.
  EXPECT_EQ(std::count_if(N.begin(), N.end(),
                          [](const std::string& X) { return Utf8SameText(X, "door"); }),
            1);
  auto* D = dynamic_cast<TkvDXFBlock*>(M.L.Doc->GetSection(csBlocks)->FindEntByName("Door"));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->GetCount(), 2); // both BLOCK objects went to the record's block
  // Handles are hexadecimal in the file, so the 30 of group 5 is 0x30, which is 48.
  EXPECT_EQ(D->GetBlockRecord()->GetHandle(), 0x30u);
  auto* F = dynamic_cast<TkvDXFBlock*>(M.L.Doc->GetSection(csBlocks)->FindEntByName("Free"));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetCount(), 1);
  auto* I = M.At<TkvDXFInsert>(0);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetBlock(), D);
  // Without scale groups the insert is drawn at full size on each axis; a scale of 0 would make
  // the block vanish.
  EXPECT_EQ(I->GetScale(), (TFPoint{1, 1, 1}));
  EXPECT_FLOAT_EQ(I->GetAngle(), 30.0f);
}

TEST(DXFEntities, ArrayInserts) {
  // KeptRows is compared only where Array is true, since a plain insert has no counts to ask for.
  struct TCase {
    const char *Cols, *Rows;
    bool Array;
    int32_t KeptRows;
  } Cases[] = {{"1", "1", false, 1},
               {"3", "1", true, 1},
               {"0", "5", false, 1},
               {"2", "2", true, 2},
               // Counts are kept as read, however many cells they make.
               {"65535", "65535", true, 65535},
               {"256", "1000", true, 1000}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Cols) + " x " + C.Rows);
    // Block X is not defined in the list, and the insert is kept all the same. Group 70 is the
    // number of columns, 71 the number of rows and 44 the column spacing.
    TModel M({{0, "INSERT"}, {2, "X"}, {70, C.Cols}, {71, C.Rows}, {44, "2.5"}});
    ASSERT_EQ(M.Count(), 1);
    auto* A = dynamic_cast<TkvCADMInsert*>(M.L.Doc->GetModelSpaceBlock()->GetEntity(0));
    // A null cast is a valid answer here, as it marks a plain insert. 3 x 1 is an array and 1 x 1
    // is not, and a column count of 0 gives a plain insert even with five rows.
    EXPECT_EQ(A != nullptr, C.Array);
    if (A) {
      EXPECT_EQ(A->GetNumCols(), std::stoi(C.Cols));
      EXPECT_EQ(A->GetNumRows(), C.KeptRows);
      EXPECT_DOUBLE_EQ(A->GetColSpacing(), 2.5);
    }
  }
}

TEST(DXFEntities, InsertExtendedDataKeys) {
  // The key-value list of registered entity classes, read without such a class registered.
  TDxfDocPtr Doc = NewDxfDoc();
  TdxfInsert I;
  // A 1070 is first a key, and the groups after it are its value. Key 70 takes 5 as the type
  // number and key 0 takes the string as the group name, which ends up in upper case; neither
  // enters the data list. Keys 61, 16 and 17 do, which makes three entries. A point spreads its
  // value over 1010, 1020 and an optional 1030.
  DxfReadProperties(I,
                    {{1001, "APP"},
                     {1070, "70"},
                     {1070, "5"},
                     {1070, "61"},
                     {1070, "2"},
                     {1070, "16"},
                     {1010, "1.0"},
                     {1020, "2.0"},
                     {1030, "3.0"},
                     {1070, "0"},
                     {1000, "svg"},
                     {1070, "17"},
                     {1010, "4"},
                     {1020, "5"}},
                    Doc.get());
  EXPECT_EQ(I.GetEntTypeNum(), 5);
  EXPECT_EQ(I.GetEntGroup(), "SVG");
  const TkvCADExtendedData* D = I.GetExtData();
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->GetDataCount(), 3);
  EXPECT_EQ(D->GetDataCode(0), 61);
  EXPECT_EQ(D->GetDataByte(0), 2);
  EXPECT_EQ(D->GetDataCode(1), 16);
  EXPECT_EQ(D->GetDataType(1), edtF3DPoint); // the Z made the 2D point a 3D one
  EXPECT_EQ(D->GetDataPoint(1), (TFPoint{1, 2, 3}));
  EXPECT_EQ(D->GetDataType(2), edtF2DPoint);
  EXPECT_EQ(D->GetDataPoint2D(2).X, 4);
  EXPECT_EQ(D->GetDataPoint2D(2).Y, 5);
}

// An INSERT whose extended data name a registered entity class becomes that entity, but only when
// the file's last comment names the application of the data.
TEST(DXFEntities, InsertOfARegisteredClass) {
  // Keeps the class registered for the length of the test. The destructor also runs when an ASSERT
  // leaves the test early, so the registration does not reach later tests.
  struct TRegistration {
    // A type code the SVG module does not take: its classes stay registered.
    TRegistration() { RegisterEntityClass("SVG", 99, &TkvCADMInsert::StaticClass()); }
    ~TRegistration() { UnregisterEntityClass("SVG", 99); }
  } Registration;
  // The string svg and the 99 after key 70 match the registration, the name in another case. Key
  // 61 with its 2 is ordinary data.
  const TGroups Insert{{0, "INSERT"}, {2, "B"},     {10, "3"},    {20, "4"},    {1001, "KVAPP"},
                       {1000, "svg"}, {1070, "70"}, {1070, "99"}, {1070, "61"}, {1070, "2"}};
  const TGroups Block = BlockSection({{0, "BLOCK"}, {2, "B"}, {0, "LINE"}, {0, "ENDBLK"}});
  for (const char* Comment : {"made by kvapp", "made by another"}) {
    SCOPED_TRACE(Comment);
    // The comment stands in group 999 ahead of the block section. It spells kvapp in lower case
    // and the extended data KVAPP, so case does not count in the match.
    TModel M(Insert, Concat({{{999, Comment}}, Block}));
    ASSERT_EQ(M.Count(), 1);
    TkvDXFEntity* E = M.L.Doc->GetModelSpaceBlock()->GetEntity(0);
    EXPECT_EQ(dynamic_cast<TkvCADMInsert*>(E) != nullptr,
              std::string(Comment).find("kvapp") != std::string::npos);
    // The registered class passes as an insert too, so the point and the block are checked for
    // both comments.
    auto* I = dynamic_cast<TkvDXFInsert*>(E);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->GetPoint(), (TFPoint{3, 4, 0}));
    ASSERT_NE(I->GetBlock(), nullptr);
    EXPECT_EQ(I->GetBlock()->GetName(), "B");
  }
}

TEST(DXFEntities, AttributesOfInserts) {
  // Group 66 set to 1 says that ATTRIB entities follow, up to the SEQEND added here. The version
  // goes into the header because the reading of the lock flag depends on it.
  auto Load = [](const std::string& AVersion, const TGroups& AAttrib) {
    TGroups E{{0, "INSERT"}, {66, "1"}, {2, "B"}, {0, "ATTRIB"}};
    E.insert(E.end(), AAttrib.begin(), AAttrib.end());
    E.insert(E.end(), {{0, "SEQEND"}});
    return std::make_unique<TModel>(
        E, TGroups{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, AVersion}, {0, "ENDSEC"}});
  };
  // Group 280 locks the position in an AC1024 file but not in an AC1015 one. The AC1018 cases have
  // no 280: there the pair 0 and 1 under AcDbAttr locks, and the same pair under another
  // application name does not.
  struct TCase {
    const char* Version;
    TGroups Groups;
    bool Locked;
  } Cases[] = {
      {"AC1015", {{280, "1"}}, false},
      {"AC1024", {{280, "1"}}, true},
      {"AC1018", {{1001, "AcDbAttr"}, {1070, "0"}, {1070, "1"}}, true},
      {"AC1018", {{1001, "Other"}, {1070, "0"}, {1070, "1"}}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Version);
    // The blanks around the tag have to go, while those inside the value are touched only after a
    // caret: a^ b becomes a^b.
    TGroups G{{2, " TAG "}, {1, "a^ b"}, {10, "1"}, {40, "2.5"}};
    G.insert(G.end(), C.Groups.begin(), C.Groups.end());
    auto M = Load(C.Version, G);
    auto* I = M->At<TkvDXFInsert>(0);
    ASSERT_NE(I, nullptr);
    ASSERT_TRUE(I->HasAttribs());
    TkvDXFAttrib* A = I->GetAttrib(0);
    EXPECT_EQ(A->GetLockPosition(), C.Locked);
    EXPECT_EQ(A->GetTag(), "TAG");
    EXPECT_EQ(A->GetValue(), "a^b");
    EXPECT_DOUBLE_EQ(A->GetHeight(), 2.5);
  }
}

// A caret followed by a space stands for the caret itself and loses the space. A caret before
// another character is left alone, as in ^J, and so is one at the end of the text.
TEST(DXFEntities, CaretText) {
  EXPECT_EQ(CaretText("A^ B"), "A^B");
  EXPECT_EQ(CaretText("^ ^ x^"), "^^x^");
  EXPECT_EQ(CaretText("^J"), "^J");
}

TEST(DXFEntities, DimensionsInsertTheirBlocks) {
  // A dimension draws as the insert of its block.
  TModel M({{0, "DIMENSION"}, {2, "*D1"},       {10, "5"},     {11, "6"},    {12, "1"},
            {22, "2"},        {50, "30"},       {41, "3"},     {70, "2"},    {71, "2"},
            {1001, "ACAD"},   {1000, "DSTYLE"}, {1002, "{"},   {1070, "41"}, {1040, "-2.5"},
            {1070, "73"},     {1070, "1"},      {1070, "176"}, {1070, "1"},  {1070, "999"},
            {1070, "4"},      {1002, "}"}},
           BlockSection({{0, "BLOCK"}, {2, "*D1"}, {0, "LINE"}, {0, "ENDBLK"}}));
  ASSERT_EQ(M.Count(), 1);
  auto* I = dynamic_cast<TkvDXFInsert*>(M.L.Doc->GetModelSpaceBlock()->GetEntity(0));
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(dynamic_cast<TkvCADMInsert*>(I), nullptr); // never an array
  // In an INSERT the groups 50, 41, 70 and 71 would be rotation, scale, columns and rows. In a
  // DIMENSION they mean other things, so their values 30, 3, 2 and 2 must not reach the insert.
  EXPECT_FLOAT_EQ(I->GetAngle(), 0.0f);
  EXPECT_EQ(I->GetScale(), (TFPoint{1, 1, 1}));
  // The insertion point comes from groups 12 and 22, not from 10 or 11, which hold 5 and 6.
  EXPECT_EQ(I->GetPoint(), (TFPoint{1, 2, 0}));
  ASSERT_NE(I->GetBlockRecord(), nullptr);
  EXPECT_EQ(I->GetBlockRecord()->GetName(), "*D1");
}

TEST(DXFEntities, DimensionOverrides) {
  TDxfDocPtr Doc = NewDxfDoc();
  TdxfDimension D;
  // Between the braces keys and values alternate. Key 41 with -2.5 gives an arrow size of 2.5, its
  // absolute value, key 73 with 1 a true flag, key 176 the colour 1, and key 371 a line weight in
  // hundredths, 25 for 0.25.
  DxfReadProperties(D,
                    {{1001, "ACAD"},
                     {1000, "DSTYLE"},
                     {1002, "{"},
                     {1070, "41"},
                     {1040, "-2.5"},
                     {1070, "73"},
                     {1070, "1"},
                     {1070, "176"},
                     {1070, "1"},
                     {1070, "140"},
                     {1070, "3"},
                     {1070, "371"},
                     {1070, "25"},
                     {1002, "}"}},
                    Doc.get());
  TkvDXFDimensionStyle* P = D.GetProperties();
  ASSERT_NE(P, nullptr);
  EXPECT_DOUBLE_EQ(P->GetArrowSize(), 2.5);
  EXPECT_TRUE(P->GetDIMTIH());
  EXPECT_EQ(P->GetDIMCLRD().Color, 1u);
  // Key 371 comes right after 140 and its rejected 3, so this also shows that a value of the wrong
  // type is stepped over and the next 1070 is again taken for a key.
  EXPECT_DOUBLE_EQ(P->GetDIMLWD(), 0.25);
  // A 1070 under a key of real values is no override: the text height keeps the header's.
  EXPECT_DOUBLE_EQ(P->GetTextHeight(), Doc->GetHeadVarStruct().DimProps.Txt);
}

TEST(DXFEntities, Multilines) {
  // A 41 or 74 before the first vertex, and a 41 before a vertex's first 74, have no list to go
  // to and are ignored.
  TModel M({{0, "MLINE"}, {2, "Named"}, {340, "7F"}, {40, "2"}, {70, "1"}, {71, "3"},
            {10, "0"},    {41, "9"},    {74, "2"},   {11, "0"}, {21, "0"}, {12, "1"},
            {41, "8"},    {74, "2"},    {41, "0.5"}, {41, "1"}, {74, "1"}, {41, "-0.5"},
            {11, "4"},    {21, "0"},    {12, "1"},   {13, "0"}, {23, "1"}, {74, "0"}});
  auto* L = M.At<TkvCADMLine>(0);
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(L->GetCount(), 2);
  auto* V0 = dynamic_cast<TkvMVertex*>(L->GetEntity(0));
  auto* V1 = dynamic_cast<TkvMVertex*>(L->GetEntity(1));
  ASSERT_NE(V0, nullptr);
  ASSERT_NE(V1, nullptr);
  EXPECT_EQ(V0->GetDirection(), (TFPoint{1, 0, 0}));
  // Group 11 opens a vertex and each 74 opens a list in it. The first vertex has a list of two,
  // 0.5 and 1, and a list of one, -0.5; the second vertex ends with a 74 of 0, which announces no
  // values.
  ASSERT_EQ(V0->ParamsCount(), 2);
  EXPECT_EQ(V0->GetPCount(0), 2);
  // The first index is the list and the second the place in it. If the stray 8 had been kept, it
  // would have pushed 1 out of place 1.
  EXPECT_FLOAT_EQ(V0->GetParam(0, 1), 1.0f);
  EXPECT_FLOAT_EQ(V0->GetParam(1, 0), -0.5f);
  EXPECT_EQ(V1->GetPoint(), (TFPoint{4, 0, 0}));
  EXPECT_EQ(V1->GetMiter(), (TFPoint{0, 1, 0}));
  EXPECT_DOUBLE_EQ(L->GetScaleFactor(), 2);
  EXPECT_EQ(L->GetJustify(), 1);
  EXPECT_EQ(L->GetFlags(), 3);
}

TEST(DXFEntities, TextsAndShapes) {
  TGroups Tables{{0, "SECTION"}, {2, "TABLES"},  {0, "TABLE"},  {2, "STYLE"}, {0, "STYLE"},
                 {2, "Mono"},    {3, "txt.shx"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  TModel M({{0, "TEXT"},
            {1, "A^ B"},
            {7, "mono"},
            {10, "1"},
            {20, "2"},
            {11, "5"},
            {21, "6"},
            {40, "2.5"},
            {50, "30"},
            {72, "2"},
            {73, "3"},
            {71, "2"},
            {0, "TEXT"},
            {1, "plain"},
            {0, "SHAPE"},
            {2, " BOX "},
            {10, "3"},
            {40, "4"}},
           Tables);
  auto* T = M.At<TkvDXFText>(0);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), "A^B");
  ASSERT_NE(T->GetStyle(), nullptr);
  // The text asks for mono and the table holds Mono, so styles are found without regard to case.
  EXPECT_EQ(T->GetStyle()->GetName(), "Mono");
  // GetPoint1 returns the alignment point of groups 11 and 21, not the first point, (1, 2).
  EXPECT_EQ(T->GetPoint1(), (TFPoint{5, 6, 0}));
  EXPECT_DOUBLE_EQ(T->GetHeight(), 2.5);
  EXPECT_FLOAT_EQ(T->GetRotation(), 30.0f);
  EXPECT_EQ(T->GetHAlign(), 2);
  EXPECT_EQ(T->GetVAlign(), 3);
  // Group 71 holds bit flags, and 2 is the one for text mirrored left to right.
  EXPECT_TRUE(T->GetBackward());
  auto* P = M.At<TkvDXFText>(1);
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P->GetStyle(), nullptr);
  // The table of this drawing defines Mono alone, so STANDARD has to exist without the file giving
  // it.
  EXPECT_EQ(P->GetStyle()->GetName(), "STANDARD"); // no group 7
  EXPECT_DOUBLE_EQ(P->GetScale(), 1.0);
  auto* S = M.At<TkvDXFShape>(0);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetShapeName(), "BOX");
  EXPECT_DOUBLE_EQ(S->GetScale(), 1.0); // without group 41
  EXPECT_DOUBLE_EQ(S->GetHeight(), 4);
}

// An aligned text spans its two points whatever height and rotation it stored, mirrored or not.
TEST(DXFEntities, AlignedTextSpansItsPoints) {
  for (const char* Backward : {"0", "2"}) {
    SCOPED_TRACE(Backward);
    // A 72 of 3 makes the text aligned, running from the point of groups 10 and 20 to the point of
    // 11 and 21. Group 71 is what the loop changes: 0 for normal and 2 for mirrored text.
    TModel M({{0, "TEXT"},
              {8, "0"},
              {10, "0"},
              {20, "0"},
              {30, "0"},
              {40, "4.0"},
              {1, "Aligned"},
              {50, "104"},
              {71, Backward},
              {72, "3"},
              {11, "5"},
              {21, "1.25"},
              {31, "0"}});
    auto* T = M.At<TkvDXFText>(0);
    ASSERT_NE(T, nullptr);
    // The angle comes from the direction between the two points, about 14.04 degrees, and the
    // stored 104 is not used.
    EXPECT_NEAR(T->GetRotation(), RadiansToDegrees(std::atan2(1.25, 5)), 1e-4);
    // The letters lie along (0, 0)-(5, 1.25); 4 units high at 104 degrees they would reach
    // x = -4 and y = 5.
    const TFRect B = T->GetBox();
    EXPECT_NEAR(B.Right, 5, 0.2);
    EXPECT_GT(B.Left, -0.5);
    // Top is the upper edge, as y grows upwards. The baseline ends at y = 1.25, and the letters
    // may add less than that again.
    EXPECT_LT(B.Top, 2.5);
    // Seven letters share the distance between the points, about 5.15, which forces a height well
    // below the stored 4.
    EXPECT_LT(T->GetHeight(), 2);
  }
}
