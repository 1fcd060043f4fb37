/*
 * Finds the TrueType face for a text style and gives the outlines of a text in it. TTFFaceOfStyle
 * yields the face and its style bits; TTFUnitScale gives the scale for them, and TTFTextOutlines
 * the polylines under a matrix. The last two work on the shared glyph sets and hold the lock while
 * they use one.
 */
#include "model/kvLinesGlyphTTF.h"

#include <cmath>

#include "fonts/TTFGlyphCache.h"
#include "fonts/TTFTable.h"
#include "foundation/kvGeometryBox.h"
#include "model/entities/TextStyle.h"

namespace {

constexpr uint8_t DefaultCharset = 1;

// The name before its first "." when that ends in a font file extension.
std::string CutFontExtension(const std::string& AName) {
  const size_t Dot = AName.find('.');
  if (Dot == std::string::npos || GetFontTypeByExt(AName) == ftUndefined) return AName;
  return AName.substr(0, Dot);
}

// The caller must hold a TkvTextGlyphsLock for as long as it uses the returned set. The text's
// glyphs are loaded here, before scale, outlines or box are asked for. Null when no set can be
// had.
TkvTextGlyph* GlyphSet(const std::string& AFace, uint8_t AFontStyles, const std::u16string& AText) {
  TkvTextGlyph* Set = GetTextGlyphs().FindOrAdd(AFace, AFontStyles, DefaultCharset);
  if (Set) Set->LoadedW({}, AText, Set->GetFontName(), AFontStyles, DefaultCharset);
  return Set;
}

} // namespace

// A primary name without a dot counts as SHX: "txt" and "txt.shx" give False, "arial.ttf" gives
// True.
bool StyleIsTrueType(const TkvDXFStyle* AStyle) {
  if (!AStyle || !AStyle->GetFontName().empty()) return true;
  const std::string P = AStyle->GetPrimaryFontName();
  return P.find('.') != std::string::npos && GetFontTypeByExt(P) != ftSHX;
}

void TTFFaceOfStyle(const TkvDXFStyle* AStyle, std::string& AFace, uint8_t& AFontStyles) {
  AFontStyles = 0;
  if (!AStyle) {
    AFace = "Arial";
    return;
  }
  if (!AStyle->GetFontName().empty()) {
    AFace = CutFontExtension(AStyle->GetFontName());
    AFontStyles = uint8_t(AStyle->GetFontStyle().Mask() & 0x7F);
    return;
  }
  // A primary font file: its face as the installed-font table knows it, else its bare name.
  const std::string P = AStyle->GetPrimaryFontName();
  std::string Face;
  if (GetFontTypeByExt(P) != ftUndefined && GetFontFileNameByFace(P, Face) && !Face.empty())
    StripFontStyleSuffix(Face, AFace);
  else
    AFace.clear();
  // Reached with an empty AFace when the table has no face for the file or nothing is left after
  // the suffix is cut. With "Arial" as the last resort, AFace is not empty on return.
  if (AFace.empty()) AFace = CutFontExtension(P);
  if (AFace.empty()) AFace = "Arial";
}

double TTFUnitScale(const std::string& AFace, uint8_t AFontStyles, const std::u16string& AText) {
  TkvTextGlyphsLock Lock;
  TkvTextGlyph* Set = GlyphSet(AFace, AFontStyles, AText);
  if (!Set) return 0;
  const double K = Set->GetHKoef() / kGlyphCellHeight;
  // A zero, negative or non-finite scale is reported as the same 0 as a missing set.
  return std::isfinite(K) && K > 0 ? K : 0;
}

bool TTFTextOutlines(const std::string& AFace, uint8_t AFontStyles, const std::u16string& AText,
                     const TFMatrix& AMatrix, TkvGlyphPolylines& APolylines, TFRect& ABox) {
  TkvTextGlyphsLock Lock;
  TkvTextGlyph* Set = GlyphSet(AFace, AFontStyles, AText);
  if (!Set) return false;
  TkvPolyPolyline Outlines;
  Set->GetPolyPolylineW({}, AText, AFontStyles, &AMatrix, Outlines, false, nullptr);
  for (auto& Poly : Outlines)
    if (Poly.size() >= 2) APolylines.push_back(std::move(Poly));
  // This tests the whole list, so APolylines has to come in empty for False to mean that this text
  // has no outlines. ABox is left untouched then.
  if (APolylines.empty()) return false;
  ABox = Set->GetBoxW({}, AText, &AMatrix, nullptr);
  return true;
}
