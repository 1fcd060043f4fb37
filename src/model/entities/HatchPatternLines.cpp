// Pattern-line generation: each family's lines are laid across the boundary box, clipped to the
// boundary and cut into dashes that keep their phase from line to line.
#include <algorithm>
#include <cmath>

#include "foundation/kvConstsTexts.h"
#include "foundation/kvGeometry.h"
#include "model/entities/HatchPatternData.h"
#include "model/kvLines.h"
#include "platform/Clock.h"

namespace {

constexpr double cPi = 3.14159265358979323846;

double Len2D(double X, double Y) {
  return std::hypot(X, Y);
}

// Bookkeeping of one run: the data counter and the clock.
class TRunLimits {
public:
  explicit TRunLimits(const TkvHatchLimits& ALimits) : FLimits(ALimits), FStart(GetTickCount()) {}
  void Charge(int64_t ABytes) {
    FUsed += ABytes;
    if (FUsed > FLimits.Memory) throw EkvLimitMemoryUsesException(std::string(sHatchMemoryLimit));
  }
  void CheckTime() const {
    if (uint32_t(GetTickCount() - FStart) > FLimits.Time)
      throw EkvLimitTimeUsesException(std::string(sHatchTimeLimit));
  }
  void CheckPoints(int32_t ACount) const {
    if (ACount > FLimits.Points) throw EkvLimitMemoryUsesException(std::string(sHatchMemoryLimit));
  }

private:
  const TkvHatchLimits& FLimits;
  uint32_t FStart;
  int64_t FUsed = 0;
};

// Lays the lines of one family across ABox, handing each to AOnLine(P1, P2, P3) (its ends and the
// point its dashes are phased from) in order, and updates the direction summary.
template <class TOnLine>
void PlaceLines(const TkvHatchPatternData& AFamily, const TFRect& ABox, TkvHatchStyle& AStyle,
                TOnLine&& AOnLine) {
  const double Left = ABox.Left, Top = ABox.Top, Right = ABox.Right, Bottom = ABox.Bottom;
  if (Top == Bottom || Left == Right) return;
  TF2DPoint B{AFamily.BaseP.X, AFamily.BaseP.Y};
  TF2DPoint O{AFamily.Offset.X, AFamily.Offset.Y};
  const double A = DegreesToRadians(AFamily.LineAngle);
  const double T = std::tan(A);
  const double CosA = std::cos(A), SinA = std::sin(A);
  // Any vertical direction, not only 90 degrees: tan of 270 degrees is too large to compute with.
  const bool Vertical = std::fabs(CosA) < 1e-6;
  if (O.X == 0 && (Vertical || O.Y == 0)) return;
  // An offset along the lines lays them all on one.
  if (O.X != 0 && !Vertical && std::fabs(O.Y / O.X - T) < 1e-5) return;

  // Q: where the line through B along O meets the family line through the corner (Left, Top).
  TF2DPoint Q;
  if (Vertical) {
    Q = {Left, B.Y + (Left - B.X) * O.Y / O.X};
  } else {
    const double C = Top - T * Left;
    Q.X = O.X == 0 ? Left : ((B.Y - B.X * O.Y / O.X) - C) / (T - O.Y / O.X);
    Q.Y = T * Q.X + C;
  }
  // B moves whole offsets towards Q, so that it stays on a line of the family.
  const double N = std::trunc(Len2D(Q.X - B.X, Q.Y - B.Y) / Len2D(O.X, O.Y));
  if (std::isfinite(N)) {
    B.X += N * ((Q.X - B.X) * O.X <= 0 ? -O.X : O.X);
    B.Y += N * ((Q.Y - B.Y) * O.Y <= 0 ? -O.Y : O.Y);
  }
  // Along its own line B moves whole pattern lengths near the corner, keeping the dash phase.
  double L = 0;
  for (double D : AFamily.Lines)
    L += std::fabs(D);
  const double Dist =
      L != 0 ? std::trunc(Len2D(Left - Q.X, Top - Q.Y) / L) * L : Len2D(Q.X - B.X, Q.Y - B.Y);
  if (std::isfinite(Dist)) {
    const TF2DPoint Plus{B.X + Dist * CosA, B.Y + Dist * SinA};
    const TF2DPoint Minus{B.X - Dist * CosA, B.Y - Dist * SinA};
    B = Len2D(Plus.X - Left, Plus.Y - Top) < Len2D(Minus.X - Left, Minus.Y - Top) ? Plus : Minus;
  }

  auto AddLine = [&](const TF2DPoint& P1, const TF2DPoint& P2, const TF2DPoint& P3) {
    AOnLine(P1, P2, P3);
  };

  const bool AxisX = std::fabs(CosA) < 0.001, AxisY = !AxisX && std::fabs(SinA) < 0.001;
  if (AxisX || AxisY) {
    if (AxisX)
      AStyle = AStyle == hsHorizontal ? hsCross : hsVertical;
    else
      AStyle = AStyle == hsVertical ? hsCross : hsHorizontal;
    // k: the axis the lines are stepped along; j: the other.
    const double OK = AxisX ? O.X : O.Y;
    if (std::fabs(OK) <= 1e-6) return;
    const double DK = std::fabs(OK), DJ = std::fabs(AxisX ? O.Y : O.X);
    const double G = O.X * O.Y < 0 ? -1 : 1;
    const double Lo = AxisX ? Left : Bottom, Hi = AxisX ? Right : Top;
    const double BK = AxisX ? B.X : B.Y, BJ = AxisX ? B.Y : B.X;
    const double S2 = 2 * std::ceil((Hi - BK) / (2 * DK));
    const double E = AxisX ? 0 : 1;
    double PK = BK + (S2 - E) * DK, PJ = BJ + (S2 - E) * DJ * G;
    // From the high end of the box downwards.
    while (PK >= Lo) {
      if (AxisX)
        AddLine({PK, Bottom}, {PK, Top}, {PK, PJ});
      else
        AddLine({Left, PK}, {Right, PK}, {PJ, PK});
      PK -= DK;
      PJ -= DJ * G;
    }
    return;
  }

  double Y1, Y2;
  bool W;
  if ((CosA > 0) == (SinA > 0)) {
    AStyle = AStyle == hsBDiagonal ? hsDiagCross : hsFDiagonal;
    Y1 = Top;
    Y2 = Bottom;
    W = O.X * T > O.Y;
  } else {
    AStyle = AStyle == hsFDiagonal ? hsDiagCross : hsBDiagonal;
    Y1 = Bottom;
    Y2 = Top;
    W = O.X * T < O.Y;
  }
  // P1 at y = Y2 and P2 at y = Y1; X may lie outside the box, the clipper keeps the inside.
  auto Ends = [&](const TF2DPoint& P3, TF2DPoint& P1, TF2DPoint& P2) {
    P1 = {P3.X + (Y2 - P3.Y) / T, Y2};
    P2 = {P3.X + (Y1 - P3.Y) / T, Y1};
  };
  TF2DPoint P1, P2, P3 = B;
  for (;;) {
    Ends(P3, P1, P2);
    if (!(W ? P1.X < Right : P2.X > Left)) break;
    AddLine(P1, P2, P3);
    P3 = {P3.X + O.X, P3.Y + O.Y};
  }
  P3 = B;
  for (;;) {
    P3 = {P3.X - O.X, P3.Y - O.Y};
    Ends(P3, P1, P2);
    if (!(W ? P2.X > Left : P1.X < Right)) break;
    AddLine(P1, P2, P3);
  }
}

// Emits the point at APos along AStart-AEnd.
void EmitAt(TFPointList& APoints, const TF2DPoint& AStart, const TF2DPoint& AEnd, double APos,
            double ALen) {
  const double F = APos / ALen;
  APoints.Add({AStart.X + (AEnd.X - AStart.X) * F, AStart.Y + (AEnd.Y - AStart.Y) * F, 0});
}

} // namespace

void TkvCADHatchPatternData::ApplyDashes(std::span<const double> ADashes, const TF2DPoint& AStart,
                                         const TF2DPoint& AEnd, const TF2DPoint& ABase,
                                         TFPointList& APoints) {
  const size_t N = ADashes.size() & ~size_t(1);
  double Lp = 0;
  for (size_t I = 0; I < N; ++I)
    Lp += std::fabs(ADashes[I]);
  const double Len = Len2D(AEnd.X - AStart.X, AEnd.Y - AStart.Y);
  if (!(Len >= 1e-4) || !(Lp > 0) || Len / Lp > MaxPatternRepeats) {
    APoints.Add({AStart.X, AStart.Y, 0});
    APoints.Add({AEnd.X, AEnd.Y, 0});
    return;
  }
  // The pattern runs upwards along the line (to the right along a horizontal line through the
  // base point) from the base point; the segment is walked from its end met first.
  double VX = (AEnd.X - AStart.X) / Len, VY = (AEnd.Y - AStart.Y) / Len;
  const bool Horizontal =
      std::fabs(ABase.Y - AStart.Y) < 1e-6 && std::fabs(ABase.Y - AEnd.Y) < 1e-6;
  if (Horizontal ? VX < 0 : (VY < 0 || (VY == 0 && VX < 0))) {
    VX = -VX;
    VY = -VY;
  }
  const double PS = (AStart.X - ABase.X) * VX + (AStart.Y - ABase.Y) * VY;
  const double PE = (AEnd.X - ABase.X) * VX + (AEnd.Y - ABase.Y) * VY;
  const TF2DPoint S = PS <= PE ? AStart : AEnd;
  const TF2DPoint E = PS <= PE ? AEnd : AStart;
  const double Lo = std::min(PS, PE);
  // Where the segment's first end lies within one pattern length.
  double DS = Lo - FloorTol(Lo / Lp) * Lp;
  if (DS < 0 || std::fabs(DS - Lp) <= std::max(1e-15, 1e-15 * std::min(DS, Lp))) DS = 0;

  auto Next = [&](size_t K) { return ADashes[(K + 1) % N]; };
  auto Emit = [&](double Pos) { EmitAt(APoints, S, E, Pos, Len); };

  size_t I = 0;
  double Run = 0;
  for (; I < N; ++I) {
    Run += std::fabs(ADashes[I]);
    if (Run >= DS) break;
  }
  if (I == N) return;
  if (ADashes[I] >= 0) APoints.Add({S.X, S.Y, 0});
  double Pos = Run - DS;
  // The rest of the element holding the first end, then the rest of that period.
  for (size_t K = I; K < N; ++K) {
    if (K > I) Pos += std::fabs(ADashes[K]);
    if (Pos >= Len) {
      if (ADashes[K] >= 0) APoints.Add({E.X, E.Y, 0});
      return;
    }
    // The pen changes at the end of an element unless the next one has the same sign.
    if (ADashes[K] * Next(K) <= 0) Emit(Pos);
  }
  // Whole periods.
  size_t K = 0;
  for (;;) {
    Pos += std::fabs(ADashes[K]);
    if (Pos >= Len - 1e-6) break;
    if (ADashes[K] * Next(K) <= 0) Emit(Pos);
    K = (K + 1) % N;
  }
  if (ADashes[K] >= 0) APoints.Add({E.X, E.Y, 0});
}

TkvHatchStyle TkvCADHatchPatternData::GenerateLines(TFPointList& AParsedLines,
                                                    TkvHatchBoundaries ABoundaryPolylines,
                                                    const TFRect& ABox, TkvHatchStyle AHatchStyle) {
  AParsedLines.SetCount(0);
  TkvHatchStyle Style = AHatchStyle;
  TRunLimits Limits(FLimits);
  TkvParserLineHatch Clipper;
  Clipper.SetBoundaries(ABoundaryPolylines);
  std::vector<TF2DPoint> Clip;
  TFPointList Dashes;
  auto AddPiece = [&](const TF2DPoint& A, const TF2DPoint& B) {
    AParsedLines.Add({A.X, A.Y, 0});
    AParsedLines.Add({B.X, B.Y, 0});
  };
  for (const auto& Stored : FPatterns) {
    if (!Stored) continue;
    TkvHatchPatternData Family = *Stored;
    // A family running the other way meets its dashes in reverse order. The family is a copy,
    // so the stored dashes keep their order whatever happens.
    const double R = Family.LineAngle - 360 * FloorTol(Family.LineAngle / 360);
    if (Family.IsDash && R >= 180) std::reverse(Family.Lines.begin(), Family.Lines.end());
    const bool Dashed = Family.IsDash && Family.Lines.size() >= 2;
    // Each line is clipped and cut as it is laid; the pieces come out in the order of the lines,
    // and the data counter reaches the same totals as with all lines laid first.
    PlaceLines(Family, ABox, Style,
               [&](const TF2DPoint& P1, const TF2DPoint& P2, const TF2DPoint& P3) {
                 Limits.Charge(52);
                 Clip.clear();
                 Clipper.ParseLine(P1, P2, Clip);
                 Limits.CheckTime();
                 Limits.Charge(48 * int64_t(Clip.size()) + 4);
                 for (size_t K = 0; K + 1 < Clip.size(); K += 2) {
                   if (!Dashed) {
                     AddPiece(Clip[K], Clip[K + 1]);
                     continue;
                   }
                   Dashes.SetCount(0);
                   ApplyDashes(Family.Lines, Clip[K], Clip[K + 1], P3, Dashes);
                   Limits.CheckTime();
                   Limits.Charge(24 * int64_t(Dashes.GetCount()));
                   AParsedLines.AppendArray(std::span<const TFPoint>(Dashes.begin(), Dashes.end()));
                 }
               });
    Limits.CheckPoints(AParsedLines.GetCount());
  }
  return Style;
}
