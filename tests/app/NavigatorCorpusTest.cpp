// The control over real pictures made by other programs: PNGs of the SVG corpus are loaded
// through the picture registry, fitted, zoomed about a point and rendered.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "NavigatorTestSupport.h"
#include "TestSupport.h"
#include "app/kvTools.h"

using namespace kvtest;

namespace {

// One PNG of each size, bit depth, colour type and interlace (their header fields): the
// control treats two pictures of one kind alike, and the PNG reader's own tests take every file.
std::vector<std::filesystem::path>
OnePngOfEachKind(const std::vector<std::filesystem::path>& AFiles) {
  std::vector<std::filesystem::path> Kept;
  std::set<std::string> Kinds;
  for (const std::filesystem::path& P : AFiles) {
    std::string Head(29, '\0');
    std::ifstream(P, std::ios::binary).read(Head.data(), std::streamsize(Head.size()));
    if (Kinds.insert(Head.substr(16)).second) Kept.push_back(P);
  }
  return Kept;
}

} // namespace

TEST(NavigatorCorpus, SvgRenderingsAsRasterPictures) {
  auto N = MakeNavigator(321, 241);
  N->SetColor(clWhite);
  int Count = 0;
  for (const std::filesystem::path& Path : OnePngOfEachKind(CorpusFiles("svg", {".png"}))) {
    const std::filesystem::directory_entry Entry(Path);
    SCOPED_TRACE(Entry.path().string());
    ++Count;
    N->BeginUpdate();
    N->LoadFromFile(Entry.path().string());
    N->FitToSize();
    N->EndUpdate();
    const TGraphic* G = N->GetGraphic();
    ASSERT_NE(G, nullptr);
    // Fitted within the client less one pixel, centred, with the picture's aspect.
    const TF2DRect& R = N->GetPictureRect2D();
    const double W = R.Right - R.Left, H = R.Bottom - R.Top;
    EXPECT_LE(W, 320 + 1e-9);
    EXPECT_LE(H, 240 + 1e-9);
    EXPECT_TRUE(std::abs(W - 320) < 1e-9 || std::abs(H - 240) < 1e-9);
    EXPECT_NEAR(W / H, double(G->GetWidth()) / G->GetHeight(), 1e-9);
    EXPECT_NEAR(R.Left + R.Right, 321, 1e-9);
    EXPECT_NEAR(R.Top + R.Bottom, 241, 1e-9);
    // The middle of the view shows the picture's own middle, as another decoder reads it.
    QImage Ref(QString::fromStdString(Entry.path().string()));
    ASSERT_FALSE(Ref.isNull());
    Ref = Ref.convertToFormat(QImage::Format_ARGB32);
    const int PX = int((160.5 - R.Left) * Ref.width() / W);
    const int PY = int((120.5 - R.Top) * Ref.height() / H);
    const QColor Shown = N->GetBuffer().pixelColor(160, 120);
    bool Near = false;
    for (int DY = -1; DY <= 1 && !Near; ++DY)
      for (int DX = -1; DX <= 1 && !Near; ++DX) {
        const QColor C = Ref.pixelColor(std::clamp(PX + DX, 0, Ref.width() - 1),
                                        std::clamp(PY + DY, 0, Ref.height() - 1));
        // Over the white background.
        const auto Over = [&C](int V) { return (V * C.alpha() + 255 * (255 - C.alpha())) / 255; };
        Near = std::abs(Over(C.red()) - Shown.red()) <= 3 &&
               std::abs(Over(C.green()) - Shown.green()) <= 3 &&
               std::abs(Over(C.blue()) - Shown.blue()) <= 3;
      }
    EXPECT_TRUE(Near) << "shown " << Shown.name().toStdString();
    N->AlterScale(2, false, {160, 120});
    EXPECT_NEAR(N->GetPictureRectWidth(), 2 * W, 1e-6);
  }
  EXPECT_GE(Count, 8);
}

// A real drawing read by the DXF reader, viewed through its own draw matrix: fitted, zoomed
// about a point, panned and taken back to the previous view, and drawn.
TEST(NavigatorCorpus, RealDrawingInMatrixMode) {
  const auto File = kvtest::CorpusFile("dwg/example_2000.dxf");
  ASSERT_FALSE(File.empty());
  auto N = MakeNavigator(641, 481);
  N->SetColor(clWhite);
  N->LoadFromFile(File.string());
  auto* Img = dynamic_cast<TkvCADImage*>(N->GetGraphic());
  ASSERT_NE(Img, nullptr);
  Img->SetCustomDraw(false);
  N->FitToSize();
  // The picture rectangle is the layout box on the screen: inside the client (the bordered
  // extents fill it less one pixel) and centred.
  const TF2DRect R = N->GetPictureRect2D();
  ExpectNearRect(R, N->GetTool()->GetPictureRect2D());
  EXPECT_GT(R.Left, 0);
  EXPECT_GT(R.Top, 0);
  EXPECT_GT(R.Right - R.Left, 200);
  EXPECT_NEAR(R.Left + R.Right, 641, 1e-6);
  EXPECT_NEAR(R.Top + R.Bottom, 481, 1e-6);
  const TPoint Cursor{200, 150};
  const TFPoint D = N->GetTool()->PointToPosition(Cursor);
  ASSERT_TRUE(N->AlterScale(2, false, Cursor));
  EXPECT_NEAR(Img->GetPointF(D).X, Cursor.X, 1e-6);
  EXPECT_NEAR(Img->GetPointF(D).Y, Cursor.Y, 1e-6);
  EXPECT_NEAR(N->GetPictureRectWidth(), 2 * (R.Right - R.Left), 1e-6);
  ASSERT_TRUE(N->MovePictureRect(30, -20));
  EXPECT_NEAR(Img->GetPointF(D).X, Cursor.X + 30, 1e-6);
  EXPECT_NEAR(Img->GetPointF(D).Y, Cursor.Y - 20, 1e-6);
  // The zoom pushed a view, the pan none: one step back is the fit.
  ASSERT_TRUE(N->HasPreviousView());
  N->CallPreviousView();
  ExpectNearRect(N->GetPictureRect2D(), R, 1);
  // Drawn, the view holds the drawing's ink.
  N->Repaint();
  const QImage Shot = N->grab().toImage();
  int Ink = 0;
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X)
      Ink += Shot.pixel(X, Y) != qRgb(255, 255, 255);
  EXPECT_GT(Ink, 1000);
}
