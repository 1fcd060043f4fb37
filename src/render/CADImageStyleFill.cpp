// Style fills (the paint servers of SVG drawings) inside the area that the caller made the clip:
// linear and radial gradients with colour stops, and patterns of entities stamped tile by tile.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fonts/GDIPLUSGraphics.h"
#include "fonts/GDIPLUSImage.h"
#include "fonts/GDIPLUSPath.h"
#include "fonts/GDIPLUSPenBrush.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvLists.h"
#include "model/DXFConv.h"
#include "model/entities/Fill.h"
#include "platform/Bitmap.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

// More tiles than this make a pattern too fine to draw; it is left out.
constexpr int64_t cMaxPatternTiles = 65536;

struct TDeviceBox {
  double Left, Top, Right, Bottom;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

// The pixels covering ABox under AMatrix, sides rounded outwards.
TDeviceBox DeviceBox(const TFRect& ABox, const TFMatrix& AMatrix) {
  const TFRect B = TransformBoxCopy(ABox, AMatrix);
  TDeviceBox R{std::floor(std::min(B.Left, B.Right)), std::floor(std::min(B.Top, B.Bottom)),
               std::ceil(std::max(B.Left, B.Right)), std::ceil(std::max(B.Top, B.Bottom))};
  if (R.Right == R.Left) R.Right += 1;
  if (R.Bottom == R.Top) R.Bottom += 1;
  return R;
}

TkvGPointF PointF(double X, double Y) {
  return {float(X), float(Y)};
}

// The inverse of a placement in the plane; false when it has none.
bool Invert2D(const TFMatrix& M, TFMatrix& R) {
  const double Det = M.EX.X * M.EY.Y - M.EX.Y * M.EY.X;
  if (!(std::fabs(Det) > 1e-300) || !std::isfinite(Det)) return false;
  R = IdentityMatrix;
  R.EX = {M.EY.Y / Det, -M.EX.Y / Det, 0};
  R.EY = {-M.EY.X / Det, M.EX.X / Det, 0};
  R.E0 = {-(M.E0.X * R.EX.X + M.E0.Y * R.EY.X), -(M.E0.X * R.EX.Y + M.E0.Y * R.EY.Y), 0};
  return true;
}

// The gradient's own space (its values: percent of the box in box units, else user units) onto
// the device: through its transform, then across the fill's box in box units (0 at the box's
// least X and Y, as SVG counts down the page), then the draw matrix. A transform without an
// inverse is ignored.
TFMatrix GradientToDevice(const TkvCADStyleGradient& AStyle, const TFRect& ABox,
                          const TFMatrix& ADraw) {
  TFMatrix T = AStyle.GetTransform(), Back;
  if (!Invert2D(T, Back)) T = IdentityMatrix;
  if (AStyle.GetUnits() == sfObjectBoundingBox) {
    T = MultiplyMatrices(MakeScaleMatrix(0.01, 0.01, 1), T);
    T = MultiplyMatrices(T,
                         MakeScaleOffsetMatrix({ABox.Right - ABox.Left, ABox.Top - ABox.Bottom, 1},
                                               {ABox.Left, ABox.Bottom, 0}));
  }
  return MultiplyMatrices(T, ADraw);
}

uint32_t OpaqueKey(TColor C) {
  return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

} // namespace

void TkvCADImage::DrawStyleFill(TkvCADFill& AFill) {
  TkvCADStyleFill* Style = AFill.GetStyleFill();
  const TFRect Box = AFill.GetBox();
  if (!Style || IsBadFRect(Box)) return;
  const TDeviceBox R = DeviceBox(Box, FDraw.Matrix);
  if (!std::isfinite(R.Left) || !std::isfinite(R.Top) || !std::isfinite(R.Right) ||
      !std::isfinite(R.Bottom))
    return;
  if (auto* G = dynamic_cast<TkvCADStyleGradient*>(Style)) {
    // Exports receive gradients as plain fills (DrawPolyPolygon); without the vector-graphics
    // layer the screen shows none.
    if (FLibraryGDIPlusExists && !FIsIterator)
      DrawStyleGradient(*G, Box, R.Left, R.Top, R.Right, R.Bottom);
    return;
  }
  if (auto* P = dynamic_cast<TkvCADStylePattern*>(Style))
    DrawStylePattern(AFill, *P, Box, R.Left, R.Top, R.Right, R.Bottom);
}

void TkvCADImage::DrawStyleGradient(TkvCADStyleGradient& AStyle, const TFRect& ABox, double ALeft,
                                    double ATop, double ARight, double ABottom) {
  TDC* C = DrawCanvas();
  if (!C) return;
  TkvSingleList Pos;
  TkvIntegerList Colors;
  AStyle.GetPositionColors(Pos, Colors);
  const int32_t N = Colors.GetCount();
  if (N == 0) return;
  std::vector<uint32_t> ARGB(size_t(N), 0);
  std::vector<float> Positions(size_t(N), 0);
  for (int32_t I = 0; I < N; ++I) {
    ARGB[size_t(I)] = GetDrawModeColor(TColor(Colors[I]));
    Positions[size_t(I)] = Pos[I];
  }
  auto G = TkvGDIPlusGraphics::FromHDC(C);
  if (!G) return;
  const TkvGRectF Rect{float(ALeft), float(ATop), float(ARight - ALeft), float(ABottom - ATop)};
  G->FillRectangle(TkvGDIPlusSolidBrush(ARGB.front()), Rect);
  if (N < 2) return;
  const TFMatrix M = GradientToDevice(AStyle, ABox, FDraw.Matrix);
  TFMatrix Back;
  if (!Invert2D(M, Back)) return; // a box of no width or height: the first colour
  if (AStyle.GetLinear()) {
    const TFPoint P1 = AStyle.GetPoint1(), P2 = AStyle.GetPoint2();
    const double GX = P2.X - P1.X, GY = P2.Y - P1.Y, G2 = GX * GX + GY * GY;
    if (!(G2 > 1e-18)) return; // coinciding ends: the first colour covers the box
    // On the device the ramp is still linear, but a slanted or stretched placement sets its
    // lines askew to the placed ends: it runs from the placed start along A, where it rises
    // fastest, one whole ramp long, and its lines stand square to that.
    const double AX = (Back.EX.X * GX + Back.EX.Y * GY) / G2,
                 AY = (Back.EY.X * GX + Back.EY.Y * GY) / G2, A2 = AX * AX + AY * AY;
    if (!(A2 > 0) || !std::isfinite(A2)) return;
    const TFPoint S = TransformFPoint(P1, M);
    const TFPoint E{S.X + AX / A2, S.Y + AY / A2, 0};
    const double DX = E.X - S.X, DY = E.Y - S.Y, Len = std::hypot(DX, DY);
    if (!(Len > 1e-9) || !std::isfinite(Len)) return;
    // A band wide enough to cover the box wherever the line runs.
    const double L = std::min({ALeft, S.X, E.X}), Tp = std::min({ATop, S.Y, E.Y});
    const double Rt = std::max({ARight, S.X, E.X}), Bt = std::max({ABottom, S.Y, E.Y});
    double Band = 2 * std::hypot(Rt - L, Bt - Tp);
    if (Band * Band <= 1e-9) Band = 1;
    const double UX = DX / Len, UY = DY / Len;
    TkvGDIPlusLinearGradientBrush Brush(PointF(S.X, S.Y), PointF(E.X, E.Y), ARGB.front(),
                                        ARGB.back());
    Brush.SetInterpolationColors(ARGB.data(), Positions.data(), N);
    const TkvGDIPlusPen Ramp(Brush, float(Band));
    G->DrawLine(Ramp, PointF(S.X, S.Y), PointF(E.X, E.Y));
    // The end colours continue beyond the ends.
    const TkvGDIPlusPen Before(ARGB.front(), float(Band));
    G->DrawLine(Before, PointF(S.X + 2 * UX, S.Y + 2 * UY),
                PointF(S.X - Band * UX, S.Y - Band * UY));
    const TkvGDIPlusPen After(ARGB.back(), float(Band));
    G->DrawLine(After, PointF(E.X - 2 * UX, E.Y - 2 * UY),
                PointF(E.X + Band * UX, E.Y + Band * UY));
    return;
  }
  const TFPoint Centre = AStyle.GetPointC(), Focus = TransformFPoint(AStyle.GetPointF(), M);
  const double R = AStyle.GetR();
  if (!(R > 0)) return;
  // The circle of the gradient's space as four curves, through the placement onto the device
  // (an ellipse, turned or slanted as the placement makes it).
  constexpr double K = 0.5522847498307936; // control arm of a quarter circle
  const double Unit[13][2] = {{1, 0},   {1, K},   {K, 1},  {0, 1},  {-K, 1}, {-1, K}, {-1, 0},
                              {-1, -K}, {-K, -1}, {0, -1}, {K, -1}, {1, -K}, {1, 0}};
  TkvGPointF Curve[13];
  for (size_t I = 0; I < 13; ++I) {
    const TFPoint P = TransformFPoint({Centre.X + R * Unit[I][0], Centre.Y + R * Unit[I][1], 0}, M);
    Curve[I] = PointF(P.X, P.Y);
  }
  TkvGDIPlusGraphicsPath Path;
  Path.AddBeziers(Curve, 13);
  Path.CloseFigure();
  TkvGDIPlusPathGradientBrush Brush(Path);
  Brush.SetCenterPoint(PointF(Focus.X, Focus.Y));
  Brush.SetInterpolationColors(ARGB.data(), Positions.data(), N);
  G->FillPath(Brush, Path);
}

void TkvCADImage::DrawStylePattern(TkvCADFill& AFill, TkvCADStylePattern& AStyle,
                                   const TFRect& ABox, double, double, double, double) {
  // A pattern whose entities hold a fill of the same pattern would never end.
  if (std::find(FPatternsDrawn.begin(), FPatternsDrawn.end(), &AStyle) != FPatternsDrawn.end())
    return;
  // Tiles lie in the pattern's space, which its transform places in the fill's units; they
  // repeat from the tile's own corner at its size in those units, off the pixel grid.
  const TFRect T = AStyle.GetTileRect(ABox);
  const double TW = T.Right - T.Left, TH = T.Top - T.Bottom;
  if (!(TW > 0) || !(TH > 0) || !std::isfinite(T.Left) || !std::isfinite(T.Bottom)) return;
  const TFMatrix Place = AStyle.GetTransform();
  TFMatrix Back;
  if (!Invert2D(Place, Back)) return;
  const TFRect B = TransformBoxCopy(ABox, Back);
  const double I0 = std::floor((std::min(B.Left, B.Right) - T.Left) / TW),
               I1 = std::ceil((std::max(B.Left, B.Right) - T.Left) / TW);
  const double J0 = std::floor((std::min(B.Top, B.Bottom) - T.Bottom) / TH),
               J1 = std::ceil((std::max(B.Top, B.Bottom) - T.Bottom) / TH);
  if (!std::isfinite(I0) || !std::isfinite(I1) || !std::isfinite(J0) || !std::isfinite(J1) ||
      (I1 - I0 + 1) * (J1 - J0 + 1) > double(cMaxPatternTiles))
    return;
  const TkvCADStylePattern::TContentMap Map =
      AStyle.GetContentMap(TW, TH, ABox.Right - ABox.Left, ABox.Top - ABox.Bottom);
  if (!(Map.SX != 0) || !(Map.SY != 0) || !std::isfinite(Map.SX) || !std::isfinite(Map.SY)) return;
  const TFMatrix Saved = FDraw.Matrix;
  const TFMatrix ToDevice = MultiplyMatrices(Place, Saved);
  auto Device = [&](double X, double Y) { return TransformFPoint({X, Y, 0}, ToDevice); };

  const bool Buffered = FLibraryGDIPlusExists && !FIsIterator && AFill.GetUseBuffer();
  TDC* C = DrawCanvas();
  std::unique_ptr<TBitmap> Tile;
  if (Buffered && C) {
    // One tile's pixels, top row the content's larger Y, stretched onto every tile.
    const TFPoint A = Device(0, TH), R = Device(TW, TH), D = Device(0, 0);
    const double PW = std::ceil(std::hypot(R.X - A.X, R.Y - A.Y)),
                 PH = std::ceil(std::hypot(D.X - A.X, D.Y - A.Y));
    if (PW >= 1 && PH >= 1 && PW <= TkvCADFill::MaxPatternSide + 1 &&
        PH <= TkvCADFill::MaxPatternSide + 1)
      Tile = AFill.CreateBMPPattern(int32_t(PW), int32_t(PH), GetImageClass(),
                                    TkvCADStylePattern::TileContentBox(Map, TW, TH));
  }
  FPatternsDrawn.push_back(&AStyle);
  TScopeExit Restore([this, Saved] {
    FDraw.Matrix = Saved;
    FPatternsDrawn.pop_back();
  });
  for (double J = J0; J < J1; ++J) {
    for (double I = I0; I < I1; ++I) {
      const double X = T.Left + I * TW, Y = T.Bottom + J * TH;
      if (Tile) {
        const TFPoint A = Device(X, Y + TH), R = Device(X + TW, Y + TH), D = Device(X, Y);
        DrawKeyedBitmap(*C, *Tile, {PointF(A.X, A.Y), PointF(R.X, R.Y), PointF(D.X, D.Y)});
        continue;
      }
      TFMatrix M = MakeScaleMatrix(Map.SX, Map.SY, 1);
      M = MultiplyMatrices(M, MakeTranslationMatrix(X + Map.DX, Y + Map.DY, 0));
      FDraw.Matrix = MultiplyMatrices(M, ToDevice);
      AStyle.Iterate(
          FConverter, [this](TkvDXFEntity* E) { return DrawEntity(E); },
          [this](TkvDXFEntity* E) { return DoFinish(E); });
    }
  }
}

void TkvCADImage::DrawKeyedBitmap(TDC& DC, TBitmap& ABitmap, const TkvGPointF (&ADest)[3]) {
  auto G = TkvGDIPlusGraphics::FromHDC(&DC);
  if (!G) return;
  TkvGDIPlusBitmap Image(&ABitmap, nullptr);
  if (Image.GetStatusOfFunction() != Ok) return;
  TkvGDIPlusImageAttributes Attr;
  const uint32_t Key = OpaqueKey(TkvCADFill::Background);
  Attr.SetColorKey(Key, Key);
  DrawImageOnParallelogram(*G, Image, ADest, ABitmap.GetWidth(), ABitmap.GetHeight(), &Attr);
}
