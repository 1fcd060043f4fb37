/*
 * Checks the helpers that read curve entities or build entities and vertices from raw points.
 * Curves are loaded by a document and then turned into centre, radii and angles under an iteration
 * matrix. In the other direction, points, bulges and index lists become vertices, faces, ellipses
 * and arcs. Failure is reported by the result, as Valid false, false, nullptr or a count of 0, and
 * several cases pass null to check this.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DocTestSupport.h"
#include "TestSupportGeometry.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvLists.h"
#include "model/DXFTableItems.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "model/kvEntitySupportEntities.h"
#include "model/kvIterate.h"

TEST(EntitySupportEntities, ArcDrawParamsOfCurves) {
  TDocPtr C = NewDoc();
  TkvEntityPtr<TkvDXFArc> arc(NewEntity<TkvDXFArc>());
  arc->SetPoint({10, 0, 0});
  arc->SetRadius(2);
  arc->SetStartAngle(0);
  arc->SetEndAngle(90);
  C->Loads(arc.get());
  TkvCADIterate it;
  // Doubling X and Y moves the centre from (10, 0) to (20, 0) and the radius from 2 to 4, so the
  // quarter arc starts at (24, 0) and ends at (20, 4).
  it.Matrix = MakeScaleMatrix(2, 2, 1);
  TkvArcDrawParams p;
  GetArcDrawParams(arc.get(), it, p);
  ASSERT_TRUE(p.Valid);
  ExpectNear(p.Center, {20, 0, 0});
  EXPECT_NEAR(p.RadiusX, 4, 1e-9);
  EXPECT_NEAR(p.RadiusY, 4, 1e-9);
  ExpectNear(p.StartPoint, {24, 0, 0}, 1e-6);
  ExpectNear(p.EndPoint, {20, 4, 0}, 1e-6);
  EXPECT_NEAR(p.EndAngle, M_PI / 2, 1e-6);

  // An ellipse along Y: radii from its box.
  TkvEntityPtr<TkvDXFEllipse> e(NewEntity<TkvDXFEllipse>());
  // The major axis is 3 long and points along Y; ratio 0.5 makes the minor axis 1.5, which lies
  // along X. RadiusX is therefore the smaller of the two.
  e->SetRadPt({0, 3, 0});
  e->SetRatio(0.5);
  C->Loads(e.get());
  GetArcDrawParams(e.get(), TkvCADIterate{}, p);
  ASSERT_TRUE(p.Valid);
  EXPECT_NEAR(p.RadiusX, 1.5, 1e-9);
  EXPECT_NEAR(p.RadiusY, 3, 1e-9);

  // Not drawable as a platform arc: tilted ellipse, other extrusion, other entity.
  e->SetRadPt({1, 1, 0});
  C->Loads(e.get());
  // p comes in with Valid true from the previous call, so the false seen here was written by this
  // one. The ellipse had to be loaded again after its axis changed.
  GetArcDrawParams(e.get(), TkvCADIterate{}, p);
  EXPECT_FALSE(p.Valid);
  arc->SetExtrusion({0, 0, -1});
  GetArcDrawParams(arc.get(), TkvCADIterate{}, p);
  EXPECT_FALSE(p.Valid);
  TkvEntityPtr<TkvDXFVertex> v(NewEntity<TkvDXFVertex>());
  GetArcDrawParams(v.get(), TkvCADIterate{}, p);
  EXPECT_FALSE(p.Valid);
  GetArcDrawParams(nullptr, TkvCADIterate{}, p);
  EXPECT_FALSE(p.Valid);
}

TEST(EntitySupportEntities, ArcThroughThreePointsAsVertices) {
  TkvEntityPtr<TkvDXFPolyline> pl(NewEntity<TkvDXFPolyline>());
  // The three points lie on one line, so no circle passes through them; the call fails and leaves
  // the polyline without vertices.
  EXPECT_FALSE(AddArcThroughThreePoints(pl.get(), {0, 0, 0}, {1, 1, 0}, false, 8, {2, 2, 0}));
  EXPECT_EQ(pl->VertexCount(), 0);
  // Clockwise from (1, 0) over (0, -1) to (-1, 0): the vertices pass the middle point.
  ASSERT_TRUE(AddArcThroughThreePoints(pl.get(), {1, 0, 0}, {0, -1, 0}, false, 4, {-1, 0, 0}));
  // Four parts need five vertices. The half circle advances 45 degrees a part, which puts vertex 2
  // at 90 degrees, exactly on the middle point.
  ASSERT_EQ(pl->VertexCount(), 5);
  ExpectNear(pl->GetVertex(0)->GetPoint(), {1, 0, 0});
  ExpectNear(pl->GetVertex(2)->GetPoint(), {0, -1, 0});
  ExpectNear(pl->GetVertex(4)->GetPoint(), {-1, 0, 0});
  EXPECT_FALSE(AddArcThroughThreePoints(nullptr, {1, 0, 0}, {0, 1, 0}, false, 4, {-1, 0, 0}));
}

TEST(EntitySupportEntities, VertexHelpers) {
  std::vector<TkvEntityPtr<TkvDXFVertex>> list;
  // The list owns the new vertex and the returned pointer is only a view of it, valid as long as
  // the list keeps the entry.
  TkvDXFVertex* a = AddVertexWithBulge(list, {1, 2, 3}, 0.5);
  TkvDXFVertex* b = AddPointAsVertex(list, {4, 5, 6});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), a);
  EXPECT_EQ(a->GetBulge(), 0.5);
  EXPECT_FALSE(b->HasBulge());
  ExpectNear(b->GetPoint(), {4, 5, 6});

  TkvEntityPtr<TkvDXFPolyline> pl(NewEntity<TkvDXFPolyline>());
  TkvDXFVertex* v = AddPolylineVertex(pl.get(), {7, 8, 0}, -1);
  ASSERT_EQ(pl->VertexCount(), 1);
  EXPECT_EQ(pl->GetVertex(0), v);
  EXPECT_EQ(v->GetBulge(), -1);
  EXPECT_EQ(AddPolylineVertex(nullptr, {}, 0), nullptr);
}

TEST(EntitySupportEntities, MeshFacesFromIndexList) {
  TDocPtr C = NewDoc();
  auto* group = NewEntity<TkvDXFBlock>();
  // owner holds the block until the test ends, while group stays a plain pointer for the calls.
  TkvEntityPtr<TkvDXFBlock> owner(group);
  group->SetColor(TColor(0x0000FF));
  TFPointList pts;
  for (TFPoint p :
       {TFPoint{0, 0, 0}, TFPoint{1, 0, 0}, TFPoint{1, 1, 0}, TFPoint{0, 1, 0}, TFPoint{0, 0, 1}})
    pts.Add(p);
  TkvIntegerList faces;
  // triangle; pentagon (fifth dropped); face with a bad index; two-point face; truncated face
  for (int32_t i : {3, 0, 1, 2, 5, 0, 1, 2, 3, 4, 3, 0, 1, 9, 2, 0, 1, 4, 0, 1})
    faces.Add(i);
  // Each face is a corner count followed by that many indices. 3: 0 1 2 and 5: 0 1 2 3 4 are kept;
  // 3: 0 1 9 fails because there are only five points, 2: 0 1 has too few corners, and the last
  // count of 4 is followed by just two indices. That leaves 2 faces.
  EXPECT_EQ(AddMeshFaces(group, pts, faces), 2);
  ASSERT_EQ(group->GetCount(), 2);
  auto* tri = dynamic_cast<TkvDXF3dFace*>(group->GetEntity(0));
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->GetFlags(), 16);
  // A 3D face has four corners, so a triangle repeats its third one as the fourth.
  ExpectNear(tri->GetPoint3(), tri->GetPoint2());
  ExpectNear(tri->GetPoint2(), {1, 1, 0});
  auto* quad = dynamic_cast<TkvDXF3dFace*>(group->GetEntity(1));
  ExpectNear(quad->GetPoint3(), {0, 1, 0});
  // Faces take over the colour of the block they are added to.
  EXPECT_EQ(quad->GetColorCAD(), group->GetColorCAD());
  EXPECT_EQ(AddMeshFaces(nullptr, pts, faces), 0);
}

TEST(EntitySupportEntities, EllipseArcAndPointList) {
  // The first conjugate point equals the centre, so that half axis has no length and no ellipse
  // can be made.
  EXPECT_EQ(CreateEllipseByConjugatePoints({1, 1, 0}, {1, 1, 0}, {3, 1, 0}, nullptr, nullptr),
            nullptr);
  // The two optional points limit the ellipse to an arc. With the major axis along X, (0, 1) lies
  // at 90 degrees and (-2, 0) at 180. Without them the ellipse is whole, 0 to 360.
  TFPoint first{0, 1, 0}, second{-2, 0, 0};
  auto e = CreateEllipseByConjugatePoints({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, &first, &second);
  ASSERT_NE(e, nullptr);
  ExpectNear(e->GetRadPt(), {2, 0, 0});
  EXPECT_DOUBLE_EQ(e->GetRatio(), 0.5);
  EXPECT_NEAR(e->GetStartAngle(), 90, 1e-9);
  EXPECT_NEAR(e->GetEndAngle(), 180, 1e-9);
  auto whole = CreateEllipseByConjugatePoints({0, 0, 0}, {0, 1, 0}, {4, 0, 0}, nullptr, nullptr);
  EXPECT_EQ(whole->GetStartAngle(), 0);
  EXPECT_EQ(whole->GetEndAngle(), 360);

  TkvEntityPtr<TkvDXFArc> arc(NewEntity<TkvDXFArc>());
  // A bulge is the tangent of a quarter of the swept angle, so 1 means 180 degrees. From (1, 0) to
  // (-1, 0) this gives a half circle of radius 1 about the origin.
  SetArcByBulge(arc.get(), {1, 0, 0}, {-1, 0, 0}, 1);
  ExpectNear(arc->GetPoint(), {0, 0, 0});
  EXPECT_NEAR(arc->GetRadius(), 1, 1e-12);
  EXPECT_NEAR(arc->GetStartAngle(), 0, 1e-9);
  EXPECT_NEAR(arc->GetEndAngle(), 180, 1e-9);

  TkvEntityPtr<TkvDXFPolyline> pl(NewEntity<TkvDXFPolyline>());
  std::vector<std::vector<TFPoint>> lists;
  // A polyline without points adds no list at all, not an empty one.
  AddPolylinePointList(lists, pl.get(), true, false);
  EXPECT_TRUE(lists.empty());
  for (double x : {1.0, 2.0, 3.0})
    pl->PolyPoints().Add(TFPoint{x, 0, 0});
  // With both flags true the points come out reversed and closed: 1, 2, 3 becomes 3, 2, 1, 3.
  AddPolylinePointList(lists, pl.get(), true, true);
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 4u);
  EXPECT_EQ(lists[0][0].X, 3);
  EXPECT_EQ(lists[0][2].X, 1);
  EXPECT_EQ(lists[0][3].X, 3);
}
