// The geometry of a text: justification, the SHX and TrueType measurements, the placement
// matrix and the box.
#include <cmath>
#include <vector>

#include "fonts/SHXFont.h"
#include "fonts/SHXFontList.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportGeometry.h"
#include "platform/Text.h"

namespace {

// The usual extrusion turns nothing: its axis arithmetic is skipped for the many texts that have
// it.
TFMatrix PlacementRotation(const TFPoint& AExtrusion, double AAngle) {
  if (IsNonDefaultExtrusion(AExtrusion)) return ExtrusionRotationToMatrix(AExtrusion, AAngle);
  // Most texts are not turned: the sine and cosine of 0 need no computing.
  static const TFMatrix Unturned = MakeRotationMatrixZ(0);
  return AAngle == 0 ? Unturned : MakeRotationMatrixZ(AAngle);
}

// The wide text is the text itself, all ASCII: its UTF-8 form is the text, made without a copy.
bool SameAscii(const std::string& AText, const std::u16string& AWide) {
  if (AText.size() != AWide.size()) return false;
  for (size_t I = 0; I < AText.size(); ++I)
    if (uint8_t(AText[I]) >= 0x80 || char16_t(AText[I]) != AWide[I]) return false;
  return true;
}

// RotateFPoint2D with the exact sine 0 and cosine 1 of an angle of 0 taken as they are.
TFPoint RotateOffset(double AX, double AY, double AAngle) {
  if (AAngle == 0) return {AX - 0.0 * AY, 0.0 * AX + AY, 0};
  return RotateFPoint2D({AX, AY, 0}, AAngle);
}

} // namespace

void TkvDXFText::AdjustMirroredRotation() {
  const TkvDXFStyle* S = GetStyle();
  const bool Backward = GetBackward() || (S && S->GetBackward());
  if (!GetWinFont() || !Backward || !GetUpsideDown()) return;
  SetRotation(FRotation > 180 ? FRotation - 180.0 : FRotation + 180.0);
}

void TkvDXFText::CalcSignsAndBaseMatrix(TkvDXFConverter* AConverter, TSigns& ASigns,
                                        double& AMiddle) {
  const bool UpsideDown = GetUpsideDown();
  const TkvDXFStyle* S = GetStyle();
  ASigns.YSign = UpsideDown ? -1 : 1;
  switch (2 * int(S && S->GetBackward()) + int(GetBackward())) {
  case 0:
    ASigns.XSign = 1;
    ASigns.HDir = -1;
    break;
  case 2:
    ASigns.XSign = -1;
    ASigns.HDir = 1;
    break;
  default:
    ASigns.XSign = -1;
    ASigns.HDir = -1;
  }
  AMiddle = UpsideDown ? 2 * FBox.Bottom - FBox.Top : FBox.Bottom + FBox.Top;
  FMatrix = IdentityMatrix;
  if (AConverter && !kvDoc::GetIsCrossoverMatrix(AConverter)) FMatrix = MakeScaleMatrix(1, -1, 1);
  ApplyObliqueShear();
}

void TkvDXFText::ApplyObliqueShear() {
  if (GetObliqueAngle() == 0) return;
  const double Shear = std::tan(DegreesToRadians(GetObliqueAngle())) / GetScale();
  // A shear that cannot be computed leaves the matrix without one.
  if (std::isfinite(Shear))
    FMatrix.EY.X = Shear;
  else
    FMatrix = IdentityMatrix;
}

bool TkvDXFText::CalcStartPoint(const TSigns& ASigns, double AMiddle, double AHeight,
                                double AWidth) {
  FStartPoint = {};
  TFPoint P = (FHAlign != 0 || FVAlign != 0) ? GetPoint1() : GetPoint();
  double X = 0, Y = 0;
  bool Result = false;
  if (FHAlign == 1 || FHAlign == 4)
    X = GetScale() * AWidth * ASigns.HDir / 2;
  else if (FHAlign == 2 && (AWidth >= 0 || ASigns.XSign <= 0))
    X = GetScale() * AWidth * ASigns.HDir;
  if (AWidth != 0 && (FHAlign == 3 || FHAlign == 5)) {
    // Aligned and fit texts run from the first alignment point to the second, mirrored or not
    // (a mirrored text measures a negative width).
    P = GetPoint();
    const TFPoint D{GetPoint1().X - P.X, GetPoint1().Y - P.Y, 0};
    double K = std::sqrt(D.X * D.X + D.Y * D.Y) / std::abs(AWidth);
    if (FHAlign == 3) {
      SetHeight(GetHeight() * K);
      AHeight *= K;
      K = 1;
    } else {
      SetScale(GetScale() * K);
      Result = true;
    }
    if (FVAlign == 0) {
      Result = true;
      SetRotation(GetAngleOfVector(P, GetPoint1(), 0, 1e-9));
      SetScale(K);
    }
    AdjustMirroredRotation();
    // A backward text runs from its start point against its rotation: it starts at the second
    // point then.
    const double A = DegreesToRadians(ASigns.XSign * ASigns.YSign * FRotation);
    const double Along = ASigns.XSign * std::cos(A) * D.X + ASigns.YSign * std::sin(A) * D.Y;
    if (FVAlign == 0 && Along < 0) P = GetPoint1();
  }
  switch (FVAlign) {
  case 0:
    Y = 0;
    break;
  case 1:
    Y = AHeight / 3;
    break;
  case 2:
    Y = -AHeight / 2;
    break;
  case 3:
  case 4:
    Y = -AHeight;
    break;
  default:
    break;
  }
  if (FHAlign == 4) Y = -AMiddle / 2;
  const TFPoint R = RotateOffset(X, Y, FRotation);
  if (FTextParse) FTextParse->Placement.StartOffset = R;
  SetStartPoint(R, P);
  return Result;
}

void TkvDXFText::SetStartPoint(const TFPoint& AOffset, const TFPoint& APoint) {
  FStartPoint = {AOffset.X + APoint.X, AOffset.Y + APoint.Y, APoint.Z};
  if (IsNonDefaultExtrusion(Extrusion())) DoExtrusion(FStartPoint, Extrusion());
}

void TkvDXFText::GetBase(double AWidth, double AHeight, TFPoint& ABase, TFPoint& AStart) {
  ABase = (FHAlign != 0 || FVAlign != 0) ? GetPoint1() : GetPoint();
  if (FHAlign == 1 || FHAlign == 4)
    AStart.X = -AWidth / 2;
  else if (FHAlign == 2)
    AStart.X = -AWidth;
  if (AWidth > 1e-6 && (FHAlign == 3 || FHAlign == 5)) {
    ABase = GetPoint();
    const TFPoint D{GetPoint1().X - ABase.X, GetPoint1().Y - ABase.Y, 0};
    const double K = std::sqrt(D.X * D.X + D.Y * D.Y) / AWidth;
    if (FHAlign == 3) {
      SetHeight(GetHeight() * K);
      AHeight *= K;
    }
    SetScale(GetScale() * K);
    if (FHAlign == 5 && FVAlign == 0)
      SetRotation(D.X == 0 && D.Y == 0 ? 0 : RadiansToDegrees(std::atan2(D.Y, D.X)));
    AdjustMirroredRotation();
  }
  if (FVAlign == 0)
    AStart.Y = AHeight * 0.8;
  else if (FVAlign == 1)
    AStart.Y = AHeight;
  else if (FVAlign == 2)
    AStart.Y = AHeight / 2;
  if (FHAlign == 4) AStart.Y = AHeight / 2;
}

bool TkvDXFText::MeasureSHXRun(TkvDXFConverter* AConverter, TkvDXFStyle* AStyle,
                               TkvSHXFontList* AFonts, TkvFontParams& AParams) {
  TkvSHXMeasure Now;
  Now.CodePage = kvDoc::GetCodePage(AConverter);
  // A lone replacement character of the Symbol face stands for the diameter sign.
  Now.Symbol = FUnicodeText == u"\uFFFD" && FFont.GetName() == "Symbol";
  Now.BigFont = !AStyle->GetBigFont().empty();
  Now.Style = AStyle;
  Now.StyleRecord = AStyle->GetSHXStyle();
  Now.Fonts = AFonts;
  Now.FontCount = AFonts->GetFontCount();
  Now.FontStyle = FFont.GetStyleByte();
  TkvRunMemos* Memo = FTextParse ? FTextParse->Memos : nullptr;
  bool Same = false;
  if (Memo) {
    std::lock_guard Guard(Memo->Lock);
    for (auto [I, E] = Memo->SHX.equal_range(FText); I != E && !Same; ++I) {
      const TkvSHXMeasure& M = I->second;
      Same = M.WideText == FUnicodeText && M.FontName == GetOwnFontName() && M.Style == Now.Style &&
             M.StyleRecord == Now.StyleRecord && M.Fonts == Now.Fonts &&
             M.FontCount == Now.FontCount && M.CodePage == Now.CodePage &&
             M.FontStyle == Now.FontStyle && M.Symbol == Now.Symbol && M.BigFont == Now.BigFont;
      if (Same) {
        Now.Wide = M.Wide;
        Now.Measured = M.Measured;
        Now.Params = M.Params;
      }
    }
  }
  if (!Same) {
    std::string F = GetSHXFont();
    if (F.empty()) F = AStyle->GetPrimaryFontName();
    Now.Wide = AFonts->ResolveStyleFonts(AStyle->GetSHXStyle(), F) || Now.BigFont;
  }
  if (FRare) FRare->SHXUnicodeText.clear();
  if (FUnicodeText.empty())
    SetSHXText(FText);
  else if (!Now.Wide && SameAscii(FText, FUnicodeText))
    SetSHXText(FText);
  else if (!Now.Wide)
    SetSHXText(Utf16ToUtf8(FUnicodeText));
  else {
    SetSHXText({});
    Rare().SHXUnicodeText = Now.Symbol ? std::u16string(u"\u2205") : FUnicodeText;
  }
  if (Same) {
    AParams = Now.Params;
    SetRunMetrics(AParams);
    return Now.Measured;
  }
  // The box needs strokes and metrics. Metrics of some width or height come only from shapes
  // that draw, so the strokes themselves are made only when the metrics are empty.
  bool Measured = MeasureSHXText(GetSHXText(), GetSHXUnicodeText(), AParams, AFonts, Now.CodePage);
  if (Measured && AParams.Width == 0 && AParams.Height == 0) {
    thread_local TkvSHXPointList Strokes;
    Strokes.clear();
    TkvFontParams LineParams;
    GetSHXLines(GetSHXText(), GetSHXUnicodeText(), Now.CodePage, AFonts, Strokes, LineParams);
    Measured = !Strokes.empty() && LineParams.Above != 0;
  }
  if (Memo) {
    Now.WideText = FUnicodeText;
    Now.FontName = GetOwnFontName();
    Now.Measured = Measured;
    Now.Params = AParams;
    std::lock_guard Guard(Memo->Lock);
    if (Memo->SHX.size() >= TkvRunMemos::cMaxMeasures) Memo->SHX.clear();
    Memo->SHX.emplace(FText, std::move(Now));
  }
  return Measured;
}

void TkvDXFText::CalcSHXGeometry(TkvDXFConverter* AConverter) {
  TkvDXFStyle* Style = GetStyle();
  TkvSHXFontList* Fonts = kvDoc::GetSHXFonts(AConverter);
  if (!Style || !Fonts) return;
  TkvFontParams Params;
  if (!MeasureSHXRun(AConverter, Style, Fonts, Params)) return;
  const double H0 = GetHeight();
  const double M = H0 / Params.Above;
  FBox = {Params.Left * M, Params.Top * M, 0, Params.Right * M, Params.Bottom * M, 0};
  TSigns Signs;
  double Middle = 0;
  CalcSignsAndBaseMatrix(AConverter, Signs, Middle);
  if (CalcStartPoint(Signs, Middle, H0 * Signs.YSign, Params.Width * M * Signs.XSign))
    CalcSignsAndBaseMatrix(AConverter, Signs, Middle);
  // An aligned text took a new height: the strokes are scaled by it, so is the box.
  if (GetHeight() != H0 && H0 != 0) {
    const double K = GetHeight() / H0;
    FBox = {FBox.Left * K, FBox.Top * K, 0, FBox.Right * K, FBox.Bottom * K, 0};
  }
  FMatrix = MultiplyMatrices(FMatrix, MakeScaleMatrix(GetScale(), 1, 1));
  FMatrix = MultiplyMatrices(FMatrix,
                             PlacementRotation(Extrusion(), Signs.XSign * Signs.YSign * FRotation));
  KeepPlacement(false, Signs);
  FMatrix =
      MultiplyMatrices(FMatrix, MakeScaleOffsetMatrix({Signs.XSign, Signs.YSign, 1}, FStartPoint));
  TransformBox(FBox, FMatrix);
}

void TkvDXFText::KeepPlacement(bool ATrueType, const TSigns& ASigns) {
  // Aligned and fit texts change their height, scale and rotation as they are placed.
  if (!FTextParse || FHAlign == 3 || FHAlign == 5) return;
  TkvRunPlacement& P = FTextParse->Placement;
  P.TrueType = ATrueType;
  P.Converter = GetConverter();
  P.Style = GetStyleRef();
  P.Text = FText;
  P.FontName = FFont.GetName();
  P.WideTextSize = FUnicodeText.size();
  P.Height = FProperties.FixedHeight;
  P.Scale = FProperties.WidthFactor;
  P.Oblique = FProperties.ObliqueAngle;
  P.Rotation = FRotation;
  P.Extrusion = Extrusion();
  P.HAlign = FHAlign;
  P.VAlign = FVAlign;
  P.GenFlags = FProperties.TextGenFlags;
  P.FontStyle = FFont.GetStyleByte();
  P.Flags = uint8_t(GetInternalTextFlags().Mask());
  P.XSign = ASigns.XSign;
  P.YSign = ASigns.YSign;
  P.Matrix = FMatrix;
  P.Box = FBox;
  P.Valid = true;
}

bool TkvDXFText::SamePlacement(const TkvRunPlacement& AP, const TkvDXFConverter* AConverter) const {
  return AP.Valid && AP.Converter == AConverter && GetConverter() == AConverter &&
         AP.Style == GetStyleRef() && AP.Text == FText && AP.FontName == FFont.GetName() &&
         AP.WideTextSize == FUnicodeText.size() && AP.Height == FProperties.FixedHeight &&
         AP.Scale == FProperties.WidthFactor && AP.Oblique == FProperties.ObliqueAngle &&
         AP.Rotation == FRotation && AP.Extrusion.X == Extrusion().X &&
         AP.Extrusion.Y == Extrusion().Y && AP.Extrusion.Z == Extrusion().Z &&
         AP.HAlign == FHAlign && AP.VAlign == FVAlign && AP.GenFlags == FProperties.TextGenFlags &&
         AP.FontStyle == FFont.GetStyleByte() &&
         AP.Flags == uint8_t(GetInternalTextFlags().Mask()) && FTextParse->TwiddleCount == 0 &&
         HasPoint1();
}

void TkvDXFText::LoadMoved(TkvDXFConverter* AConverter) {
  const TkvRunPlacement* P = FTextParse ? &FTextParse->Placement : nullptr;
  if (!P || !SamePlacement(*P, AConverter)) {
    BindAndLoad(AConverter);
    return;
  }
  // The steps of a full load from the start point on, so that the result is the same.
  SetStartPoint(P->StartOffset, (FHAlign != 0 || FVAlign != 0) ? GetPoint1() : GetPoint());
  FMatrix =
      MultiplyMatrices(P->Matrix, MakeScaleOffsetMatrix({P->XSign, P->YSign, 1}, FStartPoint));
  if (!P->TrueType) {
    FBox = P->Box;
    TransformBox(FBox, FMatrix);
    return;
  }
  TkvTextGlyphsLock Lock;
  TkvTextGlyph* Glyphs = TrueTypeGlyphs();
  if (!Glyphs) {
    BindAndLoad(AConverter);
    return;
  }
  Glyphs->LoadedW(FText, FUnicodeText, FFont);
  SetTrueTypeBox(Glyphs);
}

TkvTextGlyph* TkvDXFText::TrueTypeGlyphs() {
  TkvContainerOfTextGlyphs& Cache = GetTextGlyphs();
  TkvTextGlyph* Glyphs = Cache.GetTextGlyph(Cache.IndexOf(FFont.GetName(), FFont.GetStyleByte()));
  return Glyphs ? Glyphs : Cache.AddTextGlyphsByFont(FFont);
}

void TkvDXFText::CalcTrueTypeGeometry(TkvDXFConverter* AConverter) {
  ChooseTrueTypeFont(AConverter);
  TkvTextGlyphsLock Lock;
  TkvTextGlyph* Glyphs = TrueTypeGlyphs();
  if (!Glyphs) return;
  // Measured once, boxed twice: the placement needs the width first.
  const TkvTextGlyph::TMeasure Measure = Glyphs->LoadedMeasure(FText, FUnicodeText, FFont);
  const double K = GetHeight() * Glyphs->GetHKoef() / kGlyphCellHeight;
  TSigns Signs;
  double Middle = 0;
  CalcSignsAndBaseMatrix(AConverter, Signs, Middle);
  FMatrix = MultiplyMatrices(FMatrix, MakeScaleMatrix(GetScale() * K, K, 1));
  FBox = Glyphs->BoxOf(Measure, &FMatrix, nullptr);
  double Wu = IsBadFRect(FBox) ? 0 : FBox.Right - FBox.Left;
  if (std::abs(GetScale()) > 1e-6) Wu /= GetScale();
  const double H0 = GetHeight();
  if (CalcStartPoint(Signs, H0, H0 * Signs.YSign, Signs.XSign * Wu)) {
    CalcSignsAndBaseMatrix(AConverter, Signs, Middle);
    FMatrix = MultiplyMatrices(FMatrix, MakeScaleMatrix(GetScale() * K, K, 1));
  }
  if (GetHeight() != H0 && GetHeight() != 0 && H0 != 0)
    FMatrix = MultiplyMatrices(FMatrix, MakeUniformScaleMatrix(GetHeight() / H0));
  FMatrix = MultiplyMatrices(FMatrix,
                             PlacementRotation(Extrusion(), Signs.XSign * Signs.YSign * FRotation));
  KeepPlacement(true, Signs);
  FMatrix =
      MultiplyMatrices(FMatrix, MakeScaleOffsetMatrix({Signs.XSign, Signs.YSign, 1}, FStartPoint));
  SetTrueTypeBox(Glyphs->BoxOf(Measure, &FMatrix, FTextParse ? &FTextParse->FontParams : nullptr));
}

void TkvDXFText::SetTrueTypeBox(TkvTextGlyph* AGlyphs) {
  SetTrueTypeBox(AGlyphs->GetBoxW(FText, FUnicodeText, &FMatrix,
                                  FTextParse ? &FTextParse->FontParams : nullptr));
}

void TkvDXFText::SetTrueTypeBox(const TFRect& ABox) {
  FBox = ABox;
  if (FTextParse && !IsBadFRect(FBox)) {
    // The layout of MText runs reads the extents about the origin as well. The line metrics
    // take the proportions of the shape fonts (the height above the baseline, a third of it
    // below) instead of the face's ascent and descent, which hold room for accents: lines then
    // stand 5/3 of the height apart whatever the font, as the heights stored with MTexts show.
    TkvFontParams& P = FTextParse->FontParams;
    P.Above = std::abs(GetHeight());
    P.Below = P.Above / 3;
    P.Top = P.Above;
    P.Bottom = -P.Below;
    P.Height = P.Above + P.Below;
    P.Left = FBox.Left - FStartPoint.X;
    P.Right = FBox.Right - FStartPoint.X;
    P.Width = P.Right - P.Left;
  }
}
