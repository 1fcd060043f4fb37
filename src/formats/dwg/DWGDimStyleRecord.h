#pragma once
// The variables of a DIMSTYLE table entry of a DWG file, described once in bit order (policies:
// formats/dwg/DWGRecordIO.h). The entry's name and flags come before them, the flag bit after
// them and the handles (text style, arrow blocks) in the handle stream: they stay with the
// caller, as does what the reader applies to the style.
#include <array>
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvHeadVars.h"

// The variables the document's styles have no place for; the defaults are what the writer
// writes.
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
  // DIMTFILLCLR: index, RGB value and flags.
  int16_t DimTFillIndex = 0;
  int32_t DimTFillRGB = 0;
  uint8_t DimTFillFlags = 0;
  std::string DimAltMZS;
  std::string DimMZS;
  // R13-R14 name the arrow blocks.
  std::array<std::string, 3> BlkNames;
  friend bool operator==(const TdwgDimStyleExtras&, const TdwgDimStyleExtras&) = default;
};

template <class IO> void DescribeDimStyle(IO& io, TkvDimStyle& D, TdwgDimStyleExtras& X) {
  auto Flags = [&] {
    io.B("DIMTOL", 71, X.DimTol);
    io.B("DIMLIM", 72, X.DimLim);
    io.B("DIMTIH", 73, D.Tih);
    io.B("DIMTOH", 74, D.Toh);
    io.B("DIMSE1", 75, D.SE1);
    io.B("DIMSE2", 76, D.SE2);
  };
  auto Sizes = [&] {
    io.BD("DIMSCALE", 40, D.Scale);
    io.BD("DIMASZ", 41, D.Asz);
    io.BD("DIMEXO", 42, D.Exo);
    io.BD("DIMDLI", 43, X.DimDLI);
    io.BD("DIMEXE", 44, D.Exe);
    io.BD("DIMRND", 45, X.DimRnd);
    io.BD("DIMDLE", 46, X.DimDLE);
    io.BD("DIMTP", 47, X.DimTP);
    io.BD("DIMTM", 48, X.DimTM);
  };
  auto Text = [&] {
    io.BD("DIMTXT", 140, D.Txt);
    io.BD("DIMCEN", 141, D.Cen);
    io.BD("DIMTSZ", 142, X.DimTSz);
    io.BD("DIMALTF", 143, D.AltF);
    io.BD("DIMLFAC", 144, D.LFac);
    io.BD("DIMTVP", 145, X.DimTVP);
    io.BD("DIMTFAC", 146, X.DimTFac);
    io.BD("DIMGAP", 147, D.Gap);
  };
  auto Arrows = [&] {
    io.B("DIMTOFL", 172, X.DimToFL);
    io.B("DIMSAH", 173, D.Sah);
    io.B("DIMTIX", 174, D.Tix);
    io.B("DIMSOXD", 175, X.DimSoxD);
  };
  auto Colors = [&] {
    io.CMC("DIMCLRD", 176, D.ClrD);
    io.CMC("DIMCLRE", 177, D.ClrE);
    io.CMC("DIMCLRT", 178, D.ClrT);
  };
  auto Decimals = [&] {
    io.BS("DIMDEC", 271, D.Dec);
    io.BS("DIMTDEC", 272, X.DimTDec);
    io.BS("DIMALTU", 273, X.DimAltU);
    io.BS("DIMALTTD", 274, X.DimAltTD);
  };
  if (io.Until(acR14)) {
    Flags();
    io.B("DIMALT", 170, D.Alt);
    Arrows();
    io.RC("DIMALTD", 171, X.DimAltD);
    io.RC("DIMZIN", 78, X.DimZin);
    io.B("DIMSD1", 281, D.SD1);
    io.B("DIMSD2", 282, D.SD2);
    io.RC("DIMTOLJ", 283, X.DimTolJ);
    io.RC("DIMJUST", 280, X.DimJust);
    io.RC("DIMFIT", 287, X.DimFit);
    io.B("DIMUPT", 288, X.DimUpt);
    io.RC("DIMTZIN", 284, X.DimTZin);
    io.RC("DIMALTZ", 285, X.DimAltZ);
    io.RC("DIMALTTZ", 286, X.DimAltTZ);
    io.RC("DIMTAD", 77, D.Tad);
    io.BS("DIMUNIT", 270, X.DimUnit);
    io.BS("DIMAUNIT", 275, X.DimAUnit);
    Decimals();
    Sizes();
    Text();
    io.T("DIMPOST", 3, D.Post);
    io.T("DIMAPOST", 4, D.APost);
    io.T("DIMBLK", 5, X.BlkNames[0]);
    io.T("DIMBLK1", 6, X.BlkNames[1]);
    io.T("DIMBLK2", 7, X.BlkNames[2]);
    Colors();
    return;
  }
  io.T("DIMPOST", 3, D.Post);
  io.T("DIMAPOST", 4, D.APost);
  Sizes();
  if (io.From(acR2007)) {
    io.BD("DIMFXL", 49, X.DimFXL);
    io.BD("DIMJOGANG", 50, X.DimJogAng);
    io.BS("DIMTFILL", 69, X.DimTFill);
    io.BS("DIMTFILLCLR", 70, X.DimTFillIndex);
    io.BL("", 0, X.DimTFillRGB);
    io.RC("", 0, X.DimTFillFlags);
  }
  Flags();
  io.BS("DIMTAD", 77, D.Tad);
  io.BS("DIMZIN", 78, X.DimZin);
  io.BS("DIMAZIN", 79, X.DimAZin);
  if (io.From(acR2007)) io.BS("DIMARCSYM", 90, X.DimArcSym);
  Text();
  io.BD("DIMALTRND", 148, X.DimAltRnd);
  io.B("DIMALT", 170, D.Alt);
  io.BS("DIMALTD", 171, X.DimAltD);
  Arrows();
  Colors();
  io.BS("DIMADEC", 179, X.DimADec);
  Decimals();
  io.BS("DIMAUNIT", 275, X.DimAUnit);
  io.BS("DIMFRAC", 276, X.DimFrac);
  io.BS("DIMLUNIT", 277, X.DimLUnit);
  io.BS("DIMDSEP", 278, X.DimDSep);
  io.BS("DIMTMOVE", 279, X.DimTMove);
  io.BS("DIMJUST", 280, X.DimJust);
  io.B("DIMSD1", 281, D.SD1);
  io.B("DIMSD2", 282, D.SD2);
  io.BS("DIMTOLJ", 283, X.DimTolJ);
  io.BS("DIMTZIN", 284, X.DimTZin);
  io.BS("DIMALTZ", 285, X.DimAltZ);
  io.BS("DIMALTTZ", 286, X.DimAltTZ);
  io.B("DIMUPT", 288, X.DimUpt);
  io.BS("DIMATFIT", 289, X.DimATFit);
  if (io.From(acR2007)) io.B("DIMFXLON", 290, X.DimFXLOn);
  if (io.From(acR2010)) {
    io.B("DIMTXTDIRECTION", 295, X.DimTxtDirection);
    io.BD("DIMALTMZF", 0, X.DimAltMZF);
    io.T("DIMALTMZS", 0, X.DimAltMZS);
    io.BD("DIMMZF", 0, X.DimMZF);
    io.T("DIMMZS", 0, X.DimMZS);
  }
  io.LW("DIMLWD", 371, D.LwD);
  io.LW("DIMLWE", 372, D.LwE);
}
