// The entities the metafile-to-DXF converter's figures write, and the Bezier chains as splines.
#include <algorithm>
#include <cmath>

#include "export/MetafileToDXF.h"
#include "export/MetafileToDXFFigures.h"

namespace {

// The common start of drawn entities: header, colour, line type and weight, line-type scale.
void DXFEntityStart(TkvDXFExport& E, const char* AName, const char* ASubclass,
                    const TdxfExportData& D) {
  E.WriteEntityHeader(AName, ASubclass);
  E.WriteColor(D);
  E.WriteLineTypeAndWeight(D);
  E.WriteLTypeScale();
}

// LWPOLYLINE of the points (2D vertices).
void DXFWriteLWPolyline(TkvDXFExport& E, const TdxfExportData& D, const TkvExpPointList& APoints,
                        bool AClosed) {
  DXFEntityStart(E, "LWPOLYLINE", "AcDbPolyline", D);
  // The count must equal the number of vertices written below. A closed outline sets the flag
  // instead of repeating its first point.
  E.WriteInt(90, int64_t(APoints.size()));
  E.WriteInt(70, AClosed ? 1 : 0);
  if (D.GlobalWidth != 0) E.WriteReal(43, D.GlobalWidth);
  for (const TFPoint& P : APoints)
    E.WritePoint2D(10, P);
}

// Text of any length: whole pieces of 250 bytes as 3 groups, the rest as the 1 group; a piece
// never ends inside a UTF-8 sequence.
void DXFWriteLongText(TkvDXFExport& E, const std::string& AText) {
  size_t Pos = 0;
  // 600 bytes of ASCII leave as 250, 250 and a final 100; exactly 250 bytes, or none, need only
  // the closing 1 group.
  while (AText.size() - Pos > 250) {
    size_t End = Pos + 250;
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character straddles the
    // limit, End steps back by one and the piece has 249 bytes.
    while (End > Pos && (uint8_t(AText[End]) & 0xC0) == 0x80)
      --End;
    E.WriteString(3, AText.substr(Pos, End - Pos), true);
    Pos = End;
  }
  E.WriteString(1, AText.substr(Pos), true);
}

} // namespace

bool BezierChainToSpline(const TkvExpPointList& APoints, TkvExpBezierSpline& ASpline) {
  const size_t M = APoints.size();
  // A chain of K cubic segments sharing their joints has 3K + 1 points: 4, 7, 10 and so on. Other
  // counts return false with ASpline untouched, and the callers fall back to straight edges.
  if (M < 4 || (M - 4) % 3 != 0) return false;
  ASpline.Controls.clear();
  ASpline.Knots.clear();
  for (size_t I = 0; I < M; ++I) {
    ASpline.Controls.push_back(APoints[I]);
    // Inner joints are doubled so that each segment owns four controls: 7 points become 8
    // controls, the fourth point appearing twice.
    if (I > 0 && I % 3 == 0 && I + 1 < M) ASpline.Controls.push_back(APoints[I]);
  }
  const size_t N = ASpline.Controls.size();
  // Each segment's start is a knot of multiplicity four, closed by four ones, which gives the N +
  // 4 knots a cubic needs. For N = 8 they are four times 0, four times 0.125 and four times 1. The
  // uneven spans do not alter the shape, since full multiplicity makes each segment a separate
  // Bezier curve.
  const float D = 1.0f / float(N);
  for (size_t G = 0; G < N / 4; ++G)
    for (int K = 0; K < 4; ++K)
      ASpline.Knots.push_back(double(float(G) * D));
  for (int K = 0; K < 4; ++K)
    ASpline.Knots.push_back(1);
  return true;
}

TkvExpPointList SampleCubicSpline(const TkvExpBezierSpline& ASpline) {
  const TkvExpPointList& P = ASpline.Controls;
  TkvExpPointList Out;
  if (P.empty()) return Out;
  std::vector<double> K = ASpline.Knots;
  if (K.empty()) K.push_back(0);
  // Too short a knot list is filled up with its last value, because the basis functions read up to
  // four knots past a control's index.
  while (K.size() < P.size() + 4)
    K.push_back(K.back());
  // Cox-de Boor, a zero knot difference counting as a zero term.
  auto Basis = [&K](auto&& Self, size_t J, int Deg, double T) -> double {
    // The interval is half open, so at the very last knot this yields zero everywhere; the end
    // point is therefore added from the controls and not evaluated.
    if (Deg == 0) return K[J] <= T && T < K[J + 1] ? 1 : 0;
    double R = 0;
    if (const double A = K[J + Deg] - K[J]; A != 0) R += (T - K[J]) / A * Self(Self, J, Deg - 1, T);
    if (const double B = K[J + Deg + 1] - K[J + 1]; B != 0)
      R += (K[J + Deg + 1] - T) / B * Self(Self, J + 1, Deg - 1, T);
    return R;
  };
  // The first span's first sample falls on this same point when the knots are clamped, so a chain
  // of two segments gives 1 + 40 + 1 = 42 points, the first two equal.
  Out.push_back(P.front());
  for (size_t R = 3; R < P.size(); ++R) {
    // Twenty steps of a twentieth of the span, counted: summing the steps could make 21.
    const double Span = K[R + 1] - K[R];
    // Repeated knots make spans of no length, which hold no part of the curve.
    if (!(Span > 0)) continue;
    for (int32_t I = 0; I < 20; ++I) {
      const double T = K[R] + Span * I / 20;
      TFPoint Q{0, 0, 0};
      // On the span from knot R only the four controls R - 3 to R have a cubic basis function that
      // is not zero.
      for (size_t J = R - 3; J <= R; ++J) {
        const double N = Basis(Basis, J, 3, T);
        Q = {Q.X + N * P[J].X, Q.Y + N * P[J].Y, Q.Z + N * P[J].Z};
      }
      Out.push_back(Q);
    }
  }
  Out.push_back(P.back());
  return Out;
}

void TkvExpDXFLine::ExportAsDXF(TkvDXFExport& E) const {
  DXFEntityStart(E, "LINE", "AcDbLine", FData);
  E.WritePoint(10, FData.Point);
  E.WritePoint(11, FData.Point1);
}

void TkvExpDXFPixel::ExportAsDXF(TkvDXFExport& E) const {
  E.WriteEntityHeader("POINT", "AcDbPoint");
  E.WriteColor(FData);
  E.WritePoint(10, FData.Point);
}

void TkvExpDXFSolid::ExportAsDXF(TkvDXFExport& E) const {
  E.WriteEntityHeader("SOLID", "AcDbTrace");
  E.WriteColor(FData);
  // SOLID corners run in a zigzag, not round the outline: Point2 is joined to Point and Point3 to
  // Point1.
  E.WritePoint(10, FData.Point);
  E.WritePoint(11, FData.Point1);
  E.WritePoint(12, FData.Point2);
  E.WritePoint(13, FData.Point3);
}

void TkvExpDXFEllipse::ExportAsDXF(TkvDXFExport& E) const {
  if (!FEllipse) {
    DXFEntityStart(E, "CIRCLE", "AcDbCircle", FData);
    E.WritePoint(10, FData.Point);
    // A circle's radius is a length and has to be scaled with the drawing.
    E.WriteReal(40, E.ScaleValue(FData.Radius));
    return;
  }
  DXFEntityStart(E, "ELLIPSE", "AcDbEllipse", FData);
  E.WritePoint(10, FData.Point);
  // For an ellipse Point1 is the major axis as a vector from the centre, and Radius holds the
  // ratio of the minor to the major axis, so it is written unscaled.
  E.WritePoint(11, FData.Point1);
  E.WriteReal(40, FData.Radius);
}

void TkvExpDXFArc::ExportAsDXF(TkvDXFExport& E) const {
  if (FType == atCircle) {
    DXFEntityStart(E, "ARC", "AcDbCircle", FData);
    E.WritePoint(10, FData.Point);
    E.WriteReal(40, E.ScaleValue(FData.Radius));
    // Centre and radius belong to the circle part of an ARC; the angles, in degrees, must follow
    // this second subclass marker.
    E.WriteString(100, "AcDbArc");
    E.WriteReal(50, FData.StartAngle);
    E.WriteReal(51, FData.EndAngle);
    return;
  }
  DXFEntityStart(E, "ELLIPSE", "AcDbEllipse", FData);
  E.WritePoint(10, FData.Point);
  E.WritePoint(11, FData.Point1);
  E.WriteReal(40, FData.Radius);
  // Equal angles mean a whole ellipse, written without parameters just as TkvExpDXFEllipse does.
  // Otherwise the two values are parameters in radians, unlike the degrees of a circular arc.
  if (std::fabs(double(FData.StartAngle) - FData.EndAngle) <= 1e-6) return;
  E.WriteReal(41, FData.StartAngle);
  E.WriteReal(42, FData.EndAngle);
}

void TkvExpDXFRectangle::ExportAsDXF(TkvDXFExport& E) const {
  // Point and Point1 are opposite corners: (0,0) and (4,3) give the vertices (0,0), (4,0), (4,3)
  // and (0,3), closed by the flag.
  const TFPoint P = FData.Point, Q = FData.Point1;
  DXFWriteLWPolyline(E, FData, {P, {Q.X, P.Y, 0}, Q, {P.X, Q.Y, 0}}, true);
}

void TkvExpDXFPolyline::ExportAsDXF(TkvDXFExport& E) const {
  // A vertex-less polyline is not a valid entity.
  if (FPoints.empty()) return;
  DXFWriteLWPolyline(E, FData, FPoints, FData.Flags & 1);
}

void TkvExpDXFLeader::ExportAsDXF(TkvDXFExport& E) const {
  if (FPoints.empty()) return;
  E.WriteEntityHeader("LEADER", "AcDbLeader");
  E.WriteColor(FData);
  E.WriteLineTypeAndWeight(FData);
  E.WriteString(3, "Standard");
  E.WriteInt(76, int64_t(FPoints.size()));
  for (const TFPoint& P : FPoints)
    E.WritePoint(10, P);
  // Radius is a switch here and no length: -1 ends the entity without overrides, while another
  // value writes Rotation as the arrow size, under the same code 41 as in WriteDimStyleXData.
  if (FData.Radius == -1) return;
  E.WriteString(1001, "ACAD");
  E.WriteString(1000, "DSTYLE");
  E.WriteString(1002, "{");
  E.WriteInt(1070, 41);
  E.WriteReal(1040, FData.Rotation);
  E.WriteString(1002, "}");
}

void TkvExpDXFPolyBezier::ExportAsDXF(TkvDXFExport& E) const {
  TkvExpBezierSpline S;
  // Points that form no whole chain are still drawn, as straight edges through all of them.
  if (!BezierChainToSpline(FPoints, S)) return TkvExpDXFPolyline::ExportAsDXF(E);
  if (E.GetBezierAsPolylines()) {
    E.WriteEntityHeader("POLYLINE", "AcDb2dPolyline");
    E.WriteColor(FData);
    E.WriteLineTypeAndWeight(FData);
    E.WriteInt(70, 0);
    // Group 66 announces that vertices follow as entities of their own; the SEQEND after the loop
    // ends the list and must be written even though it carries no data.
    E.WriteInt(66, 1);
    for (const TFPoint& P : SampleCubicSpline(S)) {
      E.WriteEntityHeader("VERTEX", "AcDbVertex");
      E.WriteString(100, "AcDb2dVertex");
      E.WritePoint(10, P);
    }
    E.WriteEntityHeader("SEQEND", "");
    return;
  }
  const size_t N = S.Controls.size();
  DXFEntityStart(E, "SPLINE", "AcDbSpline", FData);
  // The normal is a direction: it is written as it stands, not scaled.
  E.WriteReal(210, 0);
  E.WriteReal(220, 0);
  E.WriteReal(230, 1);
  E.WriteInt(70, 8);
  E.WriteInt(71, 3);
  // Both counts have to match the lists below: a chain of 7 points has 8 controls and 12 knots.
  E.WriteInt(72, int64_t(N + 4));
  E.WriteInt(73, int64_t(N));
  E.WriteInt(74, 0);
  E.WriteReal(42, 1e-7);
  E.WriteReal(43, 1e-7);
  for (double K : S.Knots)
    E.WriteReal(40, K);
  for (const TFPoint& P : S.Controls)
    E.WritePoint(10, P);
}

void TkvExpDXFText::ExportAsDXF(TkvDXFExport& E) const {
  E.WriteEntityHeader("TEXT", "AcDbText");
  E.WriteColor(FData);
  E.WritePoint(10, FData.Point);
  E.WriteReal(40, E.ScaleValue(FData.FHeight));
  if (FData.FScale != 0) E.WriteReal(41, FData.FScale);
  if (FData.Rotation != 0) E.WriteReal(50, FData.Rotation);
  // Italic is imitated by slanting the letters 15 degrees; a flag value other than 0 turns it on.
  if (FData.Flags != 0) E.WriteInt(51, 15);
  // The pointer is followed at export time, so the text style has to be alive until then, unlike a
  // dimension's style, which is copied.
  if (FData.StyleObject)
    E.WriteString(7, static_cast<const TkvExpDXFTextStyle*>(FData.StyleObject)->GetName());
  // Bottom alignment (6 to 8, the multi-line text attachments) is TEXT's 72 0 to 2 with 73 1.
  int32_t HAlign = FData.HAlign, VAlign = FData.VAlign;
  if (HAlign >= 6 && HAlign <= 8) {
    HAlign -= 6;
    VAlign = 1;
  }
  // Once an alignment is set, readers place the text by group 11, so Point1 has to be filled for
  // such records. An HAlign of 7 ends up as 72 1 and 73 1, centred on the bottom.
  if (HAlign != 0 || VAlign != 0) {
    if (HAlign != 0) E.WriteInt(72, HAlign);
    E.WritePoint(11, FData.Point1);
  }
  E.WriteString(1, FData.Text, true);
  // TEXT carries its subclass marker twice; the vertical alignment belongs after the second one.
  E.WriteString(100, "AcDbText");
  if (VAlign != 0) E.WriteInt(73, VAlign);
}

void TkvExpDXFMText::ExportAsDXF(TkvDXFExport& E) const {
  E.WriteEntityHeader("MTEXT", "AcDbMText");
  E.WriteColor(FData);
  E.WritePoint(10, FData.Point);
  E.WriteReal(40, E.ScaleValue(FData.FHeight));
  if (FData.Rotation != 0) E.WriteReal(50, FData.Rotation);
  // Attachments count from 1 in the file and from 0 in the record, so 6 becomes 7, bottom left.
  // The value 0, top left, is left out.
  if (FData.HAlign != 0) E.WriteInt(71, FData.HAlign + 1);
  DXFWriteLongText(E, FData.Text);
  // MTEXT has no group for a width factor, so the factor is expressed through a text style chosen
  // by it.
  E.WriteString(7, E.GetWidthStyleName(FData.FScale));
  E.WriteInt(73, 2);
}

// ---- hatches ----

std::vector<TkvExpPointList> TkvExpDXFHatch::Loops() const {
  // Spline boundaries must keep repeated points: dropping one would break the 3K + 1 count that
  // BezierChainToSpline asks for.
  if (FBoundaryType != hbtPolyPolyline) return FBoundaries;
  // Edges of no length (a point repeated, a closing point equal to the first) are left out:
  // readers that fill the outline stumble over them.
  std::vector<TkvExpPointList> R;
  for (const TkvExpPointList& B : FBoundaries) {
    TkvExpPointList L;
    for (const TFPoint& P : B)
      if (L.empty() || P.X != L.back().X || P.Y != L.back().Y) L.push_back(P);
    while (L.size() > 1 && L.back().X == L.front().X && L.back().Y == L.front().Y)
      L.pop_back();
    // Fewer than three distinct corners enclose no area. ExportAsDXF skips the hatch if no loop is
    // left.
    if (L.size() >= 3) R.push_back(std::move(L));
  }
  return R;
}

void TkvExpDXFHatch::WriteBoundaries(TkvDXFExport& E,
                                     const std::vector<TkvExpPointList>& Loops) const {
  switch (FBoundaryType) {
  case hbtCircle:
  case hbtEllipse:
    // One loop, of the external type, with one edge. The shape comes from the record itself, so
    // Loops is not read for these two types.
    for (int Code : {91, 92, 93})
      E.WriteInt(Code, 1);
    if (FBoundaryType == hbtCircle) {
      E.WriteInt(72, 2);
      E.WritePoint2D(10, FData.Point);
      E.WriteReal(40, E.ScaleValue(FData.Radius));
    } else {
      E.WriteInt(72, 3);
      E.WritePoint2D(10, FData.Point);
      E.WritePoint2D(11, FData.Point1);
      E.WriteReal(40, FData.Radius);
    }
    E.WriteReal(50, FData.StartAngle);
    E.WriteReal(51, FData.EndAngle);
    E.WriteInt(73, 1);
    E.WriteInt(97, 0);
    return;
  case hbtPolyPolyline:
  case hbtSpline:
    break;
  }
  // The count is taken from the filtered loops, so it agrees with what the loop below writes.
  E.WriteInt(91, int64_t(Loops.size()));
  for (const TkvExpPointList& B : Loops) {
    E.WriteInt(92, 1);
    TkvExpBezierSpline S;
    if (FBoundaryType == hbtSpline && BezierChainToSpline(B, S)) {
      const size_t N = S.Controls.size();
      E.WriteInt(93, 1);
      E.WriteInt(72, 4);
      E.WriteInt(94, 3);
      E.WriteInt(73, 0);
      E.WriteInt(74, 0);
      // As in the SPLINE entity, N + 4 knots and N controls are announced before the lists, and
      // the knots are laid out in the same groups of four.
      E.WriteInt(95, int64_t(N + 4));
      E.WriteInt(96, int64_t(N));
      for (size_t G = 0; G < N / 4; ++G)
        for (int K = 0; K < 4; ++K)
          E.WriteReal(40, double(G) * (1.0 / double(N)));
      for (int K = 0; K < 4; ++K)
        E.WriteReal(40, 1);
      for (const TFPoint& P : S.Controls)
        E.WritePoint2D(10, P);
    } else {
      // Polyline boundaries, and spline boundaries that are no whole Bezier chain, as edges.
      E.WriteInt(93, int64_t(B.size()));
      // The remainder leads the last edge back to the first point: four corners give the edges
      // 0-1, 1-2, 2-3 and 3-0.
      for (size_t I = 1; I <= B.size(); ++I) {
        E.WriteInt(72, 1);
        E.WritePoint2D(10, B[I - 1]);
        E.WritePoint2D(11, B[I % B.size()]);
      }
    }
    E.WriteInt(97, 0);
  }
}

void TkvExpDXFHatch::WritePattern(TkvDXFExport& E) const {
  // A pattern scale of zero, a tiny one or a negative one counts as not set and gives way to the
  // exporter's default.
  const double Scale = FPatternScale > 1e-6 ? FPatternScale : E.GetDefaultHatchPatternScale();
  const double Sp = 0.05 * (E.GetUse01MM() ? 1.0 : double(E.GetOffset()));
  E.WriteInt(76, FPatternType);
  E.WriteReal(52, FPatternAngle);
  E.WriteReal(41, Scale);
  E.WriteInt(77, 0);
  // Base and offset are lengths and take the pattern scale; the angle does not.
  auto Line = [&](double AAngle, double BX, double BY, double OX, double OY) {
    E.WriteReal(53, AAngle);
    E.WriteReal(43, BX * Scale);
    E.WriteReal(44, BY * Scale);
    E.WriteReal(45, OX * Scale);
    E.WriteReal(46, OY * Scale);
  };
  // A pattern style without any lines falls through to the default case below, so the hatch still
  // has one line family.
  if (FStyle == hsPatternData && !FPatternData.empty()) {
    E.WriteInt(78, int64_t(FPatternData.size()));
    for (const TkvExpHatchPatternLine& L : FPatternData) {
      Line(L.Angle, L.BaseX, L.BaseY, L.OffsetX, L.OffsetY);
      // Every line gives its dash count, an empty list too: readers count the groups.
      E.WriteInt(79, int64_t(L.Dashes.size()));
      for (float D : L.Dashes)
        E.WriteReal(49, D * Scale);
    }
    return;
  }
  struct TLine {
    double Angle, OX, OY;
  };
  std::vector<TLine> Lines;
  switch (FStyle) {
  case hsHorizontal:
    Lines = {{0, 0, Sp}};
    break;
  case hsVertical:
    Lines = {{90, -Sp, 0}};
    break;
  case hsFDiagonal:
    // The offset is at right angles to the line, so neighbouring lines are Sp times the square
    // root of 2 apart: about 0.07 when Sp is 0.05 and the scale 1.
    Lines = {{135, -Sp, -Sp}};
    break;
  case hsBDiagonal:
    Lines = {{45, -Sp, Sp}};
    break;
  case hsCross:
    // For the upright family only the X part of the offset sets the spacing; the Y part shifts
    // along the line, which does not show on a line without dashes.
    Lines = {{0, 0, Sp}, {90, -Sp, Sp}};
    break;
  case hsDiagCross:
    Lines = {{45, -Sp, Sp}, {135, -Sp, -Sp}};
    break;
  default:
    Lines = {{0, -Sp, Sp}};
    break;
  }
  E.WriteInt(78, int64_t(Lines.size()));
  for (const TLine& L : Lines) {
    Line(L.Angle, 0, 0, L.OX, L.OY);
    E.WriteInt(79, 0);
  }
}

void TkvExpDXFHatch::ExportAsDXF(TkvDXFExport& E) const {
  const std::vector<TkvExpPointList> Outlines = Loops();
  // Circles and ellipses have no outlines but are complete in the record, so only the point-based
  // types can turn out empty.
  if ((FBoundaryType == hbtPolyPolyline || FBoundaryType == hbtSpline) && Outlines.empty()) return;
  E.WriteEntityHeader("HATCH", "AcDbHatch");
  E.WriteColor(FData);
  E.WriteReal(10, 0);
  E.WriteReal(20, 0);
  E.WriteReal(30, 0);
  E.WriteReal(210, 0);
  E.WriteReal(220, 0);
  E.WriteReal(230, 1);
  E.WriteString(2, FPatternName);
  E.WriteInt(70, FData.Flags);
  E.WriteInt(71, 0);
  WriteBoundaries(E, Outlines);
  E.WriteInt(75, FIslandDetectionStyle);
  // A solid fill gives just the pattern type; the angle, scale and line groups are for pattern
  // fills only.
  if (FData.Flags == 1)
    E.WriteInt(76, 1);
  else
    WritePattern(E);
  // One seed point is announced, so exactly one pair of coordinates has to follow.
  E.WriteInt(98, 1);
  E.WriteReal(10, 0);
  E.WriteReal(20, 0);
}
