/*
 * Turns texts and shapes of SHX fonts into stroke points, and stroke points into polylines.
 * SHXTextStrokes and SHXShapeStrokes fill a point list and a box, both still in font units;
 * SHXStrokesToPolylines then flattens the arcs and applies the caller's matrix. A text is drawn
 * with whatever font the list gives for the style, while a shape is taken only from the very file
 * the style names.
 */
#include "model/kvLinesGlyphSHX.h"

#include <algorithm>
#include <cmath>

#include "fonts/SHXFontBytes.h"
#include "fonts/SHXFontList.h"
#include "fonts/SHXText.h"
#include "foundation/kvConsts.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/entities/TextStyle.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// Arcs of a glyph never take more points than this, whatever the engine's circle setting.
constexpr int32_t MaxArcParts = 3600;

// Appends the arc from A to B, without A itself, as N chords. The bulge is the tangent of a
// quarter of the swept angle and must not be 0 here. With A = (0,0), B = (2,0) and bulge 1, D is 0
// and the centre is (1,0); N = 4 then gives steps of 45 degrees that pass through (1,-1).
void AddArc(std::vector<TFPoint>& APoly, const TFPoint& A, const TFPoint& B, double ABulge) {
  const int32_t N = std::clamp(GetDefaultNumberOfPartsInCircle(), 4, MaxArcParts);
  const double Step = 4 * std::atan(ABulge) / N;
  const double D = (1 / ABulge - ABulge) / 2;
  const double CX = (A.X + B.X - D * (B.Y - A.Y)) / 2;
  const double CY = (A.Y + B.Y + D * (B.X - A.X)) / 2;
  const double C = std::cos(Step), S = std::sin(Step);
  // A copy, because A may be the last element of APoly itself, and the first push_back can move
  // that storage.
  TFPoint Q = A;
  for (int32_t I = 1; I < N; ++I) {
    const double X = Q.X - CX, Y = Q.Y - CY;
    Q = {CX + X * C - Y * S, CY + X * S + Y * C, 0};
    APoly.push_back(Q);
  }
  // The last point is the stroke's end, free of the rounding of N rotations.
  APoly.push_back(B);
}

std::string WithSHXExtension(const std::string& AName) {
  const std::string Ext = SHXUpperCase(ExtractFileExt(AName));
  return Ext.empty() ? AName + ".shx" : AName;
}

// The shape file of a style, only when that very file was found.
TkvSHXFont* StyleShapeFont(TkvSHXFontList& AFonts, const TkvDXFStyle& AStyle) {
  if (const TkvTextStyle* R = AStyle.GetSHXStyle()) {
    if (!R->FontExists) return nullptr;
    TkvSHXFont* Font = AFonts.GetFont(R->FontIndex);
    return Font && Font->GetLoaded() ? Font : nullptr;
  }
  const std::string Name = WithSHXExtension(AStyle.GetPrimaryFontName());
  // An empty primary font name has become the bare extension.
  if (Name == ".shx") return nullptr;
  // Loads the font by name; the list puts its default font in for a missing file.
  TkvFontParams P;
  AFonts.GetTextExtentByFontName(Name, {}, {}, 0, 0, false, P);
  TkvSHXFont* Font = AFonts.GetFont(AFonts.FindSHXFontIndex(Name));
  if (!Font || !Font->GetLoaded()) return nullptr;
  // Folder and letter case may differ but the file name may not, so a default font put in for a
  // missing file is turned down.
  return SHXUpperCase(ExtractFileName(Font->GetName())) == SHXUpperCase(ExtractFileName(Name))
             ? Font
             : nullptr;
}

} // namespace

// Appends to APolylines without clearing it. Arcs are flattened before the matrix is applied, so
// an uneven scale turns a circle into an ellipse as it should.
void SHXStrokesToPolylines(const TkvSHXPointList& AStrokes, const TFMatrix& AMatrix,
                           TkvGlyphPolylines& APolylines) {
  std::vector<TFPoint> Poly;
  auto Flush = [&] {
    if (Poly.size() >= 2) {
      for (TFPoint& P : Poly)
        P = TransformFPoint(P, AMatrix);
      APolylines.push_back(std::move(Poly));
    }
    Poly.clear();
  };
  for (size_t I = 0; I < AStrokes.size(); ++I) {
    const TkvSHXPoint& S = AStrokes[I];
    const TFPoint P{S.X, S.Y, 0};
    // The first point starts a polyline even when its pen is down, as there is nothing to draw
    // from. The bulge is read from the stroke's end point, not from its start.
    if (I > 0 && S.PenDown) {
      if (S.Bulge != 0 && std::isfinite(S.Bulge) && !Poly.empty())
        AddArc(Poly, Poly.back(), P, S.Bulge);
      else
        Poly.push_back(P);
      continue;
    }
    // A pen-up point ends one polyline and starts the next. Of several pen-up moves in a row only
    // the last counts, since Flush drops single points.
    Flush();
    Poly.push_back(P);
  }
  Flush();
}

bool SHXTextStrokes(TkvSHXFontList& AFonts, const TkvDXFStyle& AStyle, const std::string& AText,
                    uint32_t ACodePage, TkvSHXPointList& AStrokes, TkvFontParams& AParams) {
  if (AText.empty()) return false;
  TkvTextStyle* R = AStyle.GetSHXStyle();
  // Big and Unicode fonts take the wide text; others the text in the drawing's code page.
  bool Wide = false;
  if (R) {
    const TkvSHXFont* Primary = AFonts.GetFont(R->FontIndex);
    Wide = R->BigFontIndex >= 0 || (Primary && Primary->GetKind() == tkUnicodeSHX);
  }
  std::string Bytes;
  if (!Wide) Bytes = Utf8ToCodePage(AText, ACodePage, TCodePageBytes::AsRead);
  // At most one of Bytes and W carries the text; W also steps in when the code page conversion
  // gave nothing.
  const std::u16string W = Bytes.empty() ? Utf8ToUtf16(AText) : std::u16string();
  TkvFontParams Lines;
  if (R) {
    if (!AFonts.GetTextLinesByStyle(R, Bytes, W, ACodePage, 0, AStrokes, Lines)) return false;
    AFonts.GetTextExtentByStyle(R, Bytes, W, ACodePage, 0, AParams);
  } else {
    const std::string Name = AStyle.GetPrimaryFontName();
    if (Name.empty() ||
        !AFonts.GetTextLinesByFontName(Name, Bytes, W, ACodePage, 0, false, AStrokes, Lines))
      return false;
    AFonts.GetTextExtentByFontName(Name, Bytes, W, ACodePage, 0, false, AParams);
  }
  // One drawn stroke takes two points. Both calls must report a height, and the box handed out is
  // that of the second. AStrokes may hold points even when the answer is False.
  return AStrokes.size() >= 2 && Lines.Above != 0 && AParams.Above != 0;
}

bool SHXShapeStrokes(TkvSHXFontList& AFonts, const TkvDXFStyle& AStyle, uint16_t AShape,
                     TkvSHXPointList& AStrokes, TkvFontParams& AParams) {
  if (AShape == 0) return false; // the font's own information, never drawn
  TkvSHXFont* Font = StyleShapeFont(AFonts, AStyle);
  if (!Font || Font->FindShapeIndex(AShape) < 0) return false;
  // Shape 130 goes as the single byte 0x82, shape 300 as the UTF-16 unit 0x012C; the other string
  // stays empty.
  const std::string Text = AShape < 256 ? std::string(1, char(AShape)) : std::string();
  const std::u16string W = AShape < 256 ? std::u16string() : std::u16string(1, char16_t(AShape));
  double X = 0, Y = 0;
  BuildSHXStrokes(Font, nullptr, Text, W, AStrokes, X, Y, 0, false);
  MeasureSHXText(Font, nullptr, Text, W, 0, false, AParams);
  return AStrokes.size() >= 2;
}
