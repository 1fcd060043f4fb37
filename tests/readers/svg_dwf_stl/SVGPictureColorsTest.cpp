// The SVG picture's colours (black and white follow the picture's default and background
// colours) and which text matrices it takes as reversed.
#include <gtest/gtest.h>

#include <memory>

#include "SVGTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "render/CADImageTypes.h"

namespace {

// Checks which colour the picture gives an entity, and when it takes text as reversed. The colour
// checks set the picture's background, default colour and draw mode first, then ask for an
// entity's colour with or without an insert. The matrix checks need only a picture, with no file
// loaded.
TkvColorCAD Rgb(TColor C) {
  TkvColorCAD R;
  MakeColorCAD(acRGBColor, C, R);
  return R;
}

// An index says where the colour comes from: the tests expect 0, 7 and 256 all to count as no
// colour of the entity's own.
TkvColorCAD Index(uint32_t I) {
  TkvColorCAD R;
  MakeColorCAD(acIndexColor, I, R);
  return R;
}

} // namespace

TEST(SVGPictureColors, BlackAndWhiteFollowThePicture) {
  // TColor keeps red in the low byte and blue in the third, so 0x400000 is a dark blue. Neither
  // Navy nor Yellow is black or white, so a colour passed through unreplaced fails the check.
  constexpr TColor Navy = 0x400000, Yellow = 0x00FFFF, Red = 0x0000FF, Green = 0x00FF00;
  struct {
    const char* Name;
    TkvColorCAD Own;
    const TkvColorCAD* InsertColor; // nullptr: drawn outside any insert
    TkvDXFDrawMode Mode;
    TColor Want;
  } Rows[] = {
      {"black is the default colour", Rgb(0), nullptr, dmNormal, Yellow},
      {"white is the background", Rgb(0xFFFFFF), nullptr, dmNormal, Navy},
      {"a colour stays", Rgb(Red), nullptr, dmNormal, Red},
      {"half-transparent black keeps its transparency", Rgb(0x80000000), nullptr, dmNormal,
       0x80000000 | Yellow},
      {"black draw mode: colours are the default", Rgb(Red), nullptr, dmBlack, Yellow},
      {"black draw mode: white stays the background", Rgb(0xFFFFFF), nullptr, dmBlack, Navy},
      {"no colour of its own and no insert: black", Index(7), nullptr, dmNormal, Yellow},
      {"by block without insert: black", Index(0), nullptr, dmNormal, Yellow},
  };
  auto P = NewCADImage<TkvSVGImage>();
  P->SetBackgroundColor(Navy);
  P->SetDefaultColor(Yellow);
  for (const auto& R : Rows) {
    // All rows share one picture, so each sets its mode before asking.
    P->SetDrawMode(R.Mode);
    auto L = MakeEntity<TkvDXFLine>();
    L->SetColorCAD(R.Own);
    EXPECT_EQ(P->GetEntityColor(L.get(), nullptr), R.Want) << R.Name;
  }
  // Keeps the insert checks below independent of the mode the last row left.
  P->SetDrawMode(dmNormal);
  // Without a colour of its own an entity takes its insert's, when that has one.
  auto L = MakeEntity<TkvDXFLine>();
  auto I = MakeEntity<TkvDXFInsert>();
  for (const TkvColorCAD& Own : {Index(7), Index(0), Index(256)}) {
    L->SetColorCAD(Own);
    I->SetColorCAD(Rgb(Green));
    EXPECT_EQ(P->GetEntityColor(L.get(), I.get()), Green) << Own.Color;
    // An inherited white is replaced as an own white is: 0xFFFFFF comes back as Navy.
    I->SetColorCAD(Rgb(0xFFFFFF));
    EXPECT_EQ(P->GetEntityColor(L.get(), I.get()), Navy) << Own.Color;
    I->SetColorCAD(Index(0)); // the insert has none either: black
    EXPECT_EQ(P->GetEntityColor(L.get(), I.get()), Yellow) << Own.Color;
  }
  L->SetColorCAD(Rgb(Red)); // an own colour wins over the insert's
  I->SetColorCAD(Rgb(Green));
  EXPECT_EQ(P->GetEntityColor(L.get(), I.get()), Red);
}

TEST(SVGPictureColors, OnlyTheMatrixReversesText) {
  TkvTextOrientation Plain, Flagged;
  Flagged.UpsideDown = true;
  Flagged.Backward = true;
  const TFMatrix ScreenY{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}}; // Y up to Y down
  struct {
    const char* Name;
    const TkvTextOrientation& Text;
    // The first three rows are the images of the X, Y and Z axes, the fourth the shift. The skewed
    // case sends Y to (0.5, -1): its determinant is -1, like ScreenY's, so the determinant's sign
    // alone could not tell them apart.
    TFMatrix Matrix;
    bool Reversed;
  } Rows[] = {
      {"plain on the screen", Plain, ScreenY, false},
      {"its own flags are not read", Flagged, ScreenY, false},
      {"X turned left", Plain, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}}, true},
      {"Y kept up on the device", Plain, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, true},
      {"skewed", Plain, {{1, 0, 0}, {0.5, -1, 0}, {0, 0, 1}, {0, 0, 0}}, true},
  };
  auto P = NewCADImage<TkvSVGImage>();
  for (const auto& R : Rows)
    EXPECT_EQ(P->IsTextReversed(R.Text, R.Matrix), R.Reversed) << R.Name;
}
