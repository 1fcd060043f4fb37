// What a first user meets: a file that loads only in part, resizing the window, long
// coordinates, "Show point" and the screen's resolution.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <fstream>
#include <iterator>

#include "MainWindowTestSupport.h"
#include "app/ShowPointDialog.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvTools.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/DC.h"

using namespace kvtest;

namespace {

void ExpectSameRect(const TF2DRect& A, const TF2DRect& B, const char* AWhat) {
  EXPECT_NEAR(A.Left, B.Left, 1) << AWhat;
  EXPECT_NEAR(A.Top, B.Top, 1) << AWhat;
  EXPECT_NEAR(A.Right, B.Right, 1) << AWhat;
  EXPECT_NEAR(A.Bottom, B.Bottom, 1) << AWhat;
}

// The view's picture rectangle is the fit of its client area (centred, as large as fits).
void ExpectFitted(TkvDrawingNavigator& N, const char* AWhat) {
  ExpectSameRect(N.GetPictureRect2D(), N.GetFitRect(N.ClientWidth(), N.ClientHeight()), AWhat);
}

void Settle() {
  QCoreApplication::processEvents();
}

} // namespace

// A DXF cut in the middle of its entities: the read error is reported, and the view shows what
// was read, fitted, with the layouts, and the status bar says the file is incomplete.
TEST_F(MainWindowTest, ADrawingCutShortShowsWhatLoaded) {
  std::ifstream In(std::string(KV_TEST_DATA_DIR) + "/../../samples/sample.dxf", std::ios::binary);
  const std::string Whole{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  const size_t From = Whole.find("ENTITIES"), To = Whole.find("OBJECTS");
  ASSERT_TRUE(From != std::string::npos && To != std::string::npos && From < To);
  const std::string Path = WriteFile("half.dxf", Whole.substr(0, (From + To) / 2));

  TFormMain& W = Window();
  EXPECT_THROW(Open(Path), std::exception);
  ASSERT_NE(W.GetImg(), nullptr);
  EXPECT_GT(W.GetImg()->GetConverter()->GetModelSpaceBlock()->GetCount(), 0);
  EXPECT_EQ(W.pnlFileName->text(), "HALF.DXF (incomplete)");
  EXPECT_EQ(W.GetFileName(), Path);
  EXPECT_GE(W.cbLayouts->count(), 1);
  EXPECT_FALSE(W.IsLoading());
  ExpectFitted(*W.GetkvPaintBox(), "after the load");

  // A file of which nothing could be read leaves no drawing, as before.
  EXPECT_THROW(Open(WriteFile("empty.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n")),
               std::exception);
  EXPECT_EQ(W.GetGraphic(), nullptr);
  EXPECT_EQ(W.pnlFileName->text(), "");
}

// A fitted view stays fitted, and centred, when the window changes its size, also after a
// layout switch; a view the user zoomed stays as it is.
TEST_F(MainWindowTest, AFittedViewStaysFittedWhenResized) {
  TFormMain& W = Window();
  W.resize(640, 480);
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  Open(WriteDrawing("plan", "size 400 300 layout Sheet papertext Title"));
  TkvDrawingNavigator& N = *W.GetkvPaintBox();
  ExpectFitted(N, "opened");
  for (const QSize S : {QSize(1000, 700), QSize(500, 650)}) {
    W.resize(S);
    Settle();
    ExpectFitted(N, "resized");
  }
  W.cbLayouts->setCurrentIndex(1);
  Settle();
  ExpectFitted(N, "another layout");
  W.resize(900, 600);
  Settle();
  ExpectFitted(N, "another layout, resized");

  N.AlterScale(2, false, N.Center());
  const TF2DRect Zoomed = N.GetPictureRect2D();
  W.resize(700, 700);
  Settle();
  ExpectSameRect(N.GetPictureRect2D(), Zoomed, "zoomed, resized");
  // Fitting again makes it follow the size again.
  W.btnFitToScreenClick();
  W.resize(800, 500);
  Settle();
  ExpectFitted(N, "fitted again, resized");
}

// The coordinates panel shows X, Y and Z whole, however long the numbers get, and is narrow
// again for the next drawing.
TEST_F(MainWindowTest, CoordinatesPanelShowsTheWholePoint) {
  TFormMain& W = Window();
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  Open(WriteDrawing("far", "size 40000000 30000000"));
  TkvDrawingNavigator& N = *W.GetkvPaintBox();
  for (const TPoint& P : {TPoint{1, 1}, N.Center(), TPoint{N.ClientWidth() - 2, 1}}) {
    W.NavigatorMouseMove(P.X, P.Y);
    const QString Text = W.pnlCoords->text();
    EXPECT_EQ(Text.count(';'), 2);
    EXPECT_LE(W.pnlCoords->fontMetrics().horizontalAdvance(Text),
              W.pnlCoords->contentsRect().width())
        << Text.toStdString();
  }
  EXPECT_GT(W.pnlCoords->width(), TFormMain::CoordsPanelWidth);
  W.MICloseClick();
  EXPECT_EQ(W.pnlCoords->width(), TFormMain::CoordsPanelWidth);
}

// "OK" centres the point and leaves the dialog open for the next one; "Cancel" closes it.
TEST_F(MainWindowTest, ShowPointStaysOpenForTheNextPoint) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan", "size 400 300"));
  TForm2 Dialog(&W);
  Dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
  for (const char* X : {"100", "300"}) {
    Dialog.edtCoordX->setText(X);
    Dialog.edtCoordY->setText("150");
    Dialog.edtScale->setText("200");
    QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Dialog.isVisible()) << X;
    EXPECT_NEAR(W.GetkvPaintBox()->GetScale(), 2, 1e-6);
  }
  // Enter in an edit is the default button, also leaving it open.
  QTest::keyClick(Dialog.edtCoordX, Qt::Key_Return);
  EXPECT_TRUE(Dialog.isVisible());
  QTest::mouseClick(Dialog.Button2, Qt::LeftButton);
  EXPECT_FALSE(Dialog.isVisible());
}

// The engine learns the screen of the window: its device pixels and the millimetres they
// cover, as long as the window lives.
TEST_F(MainWindowTest, TheEngineKnowsTheScreen) {
  const TDeviceMetrics Odd{{1000, 1000}, {100, 100}};
  TScreenMetricsScope Before(Odd);
  {
    TFormMain& W = Window();
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    const TDeviceMetrics M = GetScreenMetrics(), Want = ScreenMetricsOf(W.screen());
    EXPECT_EQ(M.Pixels, Want.Pixels);
    EXPECT_EQ(M.Millimetres, Want.Millimetres);
    EXPECT_NEAR(M.MmPerPixelX(), 25.4 / ScreenDotsPerInch(W.screen()), 0.01);
    DestroyWindow();
  }
  EXPECT_EQ(GetScreenMetrics().Pixels, Odd.Pixels);
  EXPECT_EQ(GetScreenMetrics().Millimetres, Odd.Millimetres);
}

// A screen of twice the density draws line weights twice as many pixels wide: the view draws at
// its screen's resolution.
TEST_F(MainWindowTest, LineWeightsFollowTheScreensDensity) {
  class TDenseView : public TkvDrawingNavigator {
  public:
    explicit TDenseView(QWidget* AParent) : TkvDrawingNavigator(AParent) {}
    double Dpi = 96;
    double GetScreenDotsPerInch() const override { return Dpi; }
  };
  const std::string Path = WriteDrawing("plan", "size 400 300");
  for (const double Dpi : {96.0, 192.0}) {
    std::unique_ptr<TDenseView> N(TkvDrawingNavigator::Create<TDenseView>());
    N->Dpi = Dpi;
    N->resize(400, 300);
    N->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(N.get()));
    N->LoadFromFile(Path);
    N->repaint();
    TkvCADImage* Img = N->GetTool()->GetImg();
    ASSERT_NE(Img, nullptr);
    EXPECT_NEAR(Img->GetmmToPixelX(), 25.4 / Dpi, 0.01 * 25.4 / Dpi) << Dpi;
  }
}
