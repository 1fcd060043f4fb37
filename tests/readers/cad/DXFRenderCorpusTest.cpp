// The corpus drawings rendered in the frames of their reference pictures and compared with them
// by their ink: a drawing whose match falls below its floor has been drawn wrong. The pictures
// and the measures go to the test output folder (dxf_render/NAME.png, dxf_render/iou.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "RenderFrameSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "platform/PngImage.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

using kvtest::DrawInFrame;
using kvtest::LoadReference;
using kvtest::ReadFrame;
using kvtest::TFrame;

// The match of each drawing with its reference (ink intersection over union at a tolerance of
// one pixel) may not fall below these: the values measured when the row was last raised, less
// 0.02. Raise a row when a change draws its file closer to the reference.
const std::map<std::string, double> cFloors = {
    {"2007_Arc", 0.966},
    {"2007_Line", 0.98},
    {"2007_Text", 0.483},
    {"3dface", 0.75},
    {"AC1003_LINE_Example", 0.98},
    {"ASCII_R12", 0.864},
    {"POLI-ALL210_12", 0.747},
    {"R12_with_trash_beyond_EOF", 0.966},
    {"VP4", 0.786},
    {"acad_table_simple", 0.963},
    {"bin_dxf_r12", 0.98},
    {"bin_dxf_r13", 0.98},
    {"bin_dxf_r14", 0.98},
    {"bin_dxf_r2000", 0.258},
    {"caret_encoding", 0.451},
    {"colors", 0.915},
    {"dimension_in_block", 0.531},
    {"duplicate_handles", 0.613},
    {"empty_handles", 0.98},
    {"example_2000", 0.413},
    {"example_2004", 0.413},
    {"example_2007", 0.413},
    {"example_2010", 0.413},
    {"example_2013", 0.413},
    {"example_2018", 0.413},
    {"example_r12", 0.487},
    {"example_r13", 0.413},
    {"example_r14", 0.413},
    {"hatches_1", 0.98},
    {"mtext_complex_inline_codes", 0.443},
    {"multi_insert_with_attribs", 0.891},
    {"no_layouts", 0.98},
    {"r11_entities-2d", 0.902},
    {"r9_entities", 0.906},
    {"sample_2000", 0.757},
    {"sample_2018", 0.757},
    {"small_r13", 0.98},
    {"text", 0.83},
    {"text_alignments", 0.638},
    {"valid_lineweights", 0.871},
    {"wipeout_door", 0.378},
    {"xclip", 0.808},
};

// The DXF of a reference: in dxf/ or, for the twins of DWG files, in dwg/.
std::filesystem::path SourceOf(const std::string& AName) {
  for (const char* Folder : {"dxf", "dwg"})
    for (const char* Ext : {".dxf", ".DXF"}) {
      const std::filesystem::path P = kvtest::CorpusRoot() / Folder / (AName + Ext);
      if (std::filesystem::is_regular_file(P)) return P;
    }
  return {};
}

} // namespace

// The measure: ink off by a pixel meets at tolerance 1, also across the 64-pixel words of a
// row, and never wraps from one row's end to the next row's start.
TEST(DXFRenderCorpus, InkMatchMeasures) {
  auto Picture = [](int32_t AWidth, const std::vector<TPoint>& AInk) {
    auto C = std::make_unique<TDC>(AWidth, 3);
    for (const TPoint& P : AInk)
      C->SetPixel(P.X, P.Y, clBlack);
    return C;
  };
  struct TCase {
    const char* Name;
    int32_t Width;
    std::vector<TPoint> Ours, Ref;
    int32_t Tolerance;
    double IoU, Precision, Recall;
  } Cases[] = {
      {"a pixel off, tolerated", 3, {{1, 1}}, {{2, 2}}, 1, 1, 1, 1},
      {"a pixel off, exact", 3, {{1, 1}}, {{2, 1}}, 0, 0, 0, 0},
      {"both empty", 3, {}, {}, 1, 1, 1, 1},
      // Half of our ink is extra: P 1/2, R 1, IoU 1/2.
      {"extra ink", 3, {{1, 1}, {2, 1}}, {{1, 1}}, 0, 0.5, 0.5, 1},
      {"across words", 128, {{63, 1}, {127, 1}}, {{64, 0}}, 1, 0.5, 0.5, 1},
      {"across words leftwards", 128, {{64, 1}}, {{63, 2}}, 1, 1, 1, 1},
      {"no wrap at the row's end", 128, {{127, 0}}, {{0, 1}}, 1, 0, 0, 0},
      {"two pixels off at tolerance 2", 130, {{62, 0}}, {{64, 2}}, 2, 1, 1, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Ours = Picture(C.Width, C.Ours), Ref = Picture(C.Width, C.Ref);
    const kvtest::TInkScore M = kvtest::InkIoU(*Ours, *Ref, C.Tolerance);
    EXPECT_DOUBLE_EQ(M.IoU, C.IoU);
    EXPECT_DOUBLE_EQ(M.Precision, C.Precision);
    EXPECT_DOUBLE_EQ(M.Recall, C.Recall);
  }
  // Grey lighter than the threshold is no ink.
  auto Light = Picture(3, {}), Empty = Picture(3, {});
  Light->SetPixel(1, 1, RGB(220, 220, 220));
  EXPECT_EQ(kvtest::InkIoU(*Light, *Empty).OursInk, 0);
  Light->SetPixel(1, 1, RGB(255, 255, 214));
  EXPECT_EQ(kvtest::InkIoU(*Light, *Empty).OursInk, 1);
}

TEST(DXFRenderCorpus, ModelSpaceMatchesTheReferencePictures) {
  const auto Jsons = kvtest::CorpusFiles("ref/dxf", {".json"});
  ASSERT_FALSE(Jsons.empty());
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_render";
  std::filesystem::create_directories(Out);
  std::ofstream Report(Out / "iou.txt");
  std::set<std::string> Seen;
  for (const auto& J : Jsons) {
    const std::string Name = J.stem().string();
    SCOPED_TRACE(Name);
    Seen.insert(Name);
    TFrame F;
    ASSERT_TRUE(ReadFrame(J, F));
    const std::filesystem::path Source = SourceOf(Name);
    ASSERT_FALSE(Source.empty());
    const std::unique_ptr<TDC> C = DrawInFrame<TkvCADdxfImage>(Source, F);
    EXPECT_TRUE(C->SaveToPngFile((Out / (Name + ".png")).string()));
    const std::unique_ptr<TDC> Ref = LoadReference(J.parent_path() / (Name + ".png"));
    ASSERT_EQ(Ref->GetWidth(), F.Width);
    ASSERT_EQ(Ref->GetHeight(), F.Height);
    const kvtest::TInkScore M = kvtest::InkIoU(*C, *Ref, 1);
    char Line[160];
    std::snprintf(Line, sizeof(Line), "%-32s iou %.4f  precision %.4f  recall %.4f\n", Name.c_str(),
                  M.IoU, M.Precision, M.Recall);
    Report << Line;
    const auto Floor = cFloors.find(Name);
    if (Floor == cFloors.end()) {
      ADD_FAILURE() << "no floor for this reference; it matches at " << M.IoU;
      continue;
    }
    EXPECT_GE(M.IoU, Floor->second) << "precision " << M.Precision << ", recall " << M.Recall;
  }
  for (const auto& [Name, Floor] : cFloors)
    EXPECT_TRUE(Seen.count(Name)) << Name << " has a floor but no reference";
}
