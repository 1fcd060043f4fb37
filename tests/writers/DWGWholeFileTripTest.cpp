// Records written by our DWG writer and read back by our DWG reader: the model's values, each
// set apart from its default, come back. The per-record tests cannot see a value the glue on
// either side drops, as both sides go through the same description there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "WritersTestSupport.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Leader.h"
#include "model/entities/MLine.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/PolyPolygonWipeout.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "model/kv2DCurve.h"
#include "model/kvHeaderFields.h"
#include "model/kvLines.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"

namespace wholefile {

using TGroupList = std::vector<std::string>;

// The parts are copied in the order given. A list alternates group code and value, so each part
// must hold an even number of strings; one string missing would make every later value be taken
// for a code.
TGroupList Joined(std::initializer_list<TGroupList> AParts) {
  TGroupList G;
  for (const TGroupList& P : AParts)
    G.insert(G.end(), P.begin(), P.end());
  return G;
}

// The result is a whole section, so several of them can be joined and handed to TripOf as they
// are. An empty AGroups still gives a well-formed, empty section.
TGroupList Section(const std::string& AName, const TGroupList& AGroups) {
  return Joined({{"0", "SECTION", "2", AName}, AGroups, {"0", "ENDSEC"}});
}

// Several entries of one kind go into one call, one after the other, as each starts with its own
// group 0. The result is not a section: it still has to be put inside the TABLES section.
TGroupList Table(const std::string& AName, const TGroupList& AGroups) {
  return Joined({{"0", "TABLE", "2", AName}, AGroups, {"0", "ENDTAB"}});
}

// Values go through text and binary on the way, so they are compared with an absolute tolerance.
// The checks are EXPECT, not ASSERT, so a failure shows all three coordinates at once, with AWhat
// naming the point.
void ExpectPoint(const TFPoint& ARead, const TFPoint& AOurs, const char* AWhat) {
  EXPECT_NEAR(ARead.X, AOurs.X, 1e-6) << AWhat;
  EXPECT_NEAR(ARead.Y, AOurs.Y, 1e-6) << AWhat;
  EXPECT_NEAR(ARead.Z, AOurs.Z, 1e-6) << AWhat;
}

// The overload for flat points, as hatch paths have. Overload resolution picks it by the argument
// type, so the calls look the same for both kinds.
void ExpectPoint(const TF2DPoint& ARead, const TF2DPoint& AOurs, const char* AWhat) {
  EXPECT_NEAR(ARead.X, AOurs.X, 1e-6) << AWhat;
  EXPECT_NEAR(ARead.Y, AOurs.Y, 1e-6) << AWhat;
}

// The entity of a handle in any layout.
TkvDXFEntity* EntityOf(TkvCADImage& APicture, uint64_t AHandle) {
  // The layouts are searched in order and the first hit wins. Handles within one test drawing must
  // therefore be distinct, or the entity compared could be another one.
  for (int32_t I = 0; I < APicture.GetLayoutsCount(); ++I) {
    // A layout can come without a block; it is passed over and the search goes on with the next
    // one.
    TkvDXFBlock* B = APicture.GetLayout(I)->GetPaperSpaceBlock();
    if (TkvDXFEntity* E = B ? B->FindEntByHandle(AHandle, false, false) : nullptr) return E;
  }
  // Null means that no layout holds the handle. Both turns it into a test failure, while callers
  // that use EntityOf directly have to check it themselves.
  return nullptr;
}

// Both drawings' entities of a handle, of the same class.
template <class T> std::pair<T*, T*> Both(const kvtest::TDWGRoundTrip& ATrip, uint64_t AHandle) {
  // The cast gives null for an entity of another class just as for a missing one, so a record that
  // comes back as the wrong kind fails here too.
  auto* Ours = dynamic_cast<T*>(EntityOf(*ATrip.Written, AHandle));
  auto* Read = dynamic_cast<T*>(EntityOf(*ATrip.Read, AHandle));
  // The handle is printed in hexadecimal, as the DXF groups of the tests spell it: 0xC1 shows as
  // c1, the entity given with group 5 of C1.
  EXPECT_NE(Ours, nullptr) << std::hex << AHandle;
  EXPECT_NE(Read, nullptr) << std::hex << AHandle;
  // The written drawing's entity is always first and the read one second. The EXPECT checks above
  // do not stop the test, so either pointer may be null here and each caller asserts them before
  // use.
  return {Ours, Read};
}

// The drawing of DXF groups (sections given whole), changed by AChange, written as DWG and read
// back.
kvtest::TDWGRoundTrip TripOf(const TGroupList& ASections,
                             const std::function<void(TkvCADImage&)>& AChange = {}) {
  // The groups are turned into DXF text with one string to a line, so the model to be written is
  // built by the DXF reader and not by hand. The EOF group closes the text after the last section.
  std::string Dxf;
  for (const std::string& G : Joined({ASections, {"0", "EOF"}}))
    Dxf += G + "\r\n";
  // Written is filled at once from the text, while Read is still an empty DWG picture that is
  // loaded at the end of this function.
  kvtest::TDWGRoundTrip R{kvtest::ReadDrawing(Dxf), NewCADImage<TkvDWGImage>()};
  // The change is made after reading and before writing. It therefore reaches the file, and the
  // tests that compare with Written see the changed values as the expected ones.
  if (AChange) AChange(*R.Written);
  // The object stays alive until the function returns, so both the saving and the loading below
  // run under a clock that gives the same value every time.
  TWallClockScope Clock([] { return 46082.5; });
  auto Writer = NewExport<TkvCADtoDWG>(R.Written.get());
  TMemoryStream S;
  Writer->SaveToStream(S);
  // Saving leaves the stream positioned after what was written. Without going back to the start
  // the reader would begin at the end and find no drawing.
  S.SetPosition(0);
  R.Read->LoadFromStream(S);
  // The entity pointers that the tests fetch lead into the two pictures held here, so a test keeps
  // the result in a local variable for as long as it uses them.
  return R;
}

// ---- fills

struct THatchCase {
  // Goes into the scoped trace, so that a failed check says which of the cases it belongs to.
  const char* Name;
  TGroupList Entity; // handle C1
};

// Compares two edges by trying our edge's class, most specific data first, and ends with the two
// end points for whatever is left. An ASSERT leaves only this function: the caller's loop goes on
// with the next edge.
void ExpectEdge(const Tkv2DCurve* ARead, const Tkv2DCurve* AOurs, bool AMPolygon) {
  ASSERT_NE(ARead, nullptr);
  ASSERT_NE(AOurs, nullptr);
  // The static casts below rest on this check. Only our edge is tested with dynamic_cast; the read
  // one is then taken to be of the same class because its edge type is equal.
  ASSERT_EQ(ARead->GetEdgeType(), AOurs->GetEdgeType());
  if (auto* P = dynamic_cast<const Tkv2DPolyline*>(AOurs)) {
    auto* Q = static_cast<const Tkv2DPolyline*>(ARead);
    EXPECT_EQ(Q->GetClosed(), P->GetClosed());
    // An MPOLYGON is written from its outline, which repeats the first vertex at its end.
    const int32_t Repeated = AMPolygon ? 1 : 0;
    // With a triangle of three vertices, an MPOLYGON must read back with four, and vertex 3 must
    // equal vertex 0. For other hatches Repeated is 0 and the counts have to be the same.
    ASSERT_EQ(Q->GetVertexCount(), P->GetVertexCount() + Repeated);
    if (Repeated) ExpectPoint(Q->GetVertex(P->GetVertexCount()), P->GetVertex(0), "closing");
    // The loop runs over our vertices, so the added closing vertex is checked for its position
    // only, by the line above, and its bulge is not compared.
    for (int32_t I = 0; I < P->GetVertexCount(); ++I) {
      ExpectPoint(Q->GetVertex(I), P->GetVertex(I), "vertex");
      EXPECT_NEAR(Q->GetBulge(I), P->GetBulge(I), 1e-6) << I;
    }
    return;
  }
  // Each count is asserted before its loop, which keeps the index within both curves. The spline
  // of the pattern case has degree 3 and 4 control points, hence 4 + 3 + 1 = 8 knots.
  if (auto* S = dynamic_cast<const Tkv2DSpline*>(AOurs)) {
    auto* T = static_cast<const Tkv2DSpline*>(ARead);
    EXPECT_EQ(T->GetDegree(), S->GetDegree());
    EXPECT_EQ(T->GetRational(), S->GetRational());
    EXPECT_EQ(T->GetPeriodic(), S->GetPeriodic());
    ASSERT_EQ(T->GetKnotCount(), S->GetKnotCount());
    for (int32_t I = 0; I < S->GetKnotCount(); ++I)
      EXPECT_NEAR(T->GetKnot(I), S->GetKnot(I), 1e-6);
    ASSERT_EQ(T->GetControlCount(), S->GetControlCount());
    for (int32_t I = 0; I < S->GetControlCount(); ++I)
      ExpectPoint(T->GetControl(I), S->GetControl(I), "control");
    // A spline without weights passes with both counts at zero, and the loop is then not entered.
    // The rational one of the pattern case carries the weights 1, 2, 2, 1.
    ASSERT_EQ(T->GetWeightCount(), S->GetWeightCount());
    for (int32_t I = 0; I < S->GetWeightCount(); ++I)
      EXPECT_NEAR(T->GetWeight(I), S->GetWeight(I), 1e-6);
    return;
  }
  // An elliptic arc comes through this branch as well and has its major axis checked in addition.
  // The parameters are compared as plain numbers: a start of 0 and one of a full turn count as
  // different, though they mark the same point.
  if (auto* A = dynamic_cast<const Tkv2DArc*>(AOurs)) {
    auto* B = static_cast<const Tkv2DArc*>(ARead);
    ExpectPoint(B->GetCenterPoint(), A->GetCenterPoint(), "centre");
    EXPECT_NEAR(B->GetRadius(), A->GetRadius(), 1e-6);
    EXPECT_NEAR(B->GetStartParam(), A->GetStartParam(), 1e-6);
    EXPECT_NEAR(B->GetEndParam(), A->GetEndParam(), 1e-6);
    EXPECT_EQ(B->GetCounterClockWise(), A->GetCounterClockWise());
    if (auto* E = dynamic_cast<const Tkv2DEllipse*>(AOurs))
      ExpectPoint(static_cast<const Tkv2DEllipse*>(ARead)->GetMajorPoint(), E->GetMajorPoint(),
                  "major axis");
    return;
  }
  // Reached by an edge that is neither polyline, spline nor arc, such as the straight first edge
  // of the pattern case. Its two ends, in their order, are all there is to compare.
  ExpectPoint(ARead->GetStartPoint(), AOurs->GetStartPoint(), "start");
  ExpectPoint(ARead->GetEndPoint(), AOurs->GetEndPoint(), "end");
}

// A pattern hatch with every edge kind and a polyline path; a solid one of a polyline path with
// bulges; an MPOLYGON with its fill colour and offset.
TEST(DWGWholeFileTrip, HatchesComeBackWithTheirPathsAndPatterns) {
  // The pattern case's four edges form a closed loop: the line runs from (0,0) to (10,0), the arc
  // about (10,5) on to (10,10), the half ellipse about (5,10) to (0,10), and the spline back to
  // (0,0). Keep them joined when changing a number. Each case uses handle C1, as each gets a
  // drawing of its own.
  const std::vector<THatchCase> Cases = {
      {"pattern",
       {"0", "HATCH", "5", "C1", "8", "0", "10", "0", "20", "0", "30", "1.5", "210", "0", "220",
        "0", "230", "1", "2", "USER", "70", "0", "71", "0", "91", "2", "92", "1", "93", "4",
        // A line, a counter-clockwise arc, an elliptic arc and a rational, periodic spline.
        "72", "1", "10", "0", "20", "0", "11", "10", "21", "0", "72", "2", "10", "10", "20", "5",
        "40", "5", "50", "270", "51", "90", "73", "1", "72", "3", "10", "5", "20", "10", "11", "5",
        "21", "0", "40", "0.5", "50", "0", "51", "180", "73", "1", "72", "4", "94", "3", "73", "1",
        "74", "1", "95", "8", "96", "4", "40", "0", "40", "0", "40", "0", "40", "0", "40", "1",
        "40", "1", "40", "1", "40", "1", "10", "0", "20", "10", "42", "1", "10", "-1", "20", "8",
        "42", "2", "10", "-1", "20", "2", "42", "2", "10", "0", "20", "0", "42", "1", "97", "0",
        // A closed polyline path with bulges.
        "92", "2", "72", "1", "73", "1", "93", "3", "10", "1", "20", "1", "42", "0.5", "10", "2",
        "20", "1", "42", "0", "10", "2", "20", "2", "42", "0", "97", "0", "75", "1", "76", "0",
        "52", "30", "41", "2", "77", "0", "78", "2", "53", "45", "43", "0.5", "44", "0.25", "45",
        "-0.5", "46", "0.5", "79", "2", "49", "1", "49", "-0.5", "53", "135", "43", "0", "44", "0",
        "45", "0.5", "46", "0.5", "79", "0", "98", "0"}},
      {"solid",
       {"0",   "HATCH", "5",   "C1", "8",  "0",     "10", "0", "20", "0", "30", "0",    "210", "0",
        "220", "0",     "230", "-1", "2",  "SOLID", "70", "1", "71", "0", "91", "1",    "92",  "3",
        "72",  "1",     "73",  "1",  "93", "4",     "10", "0", "20", "0", "42", "0.25", "10",  "4",
        "20",  "0",     "42",  "0",  "10", "4",     "20", "3", "42", "0", "10", "0",    "20",  "3",
        "42",  "0",     "97",  "0",  "75", "2",     "76", "1", "98", "0"}},
      {"mpolygon", {"0",  "MPOLYGON", "5",   "C1", "8",   "0", "70",  "1", "10", "0",     "20", "0",
                    "30", "2",        "210", "0",  "220", "0", "230", "1", "2",  "SOLID", "71", "1",
                    "91", "1",        "92",  "2",  "72",  "0", "73",  "1", "93", "3",     "10", "0",
                    "20", "0",        "10",  "5",  "20",  "0", "10",  "5", "20", "5",     "76", "1",
                    "63", "3",        "11",  "2",  "21",  "3", "99",  "0"}}};
  // Every case makes its own trip with nothing but the one entity, so a failure in one cannot come
  // from the records of another.
  for (const THatchCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Trip = TripOf(Section("ENTITIES", C.Entity));
    const auto [Ours, Read] = Both<TkvCADCurvePolygon>(Trip, 0xC1);
    // An ASSERT, since the pointers are used from here on. It ends the whole test, so the cases
    // after a failed one are not run.
    ASSERT_TRUE(Ours && Read);
    // Both only shows that each entity is some TkvCADCurvePolygon. Comparing the dynamic types
    // also catches a hatch that reads back as another derived class, and it is what the static
    // cast to TkvCADHatch further down relies on.
    ASSERT_EQ(typeid(*Read), typeid(*Ours));
    EXPECT_EQ(Read->GetHatchName(), Ours->GetHatchName());
    EXPECT_EQ(Read->GetSolidFill(), Ours->GetSolidFill());
    EXPECT_NEAR(Read->GetElevation().Z, Ours->GetElevation().Z, 1e-9);
    ExpectPoint(Read->GetExtrusion(), Ours->GetExtrusion(), "extrusion");
    EXPECT_EQ(Read->GetIslandStyle(), Ours->GetIslandStyle());
    EXPECT_EQ(Read->GetFillColor(), Ours->GetFillColor());
    ExpectPoint(Read->GetOffset(), Ours->GetOffset(), "offset");
    // Two expectations differ for an MPOLYGON: the boundary type read back and the number of
    // vertices. The flag is taken from our entity, so it is right even if the read one is not.
    const bool Mpolygon = Ours->GetEntType() == ceMPolygon;
    // Without at least one path the loop below would have nothing to compare and the test would
    // pass having checked no geometry.
    ASSERT_GT(Ours->GetBoundaryDataCount(), 0);
    ASSERT_EQ(Read->GetBoundaryDataCount(), Ours->GetBoundaryDataCount());
    for (int32_t I = 0; I < Ours->GetBoundaryDataCount(); ++I) {
      const Tkv2DBoundaryList* A = Ours->GetBoundaryData(I);
      const Tkv2DBoundaryList* B = Read->GetBoundaryData(I);
      // An MPOLYGON's paths have no flags in a DWG file: they read back as closed polylines.
      EXPECT_EQ(B->GetBoundaryType(), Mpolygon ? 7 : A->GetBoundaryType()) << I;
      // Asserted before the edges are visited, so that an index valid in our path is valid in the
      // read one. The first path of the pattern case has four edges, the second a single polyline.
      ASSERT_EQ(B->GetCount(), A->GetCount()) << I;
      for (int32_t K = 0; K < A->GetCount(); ++K) {
        SCOPED_TRACE(testing::Message() << "path " << I << " edge " << K);
        ExpectEdge(B->GetItem(K), A->GetItem(K), Mpolygon);
      }
    }
    auto* H = dynamic_cast<TkvCADHatch*>(Ours);
    // Angle, scale and pattern lines are compared for pattern hatches only. The solid case and an
    // entity of another class are finished at this point.
    if (!H || H->GetSolidFill()) continue;
    auto* G = static_cast<TkvCADHatch*>(Read);
    EXPECT_NEAR(G->GetPatternAngle(), H->GetPatternAngle(), 1e-6);
    EXPECT_NEAR(G->GetPatternScale(), H->GetPatternScale(), 1e-6);
    const auto& A = H->GetHatchPatternData();
    const auto& B = G->GetHatchPatternData();
    // Group 78 of the pattern case announces two lines: one at 45 degrees with the dashes 1 and
    // -0.5, and one at 135 degrees with no dashes. The fixed number makes sure that our model
    // really holds both.
    ASSERT_EQ(A.size(), 2u);
    ASSERT_EQ(B.size(), A.size());
    // The lines are compared by position, so their order has to survive too. The dash list must
    // match exactly, while angle, base and offset have a tolerance.
    for (size_t I = 0; I < A.size(); ++I) {
      EXPECT_NEAR(B[I]->LineAngle, A[I]->LineAngle, 1e-6);
      ExpectPoint(B[I]->BaseP, A[I]->BaseP, "base");
      ExpectPoint(B[I]->Offset, A[I]->Offset, "offset");
      EXPECT_EQ(B[I]->Lines, A[I]->Lines);
    }
  }
}

// A pattern whose lines lie too close to draw reads back as it was written, left empty, and the
// picture read says so.
TEST(DWGWholeFileTrip, APatternTooDenseToDrawIsReportedOnRead) {
  const auto Trip = TripOf(
      Section("ENTITIES",
              {"0",  "HATCH", "5",  "C1",   "8",  "0", "10", "0",      "20", "0",    "30", "0",
               "2",  "U",     "70", "0",    "71", "0", "91", "1",      "92", "2",    "72", "0",
               "73", "1",     "93", "4",    "10", "0", "20", "0",      "10", "1000", "20", "0",
               "10", "1000",  "20", "1000", "10", "0", "20", "1000",   "97", "0",    "75", "0",
               "76", "1",     "52", "0",    "41", "1", "77", "0",      "78", "1",    "53", "0",
               "43", "0",     "44", "0",    "45", "0", "46", "0.0045", "79", "0",    "98", "0"}));
  const auto [Ours, Read] = Both<TkvCADHatch>(Trip, 0xC1);
  ASSERT_TRUE(Ours && Read);
  // The definition of the pattern must survive even though it is not drawn. Its offset is held to
  // 1e-12, as a spacing this small would be lost in the tolerance used for other points.
  ASSERT_EQ(Read->GetHatchPatternData().size(), 1u);
  EXPECT_NEAR(Read->GetHatchPatternData()[0]->Offset.Y, 0.0045, 1e-12);
  // These checks belong together: the limit is flagged, no line is produced, and the user is told.
  // The warnings are compared as a whole list, so a second or a repeated message fails the test as
  // well.
  EXPECT_TRUE(Read->GetFillOverLimit());
  EXPECT_EQ(Read->GetParsedLines().GetCount(), 0);
  EXPECT_EQ(Trip.Read->GetLoadWarnings(),
            std::vector<std::string>{"1 pattern hatch is left empty: its pattern lines lie too "
                                     "close together to draw (a larger pattern scale draws them)"});
}

// ---- annotations, multi-lines, raster entities and frames

// A dimension style of its own, for the entities that name one.
TGroupList IsoDimStyle() {
  // A DIMSTYLE entry has its handle in group 105, where other table entries use group 5. The
  // entities refer to it by its name, ISO, which is also what the test looks for after the trip.
  return Section("TABLES", Table("DIMSTYLE", {"0", "DIMSTYLE", "105", "D1", "2", "ISO", "70", "0",
                                              "40", "2", "41", "0.5", "140", "0.4"}));
}

// All entities share one drawing, so the references between them are tested along with their own
// values: leader to text, leader and tolerance to the dimension style, multi-line to its style.
TEST(DWGWholeFileTrip, LeadersTolerancesAndMultiLinesComeBack) {
  // Some references point forward. Leader C4 names text C5, which comes after it, and the
  // multi-line names style E5 from the OBJECTS section. That style is found through the
  // dictionaries: E3 lists E4 as ACAD_MLINESTYLE, and E4 lists E5 as TWIN.
  const auto Trip = TripOf(Joined(
      {IsoDimStyle(),
       Section("ENTITIES",
               {// A spline leader with an arrowhead and no annotation, three vertices.
                "0", "LEADER", "5", "C1", "8", "0", "3", "ISO", "71", "1", "72", "1", "73", "3",
                "74", "0", "75", "0", "76", "3", "10", "0", "20", "0", "30", "0", "10", "5", "20",
                "5", "30", "0", "10", "10", "20", "5", "30", "0",
                // A straight leader pointing at a text, off the XY plane.
                "0", "LEADER", "5", "C4", "8", "0", "3", "ISO", "71", "0", "72", "0", "73", "0",
                "76", "2", "10", "0", "20", "0", "30", "0", "10", "-4", "20", "3", "30", "0", "340",
                "C5", "210", "0", "220", "0", "230", "-1", "0", "MTEXT", "5", "C5", "8", "0", "10",
                "-4", "20", "3", "30", "0", "40", "1", "1", "Note",
                // A tolerance frame along a direction.
                "0", "TOLERANCE", "5", "C2", "8", "0", "3", "ISO", "10", "1", "20", "2", "30",
                "0.5", "1", "{\\Fgdt;j}%%v0.5%%vA", "11", "0.6", "21", "0.8", "31", "0",
                // A closed multi-line of two elements, bottom justified, scale 2.
                "0", "MLINE", "5", "C3", "8", "0", "2", "TWIN", "340", "E5", "40", "2", "70", "1",
                "71", "3", "72", "2", "73", "2", "10", "1", "20", "1", "30", "0", "11", "1", "21",
                "1", "31", "0", "12", "1", "22", "0", "32", "0", "13", "0", "23", "1", "33", "0",
                "74", "2", "41", "0", "41", "4", "75", "0", "74", "1", "41", "0", "75", "0", "11",
                "5", "21", "1", "31", "0", "12", "0", "22", "1", "32", "0", "13", "-1", "23", "0",
                "33", "0", "74", "1", "41", "0.5", "75", "1", "42", "0.25", "74", "1", "41", "-0.5",
                "75", "0"}),
       Section("OBJECTS", {"0",   "DICTIONARY", "5",  "E3",         "3",   "ACAD_MLINESTYLE",
                           "350", "E4",         "0",  "DICTIONARY", "5",   "E4",
                           "330", "E3",         "3",  "TWIN",       "350", "E5",
                           "0",   "MLINESTYLE", "5",  "E5",         "2",   "TWIN",
                           "70",  "0",          "3",  "",           "62",  "256",
                           "51",  "90",         "52", "90",         "71",  "2",
                           "49",  "0.5",        "62", "1",          "6",   "BYLAYER",
                           "49",  "-0.5",       "62", "2",          "6",   "BYLAYER"})}));
  // C1 is the spline leader with three vertices and C4 the straight one with two. One set of
  // checks serves both, so a value that only one of them has is compared as equal defaults for the
  // other.
  for (uint64_t Handle : {0xC1, 0xC4}) {
    SCOPED_TRACE(Handle);
    const auto [Ours, Read] = Both<TkvDXFLeader>(Trip, Handle);
    ASSERT_TRUE(Ours && Read);
    EXPECT_EQ(Read->GetIsSpline(), Ours->GetIsSpline());
    EXPECT_EQ(Read->GetArrowhead(), Ours->GetArrowhead());
    EXPECT_EQ(Read->GetAnnotationType(), Ours->GetAnnotationType());
    EXPECT_EQ(Read->GetAnnotationHandle(), Ours->GetAnnotationHandle());
    ExpectPoint(Read->GetExtrusion(), Ours->GetExtrusion(), "extrusion");
    // A leader has at least two points here, so the loop over the vertices cannot pass by being
    // empty.
    ASSERT_GE(Ours->ControlCount(), 2);
    ASSERT_EQ(Read->ControlCount(), Ours->ControlCount());
    for (int32_t I = 0; I < Ours->ControlCount(); ++I)
      ExpectPoint(Read->GetControlPoint(I), Ours->GetControlPoint(I), "vertex");
    // The style is compared with the literal name and not with ours, so a leader falling back to
    // another style is caught even if both drawings did the same.
    ASSERT_NE(Read->GetDimStyle(), nullptr);
    EXPECT_EQ(Read->GetDimStyle()->GetName(), "ISO");
  }
  {
    // The values are no defaults.
    const auto [Spline, Annotated] = Both<TkvDXFLeader>(Trip, 0xC4);
    auto* First = dynamic_cast<TkvDXFLeader*>(EntityOf(*Trip.Written, 0xC1));
    ASSERT_TRUE(First && Spline);
    EXPECT_TRUE(First->GetIsSpline() && First->GetArrowhead());
    // Group 73 gives 3 for C1 and 0 for C4, and only C4 has an annotation handle. Checking the
    // numbers on the written side shows that the comparisons above had real values to work on.
    EXPECT_EQ(First->GetAnnotationType(), 3);
    EXPECT_EQ(Spline->GetAnnotationType(), 0);
    EXPECT_EQ(Spline->GetAnnotationHandle(), 0xC5u);
  }
  {
    // The text holds formatting codes and must come back character for character. The direction
    // (0.6, 0.8, 0) has length 1, as 0.36 + 0.64 = 1, so it would compare equal even after being
    // normalised.
    const auto [Ours, Read] = Both<TkvDXFTolerance>(Trip, 0xC2);
    ASSERT_TRUE(Ours && Read);
    EXPECT_EQ(Read->GetText(), Ours->GetText());
    ExpectPoint(Read->GetPoint(), Ours->GetPoint(), "insertion");
    ExpectPoint(Read->GetPoint1(), Ours->GetPoint1(), "direction");
    ASSERT_NE(Read->GetDimStyle(), nullptr);
    EXPECT_EQ(Read->GetDimStyle()->GetName(), "ISO");
  }
  {
    const auto [Ours, Read] = Both<TkvCADMLine>(Trip, 0xC3);
    ASSERT_TRUE(Ours && Read);
    EXPECT_DOUBLE_EQ(Read->GetScaleFactor(), Ours->GetScaleFactor());
    EXPECT_EQ(Read->GetJustify(), Ours->GetJustify());
    EXPECT_EQ(Read->GetFlags(), Ours->GetFlags());
    ExpectPoint(Read->GetStartPoint(), Ours->GetStartPoint(), "start");
    // Both styles are asserted before their names are read, as a multi-line whose style was not
    // found would have none to ask.
    ASSERT_NE(Ours->GetStyle(), nullptr);
    ASSERT_NE(Read->GetStyle(), nullptr);
    EXPECT_EQ(Read->GetStyle()->GetName(), Ours->GetStyle()->GetName());
    // The number of vertices is fixed at the two given in the groups, so a multi-line that lost
    // its vertices on the DXF side would not pass as equal.
    ASSERT_EQ(Ours->ItemsCount(), 2);
    ASSERT_EQ(Read->ItemsCount(), Ours->ItemsCount());
    for (int32_t I = 0; I < Ours->ItemsCount(); ++I) {
      SCOPED_TRACE(I);
      const TkvMVertex* A = Ours->GetItem(I);
      const TkvMVertex* B = Read->GetItem(I);
      ExpectPoint(B->GetPoint(), A->GetPoint(), "point");
      ExpectPoint(B->GetDirection(), A->GetDirection(), "direction");
      ExpectPoint(B->GetMiter(), A->GetMiter(), "miter");
      // The parameters are a list of lists, one list for each element of the style. Both levels
      // are asserted before they are indexed. At the first vertex the groups give two parameters
      // for one element, 0 and 4, and a single 0 for the other.
      ASSERT_EQ(B->ParamsCount(), A->ParamsCount());
      for (int32_t K = 0; K < A->ParamsCount(); ++K) {
        ASSERT_EQ(B->GetPCount(K), A->GetPCount(K)) << K;
        for (int32_t J = 0; J < A->GetPCount(K); ++J)
          EXPECT_FLOAT_EQ(B->GetParam(K, J), A->GetParam(K, J)) << K << " " << J;
      }
    }
  }
}

TEST(DWGWholeFileTrip, ImagesAndWipeoutsComeBackWithTheirClipping) {
  // The picture goes to the directory the build sets for test output. Creating the directories is
  // no error when they are already there, so the test can be run again.
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dwg_wholefile";
  std::filesystem::create_directories(Out);
  const std::string Picture = (Out / "picture.bmp").string();
  // The file is made before the drawing that names it, and its 64 by 32 pixels match the sizes
  // given in both the IMAGE entity and the IMAGEDEF object.
  TBitmap(64, 32, pf24bit).SaveToFile(Picture);
  // The two entities cover both kinds of clipping. The image has a rectangle of two corners, from
  // -0.5, -0.5 to 40.5, 20.5, which keeps 41 by 21 of its 64 by 32 pixels. The wipeout has a
  // polygon of four points whose last repeats the first.
  const auto Trip = TripOf(Joined(
      {Section("ENTITIES",
               {"0",  "IMAGE",   "5",   "C1",  "8",    "0",    "10",   "1",   "20",   "2",  "30",
                "0",  "11",      "0.5", "21",  "0",    "31",   "0",    "12",  "0",    "22", "0.5",
                "32", "0",       "13",  "64",  "23",   "32",   "340",  "B0",  "70",   "13", "280",
                "1",  "71",      "1",   "14",  "-0.5", "24",   "-0.5", "14",  "40.5", "24", "20.5",
                "0",  "WIPEOUT", "5",   "C2",  "8",    "0",    "10",   "3",   "20",   "4",  "30",
                "0",  "11",      "2",   "21",  "0",    "31",   "0",    "12",  "0",    "22", "2",
                "32", "0",       "13",  "1",   "23",   "1",    "70",   "7",   "280",  "1",  "71",
                "2",  "91",      "4",   "14",  "-0.5", "24",   "-0.5", "14",  "0.5",  "24", "-0.5",
                "14", "0",       "24",  "0.5", "14",   "-0.5", "24",   "-0.5"}),
       Section("OBJECTS", {"0", "IMAGEDEF", "5", "B0", "1", Picture, "10", "64", "20", "32", "11",
                           "1", "21", "1", "280", "1", "281", "0"})}));
  // Images and wipeouts are both compared as TkvCADWipeout, which holds the frame and the
  // clipping. The check of the dynamic types below is what tells an image from a wipeout.
  for (uint64_t Handle : {0xC1, 0xC2}) {
    SCOPED_TRACE(Handle);
    const auto [Ours, Read] = Both<TkvCADWipeout>(Trip, Handle);
    ASSERT_TRUE(Ours && Read);
    ASSERT_EQ(typeid(*Read), typeid(*Ours));
    ExpectPoint(Read->GetPoint(), Ours->GetPoint(), "insertion");
    ExpectPoint(Read->GetUVector(), Ours->GetUVector(), "u");
    ExpectPoint(Read->GetVVector(), Ours->GetVVector(), "v");
    ExpectPoint(Read->GetSize(), Ours->GetSize(), "size");
    EXPECT_EQ(Read->GetFlags(), Ours->GetFlags());
    EXPECT_EQ(Read->GetUseClipping(), Ours->GetUseClipping());
    EXPECT_EQ(Read->GetClippingBoundaryType(), Ours->GetClippingBoundaryType());
    // Two is the least a boundary can have here, the corners of the image's rectangle. It keeps
    // the loop over the clip points from passing empty.
    ASSERT_GE(Ours->GetClipPointsCount(), 2);
    ASSERT_EQ(Read->GetClipPointsCount(), Ours->GetClipPointsCount());
    for (int32_t I = 0; I < Ours->GetClipPointsCount(); ++I)
      ExpectPoint(Read->GetClipPoint(I), Ours->GetClipPoint(I), "clip");
  }
  // The image is fetched once more under its own class, as its definition is not part of what it
  // shares with the wipeout. The file name must be the full path that the definition was given.
  const auto [Ours, Read] = Both<TkvDXFImageEnt>(Trip, 0xC1);
  ASSERT_TRUE(Ours && Read);
  ASSERT_NE(Read->GetImageDef(), nullptr);
  EXPECT_EQ(Read->GetImageDef()->GetFileName(), Picture);
}

// The overall paper-space viewport and one of the drawing's.
TEST(DWGWholeFileTrip, APaperSpaceViewportComesBack) {
  // The viewport with number 1 is the overall one of the sheet and only has to be there; the
  // checks are made on number 2, handle C1. Its frozen layer is named by the handle F1, so the
  // layer table is part of the drawing.
  const auto Trip = TripOf(Joined(
      {Section("TABLES", Table("LAYER", {"0", "LAYER", "5", "F1", "2", "HIDDEN", "70", "0", "62",
                                         "1", "6", "CONTINUOUS"})),
       Section("ENTITIES",
               {"0",  "VIEWPORT", "5",  "C0",   "8",   "0",     "67",  "1",        "10", "0",  "20",
                "0",  "30",       "0",  "40",   "400", "41",    "300", "68",       "1",  "69", "1",
                "12", "0",        "22", "0",    "45",  "300",   "0",   "VIEWPORT", "5",  "C1", "8",
                "0",  "67",       "1",  "10",   "50",  "20",    "40",  "30",       "0",  "40", "80",
                "41", "60",       "68", "2",    "69",  "2",     "12",  "5",        "22", "6",  "13",
                "0",  "23",       "0",  "14",   "1",   "24",    "1",   "15",       "1",  "25", "1",
                "16", "0.5",      "26", "-0.5", "36",  "1",     "17",  "1",        "27", "2",  "37",
                "3",  "42",       "50", "43",   "1.5", "44",    "-2",  "45",       "30", "50", "0",
                "51", "15",       "72", "100",  "90",  "32864", "331", "F1"})}));
  const auto [Ours, Read] = Both<TkvDXFViewport>(Trip, 0xC1);
  ASSERT_TRUE(Ours && Read);
  // Both counts are asserted before the first item is asked for. A frozen layer whose handle was
  // not resolved would leave the list empty and stop the test here.
  ASSERT_EQ(Ours->GetFrozenLayers().GetCount(), 1);
  ASSERT_EQ(Read->GetFrozenLayers().GetCount(), 1);
  EXPECT_EQ(Read->GetFrozenLayers().GetItem(0), Ours->GetFrozenLayers().GetItem(0));
  ExpectPoint(Read->GetPSpaceCenter(), Ours->GetPSpaceCenter(), "paper centre");
  // The paper size is written and read as it stands and is held to double precision. The twist
  // angle and the clip planes further down are compared only to the precision of a float.
  EXPECT_DOUBLE_EQ(Read->GetPSpaceWidth(), Ours->GetPSpaceWidth());
  EXPECT_DOUBLE_EQ(Read->GetPSpaceHeight(), Ours->GetPSpaceHeight());
  ExpectPoint(Read->GetMSpaceCenter(), Ours->GetMSpaceCenter(), "model centre");
  EXPECT_DOUBLE_EQ(Read->GetMSpaceHeight(), Ours->GetMSpaceHeight());
  ExpectPoint(Read->GetViewTarget(), Ours->GetViewTarget(), "target");
  ExpectPoint(Read->GetViewDirection(), Ours->GetViewDirection(), "direction");
  EXPECT_FLOAT_EQ(Read->GetViewTwistAngle(), Ours->GetViewTwistAngle());
  EXPECT_FLOAT_EQ(Read->GetFrontClipPlane(), Ours->GetFrontClipPlane());
  EXPECT_FLOAT_EQ(Read->GetBackClipPlane(), Ours->GetBackClipPlane());
  EXPECT_EQ(Read->GetFlags(), Ours->GetFlags());
}

TEST(DWGWholeFileTrip, AnOleFrameComesBack) {
  // Two hexadecimal digits make one byte, so these 48 digits are 24 bytes, the number that group
  // 90 announces and that the test expects in the model.
  const std::string Data = "D0CF11E0A1B11AE1000102030405060708090A0B0C0D0E0F";
  // The change is applied only if the frame was found. Should it be missing, nothing is set and
  // the checks after the trip report it.
  const auto Trip =
      TripOf(Section("ENTITIES", {"0",  "OLE2FRAME",  "5",  "C1", "8",   "0",  "70", "2",
                                  "3",  "Paintbrush", "10", "1",  "20",  "5",  "30", "0",
                                  "11", "4",          "21", "2",  "31",  "0",  "71", "3",
                                  "72", "1",          "90", "24", "310", Data, "1",  "OLE"}),
             [](TkvCADImage& P) {
               // The aspect comes only in a header of older frames.
               if (auto* O = dynamic_cast<TkvDXFOle2Frame*>(EntityOf(P, 0xC1))) O->SetAspect(2);
             });
  const auto [Ours, Read] = Both<TkvDXFOle2Frame>(Trip, 0xC1);
  ASSERT_TRUE(Ours && Read);
  // The written frame is checked against literal numbers first: 24 bytes, aspect 2, type 3 and
  // tile mode 1. Otherwise two frames that both hold defaults would count as equal.
  ASSERT_EQ(Ours->GetBinaryData().size(), 24u);
  EXPECT_EQ(Ours->GetAspect(), 2);
  EXPECT_EQ(Ours->GetOLEObjectType(), 3);
  EXPECT_EQ(Ours->GetTileModeDescriptor(), 1);
  EXPECT_EQ(Read->GetBinaryData(), Ours->GetBinaryData());
  EXPECT_EQ(Read->GetOLEObjectType(), Ours->GetOLEObjectType());
  EXPECT_EQ(Read->GetAspect(), Ours->GetAspect());
  EXPECT_EQ(Read->GetTileModeDescriptor(), Ours->GetTileModeDescriptor());
  ExpectPoint(Read->GetPoint(), Ours->GetPoint(), "upper left");
  ExpectPoint(Read->GetPoint1(), Ours->GetPoint1(), "lower right");
}

// ---- table entries and the header

// Text styles, a line type of dashes, texts and a shape, two layers, a block with a base point
// and an attribute definition inserted once, the active viewport with a coordinate system of
// its own, a dimension style, and a TrueType style whose font travels as extended data.
TGroupList TablesDrawing() {
  // Several tests share this drawing and rely on its names and handles. The line type DASHTEXT
  // takes its texts from style E1 and its shape from E2, the layer WALLS uses DASHTEXT, and the
  // insert C1 uses the block PART. Renaming or renumbering one of them has to be followed
  // everywhere it is named.
  return Joined(
      {Section(
           "TABLES",
           Joined({Table("STYLE", {"0",    "STYLE",      "5",    "E0",
                                   "2",    "STANDARD",   "70",   "0",
                                   "40",   "0",          "41",   "1",
                                   "50",   "0",          "71",   "0",
                                   "42",   "2.5",        "3",    "txt.shx",
                                   "4",    "",           "0",    "STYLE",
                                   "5",    "E1",         "2",    "NOTES",
                                   "70",   "0",          "40",   "0",
                                   "41",   "0.8",        "50",   "0",
                                   "71",   "0",          "42",   "2.5",
                                   "3",    "romans.shx", "4",    "",
                                   "0",    "STYLE",      "5",    "E2",
                                   "2",    "",           "70",   "1",
                                   "40",   "0",          "41",   "1",
                                   "50",   "0",          "71",   "0",
                                   "42",   "1",          "3",    "ltypeshp.shx",
                                   "4",    "",           "0",    "STYLE",
                                   "5",    "E3",         "2",    "LABELS",
                                   "70",   "0",          "40",   "0",
                                   "41",   "1",          "50",   "0",
                                   "71",   "0",          "42",   "2.5",
                                   "3",    "arial.ttf",  "4",    "",
                                   "1001", "ACAD",       "1000", "Arial",
                                   "1071", "50331648"}),
                   Table("LTYPE", {"0",        "LTYPE", "5",   "E6",   "2",
                                   "DASHTEXT", "70",    "0",   "3",    "Dashes, texts and a shape",
                                   "72",       "65",    "73",  "6",    "40",
                                   "6.5",      "49",    "1",   "74",   "0",
                                   "49",       "-0.75", "74",  "2",    "75",
                                   "0",        "340",   "E1",  "46",   "0.1",
                                   "50",       "0",     "44",  "-0.1", "45",
                                   "-0.05",    "9",     "AB",  "49",   "1.5",
                                   "74",       "0",     "49",  "-1",   "74",
                                   "2",        "75",    "0",   "340",  "E1",
                                   "46",       "0.2",   "50",  "15",   "44",
                                   "0",        "45",    "0.1", "9",    "CDEF",
                                   "49",       "1",     "74",  "0",    "49",
                                   "-1.25",    "74",    "4",   "75",   "132",
                                   "340",      "E2",    "46",  "0.3",  "50",
                                   "30",       "44",    "0.2", "45",   "-0.2"}),
                   Table("LAYER", {"0",  "LAYER", "5", "F1",         "2",   "WALLS", "70",  "5",
                                   "62", "-3",    "6", "DASHTEXT",   "370", "50",    "290", "0",
                                   "0",  "LAYER", "5", "F2",         "2",   "DOORS", "70",  "2",
                                   "62", "1",     "6", "CONTINUOUS", "370", "13",    "290", "1"}),
                   Table("VPORT",
                         {"0",   "VPORT", "2",   "*ACTIVE", "70",  "0",  "12",  "5",  "22",  "5",
                          "16",  "1",     "26",  "-1",      "36",  "1",  "17",  "2",  "27",  "3",
                          "37",  "0.5",   "40",  "10",      "41",  "2",  "42",  "35", "51",  "20",
                          "65",  "1",     "110", "1",       "120", "2",  "130", "3",  "111", "0",
                          "121", "1",     "131", "0",       "112", "-1", "122", "0",  "132", "0"}),
                   Table("DIMSTYLE", {"0", "DIMSTYLE", "105", "D1", "2", "ISO", "70", "0"})})),
       Section("BLOCKS", {"0",  "BLOCK",  "5",  "B1", "8",  "0",      "2",  "PART",   "70", "2",
                          "10", "1",      "20", "2",  "30", "3",      "3",  "PART",   "1",  "",
                          "0",  "ATTDEF", "8",  "0",  "10", "0",      "20", "0",      "30", "0",
                          "40", "1",      "1",  "",   "3",  "Prompt", "2",  "T1",     "70", "0",
                          "0",  "LINE",   "8",  "0",  "10", "0",      "20", "0",      "30", "0",
                          "11", "1",      "21", "1",  "31", "0",      "0",  "ENDBLK", "8",  "0"}),
       Section("ENTITIES",
               {"0",  "INSERT", "5",  "C1", "8",    "WALLS", "2",  "PART", "10",    "4",  "20",
                "5",  "30",     "0",  "0",  "LINE", "5",     "C2", "8",    "DOORS", "10", "0",
                "20", "0",      "30", "0",  "11",   "1",     "21", "1",    "31",    "0"})});
}

// Finds a table entry by name, in either drawing. A missing section and a missing name both give
// null and one failure that shows the name. It is also used inside the changes given to TripOf, so
// the caller has to check the result.
TkvDXFEntity* Entry(TkvCADImage& APicture, TConvSection ASection, const std::string& AName) {
  TkvDXFGroup* G = APicture.GetConverter()->GetSection(ASection);
  TkvDXFEntity* E = G ? G->FindEntByName(AName) : nullptr;
  EXPECT_NE(E, nullptr) << AName;
  return E;
}

template <class T>
std::pair<T*, T*> BothEntries(const kvtest::TDWGRoundTrip& ATrip, TConvSection ASection,
                              const std::string& AName) {
  // The counterpart of Both for table entries, which are matched by name and not by handle. The
  // order is the same, ours first, and an entry of another class gives null.
  return {dynamic_cast<T*>(Entry(*ATrip.Written, ASection, AName)),
          dynamic_cast<T*>(Entry(*ATrip.Read, ASection, AName))};
}

std::string NameOf(const TkvDXFEntity* E) {
  // Lets two references be compared when either may be missing. Two missing ones count as equal,
  // so tests that need an entry to be there also compare with a literal name.
  return E ? E->GetName() : std::string("(none)");
}

TEST(DWGWholeFileTrip, LayersComeBackWithTheirStates) {
  const auto Trip = TripOf(TablesDrawing());
  // The two layers differ in every state, so between them each flag is seen both set and not set.
  // A reader that returned one fixed value would fail on one of them.
  for (const char* Name : {"WALLS", "DOORS"}) {
    SCOPED_TRACE(Name);
    const auto [Ours, Read] = BothEntries<TkvDXFLayer>(Trip, csLayers, Name);
    ASSERT_TRUE(Ours && Read);
    EXPECT_EQ(Read->GetColorCAD(), Ours->GetColorCAD());
    EXPECT_EQ(Read->GetVisible(), Ours->GetVisible());
    EXPECT_EQ(Read->GetFrozen(), Ours->GetFrozen());
    EXPECT_EQ(Read->GetIsFrozenByNewViewPort(), Ours->GetIsFrozenByNewViewPort());
    EXPECT_EQ(Read->GetLocked(), Ours->GetLocked());
    EXPECT_EQ(Read->GetIsPlotting(), Ours->GetIsPlotting());
    EXPECT_DOUBLE_EQ(Read->GetLineWeight(), Ours->GetLineWeight());
    // The line types are objects of different drawings, so their names are compared and not the
    // pointers.
    EXPECT_EQ(NameOf(Read->GetLineType()), NameOf(Ours->GetLineType()));
  }
  // The values are no defaults.
  const auto [Walls, Doors] = BothEntries<TkvDXFLayer>(Trip, csLayers, "WALLS");
  // WALLS has the flags 5, which is 1 for frozen plus 4 for locked, and the colour -3, where the
  // minus sign means switched off. Its group 290 is 0, so it does not plot.
  ASSERT_TRUE(Walls);
  EXPECT_FALSE(Walls->GetVisible());
  EXPECT_TRUE(Walls->GetFrozen() && Walls->GetLocked());
  EXPECT_FALSE(Walls->GetIsPlotting());
  EXPECT_EQ(NameOf(Walls->GetLineType()), "DASHTEXT");
}

// Every element keeps its own text, shape, style and placement.
TEST(DWGWholeFileTrip, LineTypesComeBackWithTheirTextsAndShapes) {
  const auto Trip = TripOf(TablesDrawing());
  const auto [Ours, Read] = BothEntries<TkvDXFLineType>(Trip, csLTypes, "DASHTEXT");
  ASSERT_TRUE(Ours && Read);
  const TkvLines* A = Ours->GetLines();
  const TkvLines* B = Read->GetLines();
  // The six elements are a dash of 1, a text over a gap of 0.75, a dash of 1.5, a text over 1, a
  // dash of 1 and a shape over 1.25. Their lengths add up to 6.5, the pattern length in group 40.
  ASSERT_EQ(A->ElementsCount(), 6);
  ASSERT_EQ(B->ElementsCount(), A->ElementsCount());
  for (int32_t I = 0; I < A->ElementsCount(); ++I) {
    SCOPED_TRACE(I);
    const TkvLTypeElement* E = A->GetElement(I);
    const TkvLTypeElement* F = B->GetElement(I);
    EXPECT_DOUBLE_EQ(F->Dash, E->Dash);
    EXPECT_EQ(F->ComplexType, E->ComplexType);
    EXPECT_EQ(F->Text, E->Text);
    EXPECT_EQ(F->ShapeNumber, E->ShapeNumber);
    EXPECT_DOUBLE_EQ(F->Scale, E->Scale);
    // The rotation alone has a tolerance, since an angle can change in its last digits when it is
    // converted between degrees and radians. The other numbers have to match to double precision.
    EXPECT_NEAR(F->Rotation, E->Rotation, 1e-9);
    EXPECT_DOUBLE_EQ(F->XOffset, E->XOffset);
    EXPECT_DOUBLE_EQ(F->YOffset, E->YOffset);
    // The styles belong to different drawings, so their addresses say nothing. First it is checked
    // that both elements have a style or neither has, then that the two styles use the same font
    // file.
    EXPECT_EQ(F->Style != nullptr, E->Style != nullptr);
    if (E->Style && F->Style) {
      auto* S = dynamic_cast<const TkvDXFStyle*>(E->Style);
      auto* T = dynamic_cast<const TkvDXFStyle*>(F->Style);
      ASSERT_TRUE(S && T);
      EXPECT_EQ(T->GetPrimaryFont(), S->GetPrimaryFont());
    }
  }
  // Elements 1, 3 and 5 are the ones with content. The literals make sure that the written model
  // held two different texts and a shape number, so that mixed-up elements would show.
  EXPECT_EQ(A->GetElement(1)->Text, "AB");
  EXPECT_EQ(A->GetElement(3)->Text, "CDEF");
  EXPECT_EQ(A->GetElement(5)->ShapeNumber, 132);
}

// The block's record: name, base point, flags and what it holds; the active viewport's
// coordinate system and view; an application's extended data on a line.
TEST(DWGWholeFileTrip, BlockRecordsViewportsAndApplicationsComeBack) {
  const auto Trip = TripOf(TablesDrawing());
  {
    const auto [Ours, Read] = BothEntries<TkvDXFBlock>(Trip, csBlocks, "PART");
    ASSERT_TRUE(Ours && Read);
    ExpectPoint(Read->GetOffset(), Ours->GetOffset(), "base");
    // Only the low four flag bits are compared; higher ones may differ between the two drawings.
    // Bit 2, set in the DXF groups, marks a block with attribute definitions, which PART has.
    EXPECT_EQ(Read->GetFlags() & 0x0F, Ours->GetFlags() & 0x0F);
    EXPECT_EQ(Read->GetCount(), Ours->GetCount());
    EXPECT_EQ(Ours->GetFlags() & 2, 2);
    ASSERT_NE(Read->GetBlockRecord(), nullptr);
    EXPECT_EQ(Read->GetBlockRecord()->GetName(), "PART");
    const auto [Insert, InsertBack] = Both<TkvDXFInsert>(Trip, 0xC1);
    ASSERT_TRUE(Insert && InsertBack);
    // Here the pointers are compared on purpose: both belong to the drawing read, and the insert
    // must lead to the very block found by name in the block section, not to a copy or a block of
    // the same name.
    EXPECT_EQ(InsertBack->GetBlock(), Read);
  }
  {
    // The writer writes the view shown, in the world coordinate system: the drawing's own
    // entry is not what it writes.
    const TkvEntityPtr<TkvDXFVport> Shown = Trip.Written->CreateActiveVPort(0);
    // The expected entry is made anew from the written drawing and belongs to Shown, so Ours may
    // be used only while Shown is in scope.
    const TkvDXFVport* Ours = Shown.get();
    const auto* Read = dynamic_cast<TkvDXFVport*>(Entry(*Trip.Read, csVPorts, "*ACTIVE"));
    ASSERT_NE(Read, nullptr);
    EXPECT_NEAR(Read->GetViewHeight(), Ours->GetViewHeight(), 1e-6);
    EXPECT_NEAR(Read->GetViewAspectRatio(), Ours->GetViewAspectRatio(), 1e-6);
    ExpectPoint(Read->GetViewCenterPoint(), Ours->GetViewCenterPoint(), "centre");
    EXPECT_EQ(Read->GetUCSVP(), Ours->GetUCSVP());
    ExpectPoint(Read->GetUCSOrigin(), Ours->GetUCSOrigin(), "UCS origin");
    ExpectPoint(Read->GetUCSXDir(), Ours->GetUCSXDir(), "UCS X");
    ExpectPoint(Read->GetUCSYDir(), Ours->GetUCSYDir(), "UCS Y");
    ExpectPoint(Read->GetViewDirection(), Ours->GetViewDirection(), "direction");
    ExpectPoint(Read->GetViewTarget(), Ours->GetViewTarget(), "target");
    EXPECT_NEAR(Read->GetViewTwistAngle(), Ours->GetViewTwistAngle(), 1e-6);
    // The drawing gives the direction (1, -1, 1). Only the proportions are checked, X against -Y
    // and X against Z, so the result holds whatever length the direction is stored with.
    const TFPoint Direction = Read->GetViewDirection();
    EXPECT_NEAR(Direction.X, -Direction.Y, 1e-6);
    EXPECT_NEAR(Direction.X, Direction.Z, 1e-6);
  }
  {
    // The font of a TrueType style travels as extended data of the application ACAD.
    const auto [Ours, Read] = BothEntries<TkvDXFStyle>(Trip, csStyles, "LABELS");
    ASSERT_TRUE(Ours && Read);
    EXPECT_EQ(Ours->GetFontName(), "Arial");
    EXPECT_EQ(Read->GetFontName(), Ours->GetFontName());
    EXPECT_TRUE(Ours->GetFontStyle().Contains(fmBold) && Ours->GetFontStyle().Contains(fmItalic));
    EXPECT_EQ(Read->GetFontStyle(), Ours->GetFontStyle());
    EXPECT_EQ(Read->GetPrimaryFont(), Ours->GetPrimaryFont());
  }
}

// A value of each kind apart from ADefault; AIndex keeps values of one kind apart.
TkvFieldValue OtherValue(const std::string_view AName, TkvFieldKind AKind,
                         const TkvFieldValue& ADefault, int32_t AIndex) {
  // A flag in the file, an integer in the model.
  if (AName.ends_with("DIMTIX")) return std::get<int32_t>(ADefault) == 0 ? 1 : 0;
  // The kind has to agree with the type the default holds, as std::get throws
  // std::bad_variant_access on any other. A wrong kind in a field table therefore ends the test
  // with an exception.
  switch (AKind) {
  case fkBool:
    return !std::get<bool>(ADefault);
  case fkInt:
  case fkArrow:
    // Adds 2, 3 or 4, so the result can never be the default, and neighbouring fields of this kind
    // get different numbers. A default of 0 with index 4 gives 0 + 2 + 1 = 3.
    return std::get<int32_t>(ADefault) + 2 + AIndex % 3;
  case fkDouble:
    // The steps are eighths, which a double holds exactly, so no rounding comes from here. Index 3
    // adds 0.75 + 0.375 = 1.125.
    return std::get<double>(ADefault) + 0.75 + AIndex * 0.125;
  case fkLineWeight:
    // A DWG file keeps line weights as entries of a fixed list, so the value must be one of them:
    // 0.35 for an even index and 0.50 for an odd one. The default is not looked at.
    return 0.35 + (AIndex % 2) * 0.15;
  case fkText:
    return "t" + std::to_string(AIndex);
  case fkPoint:
    // Only X changes with the index, which is enough to tell two point fields apart if their
    // values were swapped.
    return TFPoint{1.5 + AIndex, 2.5, 0.5};
  case fkColor: {
    TkvColorCAD C;
    // The index runs through the colours 1 to 6 and then starts again, so a field with index 6 has
    // the same colour as the one with index 0.
    MakeColorCAD(acIndexColor, uint32_t(1 + AIndex % 6), C);
    return C;
  }
  default:
    // A kind without a case gets an empty value. When a kind is added to the field tables it needs
    // a case above, or its fields are not given a value chosen to differ from the default.
    return {};
  }
}

// Brings a value of any kind into text, so that one comparison and one failure message serve all
// fields. Numbers are written with six decimals, 1.25 as 1.250000, which hides the small rounding
// differences of the trip.
std::string Shown(const TkvFieldValue& V) {
  return std::visit(
      [](const auto& X) -> std::string {
        using T = std::decay_t<decltype(X)>;
        // The branches must be if constexpr: with a plain if every branch would be compiled for
        // every type, and std::to_string does not accept a string, a point or a colour. Types not
        // named here all become a dash and so compare as equal.
        if constexpr (std::is_same_v<T, std::string>)
          return X;
        else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>)
          return std::to_string(X);
        else if constexpr (std::is_same_v<T, TFPoint>)
          return std::to_string(X.X) + "," + std::to_string(X.Y) + "," + std::to_string(X.Z);
        else if constexpr (std::is_same_v<T, TkvColorCAD>)
          return std::to_string(int(X.Active)) + ":" + std::to_string(X.Color);
        else
          return "-";
      },
      V);
}

// Every variable of a dimension style set apart from its default, with a text style and arrow
// blocks of its own.
TEST(DWGWholeFileTrip, DimensionStyleVariablesComeBack) {
  // The table drives both the setting and the checking, so a variable added to it is tested
  // without a change here.
  const TkvDimVarTable& Table = DimVarFields();
  const auto Trip = TripOf(TablesDrawing(), [&Table](TkvCADImage& P) {
    auto* S = dynamic_cast<TkvDXFDimensionStyle*>(Entry(P, csDimStyles, "ISO"));
    // An ASSERT inside the lambda leaves only the lambda. The trip is still made, with the style
    // unchanged, and the checks after it fail in turn.
    ASSERT_NE(S, nullptr);
    // A copy of the properties is changed and put back as a whole by SetDimProps; changing the
    // copy alone would leave the style as it was.
    TkvDimStyle D = S->GetDimProps();
    // Counts only the fields that are set, as it is advanced within the call. A row that can be
    // read but not set is passed over here, yet it is still checked below and must have left its
    // default in some other way.
    int32_t I = 0;
    for (const TkvDimVarField& F : Table.Rows())
      if (F.Get && F.Set) F.Set(D, OtherValue(F.Name, F.Kind, F.Get(D), I++));
    S->SetDimProps(D);
    // The text style and the arrows are set after SetDimProps, so the properties put back there
    // cannot undo them. The four arrow numbers all differ, which shows up any arrow that is read
    // into another's place.
    S->SetTextStyle(Entry(P, csStyles, "NOTES"));
    S->ApplyArrowType(3);
    S->ApplyArrowType1(5);
    S->ApplyArrowType2(6);
    S->ApplyArrowTypeL(8);
  });
  const auto [Ours, Read] = BothEntries<TkvDXFDimensionStyle>(Trip, csDimStyles, "ISO");
  ASSERT_TRUE(Ours && Read);
  const TkvDimStyle& A = Ours->GetDimProps();
  const TkvDimStyle& B = Read->GetDimProps();
  // Not carried: from R2000 on the reader takes neither the alternate units nor their factor,
  // and the writer writes millimetres per inch; the decimal separator is written and read as
  // the file's default.
  auto Carried = [](std::string_view AName) {
    return AName != "DIMALT" && AName != "DIMALTF" && AName != "DIMDSEP";
  };
  for (const TkvDimVarField& F : Table.Rows()) {
    if (!F.Get || !Carried(F.Name)) continue;
    // Looks at the written style: a field still at its default would come back equal even if the
    // writer or the reader dropped it. The next check is worth something only when this one
    // passes.
    EXPECT_NE(Shown(F.Get(A)), Shown(Table.Default(F))) << F.Name << " is its default";
    EXPECT_EQ(Shown(F.Get(B)), Shown(F.Get(A))) << F.Name;
  }
  // The literal name comes first, because NameOf would also find two styles equal that both have
  // no text style.
  EXPECT_EQ(NameOf(Read->GetTextStyle()), "NOTES");
  EXPECT_EQ(NameOf(Read->GetTextStyle()), NameOf(Ours->GetTextStyle()));
  EXPECT_EQ(Read->GetArrowType(), Ours->GetArrowType());
  EXPECT_EQ(Read->GetArrowType1(), Ours->GetArrowType1());
  EXPECT_EQ(Read->GetArrowType2(), Ours->GetArrowType2());
  EXPECT_EQ(Read->GetArrowTypeL(), Ours->GetArrowTypeL());
  // The arrow numbers are compared above; here it is the blocks they lead to, by name. If neither
  // style has a block for an arrow, the two count as equal.
  EXPECT_EQ(NameOf(Read->GetDIMBLK()), NameOf(Ours->GetDIMBLK()));
  EXPECT_EQ(NameOf(Read->GetDimBlk1()), NameOf(Ours->GetDimBlk1()));
  EXPECT_EQ(NameOf(Read->GetDimBlk2()), NameOf(Ours->GetDimBlk2()));
  EXPECT_EQ(NameOf(Read->GetDIMLDRBLK()), NameOf(Ours->GetDIMLDRBLK()));
}

// Every header variable the document keeps, set apart from its default; the names name entries
// of the drawing. The extents and the tile mode are the writer's own: it writes those of the
// layouts it writes.
TEST(DWGWholeFileTrip, HeaderVariablesComeBack) {
  const TkvHeadVarTable& Table = HeadVarFields();
  // Used both when setting and when checking, so that the two loops go over the same variables. A
  // variable left out of one loop only would fail as being its default, or would be set and never
  // looked at.
  auto Skipped = [](const TkvHeadVarField& F) {
    return !F.Get || !F.Set || F.Flags.Contains(ffDocument) || F.Name == "$EXTMIN" ||
           F.Name == "$EXTMAX" || F.Name == "$TILEMODE";
  };
  const auto Trip = TripOf(TablesDrawing(), [&](TkvCADImage& P) {
    // The header is copied, changed and put back at the end. All changes below are made on the
    // copy and have no effect until SetHeadVarStruct is called.
    TkvHeadVarStruct H = P.GetConverter()->GetHeadVarStruct();
    int32_t I = 0;
    for (const TkvHeadVarField& F : Table.Rows())
      if (!Skipped(F)) F.Set(H, OtherValue(F.Name, F.Kind, F.Get(H), I++));
    // The loop has given the text variables made-up words such as t4, which name nothing in the
    // drawing. Those that refer to a table entry are set again here, after the loop, to entries
    // that TablesDrawing contains.
    H.CLayer = "WALLS";
    H.CELType = "DASHTEXT";
    H.DimStyle = "ISO";
    H.TextStyle = H.DimTextStyle = "NOTES";
    // The axes replace the arbitrary points set by the loop. (0, 1, 0) and (-1, 0, 0) have length
    // 1 and are at right angles, so they form a proper coordinate system turned by 90 degrees from
    // the default.
    H.UCSXDir = {0, 1, 0};
    H.UCSYDir = {-1, 0, 0};
    H.AttMode = attEnable;
    // Arrows whose blocks the drawing has: a style makes them.
    H.DimProps.Arrows = {3, 5, 6, 8};
    auto* S = dynamic_cast<TkvDXFDimensionStyle*>(Entry(P, csDimStyles, "ISO"));
    ASSERT_NE(S, nullptr);
    // The same four numbers as in the header's arrows, in the same order. Change both places
    // together, or the header would name an arrow whose block the drawing does not have.
    S->ApplyArrowType(3);
    S->ApplyArrowType1(5);
    S->ApplyArrowType2(6);
    S->ApplyArrowTypeL(8);
    // Must stay the last step. If the style above is not found, the lambda ends before this line
    // and the header variables are reported as still at their defaults.
    P.GetConverter()->SetHeadVarStruct(H);
  });
  // Both are references into the pictures of Trip and hold only while it exists. Ours is read
  // after writing, so the comparison is with what the model holds at that point.
  const TkvHeadVarStruct& A = Trip.Written->GetConverter()->GetHeadVarStruct();
  const TkvHeadVarStruct& B = Trip.Read->GetConverter()->GetHeadVarStruct();
  for (const TkvHeadVarField& F : Table.Rows()) {
    if (Skipped(F)) continue;
    EXPECT_NE(Shown(F.Get(A)), Shown(Table.Default(F))) << F.Name << " is its default";
    EXPECT_EQ(Shown(F.Get(B)), Shown(F.Get(A))) << F.Name;
  }
}

// The decimal separator of measurements: the header's comes back as it was; a style's is written
// as a point, as DWG styles are, and read as the file gives it.
TEST(DWGWholeFileTrip, TheDecimalSeparatorComesBack) {
  // One run uses the point, which the style is expected to have as well, and the other a
  // semicolon, which it is not. Only the second can show that the header's separator and the
  // style's are kept apart.
  for (const char Sep : {'.', ';'}) {
    SCOPED_TRACE(Sep);
    // The lambda takes Sep by reference, which holds because TripOf calls it before returning. The
    // header is again changed as a copy and put back.
    const auto Trip = TripOf(TablesDrawing(), [&](TkvCADImage& P) {
      TkvHeadVarStruct H = P.GetConverter()->GetHeadVarStruct();
      H.DimProps.DSep = Sep;
      P.GetConverter()->SetHeadVarStruct(H);
    });
    EXPECT_EQ(Trip.Read->GetConverter()->GetHeadVarStruct().DimProps.DSep, Sep);
    auto* S = dynamic_cast<TkvDXFDimensionStyle*>(Entry(*Trip.Read, csDimStyles, "ISO"));
    ASSERT_NE(S, nullptr);
    // The same point is expected in both runs: a semicolon in the header must not find its way
    // into the style.
    EXPECT_EQ(S->GetDIMDSEP(), '.');
  }
}

} // namespace wholefile
