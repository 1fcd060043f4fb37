#pragma once
// Texts drawn and measured through a primary SHX font and, optionally, a big font.
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/SHXFont.h"

struct TkvFontParams;

// Bits of the text font's style byte that the SHX services read.
constexpr uint8_t kSHXStyleUnderline = 0x04; // draws the underscore
constexpr uint8_t kSHXStyleStrikeOut = 0x08; // draws the overscore

struct TkvSHXCode {
  TkvSHXFont* Font; // the font the code is drawn from
  uint32_t Code;
  bool Big; // a big-font code
};

// The big font takes part when it is given and not an extended big font.
bool SHXBigFontTakesPart(const TkvSHXFont* ABig);
// Characters that the code page gives as a lead byte of the big font become lead x 256 + trail.
std::u16string ConvertToBigFontText(const TkvSHXFont* APrimary, const TkvSHXFont* ABig,
                                    const std::u16string& AWideText, uint32_t ACodePage);
// The (font, code) pairs of a text; the single-byte text is used when not empty.
std::vector<TkvSHXCode> BuildSHXCodeText(TkvSHXFont* APrimary, TkvSHXFont* ABig,
                                         const std::string& AText, const std::u16string& AWideText,
                                         bool& AHasBigCodes);
bool HasBigFontCodes(TkvSHXFont* APrimary, TkvSHXFont* ABig, const std::string& AText,
                     const std::u16string& AWideText);
// Draws the text from (0, 0); AX, AY receive where the pen ended. Answers whether a big-font
// character was drawn.
bool BuildSHXStrokes(TkvSHXFont* APrimary, TkvSHXFont* ABig, const std::string& AText,
                     const std::u16string& AWideText, TkvSHXPointList& APoly, double& AX,
                     double& AY, uint8_t AFontStyles, bool AVertical);
void GetSHXAboveBelow(const TkvSHXFont* APrimary, const TkvSHXFont* ABig, bool ADrewBig,
                      double& AAbove, double& ABelow);
// The text box in the font's units: all of Above to After.
void MeasureSHXText(TkvSHXFont* APrimary, TkvSHXFont* ABig, const std::string& AText,
                    const std::u16string& AWideText, uint8_t AFontStyles, bool AVertical,
                    TkvFontParams& AParams);
