/*
 * Turns one stored page-setup record into sheet geometry in drawing units, and can fill that
 * record from a drawing's extents. The rectangle methods combine the factor of
 * GetCustomPrintScaleKoef, the margins of GetScaledMargins and the corner of GetSheetOrigin, and
 * swap width and height on a quarter turn. Results are computed on each call, so a changed field
 * takes effect at once.
 */
#include "model/PlotSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/kvGeometryBox.h"
#include "foundation/kvPlotHelpers.h"

KV_ENTITY_CLASS_IMPL(TkvDXFPlotSettings, TkvDXFOwneredItem)

void TkvDXFPlotSettings::Init() {
  TkvDXFOwneredItem::Init();
  FData = DefaultPlotSettingsData;
}

void TkvDXFPlotSettings::SetName(const std::string& Value) {
  TkvDXFOwneredItem::SetName(Value);
  FData.PageSetupName = GetName();
}

void TkvDXFPlotSettings::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFPlotSettings*>(Source); S && S != this) FData = S->FData;
}

void TkvDXFPlotSettings::ResetForDefaultValue(const TkvPlotSettingsData* ADefaultValue) {
  FData = ADefaultValue ? *ADefaultValue : ResetPlotSettingsData;
}

TkvPlotScale TkvDXFPlotSettings::GetCustomPrintScale() const {
  return {FData.NumeratorOfCustomPrintScale, FData.DenominatorOfCustomPrintScale};
}

void TkvDXFPlotSettings::SetCustomPrintScale(const TkvPlotScale& Value) {
  FData.NumeratorOfCustomPrintScale = Value.Numerator;
  FData.DenominatorOfCustomPrintScale = Value.Denomenator;
}

double TkvDXFPlotSettings::GetCustomPrintScaleKoef() const {
  // Inches become millimetres in the numerator: 1 inch to 50 units gives 50 / 25.4, about 1.97,
  // while 1 mm to 50 units gives 50. The standard scale type plays no part.
  double N = FData.NumeratorOfCustomPrintScale;
  if (FData.PlotPaperUnits == ppuInches) N *= 25.4;
  return N == 0 ? 1.0 : FData.DenominatorOfCustomPrintScale / N;
}

bool TkvDXFPlotSettings::GetLandScape() const {
  // A quarter turn flips the answer: a 297 by 210 sheet is landscape unrotated and portrait when
  // turned.
  const bool W = FData.PlotPaperSize.X > FData.PlotPaperSize.Y;
  return IsQuarterTurn() ? !W : W;
}

void TkvDXFPlotSettings::SetLandScape(bool Value) {
  const bool W = FData.PlotPaperSize.X > FData.PlotPaperSize.Y;
  // Only two rotations are ever written, so a counterclockwise or upside-down one is lost here.
  if (W)
    FData.PlotRotation = Value ? prNoRotation : pr90DegreesCW;
  else
    FData.PlotRotation = Value ? pr90DegreesCW : prNoRotation;
}

TF2DRect TkvDXFPlotSettings::GetRotatedMargin() const {
  const TF2DRect& M = FData.UnprintableMargin;
  switch (FData.PlotRotation) {
  case pr90DegreesCounterCW:
    return {M.Bottom, M.Left, M.Top, M.Right};
  case prUpsideDown:
    return {M.Right, M.Bottom, M.Left, M.Top};
  case pr90DegreesCW:
    return {M.Top, M.Right, M.Bottom, M.Left};
  default:
    return M;
  }
}

TF2DRect TkvDXFPlotSettings::GetScaledMargins() const {
  const TF2DRect& M = FData.UnprintableMargin;
  TF2DRect R;
  // Quarter turns go the opposite way to those in GetRotatedMargin; a half turn is its own
  // inverse, so that case is the same.
  switch (FData.PlotRotation) {
  case pr90DegreesCounterCW:
    R = {M.Top, M.Right, M.Bottom, M.Left};
    break;
  case prUpsideDown:
    R = {M.Right, M.Bottom, M.Left, M.Top};
    break;
  case pr90DegreesCW:
    R = {M.Bottom, M.Left, M.Top, M.Right};
    break;
  default:
    R = M;
  }
  const double K = GetCustomPrintScaleKoef();
  R.Left *= K;
  R.Top *= K;
  R.Right *= K;
  R.Bottom *= K;
  return R;
}

TF2DPoint TkvDXFPlotSettings::GetSheetOrigin() const {
  const double K = -GetCustomPrintScaleKoef();
  TF2DPoint O{FData.PlotOrigin.X * K, FData.PlotOrigin.Y * K};
  if (IsQuarterTurn()) std::swap(O.X, O.Y);
  // The image origin gets neither the scale nor the swap. With millimetres, the negated lower-left
  // corner stored by SetDefaultValueByExtents comes back here as that corner.
  TF2DPoint I{-FData.PaperImageOrigin.X, -FData.PaperImageOrigin.Y};
  if (FData.PlotPaperUnits == ppuInches) {
    I.X /= 25.4;
    I.Y /= 25.4;
  }
  return {O.X + I.X, O.Y + I.Y};
}

TFRect TkvDXFPlotSettings::GetPlotMarginsArea() const {
  const double K = GetCustomPrintScaleKoef();
  double W = FData.PlotPaperSize.X * K, H = FData.PlotPaperSize.Y * K;
  // The sides are swapped first because GetScaledMargins returns margins already turned. At factor
  // 1, a 297 by 210 sheet with margins of 10 leaves 277 by 190.
  if (IsQuarterTurn()) std::swap(W, H);
  const TF2DRect M = GetScaledMargins();
  W -= M.Left + M.Right;
  H -= M.Top + M.Bottom;
  const TF2DPoint O = GetSheetOrigin();
  return {O.X, O.Y, 0, O.X + W, O.Y + H, 0};
}

TFRect TkvDXFPlotSettings::GetPlotPaperArea() const {
  const double K = GetCustomPrintScaleKoef();
  TF2DPoint S{FData.PlotPaperSize.X * K, FData.PlotPaperSize.Y * K};
  if (IsQuarterTurn()) std::swap(S.X, S.Y);
  const TF2DRect M = GetScaledMargins();
  TF2DPoint O = GetSheetOrigin();
  // The sheet origin is the inner corner of the margins, so the paper starts one margin before it.
  O.X -= M.Left;
  O.Y -= M.Bottom;
  return {O.X, O.Y, 0, O.X + S.X, O.Y + S.Y, 0};
}

TFRect TkvDXFPlotSettings::GetPlotFrameArea() const {
  return {FData.PlotWindowAreaMin.X, FData.PlotWindowAreaMin.Y, 0,
          FData.PlotWindowAreaMax.X, FData.PlotWindowAreaMax.Y, 0};
}

TFRect TkvDXFPlotSettings::GetPlotPrintableArea() const {
  TFRect M = GetPlotMarginsArea();
  if (FData.PlotType != ptWindowSpecified) return M;
  TFRect F = GetPlotFrameArea();
  // The margins area has Top below Bottom, so both rectangles are put in order before the min and
  // max that rely on it.
  for (TFRect* R : {&M, &F}) {
    if (R->Left > R->Right) std::swap(R->Left, R->Right);
    if (R->Bottom > R->Top) std::swap(R->Top, R->Bottom);
  }
  return {std::max(M.Left, F.Left),   std::min(M.Top, F.Top),       0,
          std::min(M.Right, F.Right), std::max(M.Bottom, F.Bottom), 0};
}

bool TkvDXFPlotSettings::SetDefaultValueByExtents(const TFRect& ABox) {
  FData.PlotType = ptDrawingExtents;
  FData.PlotLayoutFlags.Include(plfUseStandardScale);
  FData.StandardScaleType = 0;
  FData.PrintOrConfigName = "none_device";
  FData.PlotPaperUnits = ppuMM;
  std::string Name;
  TF2DRect Margins;
  TF2DPoint Size;
  GetPaperFormatBySize(ABox, Name, &Margins, Size);
  if (Size.X <= 0 || Size.Y <= 0) {
    Name = "A4";
    Size = {297, 210};
    Margins = {};
  }
  FData.PlotPaperSize = Size;
  FData.PaperSize = Name;
  FData.UnprintableMargin = Margins;
  const bool PaperWide = Size.X >= Size.Y;
  const bool BoxValid = !IsBadFRect(ABox);
  if (BoxValid) {
    // A 100 by 300 box on a 297 by 210 sheet needs the turn. Equal sides count as wide for both.
    const bool BoxWide = std::fabs(ABox.Right - ABox.Left) >= std::fabs(ABox.Top - ABox.Bottom);
    if (PaperWide != BoxWide) FData.PlotRotation = pr90DegreesCounterCW;
  }
  FData.PlotOrigin = {0, 0};
  if (!BoxValid) {
    FData.NumeratorOfCustomPrintScale = 1;
    FData.DenominatorOfCustomPrintScale = 1;
    return false;
  }
  TF2DPoint Scale;
  // The fit depends on the turn, so the rotation has to be settled first.
  CalcPlotWindowArea(ABox, Margins, Size, FData.PlotRotation == pr90DegreesCounterCW, true, Scale);
  FData.NumeratorOfCustomPrintScale = Scale.X;
  FData.DenominatorOfCustomPrintScale = Scale.Y;
  FData.PaperImageOrigin = {-ABox.Left, -ABox.Bottom};
  return true;
}
