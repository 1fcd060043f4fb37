#pragma once
// The header variables of a DWG file that the document has no place for, and the handles of the
// header. A reader fills both; a writer takes the extras back (the defaults are what the writer
// writes when the drawing did not come from a DWG file) and computes the handles anew.
#include <array>
#include <cstdint>
#include <string>

#include "formats/dwg/DWGDimVarExtras.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"

// A date as DWG keeps it: the Julian day and the milliseconds into it.
struct TdwgJulian {
  int32_t Day = 0;
  int32_t Ms = 0;
  friend bool operator==(const TdwgJulian&, const TdwgJulian&) = default;
};

// The variables of one space (paper space first, then model space).
struct TdwgSpaceVars {
  TFPoint InsBase;
  TFPoint ExtMin;
  TFPoint ExtMax;
  TFPoint LimMin;
  TFPoint LimMax;
  double Elevation = 0;
  TFPoint UCSOrg;
  TFPoint UCSXDir{1, 0, 0};
  TFPoint UCSYDir{0, 1, 0};
  uint64_t UCSName = 0;
  uint64_t UCSOrthoRef = 0;
  int16_t UCSOrthoView = 0;
  uint64_t UCSBase = 0;
  // The orthographic origins: top, bottom, left, right, front, back.
  std::array<TFPoint, 6> Origins{};
  friend bool operator==(const TdwgSpaceVars&, const TdwgSpaceVars&) = default;
};

struct TdwgHeaderExtras {
  uint64_t RequiredVersions = 0;
  std::array<double, 4> Unknown4BD{412148564080.0, 1.0, 1.0, 1.0};
  std::array<std::string, 4> Unknown4T{"m", "", "", ""};
  std::array<int32_t, 2> Unknown2BL{};
  int16_t UnknownBS = 0;
  bool DimAso = true;
  bool DimSho = true;
  bool DimSav = false;
  bool PLineGen = false;
  bool OrthoMode = false;
  bool RegenMode = true;
  bool FillMode = true;
  bool QTextMode = false;
  bool PSLTScale = true;
  bool LimCheck = false;
  bool BlipMode = false;
  bool UnknownBit = false;
  bool UsrTimer = true;
  bool SkPoly = false;
  bool AngDir = false;
  bool SplFrame = false;
  bool AttReq = false;
  bool AttDia = false;
  bool MirrText = false;
  bool WorldView = true;
  bool WireFrame = false;
  bool PLimCheck = false;
  bool VisRetain = true;
  bool DelObj = false;
  bool DispSilh = false;
  bool PEllipse = false;
  int16_t ProxyGraphics = 1;
  int16_t DragMode = 0;
  int16_t TreeDepth = 3020;
  int16_t LUnits = 2;
  int16_t LUPrec = 4;
  int16_t AUnits = 0;
  int16_t AUPrec = 0;
  int16_t OSMode = 0;
  int16_t Coords = 0;
  int16_t PickStyle = 0;
  std::array<int32_t, 3> Unknown3BL{};
  std::array<int16_t, 5> UserI{};
  int16_t SplineSegs = 8;
  int16_t SurfU = 6;
  int16_t SurfV = 6;
  int16_t SurfType = 6;
  int16_t SurfTab1 = 6;
  int16_t SurfTab2 = 6;
  int16_t SplineType = 6;
  int16_t ShadEdge = 3;
  int16_t ShadeDif = 70;
  int16_t UnitMode = 0;
  int16_t MaxActVP = 64;
  int16_t IsoLines = 4;
  int16_t CMLJust = 0;
  int16_t TextQlty = 50;
  double TraceWid = 1;
  double SketchInc = 1;
  double Thickness = 0;
  double AngBase = 0;
  double PLineWid = 0;
  std::array<double, 5> UserR{};
  std::array<double, 4> Chamfer{}; // CHAMFERA .. CHAMFERD
  double FacetRes = 0.5;
  double CMLScale = 20;
  std::string Menu = ".";
  // The writer sets the four dates from the times of the save.
  TdwgJulian TDCreate;
  TdwgJulian TDUpdate;
  std::array<int32_t, 3> UnknownTimeBL{};
  TdwgJulian TDInDwg;
  TdwgJulian TDUsrTimer;
  double PSVPScale = 0;
  TdwgSpaceVars Paper;
  TdwgSpaceVars Model;
  TdwgDimStyleExtras Dim = HeaderDimVarExtras();
  int16_t TStackAlign = 1;
  int16_t TStackSize = 70;
  std::string HyperlinkBase;
  std::string StyleSheet;
  // The low five bits hold the current line weight, which the document keeps.
  int32_t Flags = 0x2A00;
  int16_t CEPSNType = 0;
  std::string FingerprintGuid = "{E44D33DF-D2B9-48AE-8431-27F629E25DDD}";
  std::string VersionGuid = "{FAEB1C32-E019-11D5-929B-00C0DF256EC4}";
  uint8_t SortEnts = 0;
  uint8_t IndexCtl = 0;
  uint8_t HideText = 0;
  uint8_t XClipFrame = 0;
  uint8_t DimAssoc = 0;
  uint8_t HaloGap = 0;
  int16_t ObscuredColor = 0;
  int16_t IntersectionColor = 0;
  uint8_t ObscuredLType = 0;
  uint8_t IntersectionDisplay = 0;
  std::string ProjectName;
  std::array<int16_t, 4> UnknownTailBS{-1, -1, -1, -1};
  friend bool operator==(const TdwgHeaderExtras&, const TdwgHeaderExtras&) = default;
};

// The handles of the header, as values.
struct TdwgHeaderHandles {
  uint64_t VPEntHeader = 0;
  TkvDWGHandle HandSeed; // as stored: its code decides what it means
  uint64_t CLAYER = 0;
  uint64_t TEXTSTYLE = 0;
  uint64_t CELTYPE = 0;
  uint64_t CMATERIAL = 0;
  uint64_t DIMSTYLE = 0;
  uint64_t CMLSTYLE = 0;
  uint64_t DIMTXTSTY = 0;
  uint64_t DIMLDRBLK = 0;
  uint64_t DIMBLK = 0;
  uint64_t DIMBLK1 = 0;
  uint64_t DIMBLK2 = 0;
  uint64_t DIMLTYPE = 0;
  uint64_t DIMLTEX1 = 0;
  uint64_t DIMLTEX2 = 0;
  uint64_t BlockControl = 0;
  uint64_t LayerControl = 0;
  uint64_t StyleControl = 0;
  uint64_t LTypeControl = 0;
  uint64_t ViewControl = 0;
  uint64_t UCSControl = 0;
  uint64_t VPortControl = 0;
  uint64_t AppIDControl = 0;
  uint64_t DimStyleControl = 0;
  uint64_t VPEntHeaderControl = 0;
  uint64_t GroupDict = 0;
  uint64_t MLStyleDict = 0;
  uint64_t NamedObjects = 0;
  uint64_t LayoutDict = 0;
  uint64_t PlotSettingsDict = 0;
  uint64_t PlotStyleDict = 0;
  uint64_t MaterialDict = 0;
  uint64_t ColorDict = 0;
  uint64_t VisualStyleDict = 0;
  uint64_t UnknownDict = 0;
  uint64_t CPSNID = 0;
  uint64_t PaperSpace = 0;
  uint64_t ModelSpace = 0;
  uint64_t LTByLayer = 0;
  uint64_t LTByBlock = 0;
  uint64_t LTContinuous = 0;
};
