/*
 * Finds installed fonts through fontconfig and reads their outlines and metrics through FreeType,
 * keeping everything in unscaled font units until a caller asks for a height. A request goes from
 * Find to Match, which turns family, weight and slant into a file and face index, then to Open,
 * which loads that face and works out its unit metrics. Glyphs are loaded on first use and cached
 * in the face, and the public getters only multiply the cached numbers by ScaleFor. One mutex
 * guards the set's maps and another guards each face's glyph cache; neither is recursive, so
 * helpers that expect the lock must not take it again.
 */
#include "platform/FontFaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

FT_Face AsFace(void* P) {
  return static_cast<FT_Face>(P);
}

// Passed as the user pointer of FT_Outline_Decompose, so that the four callbacks below can append
// to one outline. Each pushes one op and that op's points, which keeps Ops and Pts in step, and
// returns 0 because any other value would stop the decomposition.
struct TDecompose {
  TGlyphOutline* Out;
};

int OnMove(const FT_Vector* To, void* User) {
  auto* o = static_cast<TDecompose*>(User)->Out;
  o->Ops.push_back(okMove);
  o->Pts.insert(o->Pts.end(), {double(To->x), double(To->y)});
  return 0;
}

int OnLine(const FT_Vector* To, void* User) {
  auto* o = static_cast<TDecompose*>(User)->Out;
  o->Ops.push_back(okLine);
  o->Pts.insert(o->Pts.end(), {double(To->x), double(To->y)});
  return 0;
}

// A quadratic segment stores its control point before its end point, so one okQuad accounts for
// four doubles in Pts.
int OnConic(const FT_Vector* C, const FT_Vector* To, void* User) {
  auto* o = static_cast<TDecompose*>(User)->Out;
  o->Ops.push_back(okQuad);
  o->Pts.insert(o->Pts.end(), {double(C->x), double(C->y), double(To->x), double(To->y)});
  return 0;
}

int OnCubic(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User) {
  auto* o = static_cast<TDecompose*>(User)->Out;
  o->Ops.push_back(okCubic);
  o->Pts.insert(o->Pts.end(), {double(C1->x), double(C1->y), double(C2->x), double(C2->y),
                               double(To->x), double(To->y)});
  return 0;
}

// Copies the N-th value out of the pattern, since fontconfig's pointer belongs to the pattern and
// dies with it. A missing value gives an empty string, which Match uses to end its loop over
// family names.
std::string FcString(FcPattern* P, const char* Object, int N = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(P, Object, N, &s) == FcResultMatch && s)
    return reinterpret_cast<const char*>(s);
  return {};
}

// Fontconfig has its own weight scale; its regular 80 becomes 400 and its bold 200 becomes 700.
int32_t FcToWeight(int W) {
  return int32_t(std::lrint(FcWeightToOpenTypeDouble(W)));
}

} // namespace

// --- TFontFace ---

TFontFace::~TFontFace() {
  // FLibrary is released only after this body has run, so the FreeType library still exists when
  // the face is closed.
  if (FFace) FT_Done_Face(AsFace(FFace));
}

// With a cell of 2400 units and an em of 2000, a height of 12 gives 12 / 2400 = 0.005 and -12
// gives 12 / 2000 = 0.006. Zero, NaN and infinity are treated as 16. Open keeps both divisors
// above zero.
double TFontFace::ScaleFor(double Height) const {
  if (!std::isfinite(Height) || Height == 0) Height = 16;
  return Height > 0 ? Height / FCell : -Height / FUnitsPerEm;
}

TFaceMetrics TFontFace::GetMetrics(double Height) const {
  double s = ScaleFor(Height);
  // Works on a copy of the unit metrics and scales only the lengths listed; weight, italic flag
  // and Panose have no size and pass through unchanged.
  TFaceMetrics m = FUnitMetrics;
  for (double* v : {&m.EmHeight, &m.Height, &m.Ascent, &m.Descent, &m.InternalLeading,
                    &m.ExternalLeading, &m.AveCharWidth, &m.MaxCharWidth, &m.UnderlinePosition,
                    &m.UnderlineThickness, &m.StrikeoutPosition, &m.StrikeoutSize})
    *v *= s;
  return m;
}

// Returns the cached glyph in font units, loading it on first use. The caller must hold FLock,
// because this changes both FGlyphs and the face's single glyph slot. The reference stays valid
// when the map grows, as unordered_map never moves its elements.
const TFontFace::TCached& TFontFace::Glyph(char32_t Code) const {
  auto it = FGlyphs.find(Code);
  if (it != FGlyphs.end()) return it->second;
  TCached g;
  FT_Face face = AsFace(FFace);
  FT_UInt index = 0;
  // A glyph index arrives with the top bit set, for example 0x80000005 for glyph 5, which no
  // Unicode character can reach. An index past the end of the face falls back to glyph 0, with
  // HasGlyph false.
  if (Code & GlyphIndexKey) {
    index = FT_UInt(Code & ~GlyphIndexKey);
    g.HasGlyph = index < FT_UInt(face->num_glyphs);
    if (!g.HasGlyph) index = 0;
  } else {
    index = FT_Get_Char_Index(face, Code);
    // Symbol fonts usually place their characters at 0xF000 to 0xF0FF, so a plain 0x41 is tried
    // again as 0xF041.
    if (index == 0 && FSymbol && Code < 0x100) index = FT_Get_Char_Index(face, 0xF000 + Code);
    g.HasGlyph = index != 0;
  }
  // Unscaled and unhinted loading gives design units, so one cache entry serves all heights. If
  // the load fails, the entry is still stored, with zero advance and no outline.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
    g.Advance = double(face->glyph->advance.x);
    // A glyph without points, such as a space, keeps its advance but has an empty outline and a
    // zero box.
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
      // The two trailing zeros are shift and delta, so coordinates reach the callbacks unchanged.
      FT_Outline_Funcs funcs{OnMove, OnLine, OnConic, OnCubic, 0, 0};
      TDecompose d{&g.Outline};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
      FT_BBox box;
      // The control box also encloses off-curve control points, so it can be larger than the
      // visible shape.
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      g.XMin = double(box.xMin), g.YMin = double(box.yMin);
      g.XMax = double(box.xMax), g.YMax = double(box.yMax);
    }
  }
  return FGlyphs.emplace(Code, std::move(g)).first->second;
}

bool TFontFace::HasGlyph(char32_t Code) const {
  std::lock_guard lock(FLock);
  return Glyph(Code).HasGlyph;
}

TGlyphMetrics TFontFace::GetGlyph(char32_t Code, double Height, TGlyphOutline* Outline) const {
  std::lock_guard lock(FLock);
  const TCached& g = Glyph(Code);
  double s = ScaleFor(Height);
  TGlyphMetrics m;
  m.HasGlyph = g.HasGlyph;
  m.CellIncX = g.Advance * s;
  // With XMin 100, XMax 1100 and a scale of 0.005 the box is 5 wide and OriginX is 0.5. OriginY
  // comes from YMax because y points up and the origin is the upper-left corner.
  m.BlackBoxX = (g.XMax - g.XMin) * s;
  m.BlackBoxY = (g.YMax - g.YMin) * s;
  m.OriginX = g.XMin * s;
  m.OriginY = g.YMax * s;
  if (Outline) {
    // The caller's vectors are overwritten rather than appended to, so an outline object can be
    // reused between calls.
    Outline->Ops = g.Outline.Ops;
    Outline->Pts.resize(g.Outline.Pts.size());
    std::transform(g.Outline.Pts.begin(), g.Outline.Pts.end(), Outline->Pts.begin(),
                   [s](double v) { return v * s; });
  }
  return m;
}

TGlyphMetrics TFontFace::GetGlyphByIndex(uint32_t Index, double Height,
                                         TGlyphOutline* Outline) const {
  // The mask drops a top bit already present in Index, then the key bit routes the call into the
  // index branch of Glyph.
  return GetGlyph(GlyphIndexKey | (Index & ~GlyphIndexKey), Height, Outline);
}

double TFontFace::GetAdvance(char32_t Code, double Height) const {
  std::lock_guard lock(FLock);
  return Glyph(Code).Advance * ScaleFor(Height);
}

// --- TFontFaces ---

TFontFaces::TFontFaces() {
  FT_Library lib = nullptr;
  // The shared pointer lets opened faces keep the library alive after this set is gone. If
  // initialisation fails it stays null, and Open then returns nullptr.
  if (FT_Init_FreeType(&lib) == 0)
    FLibrary = std::shared_ptr<void>(lib, [](void* l) { FT_Done_FreeType(FT_Library(l)); });
  FConfig = FcInitLoadConfigAndFonts();
}

TFontFaces::~TFontFaces() {
  if (FConfig) FcConfigDestroy(static_cast<FcConfig*>(FConfig));
}

TFontFaces& TFontFaces::Default() {
  static TFontFaces faces;
  return faces;
}

TFaceMatch TFontFaces::Match(std::string_view Family, int32_t Weight, bool Italic) {
  // The line break separates the family from the weight, giving keys such as "Sans\n400r". The
  // weight goes in as requested, before clamping.
  std::string key = std::string(Family) + '\n' + std::to_string(Weight) + (Italic ? "i" : "r");
  std::lock_guard lock(FLock);
  auto it = FMatches.find(key);
  if (it != FMatches.end()) return it->second;

  TFaceMatch result;
  result.RequestedFamily = std::string(Family);
  FcPattern* pattern = FcPatternCreate();
  std::string family(Family);
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      int(FcWeightFromOpenTypeDouble(std::clamp(Weight, 1, 1000))));
  FcPatternAddInteger(pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions to have been applied to the pattern: the
  // configuration's rules first, then the defaults for whatever is still unset.
  FcConfigSubstitute(static_cast<FcConfig*>(FConfig), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res;
  FcPattern* match = FcFontMatch(static_cast<FcConfig*>(FConfig), pattern, &res);
  if (match) {
    result.Family = FcString(match, FC_FAMILY);
    result.Style = FcString(match, FC_STYLE);
    result.FileName = FcString(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    result.Index = index;
    // The request is met when any family name of the face equals it.
    bool same = false;
    // A face can carry several family names, for instance in different languages, so all are
    // compared without regard to case. An empty request equals none of them and is reported as
    // substituted.
    for (int n = 0;; ++n) {
      std::string name = FcString(match, FC_FAMILY, n);
      if (name.empty()) break;
      same = same || strcasecmp(name.c_str(), family.c_str()) == 0;
    }
    result.Substituted = !same;
    FcPatternDestroy(match);
  } else {
    result.Substituted = true;
  }
  FcPatternDestroy(pattern);
  FMatches.emplace(key, result);
  return result;
}

std::shared_ptr<TFontFace> TFontFaces::Open(const std::string& FileName, int32_t Index) {
  std::lock_guard lock(FLock);
  auto key = std::make_pair(FileName, Index);
  auto it = FFaces.find(key);
  if (it != FFaces.end()) return it->second;
  // Failures return without being stored, so a later call tries the file again.
  if (!FLibrary || FileName.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(FLibrary.get()), FileName.c_str(), Index, &face) != 0)
    return nullptr;
  // A face with bitmaps only has no outlines to scale, so it is closed and refused.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  std::shared_ptr<TFontFace> f(new TFontFace);
  f->FLibrary = FLibrary;
  f->FFace = face;
  f->FFileName = FileName;
  f->FFamily = face->family_name ? face->family_name : "";
  f->FStyle = face->style_name ? face->style_name : "";
  f->FUnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  f->FBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  f->FItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // The symbol charmap is tried only when there is no Unicode one, and FSymbol then enables the
  // 0xF000 retry in Glyph.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    f->FSymbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;

  TFaceMetrics& m = f->FUnitMetrics;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double ascent = face->ascender, descent = -double(face->descender);
  // FreeType marks an absent OS/2 table with version 0xFFFF. The Windows ascent and descent
  // replace the face's general values when their sum is positive.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  // Guarantees a positive cell for the division in ScaleFor; an em of 1000 gives 800 and 200.
  if (ascent + descent <= 0) {
    ascent = f->FUnitsPerEm * 0.8;
    descent = f->FUnitsPerEm * 0.2;
  }
  f->FCell = ascent + descent;
  m.EmHeight = f->FUnitsPerEm;
  m.Ascent = ascent;
  m.Descent = descent;
  m.Height = ascent + descent;
  m.InternalLeading = m.Height - f->FUnitsPerEm;
  double lineGap = hhea ? hhea->Line_Gap : 0;
  double hheaHeight = hhea ? hhea->Ascender - hhea->Descender : m.Height;
  // Only the part of the hhea line spacing that exceeds the cell counts: 1900 + 500 + 100 against
  // a cell of 2400 leaves 100, and a smaller sum gives 0.
  m.ExternalLeading = std::max(0.0, hheaHeight + lineGap - m.Height);
  m.MaxCharWidth = double(face->bbox.xMax - face->bbox.xMin);
  m.AveCharWidth = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : f->FUnitsPerEm * 0.5;
  m.UnderlinePosition = face->underline_position;
  // The underline is at least a twentieth of the em, so 100 units for an em of 2000.
  m.UnderlineThickness = std::max<double>(face->underline_thickness, f->FUnitsPerEm / 20.0);
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.StrikeoutPosition = os2->yStrikeoutPosition;
    m.StrikeoutSize = os2->yStrikeoutSize;
  } else {
    m.StrikeoutPosition = ascent / 3;
    m.StrikeoutSize = m.UnderlineThickness;
  }
  m.Weight = os2 && os2->version != 0xFFFF && os2->usWeightClass ? os2->usWeightClass
             : f->FBold                                          ? 700
                                                                 : 400;
  m.Italic = f->FItalic;
  if (os2 && os2->version != 0xFFFF) std::copy_n(os2->panose, 10, m.Panose);
  FFaces.emplace(key, f);
  return f;
}

// Takes no lock itself, because Match and Open each lock FLock and holding it here would deadlock.
std::shared_ptr<TFontFace> TFontFaces::Find(std::string_view Family, int32_t Weight, bool Italic) {
  TFaceMatch m = Match(Family, Weight, Italic);
  if (auto face = Open(m.FileName, m.Index)) return face;
  // A broken file: fall back on whatever the default family is.
  if (!Family.empty()) {
    TFaceMatch d = Match("", Weight, Italic);
    return Open(d.FileName, d.Index);
  }
  return nullptr;
}

std::vector<TFaceInfo> TFontFaces::GetInstalledFaces() {
  std::vector<TFaceInfo> result;
  std::lock_guard lock(FLock);
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* os =
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(static_cast<FcConfig*>(FConfig), pattern, os);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      TFaceInfo info;
      info.Family = FcString(p, FC_FAMILY);
      info.Style = FcString(p, FC_STYLE);
      info.FileName = FcString(p, FC_FILE);
      // A weight or slant that is missing or is not a plain integer leaves the default from
      // TFaceInfo in place.
      int v = 0;
      if (FcPatternGetInteger(p, FC_INDEX, 0, &v) == FcResultMatch) info.Index = v;
      if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch) info.Weight = FcToWeight(v);
      if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch)
        info.Italic = v != FC_SLANT_ROMAN;
      result.push_back(std::move(info));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pattern);
  std::sort(result.begin(), result.end(), [](const TFaceInfo& a, const TFaceInfo& b) {
    return std::tie(a.Family, a.Style, a.FileName) < std::tie(b.Family, b.Style, b.FileName);
  });
  return result;
}

std::vector<std::string> TFontFaces::GetFontDirectories() {
  std::vector<std::string> result;
  std::lock_guard lock(FLock);
  FcStrList* list = FcConfigGetFontDirs(static_cast<FcConfig*>(FConfig));
  if (!list) return result;
  while (FcChar8* dir = FcStrListNext(list))
    result.emplace_back(reinterpret_cast<char*>(dir));
  FcStrListDone(list);
  return result;
}

void TFontFaces::Clear() {
  std::lock_guard lock(FLock);
  FMatches.clear();
  // A use count of 1 means that only this map holds the face. Faces still in use stay listed, so a
  // later Open returns the same object.
  std::erase_if(FFaces, [](const auto& e) { return e.second.use_count() == 1; });
}
