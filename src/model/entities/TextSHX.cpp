// SHX strokes of a text: the strokes and metrics from the document's SHX fonts, and the stroke
// output as polylines for the renderer, the line-type engine and the writers.
#include <algorithm>
#include <cmath>
#include <functional>

#include "fonts/SHXFont.h"
#include "fonts/SHXFontList.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvEntitySupportText.h"
#include "model/kvLinesGlyphSHX.h"

// The three ways of asking the font list for a text: by the style's record (no own font), by
// the own font's file name, or by the style's name.
struct TkvDXFText::TSHXQuery {
  // Stays empty when the text is empty, because the encoder is then not called.
  std::string Bytes; // the text in the code page
  std::string Font;
  // Borrowed from the style, not owned. It is null when the text has no style or the style has no
  // record in a font list.
  TkvTextStyle* Record = nullptr;
  std::string StyleName;
  uint8_t FontStyle = 0;
  uint32_t CodePage = 0;
};

// Collects what a font lookup needs and calls AAsk exactly once, passing its answer back. The
// text's own font file takes precedence even when the style has a record. Without an own font the
// record is used, and without a record the style's name, which is empty for a text that has no
// style. Both GetSHXLines and MeasureSHXText go through here, so strokes and metrics are taken
// from the same choice of font.
bool TkvDXFText::QuerySHXFonts(const std::string& AStr, int32_t ACodePage,
                               const std::function<bool(TSHXQueryKind, const TSHXQuery&)>& AAsk) {
  TSHXQuery Q;
  if (!AStr.empty()) EncodeText(AStr, ACodePage, Q.Bytes);
  Q.Font = GetSHXFont();
  const TkvDXFStyle* Style = GetStyle();
  Q.Record = Style ? Style->GetSHXStyle() : nullptr;
  Q.StyleName = Style ? Style->GetName() : std::string();
  Q.FontStyle = FFont.GetStyleByte();
  Q.CodePage = uint32_t(ACodePage);
  if (Q.Font.empty() && Q.Record) return AAsk(sqStyle, Q);
  return AAsk(Q.Font.empty() ? sqStyleName : sqFontName, Q);
}

bool TkvDXFText::GetSHXLines(const std::string& AStr, const std::u16string& AWStr,
                             int32_t ACodePage, TkvSHXFontList* AFonts,
                             std::vector<TkvSHXPoint>& AList, TkvFontParams& AFontParams) {
  if (!AFonts) return false;
  return QuerySHXFonts(AStr, ACodePage, [&](TSHXQueryKind AKind, const TSHXQuery& Q) {
    switch (AKind) {
    case sqStyle:
      return AFonts->GetTextLinesByStyle(Q.Record, Q.Bytes, AWStr, Q.CodePage, Q.FontStyle, AList,
                                         AFontParams);
    case sqFontName:
      return AFonts->GetTextLinesByFontName(Q.Font, Q.Bytes, AWStr, Q.CodePage, Q.FontStyle, false,
                                            AList, AFontParams);
    default:
      return AFonts->GetTextLinesByStyleName(Q.StyleName, Q.Bytes, AWStr, Q.CodePage, Q.FontStyle,
                                             AList, AFontParams);
    }
  });
}

// The answer of the font list is ignored; success is judged by Above being nonzero afterwards.
// AFontParams keeps the metrics as the font list gave them, while the copy scaled to the text's
// height goes to the parser through SetRunMetrics.
bool TkvDXFText::MeasureSHXText(const std::string& AText, const std::u16string& AWText,
                                TkvFontParams& AFontParams, TkvSHXFontList* AFonts,
                                int32_t ACodePage) {
  if (!AFonts) return false;
  // One reference captured: the query keeps it without an allocation.
  struct TArgs {
    const std::u16string& WText;
    TkvFontParams& Params;
    TkvSHXFontList* Fonts;
  } A{AWText, AFontParams, AFonts};
  QuerySHXFonts(AText, ACodePage, [&A](TSHXQueryKind AKind, const TSHXQuery& Q) {
    switch (AKind) {
    case sqStyle:
      return A.Fonts->GetTextExtentByStyle(Q.Record, Q.Bytes, A.WText, Q.CodePage, Q.FontStyle,
                                           A.Params);
    case sqFontName:
      return A.Fonts->GetTextExtentByFontName(Q.Font, Q.Bytes, A.WText, Q.CodePage, Q.FontStyle,
                                              false, A.Params);
    default:
      return A.Fonts->GetTextExtentByStyleName(Q.StyleName, Q.Bytes, A.WText, Q.CodePage,
                                               Q.FontStyle, A.Params);
    }
  });
  SetRunMetrics(AFontParams);
  return AFontParams.Above != 0;
}

// Scales the metrics so that Above becomes the text's height. With a height of 5 and an Above of
// 10, B is 0.5, and a Below of 2 is stored as 1. Without a running parser there is nowhere to
// store them and nothing happens.
void TkvDXFText::SetRunMetrics(const TkvFontParams& AFontParams) {
  if (!FTextParse) return;
  // Keeps the division below from dividing by zero; the products still use the unmodified Above.
  const double Above = AFontParams.Above == 0 ? 1e-6 : AFontParams.Above;
  const double B = GetHeight() / Above;
  TkvFontParams& R = FTextParse->FontParams;
  R.Above = AFontParams.Above * B;
  R.Below = AFontParams.Below * B;
  R.Width = AFontParams.Width * B;
  R.Height = AFontParams.Height * B;
  R.Top = AFontParams.Top * B;
  R.Left = AFontParams.Left * B;
  R.Bottom = AFontParams.Bottom * B;
  R.Right = AFontParams.Right * B;
  // R.Right is already scaled, so After has to be scaled before the subtraction. With After 12,
  // Right 10 and B 0.5 the result is 6 - 5 = 1.
  R.DX = AFontParams.After * B - R.Right;
  R.DY = R.Top - R.Above;
  // Negative differences end up as 0 too, not just tiny ones.
  if (R.DY < 1e-6) R.DY = 0;
}

namespace {

// Infinities and NaN become 0. The clamp comes before the rounding so that the cast cannot
// overflow: 3e9 gives 2147483647.
int32_t RoundToInt32(double V) {
  if (!std::isfinite(V)) return 0;
  return int32_t(std::lrint(std::clamp(V, -2147483648.0, 2147483647.0)));
}

} // namespace

// Writes to one of two targets and returns the number of polylines added. With ACounts the points
// go rounded into one flat list and each polyline's length into ACounts: polylines of 3 and 2
// points append five points and the counts 3 and 2, and 2 is returned. Otherwise AList receives
// them unrounded.
int32_t TkvDXFText::GetSHXLinesEx(TkvSHXFontList* AFonts, TkvPolyPolyline* AList,
                                  const TFMatrix* AMatrix, std::vector<TPoint>* APolyPolyline,
                                  std::vector<int32_t>* ACounts, int32_t ACodePage) {
  const bool ToCounts = ACounts != nullptr;
  if (ToCounts ? !APolyPolyline : !AList) return 0;
  TkvSHXPointList Strokes;
  TkvFontParams Params;
  // The result is not needed: a null font list or a text without strokes leaves Strokes empty,
  // which the next test catches.
  GetSHXLines(GetSHXText(), GetSHXUnicodeText(), ACodePage, AFonts, Strokes, Params);
  if (Strokes.empty()) return 0;
  TFMatrix M = IdentityMatrix;
  if (Params.Above != 0) {
    // Brings the strokes from the font's size to the text's height. The scale has to be combined
    // before the text's matrix and the caller's. With a zero Above the identity stays.
    const double S = GetHeight() / Params.Above;
    M = MakeScaleMatrix(S, S, 1);
  }
  M = MultiplyMatrices(M, FMatrix);
  if (AMatrix) M = MultiplyMatrices(M, *AMatrix);
  if (!ToCounts) {
    // The list may already hold polylines of other texts, so just the growth is counted.
    const size_t Before = AList->size();
    SHXStrokesToPolylines(Strokes, M, *AList);
    return int32_t(AList->size() - Before);
  }
  TkvPolyPolyline Polylines;
  SHXStrokesToPolylines(Strokes, M, Polylines);
  ACounts->reserve(ACounts->size() + Polylines.size());
  for (const auto& Poly : Polylines) {
    for (const TFPoint& P : Poly)
      APolyPolyline->push_back({RoundToInt32(P.X), RoundToInt32(P.Y)});
    ACounts->push_back(int32_t(Poly.size()));
  }
  return int32_t(Polylines.size());
}

void TkvDXFText::FillTextPolylineSource(TkvTextPolylineSource& ASource) {
  ASource.Text = FText;
  ASource.TextW = FUnicodeText;
  ASource.FontName = FFont.GetName();
  ASource.FontStyle = FFont.GetStyleByte();
  ASource.Matrix = FMatrix;
  ASource.WinFont = GetWinFont();
  // The callback holds a plain pointer to this text and reads it when called, so the text must
  // outlive the source.
  ASource.SHXLines = [this](TkvSHXFontList* AFonts, int32_t ACodePage, TkvPolyPolyline& AList) {
    GetSHXLinesEx(AFonts, &AList, nullptr, nullptr, nullptr, ACodePage);
  };
}
