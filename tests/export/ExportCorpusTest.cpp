// Every corpus DXF (and every DXF twin of a DWG file) through the recording exporter: every
// layout begins and ends, and the model layout drawn back from the recorded primitives shows
// what our own raster drawing of it shows.
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Streams.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

std::unique_ptr<TkvCADImage> Open(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  return P;
}

} // namespace

// One load per file: first every layout through the recording exporter, then the model layout
// in the frame of its reference picture, where there is one.
TEST(ExportCorpus, EveryLayoutBeginsAndEndsAndTheHooksCarryTheModel) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "export_corpus";
  std::filesystem::create_directories(Out);
  int Compared = 0;
  for (const auto& File : kvtest::CorpusDXFFiles()) {
    const std::string Name = File.stem().string();
    SCOPED_TRACE(Name);
    auto P = Open(File);
    TkvDXFConverter* Doc = P->GetConverter();
    {
      auto E = NewExport<TRecordingExport>(P.get());
      E->SetLayoutExportMode(lemAllPaperSpaces);
      E->SetXSize(256);
      const int32_t Layouts = Doc->GetLayoutsCount();
      ASSERT_GT(Layouts, 0);
      TMemoryStream S;
      E->SaveToStream(S);
      EXPECT_EQ(E->GetLayoutsExportCount(), Layouts);
      std::vector<std::string> Frames;
      for (const std::string& L : E->Lines)
        if (L.rfind("begin ", 0) == 0 || L.rfind("end ", 0) == 0) Frames.push_back(L);
      ASSERT_EQ(Frames.size(), size_t(2 * Layouts));
      for (int32_t I = 0; I < Layouts; ++I) {
        EXPECT_EQ(Frames[size_t(2 * I)], "begin " + std::to_string(I));
        EXPECT_EQ(Frames[size_t(2 * I + 1)], "end " + std::to_string(I));
      }
      EXPECT_EQ(E->WrongAdapter, 0);
    }

    const auto Json = kvtest::CorpusRoot() / "ref" / "dxf" / (Name + ".json");
    kvtest::TFrame F;
    if (!std::filesystem::exists(Json) || !kvtest::ReadFrameSize(Json, F.Width, F.Height)) continue;
    P->SetCurrentLayout(Doc->GetLayout(0));
    P->SetIsShowLineWeight(false);
    P->SetTTFMode(ttfPolyPolygon);
    auto E = NewExport<TRecordingExport>(P.get());
    E->SetLayoutExportMode(lemModel);
    E->SetIsShowLineWeight(false);
    E->SetXSize(std::max(F.Width, F.Height));
    TRect R;
    E->GetExportRect(R);
    ASSERT_GT(R.Right, 0);
    ASSERT_GT(R.Bottom, 0);
    TMemoryStream S;
    E->SaveToStream(S);
    TDC Back(R.Right, R.Bottom);
    Back.SetAntialias(false);
    E->DrawBack(Back, Doc->GetIsCrossoverMatrix());
    TDC Raster(R.Right, R.Bottom);
    Raster.SetAntialias(false);
    P->Draw(Raster, R);
    const kvtest::TInkScore Score = kvtest::InkIoU(Back, Raster, 1);
    if (Score.IoU < 0.9) {
      EXPECT_TRUE(Back.SaveToPngFile((Out / (Name + "_hooks.png")).string()));
      EXPECT_TRUE(Raster.SaveToPngFile((Out / (Name + "_raster.png")).string()));
    }
    EXPECT_GE(Score.IoU, 0.9) << "precision " << Score.Precision << " recall " << Score.Recall
                              << " ink " << Score.OursInk << "/" << Score.RefInk;
    ++Compared;
  }
  EXPECT_GT(Compared, 30);
}
