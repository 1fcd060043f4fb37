#pragma once
// Installed font faces (fontconfig) and their outlines and metrics (FreeType), with a cache of
// opened faces. Sizes follow the classic convention: a positive height is the character cell
// (ascent + descent), a negative one the em height; 0 asks for the default cell of 16.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TFaceMatch {
  std::string RequestedFamily;
  std::string Family; // the family that answered
  std::string Style;
  std::string FileName;
  int32_t Index = 0;        // face index inside the file
  bool Substituted = false; // the requested family is not installed; Family stands in for it
};

struct TFaceInfo {
  std::string Family;
  std::string Style;
  std::string FileName;
  int32_t Index = 0;
  int32_t Weight = 400;
  bool Italic = false;
};

enum TOutlineOp : uint8_t { okMove, okLine, okQuad, okCubic };

// Closed contours: every okMove starts one. Points are (x, y) with y up from the baseline.
struct TGlyphOutline {
  std::vector<TOutlineOp> Ops;
  std::vector<double> Pts; // move, line: 1 point; quad: control, end; cubic: 2 controls, end
  void Clear() {
    Ops.clear();
    Pts.clear();
  }
};

struct TGlyphMetrics {
  double BlackBoxX = 0, BlackBoxY = 0; // size of the outline's box
  double OriginX = 0, OriginY = 0;     // its upper-left corner relative to the pen
  double CellIncX = 0, CellIncY = 0;   // advance
  bool HasGlyph = false;               // false: the font's default glyph was used
};

struct TFaceMetrics {
  double EmHeight = 0;
  double Height = 0, Ascent = 0, Descent = 0; // Descent is positive
  double InternalLeading = 0, ExternalLeading = 0;
  double AveCharWidth = 0, MaxCharWidth = 0;
  double UnderlinePosition = 0, UnderlineThickness = 0; // position below the baseline is < 0
  double StrikeoutPosition = 0, StrikeoutSize = 0;
  int32_t Weight = 400;
  bool Italic = false;
  uint8_t Panose[10] = {};
};

class TFontFace {
public:
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  const std::string& GetFamily() const { return FFamily; }
  const std::string& GetStyle() const { return FStyle; }
  const std::string& GetFileName() const { return FFileName; }
  int32_t GetUnitsPerEm() const { return FUnitsPerEm; }
  bool IsBold() const { return FBold; }
  bool IsItalic() const { return FItalic; }

  // Output units per font unit for a height in the classic sense.
  double ScaleFor(double Height) const;
  TFaceMetrics GetMetrics(double Height) const;
  bool HasGlyph(char32_t Code) const;
  // Metrics and, when Outline is given, the contours of a character at the height.
  TGlyphMetrics GetGlyph(char32_t Code, double Height, TGlyphOutline* Outline) const;
  double GetAdvance(char32_t Code, double Height) const;
  // The same for a glyph of the face by its index (HasGlyph false when there is no such glyph).
  TGlyphMetrics GetGlyphByIndex(uint32_t Index, double Height, TGlyphOutline* Outline) const;

private:
  friend class TFontFaces;
  struct TCached {
    TGlyphOutline Outline; // font units
    double Advance = 0;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    bool HasGlyph = false;
  };
  TFontFace() = default;
  // Codes with this bit are glyph indexes; they share the cache with the characters.
  static constexpr char32_t GlyphIndexKey = 0x80000000u;
  const TCached& Glyph(char32_t Code) const;

  std::shared_ptr<void> FLibrary; // keeps FreeType alive while the face lives
  void* FFace = nullptr;          // FT_Face
  std::string FFamily, FStyle, FFileName;
  int32_t FUnitsPerEm = 1000;
  double FCell = 1000; // ascent + descent in font units
  bool FBold = false, FItalic = false, FSymbol = false;
  TFaceMetrics FUnitMetrics; // at a scale of 1
  mutable std::mutex FLock;
  mutable std::unordered_map<char32_t, TCached> FGlyphs;
};

class TFontFaces {
public:
  TFontFaces();
  ~TFontFaces();
  TFontFaces(const TFontFaces&) = delete;
  TFontFaces& operator=(const TFontFaces&) = delete;

  // The process-wide set that the drawing layer uses.
  static TFontFaces& Default();

  // Weight on the 100..900 scale.
  TFaceMatch Match(std::string_view Family, int32_t Weight = 400, bool Italic = false);
  // The face that answers the request, opened once and shared; nullptr when no font file opens.
  std::shared_ptr<TFontFace> Find(std::string_view Family, int32_t Weight = 400,
                                  bool Italic = false);
  std::shared_ptr<TFontFace> Open(const std::string& FileName, int32_t Index);
  std::vector<TFaceInfo> GetInstalledFaces();
  // Folders that fontconfig searches.
  std::vector<std::string> GetFontDirectories();
  // Closes every face that nobody holds and forgets the matches.
  void Clear();

private:
  std::mutex FLock;
  std::shared_ptr<void> FLibrary; // FT_Library
  void* FConfig = nullptr;        // FcConfig of this set
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<TFontFace>> FFaces;
  std::map<std::string, TFaceMatch> FMatches;
};
