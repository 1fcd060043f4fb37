// The DWG files that have a DXF twin, drawn in the frames of their twins' reference pictures and
// compared by their ink (intersection over union at a tolerance of one pixel) with the reference
// (a peer's drawing of the twin) and with our drawing of the twin. The pictures and both measures
// go to the test output folder (dwg_render/NAME.png, NAME.dxf.png, iou.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "DWGTestSupport.h"
#include "RenderFrameSupport.h"
#include "TestSupportInk.h"
#include "readers/cad/dxf/DXFImage.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgrender_corpus_test {

namespace {

// The floors: the values measured when a row was last raised, less 0.02. Why a file stays below
// 0.9 against its reference is told in the closing note of the drawing test.
struct TDWGRenderRow {
  const char* Name;
  double MinReference, MinTwin;
};
const TDWGRenderRow cDWGRenderRows[] = {
    {"2007_Arc", 0.966, 0.98},     {"2007_Line", 0.98, 0.98},     {"2007_Text", 0.483, 0.98},
    {"example_2000", 0.413, 0.98}, {"example_2004", 0.413, 0.98}, {"example_2007", 0.413, 0.98},
    {"example_2010", 0.413, 0.98}, {"example_2013", 0.413, 0.98}, {"example_r13", 0.413, 0.98},
    {"example_r14", 0.413, 0.98},  {"r9_entities", 0.888, 0.969}, {"r11_entities-2d", 0.902, 0.98},
    {"sample_2000", 0.757, 0.98},
};

std::string DWGVersionText(const std::filesystem::path& AFile) {
  const std::vector<uint8_t> B = kvtest::ReadFileBytes(AFile);
  return std::string(B.begin(), B.begin() + std::min<size_t>(6, B.size()));
}

} // namespace

TEST(DWGRenderCorpus, TwinsDrawLikeTheirReferences) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dwg_render";
  std::filesystem::create_directories(Out);
  std::ofstream Report(Out / "iou.txt");
  std::set<std::string> Rows;
  for (const TDWGRenderRow& R : cDWGRenderRows) {
    SCOPED_TRACE(R.Name);
    Rows.insert(R.Name);
    kvtest::TFrame F;
    ASSERT_TRUE(
        kvtest::ReadFrame(kvtest::CorpusFile(std::string("ref/dxf/") + R.Name + ".json"), F));
    const auto DWG = kvtest::DrawInFrame<TkvDWGImage>(
        kvtest::CorpusFile(std::string("dwg/") + R.Name + ".dwg"), F);
    const auto DXF = kvtest::DrawInFrame<TkvCADdxfImage>(
        kvtest::CorpusFile(std::string("dwg/") + R.Name + ".dxf"), F);
    const auto Ref =
        kvtest::LoadReference(kvtest::CorpusFile(std::string("ref/dxf/") + R.Name + ".png"));
    ASSERT_EQ(Ref->GetWidth(), F.Width);
    ASSERT_EQ(Ref->GetHeight(), F.Height);
    EXPECT_TRUE(DWG->SaveToPngFile((Out / (std::string(R.Name) + ".png")).string()));
    EXPECT_TRUE(DXF->SaveToPngFile((Out / (std::string(R.Name) + ".dxf.png")).string()));
    const kvtest::TInkScore A = kvtest::InkIoU(*DWG, *Ref, 1), B = kvtest::InkIoU(*DWG, *DXF, 1);
    char Line[200];
    std::snprintf(Line, sizeof(Line),
                  "%-18s reference iou %.4f (p %.4f r %.4f)  twin iou %.4f (p %.4f r %.4f)\n",
                  R.Name, A.IoU, A.Precision, A.Recall, B.IoU, B.Precision, B.Recall);
    Report << Line;
    EXPECT_GE(A.IoU, R.MinReference) << Line;
    EXPECT_GE(B.IoU, R.MinTwin) << Line;
  }
  // Every DWG of a version the reader opens whose twin has a reference has its row.
  for (const auto& File : kvtest::CorpusFiles("dwg", {".dwg"})) {
    const std::string Name = File.stem().string();
    if (!std::filesystem::exists(kvtest::CorpusRoot() / "ref/dxf" / (Name + ".json"))) continue;
    if (DWGVersionText(File) > "AC1027") continue;
    EXPECT_TRUE(Rows.count(Name)) << Name << " has a twin with a reference but no row";
  }
}

} // namespace dwgrender_corpus_test
