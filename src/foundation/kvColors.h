#pragma once
// Conversions between colour indexes, CAD colours and platform colour values, nearest-index search,
// CAD colour comparison and the text form of colours.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvRecords.h"
#include "platform/Types.h"

// Index colours without an RGB form travel as the colour sentinels of kvConsts.h
// (ColorSentinelDefault for index 7, ColorSentinelByLayer for 256, ColorSentinelByBlock for 0).

// Palette arguments take a 256-entry table; nullptr means the ACI palette.
using TkvPalette = const TColor*;

int32_t ColorIndexToRGB(int32_t Index, TkvPalette Palette = nullptr);
int32_t RGBToColorIndex(TColor Color, bool ASkipBlack = false, TkvPalette Palette = nullptr);
TColor ColorCADToColor(const TkvColorCAD& CAD, TkvPalette Palette = nullptr);
void ColorToColorCAD(TColor Color, TkvPalette Palette, TkvColorCAD& CAD);
void RGBToColorCAD(TColor Color, TkvColorCAD& CAD);
int32_t ColorCADToIndexEx(const TkvColorCAD& CAD, bool ASkipBlack, TkvPalette Palette = nullptr);
// The colour index of files (0 by block, 256 by layer, 257 by entity) as a CAD colour, and back
// (an RGB colour gives the nearest index).
TkvColorCAD IndexToColorCAD(int32_t AIndex);
int32_t ColorCADToIndex(const TkvColorCAD& CAD);
void MakeColorCAD(TkvActiveColor Active, uint32_t Value, TkvColorCAD& CAD);
bool SameColorCAD(const TkvColorCAD& A, const TkvColorCAD& B);
bool IsEqualColorCAD(const TkvColorCAD& A, const TkvColorCAD& B, TkvPalette Palette = nullptr);

void ColorToRGBBytes(TColor Color, uint8_t& R, uint8_t& G, uint8_t& B);
TColor MakeColorRGBA(uint8_t R, uint8_t G, uint8_t B, uint8_t A);
TColor SwapRedBlue(TColor Color);
void CMYKToRGBBytes(int32_t C, int32_t M, int32_t Y, int32_t K, uint8_t& R, uint8_t& G, uint8_t& B);
TColor CMYKToColor(int32_t C, int32_t M, int32_t Y, int32_t K);
TColor GetShadedGray(TColor Color);

// Text forms: RRGGBB in hexadecimal after a prefix, and "kind;colour;album" for CAD colours.
void ColorToHexStr(TColor Color, std::string_view Prefix, std::string& S);
void ColorCADToStr(const TkvColorCAD& CAD, std::string& S);
TColor StrToColorValue(std::string_view Text, char Prefix);
// Raises EConvertError when the kind is not a number.
void StrToColorCAD(std::string_view Text, TkvColorCAD& CAD);
