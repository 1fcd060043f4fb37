#pragma once
// The dimension variables that the document's styles have no place for, as the DWG header and
// the DIMSTYLE entries carry them.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/kvRecords.h"

// The defaults are what the writer writes in a DIMSTYLE entry; HeaderDimVarExtras gives the
// header's.
struct TdwgDimStyleExtras {
  bool DimTol = false;
  bool DimLim = false;
  bool DimToFL = false;
  bool DimSoxD = false;
  bool DimUpt = false;
  int16_t DimAltD = 2;
  int16_t DimZin = 0;
  int16_t DimAZin = 0;
  int16_t DimTolJ = 1;
  int16_t DimJust = 0;
  int16_t DimFit = 0;
  int16_t DimTZin = 0;
  int16_t DimAltZ = 0;
  int16_t DimAltTZ = 0;
  int16_t DimUnit = 0;
  int16_t DimAUnit = 0;
  int16_t DimTDec = 4;
  int16_t DimAltU = 2;
  int16_t DimAltTD = 2;
  int16_t DimADec = 0;
  int16_t DimFrac = 0;
  int16_t DimLUnit = 2;
  int16_t DimDSep = 46;
  int16_t DimTMove = 0;
  int16_t DimATFit = 3;
  int16_t DimTFill = 0;
  int16_t DimArcSym = 0;
  double DimDLI = 0.38;
  double DimRnd = 0;
  double DimDLE = 0;
  double DimTP = 0;
  double DimTM = 0;
  double DimFXL = 0;
  double DimJogAng = 0;
  double DimTSz = 0;
  double DimTVP = 0;
  double DimTFac = 1;
  double DimAltRnd = 0;
  double DimAltMZF = 0;
  double DimMZF = 0;
  bool DimFXLOn = false;
  bool DimTxtDirection = false;
  // DIMTFILLCLR: the header has a whole colour, an entry only the fixed part of a true colour
  // (index, RGB value and flags).
  TkvColorCAD DimTFillClr;
  int16_t DimTFillIndex = 0;
  int32_t DimTFillRGB = 0;
  uint8_t DimTFillFlags = 0;
  std::string DimAltMZS;
  std::string DimMZS;
  // R13-R14 name the arrow blocks: DIMBLK, DIMBLK1, DIMBLK2.
  std::array<std::string, 3> BlkNames;
  friend bool operator==(const TdwgDimStyleExtras&, const TdwgDimStyleExtras&) = default;
};

// The header's defaults: metric.
inline TdwgDimStyleExtras HeaderDimVarExtras() {
  TdwgDimStyleExtras X;
  X.DimToFL = true;
  X.DimAltD = 3;
  X.DimZin = 8;
  X.DimTolJ = 0;
  X.DimTZin = 8;
  X.DimTDec = 2;
  X.DimAltTD = 3;
  X.DimDSep = 44;
  X.DimDLI = 3.75;
  return X;
}

// DIMDSEP holds a character code; anything but a printable character leaves the separator as it
// was.
constexpr bool IsDecimalSeparator(int16_t ACode) {
  return ACode > 32 && ACode < 127;
}
