// Draw procedures of texts and shapes: SHX strokes, device text with the advances of the glyphs,
// or glyph outlines, chosen by the picture's TrueType mode; text too small to read is drawn as
// its box (or a line along its direction).
#include <algorithm>
#include <cmath>

#include "fonts/TTFGlyph.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/entities/Text.h"
#include "model/kvIterate.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "render/CADImage.h"
#include "render/kvSelection.h"

namespace {

// The font height of a text is its cell height: 1.6 times the text height.
constexpr double FontHeightFactor = 1.6;
constexpr double FontWidthFactor = 0.64;

int32_t RoundAbs(double V) {
  if (std::isnan(V)) return 0;
  return int32_t(std::fabs(std::nearbyint(std::clamp(V, -1073741823.0, 1073741823.0))));
}

TPoint Rounded(const TFPoint& P) {
  // Not a number (a damaged matrix) rounds to 0, as the platform's rounding does.
  auto R = [](double V) { return RoundToInt(std::clamp(V, -2147483647.0, 2147483647.0)); };
  return {R(P.X), R(P.Y)};
}

} // namespace

void TkvCADImage::DrawShape(TkvDXFEntity* AEntity) {
  if (!IsBadFRect(AEntity->GetBox())) DrawText(AEntity);
}

void TkvCADImage::DrawText(TkvDXFEntity* AEntity) {
  auto* T = EntityCast<TkvDXFText>(AEntity);
  if (!FTextVisible || !T) return;
  if (TkvSelectionMatrix* Sel = UsableMatrix()) {
    AddToSelectionMatrix(AEntity);
    Sel->GetHandle().SetTextColor(Sel->GetPen().GetColor());
    Sel->Changed();
  }
  TScopeExit DrawBack([this, Saved = FDraw] {
    FDraw = Saved;
    if (!FIsIterator && FCanvas) FPenWidth = FCanvas->GetPen().Width;
  });

  const TFPoint Start = GetPointF(T->GetStartPoint());
  if (FDraw.XScale == 0 || FDraw.YScale == 0) CalcIterateScaleAngle(&FDraw);
  if (T->GetScale() == 0 || T->GetIsEmpty() || FDraw.XScale == 0) return;

  // The text's font is read, not set: a text drawn by several inserts at once stays as loaded.
  TmvExtFont Font = T->GetFont();
  const double Height = std::fabs(T->GetHeight());
  int32_t FontHeight = RoundAbs(Height * FontHeightFactor * FDraw.YScale);
  if (FontHeight == 0) FontHeight = 1;
  Font.SetHeight(FontHeight);
  Font.SetWidth(
      uint16_t(std::min(RoundAbs(Height * FontWidthFactor * T->GetScale() * FDraw.YScale), 65535)));
  if (FTTFMode == ttfGDI) {
    const double Angle =
        AEntity->GetEntType() == ceAttdef ? T->GetRotation() : T->GetRotation() - FDraw.Angle;
    Font.SetEscapement(int16_t(std::lrint(std::fmod(Angle * 10, 3600))));
  } else if (FTTFMode == ttfAuto) {
    // Device text stands for the glyphs here too: it runs along the text's baseline as drawn,
    // whatever turned it (its rotation, inserts, the view).
    const TFMatrix M = MultiplyMatrices(T->GetMatrix(), FDraw.Matrix);
    const double Angle =
        std::hypot(M.EX.X, M.EX.Y) > 0 ? RadiansToDegrees(std::atan2(-M.EX.Y, M.EX.X)) : 0;
    Font.SetEscapement(int16_t(std::lrint(std::fmod(Angle * 10, 3600))));
  }
  Font.SetColor(FDraw.Color);
  SetOutputFont(Font);
  ApplyDrawModeTextColors();

  // SHX strokes, already through the draw matrix.
  if (FConverter->GetUseSHXFonts() && !T->GetWinFont()) {
    std::vector<TPoint> Points;
    std::vector<int32_t> Counts;
    if (T->GetSHXLinesEx(GetSHXFonts(), nullptr, &FDraw.Matrix, &Points, &Counts,
                         FConverter->GetCodePage()) > 0) {
      SetOutputColor(FDraw.Color, ctPen);
      size_t At = 0;
      for (int32_t N : Counts) {
        if (N <= 0 || At + size_t(N) > Points.size()) break;
        if (N == 2 && Points[At] == Points[At + 1])
          OutPixel(AEntity, Points[At], FDraw.Color);
        else if (N >= 2)
          OutPolyline(AEntity, Points.data() + At, N);
        At += size_t(N);
      }
      return;
    }
  }
  DrawTrueTypeText(*T, Font, Start, FontHeight);
}

void TkvCADImage::DrawTrueTypeText(const TkvDXFText& AText, TmvExtFont& Font, const TFPoint& AStart,
                                   int32_t AFontHeight) {
  const std::u16string& WText = AText.GetUnicodeText();
  const std::string& Text = AText.GetText();
  SetOutputColor(FDraw.Color, ctBrushClear);
  TkvTextGlyph* Glyphs = nullptr;
  if (!FExportToDXFMode) {
    TkvContainerOfTextGlyphs& Cache = GetTextGlyphs();
    const TmvExtFont& F = Font;
    Glyphs = Cache.GetTextGlyph(Cache.IndexOf(F.GetName(), F.GetStyleByte()));
  }
  // A text whose place is not a number has nowhere to go.
  if (!std::isfinite(AStart.X) || !std::isfinite(AStart.Y)) return;
  TkvSelectionMatrix* Sel = UsableMatrix();
  TDC* Canvas = DrawCanvas();
  const TPoint S = Rounded(AStart);

  if (!Glyphs) {
    if (AFontHeight > 1 || FExportToDXFMode || FIsIterator) {
      if (Sel) Sel->GetHandle().TextOutW(S.X, S.Y, WText.empty() ? Utf8ToUtf16(Text) : WText);
      SetOutputColor(FDraw.Color, ctFont);
      const std::u16string W = WText.empty() ? Utf8ToUtf16(Text) : WText;
      OutText(ttTextOutW, S.X, S.Y, 0, nullptr, W.data(), Text.c_str(), int32_t(W.size()), nullptr);
      return;
    }
    const TFRect B = AText.GetBox();
    if (IsBadFRect(B)) return;
    const TPoint A = GetPoint({B.Left, B.Top, B.Z1}), C = GetPoint({B.Right, B.Bottom, B.Z1});
    const int32_t W = std::abs(C.X - A.X), H = std::abs(C.Y - A.Y);
    const int32_t E = Font.GetEscapement();
    auto Draw = [&](TDC& DC) {
      if (E != 0) {
        const double R = E / 10.0 * 3.14159265358979323846 / 180;
        DC.MoveToEx(S.X, S.Y);
        DC.LineTo(int32_t(std::lrint(S.X + std::cos(R) * W)),
                  int32_t(std::lrint(S.Y - std::sin(R) * H)));
      } else {
        DC.Rectangle(S.X, S.Y, S.X + W, S.Y + H);
      }
    };
    if (Sel) Draw(Sel->GetHandle());
    if (Canvas) Draw(*Canvas);
    return;
  }

  const TFMatrix M = MultiplyMatrices(AText.GetMatrix(), FDraw.Matrix);
  // A text under two pixels high, or whose whole glyph cell is under a pixel wide (a width
  // factor near zero), shows no letters: its box is drawn instead of every outline.
  const double CellWidth = kGlyphCellHeight * std::hypot(M.EX.X, M.EX.Y);
  if (!FIsIterator && (AFontHeight < 2 || CellWidth < 1)) {
    const TFRect G = Glyphs->GetBoxW(Text, WText, nullptr, nullptr);
    if (IsBadFRect(G)) return;
    TPoint Q[4] = {Rounded(TransformFPoint({G.Left, G.Top, 0}, M)),
                   Rounded(TransformFPoint({G.Right, G.Top, 0}, M)),
                   Rounded(TransformFPoint({G.Right, G.Bottom, 0}, M)),
                   Rounded(TransformFPoint({G.Left, G.Bottom, 0}, M))};
    SetOutputColor(FDraw.Color, ctBrush);
    if (Sel) {
      Sel->GetBrush().SetStyle(bsSolid);
      Sel->Changed();
      Sel->GetHandle().Polygon(Q, 4);
      Sel->GetBrush().SetStyle(bsClear);
    }
    if (Canvas) Canvas->Polygon(Q, 4);
    return;
  }
  Font.SetHeight(std::max(1, RoundAbs(AText.GetHeight() * Glyphs->GetHKoef() * FDraw.YScale)));
  Font.SetWidth(0);
  SetOutputFont(Font);
  ApplyDrawModeTextColors();
  SetOutputColor(FDraw.Color, ctFont);
  const uint8_t Style = Font.GetStyleByte();
  if (Sel) {
    Sel->GetPen().SetWidth(0);
    Sel->GetBrush().SetStyle(bsSolid);
    Sel->Changed();
    Glyphs->DrawTextExtW(&Sel->GetHandle(), Style, Text, WText, &M, Glyphs->GetFillText());
    Sel->GetBrush().SetStyle(bsClear);
  }
  TkvTextOrientation O;
  O.UpsideDown = AText.GetUpsideDown();
  O.Backward = AText.GetBackward();
  O.FontHeight = Font.GetHeight();
  O.WidthFactor = AText.GetScale();
  O.PointZ = AText.GetPoint().Z;
  O.HasPoint1 = AText.HasPoint1();
  O.Point1Z = AText.GetPoint1().Z;
  auto Outlines = [&](bool AFill) { OutTextGlyphs(Font, *Glyphs, M, WText, Text, AFill); };
  switch (FTTFMode) {
  case ttfPolyPolyline:
    Outlines(false);
    break;
  case ttfPolyPolygon:
    Outlines(true);
    break;
  case ttfAuto:
    // Device text has no slant of its own: obliqued texts go out as the glyphs of their matrix.
    if (IsTextReversed(O, FDraw.Matrix) || AText.GetObliqueAngle() != 0) {
      Outlines(true);
      break;
    }
    [[fallthrough]];
  default:
    DrawSpacedText(AText, Font, *Glyphs, M, S);
    break;
  }
  if (!FIsIterator && FCanvas) FColorBrush = FCanvas->GetBrush().Color;
}

void TkvCADImage::DrawSpacedText(const TkvDXFText& AText, TmvExtFont& Font, TkvTextGlyph& AGlyphs,
                                 const TFMatrix& AMatrix, const TPoint& AStart) {
  const std::u16string& WText = AText.GetUnicodeText();
  const std::string& Text = AText.GetText();
  const TFRect B = AText.GetBox();
  TRect Box{0, 0, 0, 0};
  if (!IsBadFRect(B)) {
    const TPoint A = GetPoint({B.Left, B.Top, B.Z1}), C = GetPoint({B.Right, B.Bottom, B.Z1});
    Box = {std::min(A.X, C.X), std::min(A.Y, C.Y), std::max(A.X, C.X), std::max(A.Y, C.Y)};
  }
  if (!WText.empty() && WText[0] >= 0x5000) {
    Font.SetHeight(std::max(1, RoundAbs(AText.GetHeight() * AGlyphs.GetHKoef() * FDraw.YScale)));
    SetOutputFont(Font);
  }
  SetOutputColor(FDraw.Color, ctFont);
  const std::u16string W = WText.empty() ? Utf8ToUtf16(Text) : WText;
  // Whole-pixel advances whose fractions are carried to the next character.
  std::vector<int32_t> Dx(W.size());
  double Carry = 0;
  for (size_t I = 0; I < W.size(); ++I) {
    const std::u16string One(1, W[I]);
    const TFRect G = AGlyphs.GetBoxW(std::string(), One, nullptr, nullptr);
    double Advance = 0;
    if (!IsBadFRect(G)) {
      const TFPoint L = TransformFPoint({G.Left, G.Bottom, 0}, AMatrix);
      const TFPoint R = TransformFPoint({G.Right, G.Bottom, 0}, AMatrix);
      Advance = std::hypot(R.X - L.X, R.Y - L.Y);
    }
    const double Whole = std::floor(Advance);
    Carry += Advance - Whole;
    Dx[I] = int32_t(Whole);
    if (Carry > 0.99) {
      ++Dx[I];
      Carry -= 1;
    }
  }
  if (!WText.empty())
    OutText(ttExtTextOutW, AStart.X, AStart.Y, 0, &Box, W.data(), nullptr, int32_t(W.size()),
            Dx.data());
  else
    OutText(ttTextOutW, AStart.X, AStart.Y, 0, nullptr, W.data(), Text.c_str(), int32_t(W.size()),
            Dx.data());
}
