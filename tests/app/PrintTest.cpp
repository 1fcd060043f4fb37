// "Print..." and "Print 1:1" to a PDF file: the fitted rectangle, the orientation, the job titles,
// the 1:1 scale's factor, the zero-width line width put back, the printed page against our own
// raster drawing, a print over a file its owner may not write, and a print stopped part way.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MainWindowTestSupport.h"
#include "TestSupportFiles.h"
#include "TestSupportInk.h"
#include "app/kvDrawingNavigator.h"
#include "platform/DC.h"
#include "platform/PngImage.h"

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

int RunPrintTool(const std::string& ACmd) {
  return std::system((ACmd + " >/dev/null 2>&1").c_str());
}

class PrintTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FPrint = std::make_unique<TkvPrintDialogHookScope>([this](QWidget*, QPrinter& P) {
      ++PrintRuns;
      Orientation = P.pageLayout().orientation();
      return PrintOk;
    });
  }
  void TearDown() override {
    FPrint.reset();
    MainWindowTest::TearDown();
  }
  // The printer writes APdf at 96 pixels per inch on a whole A4 page.
  QPrinter& ToPdf(const fs::path& APdf) {
    QPrinter& P = Window().GetPrinter();
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(QString::fromStdString(APdf.string()));
    P.setPageSize(QPageSize(QPageSize::A4));
    P.setFullPage(true);
    P.setResolution(96);
    return P;
  }
  // The first page of APdf rendered at 96 pixels per inch onto a white AW x AH surface.
  std::unique_ptr<TDC> RenderPage(const fs::path& APdf, int32_t AW, int32_t AH) {
    const fs::path Prefix = Folder / "page";
    if (RunPrintTool("pdftoppm -r 96 -png -singlefile '" + APdf.string() + "' '" + Prefix.string() +
                     "'") != 0)
      return nullptr;
    TPngImage Png;
    Png.LoadFromFile(Prefix.string() + ".png");
    auto DC = std::make_unique<TDC>(AW, AH);
    Png.Draw(*DC, {0, 0, Png.GetWidth(), Png.GetHeight()});
    return DC;
  }

  bool PrintOk = true;
  int PrintRuns = 0;
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;

private:
  std::unique_ptr<TkvPrintDialogHookScope> FPrint;
};

} // namespace

TEST_F(PrintTest, FittedRectangleIsCentredOnThePage) {
  struct TCase {
    int32_t PageW, PageH, W, H;
    TRect Expected;
  };
  for (const TCase& C :
       {TCase{6600, 4800, 1000, 500, {0, 750, 6600, 4050}},
        TCase{1000, 1000, 100, 300, {333, 0, 666, 1000}},
        TCase{800, 600, 800, 600, {0, 0, 800, 600}}, TCase{800, 600, 0, 600, {0, 0, 0, 0}}}) {
    const TRect R = TFormMain::PrintFitRect(C.PageW, C.PageH, C.W, C.H);
    EXPECT_EQ(R.Left, C.Expected.Left) << C.W << "x" << C.H;
    EXPECT_EQ(R.Top, C.Expected.Top) << C.W << "x" << C.H;
    EXPECT_EQ(R.Right, C.Expected.Right) << C.W << "x" << C.H;
    EXPECT_EQ(R.Bottom, C.Expected.Bottom) << C.W << "x" << C.H;
  }
}

TEST_F(PrintTest, OrientationFollowsThePictureAndCancelPrintsNothing) {
  PrintOk = false;
  for (const auto& [Spec, Expected] : {std::pair{"size 300 100", QPageLayout::Landscape},
                                       std::pair{"size 100 100", QPageLayout::Portrait}}) {
    SCOPED_TRACE(Spec);
    DestroyWindow();
    Open(WriteDrawing("plan", Spec));
    Window().GetImg()->SetNullWidthExt(0.3);
    ToPdf(Folder / "cancelled.pdf");
    Window().MIPrintClick();
    EXPECT_EQ(Orientation, Expected);
    EXPECT_DOUBLE_EQ(Window().GetImg()->GetNullWidthExt(), 0.3);
    EXPECT_FALSE(fs::exists(Folder / "cancelled.pdf"));
  }
  EXPECT_EQ(PrintRuns, 2);
}

TEST_F(PrintTest, PrintFitsTheDrawingToThePdfPage) {
  const fs::path Source = CorpusFile("dxf/POLI-ALL210_12.DXF");
  ASSERT_FALSE(Source.empty());
  Open(Source.string());
  TkvCADImage* Img = Window().GetImg();
  ASSERT_NE(Img, nullptr);
  Img->SetNullWidthExt(0.3);
  const fs::path Pdf = Folder / "fit.pdf";
  QPrinter& P = ToPdf(Pdf);
  Window().MIPrint->trigger();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(P.docName().toStdString(), "Direct draw CAD to printer");
  EXPECT_DOUBLE_EQ(Img->GetNullWidthExt(), 0.3);
  ASSERT_TRUE(fs::exists(Pdf));
  EXPECT_EQ(RunPrintTool("qpdf --check '" + Pdf.string() + "'"), 0);

  const int32_t PageW = P.width(), PageH = P.height();
  TDC Ours(PageW, PageH);
  Img->Draw(Ours, TFormMain::PrintFitRect(PageW, PageH, Img->GetWidth(), Img->GetHeight()));
  std::unique_ptr<TDC> Printed = RenderPage(Pdf, PageW, PageH);
  ASSERT_NE(Printed, nullptr);
  const TInkScore S = InkIoU(Ours, *Printed, 1);
  EXPECT_GT(S.RefInk, 1000);
  EXPECT_GE(S.IoU, 0.9) << S.Precision << " " << S.Recall;
}

TEST_F(PrintTest, RealSizeOfARasterPictureIsHalfItsPixelsFromTheCorner) {
  Open(WritePng("photo.png", 1000, 800));
  ASSERT_EQ(Window().GetImg(), nullptr);
  const fs::path Pdf = Folder / "real.pdf";
  QPrinter& P = ToPdf(Pdf);
  Window().BtnPrint1->trigger();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(P.docName().toStdString(), "Fennock printing 1:1");
  EXPECT_EQ(P.pageLayout().orientation(), QPageLayout::Landscape);
  ASSERT_TRUE(fs::exists(Pdf));
  EXPECT_EQ(RunPrintTool("qpdf --check '" + Pdf.string() + "'"), 0);
  std::unique_ptr<TDC> Printed = RenderPage(Pdf, P.width(), P.height());
  ASSERT_NE(Printed, nullptr);
  // The ink's box on the page.
  const TInkMask M = InkMask(*Printed, 40);
  int32_t Right = -1, Bottom = -1, Left = M.Width, Top = M.Height;
  for (int32_t Y = 0; Y < M.Height; ++Y)
    for (int32_t X = 0; X < M.Width; ++X)
      if (M.Row(Y)[X / 64] >> (X % 64) & 1) {
        Left = std::min(Left, X);
        Top = std::min(Top, Y);
        Right = std::max(Right, X);
        Bottom = std::max(Bottom, Y);
      }
  EXPECT_LE(Left, 1);
  EXPECT_LE(Top, 1);
  EXPECT_NEAR(Right + 1, 500, 2);
  EXPECT_NEAR(Bottom + 1, 400, 2);
}

TEST_F(PrintTest, NullWidthComesBackWhenPrintingFails) {
  Open(WriteDrawing("plan"));
  Window().GetImg()->SetNullWidthExt(0.3);
  // A job that cannot start: the output folder does not exist.
  ToPdf(Folder / "missing" / "plan.pdf");
  Window().BtnPrint1->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Error);
  EXPECT_DOUBLE_EQ(Window().GetImg()->GetNullWidthExt(), 0.3);
  EXPECT_THROW(Window().MIPrintClick(), std::exception);
  EXPECT_DOUBLE_EQ(Window().GetImg()->GetNullWidthExt(), 0.3);
}

// The print system writes the temporary file of a print to a file; the old file's mode comes only
// with the commit, so a file whose owner may write it only through its group's bits is printed
// over like any other. Root could write the file anyway: the print runs as a plain user.
TEST_F(PrintTest, APrintReplacesAFileItsOwnerMayNotWrite) {
  Open(WriteDrawing("plan"));
  const kvtest::TPlainUserFolder Shared("kv_print_shared");
  const fs::path Pdf = Shared.Path() / "plan.pdf";
  kvtest::TAsPlainUserScope User;
  { std::ofstream(Pdf, std::ios::binary) << "old print"; }
  fs::permissions(Pdf, fs::perms(0464));
  ToPdf(Pdf);
  Window().MIPrintClick();
  EXPECT_TRUE(Messages.empty()) << Messages.front().Text;
  std::ifstream In(Pdf, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}).substr(0, 5), "%PDF-");
  EXPECT_EQ(fs::status(Pdf).permissions(), fs::perms(0464));
  EXPECT_EQ(kvtest::FolderContents(Shared.Path()).size(), 1u);
}

TEST_F(PrintTest, AStoppedPrintLeavesTheFileItWouldHaveReplaced) {
  TFormMain& W = Window();
  W.show();
  // Blocks seven deep, each inserting the next ten times: 10^8 lines, never drawn whole here.
  // The view's first draw is stopped, then the print's.
  const auto EscIn200ms = [this, &W] {
    ActOnTheDrawAfter200ms([&W] {
      QTest::keyClick(W.GetkvPaintBox(), Qt::Key_Escape);
      return true;
    });
  };
  EscIn200ms();
  Open(KV_TEST_DATA_DIR "/render/nested_blocks_7.dxf");
  const fs::path Pdf = Folder / "stopped.pdf";
  { std::ofstream(Pdf, std::ios::binary) << "old bytes"; }
  ToPdf(Pdf);
  EscIn200ms();
  W.MIPrintClick();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Information);
  EXPECT_EQ(Messages[0].Text, "The print was stopped");
  std::ifstream In(Pdf, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "old bytes");
  // No temporary file of the job stays.
  for (const auto& E : fs::directory_iterator(Folder))
    EXPECT_NE(E.path().extension(), ".tmp") << E.path();
  EXPECT_FALSE(W.IsDrawing());
}
