#pragma once
// The table of installed fonts (face name <-> font file with its kind), the full name from a
// TrueType file's naming table, style-suffix helpers, and whether a face is a TrueType face.
#include "foundation/kvSet.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Kind of a font file.
enum TkvFontType : uint8_t { ftUndefined, ftTTF, ftTTC, ftFON, ftSHX, ftDFT };
using TkvFontTypes = TkvSet<TkvFontType>;

// A face that a font file holds, as the platform lists it.
struct TkvLogicalFace {
  std::string FaceName;
  int32_t Weight = 400;
  bool Italic = false;
};

class TkvTableFonts {
public:
  // Empty: filled from the installed fonts on the first lookup.
  TkvTableFonts() = default;
  TkvTableFonts(const TkvTableFonts&) = delete;
  TkvTableFonts& operator=(const TkvTableFonts&) = delete;

  // Lookups ignore letter case. A face name that is not installed but that the font
  // configuration deliberately maps onto an installed face (a metric alias) answers for that face.
  std::string GetFileName(std::string_view AFontName);
  std::string GetFontName(std::string_view AFileName);
  TkvFontType GetFontType(std::string_view AFontName);

  // Records one font file: AValueName is the name the platform lists it under (a bracketed kind
  // after the face is dropped), AData the file with or without folder (a bare name lies in
  // AFontsFolder). The face is the full name read from a TrueType file, else the faces of
  // ALogicalFaces (one entry per distinct face), else the value name. Adds names and files
  // together or not at all; False when nothing was recorded.
  bool AddFontTableEntry(const std::string& AValueName, const std::string& AData,
                         const std::string& AFontsFolder,
                         std::span<const TkvLogicalFace> ALogicalFaces = {});
  // Sorts the indexes after entries were added; marks the table as loaded.
  void FinishLoading();
  // Fills the table from the installed fonts now, unless it holds entries already: a helper
  // thread can take this cost ahead of the first lookup, which then waits for it at most.
  void Load();
  size_t Count() const { return FFontNames.size(); }

private:
  void LoadFontTable();
  void EnsureLoaded();
  // Position in the list by binary search over the index, else by walking it; -1 when absent.
  static int64_t Find(const std::vector<std::string>& AList, const std::vector<uint32_t>& AIndex,
                      std::string_view AText);
  int64_t FindFace(std::string_view AFontName);

  std::mutex FLock;
  bool FAddedFonts = false;
  std::vector<std::string> FFontNames;
  std::vector<std::string> FFontFiles;
  std::vector<TkvFontType> FFontTypes; // one per file
  std::vector<uint32_t> FSortNames;
  std::vector<uint32_t> FSortFiles;
  // FindFace's answers by the name asked: texts ask for their style's face one by one, and a
  // name that is not installed costs a walk over every entry and an alias query.
  std::unordered_map<std::string, int64_t> FFaces;
};

// The process-wide table.
TkvTableFonts& GetTableFonts();

bool GetFontFileName(std::string_view AFontName, std::string& FileName);
bool GetFontFileNameByFace(std::string_view AFileName, std::string& AName);
TkvFontType GetFontTypeByFace(std::string_view AFontName);
// ".TTF" ftTTF, ".TTC" ftTTC, ".FON" ftFON, ".SHX" ftSHX (any letter case); else ftUndefined.
TkvFontType GetFontTypeByExt(std::string_view AFileName);
// True unless the table knows the face as a TrueType face or collection.
bool IsNotTrueTypeFontName(std::string_view AName);
// -1 when the platform lists no such face family, 1 for a TrueType face, 0 otherwise.
int32_t GetTrueTypeFlag(std::string_view AName);
// The face name before the first " Bold", " Italic" or "  (" in it.
void StripFontStyleSuffix(std::string_view AText, std::string& AName);
// Bit 0: the name holds " Bold"; bit 1: it holds " Italic".
uint8_t HasBoldOrItalicSuffix(std::string_view AFontName);

// The full name (name id 4) from a TrueType file, empty when it cannot be read. A collection
// answers for its face AFaceIndex.
void ReadTrueTypeFullName(const std::string& AFileName, std::string& AName,
                          uint32_t AFaceIndex = 0);
// The same over the bytes of a font file.
std::string ReadTrueTypeFullNameFromBytes(std::span<const uint8_t> AData, uint32_t AFaceIndex = 0);
