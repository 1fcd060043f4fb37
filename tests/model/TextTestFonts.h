#pragma once
// Small SHX fonts with plain metrics for the text and MText tests, and a document that draws
// texts from them.
#include <string>
#include <vector>

#include "fonts/SHXFontList.h"
#include "fonts/SHXTestFonts.h"
#include "model/DocTestSupport.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"

namespace texttest {

// Above 4, below 1. In "txtest", "A" is a box 2 wide and 4 high drawn as up, right, pen-up
// down: an advance of 2 per letter; "H" is a half circle from (0, 0) to (2, 0) (bulge 1); "." is
// a single pen-down point. The shape file holds "TICK", a stroke up one unit. In "mtxtest" every
// printable ASCII character is such a box, and the space moves 2 with the pen up.
struct TFixtureFonts {
  std::string Folder, Shapes;
  TFixtureFonts() {
    using namespace shxtest;
    WriteFont("txtest.shx", NormSHX({{0, "TXTEST", {4, 1, 0}},
                                     {46, "", {0x01, 0x02, 0x00}},
                                     {65, "", {0x44, 0x20, 0x02, 0x4C, 0}},
                                     {72, "", {0x0C, 2, 0, 127, 0}}}));
    Shapes = WriteFont("txshapes.shx", NormSHX({{1, "TICK", {0x14, 0}}}));
    std::vector<ShapeDef> Box{{0, "MTXTEST", {4, 1, 0}}, {32, "", {0x02, 0x20, 0}}};
    for (uint16_t C = 33; C < 127; ++C)
      Box.push_back({C, "", {0x44, 0x20, 0x02, 0x4C, 0}});
    WriteFont("mtxtest.shx", NormSHX(Box));
    Folder = OutputDir();
  }
};

inline const TFixtureFonts& Fonts() {
  static TFixtureFonts F;
  return F;
}

// A document drawing SHX texts from the fixture fonts.
struct TTextDoc {
  TDocPtr Doc = NewDoc();
  explicit TTextDoc(bool AUseSHX = true) {
    Doc->SetUseSHXFonts(AUseSHX);
    Doc->GetSHXFonts()->SearchPath().insert(Doc->GetSHXFonts()->SearchPath().begin(),
                                            Fonts().Folder + "/");
  }
  TkvDXFStyle* Style(const std::string& AName, const std::string& APrimary, int32_t AFlags = 0) {
    auto* S = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName(AName));
    S->SetPrimaryFont(APrimary);
    S->SetFlags(AFlags);
    Doc->Loads(S);
    return S;
  }
  TkvEntityPtr<TkvDXFText> Text(const std::string& AText, TkvDXFStyle* AStyle, double AHeight) {
    auto T = MakeEntity<TkvDXFText>();
    T->SetStyle(AStyle);
    T->SetHeight(AHeight);
    T->SetText(AText);
    return T;
  }
};

} // namespace texttest
