#include <gtest/gtest.h>

#include "DXFTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"

// The document's source (here a copy of the stream; a file's pages would be mapped) is gone
// before the load pass makes the geometry, so that the two never take memory at the same time;
// the entities read from it are whole.
TEST(DXFSourceLifetime, CopyOfTheFileIsFreedBeforeTheLoadPass) {
  auto Doc = NewDxfDoc();
  bool SourceAtEnd = true;
  Doc->AfterRead() = [&](void*) { SourceAtEnd = Doc->GetSource() != nullptr; };
  TStringStream S(DxfText({{0, "SECTION"},
                           {2, "ENTITIES"},
                           {0, "LINE"},
                           {8, "WALLS"},
                           {10, "1.5"},
                           {20, "2"},
                           {11, "7"},
                           {21, "-3"},
                           {0, "ENDSEC"},
                           {0, "EOF"}}));
  std::string Info;
  LoadDXFDocument(Doc.get(), S, Info);
  EXPECT_FALSE(SourceAtEnd);
  EXPECT_EQ(Doc->GetSource(), nullptr);
  EXPECT_EQ(Doc->Pos(), 0);
  ASSERT_EQ(Doc->GetModelSpaceBlock()->GetCount(), 1);
  auto* L = dynamic_cast<TkvDXFLine*>(Doc->GetModelSpaceBlock()->GetEntity(0));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetPoint().X, 1.5);
  EXPECT_EQ(L->GetPoint1().Y, -3);
  EXPECT_EQ(L->GetLayer()->GetName(), "WALLS");
}
