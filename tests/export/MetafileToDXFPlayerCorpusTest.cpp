// Every corpus drawing with a reference frame, drawn by the renderer into a metafile and played
// by the converter's player: the figures, drawn back, show what the platform's metafile player
// draws of the same metafile, and so does the DXF file the converter writes of them, read back by
// our reader; python3-ezdxf reads and audits every such file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>

#include "MetafileToDXFTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "export/MetafileToDXF.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/cad/dxf/DXFImage.h"

TEST(DXFExportPlayerCorpus, PlayedFiguresDrawWhatTheMetafileDraws) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "emf_dxf";
  std::filesystem::create_directories(Out);
  std::vector<std::filesystem::path> Files = kvtest::CorpusDXFFiles();
  int Compared = 0;
  std::vector<std::string> Written;
  const TDeviceMetrics Screen = GetScreenMetrics();
  std::ofstream Scores(Out / "iou.txt");
  for (const auto& File : Files) {
    const std::string Name = File.stem().string();
    int32_t W = 0, H = 0;
    const auto Json = kvtest::CorpusRoot() / "ref" / "dxf" / (Name + ".json");
    if (!std::filesystem::exists(Json) || !kvtest::ReadFrameSize(Json, W, H)) continue;
    SCOPED_TRACE(Name);
    auto Picture = NewCADImage<TkvCADdxfImage>();
    try {
      Picture->LoadFromFile(File.string());
    } catch (const std::exception&) {
      // broken files keep what was read
    }
    Picture->SetCurrentLayout(Picture->GetConverter()->GetLayout(0));
    Picture->SetIsShowLineWeight(false);
    Picture->SetTTFMode(ttfPolyPolygon);
    std::unique_ptr<TMetafile> M = Picture->ExportToMetafile(
        RoundToInt(W * Screen.MmPerPixelX() * 100), RoundToInt(H * Screen.MmPerPixelY() * 100));
    ASSERT_TRUE(M);
    TDC Ref(W, H);
    Ref.SetAntialias(false);
    PlayEnhMetafile(Ref, M->GetData(), {0, 0, W, H});
    TkvDXFExport X;
    X.LoadFromMetafile(*M);
    TDC Ours(W, H);
    Ours.SetAntialias(false);
    kvtest::DrawFigures(X, Ours);
    const kvtest::TInkScore Score = kvtest::InkIoU(Ours, Ref, 1);
    // A polygon filled with a brush of its pen's colour becomes the fill alone, without the
    // pen's one-pixel edge: the glyphs of a page of texts a few pixels high are mostly that edge.
    const double Floor = Name == "mtext_complex_inline_codes" ? 0.85 : 0.95;
    EXPECT_GE(Score.IoU, Floor) << "precision " << Score.Precision << " recall " << Score.Recall
                                << " ink " << Score.OursInk << "/" << Score.RefInk << " figures "
                                << X.Figures().size();
    // That edge is all the figures lack: given back, every drawing is the metafile's.
    TDC Edged(W, H);
    Edged.SetAntialias(false);
    kvtest::DrawFigures(X, Edged, true);
    const kvtest::TInkScore EdgedScore = kvtest::InkIoU(Edged, Ref, 1);
    EXPECT_GE(EdgedScore.IoU, 0.995) << "figures with the fills' edges: precision "
                                     << EdgedScore.Precision << " recall " << EdgedScore.Recall;
    // The figures saved as a DXF file, read back by our reader and drawn in the same frame (the
    // figures' Y runs up from the top edge), show what the metafile shows.
    const std::filesystem::path Dxf = Out / (Name + ".dxf");
    X.SaveToFile(Dxf.string());
    Written.push_back(Dxf.string());
    kvtest::TFrame Frame;
    Frame.XMin = 0;
    Frame.XMax = W;
    Frame.YMin = -H;
    Frame.YMax = 0;
    Frame.Width = W;
    Frame.Height = H;
    std::unique_ptr<TDC> Back = kvtest::DrawInFrame<TkvCADdxfImage>(Dxf, Frame);
    const kvtest::TInkScore BackScore = kvtest::InkIoU(*Back, Ref, 1);
    // Our reader and renderer draw the written file as the figures drew themselves; the small
    // rest is where a fill's edge runs through pixel centres, which the two fills settle apart.
    const kvtest::TInkScore AsFigures = kvtest::InkIoU(*Back, Ours, 1);
    EXPECT_GE(AsFigures.IoU, 0.95) << "read back against the figures: precision "
                                   << AsFigures.Precision << " recall " << AsFigures.Recall;
    // The page of tiny turned texts loses the pen's edge of its glyphs (above); what is left of
    // them are slivers whose edges run through pixel centres, where the renderer's region fill
    // and the device context's polygon fill settle ties apart.
    const double BackFloor = Name == "mtext_complex_inline_codes" ? 0.82 : 0.95;
    EXPECT_GE(BackScore.IoU, BackFloor)
        << "read back: precision " << BackScore.Precision << " recall " << BackScore.Recall;
    char Line[200];
    std::snprintf(Line, sizeof Line,
                  "%-32s figures %.4f  with edges %.4f  read back %.4f (precision %.4f recall "
                  "%.4f)  as figures %.4f\n",
                  Name.c_str(), Score.IoU, EdgedScore.IoU, BackScore.IoU, BackScore.Precision,
                  BackScore.Recall, AsFigures.IoU);
    Scores << Line;
    if (Score.IoU < Floor || EdgedScore.IoU < 0.995 || BackScore.IoU < BackFloor ||
        AsFigures.IoU < 0.95) {
      EXPECT_TRUE(Ours.SaveToPngFile((Out / (Name + "_figures.png")).string()));
      EXPECT_TRUE(Ref.SaveToPngFile((Out / (Name + "_emf.png")).string()));
      EXPECT_TRUE(Back->SaveToPngFile((Out / (Name + "_dxf.png")).string()));
      M->SaveToFile((Out / (Name + ".emf")).string());
    }
    ++Compared;
  }
  EXPECT_GT(Compared, 30);

  // The peer reads every written file and its auditor finds no error.
  const std::vector<std::string> Report = kvtest::DXFPeerCheck(Written);
  for (const std::string& Line : Report) {
    EXPECT_NE(Line.find("\"mode\": \"readfile\""), std::string::npos) << Line;
    EXPECT_NE(Line.find("\"errors\": []"), std::string::npos) << Line;
  }
  EXPECT_EQ(Report.size(), Written.size());
}
