/*
 * Lays out the header section as a sequence of typed calls on an IO policy, so one description
 * serves both the reader and the writer. DescribeHeader splits the values over three targets: H
 * for what the document keeps, X for variables it has no place for, R for handles. DescribeSpace
 * runs twice within it, and the dimension variables are delegated to DescribeDimVars. The order of
 * the calls is the format itself: fields carry no positions, so one that is added, dropped or
 * tested against the wrong release shifts everything after it. DescribeHeaderSize covers the size
 * ahead of the variables and DescribeHeaderTail the values behind them.
 */
#pragma once
// The header variables section of a DWG file, described once in bit order (the policies are
// those of formats/dwg/DWGRecordIO.h). What happens before the fields are written or after they
// are read (names of the handles, the document's extents and layout) stays with the caller.
#include <string_view>

#include "formats/dwg/DWGDimVarsRecord.h"
#include "formats/dwg/DWGHeaderExtras.h"
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsEnums.h"
#include "foundation/kvHeadVars.h"

namespace dwgheader {

// Lets one DescribeSpace serve both spaces, which differ in their variable names alone. The tables
// below fill it by position, so reordering the members means reordering both tables.
struct TSpaceNames {
  std::string_view InsBase, ExtMin, ExtMax, LimMin, LimMax, Elevation, UCSOrg, UCSXDir, UCSYDir,
      UCSName, UCSOrthoRef, UCSOrthoView, UCSBase;
  std::string_view Origins[6];
};

inline constexpr TSpaceNames cPaperNames{
    "PINSBASE",
    "PEXTMIN",
    "PEXTMAX",
    "PLIMMIN",
    "PLIMMAX",
    "PELEVATION",
    "PUCSORG",
    "PUCSXDIR",
    "PUCSYDIR",
    "PUCSNAME",
    "PUCSORTHOREF",
    "PUCSORTHOVIEW",
    "PUCSBASE",
    {"PUCSORGTOP", "PUCSORGBOTTOM", "PUCSORGLEFT", "PUCSORGRIGHT", "PUCSORGFRONT", "PUCSORGBACK"}};
inline constexpr TSpaceNames cModelNames{
    "INSBASE",
    "EXTMIN",
    "EXTMAX",
    "LIMMIN",
    "LIMMAX",
    "ELEVATION",
    "UCSORG",
    "UCSXDIR",
    "UCSYDIR",
    "UCSNAME",
    "UCSORTHOREF",
    "UCSORTHOVIEW",
    "UCSBASE",
    {"UCSORGTOP", "UCSORGBOTTOM", "UCSORGLEFT", "UCSORGRIGHT", "UCSORGFRONT", "UCSORGBACK"}};

// N supplies the names and S the storage; the order and the types are the same for both spaces.
// The limits are RD2, unlike the BD3 extents before them.
template <class IO> void DescribeSpace(IO& io, const TSpaceNames& N, TdwgSpaceVars& S) {
  io.BD3(N.InsBase, 10, S.InsBase);
  io.BD3(N.ExtMin, 10, S.ExtMin);
  io.BD3(N.ExtMax, 10, S.ExtMax);
  io.RD2(N.LimMin, 10, S.LimMin);
  io.RD2(N.LimMax, 10, S.LimMax);
  io.BD(N.Elevation, 40, S.Elevation);
  io.BD3(N.UCSOrg, 10, S.UCSOrg);
  io.BD3(N.UCSXDir, 10, S.UCSXDir);
  io.BD3(N.UCSYDir, 10, S.UCSYDir);
  io.H(N.UCSName, 2, S.UCSName, 5);
  // Up to R14 a space ends with UCSNAME. The members below are then not touched and keep the
  // values they had.
  if (io.From(acR2000)) {
    io.H(N.UCSOrthoRef, 2, S.UCSOrthoRef, 5);
    io.BS(N.UCSOrthoView, 70, S.UCSOrthoView);
    io.H(N.UCSBase, 2, S.UCSBase, 5);
    // The index pairs a name with its point, so N.Origins and S.Origins must keep the same order:
    // top, bottom, left, right, front, back.
    for (int I = 0; I < 6; ++I)
      io.BD3(N.Origins[I], 10, S.Origins[I]);
  }
}

} // namespace dwgheader

// The variables up to the line types BYLAYER, BYBLOCK and CONTINUOUS, where the reader stops.
template <class IO>
void DescribeHeader(IO& io, TkvHeadVarStruct& H, TdwgHeaderExtras& X, TdwgHeaderHandles& R) {
  // A reference, so that DescribeDimVars below works on the document's own dimension properties
  // and not on a copy.
  TkvDimStyle& D = H.DimProps;
  if (io.From(acR2013)) io.BLL("REQUIREDVERSIONS", 160, X.RequiredVersions);
  // Values with no variable name go under an empty name and group code 0. They are kept in X so
  // that a drawing read from a DWG file can be written with the same values.
  for (double& V : X.Unknown4BD)
    io.BD("", 0, V);
  for (std::string& V : X.Unknown4T)
    io.T("", 0, V);
  for (int32_t& V : X.Unknown2BL)
    io.BL("", 0, V);
  // Until includes the release it names. R14 therefore has this BS and the handle after it, R2000
  // the handle alone, and R2004 neither.
  if (io.Until(acR14)) io.BS("", 0, X.UnknownBS);
  if (io.Until(acR2000)) io.H("", 0, R.VPEntHeader, 5);
  io.B("DIMASO", 70, X.DimAso);
  io.B("DIMSHO", 70, X.DimSho);
  if (io.Until(acR14)) io.B("DIMSAV", 0, X.DimSav);
  io.B("PLINEGEN", 70, X.PLineGen);
  io.B("ORTHOMODE", 70, X.OrthoMode);
  io.B("REGENMODE", 70, X.RegenMode);
  io.B("FILLMODE", 70, X.FillMode);
  io.B("QTEXTMODE", 70, X.QTextMode);
  io.B("PSLTSCALE", 70, X.PSLTScale);
  io.B("LIMCHECK", 70, X.LimCheck);
  if (io.Until(acR14)) io.B("BLIPMODE", 70, X.BlipMode);
  if (io.From(acR2004)) io.B("", 0, X.UnknownBit);
  io.B("USRTIMER", 70, X.UsrTimer);
  io.B("SKPOLY", 70, X.SkPoly);
  io.B("ANGDIR", 70, X.AngDir);
  io.B("SPLFRAME", 70, X.SplFrame);
  // From R2000 on these two are skipped, as are the other variables tested with Until(acR14), and
  // X keeps its defaults for them.
  if (io.Until(acR14)) {
    io.B("ATTREQ", 70, X.AttReq);
    io.B("ATTDIA", 70, X.AttDia);
  }
  io.B("MIRRTEXT", 70, X.MirrText);
  io.B("WORLDVIEW", 70, X.WorldView);
  if (io.Until(acR14)) io.B("WIREFRAME", 0, X.WireFrame);
  // Goes to H, not X, because the document itself keeps it; the same holds for the other H members
  // scattered through this sequence.
  io.B("TILEMODE", 70, H.TileMode);
  io.B("PLIMCHECK", 70, X.PLimCheck);
  io.B("VISRETAIN", 70, X.VisRetain);
  if (io.Until(acR14)) io.B("DELOBJ", 70, X.DelObj);
  io.B("DISPSILH", 70, X.DispSilh);
  io.B("PELLIPSE", 70, X.PEllipse);
  io.BS("PROXYGRAPHICS", 70, X.ProxyGraphics);
  if (io.Until(acR14)) io.BS("DRAGMODE", 70, X.DragMode);
  io.BS("TREEDEPTH", 70, X.TreeDepth);
  io.BS("LUNITS", 70, X.LUnits);
  io.BS("LUPREC", 70, X.LUPrec);
  io.BS("AUNITS", 70, X.AUnits);
  io.BS("AUPREC", 70, X.AUPrec);
  if (io.Until(acR14)) io.BS("OSMODE", 70, X.OSMode);
  io.BS("ATTMODE", 70, H.AttMode);
  if (io.Until(acR14)) io.BS("COORDS", 70, X.Coords);
  io.BS("PDMODE", 70, H.PointDisplayMode);
  if (io.Until(acR14)) io.BS("PICKSTYLE", 70, X.PickStyle);
  if (io.From(acR2004))
    for (int32_t& V : X.Unknown3BL)
      io.BL("", 0, V);
  // The names, the loop bound and the size of X.UserI must agree at five.
  static constexpr std::string_view UserI[] = {"USERI1", "USERI2", "USERI3", "USERI4", "USERI5"};
  for (int I = 0; I < 5; ++I)
    io.BS(UserI[I], 70, X.UserI[size_t(I)]);
  io.BS("SPLINESEGS", 70, X.SplineSegs);
  io.BS("SURFU", 70, X.SurfU);
  io.BS("SURFV", 70, X.SurfV);
  io.BS("SURFTYPE", 70, X.SurfType);
  io.BS("SURFTAB1", 70, X.SurfTab1);
  io.BS("SURFTAB2", 70, X.SurfTab2);
  io.BS("SPLINETYPE", 70, X.SplineType);
  io.BS("SHADEDGE", 70, X.ShadEdge);
  io.BS("SHADEDIF", 70, X.ShadeDif);
  io.BS("UNITMODE", 70, X.UnitMode);
  io.BS("MAXACTVP", 70, X.MaxActVP);
  io.BS("ISOLINES", 70, X.IsoLines);
  io.BS("CMLJUST", 70, X.CMLJust);
  io.BS("TEXTQLTY", 70, X.TextQlty);
  io.BD("LTSCALE", 40, H.LTScale);
  io.BD("TEXTSIZE", 40, H.TextSize);
  io.BD("TRACEWID", 40, X.TraceWid);
  io.BD("SKETCHINC", 40, X.SketchInc);
  io.BD("FILLETRAD", 40, H.FilletRadius);
  io.BD("THICKNESS", 40, X.Thickness);
  io.BD("ANGBASE", 50, X.AngBase);
  io.BD("PDSIZE", 40, H.PointDisplaySize);
  io.BD("PLINEWID", 40, X.PLineWid);
  static constexpr std::string_view UserR[] = {"USERR1", "USERR2", "USERR3", "USERR4", "USERR5"};
  for (int I = 0; I < 5; ++I)
    io.BD(UserR[I], 40, X.UserR[size_t(I)]);
  static constexpr std::string_view Chamfer[] = {"CHAMFERA", "CHAMFERB", "CHAMFERC", "CHAMFERD"};
  for (int I = 0; I < 4; ++I)
    io.BD(Chamfer[I], 40, X.Chamfer[size_t(I)]);
  io.BD("FACETRES", 40, X.FacetRes);
  io.BD("CMLSCALE", 40, X.CMLScale);
  io.BD("CELTSCALE", 40, H.CELTScale);
  io.T("MENU", 1, X.Menu);
  io.Julian("TDCREATE", 40, X.TDCreate);
  io.Julian("TDUPDATE", 40, X.TDUpdate);
  // These three sit between the dates, so from R2004 on TDINDWG does not directly follow TDUPDATE.
  if (io.From(acR2004))
    for (int32_t& V : X.UnknownTimeBL)
      io.BL("", 0, V);
  io.Julian("TDINDWG", 40, X.TDInDwg);
  io.Julian("TDUSRTIMER", 40, X.TDUsrTimer);
  io.CMC("CECOLOR", 62, H.CEColor);
  // Uses a call of its own because the seed is kept with its handle code, while the handles around
  // it are plain values.
  io.Seed("HANDSEED", 5, R.HandSeed);
  io.H("CLAYER", 8, R.CLAYER, 5);
  io.H("TEXTSTYLE", 7, R.TEXTSTYLE, 5);
  io.H("CELTYPE", 6, R.CELTYPE, 5);
  if (io.From(acR2007)) io.H("CMATERIAL", 347, R.CMATERIAL, 5);
  io.H("DIMSTYLE", 2, R.DIMSTYLE, 5);
  io.H("CMLSTYLE", 2, R.CMLSTYLE, 5);
  if (io.From(acR2000)) io.BD("PSVPSCALE", 40, X.PSVPScale);
  // Paper space comes before model space. Both calls have the same shape, so swapping them would
  // still stay in step but exchange the two sets of values.
  dwgheader::DescribeSpace(io, dwgheader::cPaperNames, X.Paper);
  dwgheader::DescribeSpace(io, dwgheader::cModelNames, X.Model);

  // The dimension variables' handles sit among them in the header.
  DescribeDimVars(io, D, X.Dim, TdwgDimContext::Header, [&] {
    // This callback hands DescribeDimVars the header's handles, which live in R and not in D or
    // X.Dim. The text style is described for every release.
    io.H("DIMTXSTY", 7, R.DIMTXTSTY, 5);
    // Leaves only the callback; the header goes on after it. R14 thus has one handle here, R2000
    // five and R2007 eight.
    if (io.Until(acR14)) return;
    io.H("DIMLDRBLK", 1, R.DIMLDRBLK, 5);
    io.H("DIMBLK", 1, R.DIMBLK, 5);
    io.H("DIMBLK1", 1, R.DIMBLK1, 5);
    io.H("DIMBLK2", 1, R.DIMBLK2, 5);
    if (io.From(acR2007)) {
      io.H("DIMLTYPE", 6, R.DIMLTYPE, 5);
      io.H("DIMLTEX1", 6, R.DIMLTEX1, 5);
      io.H("DIMLTEX2", 6, R.DIMLTEX2, 5);
    }
  });

  // The table controls pass 3 as the handle code, as NamedObjects does further down, whereas the
  // dictionaries pass 5.
  io.H("", 0, R.BlockControl, 3);
  io.H("", 0, R.LayerControl, 3);
  io.H("", 0, R.StyleControl, 3);
  io.H("", 0, R.LTypeControl, 3);
  io.H("", 0, R.ViewControl, 3);
  io.H("", 0, R.UCSControl, 3);
  io.H("", 0, R.VPortControl, 3);
  io.H("", 0, R.AppIDControl, 3);
  io.H("", 0, R.DimStyleControl, 3);
  if (io.Until(acR2000)) io.H("", 0, R.VPEntHeaderControl, 3);
  io.H("", 0, R.GroupDict, 5);
  io.H("", 0, R.MLStyleDict, 5);
  io.H("", 0, R.NamedObjects, 3);
  if (io.From(acR2000)) {
    io.BS("TSTACKALIGN", 70, X.TStackAlign);
    io.BS("TSTACKSIZE", 70, X.TStackSize);
    io.T("HYPERLINKBASE", 1, X.HyperlinkBase);
    io.T("STYLESHEET", 1, X.StyleSheet);
    io.H("", 0, R.LayoutDict, 5);
    io.H("", 0, R.PlotSettingsDict, 5);
    io.H("", 0, R.PlotStyleDict, 5);
  }
  // The nested tests add to the two handles above them: R2004 has two here, R2007 three and R2013
  // four.
  if (io.From(acR2004)) {
    io.H("", 0, R.MaterialDict, 5);
    io.H("", 0, R.ColorDict, 5);
    if (io.From(acR2007)) io.H("", 0, R.VisualStyleDict, 5);
    if (io.From(acR2013)) io.H("", 0, R.UnknownDict, 5);
  }
  if (io.From(acR2000)) {
    // One stored value feeds two targets: the line weight in the low five bits goes with
    // H.CELWeight, the other bits with X.Flags. The default 0x2A00 has those five bits clear.
    io.LWFlags("CELWEIGHT", 370, H.CELWeight, X.Flags);
    io.BS("INSUNITS", 70, H.InsUnits);
    io.BS("CEPSNTYPE", 380, X.CEPSNType);
    // Depends on the value described just before, so CEPSNTYPE must come first. With any other
    // type no handle is stored and R.CPSNID is left as it was.
    if (X.CEPSNType == 3) io.H("CPSNID", 390, R.CPSNID, 5);
    io.T("FINGERPRINTGUID", 2, X.FingerprintGuid);
    io.T("VERSIONGUID", 2, X.VersionGuid);
  }
  if (io.From(acR2004)) {
    io.RC("SORTENTS", 280, X.SortEnts);
    io.RC("INDEXCTL", 280, X.IndexCtl);
    io.RC("HIDETEXT", 280, X.HideText);
    io.RC("XCLIPFRAME", 280, X.XClipFrame);
    io.RC("DIMASSOC", 280, X.DimAssoc);
    io.RC("HALOGAP", 280, X.HaloGap);
    io.BS("OBSCOLOR", 70, X.ObscuredColor);
    io.BS("INTERSECTIONCOLOR", 70, X.IntersectionColor);
    io.RC("OBSLTYPE", 280, X.ObscuredLType);
    io.RC("INTERSECTIONDISPLAY", 290, X.IntersectionDisplay);
    io.T("PROJECTNAME", 1, X.ProjectName);
  }
  // These five are described for every release and end the part the reader takes.
  io.H("", 0, R.PaperSpace, 5);
  io.H("", 0, R.ModelSpace, 5);
  io.H("", 0, R.LTByLayer, 5);
  io.H("", 0, R.LTByBlock, 5);
  io.H("", 0, R.LTContinuous, 5);
}

// What follows in files the writer makes (R2000); the reader does not read it.
template <class IO> void DescribeHeaderTail(IO& io, TdwgHeaderExtras& X) {
  // Four BS values, each -1 by default.
  for (int16_t& V : X.UnknownTailBS)
    io.BS("", 0, V);
}

// The size of the variables in bytes, between the begin sentinel and them; from R2010 with a
// maintenance release above 3 a second RL follows.
struct TdwgHeaderSizeFields {
  // Not stored: the caller sets it from the release before calling DescribeHeaderSize, since it
  // decides how many RLs are taken.
  bool LongSize = false;
  uint32_t Size = 0, SizeHigh = 0;
};

// With LongSize false one RL is described and SizeHigh is left alone, at 0 in a fresh struct.
template <class IO> void DescribeHeaderSize(IO& io, TdwgHeaderSizeFields& F) {
  io.RL("Size", 0, F.Size);
  if (F.LongSize) io.RL("SizeHigh", 0, F.SizeHigh);
}
