/*
 * Checks the shared constants, lookup tables and small helpers of the foundation: name and version
 * parsing, clamped settings, tolerances, DXF group kinds, XML property ids, plot defaults, freeing
 * helpers and log listeners. Much of it runs tables of inputs and expected results, with edge
 * values beside ordinary ones. Tests that change global settings or the listener list hold them in
 * a TSettingScope, so later tests find the former values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/kvConsts.h"
#include "foundation/kvInitialize.h"
#include "platform/SettingScope.h"

// Letter case is ignored and the name may start with '*' or '$'. Model space is 0, paper space
// without a number is 1, and a numbered one is its number plus 2, so "*PAPER_SPACE5" gives 7. The
// suffix must be digits alone: a sign, space or letter gives -1. 2147483645 is the largest number
// accepted, since adding 2 reaches the 32-bit maximum; one more gives -1 instead of wrapping.
TEST(kvConsts, LayoutIndexByName) {
  const struct {
    const char* Name;
    int32_t Index;
  } Cases[] = {
      {"$model_space", 0},
      {"*Model_Space", 0},
      {"*Paper_Space", 1},
      {"*PAPER_SPACE0", 2},
      {"*PAPER_SPACE5", 7},
      {"*PAPER_SPACE12", 14},
      {"$PAPER_SPACE3", 5},
      {"*PAPER_SPACEx", -1},
      {"*MODEL_SPACE1", -1},
      {"", -1},
      {"*PAPER_SPACE-2", -1},
      {"*PAPER_SPACE$1F", -1},
      {"*PAPER_SPACE 3", -1},
      {"*PAPER_SPACE+3", -1},
      {"*PAPER_SPACE3 ", -1},
      {"PAPER_SPACE", -1},
      {"*PAPER_SPAC", -1},
      {"MyBlock", -1},
      {"*PAPER_SPACE2147483645", 2147483647},
      {"*PAPER_SPACE2147483646", -1},
      {"*PAPER_SPACE99999999999", -1},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(GetLayoutIndexByName(C.Name), C.Index) << C.Name;
}

// Result 0 comes with a version, and several codes may share one, as AC1013 and AC1014 do. Result
// 1 answers text that is too short or has another prefix; 2 and 3 answer well-formed codes that
// have no version here. With a nonzero result the output parameter keeps what it held, so callers
// must look at the result before using it.
TEST(kvConsts, DWGVersionByACADVER) {
  const struct {
    const char* Text;
    uint8_t Result;
    TkvDWGVersion Version;
  } Cases[] = {
      {"AC1015", 0, acR2000}, {"AC1009", 0, acR12},   {"AC1012", 0, acR13},
      {"AC1014", 0, acR14},   {"AC1013", 0, acR14},   {"AC1006", 0, acR10},
      {"AC1001", 0, acR09},   {"AC1004", 0, acR09},   {"AC1018", 0, acR2004},
      {"AC1021", 0, acR2007}, {"AC1024", 0, acR2010}, {"AC1027", 0, acR2013},
      {"AC2.10", 0, acR09},   {"AC2.21", 0, acR09},   {"AC2.22", 0, acR09},
      {"AC1032", 3, acR11},   {"AC1000", 2, acR11},   {"AC2.50", 2, acR11},
      {"AC101", 1, acR11},    {"ABC", 1, acR11},      {"", 1, acR11},
      {"AC10", 1, acR11},     {"AC2.", 1, acR11},     {"XX1015", 1, acR11},
  };
  for (const auto& C : Cases) {
    TkvDWGVersion V = acR11; // never produced: marks "left unchanged"
    EXPECT_EQ(DWGVersionByACADVER(C.Text, V), C.Result) << C.Text;
    EXPECT_EQ(V, C.Version) << C.Text;
  }
}

// Values below 5 fall back to the default, 48 for circles and 24 for splines, and are not raised
// to 5; values above 255 are cut to 255. So -7 reads back as 48 and 24, and 256 as 255.
TEST(kvConsts, PartCountClamps) {
  const struct {
    int32_t Set, Circle, Spline;
  } Cases[] = {{4, 48, 24},     {-7, 48, 24},     {5, 5, 5},      {255, 255, 255},
               {256, 255, 255}, {1000, 255, 255}, {100, 100, 100}};
  // Both settings are global; the scopes put them back when the test ends, even after the direct
  // writes below.
  TSettingScope Circle(NumberOfPartsInCircleValue), Spline(NumberOfPartsInSplineValue);
  for (const auto& C : Cases) {
    SetDefaultNumberOfPartsInCircle(C.Set);
    SetDefaultNumberOfPartsInSpline(C.Set);
    EXPECT_EQ(GetDefaultNumberOfPartsInCircle(), C.Circle) << C.Set;
    EXPECT_EQ(GetDefaultNumberOfPartsInSpline(), C.Spline) << C.Set;
  }
  // A stored value written directly below 5 still reads as the default.
  NumberOfPartsInCircleValue = 3;
  NumberOfPartsInSplineValue = 0;
  EXPECT_EQ(GetDefaultNumberOfPartsInCircle(), 48);
  EXPECT_EQ(GetDefaultNumberOfPartsInSpline(), 24);
}

TEST(kvConsts, TolerancePredicates) {
  // An epsilon of 0 stands for 1e-9, and the limit itself still counts as zero.
  EXPECT_TRUE(IsZeroEps(1e-9, 0));
  EXPECT_FALSE(IsZeroEps(1.1e-9, 0));
  EXPECT_TRUE(IsZeroEps(-1e-9, 0));
  EXPECT_TRUE(IsZeroEps(0.05, 0.1));
  EXPECT_FALSE(IsZeroEps(0.2, 0.1));
  // The tolerance scales with the values: the gap of 5e-7 is 5e-10 of 1000 and passes, while 2e-6
  // is 2e-9 of it and fails below.
  EXPECT_TRUE(IsEqualRelative(1000, 1000.0000005, 1e-9));
  EXPECT_FALSE(IsEqualRelative(0.5, 0.5000001, 1e-9));
  EXPECT_FALSE(IsEqualRelative(1000, 1000.000002, 1e-9));
  EXPECT_TRUE(IsEqualRelativeExt(1000, 1000.0000005L, 1e-9L));
  EXPECT_FALSE(IsEqualRelativeExt(0.5, 0.5000001L, 1e-9L));
  // Here too an epsilon of 0 acts as a small default: offsets of 1e-10 pass and 1e-8 does not.
  EXPECT_TRUE(FPointsEqual({1, 2, 3}, {1 + 1e-10, 2 - 1e-10, 3}, 0));
  EXPECT_FALSE(FPointsEqual({1, 2, 3}, {1, 2, 3 + 1e-8}, 0));
  // The results fit a tolerance applied to the squared distance: 1e-5 squared is 1e-10, under
  // 1e-9, so the answer is exactly 0, while 4e-5 squared is 1.6e-9 and the distance survives.
  EXPECT_EQ(DistanceFPoint({0, 0, 0}, {1e-5, 0, 0}, 1e-9), 0.0);
  EXPECT_DOUBLE_EQ(DistanceFPoint({0, 0, 0}, {3, 4, 0}, 1e-9), 5.0);
  EXPECT_NEAR(DistanceFPoint({1, 1, 1}, {1, 1, 1.0001}, 1e-9), 0.0001, 1e-12);
  EXPECT_NEAR(DistanceFPoint({0, 0, 0}, {0, 4e-5, 0}, 1e-9), 4e-5, 1e-15);
}

TEST(kvConsts, ArrowAndModeConversions) {
  // Types up to 20 and the special 255 keep their value; others, such as 21 and 254, become 0. The
  // reverse conversion does no such check and passes 77 through.
  EXPECT_EQ(ArrowTypeToByte(21), 0);
  EXPECT_EQ(ArrowTypeToByte(255), 255);
  EXPECT_EQ(ArrowTypeToByte(20), 20);
  EXPECT_EQ(ArrowTypeToByte(0), 0);
  EXPECT_EQ(ArrowTypeToByte(254), 0);
  EXPECT_EQ(ByteToArrowType(77), 77);
  EXPECT_EQ(IntToAttributeMode(0), attDisable);
  EXPECT_EQ(IntToAttributeMode(1), attNormal);
  EXPECT_EQ(IntToAttributeMode(2), attEnable);
  // Numbers without a mode of their own fall to attEnable, whereas unknown plot rotations fall to
  // prNoRotation.
  EXPECT_EQ(IntToAttributeMode(-1), attEnable);
  EXPECT_EQ(IntToPlotRotation(3), pr90DegreesCW);
  EXPECT_EQ(IntToPlotRotation(4), prNoRotation);
  EXPECT_EQ(IntToPlotRotation(-1), prNoRotation);
  // Indexes on either side of 0 to 20 read as an empty name, so a lookup with -1 needs no check
  // first.
  EXPECT_EQ(ArrowBlockNames[-1], "");
  EXPECT_EQ(ArrowBlockNames[0], "_CLOSEDFILLED");
  EXPECT_EQ(ArrowBlockNames[20], "_NONE");
  EXPECT_EQ(ArrowBlockNames[21], "");
  EXPECT_EQ(ArrowBlockNames[-2], "");
}

// Kinds follow the DXF ranges: 1 for whole numbers such as 70 or 90, 2 for reals such as 10 to 59,
// 4 for text and 8 for handles such as 5 and 105. Codes with none of these give 0.
TEST(kvConsts, GroupCodeKinds) {
  const struct {
    int Code;
    uint8_t Kind;
  } Cases[] = {{290, 1},  {291, 0},  {1005, 8}, {1071, 1}, {-1, 0},   {-5, 0},  {0, 4},   {5, 8},
               {9, 4},    {10, 2},   {59, 2},   {60, 1},   {79, 1},   {80, 0},  {89, 0},  {90, 1},
               {100, 4},  {101, 0},  {102, 4},  {105, 8},  {106, 0},  {110, 2}, {149, 2}, {150, 0},
               {170, 1},  {180, 0},  {210, 2},  {239, 2},  {240, 0},  {270, 1}, {300, 4}, {310, 0},
               {320, 8},  {369, 8},  {370, 1},  {389, 1},  {390, 8},  {400, 1}, {410, 4}, {420, 1},
               {430, 4},  {440, 1},  {460, 2},  {470, 4},  {479, 4},  {480, 0}, {998, 0}, {999, 4},
               {1004, 4}, {1006, 4}, {1009, 4}, {1010, 2}, {1059, 2}, {1060, 1}};
  for (const auto& C : Cases) {
    // The table starts at code -5, so code 1071 sits at index 1076. GroupCodeKind must agree with
    // it and also answer 0 beyond both ends.
    EXPECT_EQ(GroupCodeKinds[size_t(C.Code + 5)], C.Kind) << C.Code;
    EXPECT_EQ(GroupCodeKind(C.Code), C.Kind) << C.Code;
  }
  EXPECT_EQ(GroupCodeKind(-6), 0);
  EXPECT_EQ(GroupCodeKind(1072), 0);
  EXPECT_EQ(GroupCodeKind(100000), 0);
}

// Lookup ignores case, needs the whole name and gives 0 when nothing matches. Where a name occurs
// twice the earlier entry wins: "Area" stands at 46 and 211, and the answer is 46. Entry 214,
// named by a GUID, is not found by its name, so the loop below stops before it.
TEST(kvConsts, XMLIdByName) {
  const struct {
    const char* Name;
    uint8_t Id;
  } Cases[] = {{"AREA", 46},
               {"Area", 46},
               {"linetypescale", 3},
               {"OriginalName", 213},
               {"{14D72A32-CDD2-40A4-BFC3-7D776CE0CA61}", 0},
               {"", 0},
               {"NoSuchProperty", 0},
               {"LineWeight", 1},
               {"EXTMIN", 122},
               {"extmax", 123},
               {"DIMTXSTY", 90},
               {"Volume", 210},
               {"LineWeigh", 0}};
  for (const auto& C : Cases)
    EXPECT_EQ(GetXMLIdByName(C.Name), C.Id) << C.Name;
  EXPECT_EQ(XMLPropertyTable[0].Name, "");
  EXPECT_EQ(XMLPropertyTable[211].Name, "Area");
  EXPECT_EQ(XMLPropertyTable[9].DataType, dtColorCAD);
  EXPECT_EQ(XMLPropertyTable[214].Name, "{14D72A32-CDD2-40A4-BFC3-7D776CE0CA61}");
  EXPECT_EQ(XMLPropertyTable[127].Description,
            "Header variable. Drawing units: 0 = English; 1 = Metric");
  // Every named entry resolves to itself unless an earlier entry has the same name.
  for (int Id = 1; Id < 214; ++Id) {
    const uint8_t Found = GetXMLIdByName(XMLPropertyTable[size_t(Id)].Name);
    EXPECT_LE(Found, Id);
    EXPECT_NE(Found, 0);
    EXPECT_TRUE(Found == Id || XMLPropertyTable[Found].Name == XMLPropertyTable[size_t(Id)].Name);
  }
  EXPECT_EQ(DataTypeNames[dtGuid].Name, "Guid");
  EXPECT_EQ(DataTypeNames[dtColorCAD].Description, "Complex type: [0: Index | 1: RGB; Value;]");
}

TEST(kvConsts, TypedConstants) {
  EXPECT_EQ(UndefinedFPoint.X, -93823560581120.0);
  EXPECT_EQ(UndefinedFPoint.Y, -93823560581120.0);
  EXPECT_EQ(UndefinedFPoint.Z, 0.0);
  EXPECT_EQ(BadFPoint.X, GetMaxDouble());
  TFRect R;
  GetBadRect(R);
  EXPECT_EQ(R, BadFRect);
  // The bad rectangle is recognisable by its reversed sides: Left lies beyond Right and Top below
  // Bottom.
  EXPECT_GT(R.Left, R.Right);
  EXPECT_LT(R.Top, R.Bottom);
  TFPoint P;
  SetBadPoint(P);
  EXPECT_EQ(P, BadFPoint);
  EXPECT_EQ(MirrorYMatrix.EY, (TFPoint{0, -1, 0}));
  EXPECT_EQ(IdentityMatrix, TFMatrix{});
  EXPECT_EQ(ColorCADConsts[1], (TkvColorCAD{acIndexColor, 256, ""}));
  EXPECT_EQ(ColorCADConsts[3], (TkvColorCAD{acRGBColor, 0xFFFFFF, ""}));
  EXPECT_EQ(ColorCADConsts[5], (TkvColorCAD{acRGBColor, 0x1FFFFFFF, ""}));
  EXPECT_EQ(DWGVersionNames[acR2013], "acR2013");
  // The names begin at gtCurved, so an enumerator must be reduced by it before indexing.
  EXPECT_EQ(GradientNames[gtInvSpherical - gtCurved], "INVSPHERICAL");
  EXPECT_EQ(sACISEndMarker.size(), 19u);
  EXPECT_EQ(sACISEndMarker.substr(0, 5), std::string_view("End\x0E\x02", 5));
  const TGUID G = EngineModuleGuid;
  EXPECT_EQ(G.D1, 0xF3E4590Du);
  EXPECT_EQ(G.D2, 0x2987);
  EXPECT_EQ(G.D3, 0x434A);
  const uint8_t D4[8] = {0x99, 0x76, 0xBF, 0x94, 0xDC, 0x24, 0xD8, 0x8F};
  EXPECT_EQ(std::memcmp(G.D4, D4, 8), 0);
}

TEST(kvConsts, PlotSettingsConstants) {
  const TkvPlotSettingsData& A = DefaultPlotSettingsData;
  EXPECT_EQ(A.PrintOrConfigName, "none_device");
  EXPECT_TRUE(A.PlotLayoutFlags ==
              (TkvPlotLayoutFlags{plfUseStandardScale, plfPlotPlotStyles, plfPrintLineweights,
                                  plfDrawViewportsFirst}));
  EXPECT_EQ(A.StandardScaleType, 16);
  EXPECT_EQ(A.PlotRotation, prNoRotation);
  EXPECT_EQ(A.PlotType, ptLayoutInformation);
  EXPECT_EQ(A.PlotPaperSize, (TF2DPoint{0, 0}));
  const TkvPlotSettingsData& B = ResetPlotSettingsData;
  // Exactly one flag is set here, unlike the four of the default settings.
  EXPECT_EQ(B.PlotLayoutFlags.Mask(), 0x0010u);
  EXPECT_EQ(B.PaperSize, "ISO_A4_(297.00_x_210.00_MM)");
  EXPECT_EQ(B.UnprintableMargin, (TF2DRect{20, 7.5, 20, 7.5}));
  EXPECT_EQ(B.PlotPaperSize, (TF2DPoint{210, 297}));
  EXPECT_EQ(B.PlotRotation, pr90DegreesCounterCW);
  for (const TkvPlotSettingsData* D : {&A, &B}) {
    EXPECT_EQ(D->PlotPaperUnits, ppuMM);
    EXPECT_EQ(D->NumeratorOfCustomPrintScale, 1.0);
    EXPECT_EQ(D->DenominatorOfCustomPrintScale, 1.0);
    EXPECT_EQ(D->ShadePlotCustomDPI, 100);
    EXPECT_EQ(D->FloatingPointScaleFactor, 1.0);
  }
}

TEST(kvConsts, SmallHelpersAndRecords) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("C:\\dir"), "C:\\dir\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\dir\\"), "C:\\dir\\");
  // Starts non-empty so that a call which left the string alone would be noticed.
  std::string App = "x";
  GetXDataAppName(App);
  EXPECT_EQ(App, "");
  TkvParametrs Prm;
  // Param1 is the lowest byte and Param4 the highest; the first two form the low half, 0x0201, and
  // the last two the high half, 0x0403.
  Prm.SetParametrs(0x04030201);
  EXPECT_EQ(Prm.Param1, 1);
  EXPECT_EQ(Prm.Param4, 4);
  EXPECT_EQ(Prm.FirstTwoParams(), 0x0201);
  EXPECT_EQ(Prm.LastTwoParams(), 0x0403);
  EXPECT_EQ(Prm.Parametrs(), 0x04030201);
  TkvEntClass EC{gtSVG, {svgText}};
  // The id packs the entity type into the low byte and its subtype into the high byte.
  EXPECT_EQ(EC.Id(), uint16_t(gtSVG | (svgText << 8)));
  EXPECT_EQ(EC.ET.SVG(), svgText);
  std::vector<int*> Dest{nullptr};
  const std::vector<int*> Src{nullptr, nullptr};
  CopyTList(Dest, Src, cmAppend);
  EXPECT_EQ(Dest.size(), 3u);
  CopyTList(Dest, Src, cmCopy);
  EXPECT_EQ(Dest.size(), 2u);
  // Source and destination are the same list: its two items must be appended once, giving four,
  // although the source grows during the copy.
  CopyTList(Dest, Dest, cmAppend);
  EXPECT_EQ(Dest.size(), 4u);
}

TEST(kvConsts, FreeHelpers) {
  auto* List = new std::vector<TFPoint*>{NewFPoint(1, 2, 3), nullptr, NewFPoint2D(4, 5)};
  EXPECT_EQ(*(*List)[2], (TFPoint{4, 5, 0}));
  // With false the records are freed and the list emptied, but the list object and its capacity
  // stay for reuse. Null items are allowed.
  FreeListRecords(List, false);
  EXPECT_TRUE(List->empty());
  EXPECT_GE(List->capacity(), 3u);
  List->push_back(NewFPoint(0, 0, 0));
  // This one deletes the list as well and sets the caller's pointer to null.
  FreeRecordList(List);
  EXPECT_EQ(List, nullptr);
  auto* Outer = new std::vector<std::vector<TFPoint*>*>{
      new std::vector<TFPoint*>{NewFPoint(1, 1, 1), nullptr}, nullptr,
      new std::vector<TFPoint*>{NewFPoint(2, 2, 2)}};
  FreeListOfRecordListsAndNil(Outer);
  EXPECT_EQ(Outer, nullptr);
  TFPoint* P = NewFPoint(1, 1, 1);
  FreeMemAndNil(P);
  EXPECT_EQ(P, nullptr);
  FreeMemAndNil(P); // already nil: nothing
  // A null list is accepted; the record type must be spelled out because nullptr gives nothing to
  // deduce it from.
  FreeListObjects<TFPoint>(nullptr, true);
}

namespace {
// The least of a string list that the freeing helper touches.
struct FakeStrings {
  // The pointers are untyped, so the caller of the freeing helper has to name the record type.
  std::vector<void*> Objects;
  bool Cleared = false;
  int32_t Count() const { return int32_t(Objects.size()); }
  void* GetObject(int32_t I) const { return Objects[size_t(I)]; }
  void PutObject(int32_t I, void* O) { Objects[size_t(I)] = O; }
  void Clear() {
    Objects.clear();
    Cleared = true;
  }
};
} // namespace

TEST(kvConsts, FreeStringListObjects) {
  FakeStrings L;
  L.Objects = {NewFPoint(1, 2, 3), nullptr, NewFPoint(4, 5, 6)};
  // Frees each record and nulls its slot while keeping the entries. The second call therefore
  // meets only nulls, frees nothing twice, and just clears the list.
  FreeStringListObjects<TFPoint>(&L, false);
  EXPECT_EQ(L.Objects, (std::vector<void*>{nullptr, nullptr, nullptr}));
  EXPECT_FALSE(L.Cleared);
  FreeStringListObjects<TFPoint>(&L, true);
  EXPECT_TRUE(L.Cleared);
  FreeStringListObjects<TFPoint, FakeStrings>(nullptr, true);
}

namespace {
// Counts open operations in an integer owned by the test. The count lives outside because the
// listener list owns the listeners and destroys them before the total is read.
struct CountingListener : TkvLogListener {
  int* Calls;
  explicit CountingListener(int* C) : Calls(C) {}
  void LogOperation(const TkvLogParam& AParam) override {
    if (AParam.Operation == loOpen) ++*Calls;
  }
};
} // namespace

TEST(kvConsts, LogListeners) {
  TkvLogParam Param;
  Param.Operation = loOpen;
  int Calls = 0;
  {
    // Starts with a null list and puts the former one back at the closing brace, which also
    // destroys the two listeners.
    TSettingScope Listeners(LogListeners, {});
    DoLogOperation(Param); // no list: nothing
    LogListeners = std::make_unique<std::vector<std::unique_ptr<TkvLogListener>>>();
    LogListeners->push_back(std::make_unique<CountingListener>(&Calls));
    LogListeners->push_back(std::make_unique<CountingListener>(&Calls));
    DoLogOperation(Param);
  }
  // One call for each listener; the operation logged without a list adds nothing.
  EXPECT_EQ(Calls, 2);
}

TEST(kvConsts, InitializeFillsSample) {
  kvInitialize();
  kvInitialize(); // a second run does nothing
  EXPECT_EQ(SampleHeadVarStruct, MetricHeadVarStruct);
}
