#pragma once
// A document's SHX fonts: the loaded fonts, the text styles that draw with them, the folders
// searched for font files, the default font, and the text services built on the interpreter.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fonts/SHXFont.h"

struct TkvFontParams;

enum TkvTextGeneration : uint8_t { ttNormal, ttBackward, ttUpSideDown };

struct TkvTextStyle {
  std::string FontPath;    // full upper-case path of the shape font
  std::string BigFontPath; // path of the big font, or empty
  std::string Name;        // style name, upper-cased
  TkvTextGeneration TextGeneration = ttNormal;
  double ObliqueAngle = 0;
  double Width = 1;
  bool Vertical = false;
  bool UpSideDown = false;
  bool Backwards = false;
  int32_t FontIndex = -1;    // position of the shape font in Fonts
  int32_t BigFontIndex = -1; // position of the big font in Fonts, -1 when none
  bool FontExists = false;   // the last font file searched for was found
};
using PkvTextStyle = TkvTextStyle*;

class TkvSHXFontList {
public:
  // ASearchPath: folders separated by ";". ADefault: file name of the default font.
  TkvSHXFontList(const std::string& ASearchPath, const std::string& ADefault);
  TkvSHXFontList(const TkvSHXFontList&) = delete;
  TkvSHXFontList& operator=(const TkvSHXFontList&) = delete;

  PkvTextStyle AddStyle(const std::string& AName, const std::string& AFontName,
                        const std::string& ABigFontName, bool AVertical, bool AUpSideDown,
                        bool ABackwards, double AObliqueAngle, double AWidth);
  // NAME=VALUE lines: a font file NAME is replaced by VALUE.
  void SetSubstFonts(const std::vector<std::string>& ASubstFonts);

  // Strokes of a text and its box (Above, Below, Left, Bottom, Right, Top) in the font's units.
  // The single-byte text is drawn when not empty, the wide text otherwise. AFontStyles is the
  // style byte of the text's font (underline draws the underscore, strike-out the overscore).
  // False when the fonts could not be had; nothing is output then.
  bool GetTextLinesByStyle(PkvTextStyle AStyle, const std::string& AText,
                           const std::u16string& ATextW, uint32_t ACodePage, uint8_t AFontStyles,
                           TkvSHXPointList& APoly, TkvFontParams& AParams);
  bool GetTextLinesByStyleName(const std::string& AStyleName, const std::string& AText,
                               const std::u16string& ATextW, uint32_t ACodePage,
                               uint8_t AFontStyles, TkvSHXPointList& APoly, TkvFontParams& AParams);
  bool GetTextLinesByFontName(const std::string& AFontName, const std::string& AText,
                              const std::u16string& ATextW, uint32_t ACodePage, uint8_t AFontStyles,
                              bool AVertical, TkvSHXPointList& APoly, TkvFontParams& AParams);
  // The text box in the font's units (Above to After).
  bool GetTextExtentByStyle(PkvTextStyle AStyle, const std::string& AText,
                            const std::u16string& ATextW, uint32_t ACodePage, uint8_t AFontStyles,
                            TkvFontParams& AParams);
  bool GetTextExtentByStyleName(const std::string& AStyleName, const std::string& AText,
                                const std::u16string& ATextW, uint32_t ACodePage,
                                uint8_t AFontStyles, TkvFontParams& AParams);
  bool GetTextExtentByFontName(const std::string& AFontName, const std::string& AText,
                               const std::u16string& ATextW, uint32_t ACodePage,
                               uint8_t AFontStyles, bool AVertical, TkvFontParams& AParams);

  // Finds a shape by name in the shape files registered by shape-file styles; a font path
  // given in AFontPath is asked first.
  bool FindShape(uint16_t& AShapeNumber, const std::string& AName, std::string& AFontPath);
  // Finds and loads the font of a style or of a font name; True for a Unicode font.
  bool ResolveStyleFonts(PkvTextStyle AStyle, const std::string& AFontName);
  TkvSHXFont* AddFont(const std::string&) { return nullptr; }
  TkvSHXFont* AddNewFont(const std::string&) { return nullptr; }

  // Position in Fonts of a font registered under a name or found by its file name, or -1.
  int FindSHXFontIndex(const std::string& AName) const;

  int GetFontCount() const { return int(FFonts.size()); }
  TkvSHXFont* GetFont(int AIndex) const;
  const std::string& GetFontName(int AIndex) const { return FFonts[size_t(AIndex)].Name; }
  int GetStyleCount() const { return int(FStyles.size()); }
  PkvTextStyle GetStyle(int AIndex) const { return FStyles[size_t(AIndex)].get(); }
  PkvTextStyle FindStyle(const std::string& AName) const;
  std::vector<std::string>& SearchPath() { return FSearchPath; }
  const std::vector<std::string>& GetSearchPath() const { return FSearchPath; }
  const std::vector<std::string>& GetMissedFonts() const { return FMissedFonts; }
  const std::string& GetDefaultFontPath() const { return FDefaultFontPath; }
  void SetDefaultFontPath(std::string APath) { FDefaultFontPath = std::move(APath); }

private:
  int FindSHXFontIndexNow(const std::string& AName) const;
  struct TFontEntry {
    std::string Name;
    std::unique_ptr<TkvSHXFont> Font;
  };
  struct TShapeFontEntry {
    std::string Name;
    TkvSHXFont* Font;
  };
  int IndexOfFont(const std::string& AName) const;
  int AddFontEntry(const std::string& AName, std::unique_ptr<TkvSHXFont> AFont);
  std::string FindInSearchPath(const std::string& AFileName);
  TkvSHXFont* StyleFont(int32_t& AIndex, const std::string& APath);
  bool GetStyleFonts(PkvTextStyle AStyle, TkvSHXFont*& APrimary, TkvSHXFont*& ABig);
  TkvSHXFont* FontByName(const std::string& AFontName);
  // Whether the name was asked for and no font could be read for it, while the folders and the
  // default font stay as they were: every text of a missing font asks again.
  bool KnownMissing(const std::string& AFontName);
  // The lookups remembered (found paths, missing fonts) hold while the folders and the default
  // font stay as they were when they were made.
  void ForgetStaleLookups();

  std::string FDefaultFontName;
  std::string FDefaultFontPath;
  std::vector<TFontEntry> FFonts;
  std::unordered_map<std::string, int> FFontIndex;  // registered name -> first position
  std::unordered_map<std::string, int> FFontByFile; // upper-cased file name -> first position
  // FindSHXFontIndex's answers by the name asked (every text run asks); emptied by a new font.
  mutable std::unordered_map<std::string, int> FFoundIndex;
  std::vector<TShapeFontEntry> FShapeFonts;
  std::vector<std::unique_ptr<TkvTextStyle>> FStyles;
  std::unordered_map<std::string, int> FStyleIndex; // upper-cased name -> first style
  std::vector<std::string> FSearchPath;
  // FindInSearchPath's answers while the search path stays as it was when they were found.
  std::unordered_map<std::string, std::string> FFoundPath;
  std::unordered_set<std::string> FMissingFonts;
  std::vector<std::string> FLookupFolders;
  std::string FLookupDefault;
  std::vector<std::string> FMissedFonts;
  std::vector<std::pair<std::string, std::string>> FSubstFonts;
};
