// Every corpus DXF (and DWG twin) with a reference frame saved as SVG and PDF: the files are
// rendered by independent programs (rsvg-convert; qpdf checks the PDF and pdftoppm renders it),
// and each rendering's ink matches our raster drawing of the same layout in the same frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PlotWriterTestSupport.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "export/CADtoSVG.h"
#include "export/PDFExport.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"

using namespace kvtest;

namespace {

std::unique_ptr<TkvCADImage> OpenCorpusDrawing(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  P->SetCurrentLayout(P->GetConverter()->GetLayout(0));
  P->SetIsShowLineWeight(false);
  return P;
}

void WriteFileBytes(const std::filesystem::path& APath, const TBytes& B) {
  std::ofstream(APath, std::ios::binary)
      .write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

int RunTool(const std::string& ACmd) {
  return std::system((ACmd + " >/dev/null 2>&1").c_str());
}

// Our raster drawing of the picture's current layout in R, on a white canvas of W x H.
std::unique_ptr<TDC> OurRaster(TkvCADImage& P, int32_t W, int32_t H, const TRect& R) {
  auto C = std::make_unique<TDC>(W, H);
  C->SetAntialias(false);
  P.Draw(*C, R);
  return C;
}

// Files whose SVG rendering scores under 0.9 today, with that score less 0.02. Both are text
// drawings: the writers get glyph outlines at the export's scale (the viewBox is 65535 units),
// where our raster lays glyphs out at its pixel size with rounded advances, so long lines drift
// apart by a few pixels towards their ends.
struct TSvgFloor {
  const char* Name;
  double Floor;
};
const TSvgFloor SvgFloors[] = {
    {"wipeout_door", 0.81},
    {"2007_Text", 0.70},
};

double SvgFloorOf(const std::string& AName) {
  for (const TSvgFloor& F : SvgFloors)
    if (AName == F.Name) return F.Floor;
  return 0.9;
}

// Files whose PDF rendering scores under 0.9 today, with that score less 0.02 (long text lines,
// as above).
const TSvgFloor PdfFloors[] = {
    {"2007_Text", 0.73},
};

double PdfFloorOf(const std::string& AName) {
  for (const TSvgFloor& F : PdfFloors)
    if (AName == F.Name) return F.Floor;
  return 0.9;
}

// AProc for every corpus DXF (and DWG twin) that has a reference frame, with the drawing opened
// and its model current; answers how many there were.
int ForEachFramedDrawing(const std::function<void(const std::string&, const TFrame&, TkvCADImage&,
                                                  std::string&)>& AProc) {
  kvReadersInitialize();
  std::vector<std::filesystem::path> Files = CorpusDXFFiles();
  int Count = 0;
  for (const auto& File : Files) {
    const std::string Name = File.stem().string();
    TFrame Frame;
    if (!ReadFrame(CorpusRoot() / "ref" / "dxf" / (Name + ".json"), Frame)) continue;
    SCOPED_TRACE(Name);
    auto P = OpenCorpusDrawing(File);
    std::string Line = Name;
    AProc(Name, Frame, *P, Line);
    std::printf("%s\n", Line.c_str());
    ++Count;
  }
  return Count;
}

std::filesystem::path CorpusOutputFolder() {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_pdf";
  std::filesystem::create_directories(Out);
  return Out;
}

} // namespace

// The current layout as SVG, rendered square at the frame's longer side.
TEST(SVGPDFCorpus, SvgRenderedByRsvgLikeOurRaster) {
  ASSERT_EQ(RunTool("command -v rsvg-convert"), 0) << "rsvg-convert is missing (librsvg2-bin)";
  const std::filesystem::path Out = CorpusOutputFolder();
  const int Compared = ForEachFramedDrawing([&](const std::string& Name, const TFrame& Frame,
                                                TkvCADImage& P, std::string& Line) {
    const int32_t Side = std::max(Frame.Width, Frame.Height);
    auto Svg = NewExport<TkvCADtoSVG>(&P);
    Svg->SetIsShowLineWeight(false);
    TMemoryStream S;
    Svg->SaveToStream(S);
    const std::filesystem::path SvgFile = Out / (Name + ".svg");
    const std::filesystem::path Png = Out / (Name + "_svg.png");
    WriteFileBytes(SvgFile, BytesOf(S));
    std::filesystem::remove(Png);
    ASSERT_EQ(RunTool("rsvg-convert -b white -w " + std::to_string(Side) + " -h " +
                      std::to_string(Side) + " -o '" + Png.string() + "' '" + SvgFile.string() +
                      "'"),
              0);
    auto Rendered = LoadReference(Png);
    ASSERT_EQ(Rendered->GetWidth(), Side);
    TRect R;
    Svg->GetExportRect(R);
    const double K = Side / 65535.0;
    const TRect Target{0, 0, int32_t(std::lround(R.Right * K)), int32_t(std::lround(R.Bottom * K))};
    auto Raster = OurRaster(P, Side, Side, Target);
    const TInkScore Ink = InkIoU(*Rendered, *Raster, 1);
    EXPECT_GE(Ink.IoU, SvgFloorOf(Name))
        << "svg: precision " << Ink.Precision << " recall " << Ink.Recall;
    // Our picture beside the renderer's, to look at when a file draws worse.
    if (Ink.IoU < SvgFloorOf(Name)) {
      EXPECT_TRUE(Raster->SaveToPngFile((Out / (Name + "_svg_raster.png")).string()));
    }
    Line += " svg " + std::to_string(Ink.IoU);
  });
  EXPECT_GT(Compared, 30);
}

// Every layout as PDF, checked by qpdf and rendered page by page by pdftoppm.
TEST(SVGPDFCorpus, PdfCheckedByQpdfRenderedByPdftoppmLikeOurRaster) {
  ASSERT_EQ(RunTool("command -v qpdf && command -v pdftoppm"), 0)
      << "qpdf or pdftoppm is missing (qpdf, poppler-utils)";
  const std::filesystem::path Out = CorpusOutputFolder();
  const int Compared = ForEachFramedDrawing(
      [&](const std::string& Name, const TFrame&, TkvCADImage& P, std::string& Line) {
        constexpr int32_t Dpi = 96;
        auto Pdf = NewExport<TkvPDFExport>(&P);
        Pdf->SetIsShowLineWeight(false);
        const std::vector<TkvDXFLayout*> Layouts = Pdf->SelectedLayouts();
        TMemoryStream S;
        Pdf->SaveToStream(S);
        const std::filesystem::path PdfFile = Out / (Name + ".pdf");
        WriteFileBytes(PdfFile, BytesOf(S));
        EXPECT_EQ(RunTool("qpdf --check '" + PdfFile.string() + "'"), 0);
        const auto& Pages = Pdf->GetPages();
        ASSERT_EQ(Pages.size(), Layouts.size());
        const std::string Prefix = (Out / (Name + "_pdf")).string();
        // pdftoppm numbers pages with as many digits as the last page number has.
        const auto PageNo = [&](size_t I) {
          std::string No = std::to_string(I + 1);
          No.insert(0, std::to_string(Pages.size()).size() - No.size(), '0');
          return No;
        };
        for (size_t I = 0; I < Pages.size(); ++I)
          std::filesystem::remove(Prefix + "-" + PageNo(I) + ".png");
        ASSERT_EQ(RunTool("pdftoppm -r " + std::to_string(Dpi) + " -png '" + PdfFile.string() +
                          "' '" + Prefix + "'"),
                  0);
        const double F = Pdf->GetQuality() * Dpi / 72;
        for (size_t I = 0; I < Pages.size(); ++I) {
          const std::filesystem::path Png = Prefix + "-" + PageNo(I) + ".png";
          ASSERT_TRUE(std::filesystem::exists(Png)) << Png;
          auto Rendered = LoadReference(Png);
          const int32_t W = Rendered->GetWidth(), H = Rendered->GetHeight();
          // Device units grow upward from the page's lower edge; the page is Height millimetres
          // high, the picture's last row only partly covered.
          const TRect T = Pages[I].Target;
          const double PageRows = Pages[I].Height / 25.4 * Dpi;
          const auto Row = [&](int32_t Y) { return int32_t(std::lround(PageRows - Y * F)); };
          const TRect Target{int32_t(std::lround(T.Left * F)), Row(T.Bottom),
                             int32_t(std::lround(T.Right * F)), Row(T.Top)};
          P.SetCurrentLayout(Layouts[I]);
          auto Raster = OurRaster(P, W, H, Target);
          const TInkScore Ink = InkIoU(*Rendered, *Raster, 1);
          EXPECT_GE(Ink.IoU, PdfFloorOf(Name)) << "pdf page " << I + 1 << ": precision "
                                               << Ink.Precision << " recall " << Ink.Recall;
          if (Ink.IoU < PdfFloorOf(Name)) {
            EXPECT_TRUE(Raster->SaveToPngFile(Prefix + "_raster-" + PageNo(I) + ".png"));
          }
          Line += " pdf" + PageNo(I) + " " + std::to_string(Ink.IoU);
        }
      });
  EXPECT_GT(Compared, 30);
}
