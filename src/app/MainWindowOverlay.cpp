// What the main window draws over the picture: the found-text ellipse and the grid.
#include "app/MainWindow.h"

#include <QAction>

#include <algorithm>
#include <cmath>

#include "app/kvDrawingNavigator.h"
#include "platform/DC.h"
#include "render/CADImage.h"

namespace {

// Rounded halves to even, within the 32-bit range.
int32_t RoundClamped(double V) {
  if (!std::isfinite(V)) return 0;
  return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
}

// Rounds the quotient up for either sign, as plain integer division truncates towards zero. B must
// be positive: -7 over 3 gives -2 here and -3 in FloorDiv.
int64_t CeilDiv(int64_t A, int64_t B) {
  return A >= 0 ? (A + B - 1) / B : -((-A) / B);
}

int64_t FloorDiv(int64_t A, int64_t B) {
  return A >= 0 ? A / B : -((-A + B - 1) / B);
}

} // namespace

void TFormMain::NavigatorPaint() {
  if (!FImg || FkvPaintBox->Empty()) return;
  TDC* DC = FkvPaintBox->GetPaintDC();
  if (!DC) return;
  // Drawn before the grid button is checked, so it does not depend on the grid being on.
  DrawFoundTextEllipse(*DC);
  if (!sbDrid->isChecked()) return;
  const int32_t Count = GetGridCount();
  if (Count <= 0) return;
  const TFPoint S = FImg->GetScale();
  const int32_t H = RoundClamped(FImg->AbsHeight() * S.Y);
  const int32_t W = RoundClamped(FImg->AbsWidth() * S.X);
  // The width alone sets the step, and both directions use it, so the cells are square. Rounding
  // can leave the last line short of the edge: 1000 pixels in 3 parts step by 333 and end at 999.
  const int32_t Step = RoundClamped(FImg->AbsWidth() * S.X / Count);
  const TRect P = FkvPaintBox->GetPictureRect();
  // Only the lines that cross the client area: a tall narrow drawing zoomed in would have
  // millions.
  const TRect Client = FkvPaintBox->GetClientRect();
  // The client area relative to the picture's corner, the same origin the viewport is moved to for
  // drawing.
  const TRect Clip{Client.Left - P.Left, Client.Top - P.Top, Client.Right - P.Left,
                   Client.Bottom - P.Top};
  BuildGridLines(FIntPoints, Step, W, H, Clip);
  if (FIntPoints.size() <= 1) return;
  const TPenSpec OldPen = DC->GetPen();
  TPenSpec Pen = OldPen;
  Pen.Color = clGray;
  DC->SetPen(Pen);
  const TPoint Origin = DC->GetViewportOrg();
  DC->SetViewportOrgEx(Origin.X + P.Left, Origin.Y + P.Top);
  DrawGridLines(*DC, FIntPoints);
  DC->SetViewportOrgEx(Origin.X, Origin.Y);
  DC->SetPen(OldPen);
}

void TFormMain::BuildGridLines(std::vector<int32_t>& AList, int32_t AStep, int32_t AWidth,
                               int32_t AHeight, const TRect& AClip) {
  AList.clear();
  // A step rounded down to 0 would divide by zero below.
  const int64_t Step = std::max(AStep, 1);
  const auto Lines = [&](int64_t ALength, int64_t AFrom, int64_t ATo, auto AAdd) {
    // With step 100, length 1000 and a visible range of 250 to 620, K runs from 3 to 6. A picture
    // out of view gives First above Last and adds nothing.
    const int64_t First = std::max<int64_t>(0, CeilDiv(AFrom, Step));
    const int64_t Last = std::min<int64_t>(ALength / Step, FloorDiv(ATo, Step));
    for (int64_t K = First; K <= Last; ++K)
      AAdd(int32_t(K * Step));
  };
  Lines(AWidth, AClip.Left, AClip.Right, [&](int32_t X) {
    AList.insert(AList.end(), {X, 0, X, AHeight});
  });
  Lines(AHeight, AClip.Top, AClip.Bottom, [&](int32_t Y) {
    AList.insert(AList.end(), {0, Y, AWidth, Y});
  });
}

void TFormMain::DrawGridLines(TDC& DC, const std::vector<int32_t>& AList) {
  const size_t Lines = AList.size() / 4;
  if (Lines == 0) return;
  std::vector<TPoint> Points(Lines * 2);
  // Four numbers of the list make two points, the ends of one line.
  for (size_t I = 0; I < Lines * 2; ++I)
    Points[I] = {AList[2 * I], AList[2 * I + 1]};
  const std::vector<int32_t> Counts(Lines, 2);
  DC.PolyPolyline(Points.data(), Counts.data(), Lines);
}
