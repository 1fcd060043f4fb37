// The rules of the draw walk, case by case: the colour an entity is drawn in, its pen width from
// line weights, the colour list of pen widths, and how drawing points become device polylines
// (thinning, the one-pixel tail, dash merging, dashes too small to draw).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Vertex.h"
#include "model/kvLines.h"

namespace {

TkvDXFLine* AddColoredLine(TkvCADImage& P, const TkvColorCAD& AColor) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({10, 10, 0});
  L->SetColorCAD(AColor);
  return AddLoaded(P, std::move(L));
}

TkvDXFLayer* NewLayer(TkvDXFConverter* ADoc, const std::string& AName, double AWeight) {
  auto* Y = static_cast<TkvDXFLayer*>(
      ADoc->NewNamedEntity(ADoc->GetSection(csLayers), &TkvDXFLayer::StaticClass(), AName));
  Y->SetLineWeight(AWeight);
  return Y;
}

TkvDXFLineType* NewLineType(TkvDXFConverter* ADoc, const std::string& AName,
                            std::initializer_list<double> APattern) {
  auto* T = static_cast<TkvDXFLineType*>(
      ADoc->NewNamedEntity(ADoc->GetSection(csLTypes), &TkvDXFLineType::StaticClass(), AName));
  T->GetLines()->Initialize(APattern);
  T->GetLines()->Loaded(ADoc);
  return T;
}

// A line on a layer of the given weight, with every pen width the picture sets recorded.
struct TWeights {
  TPicturePtr P = NewPicture();
  TkvDXFLine* Line = nullptr;
  std::vector<double> Widths;
  explicit TWeights(double AWeight) {
    Line = AddColoredLine(*P, {acIndexColor, 1, ""});
    Line->SetLayer(NewLayer(P->GetConverter(), "W", AWeight));
    P->GetDrawParams().Insert = nullptr;
    P->SetExpSetPenWidth([this](double W) { Widths.push_back(W); });
  }
  double Last() const { return Widths.empty() ? -1 : Widths.back(); }
};

} // namespace

TEST(DrawRules, ColourIdentifiers) {
  const struct {
    const char* Text;
    TColor Want;
  } Cases[] = {
      {"clRed", 0x0000FF},
      {" CLRED ", 0x0000FF},
      {"clSkyBlue", 0xF0CAA6},
      {"clNone", 0x1FFFFFFF},
      {"clWindow", 0xFF000005},
      {"255", 255},
      {"$FF00", 0xFF00},
      {"$ff", 0xFF},
      {"-1", 0xFFFFFFFF},
      {"4294967295", 0xFFFFFFFF},
      {"4294967296", 0},
      {"clPink", 0},
      {"", 0},
      {"$", 0},
      {"12x", 0},
      {"1e3", 0},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ColorIdentToColor(C.Text), C.Want) << '"' << C.Text << '"';
}

// Near-white and grey indices drawn in the background's own colour take the contrast colour;
// other indices, true colours and printing keep theirs.
TEST(DrawRules, ContrastRule) {
  const TColor White = 0xFFFFFF, Grey = TColor(ColorIndexToRGB(253));
  const struct {
    const char* Name;
    TColor Background;
    TkvColorCAD Colour;
    TkvPrintMode Printing;
    TColor Want;
  } Cases[] = {
      {"index 255 on white", White, {acIndexColor, 255, ""}, pntNone, GetShadedGray(White)},
      {"index 253 on its grey", Grey, {acIndexColor, 253, ""}, pntNone, GetShadedGray(Grey)},
      {"index 7 on white", White, {acIndexColor, 7, ""}, pntNone, 0x1FFFFFFF}, // the default colour
      {"true white on white", White, {acRGBColor, 0xFFFFFF, ""}, pntNone, White},
      {"index 250 on white", White, {acIndexColor, 250, ""}, pntNone, 0x333333},
      {"index 249 on its grey",
       TColor(ColorIndexToRGB(249)),
       {acIndexColor, 249, ""},
       pntNone,
       TColor(ColorIndexToRGB(249))},
      {"index 253 on white", White, {acIndexColor, 253, ""}, pntNone, Grey},
      {"printing colours", White, {acIndexColor, 255, ""}, pntDirectColor, White},
  };
  for (const auto& C : Cases) {
    TPicturePtr P = NewPicture();
    P->SetBackgroundColor(C.Background);
    P->SetPrinting(C.Printing);
    TkvDXFLine* L = AddColoredLine(*P, C.Colour);
    EXPECT_EQ(P->GetEntityColor(L, nullptr), C.Want)
        << C.Name << std::hex << " got " << P->GetEntityColor(L, nullptr);
  }
}

// Line weights in millimetres become pen widths in device pixels: scaled, clamped to 8.875 mm,
// the null width for no weight and, when weights are hidden, while plotting only.
TEST(DrawRules, LineWeightsAsPenWidths) {
  const struct {
    const char* Name;
    double Weight, MmPerPixel, Scale;
    bool Show, Plotting;
    double NullWidth, Want;
  } Cases[] = {
      {"a quarter millimetre", 0.25, 0.25, 1, true, false, 0, 1},
      {"scaled", 0.5, 0.25, 1.5, true, false, 0, 3},
      {"clamped", 9, 1, 1, true, false, 0, 8.875},
      {"no device size", 0.5, 0, 1, true, false, 0, 0.5},
      {"no weight", 0, 0.25, 1, true, false, 2, 2},
      {"hidden", 0.5, 0.25, 1, false, false, 2, 0},
      {"hidden while plotting", 0.5, 0.25, 1, false, true, 2, 2},
  };
  for (const auto& C : Cases) {
    TWeights W(C.Weight);
    W.P->SetmmToPixelX(C.MmPerPixel);
    W.P->SetLineWeightScale(C.Scale);
    W.P->SetIsShowLineWeight(C.Show);
    W.P->SetIsPlotting(C.Plotting);
    W.P->SetNullWidthExt(C.NullWidth);
    W.P->ApplyLineWeight(W.Line);
    EXPECT_DOUBLE_EQ(W.Last(), C.Want) << C.Name;
  }
}

// The colour list of pen widths: every matching line in order, the last one winning, rounded to
// whole pixels and then scaled; only outside exports.
TEST(DrawRules, PenWidthsByColour) {
  const TColor Red = 0x0000FF, Blue = 0xFF0000;
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    TColor Pen;
    double Scale;
    bool Exporting;
    double Want; // the layer's 0.25 mm at 0.25 mm a pixel gives 1
  } Cases[] = {
      {"by name", {"clRed=0.5"}, Red, 1, false, 2},
      {"the last match wins", {"clRed=0.5", "255=1.0"}, Red, 1, false, 4},
      {"in list order", {"255=1.0", "clRed=0.5"}, Red, 1, false, 2},
      {"another colour", {"clBlue=0.5"}, Red, 1, false, 1},
      {"no equals sign", {"clRed"}, Red, 1, false, 1},
      {"rounded, then scaled", {"$FF0000 = 0.3 "}, Blue, 2, false, 2},
      {"not a number", {"clRed=thick"}, Red, 1, false, 0},
      {"zero for no colour", {"0=0.75"}, 0x1FFFFFFF, 1, false, 3},
      {"no colour for the default", {"clNone=0.75"}, 0, 1, false, 3},
      {"while exporting", {"clRed=0.5"}, Red, 1, true, 1},
  };
  for (const auto& C : Cases) {
    TWeights W(0.25);
    W.P->SetmmToPixelX(0.25);
    W.P->SetLineWeightScale(C.Scale);
    W.P->SetDefaultColor(0);
    for (const std::string& Line : C.Lines)
      W.P->GetColorToLineWeight().Add(Line);
    W.P->SetIsIterator(C.Exporting);
    W.P->SetOutputColor(C.Pen, ctPen);
    W.P->ApplyLineWeight(W.Line);
    EXPECT_DOUBLE_EQ(W.Last(), C.Exporting ? C.Scale : C.Want) << C.Name;
  }
}

// Pictures whose units are no millimetres: the weight divided by their scale, times the X scale
// of the insert when asked, rounded, at least one pixel.
TEST(DrawRules, ScaledLineWeights) {
  const struct {
    const char* Name;
    double Weight, Scale;
    bool UseXScale;
    double InsertScale, LineWeightScale;
    bool Show;
    int32_t Want;
  } Cases[] = {
      {"whole", 3, 1, false, 1, 1, true, 3},
      {"rounds to nothing", 0.25, 1, false, 1, 1, true, 1},
      {"halves to even", 2.5, 1, false, 1, 1, true, 2},
      {"divided by the scale", 3, 2, false, 1, 1, true, 2},
      {"no scale counts as one", 3, 0, false, 1, 1, true, 3},
      {"a negative scale", 3, -1, false, 1, 1, true, 3},
      {"the insert's X scale", 2, 1, true, 3, 1, true, 6},
      {"the insert's scale unasked", 2, 1, false, 3, 1, true, 2},
      {"line weight scale", 2, 1, false, 1, 2.5, true, 5},
      {"hidden", 3, 1, false, 1, 1, false, 0},
  };
  for (const auto& C : Cases) {
    TWeights W(C.Weight);
    W.P->SetLineWeightScale(C.LineWeightScale);
    W.P->SetIsShowLineWeight(C.Show);
    W.P->GetDrawParams().Matrix = MakeScaleMatrix(C.InsertScale, C.InsertScale, 1);
    EXPECT_EQ(W.P->ApplyScaledLineWeight(W.Line, C.UseXScale, C.Scale), C.Want) << C.Name;
    EXPECT_DOUBLE_EQ(W.Last(), C.Want) << C.Name;
  }
}

// One polyline of drawing points: points within half a pixel of the last kept one are dropped
// (the corner before a far point stays), and a thin open polyline gets a tail that paints its
// last pixel, except while exporting and for wide pens.
TEST(DrawRules, PolylinePoints) {
  const struct {
    const char* Name;
    std::vector<TFPoint> Points;
    bool Closed, Exporting;
    double Pen;
    std::vector<TPoints> Want;
    size_t Pixels;
  } Cases[] = {
      {"two points", {{0, 0, 0}, {5, 0, 0}}, false, false, 1, {{{10, 50}, {15, 50}, {15, 51}}}, 0},
      {"exporting", {{0, 0, 0}, {5, 0, 0}}, false, true, 1, {{{10, 50}, {15, 50}}}, 0},
      {"wide pen", {{0, 0, 0}, {5, 0, 0}}, false, false, 3, {{{10, 50}, {15, 50}}}, 0},
      {"one pixel", {{0, 0, 0}, {0.2, 0.1, 0}}, false, false, 1, {}, 1},
      {"thinned",
       {{0, 0, 0}, {0.2, 0, 0}, {0.4, 0.1, 0}, {6, 0, 0}},
       false,
       false,
       1,
       {{{10, 50}, {16, 50}, {16, 51}}},
       0},
      {"corner kept",
       {{0, 0, 0}, {5.2, 0, 0}, {5.6, 0, 0}, {5.6, 8, 0}},
       false,
       false,
       1,
       {{{10, 50}, {15, 50}, {16, 50}, {16, 42}, {16, 43}}},
       0},
      {"far in Y alone",
       {{0, 0, 0}, {0, 0.2, 0}, {0, 3, 0}},
       false,
       false,
       1,
       {{{10, 50}, {10, 47}, {10, 48}}},
       0},
      {"closed",
       {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}},
       true,
       false,
       1,
       {{{10, 50}, {15, 50}, {15, 45}, {10, 50}}},
       0},
  };
  for (const auto& C : Cases) {
    TSinks S;
    TkvDXFLine* L = S.Add(MakeEntity<TkvDXFLine>());
    S.P->SetIsIterator(C.Exporting);
    S.P->SetPenWidth(C.Pen);
    TFPointList Points;
    for (const TFPoint& Q : C.Points)
      Points.Add(Q);
    S.P->OutPolylinePoints(L, Points, C.Closed);
    EXPECT_EQ(S.Polylines, C.Want) << C.Name;
    EXPECT_EQ(S.Pixels.size(), C.Pixels) << C.Name;
  }
}

// Dash pairs: a dash starting within half a pixel of the last end continues the polyline, one
// starting within two pixels joins it, a farther one starts a new polyline; a zero-length dash
// of a wide pen is a pixel.
TEST(DrawRules, DashPairs) {
  const struct {
    const char* Name;
    std::vector<TFPoint> Pairs;
    bool Exporting;
    double Pen;
    std::vector<TPoints> Want;
    size_t Pixels;
  } Cases[] = {
      {"touching dashes merge",
       {{0, 0, 0}, {1, 0, 0}, {1.001, 0, 0}, {2, 0, 0}},
       false,
       1,
       {{{10, 50}, {11, 50}, {12, 50}, {12, 51}}},
       0},
      {"close dashes join",
       {{0, 0, 0}, {3, 0, 0}, {4.4, 0, 0}, {8, 0, 0}},
       false,
       1,
       {{{10, 50}, {13, 50}, {18, 50}, {18, 51}}},
       0},
      {"far dashes apart",
       {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}},
       false,
       1,
       {{{10, 50}, {13, 50}, {13, 51}}, {{16, 50}, {19, 50}, {19, 51}}},
       0},
      {"no tails while exporting",
       {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}},
       true,
       1,
       {{{10, 50}, {13, 50}}, {{16, 50}, {19, 50}}},
       0},
      {"a dash inside the last one is dropped",
       {{0, 0, 0}, {3, 0, 0}, {3.1, 0, 0}, {3.2, 0, 0}},
       false,
       1,
       {{{10, 50}, {13, 50}, {13, 51}}},
       0},
      {"an odd last point is no dash",
       {{0, 0, 0}, {3, 0, 0}, {9, 0, 0}},
       false,
       1,
       {{{10, 50}, {13, 50}, {13, 51}}},
       0},
      {"a dot with a thin pen",
       {{0, 0, 0}, {0, 0, 0}},
       false,
       1,
       {{{10, 50}, {10, 50}, {10, 51}}},
       0},
      {"a dot with a wide pen", {{0, 0, 0}, {0, 0, 0}}, false, 3, {}, 1},
  };
  for (const auto& C : Cases) {
    TSinks S;
    TkvDXFLine* L = S.Add(MakeEntity<TkvDXFLine>());
    S.P->SetIsIterator(C.Exporting);
    S.P->SetPenWidth(C.Pen);
    TFPointList Pairs;
    for (const TFPoint& Q : C.Pairs)
      Pairs.Add(Q);
    S.P->OutPolyPoints(L, Pairs, false);
    EXPECT_EQ(S.Pairs, C.Want) << C.Name;
    EXPECT_EQ(S.Pixels.size(), C.Pixels) << C.Name;
  }
}

// A line type is drawn dashed only when its pattern (the lengths of its elements added up) is
// more than 1.5 pixels long on the screen, scaled by the document's, the line type's and the
// entity's scales.
TEST(DrawRules, DashesTooSmallToSeeAreDrawnSolid) {
  const struct {
    const char* Name;
    std::initializer_list<double> Pattern;
    double EntityScale, DocumentScale, Zoom;
    bool Dashed;
  } Cases[] = {
      {"one pixel", {0.5, -0.5}, 1, 1, 1, false},
      {"a pixel and a half", {1, -0.5}, 1, 1, 1, false},
      {"two pixels", {1, -1}, 1, 1, 1, true},
      {"a long gap", {0.25, -2}, 1, 1, 1, true},
      {"the entity's scale", {1, -0.5}, 2, 1, 1, true},
      {"the document's scale", {1, -0.5}, 1, 2, 1, true},
      {"zoomed in", {1, -0.5}, 1, 1, 2, true},
      {"zoomed out", {2, -1}, 1, 1, 0.5, false},
  };
  for (const auto& C : Cases) {
    TSinks S;
    TkvDXFConverter* Doc = S.P->GetConverter();
    Doc->SetLTScale(C.DocumentScale);
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint1({40, 0, 0});
    L->SetLineType(NewLineType(Doc, "T", C.Pattern));
    L->SetLineTypeScale(C.EntityScale);
    S.Add(std::move(L));
    S.P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(C.Zoom, -C.Zoom, C.Zoom),
                                        MakeTranslationMatrix(10, 50, 0)));
    S.Draw();
    EXPECT_EQ(!S.Pairs.empty(), C.Dashed) << C.Name;
    EXPECT_EQ(S.Polylines.size(), C.Dashed ? 0u : 1u) << C.Name;
  }
}

// The walk remembers what a line type's name means for its entities; a line type renamed
// between draws is read again.
TEST(DrawRules, LineTypeRenamedBetweenDraws) {
  TSinks S;
  TkvDXFConverter* Doc = S.P->GetConverter();
  TkvDXFLineType* T = NewLineType(Doc, "T", {2, -2});
  for (int I = 0; I < 2; ++I) {
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint({0, double(I) * 10, 0});
    L->SetPoint1({40, double(I) * 10, 0});
    L->SetLineType(T);
    S.Add(std::move(L));
  }
  const struct {
    const char* Name;
    bool Dashed;
  } Steps[] = {{"T", true}, {"BYBLOCK", false}, {"T2", true}, {"byblock", false}};
  for (const auto& C : Steps) {
    SCOPED_TRACE(C.Name);
    T->SetName(C.Name);
    S.Pairs.clear();
    S.Polylines.clear();
    S.Draw();
    EXPECT_EQ(S.Pairs.empty(), !C.Dashed);
    EXPECT_EQ(S.Polylines.size(), C.Dashed ? 0u : 2u);
  }
}

// A polyline whose every step is at most 1.5 pixels in X and in Y, with a pattern shorter than
// 1.5 pixels, is drawn through its own points instead of the dash pairs.
TEST(DrawRules, TinyPolylinesSkipTheirDashes) {
  const struct {
    const char* Name;
    TFPoint Step;
    std::initializer_list<double> Pattern;
    bool OwnPoints;
  } Cases[] = {
      {"short steps along X", {1, 0, 0}, {0.5, -0.5}, true},
      {"short steps along Y", {0, 1, 0}, {0.5, -0.5}, true},
      {"short diagonal steps", {1.5, 1.5, 0}, {0.5, -0.5}, true},
      {"a long step in X", {2, 0, 0}, {0.5, -0.5}, false},
      {"a long step in Y", {0, 2, 0}, {0.5, -0.5}, false},
      {"a pattern of one and a half pixels", {1, 0, 0}, {1, -0.5}, false},
  };
  for (const auto& C : Cases) {
    TSinks S;
    TkvDXFConverter* Doc = S.P->GetConverter();
    auto Poly = MakeEntity<TkvDXFLWPolyline>();
    for (int I = 0; I < 4; ++I) {
      auto* V = NewEntity<TkvDXFVertex>();
      V->SetPoint({C.Step.X * I, C.Step.Y * I, 0});
      ASSERT_TRUE(Poly->InsertEntity(Poly->VertexCount(), TkvEntityPtr<>(V)));
    }
    Poly->SetLineType(NewLineType(Doc, "T", C.Pattern));
    TkvDXFLWPolyline* P = S.Add(std::move(Poly));
    // The walk takes the entity's line type; then the pairs go out as given.
    S.Draw();
    S.Polylines.clear();
    S.Pairs.clear();
    TFPointList Pairs;
    Pairs.AppendArray({{0, 0, 0}, {20, 0, 0}});
    S.P->OutPolyPoints(P, Pairs, false);
    EXPECT_EQ(S.Polylines.size(), C.OwnPoints ? 1u : 0u) << C.Name;
    EXPECT_EQ(S.Pairs.size(), C.OwnPoints ? 0u : 1u) << C.Name;
  }
}

// An entity on a layer that is off or frozen is not drawn, whether its line type leads the walk
// to the layer (by layer) or not (a line type of its own, or none); an entity of a block on
// layer 0 goes with the layer of its insert.
TEST(DrawRules, LayerOffOrFrozenHidesTheEntityWhateverItsLineType) {
  const struct {
    const char* LineType; // nullptr: none
    bool InBlock, Off, Frozen, Drawn;
  } Cases[] = {{"BYLAYER", false, false, false, true},    {"BYLAYER", false, true, false, false},
               {"BYLAYER", false, false, true, false},    {"CONTINUOUS", false, false, false, true},
               {"CONTINUOUS", false, true, false, false}, {"CONTINUOUS", false, false, true, false},
               {nullptr, false, true, false, false},      {"BYLAYER", true, false, false, true},
               {"BYLAYER", true, true, false, false},     {"CONTINUOUS", true, false, false, true},
               {"CONTINUOUS", true, true, false, false},  {nullptr, true, true, false, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.LineType ? C.LineType : "none") + (C.InBlock ? " in a block" : "") +
                 (C.Off ? " off" : "") + (C.Frozen ? " frozen" : ""));
    TSinks S;
    TkvDXFConverter* Doc = S.P->GetConverter();
    TkvDXFLayer* Y = NewLayer(Doc, "Y", 0);
    Y->SetVisible(!C.Off);
    Y->SetFrozen(C.Frozen);
    TkvDXFLine* Line = nullptr;
    TkvDXFEntity* OnY = nullptr;
    if (C.InBlock) {
      auto* B = static_cast<TkvDXFBlock*>(
          Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "B"));
      Line = AddChild(B, MakeEntity<TkvDXFLine>());
      Line->SetPoint1({40, 0, 0});
      Doc->Loads(Line);
      auto I = MakeEntity<TkvDXFInsert>();
      I->SetBlock(B);
      OnY = S.Add(std::move(I));
    } else {
      auto L = MakeEntity<TkvDXFLine>();
      L->SetPoint1({40, 0, 0});
      Line = S.Add(std::move(L));
      OnY = Line;
    }
    OnY->SetLayer(Y);
    TkvDXFLineType* T = C.LineType ? Doc->LTypeByName(C.LineType) : nullptr;
    if (C.LineType && !T) T = NewLineType(Doc, C.LineType, {});
    Line->SetLineType(T);
    ASSERT_EQ(Line->GetLineType() != nullptr, C.LineType != nullptr);
    S.Draw();
    EXPECT_EQ(S.Sent() > 0, C.Drawn);
  }
}
