/*
 * Checks that AddPredefinedLineTypes fills a document with line types, that repeating the call
 * changes nothing, and that shape based types get the style and font path they need. Each test
 * makes its own document, calls the function with a prefix and two flags, and looks the results up
 * by name. Shape elements lead from the line type through its lines to a text style, which is
 * followed to its font. The last test covers that style class alone, from defaults through loading
 * to copying.
 */
#include <gtest/gtest.h>

#include "fonts/SHXFontList.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/kvEntitySupportLineTypes.h"
#include "model/kvEntitySupportShapes.h"

namespace {

// Releases the document also when a failed ASSERT leaves the test early. A copy would release the
// same document twice.
struct DocGuard {
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  ~DocGuard() { Doc->Release(); }
};

} // namespace

TEST(EntitySupportLineTypes, PrefixedAndIdempotent) {
  DocGuard g;
  // The prefix becomes part of the name as given, including its trailing space, which is why plain
  // CENTER is not found afterwards.
  AddPredefinedLineTypes(g.Doc, "CGM ", false, true);
  TkvDXFLineType* center = g.Doc->LTypeByName("CGM CENTER");
  ASSERT_NE(center, nullptr);
  for (const char* name :
       {"CGM CONTINUOUS", "CGM ISO dash", "CGM ISO dot", "CGM ISO dash dot",
        "CGM ISO dash double-dot", "CGM ISO dash triple-dot", "CGM ISO dash long gaps"})
    EXPECT_NE(g.Doc->LTypeByName(name), nullptr) << name;
  EXPECT_EQ(g.Doc->LTypeByName("CENTER"), nullptr);
  const int32_t count = g.Doc->GetCount(csLTypes);
  AddPredefinedLineTypes(g.Doc, "CGM ", false, true);
  EXPECT_EQ(g.Doc->GetCount(csLTypes), count);
  // The same pointer shows that the existing type was kept; replacing it would leave the count
  // equal but break references to it.
  EXPECT_EQ(g.Doc->LTypeByName("CGM CENTER"), center);
}

TEST(EntitySupportLineTypes, ShapesFolderOnTheDocumentSearchPath) {
  DocGuard g;
  AddPredefinedLineTypes(g.Doc, "", true, false);
  const auto& paths = g.Doc->GetSHXFonts()->GetSearchPath();
  // Shape line types need their font file, so asking for them puts the engine's shapes folder on
  // this document's search path.
  EXPECT_NE(std::find(paths.begin(), paths.end(), GetEngineShapesFolder()), paths.end());
  EXPECT_NE(g.Doc->LTypeByName("ISO dash"), nullptr);
}

#include "model/entities/TextStyle.h"
#include "model/kvLines.h"

TEST(EntitySupportLineTypes, ShapeTypesUseTheEngineShapeStyleOnce) {
  kvLinesInitialize();
  DocGuard g;
  AddPredefinedLineTypes(g.Doc, "X ", true, false);
  // Shape types carry no prefix.
  TkvDXFLineType* beton = g.Doc->LTypeByName("BETON");
  ASSERT_NE(beton, nullptr);
  EXPECT_EQ(g.Doc->LTypeByName("X BETON"), nullptr);
  for (const char* name :
       {"DEREV", "ELcable", "VELcable", "TFcable", "KAMEN", "KAMDER", "KAMSET", "KOLPROV", "MET",
        "METSET", "OTKOS", "SETKA", "OBR", "STRELA", "STRELA10", "LVoltageTL", "HVoltageTL",
        "From start to end", "From end to start"})
    EXPECT_NE(g.Doc->LTypeByName(name), nullptr) << name;

  // D 120; S 2 (-18.05, -10, 5, 0, -0.01); D -0.1, lengths scaled by 0.03, rotation not.
  TkvLines* lines = beton->GetLines();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->ElementsCount(), 3);
  // Each length is multiplied by 0.03: the dash 120 becomes 3.6, the Y offset -10 becomes -0.3,
  // the shape size 5 becomes 0.15 and the advance -0.01 becomes -0.0003.
  EXPECT_NEAR(lines->GetElement(0)->Dash, 3.6, 1e-12);
  const TkvLTypeElement* shape = lines->GetElement(1);
  EXPECT_EQ(shape->ComplexType, 4);
  EXPECT_EQ(shape->ShapeNumber, 2);
  EXPECT_NEAR(shape->XOffset, -18.05 * 0.03, 1e-12);
  EXPECT_NEAR(shape->YOffset, -0.3, 1e-12);
  EXPECT_NEAR(shape->Scale, 0.15, 1e-12);
  EXPECT_NEAR(shape->Dash, -0.0003, 1e-12);
  // An angle must not be scaled with the lengths: 264 stays 264, where scaling would give 7.92.
  EXPECT_NEAR(g.Doc->LTypeByName("ELcable")->GetLines()->GetElement(3)->Rotation, 264, 1e-12);

  auto* style = dynamic_cast<TkvDXFStyle*>(shape->Style);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetPrimaryFont(), "kvShapes.shx");
  // Bit 1 of the DXF style flags marks an entry that loads a shape file and is not a text style.
  EXPECT_EQ(style->GetFlags() & 1, 1);
  EXPECT_NE(style->GetSHXStyle(), nullptr);
  EXPECT_EQ(style->GetSHXStyle()->Name, "");

  // A second call adds neither line types nor a second shape style.
  const int32_t ltypes = g.Doc->GetCount(csLTypes);
  const int32_t styles = g.Doc->GetCount(csStyles);
  AddPredefinedLineTypes(g.Doc, "X ", true, false);
  EXPECT_EQ(g.Doc->GetCount(csLTypes), ltypes);
  EXPECT_EQ(g.Doc->GetCount(csStyles), styles);
  EXPECT_EQ(g.Doc->LTypeByName("BETON"), beton);
}

TEST(EntitySupportLineTypes, TextStyleDefaultsAndLoad) {
  DocGuard g;
  TkvEntityPtr<TkvDXFStyle> s(NewEntity<TkvDXFStyle>());
  EXPECT_EQ(s->GetName(), "STANDARD");
  EXPECT_EQ(s->GetPrimaryFont(), "txt");
  EXPECT_FLOAT_EQ(s->GetLastHeightUsed(), 2.5f);
  // An empty font and a width factor of 0 cannot be drawn with; loading replaces them by the
  // default font and by 1.
  s->SetPrimaryFont("");
  s->SetWidthFactor(0);
  s->SetBackward(true);
  s->SetFlags(TkvDXFStyle::cFlagVertical);
  g.Doc->Loads(s.get());
  EXPECT_FLOAT_EQ(s->GetWidthFactor(), 1);
  EXPECT_EQ(s->GetPrimaryFont(), SHXDefaultFont);
  ASSERT_NE(s->GetSHXStyle(), nullptr);
  EXPECT_EQ(s->GetSHXStyle()->Name, "STANDARD");
  EXPECT_TRUE(s->GetSHXStyle()->Backwards);
  EXPECT_TRUE(s->GetSHXStyle()->Vertical);
  TkvEntityPtr<TkvDXFStyle> copy(NewEntity<TkvDXFStyle>());
  copy->AssignEntity(s.get());
  EXPECT_EQ(copy->GetPrimaryFont(), SHXDefaultFont);
  EXPECT_TRUE(copy->GetBackward());
  // Copying takes over the fields but not the SHX style, which the source got from loading; the
  // copy has none until it is loaded itself.
  EXPECT_EQ(copy->GetSHXStyle(), nullptr);
}
