// The metafile player of the metafile-to-DXF converter: small metafiles built record by record,
// played into a converter, and the figures they make.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "export/MetafileToDXF.h"
#include "export/MetafileToDXFPlayer.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/MetafileRecords.h"

namespace {

constexpr uint32_t EMR_ROUNDRECT = 44, MM_ANISOTROPIC_ = 8, PS_DASH_ = 1;
// Marks an index as one of the system's stock objects; without it Select refers to an object
// created in the metafile.
constexpr uint32_t Stock = emf::StockObjectFlag;

// A metafile written record by record.
class TEmf {
public:
  // Appends a record whose body is a row of 32-bit values. Like the other builders it returns the
  // object itself, so records chain in the order they will be played.
  TEmf& Rec(uint32_t AType, std::initializer_list<int32_t> AInts) {
    emf::TRecord R(AType);
    for (int32_t V : AInts)
      R.I32(V);
    FBody.Add(R);
    return *this;
  }
  TEmf& Raw(emf::TRecord& R) {
    FBody.Add(R);
    return *this;
  }
  // A pen (style, width, colour) or a brush (style, colour, hatch) at an object index.
  TEmf& Pen(uint32_t AIndex, uint32_t AStyle, int32_t AWidth, uint32_t AColor) {
    // The width is stored as a point; the zero is its unused Y.
    return Rec(emf::CREATEPEN, {int32_t(AIndex), int32_t(AStyle), AWidth, 0, int32_t(AColor)});
  }
  TEmf& Brush(uint32_t AIndex, uint32_t AStyle, uint32_t AColor, uint32_t AHatch = 0) {
    return Rec(emf::CREATEBRUSHINDIRECT,
               {int32_t(AIndex), int32_t(AStyle), int32_t(AColor), int32_t(AHatch)});
  }
  TEmf& Select(uint32_t AIndex) { return Rec(emf::SELECTOBJECT, {int32_t(AIndex)}); }
  // A record of 16-bit points: bounds, count, then X and Y pairs. The bounds stay empty, and
  // coordinates must fit in 16 bits.
  TEmf& Poly16(uint32_t AType, std::initializer_list<TPoint> APoints) {
    emf::TRecord R(AType);
    R.Rect({0, 0, 0, 0}).U32(uint32_t(APoints.size()));
    for (const TPoint& P : APoints)
      R.I16(int16_t(P.X)).I16(int16_t(P.Y));
    return Raw(R);
  }
  TEmf& Text(const std::u16string& AText) {
    emf::TRecord R(emf::EXTTEXTOUTW);
    R.Rect({0, 0, 0, 0}).U32(1).F32(1).F32(1);
    // The text is placed at (10, 20). 76 is the offset of the characters from the record's start:
    // 8 bytes of type and size, 16 of bounds, 12 of mode and scales, 8 of position, 12 of length,
    // offset and options, 16 of rectangle and 4 of spacing offset. A field added before the
    // characters must change it.
    R.I32(10).I32(20).U32(uint32_t(AText.size())).U32(76).U32(0).Rect({0, 0, 0, 0}).U32(0);
    R.Raw(AText.data(), AText.size() * 2);
    return Raw(R);
  }
  // Plays the metafile into AExport.
  void Play(TkvDXFExport& AExport) {
    TMetafile M;
    // The frame is in hundredths of a millimetre and fits the device size: 508 mm over 1920 pixels
    // is about 0.2646 mm a pixel, so 100 pixels are about 2645.
    M.SetData(FBody.Finish({0, 0, 100, 100}, {0, 0, 2645, 2645}, {1920, 1080}, {508, 286}, 16));
    AExport.LoadFromMetafile(M);
  }

private:
  emf::TEmfBody FBody;
};

// Picks the figures of one class, in drawing order. The pointers belong to the converter and are
// good only as long as it keeps its figures.
template <class T> std::vector<const T*> FiguresOf(const TkvDXFExport& X) {
  std::vector<const T*> R;
  for (const auto& F : X.Figures())
    if (auto* P = dynamic_cast<const T*>(F.get())) R.push_back(P);
  return R;
}

// Compares X and Y only; Z is not looked at.
void ExpectPoint(const TFPoint& P, double X, double Y) {
  EXPECT_NEAR(P.X, X, 1e-9);
  EXPECT_NEAR(P.Y, Y, 1e-9);
}

} // namespace

// The line from (0, 0) to (1000, 1000) after the mapping records of each case.
TEST(DXFExportPlayer, MappingModesAndOrigins) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> Records;
    double X, Y;
  };
  // Expected ends have Y turned up, so 1000 down becomes -1000. Anisotropic: 1000 * 500 / 1000 =
  // 500 in X, and -500 in Y, which the turn makes 500. Scaled origins: (1000 - 200) * 500 / 1000 +
  // 10 = 410. The world transform's integers are the bit patterns of floats, 2.0 across and 1.0
  // down.
  const TCase Cases[] = {
      {"text mode flips Y", {}, 1000, -1000},
      {"window origin shifts", {{emf::SETWINDOWORGEX, {100, 0}}}, 900, -1000},
      {"extents ignored in text mode", {{emf::SETWINDOWEXTEX, {10, 10}}}, 1000, -1000},
      {"anisotropic extents",
       {{emf::SETMAPMODE, {int32_t(MM_ANISOTROPIC_)}},
        {emf::SETWINDOWEXTEX, {1000, 1000}},
        {emf::SETVIEWPORTEXTEX, {500, -500}}},
       500,
       500},
      {"origins scale with the extents",
       {{emf::SETMAPMODE, {int32_t(MM_ANISOTROPIC_)}},
        {emf::SETWINDOWEXTEX, {1000, 1000}},
        {emf::SETVIEWPORTEXTEX, {500, 500}},
        {emf::SETWINDOWORGEX, {200, 0}},
        {emf::SETVIEWPORTORGEX, {10, 0}}},
       410,
       -500},
      {"restore after origins",
       {{emf::SAVEDC, {}}, {emf::SETWINDOWORGEX, {100, 0}}, {emf::RESTOREDC, {-1}}},
       1000,
       -1000},
      {"map mode resets origins",
       {{emf::SETWINDOWORGEX, {100, 0}}, {emf::SETMAPMODE, {1}}},
       1000,
       -1000},
      {"world transform",
       {{emf::SETWORLDTRANSFORM, {0x40000000 /* 2.0f */, 0, 0, 0x3F800000 /* 1.0f */, 0, 0}}},
       2000,
       -1000},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEmf E;
    // The mapping records go in ahead of the move and the line, so they are all in force when the
    // points are converted.
    for (const auto& [Type, Ints] : C.Records) {
      emf::TRecord R(Type);
      for (int32_t V : Ints)
        R.I32(V);
      E.Raw(R);
    }
    E.Rec(emf::MOVETOEX, {0, 0}).Rec(emf::LINETO, {1000, 1000});
    TkvDXFExport X;
    E.Play(X);
    const auto Lines = FiguresOf<TkvExpDXFLine>(X);
    ASSERT_EQ(Lines.size(), 1u);
    ExpectPoint(Lines[0]->GetEndPoint(), C.X, C.Y);
  }
}

// A relative restore goes back that many states; its origins and its map mode come back.
TEST(DXFExportPlayer, RelativeRestoreOfTwoStates) {
  // Going back one state returns to the second save, with the window origin at 5, so X ends at 100
  // - 5 = 95. Going back two returns to the first save, before any origin was set, and X stays
  // 100.
  for (int32_t Relative : {-1, -2}) {
    TEmf E;
    E.Rec(emf::SETMAPMODE, {int32_t(MM_ANISOTROPIC_)})
        .Rec(emf::SAVEDC, {})
        .Rec(emf::SETWINDOWORGEX, {5, 0})
        .Rec(emf::SAVEDC, {})
        .Rec(emf::SETWINDOWORGEX, {7, 0})
        .Rec(emf::RESTOREDC, {Relative})
        .Rec(emf::MOVETOEX, {0, 0})
        .Rec(emf::LINETO, {100, 0});
    TkvDXFExport X;
    E.Play(X);
    const auto Lines = FiguresOf<TkvExpDXFLine>(X);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0]->GetEndPoint().X, Relative == -1 ? 95 : 100) << Relative;
  }
}

// The current position follows lines drawn without a pen.
TEST(DXFExportPlayer, PenlessLinesMoveThePosition) {
  TEmf E;
  E.Select(Stock | emf::NULL_PEN).Rec(emf::MOVETOEX, {0, 0});
  // Neither line makes a figure, but the position goes to (50, 0) and then (50, 10). The one
  // visible line has to start there, at (50, -10) with Y turned up.
  E.Poly16(emf::POLYLINETO16, {{50, 0}}).Rec(emf::LINETO, {50, 10});
  E.Select(Stock | emf::BLACK_PEN).Rec(emf::LINETO, {60, 10});
  TkvDXFExport X;
  E.Play(X);
  const auto Lines = FiguresOf<TkvExpDXFLine>(X);
  ASSERT_EQ(Lines.size(), 1u);
  ExpectPoint(Lines[0]->GetStartPoint(), 50, -10);
}

TEST(DXFExportPlayer, EllipsesAndCirclesWithFills) {
  // Radius means two things: for a circle it is the radius, 100 / 2 = 50; for an ellipse it is the
  // ratio of the short half axis to the long one, 50 / 100 = 0.5.
  struct TCase {
    TRect Box;
    bool Ellipse;
    double Radius;
    uint8_t Boundary;
  };
  for (const TCase& C : {TCase{{0, 0, 100, 100}, false, 50, hbtCircle},
                         TCase{{0, 0, 200, 100}, true, 0.5, hbtEllipse}}) {
    TEmf E;
    // Only a brush is selected; the outline comes from the black pen a device context starts with,
    // so each shape gives a fill and an outline.
    E.Brush(1, 0, 0x00FF00)
        .Select(1)
        .Rec(emf::ELLIPSE, {C.Box.Left, C.Box.Top, C.Box.Right, C.Box.Bottom});
    TkvDXFExport X;
    E.Play(X);
    const auto Hatches = FiguresOf<TkvExpDXFHatch>(X);
    const auto Shapes = FiguresOf<TkvExpDXFEllipse>(X);
    ASSERT_EQ(Hatches.size(), 1u);
    ASSERT_EQ(Shapes.size(), 1u);
    EXPECT_EQ(Hatches[0]->GetBoundaryType(), C.Boundary);
    EXPECT_EQ(Hatches[0]->GetColor(), 0x00FF00u);
    const TdxfExportData& D = Shapes[0]->Data();
    EXPECT_EQ(Shapes[0]->IsEllipse(), C.Ellipse);
    EXPECT_FLOAT_EQ(D.Radius, float(C.Radius));
    // The boxes start at (0, 0), so half of right and bottom is the centre.
    ExpectPoint(D.Point, C.Box.Right / 2.0, -C.Box.Bottom / 2.0);
    EXPECT_EQ(D.StartAngle, 0);
    EXPECT_EQ(D.EndAngle, 360);
    // The end of the long axis is relative to the centre: (100, 0) for a centre at (100, -50), not
    // the absolute point (200, -50).
    if (C.Ellipse) ExpectPoint(D.Point1, 100, 0);
  }
}

// A polygon filled with a solid brush of the pen's colour has no outline; a hatched one has.
TEST(DXFExportPlayer, FillsAndOutlinesOfPolygons) {
  for (bool Hatched : {false, true}) {
    TEmf E;
    // Pen and brush share one colour in both rounds, so only the brush style decides whether the
    // outline is kept.
    E.Pen(1, 0, 1, 0x0000FF).Select(1).Brush(2, Hatched ? 2 : 0, 0x0000FF, 4).Select(2);
    E.Poly16(emf::POLYGON16, {{0, 0}, {10, 0}, {10, 10}});
    TkvDXFExport X;
    E.Play(X);
    const auto Hatches = FiguresOf<TkvExpDXFHatch>(X);
    ASSERT_EQ(Hatches.size(), 1u) << Hatched;
    EXPECT_EQ(Hatches[0]->GetStyle(), Hatched ? hsCross : hsSolid);
    // The boundary holds the three corners as given; the first is not repeated to close it.
    EXPECT_EQ(Hatches[0]->GetPointsNumber(0), 3);
    EXPECT_EQ(FiguresOf<TkvExpDXFPolyline>(X).size(), Hatched ? 1u : 0u);
  }
}

// A device context starts with the white brush: a polygon drawn before any brush is selected is
// filled in white and outlined with the black pen.
TEST(DXFExportPlayer, FillsBeforeAnyBrushAreWhite) {
  TEmf E;
  E.Poly16(emf::POLYGON16, {{0, 0}, {10, 0}, {10, 10}});
  TkvDXFExport X;
  E.Play(X);
  const auto Hatches = FiguresOf<TkvExpDXFHatch>(X);
  ASSERT_EQ(Hatches.size(), 1u);
  EXPECT_EQ(Hatches[0]->GetColor(), 0xFFFFFFu);
  EXPECT_EQ(Hatches[0]->GetStyle(), hsSolid);
  const auto Outlines = FiguresOf<TkvExpDXFPolyline>(X);
  ASSERT_EQ(Outlines.size(), 1u);
  EXPECT_EQ(Outlines[0]->GetColor(), 0u);
}

// A figure closed in a path is the path's own: the polyline drawn before the path stays open,
// and the stroked outline gets its closing side.
TEST(DXFExportPlayer, CloseFigureClosesThePathsFigure) {
  TEmf E;
  E.Poly16(emf::POLYLINE16, {{0, 0}, {10, 0}, {10, 10}});
  E.Rec(emf::BEGINPATH, {}).Poly16(emf::POLYLINE16, {{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  // The four numbers of the stroke record are its bounds. Between the begin and the end of the
  // path nothing is drawn; the outline appears only with the stroke.
  E.Rec(emf::CLOSEFIGURE, {}).Rec(emf::ENDPATH, {}).Rec(emf::STROKEPATH, {0, 0, 40, 10});
  TkvDXFExport X;
  E.Play(X);
  const auto Lines = FiguresOf<TkvExpDXFPolyline>(X);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0]->Points().size(), 3u);
  // Four points and the closing side back to (20, 0). The first polyline, still at three points,
  // shows that closing did not reach back to it.
  ASSERT_EQ(Lines[1]->Points().size(), 5u);
  ExpectPoint(Lines[1]->Points().back(), 20, 0);
}

// Only the inside pieces of a polyline crossing the clip are drawn, as lines.
TEST(DXFExportPlayer, ClippedPolyline) {
  TEmf E;
  E.Rec(emf::INTERSECTCLIPRECT, {0, 0, 10, 10});
  // The first side runs along Y = 5 from -5 to 15 and is cut to 0..10. The second lies at X = 15,
  // wholly outside, and leaves nothing.
  E.Poly16(emf::POLYLINE16, {{-5, 5}, {15, 5}, {15, 20}});
  TkvDXFExport X;
  E.Play(X);
  EXPECT_TRUE(FiguresOf<TkvExpDXFPolyline>(X).empty());
  const auto Lines = FiguresOf<TkvExpDXFLine>(X);
  ASSERT_EQ(Lines.size(), 1u);
  ExpectPoint(Lines[0]->GetStartPoint(), 0, -5);
  ExpectPoint(Lines[0]->GetEndPoint(), 10, -5);
}

// A second clip rectangle narrows the first.
TEST(DXFExportPlayer, ClipRectanglesIntersect) {
  TEmf E;
  // The common part is X from 5 to 10. Had the second rectangle replaced the first, the line would
  // end at 15; had it been ignored, it would start at 0.
  E.Rec(emf::INTERSECTCLIPRECT, {0, 0, 10, 10}).Rec(emf::INTERSECTCLIPRECT, {5, 0, 20, 10});
  E.Poly16(emf::POLYLINE16, {{-5, 5}, {15, 5}, {15, 20}});
  TkvDXFExport X;
  E.Play(X);
  const auto Lines = FiguresOf<TkvExpDXFLine>(X);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_NEAR(Lines[0]->GetStartPoint().X, 5, 1e-9);
  EXPECT_NEAR(Lines[0]->GetEndPoint().X, 10, 1e-9);
}

TEST(DXFExportPlayer, DashedPensRegisterOneLineType) {
  TEmf E;
  E.Pen(1, PS_DASH_, 1, 0).Select(1).Rec(emf::MOVETOEX, {0, 0}).Rec(emf::LINETO, {10, 0});
  // A second pen object of the same style, which must reuse the line type already registered. Its
  // line goes on from (10, 0), so no move is needed.
  E.Pen(2, PS_DASH_, 1, 0).Select(2).Rec(emf::LINETO, {20, 0});
  TkvDXFExport X;
  E.Play(X);
  int Dashes = 0;
  for (const std::string& L : X.LTypes())
    Dashes += L == "_DASH";
  EXPECT_EQ(Dashes, 1);
  const auto Lines = FiguresOf<TkvExpDXFLine>(X);
  ASSERT_EQ(Lines.size(), 2u);
  // A line figure carries the name of its line type in the text field.
  EXPECT_EQ(Lines[1]->Data().Text, "_DASH");
}

TEST(DXFExportPlayer, TextEscapes) {
  struct TCase {
    std::u16string Text;
    bool Unicode;
    const char* Expected;
  };
  // A backslash starts a code in DXF multiline text, so a literal one is doubled, with or without
  // the Unicode option. In the last case one character outside ASCII puts the whole text into \U+
  // form, the plain A included.
  for (const TCase& C : {TCase{u"a\\b", false, "a\\\\b"}, TCase{u"a\\b", true, "a\\\\b"},
                         TCase{u"A\u0416", true, "\\U+0041\\U+0416"}}) {
    TEmf E;
    E.Text(C.Text);
    TkvDXFExport X;
    // Set before playing, because the figure already holds the escaped text once it is made.
    X.SetUseUnicode(C.Unicode);
    E.Play(X);
    const auto Texts = FiguresOf<TkvExpDXFMText>(X);
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0]->Data().Text, C.Expected);
  }
}

TEST(DXFExportPlayer, StockBrushesKeepTheirColours) {
  TEmf E;
  // Without a pen the polygons give fills only, as the last check confirms.
  E.Select(Stock | emf::NULL_PEN).Select(Stock | emf::WHITE_BRUSH);
  E.Poly16(emf::POLYGON16, {{0, 0}, {10, 0}, {10, 10}});
  E.Select(Stock | emf::BLACK_BRUSH);
  E.Poly16(emf::POLYGON16, {{0, 0}, {10, 0}, {10, 10}});
  TkvDXFExport X;
  E.Play(X);
  const auto Hatches = FiguresOf<TkvExpDXFHatch>(X);
  ASSERT_EQ(Hatches.size(), 2u);
  EXPECT_EQ(Hatches[0]->GetColor(), 0xFFFFFFu);
  EXPECT_EQ(Hatches[1]->GetColor(), 0u);
  EXPECT_TRUE(FiguresOf<TkvExpDXFPolyline>(X).empty());
}

TEST(DXFExportPlayer, RoundedRectangleIsAnOctagon) {
  TEmf E;
  // The last two numbers are the full width and height of the corner ellipse, so each corner is
  // cut 10 units along both sides: the top edge runs from 10 to 90 and the right one from -10 to
  // -40.
  E.Select(Stock | emf::NULL_BRUSH).Rec(EMR_ROUNDRECT, {0, 0, 100, 50, 20, 20});
  TkvDXFExport X;
  E.Play(X);
  const auto Polys = FiguresOf<TkvExpDXFPolyline>(X);
  ASSERT_EQ(Polys.size(), 1u);
  const std::vector<TFPoint> Expected = {{10, 0},   {90, 0},   {100, -10}, {100, -40},
                                         {90, -50}, {10, -50}, {0, -40},   {0, -10}};
  ASSERT_EQ(Polys[0]->Points().size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I)
    ExpectPoint(Polys[0]->GetPoint(int32_t(I)), Expected[I].X, Expected[I].Y);
  // Closed by the flag, with eight points and no repeated first one, unlike the closed path above,
  // which gets an extra point.
  EXPECT_EQ(Polys[0]->Data().Flags, 1);
}

// The 32-bit poly-polygon plays as the 16-bit one; a record cut short is skipped alone.
TEST(DXFExportPlayer, PolyPolygonAndShortRecord) {
  TEmf E;
  emf::TRecord Short(emf::POLYLINE16);
  // Claims 100 points and holds two. It stands first in the metafile, so the polygons after it
  // prove that playing goes on.
  Short.Rect({0, 0, 0, 0}).U32(100).I16(0).I16(0).I16(5).I16(5);
  E.Raw(Short);
  emf::TRecord PP(emf::POLYPOLYGON);
  // Empty bounds, two polygons, six points in all, then three points for each.
  PP.Rect({0, 0, 0, 0}).U32(2).U32(6).U32(3).U32(3);
  for (int32_t V : {0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30})
    PP.I32(V);
  // No brush, so each polygon gives one closed polyline and no fill.
  E.Select(Stock | emf::NULL_BRUSH).Raw(PP);
  TkvDXFExport X;
  E.Play(X);
  const auto Polys = FiguresOf<TkvExpDXFPolyline>(X);
  ASSERT_EQ(Polys.size(), 2u);
  ExpectPoint(Polys[1]->GetPoint(2), 30, -30);
  EXPECT_EQ(Polys[1]->Data().Flags, 1);
}

// Drawing on the converter's canvas and ending gives the figures of the recorded metafile.
TEST(DXFExportPlayer, CanvasDrawingPlaysLikeItsMetafile) {
  // Run twice on different targets, the converter's own canvas and a metafile. It mixes lines,
  // shapes, a fill and text, to take several kinds of figure through both routes.
  auto Draw = [](TDC& DC) {
    TPenSpec Pen;
    Pen.Width = 1;
    Pen.Color = 0x0000FF;
    DC.SetPen(Pen);
    DC.MoveToEx(10, 10);
    DC.LineTo(50, 30);
    DC.Ellipse(0, 0, 40, 20);
    DC.SetBrush(TBrushSpec::Solid(0x00FF00));
    DC.Rectangle(60, 0, 90, 20);
    DC.TextOut(5, 40, "Text");
  };
  TkvDXFExport A;
  Draw(*A.GetCanvas());
  // Ends the recording and turns it into figures; they are compared only after this.
  A.EndDraw();
  TMetafile M;
  {
    // The inner block ends the device context before the metafile it records into is played.
    const TDeviceMetrics Screen = GetScreenMetrics();
    TDC DC(M, Screen.Pixels.cx, Screen.Pixels.cy, Screen);
    Draw(DC);
  }
  TkvDXFExport B;
  B.LoadFromMetafile(M);
  // Two empty lists would match each other and prove nothing.
  ASSERT_FALSE(A.Figures().empty());
  ASSERT_EQ(A.Figures().size(), B.Figures().size());
  for (size_t I = 0; I < A.Figures().size(); ++I) {
    const auto &FA = *A.Figures()[I], &FB = *B.Figures()[I];
    // Taken from references, typeid gives the figure's real class; from the pointers it would give
    // only their declared type.
    EXPECT_EQ(typeid(FA), typeid(FB));
    EXPECT_EQ(A.Figures()[I]->Data().Point, B.Figures()[I]->Data().Point);
  }
  TStringStream FileA, FileB;
  A.SaveToStream(FileA);
  B.SaveToStream(FileB);
  EXPECT_EQ(FileA.GetDataString(), FileB.GetDataString());
  // In DXF group code 1 holds the text, so this finds the drawn string as a value and not merely
  // somewhere in the file.
  EXPECT_NE(FileA.GetDataString().find("\n  1\r\nText\r\n"), std::string::npos);
  EXPECT_EQ(A.GetCanvas() != nullptr, true); // a new recording starts
}

// ---- clip regions ----

namespace {

// Builds region data: a 32-byte header with the kind, the count of rectangles, their size in bytes
// and empty bounds, then 16 bytes a rectangle. ASizeDelta falsifies only the size field; the
// rectangles themselves stay whole.
std::vector<uint8_t> RegionData(std::initializer_list<TRect> ARects, int32_t ASizeDelta = 0) {
  emf::TRecord R(0);
  R.U32(32)
      .U32(1)
      .U32(uint32_t(ARects.size()))
      .U32(uint32_t(int32_t(ARects.size() * 16) + ASizeDelta));
  R.Rect({0, 0, 0, 0});
  for (const TRect& Q : ARects)
    R.Rect(Q);
  std::vector<uint8_t> B = R.Finish();
  // The record serves only as a byte writer; its own 8 bytes of type and size are not part of the
  // region.
  return {B.begin() + 8, B.end()};
}

} // namespace

TEST(DXFExportRegion, PolygonsFromRegionData) {
  TkvMetafile P(nullptr);
  TkvRegion R(&P);
  R.InitFromData(RegionData({{0, 0, 10, 5}}));
  EXPECT_TRUE(R.IsClipping());
  EXPECT_TRUE(R.IsRect());
  ASSERT_EQ(R.Points().size(), 1u);
  // Outlines from region data go down the left side first and do not repeat the first point. Those
  // from InitFromRect, below, go along the top first and do, so they have five points.
  EXPECT_EQ(R.Points()[0], (std::vector<TPoint>{{0, 0}, {0, 5}, {10, 5}, {10, 0}}));

  R.InitFromRect({0, 0, 10, 5}, nullptr);
  EXPECT_EQ(R.Points()[0], (std::vector<TPoint>{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}));

  // The rectangles touch along Y = 5, so they merge into one outline of eight points that steps in
  // from 0..10 to 2..8. The pair after it has a gap from 10 to 20 and stays two polygons.
  R.InitFromData(RegionData({{0, 0, 10, 5}, {2, 5, 8, 9}}));
  ASSERT_EQ(R.Points().size(), 1u);
  EXPECT_EQ(R.Points()[0], (std::vector<TPoint>{
                               {0, 0}, {0, 5}, {2, 5}, {2, 9}, {8, 9}, {8, 5}, {10, 5}, {10, 0}}));
  R.InitFromData(RegionData({{0, 0, 10, 5}, {20, 0, 30, 5}}));
  EXPECT_EQ(R.Points().size(), 2u);
  EXPECT_FALSE(R.IsRect());

  // One rectangle takes 16 bytes; the field says 0 or 20. Data that contradicts itself leaves no
  // clip at all, and the region held from the call before is dropped too.
  for (int32_t Delta : {-16, 4}) {
    R.InitFromData(RegionData({{0, 0, 10, 5}}, Delta));
    EXPECT_FALSE(R.IsClipping()) << Delta;
  }
  // An empty list of rectangles means no clipping, not that everything is clipped away.
  R.InitFromData(RegionData({}));
  EXPECT_FALSE(R.IsClipping());
  // Rectangles that the data claims and does not hold.
  std::vector<uint8_t> Cut = RegionData({{0, 0, 10, 5}, {0, 5, 10, 9}});
  // The header still promises 32 bytes of rectangles, but only 24 are left.
  Cut.resize(Cut.size() - 8);
  R.InitFromData(Cut);
  EXPECT_FALSE(R.IsClipping());

  TkvRegion Copy(&P);
  R.InitFromRect({0, 0, 10, 5}, nullptr);
  Copy.Assign(R);
  // The copy must own its points: clearing the source leaves it clipping.
  R.Clear();
  EXPECT_TRUE(Copy.IsClipping());
  EXPECT_EQ(Copy.Points().size(), 1u);
}

TEST(DXFExportRegion, SegmentClipping) {
  TkvMetafile P(nullptr);
  TkvRegion R(&P);
  R.InitFromRect({0, 0, 10, 10}, nullptr);
  struct TCase {
    const char* Name;
    TFPoint A, B;
    // The ends of the pieces in pairs, two points for each piece; empty when nothing is left.
    std::vector<TFPoint> Pieces;
  };
  // Region coordinates, with no turn of Y. The border counts as inside. The vertical segment is
  // given from 15 to -5 but its piece comes out from 0 to 10, so a piece need not keep the
  // segment's direction. Through a corner the segment meets two sides at one point, and still
  // gives one piece without doubled points.
  const TCase Cases[] = {
      {"inside", {2, 2, 0}, {8, 5, 0}, {{2, 2, 0}, {8, 5, 0}}},
      {"crossing", {-5, 5, 0}, {15, 5, 0}, {{0, 5, 0}, {10, 5, 0}}},
      {"vertical crossing", {5, 15, 0}, {5, -5, 0}, {{5, 0, 0}, {5, 10, 0}}},
      {"outside the bounds", {20, 0, 0}, {30, 10, 0}, {}},
      {"ending on the border", {5, 5, 0}, {10, 5, 0}, {{5, 5, 0}, {10, 5, 0}}},
      {"through a corner", {-5, -5, 0}, {15, 15, 0}, {{0, 0, 0}, {10, 10, 0}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<TFPoint> Out;
    R.ClipSegment(C.A, C.B, Out);
    ASSERT_EQ(Out.size(), C.Pieces.size());
    for (size_t I = 0; I < Out.size(); ++I)
      ExpectPoint(Out[I], C.Pieces[I].X, C.Pieces[I].Y);
  }
}
