// Linear dimensions of the metafile-to-DXF converter: an anonymous block of drawn parts (arrow
// blocks made on first use) and the DIMENSION entity referring to it.
#include <cmath>
#include <numbers>

#include "export/MetafileToDXF.h"
#include "export/MetafileToDXFFigures.h"
#include "foundation/kvConstsTexts.h"
#include "platform/Numbers.h"

namespace {

// Half the width of an arrowhead whose length is 1: the barbs end at Y of plus and minus one
// sixth, so at an ArrowSize of 0.18 a head is 0.06 wide.
constexpr double DimArrowHalf = 0.1666666666;

// The same kinds appear as plain numbers in the case labels of DimMakeArrowBlock; both places have
// to change together.
constexpr int32_t DimArrowKindOrigin = 7, DimArrowKindOrigin2 = 8, DimArrowKindNone = 20;

// The distance from the arrow's tip, in arrow sizes, where the dimension line meets it; _NONE
// leaves the line at the tip.
double DimArrowInset(int32_t AKind) {
  // Half an arrow size is the radius of the circle drawn round the tip, so the dimension line ends
  // at its edge.
  if (AKind == DimArrowKindOrigin || AKind == DimArrowKindOrigin2) return 0.5;
  if (AKind == DimArrowKindNone) return 0;
  return 1;
}

TdxfExportData DimRecord(uint32_t AColor) {
  TdxfExportData D;
  D.Color = AColor;
  return D;
}

// The figure is a temporary that writes itself at once to the exporter's current target, so the
// block it belongs to must already have been begun.
void DimLine(TkvDXFExport& E, const TFPoint& A, const TFPoint& B) {
  TdxfExportData D = DimRecord(0);
  D.Point = A;
  D.Point1 = B;
  TkvExpDXFLine(D).ExportAsDXF(E);
}

void DimCircle(TkvDXFExport& E, double ARadius) {
  TdxfExportData D = DimRecord(0);
  D.Radius = float(ARadius);
  TkvExpDXFEllipse(D, false).ExportAsDXF(E);
}

// The arrow block of a kind, in unit size with its tip at the origin and its body towards -X.
void DimMakeArrowBlock(TkvDXFExport& E, const std::string& AName, int32_t AKind) {
  E.BeginBlock(AName);
  const TFPoint Tip{0, 0, 0}, Up{-1, DimArrowHalf, 0}, Down{-1, -DimArrowHalf, 0}, Back{-1, 0, 0};
  switch (AKind) {
  // Three kinds share two barbs: 1 closes them into a triangle, 2 also adds the shaft, and 6 has
  // the shaft but leaves the barbs open.
  case 1:
  case 2:
  case 6:
    DimLine(E, Up, Tip);
    DimLine(E, Down, Tip);
    if (AKind != 6) DimLine(E, Down, Up);
    if (AKind != 1) DimLine(E, Tip, Back);
    break;
  case 7:
  case 8:
    DimCircle(E, 0.5);
    if (AKind == 7) {
      DimLine(E, Tip, Back);
    } else {
      DimCircle(E, 0.25);
      DimLine(E, {-0.5, 0, 0}, Back);
    }
    break;
  // The block stays empty but is still defined, so the dimension can insert it and refer to its
  // handle like the others.
  case 20:
    break;
  default: {
    TdxfExportData D = DimRecord(0);
    D.Point = Down;
    D.Point1 = Up;
    D.Point2 = Tip;
    // A SOLID has four corners; giving the tip twice turns it into a filled triangle.
    D.Point3 = Tip;
    TkvExpDXFSolid(D).ExportAsDXF(E);
    break;
  }
  }
  E.EndBlock();
}

} // namespace

TkvExpDXFDimension::TkvExpDXFDimension(const TdxfExportData& AData)
    : TkvExpDXFFigure(AData), FType(TkvExpDimensionType(AData.SelfType)) {
  // StyleObject is untyped and must point to a TkvDimensionStyle here. It is copied, and FHasStyle
  // remembers that it was given, because FStyle's defaults shape the drawing either way but only a
  // given style is written as extended data.
  if (AData.StyleObject) {
    FStyle = *static_cast<const TkvDimensionStyle*>(AData.StyleObject);
    FHasStyle = true;
  }
  // The record must not keep a pointer to the caller's style.
  FData.StyleObject = nullptr;
}

// The order matters: block definitions do not nest, so missing arrow blocks are completed before
// the dimension's own block is begun, and the DIMENSION entity comes last, once that block exists.
void TkvExpDXFDimension::ExportAsDXF(TkvDXFExport& E) const {
  // A working copy, since the method is const and the arrow block handles found below are stored
  // in it for WriteDimStyleXData.
  TkvDimensionStyle St = FStyle;
  TFPoint P1 = FData.Point1, P2 = FData.Point2;
  const TFPoint P = FData.Point;
  // The dimension is vertical when P lies strictly between the two origins in Y. With origins
  // (0,0) and (4,3), P = (6,1) measures the height 3, while P = (2,5) measures the width 4.
  const bool Vertical = (P.Y > P1.Y && P.Y < P2.Y) || (P.Y > P2.Y && P.Y < P1.Y);
  TFPoint D1, D2;
  if (Vertical) {
    // After the swap P1 is the upper origin, or the right one in the horizontal case. The
    // rotations, the gap ends and the pairing of Arrow1 with D1 rely on this, whatever order the
    // caller gave.
    if (P1.Y < P2.Y) std::swap(P1, P2);
    D1 = {P.X, P1.Y, 0};
    D2 = {P.X, P2.Y, 0};
  } else {
    if (P1.X < P2.X) std::swap(P1, P2);
    D1 = {P1.X, P.Y, 0};
    D2 = {P2.X, P.Y, 0};
  }
  const double Measure = std::hypot(D2.X - D1.X, D2.Y - D1.Y);
  // The measurement always uses "." whatever the system's decimal separator.
  const std::string Text =
      FData.Text.empty() ? FloatToStrF(float(Measure), ffGeneral, 7, 0, '.') : FData.Text;
  const double L = double(Text.size());
  const TkvDXFExport::TTarget Saved = E.GetTarget();

  // Arrows: blocks made on first use, and where the dimension line meets them.
  const double Rot[2] = {Vertical ? 90.0 : 0.0, Vertical ? 270.0 : 180.0};
  const TFPoint Tips[2] = {D1, D2};
  const uint8_t Kinds[2] = {St.Arrow1, St.Arrow2};
  int32_t* const Handles[2] = {&St.ArrowBlock1, &St.ArrowBlock2};
  std::string Names[2];
  TFPoint A[2];
  for (int K = 0; K < 2; ++K) {
    Names[K] = std::string(ArrowBlockNames[Kinds[K]]);
    double F = 0;
    // A kind with an empty name gets no block: the line runs to the tip, no insert is made and the
    // style's own handle stays as it was.
    if (!Names[K].empty()) {
      if (!E.FindBlock(Names[K])) DimMakeArrowBlock(E, Names[K], Kinds[K]);
      F = DimArrowInset(Kinds[K]);
      *Handles[K] = E.FindBlock(Names[K])->GetBlockRecordHandle();
    }
    // The line end moves back from the tip against the arrow's direction. At a size of 0.18 and an
    // inset of 1, tips at X 4 and 0 give ends at 3.82 and 0.18.
    const double R = Rot[K] * std::numbers::pi / 180;
    A[K] = {Tips[K].X - F * St.ArrowSize * std::cos(R), Tips[K].Y - F * St.ArrowSize * std::sin(R),
            0};
  }
  TFPoint P3;
  TFPoint Gap1, Gap2;
  if (Vertical) {
    P3 = {A[0].X, (A[0].Y + A[1].Y) / 2, 0};
    // The text stays horizontal, so a vertical line is interrupted only by its height: 0.18 / 2 +
    // 0.09 leaves 0.18 on either side of the middle.
    const double G = St.TextHeight / 2.0 + St.TextOffset;
    Gap1 = {P3.X, P3.Y + G, 0};
    Gap2 = {P3.X, P3.Y - G, 0};
  } else {
    P3 = {(A[0].X + A[1].X) / 2, A[0].Y, 0};
    // The text width is estimated as one TextHeight per byte. "12.5" at height 0.18 needs 0.36 for
    // its half and 0.09 of offset, a gap of 0.45 to each side.
    const double G = St.TextHeight / 2.0 * L + St.TextOffset;
    Gap1 = {P3.X + G, P3.Y, 0};
    Gap2 = {P3.X - G, P3.Y, 0};
  }

  const std::string BlockName = "*D" + IntToStr(E.NextDimensionNumber());
  E.BeginBlock(BlockName);
  const TFPoint Origins[2] = {P1, P2};
  for (int K = 0; K < 2; ++K) {
    const TFPoint& O = Origins[K];
    const TFPoint& Dk = Tips[K];
    if (Vertical) {
      // S points from the origin to the dimension line, so the extension line starts clear of the
      // measured point and overshoots the dimension line on either side.
      const double S = Dk.X >= O.X ? 1 : -1;
      DimLine(E, {O.X + S * St.ExtLineOffset, Dk.Y, 0}, {Dk.X + S * St.ExtLineExt, Dk.Y, 0});
    } else {
      const double S = Dk.Y >= O.Y ? 1 : -1;
      DimLine(E, {Dk.X, O.Y + S * St.ExtLineOffset, 0}, {Dk.X, Dk.Y + S * St.ExtLineExt, 0});
    }
  }
  DimLine(E, A[0], Gap1);
  DimLine(E, A[1], Gap2);
  for (int K = 0; K < 2; ++K) {
    if (Names[K].empty()) continue;
    TdxfExportData D = DimRecord(0);
    D.Text = Names[K];
    D.Point = Tips[K];
    D.Scale = {St.ArrowSize, St.ArrowSize, 1};
    D.Rotation = float(Rot[K]);
    E.Insert(D);
  }
  TdxfExportData T = DimRecord(0);
  T.Text = Text;
  T.FHeight = St.TextHeight;
  // The MTEXT writer adds 1 to this, giving attachment 7, bottom left; the point below is
  // therefore the middle moved by half the estimated width and half the height.
  T.HAlign = 6;
  T.Point = {P3.X - St.TextHeight / 2.0 * L, P3.Y - St.TextHeight / 2.0, 0};
  TkvExpDXFMText(T).ExportAsDXF(E);
  // The same three points go into groups 13, 14 and 10 of the entity below.
  for (const TFPoint& Q : {P1, P2, D2}) {
    TdxfExportData D = DimRecord(0);
    D.Point = Q;
    TkvExpDXFPixel(D).ExportAsDXF(E);
  }
  E.EndBlock();
  // Saved was taken before the first BeginBlock; without restoring it the DIMENSION would not go
  // where the caller was writing.
  E.SetTarget(Saved);

  E.WriteEntityHeader("DIMENSION", "AcDbDimension");
  E.WriteString(2, BlockName);
  E.WriteColor(FData);
  E.WritePoint(10, D2);
  E.WritePoint(11, P3);
  // 33 is 1 for an aligned dimension plus 32 for a block that this dimension alone refers to.
  E.WriteInt(70, 33);
  if (E.GetAutoCADVer() == TkvAutoCADVersion::R2000) {
    // Only a text given by the caller is written as an override; otherwise the reader can show the
    // measurement itself.
    if (!FData.Text.empty()) E.WriteString(1, FData.Text, true);
    E.WriteInt(71, 5);
    E.WriteReal(42, Measure);
  }
  E.WriteString(3, "STANDARD");
  E.WriteString(100, "AcDbAlignedDimension");
  E.WritePoint(13, P1);
  E.WritePoint(14, P2);
  if (FHasStyle) E.WriteDimStyleXData("ACAD", St);
}

// Each setting is a pair: a 1070 group with the dimension variable's code, then its value. An
// ArrowSize of 0.18 goes out as 1070 41 and 1040 0.18.
void TkvDXFExport::WriteDimStyleXData(const std::string& AApplication,
                                      const TkvDimensionStyle& AStyle) {
  const bool R2000 = FAutoCADVer == TkvAutoCADVersion::R2000;
  WriteString(1001, AApplication);
  WriteString(1000, "DSTYLE");
  WriteString(1002, "{");
  // An arrow without a block (handle 0) is left to the style's default.
  auto Arrow = [&](int32_t AHandle, uint8_t AKind, int32_t ACode2000, int32_t ACode14) {
    if (AHandle <= 0) return;
    // R2000 names the block by its hexadecimal handle, R14 by its name without the first
    // character.
    if (R2000) {
      WriteInt(1070, ACode2000);
      WriteString(1005, IntToHex(uint64_t(AHandle), 2));
    } else {
      WriteInt(1070, ACode14);
      WriteString(1000, std::string(ArrowBlockNames[AKind]).substr(1));
    }
  };
  Arrow(AStyle.ArrowBlock1, AStyle.Arrow1, 343, 6);
  // Variable 173 set to 1 turns on separate arrow blocks for the two ends, which the two Arrow
  // calls describe.
  WriteInt(1070, 173);
  WriteInt(1070, 1);
  Arrow(AStyle.ArrowBlock2, AStyle.Arrow2, 344, 7);
  WriteInt(1070, 147);
  WriteReal(1040, AStyle.TextOffset);
  WriteInt(1070, 140);
  WriteReal(1040, AStyle.TextHeight);
  WriteInt(1070, 42);
  WriteReal(1040, AStyle.ExtLineOffset);
  WriteInt(1070, 44);
  WriteReal(1040, AStyle.ExtLineExt);
  WriteInt(1070, 41);
  WriteReal(1040, AStyle.ArrowSize);
  WriteString(1002, "}");
}
