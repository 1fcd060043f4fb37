// The metafile-to-DXF converter's writer: drawing records given to the Add* operations, and the
// groups of the file it saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "export/MetafileToDXF.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

// Saves converters to memory, splits the DXF text into pairs of group code and value, and checks
// those pairs. A typical test fills records, passes them to the Add* operations and then searches
// the groups of the whole file or of its ENTITIES section alone. Every such query saves the
// converter again, so a test may change a setting such as the version and look at the same figures
// once more. Codes are compared as numbers, but values stay text exactly as written, so an
// expected "2" does not match "2.0" unless the test converts it first.
struct TWGroup {
  int Code;
  std::string Value;
};
using TWGroups = std::vector<TWGroup>;

std::string SavedText(TkvDXFExport& X) {
  TStringStream S;
  X.SaveToStream(S);
  return S.GetDataString();
}

// Lines are taken in twos, the code first and the value second: "  0", "SECTION" becomes {0,
// "SECTION"}. Blanks before a code vanish in std::stoi, while those before a value are kept.
TWGroups ParseGroups(const std::string& AText) {
  TWGroups G;
  std::vector<std::string> Lines;
  size_t Pos = 0;
  while (Pos < AText.size()) {
    const size_t End = AText.find("\r\n", Pos);
    EXPECT_NE(End, std::string::npos) << "every line ends with CR LF";
    // Without the break, npos + 2 would wrap round to 1 and the loop would start over without end.
    if (End == std::string::npos) break;
    Lines.push_back(AText.substr(Pos, End - Pos));
    Pos = End + 2;
  }
  EXPECT_EQ(Lines.size() % 2, 0u);
  // The bound I + 1 leaves out a last line that has no partner, after the check above has reported
  // it.
  for (size_t I = 0; I + 1 < Lines.size(); I += 2)
    G.push_back({std::stoi(Lines[I]), Lines[I + 1]});
  return G;
}

TWGroups SavedGroups(TkvDXFExport& X) {
  return ParseGroups(SavedText(X));
}

// The groups between "2 ENTITIES" and the section's end.
TWGroups EntityGroups(TkvDXFExport& X) {
  const TWGroups All = SavedGroups(X);
  TWGroups R;
  bool In = false;
  for (const TWGroup& G : All) {
    // The heading pair itself is skipped, so the first group returned is the "0" group of the
    // first entity.
    if (G.Code == 2 && G.Value == "ENTITIES") {
      In = true;
      continue;
    }
    if (In && G.Code == 0 && G.Value == "ENDSEC") break;
    if (In) R.push_back(G);
  }
  return R;
}

// The first group of the code after the first group (AFromCode, AFrom); a group of code -1 when
// none.
const TWGroup* FindAfter(const TWGroups& G, int AFromCode, const std::string& AFrom, int ACode,
                         size_t* AIndex = nullptr) {
  // Static, so the pointer returned for a miss stays valid. Otherwise the pointer leads into G,
  // which must outlive its use.
  static const TWGroup None{-1, "<none>"};
  size_t I = 0;
  while (I < G.size() && !(G[I].Code == AFromCode && G[I].Value == AFrom))
    ++I;
  // Begins one past the starting group and does not stop at the next entity: a code missing from
  // one entity can be found in a later one. To prove that a code is absent, use FirstEntity with
  // HasCode.
  for (++I; I < G.size(); ++I)
    if (G[I].Code == ACode) {
      // On a miss AIndex is left as it was, so callers set it beforehand.
      if (AIndex) *AIndex = I;
      return &G[I];
    }
  return &None;
}

// Code and text must both match, so "Part" and "part" are counted apart.
int CountGroups(const TWGroups& G, int ACode, const std::string& AValue) {
  int N = 0;
  for (const TWGroup& E : G)
    N += E.Code == ACode && E.Value == AValue;
  return N;
}

// Values come in file order, which lets tests compare whole sequences.
std::vector<std::string> ValuesOf(const TWGroups& G, int ACode) {
  std::vector<std::string> R;
  for (const TWGroup& E : G)
    if (E.Code == ACode) R.push_back(E.Value);
  return R;
}

// The groups of the first entity of that name, its "0" group left out.
TWGroups FirstEntity(const TWGroups& G, const std::string& AName) {
  TWGroups R;
  size_t I = 0;
  while (I < G.size() && !(G[I].Code == 0 && G[I].Value == AName))
    ++I;
  // Stopping at the next "0" group keeps the result within one entity. An unknown name gives an
  // empty list.
  for (++I; I < G.size() && G[I].Code != 0; ++I)
    R.push_back(G[I]);
  return R;
}

bool HasCode(const TWGroups& G, int ACode) {
  return !ValuesOf(G, ACode).empty();
}

TdxfExportData LineData(double X0, double Y0, double X1, double Y1, uint32_t AColor = 0) {
  TdxfExportData D;
  D.Point = {X0, Y0, 0};
  D.Point1 = {X1, Y1, 0};
  D.Color = AColor;
  return D;
}

// Count is taken from the number of lists, not of points; two boundaries give 2.
TdxfExportData PointsData(std::vector<TkvExpPointList> ALists) {
  TdxfExportData D;
  D.Points = std::move(ALists);
  D.Count = uint16_t(D.Points.size());
  return D;
}

} // namespace

TEST(DXFExportWriter, EmptyConverterWritesTheSkeleton) {
  for (TkvAutoCADVersion V : {TkvAutoCADVersion::R2000, TkvAutoCADVersion::R14}) {
    const bool R2000 = V == TkvAutoCADVersion::R2000;
    SCOPED_TRACE(R2000 ? "R2000" : "R14");
    TkvDXFExport X;
    X.SetAutoCADVer(V);
    const std::string Text = SavedText(X);
    // rfind with position 0 can only match at the very start, so this checks how the file begins.
    EXPECT_EQ(Text.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n", 0), 0u);
    EXPECT_NE(Text.find("  0\r\nTABLE\r\n  2\r\nLAYER\r\n  5\r\n 1A\r\n330\r\n  0\r\n"),
              std::string::npos);
    const std::string End = "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    EXPECT_EQ(Text.substr(Text.size() - End.size()), End);
    const TWGroups G = ParseGroups(Text);
    // AC1015 and AC1014 are the version marks of R2000 and R14.
    EXPECT_EQ(FindAfter(G, 9, "$ACADVER", 1)->Value, R2000 ? "AC1015" : "AC1014");
    // Handles 20 and 21 go to the layer "0" record and ... the seed stays above them all.
    EXPECT_EQ(FindAfter(G, 9, "$HANDSEED", 5)->Value, "22");
    // With nothing drawn the limits are inside out, minimum 1e20 and maximum -1e20, so that any
    // first point would replace both. They are compared as numbers because the notation of such a
    // value does not matter.
    EXPECT_EQ(std::stod(FindAfter(G, 9, "$LIMMIN", 10)->Value), 1e20);
    EXPECT_EQ(std::stod(FindAfter(G, 9, "$LIMMIN", 20)->Value), 1e20);
    EXPECT_EQ(std::stod(FindAfter(G, 9, "$LIMMAX", 10)->Value), -1e20);
    EXPECT_EQ(std::stod(FindAfter(G, 9, "$LIMMAX", 20)->Value), -1e20);
    EXPECT_EQ(FindAfter(G, 9, "$MEASUREMENT", 70)->Value, "1");
    EXPECT_EQ(CountGroups(G, 0, "LAYER"), 1);
    // The table's heading is "0 TABLE" followed by "2 LAYER", so the first "0 LAYER" is the record
    // itself.
    EXPECT_EQ(FindAfter(G, 0, "LAYER", 5)->Value, "20");
    EXPECT_EQ(FindAfter(G, 0, "LAYER", 2)->Value, "0");
    // Line weights (370) and plot style handles (390) came with R2000, so an R14 file must not
    // contain them.
    EXPECT_EQ(HasCode(G, 370), R2000);
    EXPECT_EQ(HasCode(G, 390), R2000);
    EXPECT_EQ(CountGroups(G, 100, "AcDbDimStyleTable"), R2000 ? 1 : 0);
    EXPECT_EQ(CountGroups(G, 0, "ACDBPLACEHOLDER"), R2000 ? 1 : 0);
    EXPECT_EQ(CountGroups(G, 0, "MLINESTYLE"), R2000 ? 0 : 1);
    EXPECT_EQ(CountGroups(G, 2, "ENTITIES"), 1);
    // Saving changes nothing: the second file is the first.
    EXPECT_EQ(SavedText(X), Text);
  }
}

TEST(DXFExportWriter, SavingTwiceWritesTheSameFile) {
  TkvDXFExport X;
  TdxfExportData L = LineData(0, 0, 10, 10);
  X.AddLine(L);
  // The dimension and the narrowed text both need something beyond their own entity, a block "*D0"
  // and a width style. If a save left such extras behind in the converter, the second file would
  // differ from the first.
  TdxfExportData Dim = LineData(0, 0, 0, 0);
  Dim.Point = {5, 5, 0};
  Dim.Point1 = {0, 0, 0};
  Dim.Point2 = {10, 0, 0};
  X.AddDimension(Dim);
  TdxfExportData T;
  T.Text = "wide";
  T.FHeight = 2;
  // A scale other than 1 is what calls for the extra STYLE record counted below.
  T.FScale = 0.5f;
  X.AddMText(T);
  const std::string First = SavedText(X);
  EXPECT_EQ(SavedText(X), First);
  const TWGroups G = ParseGroups(First);
  EXPECT_EQ(CountGroups(G, 2, "*D0"), 3) << "block record, block, dimension";
  EXPECT_EQ(CountGroups(G, 0, "STYLE"), 2) << "STANDARD and the width style";
}

TEST(DXFExportWriter, Colours) {
  struct TCase {
    uint32_t Color;
    const char* Index; // nullptr: no colour groups
    const char* TrueColor;
  };
  // Color holds red in the low byte while group 420 holds it in the high one: 0x0000FE is written
  // as 0xFE0000, which is 16646144. Pure red matches index 1 exactly and needs no 420. The value
  // 256 writes no group at all, and in DXF a missing 62 means the colour of the layer.
  const TCase Cases[] = {
      {0x0000FF, "1", nullptr},
      {0x0000FE, "1", "16646144"},
      {256, nullptr, nullptr},
      {0, "7", nullptr},
      {0x1FFFFFFF, "7", nullptr},
      {0x2FFFFFFF, "256", nullptr},
      {0x3FFFFFFF, "0", nullptr},
      // White and the other greys a viewer may swap for a contrast colour carry their true
      // colour.
      {0xFFFFFF, "255", "16777215"},
      {0xADADAD, "253", "11382189"},
      {0x00FF00, "3", nullptr},
      // Near white and near black keep clear of 7 (foreground) and 0 (by block).
      {0xFEFEFE, "255", "16711422"},
      {0x010101, "18", "65793"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Color);
    TkvDXFExport X;
    TdxfExportData D = LineData(0, 0, 1, 1, C.Color);
    X.AddLine(D);
    const TWGroups G = EntityGroups(X);
    const std::vector<std::string> I = ValuesOf(G, 62), T = ValuesOf(G, 420);
    // An absent group and a nullptr both become an empty string, so one comparison covers presence
    // and value.
    EXPECT_EQ(I.empty() ? "" : I[0], C.Index ? C.Index : "");
    EXPECT_EQ(T.empty() ? "" : T[0], C.TrueColor ? C.TrueColor : "");
  }
}

TEST(DXFExportWriter, LineWeights) {
  struct TCase {
    float Thickness;
    bool Use01MM;
    double Ratio;
    const char* Weight; // nullptr: no 370
  };
  // Weights are hundredths of a millimetre taken from the fixed DXF list, so 2.2 gives 20 and 16
  // gives 158. The list ends at 211, where 30 and even 1e30 land. With Use01MM the thickness is
  // already in hundredths, so 25 stays 25. A positive ratio gives millimetres: 1 x 0.5 is 0.5 mm,
  // written as 50.
  const TCase Cases[] = {
      {0.35f, false, -1, nullptr}, {3, false, -1, "30"},   {2.2f, false, -1, "20"},
      {16, false, -1, "158"},      {30, false, -1, "211"}, {0.4f, false, -1, nullptr},
      {25, true, -1, "25"},        {4, true, -1, nullptr}, {1, false, 0.5, "50"},
      {1e30f, false, -1, "211"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Thickness);
    TkvDXFExport X;
    X.SetUse01MM(C.Use01MM);
    X.SetPenWidthRatio(C.Ratio);
    TdxfExportData D = LineData(0, 0, 1, 1);
    D.Thickness = C.Thickness;
    X.AddLine(D);
    const std::vector<std::string> W = ValuesOf(EntityGroups(X), 370);
    EXPECT_EQ(W.empty() ? "" : W[0], C.Weight ? C.Weight : "");
    // The same converter is saved again as R14, which has no group 370 whatever the thickness.
    X.SetAutoCADVer(TkvAutoCADVersion::R14);
    EXPECT_FALSE(HasCode(EntityGroups(X), 370));
  }
}

TEST(DXFExportWriter, UnitsScaleCoordinatesRadiiAndHeightsOnly) {
  TkvDXFExport X;
  // With Use01MM a coordinate is in hundredths of a millimetre and UnitSize multiplies the result:
  // 100 / 100 x 2 = 2, and the radius 250 becomes 5.
  X.SetUnitSize(2);
  X.SetUse01MM(true);
  TdxfExportData P;
  P.Point = {100, 50, 7};
  X.AddPixel(P);
  TdxfExportData C;
  C.Point = {0, 0, 0};
  C.Radius = 250;
  X.AddCircle(C);
  TdxfExportData E;
  E.Point1 = {100, 0, 0};
  E.Radius = 0.5f;
  X.AddEllipse(E);
  const TWGroups G = EntityGroups(X);
  EXPECT_EQ(FindAfter(G, 0, "POINT", 10)->Value, "2");
  EXPECT_EQ(FindAfter(G, 0, "POINT", 20)->Value, "1");
  // Z passes through unscaled, as does the axis ratio of the ellipse below, since a ratio has no
  // unit.
  EXPECT_EQ(FindAfter(G, 0, "POINT", 30)->Value, "7");
  EXPECT_EQ(FindAfter(G, 0, "CIRCLE", 40)->Value, "5");
  EXPECT_EQ(FindAfter(G, 0, "ELLIPSE", 11)->Value, "2");
  EXPECT_EQ(FindAfter(G, 0, "ELLIPSE", 40)->Value, "0.5");
  // The limits follow what the entities cover, in drawing units.
  const TWGroups All = SavedGroups(X);
  EXPECT_EQ(std::stod(FindAfter(All, 9, "$LIMMAX", 10)->Value), 2);
  EXPECT_EQ(std::stod(FindAfter(All, 9, "$LIMMIN", 20)->Value), 0);
}

TEST(DXFExportWriter, FigureEntities) {
  TkvDXFExport X;
  TdxfExportData Closed = PointsData({{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}});
  // Bit 1 of Flags closes the outline; it comes back as group 70 = 1 without a repeated first
  // point, so group 90 stays 4.
  Closed.Flags = 1;
  X.AddPolyLine(Closed, 0);
  TdxfExportData Arc;
  Arc.Point = {1, 1, 0};
  Arc.Radius = 2;
  Arc.StartAngle = 30;
  Arc.EndAngle = 90;
  X.AddArc(Arc);
  TdxfExportData Flat = Arc;
  Flat.SelfType = atEllipse;
  Flat.Point1 = {3, 0, 0};
  Flat.Radius = 0.5f;
  // Equal angles stand for a full ellipse, for which the writer leaves out the start and end
  // parameters.
  Flat.StartAngle = Flat.EndAngle = 1;
  X.AddArc(Flat);
  TdxfExportData Seven =
      PointsData({{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}}});
  X.AddPolyBezier(Seven, 0);
  TdxfExportData Six =
      PointsData({{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0, 0}}});
  X.AddPolyBezier(Six, 0);
  TdxfExportData Leader = PointsData({{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}}});
  // With a negative Radius the leader carries no extended data, which the check for group 1001
  // confirms.
  Leader.Radius = -1;
  X.AddLeader(Leader, 0);
  TdxfExportData Solid;
  // Only the fourth corner is off the origin, so group 13 alone can show the 1.
  Solid.Point3 = {1, 2, 0};
  X.AddSolid(Solid);
  const TWGroups G = EntityGroups(X);

  EXPECT_EQ(FindAfter(G, 0, "LWPOLYLINE", 90)->Value, "4");
  EXPECT_EQ(FindAfter(G, 0, "LWPOLYLINE", 70)->Value, "1");
  // Looked up inside the one entity, because FindAfter could run on into the next.
  EXPECT_FALSE(HasCode(FirstEntity(G, "LWPOLYLINE"), 43)) << "no global width";
  EXPECT_EQ(FindAfter(G, 100, "AcDbArc", 50)->Value, "30");
  EXPECT_EQ(FindAfter(G, 100, "AcDbArc", 51)->Value, "90");
  size_t At = 0;
  FindAfter(G, 0, "ELLIPSE", 40, &At);
  // Group 40, the axis ratio, must be the last of the entity, so the group behind it begins
  // another one.
  EXPECT_EQ(G[At + 1].Code, 0) << "equal angles: no 41 and 42";
  // Both Bezier segments bring their own four control points, the shared joint twice, which makes
  // 8 from the 7 given. A cubic needs 4 more knots than control points, so there are 12.
  EXPECT_EQ(FindAfter(G, 0, "SPLINE", 72)->Value, "12");
  EXPECT_EQ(FindAfter(G, 0, "SPLINE", 73)->Value, "8");
  const std::vector<std::string> Knots = ValuesOf(G, 40);
  const std::vector<std::string> Expected{"0",     "0",     "0", "0", "0.125", "0.125",
                                          "0.125", "0.125", "1", "1", "1",     "1"};
  // Group 40 also holds the arc's radius and the ellipse's ratio, so the knots are searched for as
  // an unbroken run and not compared with the whole list.
  EXPECT_TRUE(std::search(Knots.begin(), Knots.end(), Expected.begin(), Expected.end()) !=
              Knots.end());
  EXPECT_EQ(CountGroups(G, 0, "SPLINE"), 1);
  EXPECT_EQ(CountGroups(G, 0, "LWPOLYLINE"), 2) << "a Bezier of 6 points is a polyline";
  EXPECT_EQ(FindAfter(G, 0, "LEADER", 76)->Value, "3");
  EXPECT_FALSE(HasCode(G, 1001));
  EXPECT_EQ(FindAfter(G, 0, "SOLID", 13)->Value, "1");

  // Sampled as a polyline of vertices instead.
  X.SetBezierAsPolylines(true);
  const TWGroups P = EntityGroups(X);
  EXPECT_EQ(CountGroups(P, 0, "SPLINE"), 0);
  // The two segments together give 42 vertices. The single SEQEND shows that the six-point figure
  // is still not sampled.
  EXPECT_EQ(CountGroups(P, 0, "VERTEX"), 2 + 2 * 20);
  EXPECT_EQ(CountGroups(P, 0, "SEQEND"), 1);
}

TEST(DXFExportWriter, TextAlignment) {
  struct TCase {
    uint8_t HAlign, VAlign;
    const char* G72; // nullptr: none
    const char* G73;
    bool Has11;
  };
  // Zero alignments are not written, and group 11 appears as soon as either of 72 and 73 does.
  // HAlign 6, 7 and 8 pack both directions into one value: bottom (73 = 1) with left, centre and
  // right.
  const TCase Cases[] = {
      {0, 0, nullptr, nullptr, false}, {1, 0, "1", nullptr, true}, {0, 3, nullptr, "3", true},
      {6, 0, nullptr, "1", true},      {7, 0, "1", "1", true},     {8, 0, "2", "1", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.HAlign));
    TkvDXFExport X;
    X.SetAutoCADVer(TkvAutoCADVersion::R14);
    TdxfExportData T;
    T.Text = "abc";
    T.FHeight = 2;
    T.HAlign = C.HAlign;
    T.VAlign = C.VAlign;
    T.Point1 = {5, 6, 0};
    T.StyleObject = X.FindOrAddFontStyle("Arial");
    X.AddText(T);
    const TWGroups G = EntityGroups(X);
    const auto V72 = ValuesOf(G, 72), V73 = ValuesOf(G, 73);
    EXPECT_EQ(V72.empty() ? "" : V72[0], C.G72 ? C.G72 : "");
    EXPECT_EQ(V73.empty() ? "" : V73[0], C.G73 ? C.G73 : "");
    EXPECT_EQ(HasCode(G, 11), C.Has11);
    EXPECT_EQ(FindAfter(G, 0, "TEXT", 7)->Value, "KV_STYLE_0");
  }
}

// The file names the page its texts are written in, and only a page other readers name too: on a
// system whose page they do not know, 1252 with "\U+" escapes.
TEST(DXFExportWriter, TextsAreInThePageTheHeaderNames) {
  struct TCase {
    uint32_t System;
    const char* Page;
    const char* Bytes;
  };
  // Page 1251 has the Cyrillic letters, so U+0422 is the single byte D2. Page 1252 has none of
  // them, so each letter becomes a seven-character escape.
  const TCase Cases[] = {
      {1251, "ANSI_1251", "\xD2\xE5\xF1\xF2"},
      {20866, "ANSI_1252", "\\U+0422\\U+0435\\U+0441\\U+0442"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.System);
    // Declared before the converter, so the page is in force while the text is added as well as
    // while it is saved.
    const TACPScope System(C.System);
    TkvDXFExport X;
    TdxfExportData T;
    T.Text = "\u0422\u0435\u0441\u0442";
    T.FHeight = 2;
    X.AddText(T);
    const TWGroups G = SavedGroups(X);
    EXPECT_EQ(FindAfter(G, 9, "$DWGCODEPAGE", 3)->Value, C.Page);
    EXPECT_EQ(FindAfter(G, 0, "TEXT", 1)->Value, C.Bytes);
  }
}

TEST(DXFExportWriter, TextStylesAndLineTypes) {
  TkvDXFExport X;
  TkvExpDXFTextStyle* A = X.FindOrAddFontStyle("Arial");
  // Font names are matched without regard to case, and the same object comes back, so no second
  // style is made.
  EXPECT_EQ(X.FindOrAddFontStyle("ARIAL"), A);
  EXPECT_EQ(A->GetName(), "KV_STYLE_0");
  // An empty font name gives no style at all, so callers must be ready for nullptr.
  EXPECT_EQ(X.FindOrAddFontStyle(""), nullptr);
  const float Dash[] = {2, -1};
  X.AddLType("_DASH", Dash);
  X.AddLType("_DASH", Dash);
  const TWGroups G = SavedGroups(X);
  EXPECT_EQ(CountGroups(G, 2, "_DASH"), 1) << "one record per name";
  // The pattern length is the sum of the absolute values: 2 for the dash and 1 for the gap make 3,
  // although the gap is stored as -1.
  EXPECT_EQ(FindAfter(G, 2, "_DASH", 40)->Value, "3");
  EXPECT_EQ(ValuesOf(G, 49), (std::vector<std::string>{"2", "-1"}));
  EXPECT_EQ(FindAfter(G, 2, "KV_STYLE_0", 3)->Value, "Arial");
  // 20 the line type, 21 the layer, 22 the style; the seed is above all of them.
  EXPECT_EQ(FindAfter(G, 9, "$HANDSEED", 5)->Value, "24");
}

TEST(DXFExportWriter, HatchPatterns) {
  struct TCase {
    TkvHatchStyle Style;
    const char* Name;
    std::vector<std::string> Angles;
  };
  // Group 53 holds the angle of one family of pattern lines, so a cross has two values and a solid
  // fill none.
  const TCase Cases[] = {
      {hsSolid, "SOLID", {}},          {hsHorizontal, "LINE", {"0"}},
      {hsCross, "NET", {"0", "90"}},   {hsDiagCross, "ANSI37", {"45", "135"}},
      {hsBDiagonal, "ANSI31", {"45"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkvDXFExport X;
    TdxfExportData H =
        PointsData({{{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}}, {{0, 0, 0}, {1, 1, 0}}});
    H.Style = C.Style;
    X.AddHatch(H);
    const TWGroups G = EntityGroups(X);
    EXPECT_EQ(FindAfter(G, 0, "HATCH", 2)->Value, C.Name);
    EXPECT_EQ(FindAfter(G, 0, "HATCH", 91)->Value, "1") << "a two-point boundary is dropped";
    EXPECT_EQ(FindAfter(G, 0, "HATCH", 93)->Value, "4");
    // Each edge writes one group 72, and the fourth runs from (0, 9) back to (0, 0) without that
    // point being given twice.
    EXPECT_EQ(ValuesOf(G, 72).size(), 4u) << "four edges, closing back to the first point";
    EXPECT_EQ(ValuesOf(G, 53), C.Angles);
    if (C.Style == hsCross) {
      EXPECT_EQ(FindAfter(G, 0, "HATCH", 78)->Value, "2");
      EXPECT_EQ(ValuesOf(G, 46), (std::vector<std::string>{"15", "15"})) << "spacing 0.05 x 300";
      // Zero dashes per family means unbroken lines.
      EXPECT_EQ(CountGroups(G, 79, "0"), 2);
    }
  }
  // No usable boundary: nothing.
  TkvDXFExport X;
  // Two points enclose no area. With its only boundary dropped, the hatch must vanish and not be
  // written with zero boundaries.
  TdxfExportData H = PointsData({{{0, 0, 0}, {1, 1, 0}}});
  X.AddHatch(H);
  EXPECT_EQ(CountGroups(EntityGroups(X), 0, "HATCH"), 0);
}

TEST(DXFExportWriter, InsertsBlocksAndUndefinedNames) {
  TkvDXFExport X;
  TdxfExportData L = LineData(0, 0, 1, 0);
  X.AddLine(L);
  X.BeginBlock("Part");
  X.AddLine(L); // written into the block at once
  X.EndBlock();
  TdxfExportData I;
  // Differs in case from the block's "Part" on purpose: the lookup ignores case, yet the file
  // keeps the spelling of the insert.
  I.Text = "part";
  I.Point = {3, 4, 0};
  I.Scale = {2, 1, 1};
  I.Color = 256;
  X.Insert(I);
  I.Text = "Missing";
  X.Insert(I);
  // Neither the line inside the block nor the inserts count as figures; only the first line does.
  EXPECT_EQ(X.Figures().size(), 1u);
  const TWGroups G = EntityGroups(X);
  ASSERT_GE(G.size(), 2u);
  EXPECT_EQ(G[0].Value, "INSERT") << "inserts stand before the figures";
  EXPECT_EQ(FindAfter(G, 0, "INSERT", 41)->Value, "2");
  // The block's own line is in the BLOCKS section, so ENTITIES holds just one.
  EXPECT_EQ(CountGroups(G, 0, "LINE"), 1);
  const TWGroups All = SavedGroups(X);
  EXPECT_EQ(CountGroups(All, 2, "Part"), 2) << "block record, block";
  EXPECT_EQ(CountGroups(All, 2, "part"), 1) << "the insert, as it asked";
  EXPECT_EQ(CountGroups(All, 0, "ENDBLK"), 3);
  // An insert whose block is not defined is left out of the file, since a reader could not resolve
  // it.
  EXPECT_EQ(CountGroups(All, 2, "Missing"), 0);

  std::vector<std::string> Reports;
  // Installed after the saves to memory, so Reports holds only what SaveToFile says. Reports is
  // declared first because the hook writes into it by reference and must be gone before it is.
  TkvDXFExportWarningHookScope Scope(
      [&](const std::string& C, const std::string& T) { Reports.push_back(C + "|" + T); });
  const std::string File = testing::TempDir() + "dxfexport_undefined.dxf";
  X.SaveToFile(File);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0], "WARNING|Undefined insert names:\n\nMissing\nStatus: deleted.");
  std::remove(File.c_str());
}

TEST(DXFExportWriter, ExternalReferenceAndLayers) {
  TkvDXFExport X;
  TdxfExportData R;
  R.Text = "/some/where/Plan A.dwg";
  R.Scale = {1, 1, 1};
  X.AddXRef(R);
  X.SetCurrentLayer(std::make_unique<TkvExpDXFLayer>("Walls"));
  TdxfExportData L = LineData(0, 0, 1, 0);
  X.AddLine(L);
  // Going back to an existing name reuses its layer, which is why only two LAYER records are
  // counted below.
  X.SetLayerByString("0");
  X.AddLine(L);
  const TWGroups G = SavedGroups(X);
  size_t Path = 0;
  EXPECT_EQ(FindAfter(G, 0, "BLOCK", 1, &Path)->Value, "/some/where/Plan A.dwg");
  // Guards the subtraction below: Path is unsigned and still 0 if the group was not found.
  ASSERT_GE(Path, 2u);
  EXPECT_EQ(G[Path - 2].Code, 70);
  EXPECT_EQ(G[Path - 2].Value, "4") << "an external reference";
  // The block name is the file name without folder and extension.
  EXPECT_EQ(FindAfter(G, 0, "INSERT", 2)->Value, "Plan A");
  EXPECT_EQ(CountGroups(G, 0, "LAYER"), 2);
  const std::vector<std::string> Layers = ValuesOf(EntityGroups(X), 8);
  // The insert of the reference comes first, then the two lines in the order they were added.
  EXPECT_EQ(Layers, (std::vector<std::string>{"0", "Walls", "0"}));
  // Clear leaves one layer "0", current.
  X.Clear();
  EXPECT_EQ(X.Layers().size(), 1u);
  EXPECT_EQ(X.GetCurrentLayer(), X.Layers().front().get());
  EXPECT_EQ(X.GetCurrentLayerName(), "0");
  TkvDXFExport Fresh;
  // Identical text means that Clear also resets blocks, handles and limits, not just the figures.
  EXPECT_EQ(SavedText(X), SavedText(Fresh));
}

TEST(DXFExportWriter, Dimensions) {
  for (TkvAutoCADVersion V : {TkvAutoCADVersion::R2000, TkvAutoCADVersion::R14}) {
    const bool R2000 = V == TkvAutoCADVersion::R2000;
    SCOPED_TRACE(R2000 ? "R2000" : "R14");
    TkvDXFExport X;
    X.SetAutoCADVer(V);
    TdxfExportData D;
    D.Point = {5, 5, 0};
    D.Point2 = {10, 0, 0};
    // Point1 is left at the origin and Point2 is (10, 0), so the measured length is 10. With no
    // Text given, that number becomes the label.
    X.AddDimension(D);
    TkvDimensionStyle Style;
    // Only the second arrow is replaced, so the two dimensions need three filled arrows between
    // them.
    Style.Arrow2 = 20; // _NONE
    D.StyleObject = &Style;
    D.Text = "ten";
    X.AddDimension(D);
    const TWGroups G = SavedGroups(X);
    EXPECT_EQ(CountGroups(G, 2, "*D0"), 3);
    EXPECT_EQ(CountGroups(G, 2, "*D1"), 3);
    EXPECT_EQ(CountGroups(G, 2, "_CLOSEDFILLED"), 2 + 3) << "record, block and three inserts";
    // The arrow's shape is stored once in its block, however many dimensions insert it.
    EXPECT_EQ(CountGroups(G, 0, "SOLID"), 1);
    EXPECT_EQ(CountGroups(G, 1, "10"), 1) << "the measurement is the block's text";
    EXPECT_EQ(CountGroups(G, 1, "ten"), R2000 ? 2 : 1);
    EXPECT_EQ(CountGroups(G, 42, "10"), R2000 ? 2 : 0);
    EXPECT_EQ(CountGroups(G, 71, "5"), R2000 ? 2 : 0);
    EXPECT_EQ(CountGroups(G, 1000, "DSTYLE"), 1) << "only the dimension with a style";
    // R2000 refers to arrow blocks by handle under the variable codes 343 and 344. R14 gives their
    // names as strings instead, without the leading underscore.
    EXPECT_EQ(CountGroups(G, 1070, "343"), R2000 ? 1 : 0);
    EXPECT_EQ(CountGroups(G, 1070, "344"), R2000 ? 1 : 0);
    EXPECT_EQ(CountGroups(G, 1000, "CLOSEDFILLED"), R2000 ? 0 : 1);
    EXPECT_EQ(CountGroups(G, 1000, "NONE"), R2000 ? 0 : 1);
    // The dimension line: from the arrow's back (10 - 0.18) towards the text, and from the
    // _NONE arrow's tip.
    const std::vector<std::string> X10 = ValuesOf(G, 10);
    EXPECT_TRUE(std::any_of(X10.begin(), X10.end(), [](const std::string& V) {
      return std::fabs(std::stod(V) - 9.82) < 1e-6;
    }));
    EXPECT_EQ(FindAfter(G, 0, "DIMENSION", 10)->Value, "0");
    // 33 is 32 + 1: an aligned dimension whose block belongs to it alone.
    EXPECT_EQ(FindAfter(G, 0, "DIMENSION", 70)->Value, "33");
  }
}

TEST(DXFExportWriter, WhiteRectanglesEraseWhatLiesUnder) {
  auto White = [](double L, double T, double R, double B, uint32_t AColor = 0xFFFFFF) {
    TdxfExportData H = PointsData({{{L, T, 0}, {R, T, 0}, {R, B, 0}, {L, B, 0}}});
    H.Style = hsSolid;
    H.Color = AColor;
    return H;
  };
  struct TLine {
    double X0, Y0, X1, Y1;
  };
  // Collects the lines as they stand in the converter, so the outcome of the erasing can be
  // checked on coordinates and not on text.
  auto Lines = [](TkvDXFExport& X) {
    std::vector<TLine> R;
    for (const auto& F : X.Figures())
      if (auto* L = dynamic_cast<const TkvExpDXFLine*>(F.get()))
        R.push_back(
            {L->GetStartPoint().X, L->GetStartPoint().Y, L->GetEndPoint().X, L->GetEndPoint().Y});
    return R;
  };
  {
    TkvDXFExport X;
    X.SetIsParseWhite(true);
    // The rectangle covers X 5 to 10 and Y 0 to 10. Cut crosses it and keeps 0 to 5 and 10 to 20,
    // Inside lies wholly under it and goes, and Outside is not touched.
    TdxfExportData Cut = LineData(0, 5, 20, 5, 0x0000FF), Inside = LineData(6, 2, 9, 8),
                   Outside = LineData(30, 0, 40, 0);
    X.AddLine(Cut);
    X.AddLine(Inside);
    X.AddLine(Outside);
    TdxfExportData W = White(5, 0, 10, 10);
    X.AddHatch(W);
    TdxfExportData After = LineData(0, 5, 20, 5);
    X.AddLine(After);
    const TWGroups G = EntityGroups(X);
    // The eraser has done its work on the figures below it and is not written itself.
    EXPECT_EQ(CountGroups(G, 0, "HATCH"), 0);
    const std::vector<TLine> L = Lines(X);
    // Two pieces of Cut, then Outside, then After. The pieces take the place of the line they came
    // from, so the drawing order is kept.
    ASSERT_EQ(L.size(), 4u);
    EXPECT_EQ(L[0].X0, 0);
    EXPECT_EQ(L[0].X1, 5);
    EXPECT_EQ(L[1].X0, 10);
    EXPECT_EQ(L[1].X1, 20);
    EXPECT_EQ(X.Figures()[0]->GetColor(), 0x0000FFu) << "pieces keep the record";
    EXPECT_EQ(L[2].X0, 30);
    EXPECT_EQ(L[3].X1, 20) << "a figure drawn after the rectangle is left whole";
  }
  {
    TkvDXFExport X;
    X.SetIsParseWhite(true);
    TdxfExportData C;
    C.Point = {0, 0, 0};
    C.Radius = 10;
    X.AddCircle(C);
    TdxfExportData W = White(0, -20, 20, 20);
    X.AddHatch(W);
    // The text is not needed; the save is called for its effect on the figures, which are read
    // next.
    SavedText(X);
    const std::vector<TLine> L = Lines(X);
    ASSERT_FALSE(L.empty());
    // Every remaining figure is a line: the circle has been broken into short chords so that it
    // could be cut.
    EXPECT_EQ(L.size(), X.Figures().size());
    for (const TLine& S : L) {
      // The rectangle hides everything right of X = 0. Chords cut at its edge end at 0 only up to
      // rounding, hence the small allowance.
      EXPECT_LE(S.X0, 1e-9);
      EXPECT_LE(S.X1, 1e-9);
    }
  }
  // Not erasers: a white rectangle while the pass is off, and a fill of the colour value 255.
  for (bool Parse : {false, true}) {
    TkvDXFExport X;
    X.SetIsParseWhite(Parse);
    TdxfExportData L = LineData(0, 5, 20, 5);
    X.AddLine(L);
    // 255 as a colour is 0x0000FF, pure red, and must not be mistaken for white, even though white
    // is written with the index 255.
    TdxfExportData W = White(5, 0, 10, 10, Parse ? 255 : 0xFFFFFF);
    X.AddHatch(W);
    const TWGroups G = EntityGroups(X);
    EXPECT_EQ(CountGroups(G, 0, "HATCH"), 1);
    EXPECT_EQ(CountGroups(G, 0, "LINE"), 1);
  }
}

TEST(DXFExportWriter, MultiLineTextUnderAWhiteRectangleKeepsItsEnds) {
  TkvDXFExport X;
  X.SetIsParseWhite(true);
  TdxfExportData T;
  T.Text = "{\\fArial|b0|i0;abcdefghij}";
  T.Point = {0, 10, 0};
  T.FHeight = 10;
  // Ten characters share a width of 100, so each takes 10. The rectangle from 20 to 60 hides the
  // third to the sixth, "cdef".
  T.RWidth = 100;
  X.AddMText(T);
  TdxfExportData W = PointsData({{{20, 0, 0}, {60, 0, 0}, {60, 20, 0}, {20, 20, 0}}});
  W.Color = 0xFFFFFF;
  X.AddHatch(W);
  const TWGroups G = EntityGroups(X);
  // Both remaining parts repeat the font prefix, because each is a text of its own, and the second
  // starts at X = 60, where the rectangle ends.
  EXPECT_EQ(ValuesOf(G, 1),
            (std::vector<std::string>{"{\\fArial|b0|i0;ab}", "{\\fArial|b0|i0;ghij}"}));
  EXPECT_EQ(ValuesOf(G, 10), (std::vector<std::string>{"0", "60"}));
}

TEST(DXFExportWriter, OutlineFromRectangles) {
  TdxfExportData D;
  TkvExpDXFPolyline P(D, 0);
  // Rectangles are accepted only between the begin and end calls; outside them there is no list to
  // put them in.
  EXPECT_THROW(P.AddRect({0, 0, 10, 10}), Exception);
  P.BeginPolygonFromRect();
  P.AddRect({0, 0, 10, 10});
  P.AddRect({20, 4, 25, 6});   // no side yet: retried at the end
  P.AddRect({10, 2, 20, 8});   // on the first one's right side
  P.AddRect({50, 50, 60, 60}); // never touches: dropped
  P.EndPolygonFromRect();
  // The square has 4 corners, and each of the two attached rectangles adds 4 more on the right
  // side: first the step out to 20, then the one out to 25. The dropped rectangle adds none.
  const TkvExpPointList Expected{{0, 0, 0},  {10, 0, 0}, {10, 2, 0},  {20, 2, 0},
                                 {20, 4, 0}, {25, 4, 0}, {25, 6, 0},  {20, 6, 0},
                                 {20, 8, 0}, {10, 8, 0}, {10, 10, 0}, {0, 10, 0}};
  // Stops the test on a wrong count, since the loop below indexes the outline by the expected
  // size.
  ASSERT_EQ(P.PointCount(), int32_t(Expected.size()));
  for (size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(P.GetPoint(int32_t(I)).X, Expected[I].X) << I;
    EXPECT_EQ(P.GetPoint(int32_t(I)).Y, Expected[I].Y) << I;
  }
  // A box that still counted the dropped rectangle would reach to 60.
  EXPECT_EQ(P.Data().Point1.X, 25) << "the box follows the outline";
  EXPECT_THROW(P.EndPolygonFromRect(), Exception) << "the pending list went with the end";
}
