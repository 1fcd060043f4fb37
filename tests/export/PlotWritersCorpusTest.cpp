// Every corpus DXF (and DWG twin) with a reference frame through the CGM, HP-GL/2 and SWF
// writers: what each file holds, drawn back in that frame, shows what our raster drawing shows.
// CGM is drawn by the test's element walker and read back through our CGM reader, SWF by the
// test's decoder; HP-GL/2 jobs are rendered by hp2xx.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "PlotWriterTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "export/CADtoCGM.h"
#include "export/CADtoHPGL.h"
#include "export/CADtoSWF.h"
#include "foundation/kvGeometryMatrix.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/cgm/CGMImage.h"
#include "readers/plot/hpgl/HPGLImage.h"

using namespace kvtest;

namespace {

bool FrameOf(const std::filesystem::path& AJson, int32_t& AWidth, int32_t& AHeight) {
  std::ifstream In(AJson);
  std::stringstream S;
  S << In.rdbuf();
  const std::string T = S.str();
  std::smatch M;
  if (!std::regex_search(T, M, std::regex("\"width\"\\s*:\\s*([0-9]+)"))) return false;
  AWidth = std::stoi(M[1]);
  if (!std::regex_search(T, M, std::regex("\"height\"\\s*:\\s*([0-9]+)"))) return false;
  AHeight = std::stoi(M[1]);
  return AWidth > 0 && AHeight > 0;
}

std::unique_ptr<TkvCADImage> OpenDrawing(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  TkvDXFConverter* Doc = P->GetConverter();
  P->SetCurrentLayout(Doc->GetLayout(0));
  P->SetIsShowLineWeight(false);
  return P;
}

template <class W> std::unique_ptr<W> Writer(TkvCADImage* P, int32_t ASide) {
  auto E = NewExport<W>(P);
  E->SetLayoutExportMode(lemModel);
  E->SetIsShowLineWeight(false);
  E->SetXSize(ASide);
  return E;
}

TBytes Save(TkvCADExport& E) {
  TMemoryStream S;
  E.SaveToStream(S);
  return BytesOf(S);
}

template <class P> std::unique_ptr<P> Reopen(const TBytes& B) {
  auto R = NewCADImage<P>();
  TMemoryStream S(B);
  R->LoadFromStream(S);
  return R;
}

struct TScore {
  const char* Name;
  TInkScore Ink;
  double Floor;
};

// The ink scores each file reaches today, less 0.02: a file that draws worse fails. Files not
// listed must reach 0.9. Scores under 0.9 come from text (the CGM writer draws glyphs as
// outlines, where our raster fills them) and from filled areas with holes (both writers fill
// every part of a polygon on its own, as their formats' elements are used).
struct TFloors {
  const char* Name;
  double Cgm, CgmBack, Swf;
  double HpglBack = 0.9;
};
const TFloors Floors[] = {
    {"3dface", 0.78, 0.96, 0.93},
    {"AC1003_LINE_Example", 0.98, 0.98, 0.98},
    {"ASCII_R12", 0.89, 0.90, 0.82},
    {"POLI-ALL210_12", 0.97, 0.98, 0.97},
    {"R12_with_trash_beyond_EOF", 0.98, 0.98, 0.98},
    {"VP4", 0.55, 0.57, 0.90},
    {"acad_table_simple", 0.97, 0.97, 0.97},
    {"bin_dxf_r12", 0.64, 0.98, 0.98},
    {"bin_dxf_r13", 0.64, 0.98, 0.98},
    {"bin_dxf_r14", 0.64, 0.98, 0.98},
    {"bin_dxf_r2000", 0.10, 0.11, 0.76},
    {"caret_encoding", 0.85, 0.89, 0.81},
    {"colors", 0.90, 0.92, 0.90},
    {"dimension_in_block", 0.71, 0.70, 0.79},
    {"duplicate_handles", 0.91, 0.95, 0.94},
    {"empty_handles", 0.73, 0.98, 0.98},
    {"hatches_1", 0.96, 0.94, 0.62},
    {"mtext_complex_inline_codes", 0.91, 0.97, 0.96},
    {"multi_insert_with_attribs", 0.94, 0.95, 0.93},
    {"no_layouts", 0.89, 0.98, 0.98},
    {"small_r13", 0.98, 0.98, 0.98},
    {"text", 0.83, 0.96, 0.94},
    {"text_alignments", 0.75, 0.77, 0.85},
    {"valid_lineweights", 0.88, 0.91, 0.92},
    {"wipeout_door", 0.87, 0.85, 0.79, 0.83},
    {"xclip", 0.79, 0.91, 0.90},
    {"2007_Arc", 0.87, 0.98, 0.98},
    {"2007_Line", 0.98, 0.98, 0.98},
    {"2007_Text", 0.52, 0.56, 0.57, 0.57},
    {"example_2000", 0.72, 0.72, 0.82},
    {"example_2004", 0.72, 0.72, 0.82},
    {"example_2007", 0.72, 0.72, 0.82},
    {"example_2010", 0.72, 0.72, 0.82},
    {"example_2013", 0.72, 0.72, 0.82},
    {"example_2018", 0.72, 0.72, 0.82},
    {"example_r12", 0.76, 0.75, 0.84},
    {"example_r13", 0.72, 0.72, 0.82},
    {"example_r14", 0.72, 0.72, 0.82},
    {"r11_entities-2d", 0.91, 0.91, 0.88},
    {"r9_entities", 0.90, 0.90, 0.87},
    {"sample_2000", 0.96, 0.94, 0.93},
    {"sample_2018", 0.96, 0.94, 0.93},
};

const TFloors& FloorsOf(const std::string& AName) {
  static const TFloors Default{"", 0.9, 0.9, 0.9, 0.9};
  for (const TFloors& F : Floors)
    if (AName == F.Name) return F;
  return Default;
}

} // namespace

TEST(PlotWritersCorpus, EveryDrawingDrawsBackLikeOurRaster) {
  kvReadersInitialize();
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "plot_writers";
  std::filesystem::create_directories(Out);
  std::vector<std::filesystem::path> Files = CorpusFiles("dxf", {".dxf"});
  for (const auto& P : CorpusFiles("dwg", {".dxf"}))
    Files.push_back(P);
  const bool HaveHp2xx = std::system("command -v hp2xx >/dev/null 2>&1") == 0;
  int Compared = 0;
  for (const auto& File : Files) {
    const std::string Name = File.stem().string();
    int32_t FW = 0, FH = 0;
    if (!FrameOf(CorpusRoot() / "ref" / "dxf" / (Name + ".json"), FW, FH)) continue;
    SCOPED_TRACE(Name);
    auto P = OpenDrawing(File);
    const int32_t Side = std::max(FW, FH);

    auto Cgm = Writer<TkvCADtoCGM>(P.get(), Side);
    TRect R;
    Cgm->GetExportRect(R);
    ASSERT_GT(R.Right, 0);
    ASSERT_GT(R.Bottom, 0);
    TDC Raster(R.Right, R.Bottom);
    Raster.SetAntialias(false);
    P->Draw(Raster, R);
    const auto Fresh = [&] {
      auto C = std::make_unique<TDC>(R.Right, R.Bottom);
      C->SetAntialias(false);
      return C;
    };
    std::vector<TScore> Scores;
    const TFloors& Floor = FloorsOf(Name);

    // CGM: the walker's figures, and the file read back by our reader.
    const TBytes CgmBytes = Save(*Cgm);
    const TCgmFile F = WalkCgm(CgmBytes);
    EXPECT_TRUE(F.EndsExactly);
    ASSERT_FALSE(F.Elements.empty());
    EXPECT_EQ(F.Elements.back().Class, 0);
    EXPECT_EQ(F.Elements.back().Id, 2);
    auto Walked = Fresh();
    DrawCgm(F, *Walked, 1 / Cgm->GetXScale());
    Scores.push_back({"cgm", InkIoU(*Walked, Raster, 1), Floor.Cgm});
    auto CgmBack = Reopen<TkvCGMImage>(CgmBytes);
    EXPECT_FALSE(CgmBack->GetError()) << CgmBack->GetErrorMessage();
    auto CgmDrawn = Fresh();
    CgmBack->SetIsWithoutBorder(true);
    CgmBack->Draw(*CgmDrawn, R);
    Scores.push_back({"cgm read back", InkIoU(*CgmDrawn, Raster, 1), Floor.CgmBack});

    // SWF: the decoder's figures (twips, Y downward).
    auto Swf = Writer<TkvCADtoSWF>(P.get(), Side);
    const TSwfMovie M = ReadSwf(Save(*Swf));
    EXPECT_TRUE(M.Good);
    auto SwfDrawn = Fresh();
    DrawSwf(M, *SwfDrawn, 1 / Swf->GetXScale());
    Scores.push_back({"swf", InkIoU(*SwfDrawn, Raster, 1), Floor.Swf});

    // HP-GL/2 in plotter units of one frame pixel each, rendered by hp2xx, which must take
    // every job as written (its pens are several pixels wide, so its picture is not scored).
    auto Hpgl = Writer<TkvCADtoHPGL>(P.get(), Side);
    const TBytes Job = Save(*Hpgl);
    // Our HP-GL/2 reader puts the page in millimetres at 40 plotter units each, Y upward.
    auto HpglBack = Reopen<TkvHPGLImage>(Job);
    TkvDXFConverter* HDoc = HpglBack->GetConverter();
    ASSERT_EQ(HDoc->GetLayoutsCount(), 2);
    HpglBack->SetCurrentLayout(HDoc->GetLayout(1));
    HpglBack->SetBackgroundColor(0xFFFFFF);
    HpglBack->SetDefaultColor(0);
    HpglBack->SetIsShowLineWeight(false);
    HpglBack->SetCustomDraw(false);
    HpglBack->SetDrawMatrix(
        MultiplyMatrices(MakeScaleMatrix(40, -40, 40), MakeTranslationMatrix(0, R.Bottom, 0)));
    auto HpglDrawn = Fresh();
    HpglBack->Draw(*HpglDrawn, R);
    Scores.push_back({"hpgl read back", InkIoU(*HpglDrawn, Raster, 1), Floor.HpglBack});
    if (HaveHp2xx) {
      const std::string In = (Out / (Name + ".hpgl")).string();
      const std::string Png = (Out / (Name + "_hp2xx.png")).string();
      std::ofstream(In, std::ios::binary)
          .write(reinterpret_cast<const char*>(Job.data()), std::streamsize(Job.size()));
      const std::string Cmd = "hp2xx -q -N -m png -f '" + Png + "' -x 0 -X " +
                              std::to_string(R.Right) + " -y 0 -Y " + std::to_string(R.Bottom) +
                              " '" + In + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
      EXPECT_TRUE(std::filesystem::exists(Png));
    }

    std::string Line = Name;
    bool Below = false;
    for (const TScore& S : Scores) {
      EXPECT_GE(S.Ink.IoU, S.Floor)
          << S.Name << ": precision " << S.Ink.Precision << " recall " << S.Ink.Recall << " ink "
          << S.Ink.OursInk << "/" << S.Ink.RefInk;
      Below = Below || S.Ink.IoU < S.Floor;
      Line += std::string(" ") + S.Name + " " + std::to_string(S.Ink.IoU);
    }
    std::printf("%s\n", Line.c_str());
    // The pictures to look at when a file draws worse (encoding them all costs more than some
    // of the writers).
    if (Below) {
      EXPECT_TRUE(Raster.SaveToPngFile((Out / (Name + "_raster.png")).string()));
      EXPECT_TRUE(Walked->SaveToPngFile((Out / (Name + "_cgm.png")).string()));
      EXPECT_TRUE(CgmDrawn->SaveToPngFile((Out / (Name + "_cgm_back.png")).string()));
      EXPECT_TRUE(SwfDrawn->SaveToPngFile((Out / (Name + "_swf.png")).string()));
      EXPECT_TRUE(HpglDrawn->SaveToPngFile((Out / (Name + "_hpgl_back.png")).string()));
    }
    ++Compared;
  }
  EXPECT_GT(Compared, 30);
}
