#pragma once
// Small routines shared by the DWG and DXF readers and writers, the plot settings, the raster
// entities and the save command: code-page indexes, version strings, CRC-16, handle references,
// Julian dates, lineweights, arrow names, paper formats, raster tiling and export format codes.
#include "foundation/kvConsts.h"
#include "platform/Bitmap.h" // TPixelFormat

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- DWG and DXF
// ----------------------------------------------------------------------------------

// The code page of a DWG code-page index 0..60; ADefault for any other index.
int32_t DWGCodePageIndexToCP(int32_t AIndex, int32_t ADefault);
// The first index holding the code page, 0 when none; with AUseSystem, 0 stands for the system
// code page and an unknown code page falls back to the system page's index.
int32_t CPToDWGCodePageIndex(int32_t ACodePage, bool AUseSystem);
// The "$DWGCODEPAGE" name; 0 stands for the system code page; "ANSI_" + number when no name.
std::string GetDWGCodePageName(int32_t ACodePage);
// The default ANSI code page of a locale: the system's here (the locale is not consulted).
int32_t GetLocaleAnsiCodePage(uint32_t ALocale = 0);
// "AC1004" .. "AC1027" (R11 and R12 both "AC1009").
std::string DWGVersionToStr(TkvDWGVersion AVersion);
// CRC-16/ARC continued from ASeed (no final XOR).
uint16_t CalcCRC16(const void* AData, uint16_t ASeed, size_t ALength);
void MakeDWGHandle(uint8_t ACode, TkvDWGHandle& AH, uint64_t AHandle);
// The offset form of a handle reference: codes 6 (+1), 8 (-1), 12 (smaller) and 10 (larger).
void MakeRelativeDWGHandle(TkvDWGHandle& AH, uint64_t AHandle, uint64_t AReference);
// The Julian day number of the timestamp's date and the milliseconds since its midnight.
// ADateTime counts days since 1899-12-30 (the fraction is the time of day).
void DateTimeToJulian(double ADateTime, int32_t& ADay, int32_t& AMilliseconds);
void BytesToBits64(uint32_t AN, TkvInt64& ABits);
constexpr bool ByteToBool(uint8_t B) {
  return B != 0;
}
// The first occurrence of APattern in the first ACount bytes, with AOffset its position; nullptr
// (AOffset 0) when none, or when a first byte lies too close to the end for the whole pattern.
const uint8_t* FindBytePattern(const uint8_t* ABuffer, const uint8_t* APattern, size_t ACount,
                               size_t APatternLength, size_t& AOffset);
// Binary ACIS data: longer than "ACIS BinaryFile" and starting with it.
bool IsACISBinary(const void* ABuffer, size_t ALength);
TkvPlotLayoutFlags IntToPlotLayoutFlags(int32_t AN);
int32_t PlotLayoutFlagsToInt(TkvPlotLayoutFlags AFlags);

// The 24 standard lineweights in hundredths of a millimetre; the index is the DWG index.
extern const std::array<int32_t, 24> LineWeights;
// -3, -2, -1 give themselves, a standard lineweight Value / 100; False for anything else.
bool LineWeightToMM(int32_t AValue, double& AMM);
// A lineweight as files keep it (hundredths of a millimetre) in millimetres; values <= 0 (-1 by
// layer, -2 by block, -3 default) stay as they are. Its inverse is MMToLineWeight.
double HundredthsToMillimetres(double AValue);
// The largest standard lineweight not above the width (in millimetres); widths <= 0 are only
// rounded.
int32_t MMToLineWeight(double AWidth);
// The width of a DWG lineweight index: 0 to 23 the standard lineweights, 30 by block (-2), 31
// default (-3), any other index by layer (-1). Its inverse is LineWeightToDWGIndex.
double DWGIndexToLineWeight(int32_t AIndex);
// The DWG index of a width; widths <= 0 give 29 (by layer; also for 0), 30 (by block), 31
// (default).
int32_t LineWeightToDWGIndex(double AWidth);
// The arrow kind of a block name ("dot" and "_DOT" give 3); ADefault for an empty name, 19
// (user arrow) for a name not in the list.
int32_t GetArrowTypeByName(std::string_view AName, int32_t ADefault);
std::string GetArrowBlockName(int32_t AKind);

// ---- plot and screen
// --------------------------------------------------------------------------------

// The paper for a drawing box: "A4", 210 x 297 mm, margins 3.2 mm (when AMargins is given).
void GetPaperFormatBySize(const TFRect& ARect, std::string& AName, TF2DRect* AMargins,
                          TF2DPoint& ASize);
// The custom plot scale (1, drawing units per paper unit) that fits the box on the paper.
void CalcPlotWindowArea(const TFRect& ARect, const TF2DRect& AMargins, const TF2DPoint& APaperSize,
                        bool ARotated, bool AMillimetres, TF2DPoint& AScale);
// The screen is a fixed 1920 x 1080 pixel display at 96 pixels per inch, 32 bits per pixel.
int32_t GetScreenDeviceCaps(int32_t AIndex);
double GetScreenMMPerPixel();
void GetScreenResolution(TPoint& ASize);

// ---- rasters
// ------------------------------------------------------------------------------------------

constexpr int64_t cMaxTileBytes = 7340032; // 0x700000
// Cuts a raster into tiles of under cMaxTileBytes: columns 0..ALastTile.X and rows
// 0..ALastTile.Y of ATileSize pixels, the last ones possibly narrower. 64-bit arithmetic.
void CalcImageTiles(int32_t AWidth, int32_t AHeight, TPixelFormat APixelFormat, TPoint& ATileSize,
                    TPoint& ALastTile);
// Bits per pixel as these routines count them (pfDevice 24, pfCustom 0).
int32_t PixelFormatBitsForTiles(TPixelFormat AFormat);
// True when the size that the enhanced metafile's header records is below cMaxTileBytes; False
// for data too short to hold a header.
bool IsMetafileSizeAllowed(const uint8_t* AData, size_t ALength);
TPixelFormat BitsToPixelFormat(int32_t ABits);

// ---- save command
// -----------------------------------------------------------------------------------

// The export format code of an extension with its dot (any case); 0 when unknown.
int32_t GetFormatCodeByExt(std::string_view AExt);
// The first extension (in sorted order) with the code; "" when none.
std::string GetExtByFormatCode(int32_t ACode);

// One entry of an open-dialog filter: its description and its extensions with their dots, sorted
// ignoring case without duplicates; Positions holds each extension's place in the pattern list.
struct TkvFilterItem {
  std::string Description;
  std::vector<std::string> Exts;
  std::vector<int32_t> Positions;
};
// "Drawings|*.dxf;*.dwg|All files|*.*" gives two entries.
void ParseFilterToExtLists(std::string_view AFilter, std::vector<TkvFilterItem>& AItems);
// The 1-based number of the last entry listing AExt, 0 when none.
int32_t IndexOfExtInFilter(const std::vector<TkvFilterItem>& AItems, std::string_view AExt);
