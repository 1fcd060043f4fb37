/*
 * Turns style names, font names and file paths into loaded SHX fonts and passes those fonts to the
 * text builders for strokes or extents. Fonts are only ever appended to one list, so an index or
 * font pointer handed out stays good as long as the list object lives. Styles hold indexes into
 * that list and shape files are remembered by pointer. Lookups by name go through remembered
 * answers first, then the search folders, then the default font. The answers about files are
 * dropped when the folders or the default font change, those about positions when a font is added.
 */
#include "fonts/SHXFontList.h"

#include <algorithm>
#include <string_view>

#include "fonts/SHXFontBytes.h"
#include "fonts/SHXText.h"
#include "foundation/kvConsts.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasSeparator(const std::string& APath) {
  return std::any_of(APath.begin(), APath.end(), IsSeparator);
}

// The part after the last separator, found from the end (names are asked for per text run).
std::string_view FileNameView(std::string_view APath) {
  size_t p = APath.size();
  while (p > 0 && !IsSeparator(APath[p - 1]))
    --p;
  return APath.substr(p);
}

std::string FileNamePart(const std::string& APath) {
  return std::string(FileNameView(APath));
}

// Looks at the file name alone, so a dot in a folder name does not count as an extension.
bool HasExtension(const std::string& AName) {
  return FileNameView(AName).find('.') != std::string_view::npos;
}

std::string WithSHXExtension(const std::string& AName) {
  return HasExtension(AName) ? AName : AName + ".SHX";
}

bool EndsWith(const std::string& AText, const std::string& AEnd) {
  // The length test has to come first: both sizes are unsigned, and the subtraction would wrap
  // round for a text shorter than the ending.
  return AText.size() >= AEnd.size() &&
         AText.compare(AText.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
}

std::string Trim(const std::string& AText) {
  size_t b = AText.find_first_not_of(" \t\r\n");
  // An empty or wholly blank text has no first character to keep; the constructor skips the empty
  // result.
  if (b == std::string::npos) return {};
  size_t e = AText.find_last_not_of(" \t\r\n");
  return AText.substr(b, e - b + 1);
}

} // namespace

TkvSHXFontList::TkvSHXFontList(const std::string& ASearchPath, const std::string& ADefault) {
  std::string path = SHXUpperCase(ASearchPath);
  size_t start = 0;
  // Each round takes the piece up to the next ";" or the end. The last piece sets start to size +
  // 1, which ends the loop; an empty path makes one round and adds nothing.
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string part = Trim(path.substr(start, end - start));
    if (!part.empty() && SHXFolderExists(part)) {
      if (!IsSeparator(part.back())) part += '\\';
      FSearchPath.push_back(part);
    }
    start = end + 1;
  }
  FDefaultFontName = SHXUpperCase(ADefault);
  // Needs FSearchPath filled, so it comes after the loop. The path stays empty when no folder
  // holds the default font.
  FDefaultFontPath = FindInSearchPath(FDefaultFontName);
}

// Asks the folders in order and takes the first that holds the file. An empty answer is remembered
// as well, so a file put into a folder later is not noticed until the remembered answers are
// dropped. Names are compared as given; the callers here pass them in upper case.
std::string TkvSHXFontList::FindInSearchPath(const std::string& AFileName) {
  if (AFileName.empty()) return {};
  // Every text of a missing font asks again for it.
  ForgetStaleLookups();
  if (FFoundPath.size() >= 4096) FFoundPath.clear();
  // A file found to be unreadable since counts as missing, as the folders are asked again then.
  if (auto It = FFoundPath.find(AFileName); It != FFoundPath.end()) {
    if (It->second.empty() || SHXFileExists(It->second)) return It->second;
    FFoundPath.erase(It);
  }
  std::string found;
  for (const auto& folder : FSearchPath) {
    // Folders put in by callers may lack the trailing separator.
    std::string path = folder.empty() || IsSeparator(folder.back()) ? folder + AFileName
                                                                    : folder + '\\' + AFileName;
    if (SHXFileExists(path)) {
      found = std::move(path);
      break;
    }
  }
  FFoundPath.emplace(AFileName, found);
  return found;
}

TkvSHXFont* TkvSHXFontList::GetFont(int AIndex) const {
  if (AIndex < 0 || size_t(AIndex) >= FFonts.size()) return nullptr;
  return FFonts[size_t(AIndex)].Font.get();
}

int TkvSHXFontList::IndexOfFont(const std::string& AName) const {
  auto it = FFontIndex.find(AName);
  return it == FFontIndex.end() ? -1 : it->second;
}

// Takes ownership of the font and returns its position. Both maps use emplace, which leaves an
// existing key alone, so with a repeated name the earlier font goes on being found.
int TkvSHXFontList::AddFontEntry(const std::string& AName, std::unique_ptr<TkvSHXFont> AFont) {
  int index = int(FFonts.size());
  FFonts.push_back({AName, std::move(AFont)});
  FFontIndex.emplace(AName, index);
  FFontByFile.emplace(SHXUpperCase(FileNamePart(AName)), index);
  // Remembered answers may include -1 for a name that this font now satisfies.
  FFoundIndex.clear();
  return index;
}

int TkvSHXFontList::FindSHXFontIndex(const std::string& AName) const {
  if (AName.empty()) return -1;
  if (auto It = FFoundIndex.find(AName); It != FFoundIndex.end()) return It->second;
  const int Index = FindSHXFontIndexNow(AName);
  // The map is bounded by emptying it whole; the answers can be worked out again from the two font
  // maps.
  if (FFoundIndex.size() >= 4096) FFoundIndex.clear();
  FFoundIndex.emplace(AName, Index);
  return Index;
}

// Tries the name as given, then upper-cased with an extension, then its file name alone. For
// "fonts/txt" that is "fonts/txt", "FONTS/TXT.SHX" and "TXT.SHX", so a font registered under a
// full path is found by its bare name.
int TkvSHXFontList::FindSHXFontIndexNow(const std::string& AName) const {
  int index = IndexOfFont(AName);
  if (index >= 0) return index;
  std::string normal = SHXUpperCase(WithSHXExtension(AName));
  index = IndexOfFont(normal);
  if (index >= 0) return index;
  auto it = FFontByFile.find(FileNamePart(normal));
  return it == FFontByFile.end() ? -1 : it->second;
}

PkvTextStyle TkvSHXFontList::FindStyle(const std::string& AName) const {
  auto it = FStyleIndex.find(SHXUpperCase(AName));
  return it == FStyleIndex.end() ? nullptr : FStyles[size_t(it->second)].get();
}

// Replaces the earlier list and affects only styles added afterwards. A line is split at its first
// "=", and one without "=" is skipped.
void TkvSHXFontList::SetSubstFonts(const std::vector<std::string>& ASubstFonts) {
  FSubstFonts.clear();
  for (const auto& line : ASubstFonts) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    FSubstFonts.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
}

// Settles the font files first, then loads each font not yet in the list, so styles naming the
// same shape font file share one entry. A font that cannot be found is replaced by the default
// font, and the style is still made.
PkvTextStyle TkvSHXFontList::AddStyle(const std::string& AName, const std::string& AFontName,
                                      const std::string& ABigFontName, bool AVertical,
                                      bool AUpSideDown, bool ABackwards, double AObliqueAngle,
                                      double AWidth) {
  auto style = std::make_unique<TkvTextStyle>();
  style->Name = SHXUpperCase(AName);
  style->Vertical = AVertical;
  style->UpSideDown = AUpSideDown;
  style->Backwards = ABackwards;
  style->ObliqueAngle = AObliqueAngle;
  style->Width = AWidth;
  style->FontExists = false;

  std::string f = WithSHXExtension(AFontName);
  // The stored name is compared as it was given, against the upper-cased name with its extension:
  // "TXT.SHX=ROMANS.SHX" matches a style font "txt". The first match wins and its value is used
  // without adding an extension.
  for (const auto& [name, value] : FSubstFonts)
    if (name == SHXUpperCase(f)) {
      f = value;
      break;
    }
  // A name with a folder is tried at that place first; when nothing is there, only its file name
  // goes on to the search folders.
  if (HasSeparator(f)) {
    if (SHXFileExists(f)) {
      style->FontExists = true;
      style->FontPath = SHXUpperCase(f);
    } else {
      f = FileNamePart(f);
    }
  }
  if (!style->FontExists) {
    style->FontPath = FindInSearchPath(SHXUpperCase(f));
    style->FontExists = !style->FontPath.empty();
  }
  if (!style->FontExists) {
    style->FontPath = FDefaultFontPath;
    // Each missing name is noted once, and only for SHX files; names with another extension are
    // left out.
    std::string missed = SHXUpperCase(f);
    if (EndsWith(missed, ".SHX") &&
        std::find(FMissedFonts.begin(), FMissedFonts.end(), missed) == FMissedFonts.end())
      FMissedFonts.push_back(missed);
  }

  style->FontIndex = IndexOfFont(style->FontPath);
  if (style->FontIndex < 0) {
    auto font = std::make_unique<TkvSHXFont>(style->FontPath);
    // The result is not needed here: the entry is kept either way, and StyleFont tries an unloaded
    // font again when text is drawn.
    font->Load();
    style->FontIndex = AddFontEntry(style->FontPath, std::move(font));
  }
  // A shape-file style makes its shapes findable by name, also when the file was loaded before.
  if (AName.empty()) {
    TkvSHXFont* font = GetFont(style->FontIndex);
    bool known = std::any_of(FShapeFonts.begin(), FShapeFonts.end(),
                             [&](const TShapeFontEntry& e) { return e.Name == AFontName; });
    // Keeps a plain pointer; FFonts owns the font, and growth of that vector moves only the owning
    // pointers, not the font itself.
    if (!known && font && font->GetIsShape()) FShapeFonts.push_back({AFontName, font});
  }

  if (ABigFontName.empty()) {
    style->BigFontIndex = -1;
    style->BigFontPath.clear();
  } else {
    std::string b = SHXUpperCase(WithSHXExtension(ABigFontName));
    style->BigFontPath = FindInSearchPath(b);
    style->FontExists = !style->BigFontPath.empty();
    if (!style->FontExists) style->BigFontPath = FDefaultFontPath;
    // The big font is registered under the name as given, not under its path as the shape font is,
    // so this lookup must use the same spelling as AddFontEntry below.
    style->BigFontIndex = IndexOfFont(ABigFontName);
    if (style->BigFontIndex < 0) {
      auto font = std::make_unique<TkvSHXFont>(style->BigFontPath);
      font->Load();
      style->BigFontIndex = AddFontEntry(ABigFontName, std::move(font));
    }
  }
  // A second style of the same name does not replace the first in the index; it is reached through
  // the returned pointer or GetStyle.
  FStyleIndex.emplace(style->Name, int(FStyles.size()));
  FStyles.push_back(std::move(style));
  return FStyles.back().get();
}

// Gives a loaded font or nullptr. AIndex is the style's own field, so a font made here is
// remembered by the style. A font that fails to load stays in the list, and the next call takes
// the second branch and tries again with the style's path.
TkvSHXFont* TkvSHXFontList::StyleFont(int32_t& AIndex, const std::string& APath) {
  TkvSHXFont* font = GetFont(AIndex);
  if (!font) {
    auto made = std::make_unique<TkvSHXFont>(APath);
    font = made.get();
    AIndex = AddFontEntry(APath, std::move(made));
    if (!font->Load()) return nullptr;
  } else if (!font->GetLoaded()) {
    font->SetName(APath);
    if (!font->Load()) return nullptr;
  }
  return font;
}

// A big font index below 0 means the style has none, and ABig stays nullptr with a True answer. A
// big font that is wanted but cannot be loaded fails the whole call, even if the shape font is
// there.
bool TkvSHXFontList::GetStyleFonts(PkvTextStyle AStyle, TkvSHXFont*& APrimary, TkvSHXFont*& ABig) {
  APrimary = ABig = nullptr;
  if (!AStyle) return false;
  APrimary = StyleFont(AStyle->FontIndex, AStyle->FontPath);
  if (!APrimary) return false;
  if (AStyle->BigFontIndex >= 0) {
    ABig = StyleFont(AStyle->BigFontIndex, AStyle->BigFontPath);
    if (!ABig) return false;
  }
  return true;
}

// SearchPath() hands out the folder list for changing, so no setter could report a change. The
// current values are therefore compared with the copies taken at the last reset.
void TkvSHXFontList::ForgetStaleLookups() {
  if (FLookupFolders == FSearchPath && FLookupDefault == FDefaultFontPath) return;
  FFoundPath.clear();
  FMissingFonts.clear();
  FLookupFolders = FSearchPath;
  FLookupDefault = FDefaultFontPath;
}

bool TkvSHXFontList::KnownMissing(const std::string& AFontName) {
  ForgetStaleLookups();
  if (FMissingFonts.size() >= 4096) FMissingFonts.clear();
  return FMissingFonts.count(AFontName) != 0;
}

// A missing file is replaced by the default font, registered under the name asked for: "txt"
// becomes "TXT.SHX" even if the default file was read. A font that fails to load is discarded, and
// only its name is kept in FMissingFonts.
TkvSHXFont* TkvSHXFontList::FontByName(const std::string& AFontName) {
  int index = FindSHXFontIndex(AFontName);
  if (index >= 0) return GetFont(index);
  if (KnownMissing(AFontName)) return nullptr;
  // Registered under its normalised name, so that the next lookup finds it.
  std::string name = SHXUpperCase(WithSHXExtension(AFontName));
  std::string path = FindInSearchPath(name);
  if (path.empty()) path = FDefaultFontPath;
  auto font = std::make_unique<TkvSHXFont>(path);
  if (!font->Load()) {
    FMissingFonts.insert(AFontName);
    return nullptr;
  }
  return GetFont(AddFontEntry(name, std::move(font)));
}

bool TkvSHXFontList::GetTextLinesByStyle(PkvTextStyle AStyle, const std::string& AText,
                                         const std::u16string& ATextW, uint32_t ACodePage,
                                         uint8_t AFontStyles, TkvSHXPointList& APoly,
                                         TkvFontParams& AParams) {
  TkvSHXFont *primary, *big;
  if (!GetStyleFonts(AStyle, primary, big)) return false;
  // The wide text is converted only when it will be drawn; a non-empty single-byte text takes
  // precedence.
  std::u16string wide =
      AText.empty() ? ConvertToBigFontText(primary, big, ATextW, ACodePage) : std::u16string();
  double x = 0, y = 0;
  bool drewBig =
      BuildSHXStrokes(primary, big, AText, wide, APoly, x, y, AFontStyles, AStyle->Vertical);
  GetSHXAboveBelow(primary, big, drewBig, AParams.Above, AParams.Below);
  AParams.Left = 0;
  // Below is measured downwards from the baseline, so the box takes it negated: Above 6 and Below
  // 2 give Top 6 and Bottom -2.
  AParams.Bottom = -AParams.Below;
  AParams.Top = AParams.Above;
  AParams.Right = x;
  return true;
}

bool TkvSHXFontList::GetTextLinesByStyleName(const std::string& AStyleName,
                                             const std::string& AText, const std::u16string& ATextW,
                                             uint32_t ACodePage, uint8_t AFontStyles,
                                             TkvSHXPointList& APoly, TkvFontParams& AParams) {
  PkvTextStyle style = FindStyle(AStyleName);
  if (!style) return false;
  return GetTextLinesByStyle(style, AText, ATextW, ACodePage, AFontStyles, APoly, AParams);
}

bool TkvSHXFontList::GetTextLinesByFontName(const std::string& AFontName, const std::string& AText,
                                            const std::u16string& ATextW, uint32_t ACodePage,
                                            uint8_t AFontStyles, bool AVertical,
                                            TkvSHXPointList& APoly, TkvFontParams& AParams) {
  TkvSHXFont* font = FontByName(AFontName);
  if (!font) return false;
  double x = 0, y = 0;
  // There is no big font here, so the wide text is passed on without the conversion that the style
  // variant makes.
  BuildSHXStrokes(font, nullptr, AText, AText.empty() ? ATextW : std::u16string(), APoly, x, y,
                  AFontStyles, AVertical);
  AParams.Above = font->GetAbove();
  AParams.Below = font->GetBelow();
  AParams.Left = 0;
  AParams.Bottom = -AParams.Below;
  AParams.Top = AParams.Above;
  AParams.Right = x;
  return true;
}

bool TkvSHXFontList::GetTextExtentByStyle(PkvTextStyle AStyle, const std::string& AText,
                                          const std::u16string& ATextW, uint32_t ACodePage,
                                          uint8_t AFontStyles, TkvFontParams& AParams) {
  TkvSHXFont *primary, *big;
  if (!GetStyleFonts(AStyle, primary, big)) return false;
  std::u16string wide =
      AText.empty() ? ConvertToBigFontText(primary, big, ATextW, ACodePage) : std::u16string();
  MeasureSHXText(primary, big, AText, wide, AFontStyles, AStyle->Vertical, AParams);
  return true;
}

bool TkvSHXFontList::GetTextExtentByStyleName(const std::string& AStyleName,
                                              const std::string& AText,
                                              const std::u16string& ATextW, uint32_t ACodePage,
                                              uint8_t AFontStyles, TkvFontParams& AParams) {
  PkvTextStyle style = FindStyle(AStyleName);
  if (!style) return false;
  return GetTextExtentByStyle(style, AText, ATextW, ACodePage, AFontStyles, AParams);
}

bool TkvSHXFontList::GetTextExtentByFontName(const std::string& AFontName, const std::string& AText,
                                             const std::u16string& ATextW, uint32_t ACodePage,
                                             uint8_t AFontStyles, bool AVertical,
                                             TkvFontParams& AParams) {
  TkvSHXFont* font = FontByName(AFontName);
  if (!font) return false;
  MeasureSHXText(font, nullptr, AText, AText.empty() ? ATextW : std::u16string(), AFontStyles,
                 AVertical, AParams);
  return true;
}

bool TkvSHXFontList::FindShape(uint16_t& AShapeNumber, const std::string& AName,
                               std::string& AFontPath) {
  // Works on copies because FindShapeByName takes both arguments by reference; the caller's number
  // and path change only when a shape is found.
  auto tryFont = [&](const TShapeFontEntry& e) {
    if (!e.Font) return false;
    uint16_t number = AShapeNumber;
    std::string name = AName;
    if (!e.Font->FindShapeByName(number, name)) return false;
    AShapeNumber = number;
    AFontPath = e.Font->GetName();
    return true;
  };
  // A given path only sets the order. It matches on the font's full name or on the file name
  // alone, and if no such font has the shape, all registered fonts are asked below.
  if (!AFontPath.empty()) {
    std::string wanted = SHXUpperCase(AFontPath);
    for (const auto& e : FShapeFonts)
      if (e.Font &&
          (SHXUpperCase(e.Font->GetName()) == wanted ||
           SHXUpperCase(FileNamePart(e.Name)) == SHXUpperCase(FileNamePart(wanted))) &&
          tryFont(e))
        return true;
  }
  for (const auto& e : FShapeFonts)
    if (tryFont(e)) return true;
  return false;
}

// False does not mean that loading failed: a font that loaded but is of another kind gives False
// too, and stays in the list for later use.
bool TkvSHXFontList::ResolveStyleFonts(PkvTextStyle AStyle, const std::string& AFontName) {
  TkvSHXFont* font = nullptr;
  if (AStyle && AFontName.empty()) {
    TkvSHXFont* existing = GetFont(AStyle->FontIndex);
    font = existing ? existing : StyleFont(AStyle->FontIndex, AStyle->FontPath);
  } else {
    int index = FindSHXFontIndex(AFontName);
    if (index >= 0) {
      font = GetFont(index);
    } else if (KnownMissing(AFontName)) {
      return false;
    } else {
      std::string upper = SHXUpperCase(WithSHXExtension(AFontName));
      std::string path = FindInSearchPath(upper);
      // The places are tried in order, each only if the path is still empty: the folders with the
      // normalised name, the name as a file of its own, the folders with the bare file name, and
      // last the default font.
      if (path.empty() && SHXFileExists(AFontName)) path = AFontName;
      if (path.empty()) path = FindInSearchPath(SHXUpperCase(FileNamePart(AFontName)));
      if (path.empty()) path = FDefaultFontPath;
      // The file may already be registered under its path, as styles do, and is then used again
      // instead of being loaded twice.
      index = IndexOfFont(path);
      if (index >= 0) {
        font = GetFont(index);
      } else {
        auto made = std::make_unique<TkvSHXFont>(path);
        if (!made->Load()) {
          FMissingFonts.insert(AFontName);
          return false;
        }
        font = GetFont(AddFontEntry(upper, std::move(made)));
      }
    }
  }
  return font && font->GetKind() == tkUnicodeSHX;
}
