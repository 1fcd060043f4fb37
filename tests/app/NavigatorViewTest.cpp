// The view model of the control in rectangle mode: every picture that is not a drawing whose
// matrix the control owns is stretched into the picture rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "NavigatorTestSupport.h"
#include "platform/Metafile.h"

using namespace kvtest;

namespace {

// Where a picture position (fractions of the picture from its upper left) lies on the client.
TF2DPoint ClientOf(const TkvDrawingNavigator& N, double FX, double FY) {
  const TF2DRect& R = N.GetPictureRect2D();
  return {R.Left + FX * (R.Right - R.Left), R.Top + FY * (R.Bottom - R.Top)};
}

// The picture fractions under a client point.
TF2DPoint FractionsAt(const TkvDrawingNavigator& N, double X, double Y) {
  const TF2DRect& R = N.GetPictureRect2D();
  return {(X - R.Left) / (R.Right - R.Left), (Y - R.Top) / (R.Bottom - R.Top)};
}

void ExpectRect(const TF2DRect& R, double L, double T, double Ri, double B) {
  ExpectNearRect(R, {L, T, Ri, B});
}

} // namespace

TEST(NavigatorView, EmptyControl) {
  auto N = MakeNavigator(300, 200);
  EXPECT_TRUE(N->Empty());
  EXPECT_EQ(N->GetScale(), 1.0);
  EXPECT_FALSE(N->ShowPoint({1, 2, 0}, 1.0));
  EXPECT_FALSE(N->ShowRect({0, 10, 0, 10, 0, 0}));
  ExpectRect(N->GetPictureRect2D(), 0, 0, 2, 2);
  EXPECT_FALSE(N->HasPreviousView());
  N->CallPreviousView();
  ExpectRect(N->GetPictureRect2D(), 0, 0, 2, 2);
}

TEST(NavigatorView, NewPictureIsFittedWithItsOwnAspect) {
  // The fit of a new raster keeps the raster's aspect (not that of the empty box it replaces).
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  ExpectRect(N->GetPictureRect2D(), 0.5, 0.5, 800.5, 600.5);
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-12);
  EXPECT_EQ(N->GetMaxDim(), 32767);
  EXPECT_EQ(N->GetWidthInPixels(), 400);
}

TEST(NavigatorView, FitToSizeCentresWithinClientLessOnePixel) {
  struct TCase {
    int W, H;
    double L, T, R, B;
  } Cases[] = {{400, 300, 0.5, 0.5, 800.5, 600.5},
               {600, 400, 0.5, 601 / 2.0 - 800 / 3.0, 800.5, 601 / 2.0 + 800 / 3.0},
               {100, 400, 325.5, 0.5, 475.5, 600.5}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.W << " x " << C.H);
    auto N = MakeNavigator(801, 601);
    SetCounting(*N, C.W, C.H);
    N->SetPictureRect2D({-50, -70, 30, 10});
    N->FitToSize();
    ExpectRect(N->GetPictureRect2D(), C.L, C.T, C.R, C.B);
  }
}

TEST(NavigatorView, ZoomAboutCursorKeepsItsPoint) {
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  const TPoint Cursor{300, 170};
  const TF2DPoint Before = FractionsAt(*N, Cursor.X, Cursor.Y);
  EXPECT_TRUE(N->AlterScale(2, false, Cursor));
  const TF2DPoint After = ClientOf(*N, Before.X, Before.Y);
  EXPECT_NEAR(After.X, Cursor.X, 1e-9);
  EXPECT_NEAR(After.Y, Cursor.Y, 1e-9);
  EXPECT_NEAR(N->GetScale(), 4.0, 1e-9);
  // Absolute: back to scale 1 about the centre.
  N->SetScale(1.0);
  EXPECT_NEAR(N->GetScale(), 1.0, 1e-9);
  // A factor of 1e-6 or less, or one that changes nothing, changes nothing.
  const TF2DRect R = N->GetPictureRect2D();
  EXPECT_FALSE(N->AlterScale(1e-6, false, Cursor));
  EXPECT_FALSE(N->AlterScale(-2, false, Cursor));
  EXPECT_FALSE(N->AlterScale(1.0, false, Cursor));
  ExpectRect(N->GetPictureRect2D(), R.Left, R.Top, R.Right, R.Bottom);
}

TEST(NavigatorView, PictureRectangleLimits) {
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  // Never narrower or lower than 2 pixels.
  for (int i = 0; i < 4; ++i)
    N->AlterScale(1e-5, false, {400, 300});
  EXPECT_GE(N->GetPictureRectWidth(), 2);
  EXPECT_GE(N->GetPictureRectHeight(), 2);
  EXPECT_FALSE(N->GetZoomOutEnable() && N->GetPictureRectHeight() < 2);
  // Never wider than the raster limit, however far it is zoomed in.
  for (int i = 0; i < 8; ++i)
    N->AlterScale(50, false, {400, 300});
  EXPECT_LT(N->GetPictureRectWidth(), 32767);
  EXPECT_GT(N->GetPictureRectWidth(), 32767 / 50.0);
  // A rectangle past the limit is refused as it stands.
  const TF2DRect R = N->GetPictureRect2D();
  N->SetPictureRect2D({0, 0, 40000, 30000});
  ExpectRect(N->GetPictureRect2D(), R.Left, R.Top, R.Right, R.Bottom);
  // Also when given reversed.
  N->SetPictureRect2D({40000, 30000, 0, 0});
  ExpectRect(N->GetPictureRect2D(), R.Left, R.Top, R.Right, R.Bottom);

  // Metafiles may grow as far as drawings.
  N->GetPicture()->TakeGraphic(std::make_unique<TMetafile>());
  EXPECT_EQ(N->GetMaxDim(), 551550975);
}

TEST(NavigatorView, ZoomRectFillsTheWiderSideAndCentres) {
  auto N = MakeNavigator(800, 600);
  SetCounting(*N, 400, 300);
  N->SetPictureRect2D({0, 0, 800, 600});
  // 4:1 is wider than the client's 4:3: the width fills, the band is centred vertically.
  EXPECT_TRUE(N->ZoomRect({100, 100, 500, 200}, N->GetPictureRect2D()));
  ExpectRect(N->GetPictureRect2D(), -200, 0, 1400, 1200);
  const TF2DPoint BandTopLeft = ClientOf(*N, 100 / 800.0, 100 / 600.0);
  EXPECT_NEAR(BandTopLeft.X, 0, 1e-9);
  EXPECT_NEAR(BandTopLeft.Y, 200, 1e-9);
  // A band without width or height zooms nothing.
  EXPECT_FALSE(N->ZoomRect({10, 10, 10, 50}, N->GetPictureRect2D()));
  EXPECT_FALSE(N->GetState().Contains(dnsZooming));
}

TEST(NavigatorView, ShowPointCentresAPictureUnit) {
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  // Picture units: X from the left, Y from the bottom.
  EXPECT_TRUE(N->ShowPoint({100, 225, 0}, 2.0));
  ExpectRect(N->GetPictureRect2D(), 200, 150, 1000, 750);
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-12);
  // Scale 0 has nothing to show: the view stays.
  EXPECT_FALSE(N->ShowPoint({10, 10, 0}, 0.0));
  ExpectRect(N->GetPictureRect2D(), 200, 150, 1000, 750);
  // A negative scale keeps the current one.
  EXPECT_TRUE(N->ShowPoint({200, 150, 0}, -1));
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-12);
}

TEST(NavigatorView, PanMovesWithoutScaling) {
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  EXPECT_TRUE(N->MovePictureRect(-30, 12));
  ExpectRect(N->GetPictureRect2D(), -29.5, 12.5, 770.5, 612.5);
  EXPECT_NEAR(N->GetScale(), 2.0, 1e-12);
  // Moves below a pixel are not moves.
  EXPECT_FALSE(N->MovePictureRect2D(0.25, 0.25));
  EXPECT_EQ(N->GetPictureRect(), Rect(-30, 12, 770, 612));
}

TEST(NavigatorView, ExtentsChangeKeepsPixelsPerUnit) {
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  N->OnGetImageExtents = [](double&, double&, double&, double& R, double&, double&) {
    R = 800;
    return true;
  };
  N->CorrectPictureRectByExtents();
  // Two pixels per unit before and after, in both directions.
  EXPECT_NEAR(N->GetPictureRectWidth(), 1600, 1e-9);
  EXPECT_NEAR(N->GetPictureRectHeight(), 600, 1e-9);
  EXPECT_NEAR(N->GetPictureRect2D().Left, 0.5, 1e-9);
  EXPECT_NEAR(N->GetExtents().Right, 800, 1e-12);
}

TEST(NavigatorView, RasterChangedInPlaceKeepsItsAspect) {
  auto N = MakeNavigator(801, 601);
  TCountingGraphic* G = SetCounting(*N, 400, 300);
  G->SetSize(800, 300);
  // Not a new graphic: the view stays, but what follows keeps the new aspect.
  EXPECT_NEAR(N->GetPictureRectWidth(), 800, 1e-9);
  N->AlterScale(0.5, false, {0, 0});
  EXPECT_NEAR(N->GetPictureRectWidth() / N->GetPictureRectHeight(), 8.0 / 3.0, 1e-9);
}

TEST(NavigatorView, StretchAndCentreAlignment) {
  auto N = MakeNavigator(500, 400);
  SetCounting(*N, 100, 100);
  N->SetCenterAlignment(true);
  N->SetPictureRect2D({0, 0, 100, 100});
  ExpectRect(N->GetPictureRect2D(), 200, 150, 300, 250);
  N->SetStretch(true);
  ExpectRect(N->GetPictureRect2D(), 0, 0, 500, 400);
}

TEST(NavigatorView, NotificationsAndEvents) {
  auto N = MakeNavigator(801, 601);
  SetCounting(*N, 400, 300);
  TRecordingClient Client;
  int Scales = 0, Moves = 0;
  // Added once, after the snap controller, the control's own first client.
  N->AddClient(&Client);
  EXPECT_EQ(N->AddClient(&Client), 1);
  N->OnChangeScale = [&](TkvDrawingNavigator*) { ++Scales; };
  N->OnPictureMove = [&](TkvDrawingNavigator*) { ++Moves; };
  N->AlterScale(2, false, {10, 10});
  N->MovePictureRect(5, 5);
  EXPECT_EQ(Client.Scales, 1);
  EXPECT_EQ(Client.Moves, 1);
  EXPECT_EQ(Scales, 1);
  EXPECT_EQ(Moves, 1);
  // The extents question never reaches clients; the event may change the answer.
  N->OnGetImageExtents = [](double& L, double& T, double&, double& R, double& B, double&) {
    L = -10, T = 20, R = 30, B = -40;
    return true;
  };
  const TFRect E = N->GetPictureExtents();
  EXPECT_EQ(E.Left, -10);
  EXPECT_EQ(E.Bottom, -40);
  N->setCursor(Qt::IBeamCursor);
  EXPECT_EQ(Client.Cursors, 1);
  EXPECT_EQ(N->RemoveClient(&Client), 1);
  EXPECT_EQ(N->RemoveClient(&Client), -1);
}
