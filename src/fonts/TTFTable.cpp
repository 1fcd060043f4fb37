/*
 * Answers two kinds of question about fonts: which file and kind belong to a face name, from the
 * table in TkvTableFonts, and which kinds a family has, from the fixed list behind FamilyList. The
 * table is filled on the first lookup, with one AddFontTableEntry call per file, and then indexed
 * by FinishLoading. Its name, file and type lists run in parallel, so one position serves all
 * three. The public lookups take FLock and then call FindFace or EnsureLoaded, which count on it
 * being held. Face names that the lists lack get a second try through ResolveAlias.
 */
#include "fonts/TTFTable.h"

#include "platform/FontFaces.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_map>

namespace {

// Regular styles add nothing to a full name.
bool IsRegularStyle(std::string_view AStyle) {
  return AStyle.empty() || Utf8SameText(AStyle, "Regular") || Utf8SameText(AStyle, "Book") ||
         Utf8SameText(AStyle, "Normal") || Utf8SameText(AStyle, "Roman");
}

std::string GuessFullName(const TFaceInfo& AFace) {
  return IsRegularStyle(AFace.Style) ? AFace.Family : AFace.Family + " " + AFace.Style;
}

// Font-type bits of the family list: 1 raster, 2 device, 4 TrueType.
int32_t FontTypeBits(std::string_view AFileName) {
  std::string ext = Utf8UpperCase(ExtractFileExt(AFileName));
  if (ext == ".TTF" || ext == ".TTC" || ext == ".OTF") return 4;
  if (ext == ".PCF" || ext == ".BDF" || ext == ".FON" || ext == ".GZ") return 1;
  return 0;
}

// The in-memory list of the families that the platform lists: full name -> faces.
struct TFamilyFace {
  std::string Name, Style;
  int32_t CharSet = 0, FontType = 0, FontFlags = 0;
  std::string Script;
};
struct TFamilyFullName {
  std::string Name;
  std::vector<TFamilyFace> Faces;
};

// Built once, on first use, and not changed afterwards, which lets GetFontFamilyTypes keep
// pointers into it. Fonts installed later do not appear.
const std::vector<TFamilyFullName>& FamilyList() {
  static const std::vector<TFamilyFullName> list = [] {
    std::vector<TFamilyFullName> result;
    std::unordered_map<std::string, size_t> byName;
    for (const TFaceInfo& f : TFontFaces::Default().GetInstalledFaces()) {
      std::string full = GuessFullName(f);
      if (full.empty() || f.Family.empty()) continue;
      auto [it, added] = byName.emplace(full, result.size());
      if (added) result.push_back({full, {}});
      auto& faces = result[it->second].Faces;
      // One full name can come from two families: "Arial Narrow" in a regular style and "Arial" in
      // style "Narrow" share an entry with two faces.
      if (std::any_of(faces.begin(), faces.end(),
                      [&](const TFamilyFace& x) { return x.Name == f.Family; }))
        continue;
      faces.push_back({f.Family, f.Style, 0, FontTypeBits(f.FileName), 0, "Western"});
    }
    return result;
  }();
  return list;
}

TkvFontTypes GetFontFamilyTypes(std::string_view AName) {
  // The first face of each name in the list's order, by its folded name: texts ask per run.
  static const std::unordered_map<std::u32string, const TFamilyFace*> ByName = [] {
    std::unordered_map<std::u32string, const TFamilyFace*> M;
    for (const TFamilyFullName& full : FamilyList())
      for (const TFamilyFace& face : full.Faces)
        M.emplace(Utf8FoldKey(face.Name), &face);
    return M;
  }();
  auto It = ByName.find(Utf8FoldKey(AName));
  if (It == ByName.end()) return {ftUndefined};
  const TFamilyFace& face = *It->second;
  TkvFontTypes set;
  if (face.FontType & 1) set.Include(ftFON);
  if (face.FontType & 2) set.Include(ftDFT);
  if (face.FontType & 4) set.Include(ftTTF);
  if (face.FontType & 8) set.Include(ftSHX);
  return set.Empty() ? TkvFontTypes{ftUndefined} : set;
}

// The installed face that the font configuration deliberately puts in place of a face that is
// not installed (a metric alias); nothing when it only falls back on its default face.
bool ResolveAlias(std::string_view AFontName, TFaceMatch& AMatch) {
  if (AFontName.empty()) return false;
  TFontFaces& faces = TFontFaces::Default();
  AMatch = faces.Match(AFontName);
  if (!AMatch.Substituted) return false;
  // The empty name stands for the default family, whose match is compared with the substitute.
  // AMatch has been overwritten by now, so callers read it only after true.
  TFaceMatch fallback = faces.Match("");
  return !AMatch.FileName.empty() && AMatch.Family != fallback.Family;
}

} // namespace

// --- TkvTableFonts ---

bool TkvTableFonts::AddFontTableEntry(const std::string& AValueName, const std::string& AData,
                                      const std::string& AFontsFolder,
                                      std::span<const TkvLogicalFace> ALogicalFaces) {
  // Cached positions, above all cached misses, could be wrong once an entry is added. FLock is not
  // taken here: LoadFontTable calls this while it is held, and one thread cannot lock a std::mutex
  // twice.
  FFaces.clear();
  try {
    std::string file = ExtractFileName(AData);
    if (file.empty()) return false;
    TkvFontType type = GetFontTypeByExt(file);
    std::vector<std::string> names;
    if (!AFontsFolder.empty() || file.size() < AData.size()) {
      // AData as long as its own file name has no folder, so the fonts folder is put in front;
      // otherwise it is already a path.
      std::string path = file.size() >= AData.size() ? JoinPath(AFontsFolder, AData) : AData;
      std::string full;
      // Only ".TTF" is read. A collection would give just the name of face 0 here; instead it
      // takes one name per logical face below.
      if (type == ftTTF) ReadTrueTypeFullName(path, full);
      if (!full.empty()) names.push_back(full);
    }
    if (names.empty()) {
      for (const TkvLogicalFace& face : ALogicalFaces) {
        std::string n = face.FaceName;
        // Weight 700 with italic turns "Arial" into "Arial Bold Italic"; 600 adds nothing, so
        // weights 400 and 600 collapse into one name.
        if (face.Weight > 699) n += " Bold";
        if (face.Italic) n += " Italic";
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
      }
    }
    if (names.empty()) names.push_back(AValueName);
    for (std::string& n : names) {
      // "Arial (TrueType)" becomes "Arial"; without " (" the search gives npos and the whole name
      // stays.
      n = n.substr(0, n.find(" ("));
      auto first = n.find_first_not_of(" \t");
      n = first == std::string::npos ? std::string()
                                     : n.substr(first, n.find_last_not_of(" \t") + 1 - first);
    }
    std::erase_if(names, [](const std::string& n) { return n.empty(); });
    if (names.empty()) return false;
    // Growth is done for all three lists before the first push, so running out of memory here
    // leaves them equally long.
    FFontNames.reserve(FFontNames.size() + names.size());
    FFontFiles.reserve(FFontFiles.size() + names.size());
    FFontTypes.reserve(FFontTypes.size() + names.size());
    for (std::string& n : names) {
      FFontNames.push_back(std::move(n));
      FFontFiles.push_back(file);
      FFontTypes.push_back(type);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TkvTableFonts::FinishLoading() {
  FAddedFonts = true;
  FFaces.clear();
  // Sorting positions leaves the lists in step with each other. For Verdana, Arial, arial the
  // index is 1, 2, 0, and the stable sort lets the entry recorded first win.
  auto sorted = [](const std::vector<std::string>& list) {
    std::vector<uint32_t> index(list.size());
    for (uint32_t i = 0; i < index.size(); ++i)
      index[i] = i;
    std::stable_sort(index.begin(), index.end(),
                     [&](uint32_t a, uint32_t b) { return Utf8CompareText(list[a], list[b]) < 0; });
    return index;
  };
  FSortNames = sorted(FFontNames);
  FSortFiles = sorted(FFontFiles);
}

void TkvTableFonts::LoadFontTable() {
  // One value per font file, as the platform's list of installed fonts has it.
  std::vector<TFaceInfo> faces = TFontFaces::Default().GetInstalledFaces();
  std::map<std::string, std::vector<const TFaceInfo*>> byFile;
  std::vector<std::string> order;
  for (const TFaceInfo& f : faces) {
    auto [it, added] = byFile.try_emplace(f.FileName);
    if (added) order.push_back(f.FileName);
    it->second.push_back(&f);
  }
  std::string folder = GetFontsFolder();
  for (const std::string& file : order) {
    const auto& list = byFile[file];
    std::vector<TkvLogicalFace> logical;
    std::string valueName;
    for (const TFaceInfo* f : list) {
      logical.push_back({f->Family, f->Weight, f->Italic});
      if (!valueName.empty()) valueName += " & ";
      valueName += GuessFullName(*f);
    }
    valueName += FontTypeBits(file) == 4 ? " (TrueType)" : " (All res)";
    AddFontTableEntry(valueName, file, folder, logical);
  }
  FinishLoading();
}

void TkvTableFonts::EnsureLoaded() {
  // FAddedFonts stops a second load even when the first found no fonts. Entries recorded
  // beforehand also prevent loading.
  if (!FAddedFonts && (FFontNames.empty() || FFontFiles.empty())) LoadFontTable();
}

void TkvTableFonts::Load() {
  std::lock_guard lock(FLock);
  EnsureLoaded();
}

int64_t TkvTableFonts::Find(const std::vector<std::string>& AList,
                            const std::vector<uint32_t>& AIndex, std::string_view AText) {
  // An index shorter than its list is stale, because entries came after the last sort; then only
  // the walk below is used. A miss in the binary search walks the list too.
  if (AIndex.size() == AList.size()) {
    auto it =
        std::lower_bound(AIndex.begin(), AIndex.end(), AText, [&](uint32_t i, std::string_view t) {
          return Utf8CompareText(AList[i], t) < 0;
        });
    if (it != AIndex.end() && Utf8CompareText(AList[*it], AText) == 0) return *it;
  }
  for (size_t i = 0; i < AList.size(); ++i)
    if (Utf8SameText(AList[i], AText)) return int64_t(i);
  return -1;
}

int64_t TkvTableFonts::FindFace(std::string_view AFontName) {
  EnsureLoaded();
  const std::string Key(AFontName);
  if (auto It = FFaces.find(Key); It != FFaces.end()) return It->second;
  int64_t p = Find(FFontNames, FSortNames, AFontName);
  if (p < 0) {
    TFaceMatch alias;
    if (ResolveAlias(AFontName, alias))
      p = Find(FFontFiles, FSortFiles, ExtractFileName(alias.FileName));
  }
  // At 4096 names the cache starts again from empty, which bounds its memory. Misses are stored as
  // -1, and the key keeps its letter case, so "Arial" and "ARIAL" take two places.
  if (FFaces.size() >= 4096) FFaces.clear();
  FFaces.emplace(Key, p);
  return p;
}

std::string TkvTableFonts::GetFileName(std::string_view AFontName) {
  std::lock_guard lock(FLock);
  int64_t p = FindFace(AFontName);
  return p >= 0 && size_t(p) < FFontFiles.size() ? FFontFiles[p] : std::string();
}

// Matches the bare file name, as AddFontTableEntry stores it, so a path finds nothing. For a file
// with several faces the first one recorded answers.
std::string TkvTableFonts::GetFontName(std::string_view AFileName) {
  std::lock_guard lock(FLock);
  EnsureLoaded();
  int64_t p = Find(FFontFiles, FSortFiles, AFileName);
  return p >= 0 && size_t(p) < FFontNames.size() ? FFontNames[p] : std::string();
}

TkvFontType TkvTableFonts::GetFontType(std::string_view AFontName) {
  std::lock_guard lock(FLock);
  int64_t p = FindFace(AFontName);
  return p >= 0 && size_t(p) < FFontTypes.size() ? FFontTypes[p] : ftUndefined;
}

TkvTableFonts& GetTableFonts() {
  static TkvTableFonts table;
  return table;
}

// --- free functions ---

bool GetFontFileName(std::string_view AFontName, std::string& FileName) {
  FileName = GetTableFonts().GetFileName(AFontName);
  return !FileName.empty();
}

bool GetFontFileNameByFace(std::string_view AFileName, std::string& AName) {
  AName = GetTableFonts().GetFontName(AFileName);
  return !AName.empty();
}

TkvFontType GetFontTypeByFace(std::string_view AFontName) {
  return GetTableFonts().GetFontType(AFontName);
}

TkvFontType GetFontTypeByExt(std::string_view AFileName) {
  std::string ext = Utf8UpperCase(ExtractFileExt(AFileName));
  if (ext == ".TTF") return ftTTF;
  if (ext == ".TTC") return ftTTC;
  if (ext == ".FON") return ftFON;
  if (ext == ".SHX") return ftSHX;
  return ftUndefined;
}

bool IsNotTrueTypeFontName(std::string_view AName) {
  TkvFontType t = GetFontTypeByFace(AName);
  return t != ftTTF && t != ftTTC;
}

int32_t GetTrueTypeFlag(std::string_view AName) {
  TkvFontTypes set = GetFontFamilyTypes(AName);
  TFaceMatch alias;
  // A second try under the family that the alias points to; a name that stays undefined gives -1.
  if (set.Contains(ftUndefined) && ResolveAlias(AName, alias))
    set = GetFontFamilyTypes(alias.Family);
  if (set.Contains(ftUndefined)) return -1;
  return set.Contains(ftTTF) || set.Contains(ftTTC) ? 1 : 0;
}

void StripFontStyleSuffix(std::string_view AText, std::string& AName) {
  size_t cut = std::string_view::npos;
  for (std::string_view s : {" Bold", " Italic", "  ("})
    cut = std::min(cut, AText.find(s));
  AName = std::string(AText.substr(0, cut));
}

uint8_t HasBoldOrItalicSuffix(std::string_view AFontName) {
  uint8_t r = 0;
  // Letter case counts: "Arial Bold Italic" gives 3, "Arial bold" gives 0.
  if (AFontName.find(" Bold") != std::string_view::npos) r |= 1;
  if (AFontName.find(" Italic") != std::string_view::npos) r |= 2;
  return r;
}
