/*
 * Walks the dimension variables through whatever IO policy it is given, so one sequence of calls
 * serves each policy. Variables are split between the document's style and the extras, and both
 * are passed by reference. Runs of fields that keep their inner order across versions are local
 * lambdas; the R13-R14 layout and the layout from R2000 on then call them in different places,
 * with the version's own fields between. The order of the calls is the file format: moving one
 * shifts every later bit.
 */
#pragma once
// The dimension variables as both the DWG header and a DIMSTYLE entry carry them, described once
// in bit order (policies: formats/dwg/DWGRecordIO.h). Each field has its DXF name and two group
// codes: the header's, then the entry's. The two records differ only in
//   - the handles of the variables (text style, arrow blocks, line types): the header has them
//     among the variables, where AHandles is called; an entry in its handle stream;
//   - DIMTFILLCLR (R2007+): a whole colour in the header, the fixed part of a true colour in an
//     entry.
#include "formats/dwg/DWGDimVarExtras.h"
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvHeadVars.h"

// Chooses the group codes and the form of DIMTFILLCLR, but not the handles: those depend on the
// callable passed in, which DescribeDimStyle leaves empty.
enum class TdwgDimContext { Header, Entry };

// AHandles takes no arguments and is called exactly once on either path, though at different
// places. Variables that a version lacks are not touched, so D and X should hold their defaults
// beforehand.
template <class IO, class THandles>
void DescribeDimVars(IO& io, TkvDimStyle& D, TdwgDimStyleExtras& X, TdwgDimContext AContext,
                     THandles AHandles) {
  const bool Entry = AContext == TdwgDimContext::Entry;
  // Picks the group code by record: C(40, 41) gives 40 for the header and 41 for an entry.
  auto C = [Entry](int16_t AHeader, int16_t AEntry) { return Entry ? AEntry : AHeader; };
  auto Flags = [&] {
    io.B("DIMTOL", C(70, 71), X.DimTol);
    io.B("DIMLIM", C(70, 72), X.DimLim);
    io.B("DIMTIH", C(70, 73), D.Tih);
    io.B("DIMTOH", C(70, 74), D.Toh);
    io.B("DIMSE1", C(70, 75), D.SE1);
    io.B("DIMSE2", C(70, 76), D.SE2);
  };
  // R13-R14 puts Text straight after these; from R2000 the flags and zero-suppression fields come
  // between, hence two lambdas.
  auto Sizes = [&] {
    io.BD("DIMSCALE", C(40, 40), D.Scale);
    io.BD("DIMASZ", C(40, 41), D.Asz);
    io.BD("DIMEXO", C(40, 42), D.Exo);
    io.BD("DIMDLI", C(40, 43), X.DimDLI);
    io.BD("DIMEXE", C(40, 44), D.Exe);
    io.BD("DIMRND", C(40, 45), X.DimRnd);
    io.BD("DIMDLE", C(40, 46), X.DimDLE);
    io.BD("DIMTP", C(40, 47), X.DimTP);
    io.BD("DIMTM", C(40, 48), X.DimTM);
  };
  auto Text = [&] {
    io.BD("DIMTXT", C(40, 140), D.Txt);
    io.BD("DIMCEN", C(40, 141), D.Cen);
    io.BD("DIMTSZ", C(40, 142), X.DimTSz);
    io.BD("DIMALTF", C(40, 143), D.AltF);
    io.BD("DIMLFAC", C(40, 144), D.LFac);
    io.BD("DIMTVP", C(40, 145), X.DimTVP);
    io.BD("DIMTFAC", C(40, 146), X.DimTFac);
    io.BD("DIMGAP", C(40, 147), D.Gap);
  };
  auto Arrows = [&] {
    io.B("DIMTOFL", C(70, 172), X.DimToFL);
    io.B("DIMSAH", C(70, 173), D.Sah);
    io.B("DIMTIX", C(70, 174), D.Tix);
    io.B("DIMSOXD", C(70, 175), X.DimSoxD);
  };
  auto Colors = [&] {
    io.CMC("DIMCLRD", C(70, 176), D.ClrD);
    io.CMC("DIMCLRE", C(70, 177), D.ClrE);
    io.CMC("DIMCLRT", C(70, 178), D.ClrT);
  };
  auto Decimals = [&] {
    io.BS("DIMDEC", C(70, 271), D.Dec);
    io.BS("DIMTDEC", C(70, 272), X.DimTDec);
    io.BS("DIMALTU", C(70, 273), X.DimAltU);
    io.BS("DIMALTTD", C(70, 274), X.DimAltTD);
  };
  auto Texts = [&] {
    io.T("DIMPOST", C(1, 3), D.Post);
    io.T("DIMAPOST", C(1, 4), D.APost);
  };
  // The older layout is complete in itself and returns. Many small integers take one byte (RC)
  // here but a BS from R2000 on, such as DIMZIN and DIMTAD, so these lines can't be shared. DIMFIT
  // and DIMUNIT occur only here.
  if (io.Until(acR14)) {
    Flags();
    io.B("DIMALT", C(70, 170), D.Alt);
    Arrows();
    io.RC("DIMALTD", C(70, 171), X.DimAltD);
    io.RC("DIMZIN", C(70, 78), X.DimZin);
    io.B("DIMSD1", C(70, 281), D.SD1);
    io.B("DIMSD2", C(70, 282), D.SD2);
    io.RC("DIMTOLJ", C(70, 283), X.DimTolJ);
    io.RC("DIMJUST", C(70, 280), X.DimJust);
    io.RC("DIMFIT", C(70, 287), X.DimFit);
    io.B("DIMUPT", C(70, 288), X.DimUpt);
    io.RC("DIMTZIN", C(70, 284), X.DimTZin);
    io.RC("DIMALTZ", C(70, 285), X.DimAltZ);
    io.RC("DIMALTTZ", C(70, 286), X.DimAltTZ);
    io.RC("DIMTAD", C(70, 77), D.Tad);
    io.BS("DIMUNIT", C(70, 270), X.DimUnit);
    io.BS("DIMAUNIT", C(70, 275), X.DimAUnit);
    Decimals();
    AHandles();
    Sizes();
    Text();
    Texts();
    // Only this layout fills BlkNames; later ones leave the three names as they were.
    io.T("DIMBLK", C(1, 5), X.BlkNames[0]);
    io.T("DIMBLK1", C(1, 6), X.BlkNames[1]);
    io.T("DIMBLK2", C(1, 7), X.BlkNames[2]);
    Colors();
    return;
  }
  Texts();
  Sizes();
  if (io.From(acR2007)) {
    io.BD("DIMFXL", C(40, 49), X.DimFXL);
    io.BD("DIMJOGANG", C(40, 50), X.DimJogAng);
    io.BS("DIMTFILL", C(70, 69), X.DimTFill);
    // The two forms use different members: an entry leaves DimTFillClr alone, the header leaves
    // the index, RGB value and flags alone. The caller must take the one that fits its context.
    if (Entry) {
      io.BS("DIMTFILLCLR", 70, X.DimTFillIndex);
      io.BL("", 0, X.DimTFillRGB);
      io.RC("", 0, X.DimTFillFlags);
    } else {
      io.CMC("DIMTFILLCLR", 70, X.DimTFillClr);
    }
  }
  Flags();
  io.BS("DIMTAD", C(70, 77), D.Tad);
  io.BS("DIMZIN", C(70, 78), X.DimZin);
  io.BS("DIMAZIN", C(70, 79), X.DimAZin);
  if (io.From(acR2007)) io.BS("DIMARCSYM", C(70, 90), X.DimArcSym);
  Text();
  io.BD("DIMALTRND", C(40, 148), X.DimAltRnd);
  io.B("DIMALT", C(70, 170), D.Alt);
  io.BS("DIMALTD", C(70, 171), X.DimAltD);
  Arrows();
  Colors();
  io.BS("DIMADEC", C(70, 179), X.DimADec);
  Decimals();
  // Follows the decimals here but precedes them in R13-R14, so it stays outside the lambda.
  io.BS("DIMAUNIT", C(70, 275), X.DimAUnit);
  io.BS("DIMFRAC", C(70, 276), X.DimFrac);
  io.BS("DIMLUNIT", C(70, 277), X.DimLUnit);
  io.BS("DIMDSEP", C(70, 278), X.DimDSep);
  io.BS("DIMTMOVE", C(70, 279), X.DimTMove);
  io.BS("DIMJUST", C(70, 280), X.DimJust);
  io.B("DIMSD1", C(70, 281), D.SD1);
  io.B("DIMSD2", C(70, 282), D.SD2);
  io.BS("DIMTOLJ", C(70, 283), X.DimTolJ);
  io.BS("DIMTZIN", C(70, 284), X.DimTZin);
  io.BS("DIMALTZ", C(70, 285), X.DimAltZ);
  io.BS("DIMALTTZ", C(70, 286), X.DimAltTZ);
  io.B("DIMUPT", C(70, 288), X.DimUpt);
  io.BS("DIMATFIT", C(70, 289), X.DimATFit);
  if (io.From(acR2007)) io.B("DIMFXLON", C(290, 290), X.DimFXLOn);
  // In an entry the last four pass group code 0; only DIMTXTDIRECTION has a code there, 295.
  if (io.From(acR2010)) {
    io.B("DIMTXTDIRECTION", C(290, 295), X.DimTxtDirection);
    io.BD("DIMALTMZF", C(40, 0), X.DimAltMZF);
    io.T("DIMALTMZS", C(6, 0), X.DimAltMZS);
    io.BD("DIMMZF", C(40, 0), X.DimMZF);
    io.T("DIMMZS", C(6, 0), X.DimMZS);
  }
  // The line weights come after the handles, so a header's AHandles must consume exactly its own
  // handles or both weights are misread.
  AHandles();
  io.LW("DIMLWD", C(70, 371), D.LwD);
  io.LW("DIMLWE", C(70, 372), D.LwE);
}
