#include <gtest/gtest.h>

#include "fonts/SHXFontList.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/kvEntitySupportLineTypes.h"
#include "model/kvEntitySupportShapes.h"

namespace {

struct DocGuard {
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  ~DocGuard() { Doc->Release(); }
};

} // namespace

TEST(EntitySupportLineTypes, PrefixedAndIdempotent) {
  DocGuard g;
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
  EXPECT_EQ(g.Doc->LTypeByName("CGM CENTER"), center);
}

TEST(EntitySupportLineTypes, ShapesFolderOnTheDocumentSearchPath) {
  DocGuard g;
  AddPredefinedLineTypes(g.Doc, "", true, false);
  const auto& paths = g.Doc->GetSHXFonts()->GetSearchPath();
  EXPECT_NE(std::find(paths.begin(), paths.end(), GetEngineShapesFolder()), paths.end());
  EXPECT_NE(g.Doc->LTypeByName("ISO dash"), nullptr);
}
