// The drawing commands of the HPGL/2 reader: pen moves and polylines, arcs and circles,
// rectangles, Bezier curves, the encoded polyline and polygon mode with its edge and fill.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Spline.h"
#include "readers/plot/hpgl/HPGLReader.h"

namespace {

constexpr double cDegPerRad = 57.29577951308232;

} // namespace

// ---- PA, PR, PD, PU ----

void TkvHPGLReader::PlotCommand() {
  // The second letter sets a mode that outlasts the command: PA and PR choose absolute or relative
  // pairs, PD and PU set the pen. It is set before the pairs are handled, so they already follow
  // it.
  switch (FHPGLCmd & 0xFF) {
  case 'A':
    FRelative = false;
    break;
  case 'R':
    FRelative = true;
    break;
  case 'D':
    FPenDown = true;
    break;
  default:
    FPenDown = false;
  }
  ReadParameters(FScaling);
  const size_t Pairs = ParamCount() / 2;
  if (Pairs > 0) {
    // With the pen up outside polygon mode nothing is emitted. The pairs are still transformed
    // because TransformPoint writes the new position into FPenPos, from which the next relative
    // pair counts.
    if (!FPenDown && !FPolyMode) {
      TFPoint R;
      for (size_t I = 0; I < Pairs; ++I)
        TransformPoint(FRelative, {Param(2 * I), Param(2 * I + 1), 0}, R, FPenPos);
    } else {
      std::vector<TFPoint> Points;
      Points.reserve(Pairs + 1);
      TFPoint R;
      // A sub-polygon that PM1 started begins at its first pair.
      if (!FPolyMode || FPolyBuffer.empty() || FPolyBuffer.back().Kind != TPolyItem::pkSeparator) {
        TransformPoint(false, FPenPos, R, FPenPos);
        Points.push_back(R);
      }
      for (size_t I = 0; I < Pairs; ++I) {
        TransformPoint(FRelative, {Param(2 * I), Param(2 * I + 1), 0}, R, FPenPos);
        Points.push_back(R);
      }
      EmitPolyline(std::move(Points), false);
    }
  }
  FTextPos.Point = FPenPos;
  FTextPos.PenPos = FPenPos;
}

// ---- arcs and circles ----

void TkvHPGLReader::ArcCommand(bool AAbsolute) {
  ReadParameters(FScaling);
  if (ParamCount() < 3) return;
  double Sweep = Param(2);
  // With scaling on, the sweep is divided by the size of the X factor; a zero factor gives a zero
  // sweep, which EmitArc ignores.
  if (FScaling) {
    const double S = std::fabs(FScale.X);
    Sweep = S > 0 ? Sweep / S : 0;
  }
  EmitArc({Param(0), Param(1), 0}, Sweep, AAbsolute);
}

// Draws from the pen position round ACentre through ASweep degrees and leaves the pen at the far
// end. A zero or non-finite sweep returns before anything changes.
void TkvHPGLReader::EmitArc(TFPoint ACentre, double ASweep, bool AAbsolute) {
  if (ASweep == 0 || !std::isfinite(ASweep)) return;
  // Running takes the position TransformPoint writes back, so FPenPos stays at the start of the
  // arc until the end is known.
  TFPoint C, P, Running = FPenPos;
  TransformPoint(!AAbsolute, ACentre, C, Running);
  Running = FPenPos;
  TransformPoint(false, FPenPos, P, Running);
  const double Radius = std::hypot(P.X - C.X, P.Y - C.Y);
  double Start = std::atan2(P.Y - C.Y, P.X - C.X) * cDegPerRad;
  if (FScaling && FScale.X * FScale.Y < 0) ASweep = -ASweep;
  const bool CounterClockwise = ASweep >= 0;
  // The stored angles rise, so a clockwise arc is kept from its end to its start: Start 90 with a
  // sweep of -30 becomes 60 to 90. The pen then finishes at FArcStart.
  if (!CounterClockwise) {
    Start += ASweep;
    ASweep = -ASweep;
  }
  auto Arc = MakeEntity<TkvDXFArc>();
  Arc->SetPoint(C);
  Arc->SetRadius(Radius);
  Arc->SetStartAngle(Start);
  Arc->SetEndAngle(Start + ASweep);
  // A degenerate arc leaves the pen where it is.
  FArcStart = FArcEnd = P;
  EmitEntity(std::move(Arc));
  const TFPoint E = CounterClockwise ? FArcEnd : FArcStart;
  // Takes the output point back to pen coordinates: unit, then rotation, then scaling offset.
  // Without rotation, 25 becomes 1000; with FRealP1.X 200, FUserP1.X 10 and FScale.X 4 the result
  // is 1000 - 200 + 40 = 840.
  double X = E.X * 40, Y = E.Y * 40;
  switch (FRotation) {
  case 90:
    std::tie(X, Y) = std::pair(Y, -X);
    break;
  case 180:
    std::tie(X, Y) = std::pair(-X, -Y);
    break;
  case 270:
    std::tie(X, Y) = std::pair(-Y, X);
    break;
  default:
    break;
  }
  if (FScaling) {
    X = X - FRealP1.X + FUserP1.X * FScale.X;
    Y = Y - FRealP1.Y + FUserP1.Y * FScale.Y;
  }
  FPenPos = {ClampCoord(X), ClampCoord(Y), 0};
}

// Finds the centre where the perpendicular bisectors of S-M and M-E meet, then leaves the drawing
// and the pen move to EmitArc.
void TkvHPGLReader::ArcThreePoints() {
  ReadParameters(FScaling);
  if (ParamCount() < 4) return;
  const TFPoint S = FPenPos, M{Param(0), Param(1), 0}, E{Param(2), Param(3), 0};
  const TFPoint Q1{(S.X + M.X) / 2, (S.Y + M.Y) / 2, 0}, Q2{(M.X + E.X) / 2, (M.Y + E.Y) / 2, 0};
  // Each bisector is held as X * U.X - Y * U.Y = U.Z, and C solves the two by determinants. S
  // (1,0), M (0,1), E (-1,0) give D = -0.5 and C = (0,0).
  const TFPoint U1{Q1.X - M.X, M.Y - Q1.Y, Q1.X * (Q1.X - M.X) - Q1.Y * (M.Y - Q1.Y)};
  const TFPoint U2{Q2.X - E.X, E.Y - Q2.Y, Q2.X * (Q2.X - E.X) - Q2.Y * (E.Y - Q2.Y)};
  const double D = U1.X * U2.Y - U1.Y * U2.X;
  // Points in a straight line, or two that coincide, have no single centre: nothing is drawn and
  // the pen stays.
  if (D == 0 || !std::isfinite(D)) return;
  const TFPoint C{(U2.Y * U1.Z - U1.Y * U2.Z) / D, (U2.X * U1.Z - U1.X * U2.Z) / D, 0};
  if (!std::isfinite(C.X) || !std::isfinite(C.Y)) return;
  // The turn S, M, E decides the direction; the sweep runs the whole way round when it must.
  const double Turn = (M.X - S.X) * (E.Y - M.Y) - (M.Y - S.Y) * (E.X - M.X);
  // The difference of two atan2 angles can run the wrong way round, so a full turn is added or
  // taken off. From 170 to -170 degrees with a left turn, -340 becomes 20.
  double Sweep = std::fmod(std::atan2(E.Y - C.Y, E.X - C.X) - std::atan2(S.Y - C.Y, S.X - C.X),
                           2 * std::numbers::pi);
  if (Turn > 0 && Sweep <= 0) Sweep += 2 * std::numbers::pi;
  if (Turn < 0 && Sweep >= 0) Sweep -= 2 * std::numbers::pi;
  EmitArc(C, Sweep * 180 / std::numbers::pi, true);
}

void TkvHPGLReader::CircleCommand() {
  ReadParameters(FScaling);
  if (ParamCount() < 1) return;
  TFPoint C, Running = FPenPos;
  TransformPoint(false, FPenPos, C, Running);
  // A circle is a whole sub-polygon whatever the pen: not a pen-up move.
  C.Z = 0;
  auto Circle = MakeEntity<TkvDXFCircle>();
  Circle->SetPoint(C);
  Circle->SetRadius(std::fabs(Param(0)) * 0.025);
  EmitEntity(std::move(Circle));
  FPenDown = false;
}

// ---- rectangles ----

void TkvHPGLReader::RectangleCommand(bool AAbsolute, bool AFill) {
  // The two parameters give the corner opposite the pen. Relative ones are added to the pen
  // position here, so the corners pass through TransformPoint as absolute points. Running is
  // thrown away, and the pen does not move.
  ReadParameters(FScaling);
  if (ParamCount() != 2) return;
  const TFPoint P = FPenPos;
  const TFPoint K =
      AAbsolute ? TFPoint{Param(0), Param(1), 0} : TFPoint{P.X + Param(0), P.Y + Param(1), 0};
  const TFPoint Corners[4] = {P, {K.X, P.Y, 0}, K, {P.X, K.Y, 0}};
  std::vector<TFPoint> Points;
  for (const TFPoint& Corner : Corners) {
    TFPoint R, Running;
    TransformPoint(false, Corner, R, Running);
    Points.push_back(R);
  }
  if (!AFill) {
    EmitPolyline(std::move(Points), true);
    return;
  }
  auto Polygon = MakeEntity<TkvCADPolyPolygon>();
  TF2DPointList& Contour = Polygon->AddBoundary();
  for (const TFPoint& R : Points)
    Contour.Add({R.X, R.Y});
  EmitEntity(std::move(Polygon));
}

// ---- Bezier curves ----

void TkvHPGLReader::BezierCommand(bool ARelative) {
  ReadParameters(FScaling);
  if (ParamCount() < 3) return;
  const bool Relative = ARelative || FRelative;
  const size_t N = 1 + ParamCount() / 2;
  std::vector<TFPoint> Points;
  Points.reserve(N);
  TFPoint R, Running = FPenPos;
  TransformPoint(false, FPenPos, R, Running);
  Points.push_back(R);
  for (size_t I = 1; I < N; ++I) {
    // Relative points count from the start of their segment.
    Running = FPenPos;
    TransformPoint(Relative, {Param(2 * I - 2), Param(2 * I - 1), 0}, R, Running);
    Points.push_back(R);
    // Every third pair ends a segment. Moving the pen there gives the next segment its origin for
    // relative points.
    if (I % 3 == 0) FPenPos = Running;
  }
  if (N < 4 || (N - 4) % 3 != 0) return;
  const size_t Segments = (N - 1) / 3;
  auto Spline = MakeEntity<TkvDXFSpline>();
  Spline->SetDegree(3);
  for (size_t I = 0; I < N; ++I) {
    Spline->Controls().Add(Points[I]);
    // A joint between segments is added twice so that each segment has four control points of its
    // own: 7 points give 8 controls.
    if (I % 3 == 0 && I > 0 && I + 1 < N) Spline->Controls().Add(Points[I]);
  }
  // Knots repeated four times split the spline into separate cubic pieces. Two segments get four
  // each of 0, 0.125 and 1: 12 knots, which is 8 controls plus degree plus one.
  for (size_t K = 0; K < Segments; ++K)
    for (int32_t J = 0; J < 4; ++J)
      Spline->AddKnot(float(double(K) / double(4 * Segments)));
  for (int32_t J = 0; J < 4; ++J)
    Spline->AddKnot(1);
  EmitEntity(std::move(Spline));
}

// ---- PE ----

void TkvHPGLReader::PolylineEncoded() {
  // R is the running point in pen coordinates. Flag bytes change how the next pair of numbers is
  // used, vertices gather in Open, and Close emits them when a line ends. A byte at or above
  // Threshold is the last of its number.
  TFPoint R = FPenPos;
  int32_t Threshold = 191, Bits = 6;
  bool Up = false, Rect = false, Faulty = false;
  const bool SavedPoly = FPolyMode;
  // Polygon mode stays off while vertices are gathered; Close turns it back on just around
  // EmitPolyline.
  FPolyMode = false;
  std::vector<TFPoint> Open;
  bool HasOpen = false;

  auto SkipCRLF = [this] {
    while (FPos < FLimit && (*FPos == 13 || *FPos == 10))
      ++FPos;
  };
  // One number whose first byte is AFirst (already read); False when it is faulty.
  auto Decode = [&](uint8_t AFirst, double& AValue) {
    uint64_t N = 0;
    int32_t Shift = 0;
    bool Overflow = false;
    uint8_t B = AFirst;
    for (;;) {
      const bool Last = B >= Threshold;
      const uint64_t Digit = Last ? uint64_t(B - Threshold) : uint64_t(B - 63);
      // Digits come lowest first: bytes 73 and 192 at 6 bits give 10 + (1 << 6) = 74. A number
      // that overflows is still read to its last byte, so that the main loop resumes behind it.
      if (Shift > 31 || N + (Digit << Shift) > 0x7FFFFFFF)
        Overflow = true;
      else
        N += Digit << Shift;
      Shift += Bits;
      if (Last) break;
      SkipCRLF();
      if (FPos >= FLimit || *FPos < 63) {
        // The number ends early: the byte is read again by the loop.
        Faulty = true;
        return false;
      }
      B = *FPos++;
    }
    if (Overflow) {
      Faulty = true;
      return false;
    }
    // The lowest bit is the sign: 74 gives 37, 75 gives -37.
    AValue = N % 2 ? -double((N - 1) / 2) : double(N / 2);
    return true;
  };
  // A number that starts with the next byte.
  auto DecodeNext = [&](double& AValue) {
    SkipCRLF();
    if (FPos >= FLimit || *FPos < 63) {
      Faulty = true;
      return false;
    }
    return Decode(*FPos++, AValue);
  };
  auto AddVertex = [&](const TFPoint& APlot) {
    TFPoint V;
    TransformPoint(false, APlot, V, FPenPos);
    // Z 1 marks a point reached with the pen up; EdgePolygon leaves such points out.
    V.Z = Up && SavedPoly ? 1 : 0;
    Open.push_back(V);
    HasOpen = true;
  };
  auto Close = [&] {
    if (!HasOpen) return;
    HasOpen = false;
    // Faulty is not cleared again, so after a bad number the gathered lines are dropped. In
    // polygon mode a single point is enough, elsewhere a line needs two.
    if (!Faulty && Open.size() >= (SavedPoly ? 1u : 2u)) {
      FPolyMode = SavedPoly;
      EmitPolyline(std::move(Open), false);
      FPolyMode = false;
    }
    Open.clear();
  };

  for (;;) {
    SkipCRLF();
    if (FPos >= FLimit) break;
    const uint8_t B = *FPos++;
    if (B == 0 || B == ';') break;
    if ((B & 0x7F) >= 63) {
      double X = 0, Y = 0;
      if (!Decode(B, X) || !DecodeNext(Y)) continue;
      if (FScaling) {
        X *= FScale.X;
        Y *= FScale.Y;
      }
      R.X += X;
      R.Y += Y;
      if (FNextPointUp) {
        Up = true;
        FNextPointUp = false;
      }
      if ((SavedPoly || !Up) && !HasOpen) AddVertex(FPenPos);
      if (Up) {
        Close();
        AddVertex(R);
      } else if (!Rect) {
        AddVertex(R);
      } else {
        const TFPoint Q = FPenPos;
        // The corners end at Q, which closes the outline and brings the pen back to the first
        // corner; the next rectangle's offset counts from there.
        const TFPoint Corners[4] = {{R.X, Q.Y, 0}, R, {Q.X, R.Y, 0}, Q};
        auto Polygon = MakeEntity<TkvCADPolyPolygon>();
        TF2DPointList& Contour = Polygon->AddBoundary();
        for (const TFPoint& C : Corners) {
          AddVertex(C);
          Contour.Add({Open.back().X, Open.back().Y});
        }
        EmitEntity(std::move(Polygon));
        R = Q;
      }
      // The pen follows the running point within the clamped range.
      R = FPenPos;
      // In rectangle mode the pairs alternate: one moves to a corner, the next gives the opposite
      // corner.
      Up = Rect ? !Up : false;
      continue;
    }
    switch (B) {
    case '7':
      Threshold = 95;
      Bits = 5;
      break;
    case '9':
      Rect = true;
      Up = true;
      break;
    case ':': {
      double Pen = 0;
      if (DecodeNext(Pen) && Pen >= 0 && Pen <= cMaxPen) {
        // The line gathered so far has to go out before the pen changes, or it would be drawn with
        // the new one.
        Close();
        SelectPen(int32_t(Pen));
      }
      break;
    }
    case '<':
      Up = true;
      Rect = false;
      break;
    case '=':
      // From a zero running point the next pair acts as an absolute position.
      R = {};
      break;
    default:
      break;
    }
  }
  Close();
  FPolyMode = SavedPoly;
}

// ---- polygon mode ----

void TkvHPGLReader::PolygonMode() {
  ReadParameters(false);
  ForgetFlat();
  const int32_t Mode = ParamCount() > 0 ? RoundedParam(0) : 0;
  if (Mode == 0) {
    FPolyMode = true;
    ClearPolyBuffer();
    FPenPos0 = FPenPos;
  } else if (Mode == 1 && FPolyMode) {
    FPenDown = false;
    FNextPointUp = true;
    FPolyBuffer.push_back({TPolyItem::pkSeparator, {}});
  } else if (Mode == 2 && FPolyMode) {
    // A lone polyline that starts with the pen down is closed by repeating its first point, unless
    // its ends already meet.
    if (FPolyBuffer.size() == 1 && FPolyBuffer[0].Kind == TPolyItem::pkPolyline) {
      std::vector<TFPoint>& P = FPolyBuffer[0].Points;
      if (!P.empty() && P.front().Z == 0 &&
          (P.front().X != P.back().X || P.front().Y != P.back().Y))
        P.push_back(P.front());
    }
    FPolyMode = false;
    FPenPos = FPenPos0;
  }
}

bool TkvHPGLReader::MayReplayPolyBuffer() {
  constexpr int64_t cReplayPoints = int64_t(1) << 20;
  int64_t Points = 0;
  for (const TPolyItem& Item : FPolyBuffer)
    Points += int64_t(Item.Points.size());
  // Four replays are free; after that the replays times the points must stay within 1048576. With
  // 200000 points the fifth passes (1000000) and the sixth is refused (1200000).
  if (FPolyReplays >= 4 && (FPolyReplays + 1) * Points > cReplayPoints) return false;
  ++FPolyReplays;
  return true;
}

void TkvHPGLReader::EdgePolygon() {
  if (!MayReplayPolyBuffer()) return;
  std::vector<TFPoint> Outline;
  auto Flush = [&] {
    if (Outline.size() > 1) EmitPolyline(std::move(Outline), false);
    Outline.clear();
  };
  // Outlines emitted while polygon mode is still on join the buffer behind the walk.
  const size_t Count = FPolyBuffer.size();
  for (size_t I = 0; I < Count; ++I) {
    if (FPolyBuffer[I].Kind == TPolyItem::pkSeparator) {
      Flush();
      continue;
    }
    if (FPolyBuffer[I].Kind == TPolyItem::pkOther) continue;
    // Polylines with no separator between them run together into one outline.
    for (const TFPoint& P : FPolyBuffer[I].Points)
      if (P.Z == 0) Outline.push_back(P);
  }
  Flush();
}

void TkvHPGLReader::FillPolygon() {
  if (FPolyBuffer.empty() || !MayReplayPolyBuffer()) return;
  auto Polygon = MakeEntity<TkvCADPolyPolygon>();
  TF2DPointList* Contour = nullptr;
  bool Any = false;
  for (const TPolyItem& Item : FPolyBuffer) {
    if (Item.Kind == TPolyItem::pkSeparator) {
      Contour = &Polygon->AddBoundary();
      continue;
    }
    if (Item.Kind == TPolyItem::pkOther || Item.Points.empty()) continue;
    // Points ahead of the first separator still need a boundary, so it is opened on demand.
    if (!Contour) Contour = &Polygon->AddBoundary();
    for (const TFPoint& P : Item.Points)
      Contour->Add({P.X, P.Y});
    Any = true;
  }
  if (Any) EmitEntity(std::move(Polygon));
}

void TkvHPGLReader::FillType() {
  ReadParameters(false);
  FShading = 1;
  // Type 10 with a second parameter of 25 gives 0.25; other types keep full shading.
  if (ParamCount() >= 2 && RoundedParam(0) == 10)
    FShading = float(std::clamp(Param(1) / 100, 0.0, 1.0));
}
