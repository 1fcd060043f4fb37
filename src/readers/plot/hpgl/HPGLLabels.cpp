// Labels of the HPGL/2 reader and the character state: LB, DT, SI, SR, SL, DI, DR, LO and CP.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/DXFConv.h"
#include "model/entities/Text.h"
#include "platform/Text.h"
#include "readers/plot/hpgl/HPGLReader.h"

namespace {

// A text of the label style with the reader's character state, at AAt.
TkvEntityPtr<TkvDXFText> NewLabelText(TkvDXFConverter* AConverter, const TFPoint& AAt,
                                      double AHeight, double AWidthFactor, double ASlant,
                                      uint8_t AHAlign, const std::string& AText) {
  auto T = MakeEntity<TkvDXFText>();
  T->SetPoint(AAt);
  T->SetPoint1(AAt);
  T->SetStyle(AConverter->StyleByName("STANDARD"));
  T->SetHeight(AHeight);
  T->SetScale(AWidthFactor);
  T->SetObliqueAngle(ASlant);
  T->SetHAlign(AHAlign);
  T->SetVAlign(0);
  T->SetText(AText);
  return T;
}

} // namespace

// ---- character size ----

void TkvHPGLReader::CharSize(double& AWidth, double& AHeight) const {
  // In SR mode the stored sizes are fractions of the P1-P2 distance, already times 0.025, so they
  // follow whatever P1 and P2 hold at the time of the call. The defaults 0.75 and 1.5 percent on
  // 8128 by 10160 units give 1.524 by 3.81 mm.
  if (FIsSR) {
    AWidth = (FRealP2.X - FRealP1.X) * FTextWidth;
    AHeight = FTextHeight * (FRealP2.Y - FRealP1.Y);
  } else {
    // Here FTextWidth is a width-to-height ratio, which TextWidthFactor uses as it stands.
    AWidth = FTextWidth;
    AHeight = FTextHeight;
  }
}

// For SR sizes the factor is the wanted width divided by the box width of a probe "W" set at
// factor 1. The probe is never emitted, so it leaves no entity on the page.
double TkvHPGLReader::TextWidthFactor() {
  double W, H;
  CharSize(W, H);
  double Factor = std::fabs(FTextWidth);
  if (FIsSR) {
    auto Probe = NewLabelText(FDXFConverter, {}, H, 1, FSlant, FHAlign, "W");
    FDXFConverter->Loads(Probe.get());
    const TFRect B = Probe->GetBox();
    const double BoxWidth = B.Right - B.Left;
    Factor = std::isfinite(BoxWidth) && std::fabs(BoxWidth) > 1e-6 ? std::fabs(W / BoxWidth) : 1;
  }
  // A zero width, as SI without parameters stores it, ends up here as factor 1.
  return Factor < 1e-6 || !std::isfinite(Factor) ? 1 : Factor;
}

// ---- commands ----

void TkvHPGLReader::CharacterSize(bool ARelative) {
  ReadParameters(false);
  const bool Given = ParamCount() >= 2;
  if (!ARelative) {
    if (Given) {
      // The constants come to 10.5 mm per unit of the parameter: SI 0.2,0.3 gives a height of 3.15
      // mm and a width factor of 1.6 * 0.2 / 0.3 = 1.07.
      FTextHeight = float(Param(1) * 1016 * 1.05 / 40 / 2.54);
      FTextWidth = Param(1) == 0 ? 0.0f : float(1.6 * Param(0) / Param(1));
    } else {
      FTextHeight = 4.057f;
      FTextWidth = 0;
    }
    FIsSR = false;
    return;
  }
  const double W = Given ? std::fabs(Param(0)) : 0.75, H = Given ? std::fabs(Param(1)) : 1.5;
  FTextHeight = float(H / 100 * 0.025);
  FTextWidth = float(W / 100 * 0.025);
  FIsSR = true;
}

// The parameter is the tangent of the slant, kept in degrees: SL 1 gives 45. Without a parameter
// the text stands upright again.
void TkvHPGLReader::Slant() {
  ReadParameters(false);
  FSlant = ParamCount() > 0 ? float(std::atan(Param(0)) * 180 / 3.1415926) : 0.0f;
}

// Run and rise become an angle in degrees, signs included: 0,1 gives 90 and -1,0 gives 180.
// Without both of them the text runs horizontally.
void TkvHPGLReader::Direction() {
  ReadParameters(false);
  FTextRotation =
      ParamCount() >= 2 ? float(std::atan2(Param(1), Param(0)) * 180 / std::numbers::pi) : 0.0f;
}

// The position is reduced to a horizontal alignment; NewLabelText sets the vertical one to 0.
// Positions 11 to 19 align like 1 to 9, so 5 and 15 both give 1.
void TkvHPGLReader::LabelOrigin() {
  ReadParameters(false);
  const int32_t P = ParamCount() > 0 ? RoundedParam(0) : 0;
  if ((P >= 4 && P <= 6) || (P >= 14 && P <= 16))
    FHAlign = 1;
  else if ((P >= 7 && P <= 9) || (P >= 17 && P <= 19))
    FHAlign = 2;
  else
    FHAlign = 0;
}

void TkvHPGLReader::Label() {
  const uint8_t Term = uint8_t(FLblTerm.empty() ? 3 : FLblTerm[0]);
  std::string Text;
  while (FPos < FLimit) {
    const uint8_t B = *FPos++;
    Text.push_back(char(B));
    if (B == Term) break;
  }
  // The last byte read is the terminator, or a character cut off by the end of the data.
  if (!Text.empty()) Text.pop_back();
  if (const size_t T = Text.find(char(Term)); T != std::string::npos) Text.erase(T, 1);
  auto Same = [](const TFPoint& A, const TFPoint& B) {
    return std::fabs(A.X - B.X) <= 1e-9 && std::fabs(A.Y - B.Y) <= 1e-9;
  };
  // A pen that moved since the last label starts a new block here; otherwise the text continues
  // the old one and keeps its line start for carriage returns.
  if (!Same(FPenPos, FTextPos.PenPos)) {
    FTextPos.Point = FPenPos;
    FTextPos.PenPos = FPenPos;
  }
  size_t Start = 0;
  // The index runs one past the end, so that the last piece is drawn like those ended by CR or LF.
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I < Text.size() && Text[I] != 13 && Text[I] != 10) continue;
    if (I > Start) DrawLabel(Text.substr(Start, I - Start));
    Start = I + 1;
    if (I == Text.size()) break;
    if (Text[I] == 13) {
      FPenPos.X = FTextPos.Point.X;
    } else {
      // A line feed moves one line down across the label direction.
      double W, H;
      CharSize(W, H);
      // Lines are 1.7 character heights apart, at 40 units to the millimetre: a height of 4.057 mm
      // steps 275.9 units.
      const double Step = 1.7 * H * 40, A = FTextRotation * std::numbers::pi / 180;
      FPenPos.X = ClampCoord(FPenPos.X + std::sin(A) * Step);
      FPenPos.Y = ClampCoord(FTextPos.Point.Y - std::cos(A) * Step);
      FTextPos.Point.Y = FPenPos.Y;
    }
    FTextPos.PenPos = FPenPos;
  }
}

// Control bytes and outer blanks are dropped. If nothing is left, no text is made and the pen
// stays put.
void TkvHPGLReader::DrawLabel(const std::string& ALabel) {
  std::string Bytes;
  for (char C : ALabel)
    if (uint8_t(C) >= 32) Bytes.push_back(C);
  const std::string_view Trimmed = TrimView(Bytes);
  if (Trimmed.empty()) return;
  TFPoint At, Running = FPenPos;
  TransformPoint(false, FPenPos, At, Running);
  double W, H;
  CharSize(W, H);
  auto T = NewLabelText(FDXFConverter, At, H, TextWidthFactor(), FSlant, FHAlign,
                        CodePageToUtf8(Trimmed, GetACP()));
  // The advance is measured along the label, before the text turns.
  FDXFConverter->Loads(T.get());
  const TFRect Box = T->GetBox();
  const double Width =
      std::isfinite(Box.Right - Box.Left) ? std::max(Box.Right - Box.Left, 0.0) : 0;
  T->SetRotation(FRotation + FTextRotation);
  EmitEntity(std::move(T));
  const double A = FTextRotation * std::numbers::pi / 180, D = Width * 40;
  FPenPos.X = ClampCoord(FPenPos.X + std::cos(A) * D);
  // Label compares against this position, so a following LB without a move in between continues
  // the block.
  FTextPos.PenPos = FPenPos;
  FTextPos.Point.Y = ClampCoord(FPenPos.Y + std::sin(A) * D);
}

// The cell is the box of a probe "Q". Two parameters move the pen by that many cells along and
// across the label direction; with a cell 3 mm wide and unrotated text, CP 2,0 moves 240 units. A
// single parameter moves nothing.
void TkvHPGLReader::CharacterPlot() {
  ReadParameters(false);
  double W, H;
  CharSize(W, H);
  auto Probe = NewLabelText(FDXFConverter, {}, H, TextWidthFactor(), FSlant, FHAlign, "Q");
  FDXFConverter->Loads(Probe.get());
  const TFRect B = Probe->GetBox();
  const double CW = std::isfinite(B.Right - B.Left) ? std::fabs(B.Right - B.Left) : 0;
  const double CH = std::isfinite(B.Top - B.Bottom) ? std::fabs(B.Top - B.Bottom) : 0;
  const bool Return = ParamCount() == 0;
  double Factor = 40;
  if (Return) {
    FCommandParameters = {0, -1};
    // A bare CP is one line down plus a carriage return; 68 is 40 units times the line spacing of
    // 1.7.
    Factor = 68;
  }
  if (ParamCount() == 2) {
    const double DX = Factor * Param(0) * CW, DY = Factor * Param(1) * CH;
    const double A = FTextRotation * std::numbers::pi / 180;
    FPenPos.X = ClampCoord(std::cos(A) * DX - std::sin(A) * DY + FPenPos.X);
    FPenPos.Y = ClampCoord(std::cos(A) * DY + std::sin(A) * DX + FPenPos.Y);
  }
  TFPoint Unused;
  // Called for its running point alone, which is clamped and gets Z 0.
  TransformPoint(false, FPenPos, Unused, FPenPos);
  if (Return) {
    FTextPos.Point.Y = FPenPos.Y;
    FPenPos.X = FTextPos.Point.X;
  }
}
