// CGM primitives, fills, figures and text: each case written once in the clear-text encoding and
// once in the binary one, loaded, and checked on the entities of the picture body.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "CGMImageSupport.h"
#include "CGMTestSupport.h"
#include "foundation/kvNumberText.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Arc.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "readers/plot/cgm/CGMImage.h"

using cgmtest::TBytes;
using cgmtest::TParams;
using cgmtest::TWriter;
using cgmtest::BodyOf;
using cgmtest::Fixture;
using cgmtest::Pts;

namespace {

// A body in both encodings: clear-text statements and the same elements in binary.
struct TBody {
  // Goes between BEGPICBODY and ENDPIC, so the last statement has to end with its own semicolon;
  // LoadText adds only a line break after it.
  std::string Text;
  // Writes body elements only. LoadBinary has already opened the metafile and the picture and
  // closes both afterwards. The elements must follow the order of Text, since one check with fixed
  // entity indexes runs on both.
  std::function<void(TWriter&)> Binary;
};

// Loads a complete metafile held in memory. A load error is recorded as a non-fatal failure
// together with the reader's message, and the image is returned all the same, so the caller's
// checks still run on whatever was loaded.
std::unique_ptr<TkvCGMImage> LoadBytes(const TBytes& ABytes) {
  auto P = NewCADImage<TkvCGMImage>();
  TMemoryStream S(ABytes);
  P->LoadFromStream(S);
  EXPECT_FALSE(P->GetError()) << P->GetErrorMessage();
  return P;
}

// Wraps the statements in the smallest metafile that has one picture. No descriptor elements are
// written, so precisions, extent and colours are the defaults unless the body changes them.
std::unique_ptr<TkvCGMImage> LoadText(const std::string& ABody) {
  const std::string T = "BEGMF 't'; BEGPIC 'p'; BEGPICBODY;\n" + ABody + "\nENDPIC; ENDMF;\n";
  return LoadBytes(TBytes(T.begin(), T.end()));
}

// The binary counterpart of LoadText. Elements are addressed by class and id: 0/1 and 0/3 begin
// the metafile and the picture, 0/4 begins the body, 0/5 and 0/2 end the picture and the metafile.
// ABody runs in between, at the place where LoadText inserts its string.
std::unique_ptr<TkvCGMImage> LoadBinary(const std::function<void(TWriter&)>& ABody) {
  TWriter W;
  W.Element(0, 1, TParams().Str("t"));
  W.Element(0, 3, TParams().Str("p"));
  W.Element(0, 4);
  ABody(W);
  W.Element(0, 5);
  W.Element(0, 2);
  return LoadBytes(W.B);
}

// Runs ACheck on both encodings of ABody.
void BothEncodings(const TBody& ABody,
                   const std::function<void(TkvCGMImage&, std::vector<TkvDXFEntity*>)>& ACheck) {
  {
    // The trace names the encoding in each failure message, and the braces end it before the other
    // encoding starts. An ASSERT inside ACheck leaves only the lambda, so a fatal failure in clear
    // text does not keep the binary half from running.
    SCOPED_TRACE("clear text");
    auto P = LoadText(ABody.Text);
    // BodyOf hands out raw pointers, so the image stays in P until the check is over.
    ACheck(*P, BodyOf(*P));
  }
  {
    SCOPED_TRACE("binary");
    auto P = LoadBinary(ABody.Binary);
    ACheck(*P, BodyOf(*P));
  }
}

// Returns an empty list for an entity that is not a polyline. A wrong entity kind therefore shows
// up as a failed comparison of points or sizes instead of a null access.
std::vector<TFPoint> VerticesOf(TkvDXFEntity* E) {
  std::vector<TFPoint> V;
  if (auto* P = EntityCast<TkvDXFPolyline>(E))
    for (int32_t I = 0; I < P->VertexCount(); ++I)
      V.push_back(P->GetVertex(I)->GetPoint());
  return V;
}

// Colour table 1 red, 2 green.
const std::string TextColours = "COLRTABLE 1 255 0 0 0 255 0;\n";
// The binary twin of TextColours: start index 1, then one RGB triple for each entry. The two must
// be changed together, because the expected colours are shared by both encodings.
void BinColours(TWriter& W) {
  W.Element(5, 34, TParams().U8(1).U8(255).U8(0).U8(0).U8(0).U8(255).U8(0));
}

} // namespace

// ---- attribute application, fills and figures ----

TEST(CGMFills, SolidPolygonWithInvisibleEdge) {
  // The polygon is given as three points without repeating the first. Interior style 1 is solid,
  // the fill colour is index 2 and edge visibility 0 is off, matching the clear-text keywords one
  // by one.
  BothEncodings(
      {TextColours + "INTSTYLE SOLID; FILLCOLR 2; EDGEVIS OFF; POLYGON (0,0) (100,0) (50,100);",
       [](TWriter& W) {
         BinColours(W);
         W.Element(5, 22, TParams().U16(1));
         W.Element(5, 23, TParams().U8(2));
         W.Element(5, 30, TParams().U16(0));
         W.Element(4, 7, Pts({0, 0, 100, 0, 50, 100}));
       }},
      [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
        // One primitive makes two entities, the fill first and the edge outline after it. The
        // outline is created even with the edges switched off and is then only marked invisible.
        ASSERT_EQ(E.size(), 2u);
        auto* Fill = EntityCast<TkvCADCurvePolygon>(E[0]);
        ASSERT_TRUE(Fill);
        // A solid interior has to come out as a plain curve polygon; hatch entities are left to
        // the HATCH interior style.
        EXPECT_FALSE(EntityCast<TkvCADHatch>(E[0]));
        // Colour values hold red in the low byte. Entry 2 of the table, (0, 255, 0), reads
        // 0x00FF00 either way round, but entry 1, (255, 0, 0), reads 0x0000FF.
        EXPECT_EQ(Fill->GetColorCAD().Color, 0x00FF00u);
        ASSERT_EQ(Fill->GetBoundaryDataCount(), 1);
        EXPECT_EQ(Fill->GetBoundaryDataLast()->GetBoundaryType(), 7);
        auto* Outline = EntityCast<TkvDXFLWPolyline>(E[1]);
        ASSERT_TRUE(Outline);
        EXPECT_FALSE(Outline->GetVisibility());
        // The closing edge is a flag of the polyline, not a fourth vertex equal to the first.
        EXPECT_TRUE(Outline->GetClosed());
        EXPECT_EQ(Outline->GetColorCAD().Color, 0x0000FFu); // the edge colour, index 1
      });
}

// Two interior styles that make no fill entity. The bodies differ only in the style, 0 for hollow
// and 4 for empty, so each difference in the single outline comes from the style alone.
TEST(CGMFills, HollowAndEmptyInteriorsWithoutEdges) {
  struct TCase {
    const char* Name;
    TBody Body;
    // Expected visibility of the only entity. It also selects whether the line weight is checked,
    // which is done for the visible outline only.
    bool Visible;
    // Expected colour with red in the low byte. Hollow takes fill index 2, which gives 0x00FF00;
    // empty ignores the fill colour and stays at index 1, which gives 0x0000FF.
    uint32_t Colour;
  };
  const TCase Cases[] = {
      {"hollow: the outline in the fill colour",
       {TextColours + "INTSTYLE HOLLOW; FILLCOLR 2; EDGEVIS OFF; POLYGON (0,0) (10,0) (5,10);",
        [](TWriter& W) {
          BinColours(W);
          W.Element(5, 22, TParams().U16(0));
          W.Element(5, 23, TParams().U8(2));
          W.Element(5, 30, TParams().U16(0));
          W.Element(4, 7, Pts({0, 0, 10, 0, 5, 10}));
        }},
       true,
       0x00FF00},
      {"empty: an invisible outline",
       {TextColours + "INTSTYLE EMPTY; FILLCOLR 2; EDGEVIS OFF; POLYGON (0,0) (10,0) (5,10);",
        [](TWriter& W) {
          BinColours(W);
          W.Element(5, 22, TParams().U16(4));
          W.Element(5, 23, TParams().U8(2));
          W.Element(5, 30, TParams().U16(0));
          W.Element(4, 7, Pts({0, 0, 10, 0, 5, 10}));
        }},
       false,
       0x0000FF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    BothEncodings(C.Body, [&](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
      // Only the outline is expected. A second entity would mean that the style had produced a
      // fill after all.
      ASSERT_EQ(E.size(), 1u);
      EXPECT_TRUE(EntityCast<TkvDXFLWPolyline>(E[0]));
      EXPECT_EQ(E[0]->GetVisibility(), C.Visible);
      EXPECT_EQ(E[0]->GetColorCAD().Color, C.Colour);
      if (C.Visible) {
        // The body sets no width, so the default applies: 0.0001 of 32767, which is 3.2767.
        EXPECT_DOUBLE_EQ(E[0]->GetLineWeight(), 0.0001 * 32767);
      }
    });
  }
}

// Attributes act on the primitives that follow them. The first line is drawn with width 600 and no
// line type set, the second with width 12 and line type 2, so the two entities show each setting
// on its own.
TEST(CGMFills, LineWidthsAndLineTypes) {
  BothEncodings({"LINEWIDTH 600; LINE (0,0) (10,0); LINEWIDTH 12; LINETYPE 2; LINE (0,0) (5,5);",
                 [](TWriter& W) {
                   W.Element(5, 3, TParams().I16(600));
                   W.Element(4, 1, Pts({0, 0, 10, 0}));
                   W.Element(5, 3, TParams().I16(12));
                   W.Element(5, 2, TParams().I16(2));
                   W.Element(4, 1, Pts({0, 0, 5, 5}));
                 }},
                [](TkvCGMImage& P, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 2u);
                  // Above the limit of absolute widths: the default width.
                  EXPECT_DOUBLE_EQ(E[0]->GetLineWeight(), 0.0001 * 32767);
                  // A width of 12 is under the limit and is taken over unchanged.
                  EXPECT_EQ(E[1]->GetLineWeight(), 12);
                  ASSERT_TRUE(E[1]->GetLineType());
                  // Pointers are compared, so the entity must refer to the very entry of the
                  // converter's line type table and not to a copy with the same name.
                  EXPECT_EQ(E[1]->GetLineType(), P.GetConverter()->LTypeByName("CGM ISO dash"));
                  EXPECT_DOUBLE_EQ(E[1]->GetLineTypeScale(), 297.0);
                });
}

// Index 7 is used with no HATCHSTYLEDEF in the body. The polygon must still give a hatch entity
// followed by its outline, but the hatch is put on a layer that does not show.
TEST(CGMFills, HatchIndexWithoutAStyleEndsAsAClearHatch) {
  BothEncodings({"INTSTYLE HATCH; HATCHINDEX 7; POLYGON (0,0) (100,0) (100,40);",
                 [](TWriter& W) {
                   W.Element(5, 22, TParams().U16(3));
                   W.Element(5, 24, TParams().I16(7));
                   W.Element(4, 7, Pts({0, 0, 100, 0, 100, 40}));
                 }},
                [](TkvCGMImage& P, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 2u);
                  auto* H = EntityCast<TkvCADHatch>(E[0]);
                  ASSERT_TRUE(H);
                  auto* L = EntityCast<TkvDXFLayer>(H->GetLayer());
                  ASSERT_TRUE(L);
                  EXPECT_EQ(L->GetName(), "clearhatches");
                  // The layer is both switched off and frozen. The hatch thus remains in the
                  // model, where its data can be read, without being displayed.
                  EXPECT_FALSE(L->GetVisible());
                  EXPECT_TRUE(L->GetFrozen());
                  EXPECT_EQ(H->GetFillStyle(), fsCAD);
                  // Even this hatch carries one pattern line, so code that walks the pattern data
                  // does not meet an empty list.
                  ASSERT_EQ(H->GetHatchPatternData().size(), 1u);
                  EXPECT_EQ(H->GetHatchPatternData()[0]->Offset.X, 200);
                  EXPECT_EQ(H->GetHatchName(), "HATCH");
                });
}

// A built-in index and a user-defined one in the same picture. The definition stands between the
// two polygons, so the first shows that plain indexes work before any definition, and the second
// that an index defined in the body is found.
TEST(CGMFills, HatchIndexesAndUserStyles) {
  BothEncodings(
      {"INTSTYLE HATCH; HATCHINDEX 2; POLYGON (0,0) (10,0) (10,10);"
       "HATCHSTYLEDEF -4 0 0 0 10 10 20 1 5 1; HATCHINDEX -4; POLYGON (0,0) (10,0) (10,10);",
       [](TWriter& W) {
         W.Element(5, 22, TParams().U16(3));
         W.Element(5, 24, TParams().I16(2));
         W.Element(4, 7, Pts({0, 0, 10, 0, 10, 10}));
         // Defines index -4. Apart from the zeros before it, the direction data holds the pair
         // (10, 10), and the angle expected below comes from that pair.
         W.Element(
             2, 18,
             TParams().I16(-4).U16(0).I16(0).I16(0).I16(10).I16(10).I16(20).I16(1).I16(5).I16(1));
         W.Element(5, 24, TParams().I16(-4));
         W.Element(4, 7, Pts({0, 0, 10, 0, 10, 10}));
       }},
      [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
        // Each polygon makes a hatch and then an outline, so the hatches are at 0 and 2.
        ASSERT_EQ(E.size(), 4u);
        auto* Vertical = EntityCast<TkvCADHatch>(E[0]);
        ASSERT_TRUE(Vertical);
        EXPECT_EQ(Vertical->GetFillStyle(), fsVertical);
        EXPECT_EQ(Vertical->GetHatchName(), "VERTICAL");
        auto* User = EntityCast<TkvCADHatch>(E[2]);
        ASSERT_TRUE(User);
        // The style name is built from the index without its sign: -4 gives 4.
        EXPECT_EQ(User->GetHatchName(), "Hatch Style 4");
        ASSERT_EQ(User->GetHatchPatternData().size(), 1u);
        // The components 10 and 10 are equal, so the hatch lines run at 45 degrees. The tolerance
        // allows for the arc tangent.
        EXPECT_NEAR(User->GetHatchPatternData()[0]->LineAngle, 45, 1e-9);
        // A hatch without a layer is accepted here; what must not happen is that a defined style
        // ends on the hidden layer used for unknown indexes.
        EXPECT_FALSE(User->GetLayer() && User->GetLayer()->GetName() == "clearhatches");
      });
}

// Between BEGFIGURE and ENDFIGURE the primitives are drawn and also feed the boundary of one
// common fill. The two lines do not touch, so the square is complete only with the connecting edge
// and the final closing edge.
TEST(CGMFills, FiguresCollectTheirPrimitivesInOneFill) {
  BothEncodings({"INTSTYLE SOLID; EDGEVIS ON; BEGFIGURE; LINE (0,0) (100,0); CONNEDGE;"
                 "LINE (100,100) (0,100); ENDFIGURE;",
                 [](TWriter& W) {
                   W.Element(5, 22, TParams().U16(1));
                   // Edges are switched on because the visibility of the connecting edge is
                   // checked further down.
                   W.Element(5, 30, TParams().U16(1));
                   W.Element(0, 8);
                   W.Element(4, 1, Pts({0, 0, 100, 0}));
                   // The connecting edge has no coordinates of its own. It runs from the end of
                   // the primitive before it, (100, 0), to the start of the next one, (100, 100),
                   // and so can be made only once the second line is known.
                   W.Element(4, 21);
                   W.Element(4, 1, Pts({100, 100, 0, 100}));
                   W.Element(0, 9);
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  // The fill is first in the list although ENDFIGURE is the last element; the
                  // line, the connection and the second line follow in the order of the file.
                  ASSERT_EQ(E.size(), 4u);
                  auto* Fill = EntityCast<TkvCADCurvePolygon>(E[0]);
                  ASSERT_TRUE(Fill);
                  ASSERT_EQ(Fill->GetBoundaryDataCount(), 1);
                  Tkv2DBoundaryList* Path = Fill->GetBoundaryDataLast();
                  ASSERT_EQ(Path->GetCount(), 4); // two polylines, the connection, the closing
                  const TF2DPoint Ends[4][2] = {{{0, 0}, {100, 0}},
                                                {{100, 0}, {100, 100}},
                                                {{100, 100}, {0, 100}},
                                                {{0, 100}, {0, 0}}};
                  // Each item has to start where the one before it ended, and the last has to
                  // return to (0, 0). The order and direction of the items matter here, not only
                  // their number.
                  for (int32_t I = 0; I < 4; ++I) {
                    auto* L = dynamic_cast<Tkv2DLine*>(Path->GetItem(I));
                    ASSERT_TRUE(L);
                    EXPECT_EQ(L->GetStartPoint(), Ends[I][0]);
                    EXPECT_EQ(L->GetEndPoint(), Ends[I][1]);
                  }
                  // The connecting edge is also drawn.
                  auto* Connection = EntityCast<TkvDXFLine>(E[2]);
                  ASSERT_TRUE(Connection);
                  // The start of the connection is the end of the first line.
                  EXPECT_EQ(Connection->GetPoint(), (TFPoint{100, 0, 0}));
                  EXPECT_TRUE(Connection->GetVisibility());
                  EXPECT_TRUE(EntityCast<TkvDXFLWPolyline>(E[1]));
                  EXPECT_TRUE(EntityCast<TkvDXFLWPolyline>(E[3]));
                });
}

// A region left open by its primitives is closed when NEWREGION arrives. The closing edge belongs
// to the fill boundary only, which is why three entities are expected: the fill, the open line and
// the polygon's outline.
TEST(CGMFills, AFigureRegionIsClosedWithoutAnEntity) {
  BothEncodings({"INTSTYLE SOLID; BEGFIGURE; LINE (0,0) (100,0) (100,100); NEWREGION;"
                 "POLYGON (10,10) (20,10) (20,20); ENDFIGURE;",
                 [](TWriter& W) {
                   W.Element(5, 22, TParams().U16(1));
                   W.Element(0, 8);
                   W.Element(4, 1, Pts({0, 0, 100, 0, 100, 100}));
                   W.Element(3, 10);
                   W.Element(4, 7, Pts({10, 10, 20, 10, 20, 20}));
                   W.Element(0, 9);
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 3u);
                  auto* Fill = EntityCast<TkvCADCurvePolygon>(E[0]);
                  ASSERT_TRUE(Fill);
                  // The open region closed by an edge of its own, the polygon in a new path.
                  ASSERT_GE(Fill->GetBoundaryDataCount(), 2);
                  Tkv2DBoundaryList* First = Fill->GetBoundaryData(0);
                  // The three points of the line give two edges, and the third item is the closing
                  // edge from (100, 100) back to (0, 0).
                  ASSERT_EQ(First->GetCount(), 3);
                  auto* Closing = dynamic_cast<Tkv2DLine*>(First->GetItem(2));
                  ASSERT_TRUE(Closing);
                  EXPECT_EQ(Closing->GetStartPoint(), (TF2DPoint{100, 100}));
                  EXPECT_EQ(Closing->GetEndPoint(), (TF2DPoint{0, 0}));
                  // Counts the later paths that hold at least two items. Shorter paths are passed
                  // over, so extra ones do not fail the test, but exactly one path may carry the
                  // polygon.
                  int32_t PolygonPaths = 0;
                  for (int32_t I = 1; I < Fill->GetBoundaryDataCount(); ++I)
                    if (Fill->GetBoundaryData(I)->GetCount() >= 2) ++PolygonPaths;
                  EXPECT_EQ(PolygonPaths, 1);
                });
}

// ---- geometric primitives ----

TEST(CGMPrimitives, PolylinesAndPolygons) {
  // Covers point lists of unusual length. A LINE with one point still makes a polyline, and the
  // fifth point of DISJTLINE has no partner and is dropped, leaving two separate lines.
  BothEncodings({"POLYGON (0,0) (10,0) (5,5); LINE (7,8); DISJTLINE (0,0) (1,1) (2,2) (3,3) (4,4);"
                 "RECT (0,0) (10,20);",
                 [](TWriter& W) {
                   W.Element(4, 7, Pts({0, 0, 10, 0, 5, 5}));
                   W.Element(4, 1, Pts({7, 8}));
                   W.Element(4, 2, Pts({0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
                   W.Element(4, 11, Pts({0, 0, 10, 20}));
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  // One polygon, one single-point polyline, two lines from the five disjoint
                  // points and one rectangle make five.
                  ASSERT_EQ(E.size(), 5u);
                  EXPECT_EQ(VerticesOf(E[0]).size(), 3u);
                  EXPECT_TRUE(EntityCast<TkvDXFLWPolyline>(E[0])->GetClosed());
                  EXPECT_EQ(VerticesOf(E[1]), (std::vector<TFPoint>{{7, 8, 0}}));
                  EXPECT_FALSE(EntityCast<TkvDXFLWPolyline>(E[1])->GetClosed());
                  EXPECT_TRUE(EntityCast<TkvDXFLine>(E[2]) && EntityCast<TkvDXFLine>(E[3]));
                  // The rectangle starts at its second corner, (10, 20), and goes round
                  // counter-clockwise. The comparison fixes that starting point as well as the
                  // direction.
                  EXPECT_EQ(VerticesOf(E[4]),
                            (std::vector<TFPoint>{{10, 20, 0}, {0, 20, 0}, {0, 0, 0}, {10, 0, 0}}));
                });
}

// The first two arcs pass through the same points in opposite order. Both must be stored as 0 to
// 180 degrees, so a clockwise arc is turned round by swapping its ends.
TEST(CGMPrimitives, CircularArcs) {
  BothEncodings({"ARC3PT (100,0) (0,100) (-100,0); ARC3PT (-100,0) (0,100) (100,0);"
                 "ARC3PT (0,0) (1,1) (2,2); ARCCTR (0,0) (100,0) (100,0) 50; CIRCLE (5,5) 0;"
                 "ARC3PTCLOSE (100,0) (0,100) (-100,0) PIE;",
                 [](TWriter& W) {
                   W.Element(4, 13, Pts({100, 0, 0, 100, -100, 0}));
                   W.Element(4, 13, Pts({-100, 0, 0, 100, 100, 0}));
                   W.Element(4, 13, Pts({0, 0, 1, 1, 2, 2}));
                   // The start and end vectors are equal, which means a full turn and not an empty
                   // arc. They give the direction only: their length is 100, while the radius is
                   // the separate value 50.
                   W.Element(4, 15, Pts({0, 0, 100, 0, 100, 0, 50}));
                   W.Element(4, 12, Pts({5, 5, 0}));
                   W.Element(4, 14, Pts({100, 0, 0, 100, -100, 0}).U16(0));
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(),
                            5u); // the collinear arc and the circle of radius 0 make nothing
                  // Index 3 is the arc of ARC3PTCLOSE. It has the geometry of the first arc and is
                  // followed at index 4 by the polyline that closes it.
                  for (int32_t I : {0, 1, 3}) {
                    auto* A = EntityCast<TkvDXFArc>(E[size_t(I)]);
                    ASSERT_TRUE(A) << I;
                    EXPECT_NEAR(A->GetStartAngle(), 0, 1e-9) << I;
                    EXPECT_NEAR(A->GetEndAngle(), 180, 1e-9) << I;
                  }
                  auto* Full = EntityCast<TkvDXFArc>(E[2]);
                  ASSERT_TRUE(Full);
                  // Only the difference is checked, because a full circle may start at any angle.
                  EXPECT_NEAR(Full->GetEndAngle() - Full->GetStartAngle(), 360, 1e-9);
                  EXPECT_EQ(Full->GetRadius(), 50);
                  // The pie closure: the arc's ends through the centre.
                  const std::vector<TFPoint> Pie = VerticesOf(E[4]);
                  // The polyline runs from (100, 0) through the centre (0, 0) to (-100, 0). It
                  // does not repeat the arc, which is an entity of its own.
                  ASSERT_EQ(Pie.size(), 3u);
                  EXPECT_NEAR(Pie[0].X, 100, 1e-6);
                  EXPECT_EQ(Pie[1], (TFPoint{0, 0, 0}));
                  EXPECT_NEAR(Pie[2].X, -100, 1e-6);
                });
}

// All three elements describe the same ellipse with half axes 100 and 50. The second and third
// have the same start and end vectors but exchange the conjugate diameters, and that alone
// reverses the direction of the arc.
TEST(CGMPrimitives, Ellipses) {
  BothEncodings({"ELLIPSE (0,0) (100,0) (0,50); ELLIPARC (0,0) (100,0) (0,50) (100,0) (0,50);"
                 "ELLIPARC (0,0) (0,50) (100,0) (100,0) (0,50);",
                 [](TWriter& W) {
                   W.Element(4, 17, Pts({0, 0, 100, 0, 0, 50}));
                   W.Element(4, 18, Pts({0, 0, 100, 0, 0, 50, 100, 0, 0, 50}));
                   W.Element(4, 18, Pts({0, 0, 0, 50, 100, 0, 100, 0, 0, 50}));
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 3u);
                  auto* Full = EntityCast<TkvDXFEllipse>(E[0]);
                  ASSERT_TRUE(Full);
                  EXPECT_EQ(Full->GetRadPt(), (TFPoint{100, 0, 0}));
                  // The minor half axis over the major one, 50 / 100.
                  EXPECT_DOUBLE_EQ(Full->GetRatio(), 0.5);
                  // From the first to the second vector, turning from D1 towards D2.
                  auto* Quarter = EntityCast<TkvDXFEllipse>(E[1]);
                  ASSERT_TRUE(Quarter);
                  EXPECT_NEAR(Quarter->GetStartAngle(), 0, 1e-6);
                  EXPECT_NEAR(Quarter->GetEndAngle(), 90, 1e-6);
                  auto* Other = EntityCast<TkvDXFEllipse>(E[2]);
                  ASSERT_TRUE(Other);
                  // With D1 = (0, 50) and D2 = (100, 0) the turn is clockwise, so the way from
                  // (100, 0) to (0, 50) covers 270 degrees. Stored counter-clockwise, the same arc
                  // starts at 90 and ends at 0.
                  EXPECT_NEAR(Other->GetStartAngle(), 90, 1e-6);
                  EXPECT_NEAR(Other->GetEndAngle(), 0, 1e-6);
                });
}

// Marker type 3 is drawn as three lines through the point and type 4 as a circle. Type 6 gives no
// entity.
TEST(CGMPrimitives, Markers) {
  BothEncodings({"MARKERTYPE 3; MARKER (10,10) (20,20); MARKERTYPE 6; MARKER (1,1); MARKERTYPE 4;"
                 "MARKER (5,5);",
                 [](TWriter& W) {
                   W.Element(5, 6, TParams().I16(3));
                   W.Element(4, 3, Pts({10, 10, 20, 20}));
                   W.Element(5, 6, TParams().I16(6));
                   W.Element(4, 3, Pts({1, 1}));
                   W.Element(5, 6, TParams().I16(4));
                   W.Element(4, 3, Pts({5, 5}));
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  // Two markers of three lines each, nothing for type 6 and one circle: 2 x 3 + 0
                  // + 1 = 7.
                  ASSERT_EQ(E.size(), 7u);
                  for (int32_t I = 0; I < 6; ++I)
                    ASSERT_TRUE(EntityCast<TkvDXFLine>(E[size_t(I)]));
                  // Half the marker size: the absolute default 0.001 x 32767.
                  auto* C = EntityCast<TkvDXFCircle>(E[6]);
                  ASSERT_TRUE(C);
                  EXPECT_NEAR(C->GetRadius(), 0.5 * 32.767, 1e-9);
                  // The third line of the first marker is the vertical one. Its start lies half a
                  // marker size above the centre (10, 10), at 10 + 16.3835 = 26.3835.
                  auto* Vertical = EntityCast<TkvDXFLine>(E[2]);
                  EXPECT_NEAR(Vertical->GetPoint().X, 10, 1e-9);
                  EXPECT_NEAR(Vertical->GetPoint().Y, 10 + 0.5 * 32.767, 1e-9);
                });
}

// With continuity indicator 2 each curve after the first takes its start from the end of the curve
// before it, so seven points make two curves. In the second element the six points hold one curve
// of four, and the two left over are dropped.
TEST(CGMPrimitives, PolyBezierGroups) {
  BothEncodings({"POLYBEZIER 2 (0,0) (1,1) (2,1) (3,0) (4,-1) (5,-1) (6,0);"
                 "POLYBEZIER 2 (0,0) (1,1) (2,1) (3,0) (4,-1) (5,-1);",
                 [](TWriter& W) {
                   W.Element(4, 26, Pts({2, 0, 0, 1, 1, 2, 1, 3, 0, 4, -1, 5, -1, 6, 0}));
                   W.Element(4, 26, Pts({2, 0, 0, 1, 1, 2, 1, 3, 0, 4, -1, 5, -1}));
                 }},
                [](TkvCGMImage& P, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 2u);
                  const int32_t N = P.GetConverter()->GetNumberOfPartsInSpline();
                  const std::vector<TFPoint> Two = VerticesOf(E[0]), One = VerticesOf(E[1]);
                  // Each curve adds a full set of points including its own start, so the joint at
                  // (3, 0) is in the list twice and two curves give exactly twice the points of
                  // one.
                  EXPECT_EQ(Two.size(), 2 * One.size());
                  EXPECT_GE(One.size(), size_t(N));
                  EXPECT_EQ(Two.back(), (TFPoint{6, 0, 0}));
                  // The incomplete group leaves no trace: the polyline ends at the fourth point
                  // and does not run on to (4, -1) or (5, -1).
                  EXPECT_EQ(One.back(), (TFPoint{3, 0, 0}));
                });
}

// The flag after each vertex describes the edge that leaves it: 1 is visible, 0 invisible, and 2
// closes the polygon with an invisible edge. The edges are therefore visible, visible, invisible,
// invisible.
TEST(CGMPrimitives, PolygonSetSplitsAtVisibilityChanges) {
  BothEncodings(
      {"POLYGONSET (0,0) VIS (100,0) VIS (100,100) INVIS (0,100) CLOSEINVIS;",
       [](TWriter& W) {
         W.Element(4, 8,
                   TParams()
                       .I16(0)
                       .I16(0)
                       .U16(1)
                       .I16(100)
                       .I16(0)
                       .U16(1)
                       .I16(100)
                       .I16(100)
                       .U16(0)
                       .I16(0)
                       .I16(100)
                       .U16(2));
       }},
      [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
        ASSERT_EQ(E.size(), 2u);
        // A new polyline begins where the visibility changes, at (100, 100). That vertex belongs
        // to both parts, or the edge to (0, 100) would be lost; the closing edge adds (0, 0) to
        // the second part.
        EXPECT_EQ(VerticesOf(E[0]), (std::vector<TFPoint>{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}));
        EXPECT_EQ(VerticesOf(E[1]), (std::vector<TFPoint>{{100, 100, 0}, {0, 100, 0}, {0, 0, 0}}));
        EXPECT_TRUE(E[0]->GetVisibility());
        EXPECT_FALSE(E[1]->GetVisibility());
      });
}

// ---- text ----

TEST(CGMText, HeightOrientationAndPath) {
  // CHARORI gives the up vector and then the base vector, and each setting stays in force until
  // the next. The third one, (0, 1) and (1, 0), brings the text upright again so that the last
  // string tests the path alone.
  BothEncodings({"CHARHEIGHT 0; TEXT (10,10) FINAL 'a'; CHARHEIGHT 20; CHARORI -1 0 0 1; TEXT "
                 "(0,0) FINAL 'b';"
                 "CHARORI 0 -1 1 0; TEXT (0,0) FINAL 'c'; CHARORI 0 1 1 0; TEXTPATH LEFT;"
                 "TEXT (0,0) FINAL 'abc';",
                 [](TWriter& W) {
                   W.Element(5, 15, TParams().I16(0));
                   W.Element(4, 4, Pts({10, 10}).U16(1).Str("a"));
                   W.Element(5, 15, TParams().I16(20));
                   W.Element(5, 16, Pts({-1, 0, 0, 1}));
                   W.Element(4, 4, Pts({0, 0}).U16(1).Str("b"));
                   W.Element(5, 16, Pts({0, -1, 1, 0}));
                   W.Element(4, 4, Pts({0, 0}).U16(1).Str("c"));
                   W.Element(5, 16, Pts({0, 1, 1, 0}));
                   W.Element(5, 17, TParams().U16(1));
                   W.Element(4, 4, Pts({0, 0}).U16(1).Str("abc"));
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 4u);
                  auto* A = EntityCast<TkvDXFText>(E[0]);
                  auto* B = EntityCast<TkvDXFText>(E[1]);
                  auto* C = EntityCast<TkvDXFText>(E[2]);
                  auto* D = EntityCast<TkvDXFText>(E[3]);
                  ASSERT_TRUE(A && B && C && D);
                  // A character height of 0 is replaced by a default, 0.01 of 32767, which is
                  // 327.67.
                  EXPECT_NEAR(A->GetHeight(), 0.01 * 32767, 1e-4);
                  // The base vector (0, 1) points up, so the text is turned by 90 degrees. The up
                  // vector (-1, 0) lies to its left, as in normal writing, and no mirroring is
                  // needed.
                  EXPECT_NEAR(B->GetRotation(), 90, 1e-4);
                  EXPECT_FALSE(B->GetUpsideDown());
                  // The base vector (1, 0) points right while the up vector (0, -1) points down.
                  // No rotation gives that, so the text has to be flipped.
                  EXPECT_TRUE(C->GetUpsideDown());
                  // For the path to the left the characters are stored in reverse order and the
                  // text remains an ordinary left-to-right one.
                  EXPECT_EQ(D->GetText(), "cba");
                });
}

// A text that is not final waits for its appended pieces and becomes a single entity when the
// final one arrives. The third element finds no open text and makes nothing.
TEST(CGMText, PiecesBecomeOneMText) {
  BothEncodings({"TEXT (0,0) NOTFINAL 'one'; APNDTEXT FINAL 'two'; APNDTEXT FINAL 'alone';",
                 [](TWriter& W) {
                   W.Element(4, 4, Pts({0, 0}).U16(0).Str("one"));
                   W.Element(4, 6, TParams().U16(1).Str("two"));
                   W.Element(4, 6, TParams().U16(1).Str("alone"));
                 }},
                [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
                  ASSERT_EQ(E.size(), 1u);
                  auto* M = EntityCast<TkvDXFMText>(E[0]);
                  ASSERT_TRUE(M);
                  // No font list: the pieces' prefixes hold height and colour only; the first
                  // takes the text's own (single-precision) height.
                  std::string First;
                  // The first prefix is formatted from the height after a pass through single
                  // precision, so it can show more digits than 32,767. The expected string is
                  // built the same way, not written out.
                  FloatToStrWithSep(',', First, double(float(32.767)));
                  EXPECT_EQ(M->GetText(), "\\h" + First + ";\\c0;one\\h32,767;\\c0;two");
                  // The text position is (0, 0), and the MText point lies one text height above
                  // it: 0 + 32.767.
                  EXPECT_NEAR(M->GetPoint().Y, 32.767, 1e-5);
                });
}

// Both texts have the same position and alignment, so the second serves as the reference: only the
// restricted one may move.
TEST(CGMText, RestrictedTextMovesIntoItsBox) {
  BothEncodings(
      {"TEXTALIGN CTR HALF 0 0; RESTRTEXT 100 20 (50,50) FINAL 'r'; TEXT (50,50) FINAL 't';",
       [](TWriter& W) {
         W.Element(5, 18, TParams().U16(2).U16(3).Fixed(0).Fixed(0));
         W.Element(4, 5, Pts({100, 20, 50, 50}).U16(1).Str("r"));
         W.Element(4, 4, Pts({50, 50}).U16(1).Str("t"));
       }},
      [](TkvCGMImage&, std::vector<TkvDXFEntity*> E) {
        ASSERT_EQ(E.size(), 2u);
        auto* R = EntityCast<TkvDXFText>(E[0]);
        auto* T = EntityCast<TkvDXFText>(E[1]);
        ASSERT_TRUE(R && T);
        // From (50, 50) the point moves left by half the box width, 50 - 100 / 2 = 0, and up by
        // half its height, 50 + 20 / 2 = 60.
        EXPECT_EQ(R->GetPoint(), (TFPoint{0, 60, 0}));
        EXPECT_EQ(T->GetPoint(), (TFPoint{50, 50, 0}));
        EXPECT_EQ(R->GetHAlign(), 1);
        EXPECT_EQ(R->GetVAlign(), 2);
      });
}

// The style keeps the name of the font list where it can, while the font name is put into another
// form. The text must refer to the style of the font index, which counts from 1.
TEST(CGMText, FontListNamesBecomeStyles) {
  BothEncodings({"FONTLIST 'Helvetica PS Bold' 'Futura BT Book (x)' 'a/b:c';"
                 "TEXTFONTINDEX 1; TEXT (0,0) FINAL 't';",
                 [](TWriter& W) {
                   W.Element(
                       1, 13,
                       TParams().Str("Helvetica PS Bold").Str("Futura BT Book (x)").Str("a/b:c"));
                   W.Element(5, 10, TParams().I16(1));
                   W.Element(4, 4, Pts({0, 0}).U16(1).Str("t"));
                 }},
                [](TkvCGMImage& P, std::vector<TkvDXFEntity*> E) {
                  TkvDXFConverter* C = P.GetConverter();
                  auto* H = dynamic_cast<TkvDXFStyle*>(C->StyleByName("Helvetica PS Bold"));
                  ASSERT_TRUE(H);
                  // The word PS is taken out of the font name, and Bold also sets the bold flag of
                  // the style.
                  EXPECT_EQ(H->GetFontName(), "Helvetica Bold");
                  EXPECT_TRUE(H->GetFontStyle().Contains(fmBold));
                  EXPECT_FALSE(H->GetPrimaryFont().empty());
                  auto* F = dynamic_cast<TkvDXFStyle*>(C->StyleByName("Futura BT Book (x)"));
                  ASSERT_TRUE(F);
                  // BT moves behind Book, and the part in brackets stays at the end.
                  EXPECT_EQ(F->GetFontName(), "Futura Book BT (x)");
                  // The slash and the colon do not survive in the style name; each is replaced by
                  // a space.
                  EXPECT_TRUE(C->GetSection(csStyles)->FindEntByName("a b c"));
                  ASSERT_EQ(E.size(), 1u);
                  EXPECT_EQ(EntityCast<TkvDXFText>(E[0])->GetStyle(), H);
                });
}

// Goes the other way round from the test of the pieces: an MText with a prefix of that form is
// expanded here, to show that the codes are understood as they were meant.
TEST(CGMText, MTextCodesOfThePrefix) {
  // The prefix writes heights with a decimal comma and colours as RGB values.
  auto P = NewCADImage<TkvCGMImage>();
  TkvDXFConverter* C = P->GetConverter();
  auto M = MakeEntity<TkvDXFMText>();
  M->SetHeight(1);
  M->SetText("\\h2,5;\\c255;X");
  // The block takes over the entity and M is empty afterwards, so the returned pointer is the one
  // to use.
  TkvDXFMText* Text = AddChild(C->GetModelSpaceBlock(), std::move(M));
  ASSERT_TRUE(Text);
  // Expands the text into single runs; the block read below is looked at only after this step.
  C->Loads(Text);
  TkvDXFBlock* Runs = Text->GetTextBlock();
  ASSERT_TRUE(Runs);
  bool Found = false;
  for (int32_t I = 0; I < Runs->GetCount(); ++I)
    if (auto* T = EntityCast<TkvDXFText>(Runs->GetEntity(I)); T && T->GetText() == "X") {
      Found = true;
      // The code in the text wins over the height of 1 set on the entity, and the comma is read as
      // the decimal separator.
      EXPECT_DOUBLE_EQ(T->GetHeight(), 2.5);
      EXPECT_EQ(T->GetColorCAD().Active, acRGBColor);
      EXPECT_EQ(T->GetColorCAD().Color, 255u);
    }
  // Without this the test would pass if no run with the text X existed, because the checks above
  // stand inside the condition.
  EXPECT_TRUE(Found);
}
