// White-rectangle erasure of the metafile-to-DXF converter: a solid white rectangular fill cuts
// away what earlier figures drew under it and is not written itself.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "export/MetafileToDXF.h"
#include "export/MetafileToDXFFigures.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// Orders two opposite corners so that Left <= Right and Top <= Bottom, which the tests below rely
// on. Top holds the smaller Y: (5,8) and (1,2) give Left 1, Right 5, Top 2 and Bottom 8.
TFRect EraseBox(double X0, double Y0, double X1, double Y1) {
  TFRect R;
  R.Left = std::min(X0, X1);
  R.Right = std::max(X0, X1);
  R.Top = std::min(Y0, Y1);
  R.Bottom = std::max(Y0, Y1);
  return R;
}

// Boxes meet when they overlap or touch: a flat box (a horizontal outline) can lie under a
// rectangle too.
bool EraseBoxesMeet(const TFRect& A, const TFRect& B) {
  return A.Left <= B.Right && B.Left <= A.Right && A.Top <= B.Bottom && B.Top <= A.Bottom;
}

bool ErasePointInside(const TFRect& R, double X, double Y) {
  // Strict comparisons leave the border outside, which is what lets EraseCutLine keep a line that
  // runs along a side.
  return R.Left < X && X < R.Right && R.Top < Y && Y < R.Bottom;
}

// A line figure copying the record (colour, pen, line type) and the layer of AFrom.
std::unique_ptr<TkvExpDXFLine> EraseLineOf(const TkvExpDXFFigure& AFrom, const TFPoint& A,
                                           const TFPoint& B) {
  TdxfExportData D = AFrom.Data();
  // The pieces have only two ends, so they do not keep the outline's point lists they were copied
  // with.
  D.Points.clear();
  D.Count = 0;
  D.Point = A;
  D.Point1 = B;
  auto L = std::make_unique<TkvExpDXFLine>(D);
  L->SetLayer(AFrom.GetLayer());
  return L;
}

void EraseCurvePoints(const TkvExpDXFFigure& F, const TFPoint& C, const TFPoint& AMajor,
                      double ARatio, double A, double B, TkvExpDXFFigures& AList) {
  // A curve without size leaves no lines.
  if (!(std::hypot(AMajor.X, AMajor.Y) > 0)) return;
  const TFPoint M = AMajor;
  // N is the major axis turned by 90 degrees and shortened by the ratio; C + M cos T + N sin T
  // then runs along the ellipse, also a tilted one.
  const TFPoint N{-M.Y * ARatio, M.X * ARatio, 0};
  // Sixteen points for each half turn, at least four: a full circle has 32 points and 31 lines, a
  // quarter 8 points and 7 lines. Dividing by Count - 1 puts the last point on the end angle.
  const int32_t Count = std::max<int32_t>(4, int32_t(Round((B - A) / std::numbers::pi * 16)));
  TFPoint Prev;
  for (int32_t I = 0; I < Count; ++I) {
    const double T = A + I * (B - A) / (Count - 1);
    const TFPoint P{C.X + M.X * std::cos(T) + N.X * std::sin(T),
                    C.Y + M.Y * std::cos(T) + N.Y * std::sin(T), 0};
    if (I > 0) AList.push_back(EraseLineOf(F, Prev, P));
    Prev = P;
  }
}

// The parts of a line outside the rectangle's inside (Liang-Barsky on the closed rectangle; a
// line along a side keeps whole).
void EraseCutLine(const TkvExpDXFLine& L, const TFRect& R, TkvExpDXFFigures& AList) {
  const TFPoint P = L.GetStartPoint(), Q = L.GetEndPoint();
  const double DX = Q.X - P.X, DY = Q.Y - P.Y;
  // T0 and T1 bound the part of the line within the rectangle. For (0,1)-(10,1) and a rectangle
  // from X 2 to 6 and Y 0 to 3 they end as 0.2 and 0.6, leaving (0,1)-(2,1) and (6,1)-(10,1).
  double T0 = 0, T1 = 1;
  bool Meets = true;
  const double Ps[4] = {-DX, DX, -DY, DY};
  const double Qs[4] = {P.X - R.Left, R.Right - P.X, P.Y - R.Top, R.Bottom - P.Y};
  for (int I = 0; I < 4 && Meets; ++I) {
    // A line parallel to this side never crosses it; it misses the rectangle only if it lies
    // beyond the side.
    if (Ps[I] == 0) {
      if (Qs[I] < 0) Meets = false;
      continue;
    }
    const double T = Qs[I] / Ps[I];
    // A negative value means the line enters across this side, a positive one that it leaves.
    if (Ps[I] < 0)
      T0 = std::max(T0, T);
    else
      T1 = std::min(T1, T);
    if (T0 > T1) Meets = false;
  }
  auto At = [&](double T) { return TFPoint{P.X + DX * T, P.Y + DY * T, P.Z}; };
  // The middle of the common part tells a real crossing from a line along a side or one touching a
  // corner, which are kept whole.
  const TFPoint Mid = At((T0 + T1) / 2);
  if (!Meets || T1 - T0 <= 1e-12 || !ErasePointInside(R, Mid.X, Mid.Y)) {
    AList.push_back(EraseLineOf(L, P, Q));
    return;
  }
  // The tolerance avoids leftovers of no length. A line wholly inside passes neither test and
  // disappears.
  if (T0 > 1e-12) AList.push_back(EraseLineOf(L, P, At(T0)));
  if (T1 < 1 - 1e-12) AList.push_back(EraseLineOf(L, At(T1), Q));
}

// Text units of a multi-line text's body: an escape ("\U+XXXX", "\\", "\P" ...) is one unit.
std::vector<std::string> EraseTextUnits(const std::string& S) {
  std::vector<std::string> U;
  for (size_t I = 0; I < S.size();) {
    size_t N = 1;
    if (S[I] == '\\' && I + 1 < S.size())
      N = (S[I + 1] == 'U' && I + 6 < S.size() && S[I + 2] == '+') ? 7 : 2;
    else
      while (I + N < S.size() && (uint8_t(S[I + N]) & 0xC0) == 0x80)
        ++N;
    U.push_back(S.substr(I, N));
    I += N;
  }
  return U;
}

} // namespace

// ---- boxes ----

bool TkvExpDXFFigure::IntersectsRect(const TFRect&) const {
  // A figure class without its own test counts as lying outside the rectangle.
  return false;
}

void TkvExpDXFFigure::SplitToLines(TkvExpDXFFigures&) const {}

bool TkvExpDXFRectangle::IntersectsRect(const TFRect& R) const {
  return EraseBoxesMeet(EraseBox(FData.Point.X, FData.Point.Y, FData.Point1.X, FData.Point1.Y), R);
}

bool TkvExpDXFPolyline::IntersectsRect(const TFRect& R) const {
  // Point and Point1 are read as the corners of the outline's box, not as its ends, so they have
  // to span FPoints for this test to hold.
  return !FPoints.empty() &&
         EraseBoxesMeet(EraseBox(FData.Point.X, FData.Point.Y, FData.Point1.X, FData.Point1.Y), R);
}

bool TkvExpDXFArc::IntersectsRect(const TFRect& R) const {
  const TFPoint C = FData.Point;
  // The box is that of the full circle, or of a circle on the major axis, even for a short arc. It
  // can be larger than the curve, so a hit only leads to the split into lines, which are then cut
  // exactly.
  double E = FData.Radius;
  if (FType == atEllipse) E = std::hypot(FData.Point1.X, FData.Point1.Y);
  return EraseBoxesMeet(EraseBox(C.X - E, C.Y - E, C.X + E, C.Y + E), R);
}

bool TkvExpDXFEllipse::IntersectsRect(const TFRect& R) const {
  const TFPoint C = FData.Point;
  const double E = FEllipse ? std::hypot(FData.Point1.X, FData.Point1.Y) : FData.Radius;
  return EraseBoxesMeet(EraseBox(C.X - E, C.Y - E, C.X + E, C.Y + E), R);
}

bool TkvExpDXFMText::IntersectsRect(const TFRect& R) const {
  const double X = FData.Point.X, Y = FData.Point.Y, H = FData.FHeight, W = FData.RWidth;
  // The remainder keeps its sign, hence the cases for negative angles; 450 counts as 90. Angles
  // other than the listed quarter turns report no meeting, and ParseWhite then keeps the text as
  // it is.
  const int32_t Rot = int32_t(std::lround(FData.Rotation)) % 360;
  if (std::fabs(FData.Rotation - std::lround(FData.Rotation)) > 1e-6) return false;
  switch (Rot) {
  case 0:
    // The text's point is its upper left corner: the body reaches RWidth to the right and FHeight
    // down, and the other cases turn this box.
    return EraseBoxesMeet(EraseBox(X, Y - H, X + W, Y), R);
  case 90:
  case -270:
    return EraseBoxesMeet(EraseBox(X, Y, X + H, Y + W), R);
  case 270:
  case -90:
    return EraseBoxesMeet(EraseBox(X - H, Y - W, X, Y), R);
  default:
    return false;
  }
}

// ---- lines ----

void TkvExpDXFRectangle::SplitToLines(TkvExpDXFFigures& AList) const {
  const TFPoint P = FData.Point, Q = FData.Point1;
  AList.push_back(EraseLineOf(*this, P, {P.X, Q.Y, 0}));
  AList.push_back(EraseLineOf(*this, P, {Q.X, P.Y, 0}));
  AList.push_back(EraseLineOf(*this, {Q.X, P.Y, 0}, Q));
  AList.push_back(EraseLineOf(*this, {P.X, Q.Y, 0}, Q));
}

void TkvExpDXFPolyline::SplitToLines(TkvExpDXFFigures& AList) const {
  // The closing edge further down needs more than two points, as with two it would only retrace
  // the first line.
  for (size_t I = 1; I < FPoints.size(); ++I)
    AList.push_back(EraseLineOf(*this, FPoints[I - 1], FPoints[I]));
  // An open outline gains no closing edge.
  if ((FData.Flags & 1) && FPoints.size() > 2)
    AList.push_back(EraseLineOf(*this, FPoints.back(), FPoints.front()));
}

void TkvExpDXFPolyBezier::SplitToLines(TkvExpDXFFigures& AList) const {
  TkvExpBezierSpline S;
  if (!BezierChainToSpline(FPoints, S)) return TkvExpDXFPolyline::SplitToLines(AList);
  // This is the same sampling as in the exporter's polyline mode, so the lines follow the curve as
  // that mode draws it.
  const TkvExpPointList P = SampleCubicSpline(S);
  for (size_t I = 1; I < P.size(); ++I)
    AList.push_back(EraseLineOf(*this, P[I - 1], P[I]));
}

void TkvExpDXFArc::SplitToLines(TkvExpDXFFigures& AList) const {
  if (FType == atEllipse) {
    // Elliptic arcs keep their parameter angles in radians.
    double A = FData.StartAngle, B = FData.EndAngle;
    // An end not beyond the start means passing through zero; equal angles give the whole ellipse,
    // in line with ExportAsDXF.
    if (B <= A) B += 2 * std::numbers::pi;
    return EraseCurvePoints(*this, FData.Point, FData.Point1, FData.Radius, A, B, AList);
  }
  const double A = FData.StartAngle * std::numbers::pi / 180;
  double B = FData.EndAngle * std::numbers::pi / 180;
  // An arc from 270 to 90 degrees becomes 270 to 450, a half turn of 16 points.
  if (B <= A) B += 2 * std::numbers::pi;
  EraseCurvePoints(*this, FData.Point, {FData.Radius, 0, 0}, 1, A, B, AList);
}

void TkvExpDXFEllipse::SplitToLines(TkvExpDXFFigures& AList) const {
  // A circle is passed as an ellipse with its radius along X as the major axis and a ratio of 1.
  const TFPoint Major = FEllipse ? FData.Point1 : TFPoint{FData.Radius, 0, 0};
  EraseCurvePoints(*this, FData.Point, Major, FEllipse ? FData.Radius : 1, 0, 2 * std::numbers::pi,
                   AList);
}

void TkvExpDXFMText::CutByRect(const TFRect& R, TkvExpDXFFigures& AList) const {
  const double X = FData.Point.X, W = FData.RWidth;
  // A width of zero is sent this way too, because the cutting below divides by it.
  if (std::fabs(FData.Rotation) > 1e-6 || !(W > 0)) {
    // Rotated text is removed when the rectangle covers it, else kept whole.
    const double Y = FData.Point.Y, H = FData.FHeight;
    TFRect Box = EraseBox(X, Y - H, X + W, Y);
    if (std::fabs(FData.Rotation - 90) < 1e-6) Box = EraseBox(X, Y, X + H, Y + W);
    if (std::fabs(FData.Rotation - 270) < 1e-6) Box = EraseBox(X - H, Y - W, X, Y);
    // Returning without adding anything to the list is what erases the text.
    if (R.Left <= Box.Left && Box.Right <= R.Right && R.Top <= Box.Top && Box.Bottom <= R.Bottom)
      return;
    AList.push_back(std::make_unique<TkvExpDXFMText>(FData));
    AList.back()->SetLayer(GetLayer());
    return;
  }
  // Prefix: the inline codes up to the first ";" and an underline code; a group opened there
  // closes after the body.
  const std::string& S = FData.Text;
  size_t BodyStart = 0;
  if (const size_t Semi = S.find(';'); Semi != std::string::npos) BodyStart = Semi + 1;
  if (S.compare(BodyStart, 2, "\\L") == 0) BodyStart += 2;
  // "{\H2;\LHello}" splits into the prefix "{\H2;\L", the body "Hello" and the suffix "}". Each
  // piece gets both ends again, so it keeps the format and its braces balance.
  std::string Prefix = S.substr(0, BodyStart), Body = S.substr(BodyStart), Suffix;
  if (!Prefix.empty() && Prefix[0] == '{' && !Body.empty() && Body.back() == '}') {
    Body.pop_back();
    Suffix = "}";
  }
  const std::vector<std::string> Units = EraseTextUnits(Body);
  const double N = double(Units.size());
  auto Piece = [&](size_t AFrom, size_t ACount, double AX) {
    // This also covers an empty body, where N is 0 and must not be divided by.
    if (ACount == 0) return;
    TdxfExportData D = FData;
    std::string Kept;
    for (size_t I = AFrom; I < AFrom + ACount; ++I)
      Kept += Units[I];
    D.Text = Prefix + Kept + Suffix;
    D.Point.X = AX;
    D.RWidth = float(W * double(ACount) / N);
    AList.push_back(std::make_unique<TkvExpDXFMText>(D));
    AList.back()->SetLayer(GetLayer());
  };
  auto Count = [&](double AWidth) {
    // All units are taken as equally wide. With 10 units over a width of 5 from X 0 and a
    // rectangle from 1.5 to 4, the left piece has 3 units and the right one 2, starting at X 4.
    return size_t(std::clamp<int64_t>(Round(N * AWidth / W), 0, int64_t(Units.size())));
  };
  // Only the horizontal extent counts: a rectangle that meets just part of the text's height still
  // removes the units between its sides.
  if (R.Left > X) Piece(0, Count(R.Left - X), X);
  if (X + W > R.Right) {
    const size_t C = Count(X + W - R.Right);
    Piece(Units.size() - C, C, R.Right);
  }
}

// ---- the pass ----

void TkvDXFExport::ParseWhite() {
  for (size_t I = 0; I < FFiguresList.size();) {
    const auto* H = dynamic_cast<const TkvExpDXFHatch*>(FFiguresList[I].get());
    // The white of the player's stock brush and of a white pen's colour is $FFFFFF.
    if (!H || H->GetStyle() != hsSolid || H->GetColor() != 0xFFFFFF ||
        H->GetBoundaryType() != hbtPolyPolyline || H->GetBndAmount() != 1) {
      ++I;
      continue;
    }
    // A fifth point equal to the first only closes the outline, so such a rectangle counts as
    // having four corners.
    int32_t Count = H->GetPointsNumber(0);
    if (Count == 5 && H->GetPoint(0, 4).X == H->GetPoint(0, 0).X &&
        H->GetPoint(0, 4).Y == H->GetPoint(0, 0).Y)
      Count = 4;
    bool Rect = Count == 4;
    for (int32_t K = 0; Rect && K < 4; ++K) {
      const TFPoint& A = H->GetPoint(0, K);
      const TFPoint& B = H->GetPoint(0, (K + 1) % 4);
      // Each side must be exactly horizontal or vertical; a tilted rectangle stays an ordinary
      // white hatch.
      Rect = A.X == B.X || A.Y == B.Y;
    }
    if (!Rect) {
      ++I;
      continue;
    }
    // Points 0 and 2 are opposite corners, whichever way round the outline runs.
    const TFPoint P = H->GetPoint(0, 0), Q = H->GetPoint(0, 2);
    const TFRect R = EraseBox(P.X, P.Y, Q.X, Q.Y);
    TkvExpDXFFigures Kept;
    Kept.reserve(I);
    for (size_t K = 0; K < I; ++K) {
      std::unique_ptr<TkvExpDXFFigure>& F = FFiguresList[K];
      if (auto* L = dynamic_cast<const TkvExpDXFLine*>(F.get())) {
        // No box test is needed first, since EraseCutLine hands back a line that misses the
        // rectangle whole.
        EraseCutLine(*L, R, Kept);
      } else if (auto* M = dynamic_cast<const TkvExpDXFMText*>(F.get());
                 M && M->IntersectsRect(R)) {
        M->CutByRect(R, Kept);
      } else if ((dynamic_cast<const TkvExpDXFEllipse*>(F.get()) ||
                  dynamic_cast<const TkvExpDXFArc*>(F.get()) ||
                  dynamic_cast<const TkvExpDXFRectangle*>(F.get()) ||
                  dynamic_cast<const TkvExpDXFPolyline*>(F.get())) &&
                 F->IntersectsRect(R)) {
        // The figure itself is not kept: from here on it exists only as separate lines, including
        // those that the rectangle does not touch. Bezier chains come this way as polylines.
        TkvExpDXFFigures Lines;
        F->SplitToLines(Lines);
        for (const auto& Line : Lines)
          EraseCutLine(static_cast<const TkvExpDXFLine&>(*Line), R, Kept);
      } else {
        // Besides figures that miss the rectangle, kinds not tested above pass through whole, such
        // as earlier hatches.
        Kept.push_back(std::move(F));
      }
    }
    // The eraser goes; the scan goes on with the figure after it, wherever it now stands.
    const size_t Next = Kept.size();
    for (size_t K = I + 1; K < FFiguresList.size(); ++K)
      Kept.push_back(std::move(FFiguresList[K]));
    // The old list now holds only moved-out pointers and the eraser, which is freed here, so H
    // must not be used after this. If an eraser at 3 left five figures before it, the scan resumes
    // at 5.
    FFiguresList = std::move(Kept);
    I = Next;
  }
}
