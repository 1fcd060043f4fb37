// Font families, fonts, font collections and string formats of the vector graphics stand-in, on
// the installed faces (fontconfig) and their FreeType outlines.
#include "platform/DC.h"
#include "platform/FontFaces.h"
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace {

// Creates, copies, queries and deletes family, font, collection and string format objects for
// callers that hold them as raw pointers and learn the outcome from a Status. A family is either a
// lookup name for the system's fonts or a set of faces taken from a private collection, and
// gpi::FaceOf turns both kinds plus a style into one concrete face. A font copies its family and
// resolves its face once, at creation; the height functions later scale that face's design-unit
// metrics by the font's size and unit. New objects go out through NewObj, so the caller owns them
// and gives them back to the matching delete function; the installed collection is the exception,
// being one static object.
template <class T> Status NewObj(T** Out, T&& Value) {
  if (!Out) return InvalidParameter;
  *Out = new (std::nothrow) T(std::move(Value));
  return *Out ? Ok : OutOfMemory;
}
// The copy is made by the type's copy constructor, so a cloned font or family shares its faces
// with the source through shared pointers instead of loading them again. NewObj checks the output
// pointer.
template <class T> Status CloneObj(const T* Source, T** Out) {
  return Source ? NewObj(Out, T(*Source)) : InvalidParameter;
}
template <class T> Status DeleteObj(T* Object) {
  if (!Object) return InvalidParameter;
  delete Object;
  return Ok;
}

bool IsBold(int32_t Style) {
  return Style & FontStyleBold;
}
bool IsItalic(int32_t Style) {
  return Style & FontStyleItalic;
}

// Whether the installed fonts answer the family name: by a face of that name, or by the face
// that the font configuration deliberately puts in its place (a metric alias), but not by the
// default face that any unknown name falls back on.
bool Installed(const std::string& Name, TFaceMatch& M) {
  TFontFaces& Faces = TFontFaces::Default();
  M = Faces.Match(Name);
  // An empty file name means that the match gave no usable face at all.
  if (M.FileName.empty()) return false;
  if (!M.Substituted) return true;
  return M.Family != Faces.Match("").Family;
}

// Name is what callers are told, Lookup is what gpi::FaceOf searches by, and the two may differ.
// Private stays empty, which is what sends FaceOf to the installed fonts.
Status FamilyOf(const std::string& Lookup, const std::string& Name, TNativeFamily** Out) {
  TNativeFamily F;
  F.Name = Name;
  F.Lookup = Lookup;
  return NewObj(Out, std::move(F));
}

// The alias stays as the lookup key, while the reported name is the family that it resolves to at
// this moment.
Status Generic(const char* Alias, TNativeFamily** Out) {
  TFaceMatch M = TFontFaces::Default().Match(Alias);
  if (M.FileName.empty()) return FontFamilyNotFound;
  return FamilyOf(Alias, M.Family, Out);
}

// Unique family names of a private collection's faces, in order.
std::vector<std::string> PrivateNames(const TNativeFontCollection& C) {
  std::vector<std::string> Names;
  // Names that differ only in case count as one family, and the spelling of the first face added
  // is kept.
  for (const auto& F : C.Faces)
    if (std::none_of(Names.begin(), Names.end(),
                     [&](const std::string& N) { return Utf8SameText(N, F->GetFamily()); }))
      Names.push_back(F->GetFamily());
  std::sort(Names.begin(), Names.end(),
            [](const std::string& A, const std::string& B) { return Utf8CompareText(A, B) < 0; });
  return Names;
}

// Gathers all faces of one family, so that FaceOf can later choose among its regular, bold and
// italic members. The family holds shared pointers to them and so stays usable after the
// collection is deleted.
Status PrivateFamily(const TNativeFontCollection& C, const std::string& Name, TNativeFamily** Out) {
  TNativeFamily F;
  for (const auto& Face : C.Faces)
    if (Utf8SameText(Face->GetFamily(), Name)) {
      // The first matching face supplies the name, so the family reports the font's own spelling
      // and not the caller's.
      if (F.Private.empty()) F.Name = Face->GetFamily();
      F.Private.push_back(Face);
    }
  if (F.Private.empty()) return FontFamilyNotFound;
  return NewObj(Out, std::move(F));
}

std::vector<std::string> InstalledNames() {
  // The map does two jobs: faces of one family collapse into a single entry, as emplace keeps the
  // first spelling met, and iteration yields the names sorted by their lower-case form.
  std::map<std::string, std::string> ByKey; // case-folded name -> name
  for (const TFaceInfo& I : TFontFaces::Default().GetInstalledFaces())
    if (!I.Family.empty()) ByKey.emplace(Utf8LowerCase(I.Family), I.Family);
  std::vector<std::string> Names;
  for (auto& [K, N] : ByKey)
    Names.push_back(N);
  return Names;
}

// The range test relies on the enumerators running in order from UnitWorld to UnitMillimeter.
// UnitDisplay lies in that range but is refused as a font unit.
bool ValidUnit(int32_t Unit) {
  return Unit >= UnitWorld && Unit <= UnitMillimeter && Unit != UnitDisplay;
}

// Em height in pixels of a logical font's height (cell height when positive).
double EmOfSpec(const TFontSpec& Spec, const TFontFace& Face) {
  // A height of zero asks for a default, taken here as a cell height of 16.
  double H = Spec.Height == 0 ? 16 : Spec.Height;
  // A negative height already gives the em height, so only its sign is dropped.
  if (H < 0) return -H;
  // Asking for an em as large as the face's units per em yields metrics in design units, where
  // rounding to whole pixels does not disturb the ratio.
  TFaceMetrics M = Face.GetMetrics(-Face.GetUnitsPerEm());
  // With an em of 2048 and a cell height of 2560 units, a requested cell of 40 pixels gives 40 *
  // 2048 / 2560 = 32 pixels of em. A face without a positive height has no ratio to apply, so the
  // request is used as it is.
  return M.Height > 0 ? H * M.EmHeight / M.Height : H;
}

} // namespace

namespace gpi {

std::shared_ptr<TFontFace> FaceOf(const TNativeFamily& F, int32_t Style) {
  if (!F.Private.empty()) {
    // The closest of the collection's faces: same weight and slant first.
    auto Score = [&](const std::shared_ptr<TFontFace>& Face) {
      // Weight counts 2 and slant 1, so a face with the right weight beats one that has only the
      // right slant. For a bold italic request, an upright bold face scores 2 and a regular italic
      // one 1. On a tie max_element returns the face that was added first.
      return (Face->IsBold() == IsBold(Style) ? 2 : 0) + (Face->IsItalic() == IsItalic(Style));
    };
    return *std::max_element(F.Private.begin(), F.Private.end(),
                             [&](const auto& A, const auto& B) { return Score(A) < Score(B); });
  }
  // Only two weights are ever requested, 700 for bold and 400 otherwise. The result can be null,
  // so callers must test it.
  return TFontFaces::Default().Find(F.Lookup, IsBold(Style) ? 700 : 400, IsItalic(Style));
}

// Pixels in one unit at the given resolution: at 96 dpi a point is 96 / 72 pixels, so 12 points
// make 16. World and pixel units fall to the default of 1; the page scale is not applied here and
// is up to the caller.
double UnitToPixels(int32_t Unit, double Dpi) {
  switch (Unit) {
  case UnitPoint:
    return Dpi / 72;
  case UnitInch:
    return Dpi;
  case UnitDocument:
    return Dpi / 300;
  case UnitMillimeter:
    return Dpi / 25.4;
  default:
    return 1;
  }
}

// A size in world units is returned unchanged. Other sizes are turned into pixels and then divided
// by the page scale, so that drawing through the page transform brings them back to the intended
// size: 12 points at 96 dpi are 16 pixels, or 8 world units when the page scale is 2. A scale that
// is not positive is treated as 1 to avoid dividing by it.
double FontEmInWorld(const TNativeFont& Font, const TNativeGraphics& G) {
  if (Font.Unit == UnitWorld) return Font.Size;
  const double Page = PageToPixels(G);
  return Font.Size * UnitToPixels(Font.Unit, G.DpiY) / (Page > 0 ? Page : 1);
}

// Distance between baselines in design units. Callers divide by the units per em to get a factor
// for the em size.
double LineSpacing(const TFontFace& Face) {
  TFaceMetrics M = Face.GetMetrics(-Face.GetUnitsPerEm());
  return M.Height + M.ExternalLeading;
}

} // namespace gpi

// --- Families ---

Status GdipCreateFontFamilyFromName(const char16_t* Name, const TNativeFontCollection* Collection,
                                    TNativeFamily** Family) {
  if (!Name || !Family) return InvalidParameter;
  std::string N = Utf16ToUtf8(Name);
  if (N.empty()) return FontFamilyNotFound;
  // A null collection means the same as the installed one. A private collection is searched alone,
  // with no fallback to the system's fonts.
  if (Collection && !Collection->Installed) return PrivateFamily(*Collection, N, Family);
  TFaceMatch M;
  if (!Installed(N, M)) return FontFamilyNotFound;
  // When another face stands in for the requested name, the family keeps the requested name;
  // otherwise it takes the spelling of the face itself. The lookup key is the requested name in
  // both cases.
  return FamilyOf(N, M.Substituted ? N : M.Family, Family);
}
Status GdipGetGenericFontFamilySansSerif(TNativeFamily** Family) {
  return Generic("sans-serif", Family);
}
Status GdipGetGenericFontFamilySerif(TNativeFamily** Family) {
  return Generic("serif", Family);
}
Status GdipGetGenericFontFamilyMonospace(TNativeFamily** Family) {
  return Generic("monospace", Family);
}
Status GdipCloneFontFamily(const TNativeFamily* Family, TNativeFamily** Clone) {
  return CloneObj(Family, Clone);
}
Status GdipDeleteFontFamily(TNativeFamily* Family) {
  return DeleteObj(Family);
}
// The caller's buffer must hold 32 UTF-16 units, 31 for the name and one for the terminator.
// Longer names are cut, and the last parameter, unnamed here, is ignored.
Status GdipGetFamilyName(const TNativeFamily* Family, char16_t* Name, uint16_t) {
  if (!Family || !Name) return InvalidParameter;
  std::u16string N = Utf8ToUtf16(Family->Name);
  size_t Count = std::min<size_t>(N.size(), 31);
  // Never cut a surrogate pair in two.
  if (Count > 0 && Count < N.size() && N[Count - 1] >= 0xD800 && N[Count - 1] < 0xDC00) --Count;
  std::copy_n(N.begin(), Count, Name);
  Name[Count] = 0;
  return Ok;
}
Status GdipIsStyleAvailable(const TNativeFamily* Family, int32_t Style, int32_t* Result) {
  if (!Family || !Result) return InvalidParameter;
  // FaceOf returns the closest face, not necessarily an exact one, so the face's own weight and
  // slant have to be compared with the request. Underline and strikeout bits play no part.
  auto Face = gpi::FaceOf(*Family, Style);
  *Result = Face && Face->IsBold() == IsBold(Style) && Face->IsItalic() == IsItalic(Style);
  return Ok;
}

namespace {
// Shared body of the four metric getters below: Pick selects the value from the metrics of the
// face that serves the style.
Status FamilyMetric(const TNativeFamily* Family, int32_t Style, uint16_t* Value,
                    double (*Pick)(const TFaceMetrics&)) {
  if (!Family || !Value) return InvalidParameter;
  auto Face = gpi::FaceOf(*Family, Style);
  if (!Face) return FontFamilyNotFound;
  // The metrics are in design units, the same scale as the em height, so callers can form ratios
  // from them. The value is then rounded and clamped to fit 16 bits.
  double V = Pick(Face->GetMetrics(-Face->GetUnitsPerEm()));
  *Value = uint16_t(std::clamp(std::lrint(V), 0L, 65535L));
  return Ok;
}
} // namespace

Status GdipGetEmHeight(const TNativeFamily* Family, int32_t Style, uint16_t* Value) {
  return FamilyMetric(Family, Style, Value, [](const TFaceMetrics& M) { return M.EmHeight; });
}
Status GdipGetCellAscent(const TNativeFamily* Family, int32_t Style, uint16_t* Value) {
  return FamilyMetric(Family, Style, Value, [](const TFaceMetrics& M) { return M.Ascent; });
}
Status GdipGetCellDescent(const TNativeFamily* Family, int32_t Style, uint16_t* Value) {
  return FamilyMetric(Family, Style, Value, [](const TFaceMetrics& M) { return M.Descent; });
}
Status GdipGetLineSpacing(const TNativeFamily* Family, int32_t Style, uint16_t* Value) {
  return FamilyMetric(Family, Style, Value,
                      [](const TFaceMetrics& M) { return M.Height + M.ExternalLeading; });
}

// --- Fonts ---

Status GdipCreateFont(const TNativeFamily* Family, float EmSize, int32_t Style, int32_t Unit,
                      TNativeFont** Font) {
  // The test is written as !(EmSize > 0) so that NaN fails it too; infinity is caught by isfinite.
  if (!Family || !Font || !(EmSize > 0) || !std::isfinite(EmSize) || !ValidUnit(Unit))
    return InvalidParameter;
  TNativeFont F;
  F.Family = *Family;
  F.Size = EmSize;
  // Bits outside the four known styles are dropped here, so GdipGetFontStyle never returns them
  // for this font.
  F.Style = Style & (FontStyleBoldItalic | FontStyleUnderline | FontStyleStrikeout);
  F.Unit = Unit;
  F.Face = gpi::FaceOf(*Family, F.Style);
  // Both ways of building a font from a description refuse a null face. The height functions
  // dereference Face without a test and depend on this.
  if (!F.Face) return FontFamilyNotFound;
  return NewObj(Font, std::move(F));
}

Status GdipCreateFontFromLogfont(TDC* DC, const TFontSpec* LogFont, TNativeFont** Font) {
  if (!DC || !LogFont || !Font) return InvalidParameter;
  const TFontSpec& S = *LogFont;
  TNativeFont F;
  // The logical weight is reduced to a single bold bit: 600 and above is bold, so 500 becomes
  // regular.
  F.Style = (S.Weight >= 600 ? FontStyleBold : 0) | (S.Italic ? FontStyleItalic : 0) |
            (S.Underline ? FontStyleUnderline : 0) | (S.StrikeOut ? FontStyleStrikeout : 0);
  TFaceMatch M;
  F.Family.Lookup = S.FaceName;
  // Installed must run first because it fills M, even when it returns false. A deliberate
  // substitute keeps the requested name; an exact match or a fallback for an unknown name reports
  // the family of the face really found.
  F.Family.Name = Installed(S.FaceName, M) && M.Substituted ? S.FaceName : M.Family;
  F.Face = gpi::FaceOf(F.Family, F.Style);
  if (!F.Face) return FontFamilyNotFound;
  // The face has to be known before the size, since a positive height is converted through that
  // face's metrics. The result is in pixels, hence the unit set next.
  F.Size = float(EmOfSpec(S, *F.Face));
  F.Unit = UnitPixel;
  return NewObj(Font, std::move(F));
}
Status GdipCreateFontFromDC(TDC* DC, TNativeFont** Font) {
  if (!DC) return InvalidParameter;
  return GdipCreateFontFromLogfont(DC, &DC->GetFont(), Font);
}
Status GdipCloneFont(const TNativeFont* Font, TNativeFont** Clone) {
  return CloneObj(Font, Clone);
}
Status GdipDeleteFont(TNativeFont* Font) {
  return DeleteObj(Font);
}
Status GdipGetLogFont(const TNativeFont* Font, const TNativeGraphics* G, TFontSpec* LogFont) {
  if (!Font || !LogFont) return InvalidParameter;
  // Without a graphics object 96 dpi is assumed.
  double Dpi = G ? G->DpiY : 96;
  // World sizes follow the page scale when a graphics object is given; without one, UnitToPixels
  // counts a world unit as one pixel.
  double Em = Font->Unit == UnitWorld && G ? Font->Size * gpi::PageToPixels(*G)
                                           : Font->Size * gpi::UnitToPixels(Font->Unit, Dpi);
  TFontSpec S;
  // The minus sign marks an em height, the convention EmOfSpec reads, so 12 points at 96 dpi are
  // stored as -16. Clamping before the rounding keeps the value within 32 bits.
  S.Height = -int32_t(std::lrint(std::clamp(Em, 0.0, 1e6)));
  S.Weight = IsBold(Font->Style) ? 700 : 400;
  S.Italic = IsItalic(Font->Style);
  S.Underline = Font->Style & FontStyleUnderline;
  S.StrikeOut = Font->Style & FontStyleStrikeout;
  S.FaceName = Font->Family.Name;
  *LogFont = S;
  return Ok;
}
Status GdipGetFontStyle(const TNativeFont* Font, int32_t* Style) {
  if (!Font || !Style) return InvalidParameter;
  *Style = Font->Style;
  return Ok;
}
Status GdipGetFontSize(const TNativeFont* Font, float* Size) {
  if (!Font || !Size) return InvalidParameter;
  *Size = Font->Size;
  return Ok;
}
Status GdipGetFontUnit(const TNativeFont* Font, int32_t* Unit) {
  if (!Font || !Unit) return InvalidParameter;
  *Unit = Font->Unit;
  return Ok;
}
Status GdipGetFontHeight(const TNativeFont* Font, const TNativeGraphics* G, float* Height) {
  if (!Font || !Height) return InvalidParameter;
  // With no graphics object the height is in pixels at 96 dpi; with one it is in world units.
  if (!G) return GdipGetFontHeightGivenDPI(Font, 96, Height);
  *Height = float(gpi::FontEmInWorld(*Font, *G) * gpi::LineSpacing(*Font->Face) /
                  Font->Face->GetUnitsPerEm());
  return Ok;
}
// The em size in pixels times the face's line spacing per em: an em of 16 with a spacing of 2560
// units on 2048 per em gives 16 * 1.25 = 20.
Status GdipGetFontHeightGivenDPI(const TNativeFont* Font, float Dpi, float* Height) {
  if (!Font || !Height || !(Dpi > 0)) return InvalidParameter;
  *Height = float(Font->Size * gpi::UnitToPixels(Font->Unit, Dpi) * gpi::LineSpacing(*Font->Face) /
                  Font->Face->GetUnitsPerEm());
  return Ok;
}
// Hands out a new copy that the caller must delete, so it does not depend on the font's lifetime.
Status GdipGetFamily(const TNativeFont* Font, TNativeFamily** Family) {
  if (!Font) return InvalidParameter;
  return NewObj(Family, TNativeFamily(Font->Family));
}

// --- Collections ---

Status GdipNewInstalledFontCollection(TNativeFontCollection** Collection) {
  // One shared object that nobody deletes.
  static TNativeFontCollection Installed;
  if (!Collection) return InvalidParameter;
  *Collection = &Installed;
  return Ok;
}
Status GdipNewPrivateFontCollection(TNativeFontCollection** Collection) {
  TNativeFontCollection C;
  C.Installed = false;
  return NewObj(Collection, std::move(C));
}
// Takes the address of the caller's pointer so that it can be cleared after the delete. An
// installed collection is refused, because that object is static and must not be deleted.
Status GdipDeletePrivateFontCollection(TNativeFontCollection** Collection) {
  if (!Collection || !*Collection || (*Collection)->Installed) return InvalidParameter;
  delete *Collection;
  *Collection = nullptr;
  return Ok;
}
Status GdipPrivateAddFontFile(TNativeFontCollection* Collection, const char16_t* FileName) {
  if (!Collection || !FileName || Collection->Installed) return InvalidParameter;
  std::string File = Utf16ToUtf8(FileName);
  // Only a failure on the first face makes the call fail; a failure on a later index just ends the
  // loop.
  auto Face = TFontFaces::Default().Open(File, 0);
  if (!Face) return FileNotFound;
  // A collection file holds further faces behind the first.
  for (int32_t I = 1; Face && I < 64; ++I) {
    Collection->Faces.push_back(Face);
    Face = TFontFaces::Default().Open(File, I);
  }
  return Ok;
}
// Counts distinct family names, not faces. The list is rebuilt on each call, so for a private
// collection the count changes as files with new families are added.
Status GdipGetFontCollectionFamilyCount(const TNativeFontCollection* Collection, int32_t* Count) {
  if (!Collection || !Count) return InvalidParameter;
  *Count =
      int32_t(Collection->Installed ? InstalledNames().size() : PrivateNames(*Collection).size());
  return Ok;
}
Status GdipGetFontCollectionFamilyList(const TNativeFontCollection* Collection, int32_t NumSought,
                                       TNativeFamily** Families, int32_t* NumFound) {
  if (!Collection || !Families || !NumFound || NumSought < 0) return InvalidParameter;
  std::vector<std::string> Names =
      Collection->Installed ? InstalledNames() : PrivateNames(*Collection);
  // The caller's array may be shorter than the list; the surplus names are left out and NumFound
  // tells how many entries were written.
  int32_t N = std::min<int32_t>(NumSought, int32_t(Names.size()));
  for (int32_t I = 0; I < N; ++I) {
    Status S = Collection->Installed ? FamilyOf(Names[size_t(I)], Names[size_t(I)], &Families[I])
                                     : PrivateFamily(*Collection, Names[size_t(I)], &Families[I]);
    if (S != Ok) {
      // Undoes the partial result, so that a failed call leaves the caller nothing to delete. If
      // entry 2 fails, entries 1 and 0 are deleted; the failed entry itself owns no object.
      while (I > 0)
        delete Families[--I];
      *NumFound = 0;
      return S;
    }
  }
  *NumFound = N;
  return Ok;
}

// --- String formats ---

Status GdipCreateStringFormat(int32_t Flags, uint16_t Language, TNativeFormat** Format) {
  TNativeFormat F;
  F.Flags = Flags;
  F.Language = Language;
  return NewObj(Format, std::move(F));
}
Status GdipStringFormatGetGenericDefault(TNativeFormat** Format) {
  return NewObj(Format, TNativeFormat{});
}
Status GdipStringFormatGetGenericTypographic(TNativeFormat** Format) {
  TNativeFormat F;
  F.Flags = StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
  F.Trimming = StringTrimmingNone;
  return NewObj(Format, std::move(F));
}
Status GdipCloneStringFormat(const TNativeFormat* Format, TNativeFormat** Clone) {
  return CloneObj(Format, Clone);
}
Status GdipDeleteStringFormat(TNativeFormat* Format) {
  return DeleteObj(Format);
}

// Defines a setter and getter pair for one field. Valid is an expression pasted into the setter,
// where it can refer to the parameter Value; when it is false the field keeps its old value.
#define KV_FORMAT_FIELD(Set, Get, Type, Field, Valid)                                              \
  Status Set(TNativeFormat* Format, Type Value) {                                                  \
    if (!Format || !(Valid)) return InvalidParameter;                                              \
    Format->Field = Value;                                                                         \
    return Ok;                                                                                     \
  }                                                                                                \
  Status Get(const TNativeFormat* Format, Type* Value) {                                           \
    if (!Format || !Value) return InvalidParameter;                                                \
    *Value = Format->Field;                                                                        \
    return Ok;                                                                                     \
  }
// Flags are stored unchecked, as the condition is simply true. The enumerations below are checked
// against their first and last enumerators, which relies on those being in ascending order.
KV_FORMAT_FIELD(GdipSetStringFormatFlags, GdipGetStringFormatFlags, int32_t, Flags, true)
KV_FORMAT_FIELD(GdipSetStringFormatAlign, GdipGetStringFormatAlign, StringAlignment, Align,
                Value >= StringAlignmentNear && Value <= StringAlignmentFar)
KV_FORMAT_FIELD(GdipSetStringFormatLineAlign, GdipGetStringFormatLineAlign, StringAlignment,
                LineAlign, Value >= StringAlignmentNear && Value <= StringAlignmentFar)
KV_FORMAT_FIELD(GdipSetStringFormatHotkeyPrefix, GdipGetStringFormatHotkeyPrefix, HotkeyPrefix,
                Hotkey, Value >= HotkeyPrefixNone && Value <= HotkeyPrefixHide)
KV_FORMAT_FIELD(GdipSetStringFormatTrimming, GdipGetStringFormatTrimming, StringTrimming, Trimming,
                Value >= StringTrimmingNone && Value <= StringTrimmingEllipsisPath)
#undef KV_FORMAT_FIELD

Status GdipSetStringFormatTabStops(TNativeFormat* Format, float FirstTabOffset, int32_t Count,
                                   const float* TabStops) {
  if (!Format || Count < 0 || (Count > 0 && !TabStops) || !std::isfinite(FirstTabOffset))
    return InvalidParameter;
  // All checks come before the first assignment, so a rejected call leaves the format as it was.
  // With a count of zero the range is empty and TabStops may be null.
  if (std::any_of(TabStops, TabStops + Count, [](float T) { return !std::isfinite(T); }))
    return InvalidParameter;
  Format->FirstTabOffset = FirstTabOffset;
  // Replaces the earlier stops with a copy, so the caller's array need not outlive the call. A
  // count of zero clears them.
  Format->TabStops.assign(TabStops, TabStops + Count);
  return Ok;
}
Status GdipGetStringFormatTabStopCount(const TNativeFormat* Format, int32_t* Count) {
  if (!Format || !Count) return InvalidParameter;
  *Count = int32_t(Format->TabStops.size());
  return Ok;
}
Status GdipGetStringFormatTabStops(const TNativeFormat* Format, int32_t Count,
                                   float* FirstTabOffset, float* TabStops) {
  if (!Format || !FirstTabOffset || Count < 0 || (Count > 0 && !TabStops)) return InvalidParameter;
  *FirstTabOffset = Format->FirstTabOffset;
  // Copies no more than both sides hold: with 5 stops stored, a count of 2 copies 2, and a count
  // of 8 copies 5 and leaves the last 3 slots untouched. GdipGetStringFormatTabStopCount gives the
  // size needed for all of them.
  std::copy_n(Format->TabStops.begin(), std::min<size_t>(size_t(Count), Format->TabStops.size()),
              TabStops);
  return Ok;
}
Status GdipSetStringFormatDigitSubstitution(TNativeFormat* Format, uint16_t Language,
                                            StringDigitSubstitute Substitute) {
  if (!Format || Substitute < StringDigitSubstituteUser ||
      Substitute > StringDigitSubstituteTraditional)
    return InvalidParameter;
  Format->DigitLanguage = Language;
  Format->DigitSubstitute = Substitute;
  return Ok;
}
Status GdipGetStringFormatDigitSubstitution(const TNativeFormat* Format, uint16_t* Language,
                                            StringDigitSubstitute* Substitute) {
  if (!Format) return InvalidParameter;
  // Both outputs are optional, so a caller may ask for just one of them.
  if (Language) *Language = Format->DigitLanguage;
  if (Substitute) *Substitute = Format->DigitSubstitute;
  return Ok;
}
Status GdipSetStringFormatMeasurableCharacterRanges(TNativeFormat* Format, int32_t Count,
                                                    const TCharacterRange* Ranges) {
  if (!Format || Count < 0 || (Count > 0 && !Ranges)) return InvalidParameter;
  // Too many ranges give an error of their own instead of being cut short, and the ranges set
  // earlier remain.
  if (Count > MaxCharacterRanges) return ValueOverflow;
  // The new ranges replace the old ones and are not checked against any text here. A count of zero
  // removes them all.
  Format->Ranges.assign(Ranges, Ranges + Count);
  return Ok;
}
Status GdipGetStringFormatMeasurableCharacterRangeCount(const TNativeFormat* Format,
                                                        int32_t* Count) {
  if (!Format || !Count) return InvalidParameter;
  *Count = int32_t(Format->Ranges.size());
  return Ok;
}
