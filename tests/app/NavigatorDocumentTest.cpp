// The control and drawing documents.
#include <gtest/gtest.h>

#include <memory>

#include "NavigatorTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"

using namespace kvtest;

namespace {

// Ends ownership through Release instead of delete, which is why the documents here need their own
// unique_ptr type.
struct TDocReleaser {
  void operator()(TkvDXFConverter* C) const {
    if (C) C->Release();
  }
};
using TDocPtr = std::unique_ptr<TkvDXFConverter, TDocReleaser>;

class TWalkingNavigator : public TkvDrawingNavigator {
public:
  explicit TWalkingNavigator(QWidget* AParent) : TkvDrawingNavigator(AParent) {}
  int Visits = 0, Finishes = 0;

protected:
  // Returning 0 lets the walk go on: the test below gets a visit for each of its three lines.
  int32_t IterateProc(TkvDXFEntity*) override {
    ++Visits;
    return 0;
  }
  int32_t IterateFinishProc(TkvDXFEntity*) override {
    ++Finishes;
    return 0;
  }
};

} // namespace

TEST(NavigatorDocument, LoadFromConverterWalksModelSpaceOnce) {
  TDocPtr Doc(TkvDXFConverter::New());
  for (int i = 0; i < 3; ++i) {
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint1({double(i), 1, 0});
    ASSERT_NE(AddChild(Doc->GetModelSpaceBlock(), std::move(L)), nullptr);
  }
  // Declared after Doc, so it is destroyed first and the document outlives the control showing it.
  std::unique_ptr<TWalkingNavigator> N(TkvDrawingNavigator::Create<TWalkingNavigator>());
  EXPECT_FALSE(N->GetLoadedFromConverter());
  N->LoadFromConverter(Doc.get(), nullptr);
  // Three lines, one visit each; a second walk would make it 6.
  EXPECT_EQ(N->Visits, 3);
  EXPECT_TRUE(N->GetLoadedFromConverter());
  EXPECT_TRUE(Doc->GetAutoInsert());
  EXPECT_EQ(Doc->GetParams(), nullptr);
  EXPECT_EQ(N->GetIterateParam()->Matrix, IdentityMatrix);
  // Clearing resets the flag even though Doc still holds the document.
  N->Clear();
  EXPECT_FALSE(N->GetLoadedFromConverter());
}
