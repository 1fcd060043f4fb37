/*
 * Defines the engine's shared constants, settings and group-code table, together with helpers that
 * compare, convert and parse small values. The GUID and the group-code table are computed by
 * constexpr code, so a mistake in their input stops the build instead of surfacing at run time.
 * The part-count settings are plain globals that can be written directly, which is why their
 * getters check the range again after the setters. The name parsers report failure through their
 * return value and do not throw on bad text.
 */
#include "foundation/kvConsts.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr TkvColorCAD IndexColor(uint32_t Index) {
  return {acIndexColor, Index, {}};
}
constexpr TkvColorCAD RGBColor(uint32_t Value) {
  return {acRGBColor, Value, {}};
}

constexpr int LiteralHexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  throw "not a hexadecimal digit"; // only reached at compile time
}

// Each digit shifts the value by four bits: "1F" gives 1 * 16 + 15 = 31. There is no overflow
// check, so at most 16 digits fit; the callers here pass 8 at most.
constexpr uint64_t HexValue(std::string_view S) {
  uint64_t V = 0;
  for (char C : S)
    V = V * 16 + uint64_t(LiteralHexDigit(C));
  return V;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
constexpr TGUID ParseGuid(std::string_view S) {
  // 32 digits, 4 hyphens and 2 braces make 38 characters; the fixed offsets below rely on this
  // check.
  if (S.size() != 38 || S[0] != '{' || S[9] != '-' || S[14] != '-' || S[19] != '-' ||
      S[24] != '-' || S[37] != '}')
    throw "malformed GUID text";
  TGUID G;
  G.D1 = uint32_t(HexValue(S.substr(1, 8)));
  G.D2 = uint16_t(HexValue(S.substr(10, 4)));
  G.D3 = uint16_t(HexValue(S.substr(15, 4)));
  G.D4[0] = uint8_t(HexValue(S.substr(20, 2)));
  G.D4[1] = uint8_t(HexValue(S.substr(22, 2)));
  // The last twelve digits start at offset 25, two for each byte; the sixth pair ends at 36, just
  // before the brace.
  for (int I = 0; I < 6; ++I)
    G.D4[2 + I] = uint8_t(HexValue(S.substr(25 + 2 * I, 2)));
  return G;
}

// The size is 1071 + 5 + 1 = 1077 slots. Codes that no range covers, such as 80 to 89, stay 0,
// which is gckNone. The ranges do not overlap, so their order is free; keep it that way when
// adding one, because a later Fill overwrites an earlier one.
constexpr std::array<uint8_t, 1077> BuildGroupCodeKinds() {
  std::array<uint8_t, 1077> T{};
  // Both ends are inclusive, and code 5 lands in slot 5 + 5 = 10.
  auto Fill = [&T](int First, int Last, uint8_t Kind) {
    for (int Code = First; Code <= Last; ++Code)
      T[size_t(Code - GroupCodeKindsFirst)] = Kind;
  };
  Fill(0, 4, gckText);
  Fill(6, 9, gckText);
  Fill(100, 100, gckText);
  Fill(102, 102, gckText);
  Fill(300, 309, gckText);
  Fill(410, 419, gckText);
  Fill(430, 439, gckText);
  Fill(470, 479, gckText);
  Fill(999, 1004, gckText);
  Fill(1006, 1009, gckText);
  Fill(5, 5, gckHandle);
  Fill(105, 105, gckHandle);
  Fill(320, 369, gckHandle);
  Fill(390, 399, gckHandle);
  Fill(1005, 1005, gckHandle);
  Fill(10, 59, gckFloat);
  Fill(110, 149, gckFloat);
  Fill(210, 239, gckFloat);
  Fill(460, 469, gckFloat);
  Fill(1010, 1059, gckFloat);
  Fill(60, 79, gckInteger);
  Fill(90, 99, gckInteger);
  Fill(170, 179, gckInteger);
  Fill(270, 290, gckInteger);
  Fill(370, 389, gckInteger);
  Fill(400, 409, gckInteger);
  Fill(420, 429, gckInteger);
  Fill(440, 459, gckInteger);
  Fill(1060, 1071, gckInteger);
  return T;
}

// One builder serves both page setups so that their common fields cannot drift apart. The
// designated initialisers must follow the declaration order of the record, and fields not named
// here keep their defaults.
constexpr TkvPlotSettingsData MakePlotSettings(bool AReset) {
  return TkvPlotSettingsData{
      .PrintOrConfigName = "none_device",
      .PlotLayoutFlags = TkvPlotLayoutFlags::FromMask(AReset ? 0x0010 : 0x02B0),
      .PlotPaperUnits = ppuMM,
      .StandardScaleType = uint8_t(AReset ? 0 : 16),
      .NumeratorOfCustomPrintScale = 1,
      .DenominatorOfCustomPrintScale = 1,
      .PaperSize = AReset ? "ISO_A4_(297.00_x_210.00_MM)" : "",
      .UnprintableMargin = AReset ? TF2DRect{20, 7.5, 20, 7.5} : TF2DRect{},
      .PlotPaperSize = AReset ? TF2DPoint{210, 297} : TF2DPoint{},
      .PlotRotation = AReset ? pr90DegreesCounterCW : prNoRotation,
      .PlotType = ptLayoutInformation,
      .ShadePlotCustomDPI = 100,
      .FloatingPointScaleFactor = 1,
  };
}

// Makes repeated calls of kvConstsInitialize harmless. It is a plain bool, so the first call must
// finish before another thread makes one.
bool Initialized = false;

} // namespace

// Users pick entries by position, so keep the order, even though entries 1 and 4 are equal. The
// last value is the number of ColorSentinelDefault.
KV_CONSTINIT_STRING const TkvColorCAD ColorCADConsts[6] = {IndexColor(0),   IndexColor(256),
                                                           IndexColor(7),   RGBColor(0xFFFFFF),
                                                           IndexColor(256), RGBColor(0x1FFFFFFF)};
// The extern declaration in the header gives this constant external linkage; a constexpr object
// alone would be local to this unit.
constexpr TGUID EngineModuleGuid = ParseGuid("{F3E4590D-2987-434A-9976-BF94DC24D88F}");

KV_CONSTINIT_STRING const TkvPlotSettingsData DefaultPlotSettingsData = MakePlotSettings(false);
// Its sheet name is longer than a string made at compile time may hold: initialised at start-up.
const TkvPlotSettingsData ResetPlotSettingsData = MakePlotSettings(true);

int32_t NumberOfPartsInCircleValue = 48;
int32_t NumberOfPartsInSplineValue = 24;
bool UseACADSupportPaths = true;
bool DefaultUseSHXFonts = true;
KV_CONSTINIT_STRING std::string SHXSearchPaths;
KV_CONSTINIT_STRING std::string SHXDefaultPath;
KV_CONSTINIT_STRING std::string SHXDefaultFont = "simplex.shx";
bool UseGDIPlusImages = true;
bool LoadPreviewOnly = false;
bool KeepSourceStream = false;
// Stays null until someone creates the list, and DoLogOperation then does nothing.
constinit std::unique_ptr<std::vector<std::unique_ptr<TkvLogListener>>> LogListeners;

constexpr std::array<uint8_t, 1077> GroupCodeKinds = BuildGroupCodeKinds();

TFPoint* NewFPoint(double X, double Y, double Z) {
  return new TFPoint{X, Y, Z};
}
TFPoint* NewFPoint2D(double X, double Y) {
  return new TFPoint{X, Y, 0};
}

// The bound itself counts as zero. A NaN value, or a negative Eps, gives false.
bool IsZeroEps(double Value, double Eps) {
  if (Eps == 0) Eps = 1e-9;
  return std::fabs(Value) <= Eps;
}

// Tests each axis separately, so points may lie further apart than Eps along a diagonal and still
// be equal.
bool FPointsEqual(const TFPoint& A, const TFPoint& B, double Eps) {
  return IsZeroEps(A.X - B.X, Eps) && IsZeroEps(A.Y - B.Y, Eps) && IsZeroEps(A.Z - B.Z, Eps);
}

// Tol is absolute for small values and relative once both magnitudes exceed 1. With Tol 0.01, 1000
// and 1009 are equal because the bound grows to 10, while for 0.5 and 0.52 it stays 0.01 and they
// differ. A Tol of 0 is not replaced by a default.
bool IsEqualRelative(double A, double B, double Tol) {
  const double Scaled = Tol * std::fmin(std::fabs(A), std::fabs(B));
  return std::fabs(A - B) <= std::fmax(Tol, Scaled);
}

bool IsEqualRelativeExt(long double A, long double B, long double Tol) {
  const long double Scaled = Tol * std::fmin(std::fabs(A), std::fabs(B));
  return std::fabs(A - B) <= std::fmax(Tol, Scaled);
}

// Eps is compared before the root is taken: with Eps 0.01, points 0.05 apart square to 0.0025 and
// give 0.
double DistanceFPoint(const TFPoint& A, const TFPoint& B, double Eps) {
  const long double DX = (long double)A.X - B.X;
  const long double DY = (long double)A.Y - B.Y;
  const long double DZ = (long double)A.Z - B.Z;
  const long double D2 = DX * DX + DY * DY + DZ * DZ;
  return D2 > Eps ? double(std::sqrt(D2)) : 0.0;
}

void SwapInts(int32_t& A, int32_t& B) {
  std::swap(A, B);
}
void SwapCardinals(uint32_t& A, uint32_t& B) {
  std::swap(A, B);
}

// An empty path stays empty; a lone backslash would turn it into the root directory.
std::string AddTrailingBackslash(const std::string& S) {
  if (S.empty() || S.back() == '\\') return S;
  return S + '\\';
}

// Any value other than 0 and 1, negative ones included, becomes attEnable.
TkvAttributeMode IntToAttributeMode(int32_t I) {
  return I == 0 ? attDisable : I == 1 ? attNormal : attEnable;
}

TkvPlotRotation IntToPlotRotation(int32_t I) {
  // A negative value is no rotation either: it has no enumeration value to map to.
  return (I >= 0 && I < 4) ? TkvPlotRotation(I) : prNoRotation;
}

void GetXDataAppName(std::string& S) {
  S.clear();
}

// Null entries are skipped. A listener must not add or remove listeners during the call, as that
// would invalidate the loop over the vector.
void DoLogOperation(const TkvLogParam& AParam) {
  if (!LogListeners) return;
  for (const auto& Listener : *LogListeners)
    if (Listener) Listener->LogOperation(AParam);
}

int32_t GetDefaultNumberOfPartsInCircle() {
  return NumberOfPartsInCircleValue > 4 ? NumberOfPartsInCircleValue : 48;
}

int32_t GetDefaultNumberOfPartsInSpline() {
  return NumberOfPartsInSplineValue > 4 ? NumberOfPartsInSplineValue : 24;
}

// Keeps the setting within 5 to 255: 4 resets it to 48, 300 becomes 255.
void SetDefaultNumberOfPartsInCircle(int32_t V) {
  NumberOfPartsInCircleValue = V < 5 ? 48 : V >= 256 ? 255 : V;
}

void SetDefaultNumberOfPartsInSpline(int32_t V) {
  NumberOfPartsInSplineValue = V < 5 ? 24 : V >= 256 ? 255 : V;
}

// Case is folded for ASCII letters only, and a leading '$' counts as '*': "$Paper_Space3" becomes
// "*PAPER_SPACE3" and gives 3 + 2 = 5.
int32_t GetLayoutIndexByName(std::string_view Name) {
  std::string S(Name);
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  if (!S.empty() && S[0] == '$') S[0] = '*';
  if (S == "*MODEL_SPACE") return 0;
  constexpr std::string_view Paper = "*PAPER_SPACE";
  if (!S.starts_with(Paper)) return -1;
  const std::string_view Rest = std::string_view(S).substr(Paper.size());
  if (Rest.empty()) return 1;
  // Digits only: a sign, blanks or hexadecimal forms name no layout.
  for (char C : Rest)
    if (C < '0' || C > '9') return -1;
  int32_t N = 0;
  const auto [Ptr, Ec] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), N);
  if (Ec != std::errc() || Ptr != Rest.data() + Rest.size()) return -1;
  // Rejects numbers for which the + 2 below would overflow. "*PAPER_SPACE0" gives 2, so it stays
  // distinct from the unnumbered name, which gives 1.
  if (N > std::numeric_limits<int32_t>::max() - 2) return -1;
  return N + 2;
}

// AVer is written only when the result is 0, so callers must test the result before using it.
uint8_t DWGVersionByACADVER(std::string_view AVersion, TkvDWGVersion& AVer) {
  if (AVersion.size() < 4) return 1;
  // Characters 5 and 6 exist only in texts longer than 5 characters.
  if (AVersion.size() <= 5) return 1;
  // The low four bits of an ASCII digit are its value: "AC1015" gives 1 * 10 + 5 = 15.
  const int Number = (uint8_t(AVersion[4]) & 0x0F) * 10 + (uint8_t(AVersion[5]) & 0x0F);
  if (AVersion.starts_with("AC10")) {
    switch (Number) {
    case 1:
    case 2:
    case 3:
    case 4:
      AVer = acR09;
      return 0;
    case 6:
      AVer = acR10;
      return 0;
    case 9:
      AVer = acR12;
      return 0;
    case 12:
      AVer = acR13;
      return 0;
    case 13:
    case 14:
      AVer = acR14;
      return 0;
    case 15:
      AVer = acR2000;
      return 0;
    case 18:
      AVer = acR2004;
      return 0;
    case 21:
      AVer = acR2007;
      return 0;
    case 24:
      AVer = acR2010;
      return 0;
    case 27:
      AVer = acR2013;
      return 0;
    default:
      return Number > 1 ? 3 : 2;
    }
  }
  // Here the dot is the fourth character, so the same two positions hold the digits after it:
  // "AC2.10" gives 10.
  if (AVersion.starts_with("AC2.")) {
    if (Number == 10 || Number == 21 || Number == 22) {
      AVer = acR09;
      return 0;
    }
    return 2;
  }
  return 1;
}

void kvConstsInitialize() {
  if (Initialized) return;
  Initialized = true;
  InitHeadVarStruct(false, SampleHeadVarStruct);
  GetXMLIdByName(""); // builds the name lookup now rather than on a later first use
}
