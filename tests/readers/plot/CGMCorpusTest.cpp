// The corpus CGMs: loaded, counted against their elements, and drawn 1024 pixels on the long side
// of their extents; the pictures go to the test output folder (cgm_render/NAME.png) to be looked
// at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "CGMTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/MText.h"
#include "model/entities/Solid.h"
#include "model/entities/Text.h"
#include "platform/DC.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

int CountInk(const TDC& C, TColor ABackground) {
  int N = 0;
  for (int32_t Y = 0; Y < C.GetHeight(); ++Y)
    for (int32_t X = 0; X < C.GetWidth(); ++X)
      if ((C.GetPixel(X, Y) & 0xFFFFFF) != ABackground) ++N;
  return N;
}

} // namespace

namespace {

struct TCounts {
  int OpenPolylines = 0, ClosedPolylines = 0, Ellipses = 0, Arcs = 0, Circles = 0, Texts = 0;
};

void CountEntities(TkvDXFEntity* ABlock, TCounts& C, int ADepth = 0) {
  for (int32_t I = 0; ABlock && ADepth < 16 && I < ABlock->GetCount(); ++I) {
    TkvDXFEntity* E = ABlock->GetEntity(I);
    if (auto* Ins = EntityCast<TkvDXFInsert>(E))
      CountEntities(Ins->GetBlock(), C, ADepth + 1);
    else if (auto* P = EntityCast<TkvDXFLWPolyline>(E))
      ++(P->GetClosed() ? C.ClosedPolylines : C.OpenPolylines);
    else if (EntityCast<TkvDXFEllipse>(E))
      ++C.Ellipses;
    else if (EntityCast<TkvDXFArc>(E))
      ++C.Arcs;
    else if (EntityCast<TkvDXFCircle>(E))
      ++C.Circles;
    else if (EntityCast<TkvDXFText>(E) || EntityCast<TkvDXFMText>(E))
      ++C.Texts;
  }
}

} // namespace

// Every corpus file loads once: its picture body with the background, the colour table and the
// line types, entity counts that follow the file's elements (counted by the tests' own walker),
// and a drawing with ink.
TEST(CGMCorpus, EveryFileLoadsCountsAndDraws) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "cgm_render";
  std::filesystem::create_directories(Out);
  for (const auto& File : kvtest::CorpusFiles("cgm", {".cgm"})) {
    SCOPED_TRACE(File.filename().string());
    std::ifstream In(File, std::ios::binary);
    const cgmtest::TWalk W =
        cgmtest::WalkElements(cgmtest::TBytes(std::istreambuf_iterator<char>(In), {}));
    const auto N = [&W](int AId) {
      auto It = W.Counts.find({4, AId});
      return It == W.Counts.end() ? 0 : It->second;
    };
    auto P = NewCADImage<TkvCGMImage>();
    P->LoadFromFile(File.string());
    EXPECT_FALSE(P->GetError()) << P->GetErrorMessage();
    TkvDXFConverter* Doc = P->GetConverter();
    TkvDXFBlock* Model = Doc->GetLayout(0)->GetPaperSpaceBlock();
    ASSERT_TRUE(Model && Model->GetCount() > 0);
    auto* Body = EntityCast<TkvCADClipInsert>(Model->GetEntity(0));
    ASSERT_TRUE(Body && Body->GetBlock());
    EXPECT_TRUE(EntityCast<TkvDXFSolid>(Body->GetBlock()->GetEntity(0)));
    EXPECT_GE(P->GetLastState()->TableColor().size(), 1u);
    EXPECT_TRUE(Doc->LTypeByName("CGM ISO dash"));

    TCounts C;
    CountEntities(Model, C);
    EXPECT_EQ(C.ClosedPolylines, N(7) + N(11));       // POLYGON, RECTANGLE
    EXPECT_EQ(C.Ellipses, N(17) + N(18) + N(19));     // ELLIPSE and its arcs
    EXPECT_EQ(C.Arcs, N(13) + N(14) + N(15) + N(16)); // circular arcs
    EXPECT_EQ(C.Circles, N(12));                      // CIRCLE
    EXPECT_EQ(C.Texts, N(4) + N(5));                  // TEXT, RESTRICTED TEXT
    // POLYLINE and POLYBEZIER, and at least one part of each POLYGON SET.
    if (N(8) == 0)
      EXPECT_EQ(C.OpenPolylines, N(1) + N(26));
    else
      EXPECT_GE(C.OpenPolylines, N(1) + N(26) + N(8));

    P->SetCurrentLayout(Doc->GetLayout(0));
    // Ink: what differs from the picture body's background.
    const TColor Background = ColorCADToColor(Body->GetColorCAD()) & 0xFFFFFF;
    P->SetBackgroundColor(Background);
    P->SetDefaultColor(0);
    P->SetCustomDraw(false);
    const TFRect E = P->GetPureExtents();
    ASSERT_GT(E.Right, E.Left);
    ASSERT_GT(E.Top, E.Bottom);
    const double S = 1024 / std::max(E.Right - E.Left, E.Top - E.Bottom);
    const int32_t Wd = std::max(1, int32_t(std::ceil((E.Right - E.Left) * S)));
    const int32_t Ht = std::max(1, int32_t(std::ceil((E.Top - E.Bottom) * S)));
    TFMatrix M = MakeScaleMatrix(S, -S, S);
    M = MultiplyMatrices(MakeTranslationMatrix(-E.Left, -E.Top, 0), M);
    P->SetDrawMatrix(M);
    auto Canvas = std::make_unique<TDC>(Wd, Ht);
    Canvas->FillRect({0, 0, Wd, Ht}, TBrushSpec::Solid(Background));
    P->Draw(*Canvas, {0, 0, Wd, Ht});
    EXPECT_TRUE(Canvas->SaveToPngFile((Out / (File.stem().string() + ".png")).string()));
    EXPECT_GT(CountInk(*Canvas, Background), 0);
  }
}
