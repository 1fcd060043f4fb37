/*
 * Checks that a document's image-frame and wipeout settings live in two named entities of its
 * objects section, made on demand. Getters fall back to defaults while the entities are absent,
 * and the first setter call adds the one it needs. The tests look past the document's accessors at
 * the stored entities.
 */
#include "DocTestSupport.h"
#include "model/DXFContainers.h"
#include "model/entities/CADVariables.h"

#include <gtest/gtest.h>

namespace {

// Null both when no entry has the name and when the entry is of another class.
TkvCADWipeoutVariables* Variables(TkvDXFConverter& C, const char* AName) {
  return dynamic_cast<TkvCADWipeoutVariables*>(C.GetSection(csObjects)->FindEntByName(AName));
}

} // namespace

TEST(DocumentVariables, FrameSettingsWithoutTheirObjects) {
  TDocPtr C = NewDoc();
  EXPECT_TRUE(C->GetDisplayImageFrame());
  EXPECT_FALSE(C->GetHideWipeouts());
  // Reading creates nothing.
  EXPECT_EQ(Variables(*C, "RASTERVARIABLES"), nullptr);
  EXPECT_EQ(Variables(*C, "WIPEOUTVARIABLES"), nullptr);
}

TEST(DocumentVariables, WritingCreatesTheObjectOnce) {
  TDocPtr C = NewDoc();
  C->SetHideWipeouts(true);
  TkvCADWipeoutVariables* W = Variables(*C, "WIPEOUTVARIABLES");
  ASSERT_NE(W, nullptr);
  // Stored inverted: hiding wipeouts means their frame is not displayed.
  EXPECT_FALSE(W->GetDisplayImageFrame());
  EXPECT_TRUE(C->GetHideWipeouts());
  // Counted after the first write, so an equal count later shows the second write reused the
  // entity.
  const int32_t Count = C->GetSection(csObjects)->GetCount();
  C->SetHideWipeouts(false);
  EXPECT_EQ(C->GetSection(csObjects)->GetCount(), Count);
  EXPECT_FALSE(C->GetHideWipeouts());
  EXPECT_TRUE(W->GetDisplayImageFrame());

  C->SetDisplayImageFrame(false);
  auto* R = dynamic_cast<TkvCADRasterVariables*>(Variables(*C, "RASTERVARIABLES"));
  ASSERT_NE(R, nullptr);
  EXPECT_FALSE(C->GetDisplayImageFrame());
  EXPECT_FALSE(R->GetImageDisplayQuality());
  EXPECT_EQ(R->GetUnitsForInsertingImages(), 0);
  // The two settings live in different objects.
  EXPECT_FALSE(C->GetHideWipeouts());
}

TEST(DocumentVariables, FreshObjectsDisplayFrames) {
  TkvEntityPtr<TkvCADRasterVariables> R(NewEntity<TkvCADRasterVariables>());
  EXPECT_EQ(R->GetName(), "RASTERVARIABLES");
  EXPECT_TRUE(R->GetDisplayImageFrame());
  TkvEntityPtr<TkvCADWipeoutVariables> W(NewEntity<TkvCADWipeoutVariables>());
  EXPECT_EQ(W->GetName(), "WIPEOUTVARIABLES");
  EXPECT_TRUE(W->GetDisplayImageFrame());
}
