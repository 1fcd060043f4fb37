// The metafile-to-DXF converter's output: group writers, colours and line weights, the table
// records and the file skeleton.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

#include "export/MetafileToDXF.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvColors.h"
#include "foundation/kvDXFGroups.h"
#include "foundation/kvEscapes.h"
#include "foundation/kvLineWeights.h"
#include "platform/Numbers.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

// The hook is built on the first call, so it can be set even while other static objects are still
// being initialised. The reference lets SetDXFExportWarningHook replace it in place and SaveToFile
// read the same object.
TkvDXFExportWarningHook& DXFWarningHook() {
  static TkvDXFExportWarningHook Hook;
  return Hook;
}

// Takes over when no hook is set. The text may hold several lines of its own; the caption stands
// only before the first.
void DXFDefaultWarning(const std::string& ACaption, const std::string& AText) {
  std::cerr << ACaption << ": " << AText << '\n';
}

// Template line lists of the file skeleton; handles and values exactly as other readers expect.
constexpr const char* DXFTplH1[] = {"  0", "SECTION", "  2", "HEADER"};

// Entries alternate between a group code and its value, so an entry added or dropped alone shifts
// every pair after it. The list stops inside the LTYPE table, after BYBLOCK and BYLAYER, so that
// Assemble can append the lines of FLTypes before the next template closes the table.
constexpr const char* DXFTplT1[] = {"  0", "ENDSEC",
                                    "  0", "SECTION",
                                    "  2", "TABLES",
                                    "  0", "TABLE",
                                    "  2", "VPORT",
                                    "  5", "  1",
                                    "100", "AcDbSymbolTable",
                                    "  0", "ENDTAB",
                                    "  0", "TABLE",
                                    "  2", "LTYPE",
                                    "  5", "  2",
                                    "100", "AcDbSymbolTable",
                                    "  0", "LTYPE",
                                    "  5", "  3",
                                    "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbLinetypeTableRecord",
                                    "  2", "BYBLOCK",
                                    " 70", "     0",
                                    "  0", "LTYPE",
                                    "  5", "  4",
                                    "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbLinetypeTableRecord",
                                    "  2", "BYLAYER",
                                    " 70", "     0"};

// Closes LTYPE and leaves the LAYER table open for the layer records. Its handle, 1A, is the owner
// that TkvExpDXFLayer::ExportAsDXF writes in group 330, so the two must change together.
constexpr const char* DXFTplT2[] = {"  0", "ENDTAB", "  0", "TABLE", "  2", "LAYER",
                                    "  5", " 1A",    "330", "  0",   "100", "AcDbSymbolTable"};

// Closes LAYER and leaves STYLE open for the styles in FTextStyles, which name handle 5 as their
// owner. The STANDARD record with handle 6 is the one GetWidthStyleName refers to for normal
// width, and the one the DIMSTYLE templates point at in group 340.
constexpr const char* DXFTplT3[] = {"  0", "ENDTAB",
                                    "  0", "TABLE",
                                    "  2", "STYLE",
                                    "  5", "  5",
                                    "100", "AcDbSymbolTable",
                                    "  0", "STYLE",
                                    "  5", "  6",
                                    "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbTextStyleTableRecord",
                                    "  2", "STANDARD",
                                    " 70", "     0",
                                    " 40", "0.0",
                                    " 41", "1.0",
                                    " 50", "0.0",
                                    " 71", "     0",
                                    " 42", "10.0",
                                    "  3", "txt",
                                    "  4", ""};

// Closes STYLE, then gives VIEW and UCS as empty tables. APPID stays open after its ACAD record;
// the ENDTAB for it is the first pair of whichever DIMSTYLE template follows.
constexpr const char* DXFTplT4[] = {"  0", "ENDTAB",
                                    "  0", "TABLE",
                                    "  2", "VIEW",
                                    "  5", "  7",
                                    "100", "AcDbSymbolTable",
                                    "  0", "ENDTAB",
                                    "  0", "TABLE",
                                    "  2", "UCS",
                                    "  5", "  8",
                                    "100", "AcDbSymbolTable",
                                    "  0", "ENDTAB",
                                    "  0", "TABLE",
                                    "  2", "APPID",
                                    "  5", "  9",
                                    "100", "AcDbSymbolTable",
                                    "  0", "APPID",
                                    "  5", "  A",
                                    "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbRegAppTableRecord",
                                    "  2", "ACAD",
                                    " 70", "0"};

// A DIMSTYLE record carries its handle in group 105, not 5. Group 340 ties the record to text
// style 6 from DXFTplT3.
constexpr const char* DXFTplT5R14[] = {"  0", "ENDTAB",
                                       "  0", "TABLE",
                                       "  2", "DIMSTYLE",
                                       "  5", "  B",
                                       "100", "AcDbSymbolTable",
                                       "  0", "DIMSTYLE",
                                       "105", " 1B",
                                       "330", "B",
                                       "100", "AcDbSymbolTableRecord",
                                       "100", "AcDbDimStyleTableRecord",
                                       "  2", "STANDARD",
                                       " 70", "    0",
                                       "340", "  6"};

// Differs from the R14 list by the record count in group 70, the AcDbDimStyleTable marker and
// group 71, all in the table's head. The count covers the single STANDARD record, so another
// record here would need it raised.
constexpr const char* DXFTplT5R2000[] = {"  0", "ENDTAB",
                                         "  0", "TABLE",
                                         "  2", "DIMSTYLE",
                                         "  5", "  B",
                                         "100", "AcDbSymbolTable",
                                         " 70", "     1",
                                         "100", "AcDbDimStyleTable",
                                         " 71", "     0",
                                         "  0", "DIMSTYLE",
                                         "105", " 1B",
                                         "330", "B",
                                         "100", "AcDbSymbolTableRecord",
                                         "100", "AcDbDimStyleTableRecord",
                                         "  2", "STANDARD",
                                         " 70", "    0",
                                         "340", "  6"};

// Model space is record D and paper space record E; the BLOCK entries in DXFTplT7 name these as
// owners. The table stays open for the lines of FBlkRecs.
constexpr const char* DXFTplT6[] = {"  0", "ENDTAB",
                                    "  0", "TABLE",
                                    "  2", "BLOCK_RECORD",
                                    "  5", "  C",
                                    "100", "AcDbSymbolTable",
                                    "  0", "BLOCK_RECORD",
                                    "  5", "  D",
                                    "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbBlockTableRecord",
                                    "  2", "*MODEL_SPACE",
                                    "  0", "BLOCK_RECORD",
                                    "  5", "  E",
                                    "100", "AcDbSymbolTableRecord",
                                    "100", "AcDbBlockTableRecord",
                                    "  2", "*PAPER_SPACE"};

// Gives both layouts an empty block, F to 10 and 11 to 12 by handle. The BLOCKS section is left
// open for the converter's own blocks, and Assemble writes its ENDSEC itself.
constexpr const char* DXFTplT7[] = {"  0", "ENDTAB",
                                    "  0", "ENDSEC",
                                    "  0", "SECTION",
                                    "  2", "BLOCKS",
                                    "  0", "BLOCK",
                                    "  5", "  F",
                                    "330", "  D",
                                    "100", "AcDbEntity",
                                    "  8", "0",
                                    "100", "AcDbBlockBegin",
                                    "  2", "*MODEL_SPACE",
                                    " 70", "     0",
                                    "  0", "ENDBLK",
                                    "  5", " 10",
                                    "100", "AcDbEntity",
                                    "  8", "0",
                                    "100", "AcDbBlockEnd",
                                    "  0", "BLOCK",
                                    "  5", " 11",
                                    "330", "  E",
                                    "100", "AcDbEntity",
                                    "  8", "0",
                                    "100", "AcDbBlockBegin",
                                    "  2", "*PAPER_SPACE",
                                    " 70", "     0",
                                    "  0", "ENDBLK",
                                    "  5", " 12",
                                    "100", "AcDbEntity",
                                    "  8", "0",
                                    "100", "AcDbBlockEnd"};

// The first ENDSEC closes ENTITIES, which Assemble opened. The root dictionary 13 points to 14 for
// groups and 15 for multiline styles, and 15 to the style 16; each reactor entry points back to
// the dictionary above it.
constexpr const char* DXFTplT8R14[] = {"  0", "ENDSEC",
                                       "  0", "SECTION",
                                       "  2", "OBJECTS",
                                       "  0", "DICTIONARY",
                                       "  5", "13",
                                       "100", "AcDbDictionary",
                                       "  3", "ACAD_GROUP",
                                       "350", "14",
                                       "  3", "ACAD_MLINESTYLE",
                                       "350", "15",
                                       "  0", "DICTIONARY",
                                       "  5", "14",
                                       "102", "{ACAD_REACTORS",
                                       "330", "13",
                                       "102", "}",
                                       "100", "AcDbDictionary",
                                       "  0", "DICTIONARY",
                                       "  5", "15",
                                       "102", "{ACAD_REACTORS",
                                       "330", "13",
                                       "102", "}",
                                       "100", "AcDbDictionary",
                                       " 3",  "STANDARD",
                                       "350", "16",
                                       "  0", "MLINESTYLE",
                                       "  5", "16",
                                       "102", "{ACAD_REACTORS",
                                       "330", "15",
                                       "102", "}",
                                       "100", "AcDbMlineStyle",
                                       "  2", "STANDARD",
                                       " 70", "     0",
                                       "  3", " ",
                                       " 62", "   256",
                                       " 51", "90.0",
                                       " 52", "90.0",
                                       " 71", "     2",
                                       " 49", "0.5",
                                       " 62", "   256",
                                       "  6", "BYLAYER",
                                       " 49", "-0.5",
                                       " 62", "   256",
                                       "  6", "BYLAYER"};

// Here the objects also name their owner in group 330, and handle 16 is the multiline style
// dictionary, not a style as in the R14 list. Plot style dictionary 18 has placeholder 19 as its
// default; R2000 layer records refer to that 19 in group 390, so it must stay in step with them.
constexpr const char* DXFTplT8R2000[] = {"  0", "ENDSEC",
                                         "  0", "SECTION",
                                         "  2", "OBJECTS",
                                         "  0", "DICTIONARY",
                                         "  5", " 13",
                                         "330", "0",
                                         "100", "AcDbDictionary",
                                         "281", "     1",
                                         "  3", "ACAD_GROUP",
                                         "350", " 14",
                                         " 3",  "ACAD_MLINESTYLE",
                                         "350", " 16",
                                         "  3", "ACAD_PLOTSETTINGS",
                                         "350", " 17",
                                         "  3", "ACAD_PLOTSTYLENAME",
                                         "350", " 18",
                                         "  0", "DICTIONARY",
                                         "  5", " 14",
                                         "330", " 13",
                                         "100", "AcDbDictionary",
                                         "281", "     1",
                                         "  0", "DICTIONARY",
                                         "  5", " 16",
                                         "330", " 13",
                                         "100", "AcDbDictionary",
                                         "281", "     1",
                                         "  0", "DICTIONARY",
                                         "  5", " 17",
                                         "102", "{ACAD_REACTORS",
                                         "330", " 13",
                                         "102", "}",
                                         "330", " 13",
                                         "100", "AcDbDictionary",
                                         "281", "     1",
                                         "  0", "ACDBDICTIONARYWDFLT",
                                         "  5", " 18",
                                         "102", "{ACAD_REACTORS",
                                         "330", " 13",
                                         "102", "}",
                                         "330", " 13",
                                         "100", "AcDbDictionary",
                                         "281", "     1",
                                         "  3", "Normal",
                                         "350", " 19",
                                         "100", "AcDbDictionaryWithDefault",
                                         "340", " 19",
                                         "  0", "ACDBPLACEHOLDER",
                                         "  5", " 19",
                                         "102", "{ACAD_REACTORS",
                                         "330", " 18",
                                         "102", "}",
                                         "330", " 18"};

// The first pair closes the OBJECTS section that either form of DXFTplT8 leaves open.
constexpr const char* DXFTplT9[] = {"  0", "ENDSEC", "  0", "EOF"};

// Group lines into a line list, each line without its end (the save ends and encodes them).
struct TListLines {
  // Borrowed, not owned: the list has to outlive the emitter that writes to it.
  TkvDXFLines* Out;
  void Line(std::string_view ALine) { Out->emplace_back(ALine); }
  // The same as Line, because text needs no escaping at this stage; SaveToStream encodes all lines
  // alike.
  void TextLine(std::string_view ALine) { Out->emplace_back(ALine); }
};

// Each group writer asks for an emitter anew with the FCurrent of that moment, so redirecting
// FCurrent takes effect from the very next group.
TDXFGroupEmitter<TListLines> Groups(TkvDXFLines* AOut) {
  return TDXFGroupEmitter<TListLines>(TListLines{AOut});
}

// Taking the array by reference lets N be deduced, so no length has to be kept beside a template.
// The lines are copied in as they stand, padding included, without passing through the group
// emitter.
template <size_t N> void DXFAppendTemplate(TkvDXFLines& AOut, const char* const (&ALines)[N]) {
  AOut.insert(AOut.end(), std::begin(ALines), std::end(ALines));
}

} // namespace

// Returns the previous hook so that a caller can put it back later. Setting an empty hook brings
// back the output to the error stream.
TkvDXFExportWarningHook SetDXFExportWarningHook(TkvDXFExportWarningHook AHook) {
  return std::exchange(DXFWarningHook(), std::move(AHook));
}

// ---- group writers ----

void TkvDXFExport::WriteInt(int32_t ACode, int64_t AValue) {
  // Like the other group writers, this appends to whichever list FCurrent points at: the entities,
  // a block, a table or the assembled file.
  Groups(FCurrent).Int(ACode, AValue);
}

void TkvDXFExport::WriteString(int32_t ACode, const std::string& AValue, bool) {
  // Every line is encoded on its way to the file (characters the code page lacks become "\U+"
  // escapes), so the encoding asked for here happens there.
  Groups(FCurrent).Str(ACode, AValue);
}

void TkvDXFExport::WriteReal(int32_t ACode, double AValue) {
  Groups(FCurrent).Real(ACode, AValue);
}

// Uses up one number per call and returns it so that a caller can refer to the object. Numbers
// taken during a save are given back by SaveToStream, but within one save they must not repeat.
int32_t TkvDXFExport::WriteHandle() {
  const int32_t H = FHandle++;
  Groups(FCurrent).Handle(5, uint64_t(H), 2);
  return H;
}

int32_t TkvDXFExport::WriteEntityHeader(const std::string& AName, const std::string& ASubclass) {
  WriteString(0, AName);
  const int32_t H = WriteHandle();
  // The target list decides the form: line types and block records are table records, which have
  // neither the entity marker nor a layer. During Assemble FCurrent is the output list, so ENDBLK
  // gets the entity form.
  if (FCurrent == &FLTypes || FCurrent == &FBlkRecs) {
    WriteString(100, "AcDbSymbolTableRecord");
  } else {
    WriteString(100, "AcDbEntity");
    WriteString(8, FNameCurrentLayer);
  }
  // An empty name leaves the marker out, so no group 100 with an empty value is written.
  if (!ASubclass.empty()) WriteString(100, ASubclass);
  return H;
}

// With FUse01MM set, input counts hundredths: 2540 at a unit size of 1 gives 25.4. Without it, the
// value is only multiplied by the unit size.
double TkvDXFExport::ScaleValue(double AValue) const {
  return FUnitSize * (FUse01MM ? AValue / 100 : AValue);
}

// The Y code is always ten above the X code, so ACode 10 writes groups 10 and 20.
void TkvDXFExport::WritePoint2D(int32_t ACode, const TFPoint& APoint) {
  const double X = ScaleValue(APoint.X), Y = ScaleValue(APoint.Y);
  WriteReal(ACode, X);
  WriteReal(ACode + 10, Y);
  // Only points bound for the entities list widen the drawing limits. Block content goes to other
  // lists and has its own coordinates, which would distort $LIMMIN and $LIMMAX. The limits are
  // kept in scaled units, as written to the file.
  if (FCurrent != FEntityTarget) return;
  FLimMin = {std::min(FLimMin.X, X), std::min(FLimMin.Y, Y), 0};
  FLimMax = {std::max(FLimMax.X, X), std::max(FLimMax.Y, Y), 0};
}

void TkvDXFExport::WritePoint(int32_t ACode, const TFPoint& APoint) {
  WritePoint2D(ACode, APoint);
  // Z uses the code twenty above ACode, 30 for 10. A zero is left out, since a reader takes a
  // missing Z as 0.
  if (APoint.Z != 0) WriteReal(ACode + 20, APoint.Z);
}

uint32_t TkvDXFExport::ColorToDXF(uint32_t AValue) const {
  // The special values must be matched before the mask below: cut to 24 bits, 0x1FFFFFFF,
  // 0x2FFFFFFF and 0x3FFFFFFF would all turn into white.
  switch (AValue) {
  case 0:
  case 0x1FFFFFFF:
    return 7;
  case 0xFFFFFF:
    return 255;
  // In DXF, index 256 means the colour of the layer, and the 0 returned for the next case means
  // the colour of the block.
  case 0x2FFFFFFF:
    return 256;
  case 0x3FFFFFFF:
    return 0;
  default:
    break;
  }
  // The nearest palette entry, leaving out 0 (by block) and 7 (black or white by background):
  // a near-white colour must not come out black on paper. The true colour says the rest.
  const TColor C = AValue & 0xFFFFFF;
  // Starts from a valid index, so the result is in 1..255 and never 7 on this path.
  uint32_t Best = 1;
  int64_t BestDist = INT64_MAX;
  // An exact match has distance 0 and ends the search early. Otherwise the whole palette is
  // compared.
  for (uint32_t I = 1; I < 256 && BestDist != 0; ++I) {
    if (I == 7) continue;
    const int64_t DR = int64_t(GetRValue(FAutoCADPalette[I])) - GetRValue(C);
    const int64_t DG = int64_t(GetGValue(FAutoCADPalette[I])) - GetGValue(C);
    const int64_t DB = int64_t(GetBValue(FAutoCADPalette[I])) - GetBValue(C);
    // Squared distance over the three channels: red 250 against an entry with red 255 and equal
    // green and blue gives 25. The strict comparison keeps the lowest index when two entries are
    // equally near.
    if (const int64_t D = DR * DR + DG * DG + DB * DB; D < BestDist) {
      BestDist = D;
      Best = I;
    }
  }
  return Best;
}

void TkvDXFExport::WriteColor(const TdxfExportData& AData) {
  // Nothing is written for 256, and an entity without group 62 takes its layer's colour. The value
  // 0x2FFFFFFF means the same but does write 62 with 256.
  if (AData.Color == 256) return;
  const uint32_t Index = ColorToDXF(AData.Color);
  WriteInt(62, Index);
  // These indexes stand for block, contrast and layer colour. A true colour beside them would
  // override that meaning with a fixed one.
  if (Index == 0 || Index == 7 || Index == 256) return;
  // Viewers draw the greys 250..255 in a contrast colour where they match the background (a
  // white fill would come out as a grey box on white paper): those keep their true colour.
  if (FAutoCADPalette[Index] == (AData.Color & 0xFFFFFF) && Index < 250) return;
  // Group 420 wants red in the high byte while TColor has it in the low one, so pure red 0x0000FF
  // goes out as 16711680. White reaches this line too: its index is 255, and 16777215 follows it.
  WriteInt(420, SwapRedBlue(AData.Color & 0xFFFFFF));
}

void TkvDXFExport::WriteLineWeight(const TdxfExportData& AData) {
  // Rounded halves to even, in doubles: a huge width must not overflow an integer.
  const double T = AData.Thickness;
  // W is in hundredths of a millimetre, the unit of group 370. With FUse01MM the thickness already
  // is; otherwise it is rounded first and then multiplied by 10, so 2.6 gives 30.
  double W = FUse01MM ? std::nearbyint(T) : std::nearbyint(T) * 10;
  // A positive ratio replaces the value above entirely: thickness 0.3 at ratio 1 gives 30. Zero or
  // a negative ratio leaves the first result in force.
  if (FPenWidthRatio > 0) W = std::nearbyint(T * 100 * FPenWidthRatio);
  // Must come before the comparisons, since a NaN would fail both of them. An infinite or
  // undefined width becomes 1 mm.
  if (!std::isfinite(W)) W = 100;
  // Hairlines get no group 370 and so take the weight of their layer. The check also keeps small
  // values away from the lookup below, which steps back one entry and needs an entry not above W.
  if (W < 5) return;
  // 211 is the heaviest weight DXF knows, and it stands for everything from there up. W is cast to
  // an integer only below that, so the cast cannot overflow.
  int32_t Weight = 211;
  if (W < 211) {
    // Finds the first listed weight above W and takes the one before it, so widths round down:
    // between neighbours 25 and 30, a W of 28 becomes 25.
    const auto It = std::upper_bound(LineWeights.begin(), LineWeights.end(), int32_t(W));
    Weight = *(It - 1);
  }
  WriteInt(370, Weight);
}

void TkvDXFExport::WriteLineTypeAndWeight(const TdxfExportData& AData) {
  // An empty line type name writes no group 6, which leaves the entity with its layer's line type.
  if (!AData.Text.empty()) WriteString(6, AData.Text);
  // Group 370 came with the R2000 format, so an R14 file must not contain it.
  if (FAutoCADVer == TkvAutoCADVersion::R2000) WriteLineWeight(AData);
}

void TkvDXFExport::WriteLTypeScale() {
  // A missing group 48 means a scale of 1, so the group is needed only where the scale differs.
  if (std::fabs(std::fabs(double(FDefaultLTypeScale)) - 1) > 1e-6)
    WriteReal(48, FDefaultLTypeScale);
}

std::string TkvDXFExport::GetWidthStyleName(float AWidth) {
  // Width 0 counts as "not set" and shares the template's STANDARD style with width 1, so neither
  // adds a record.
  if (std::fabs(AWidth - 1) <= 1e-6 || std::fabs(AWidth) <= 1e-6) return "STANDARD";
  // Compares with a tolerance, so float noise in equal widths does not produce a style for every
  // text.
  for (const auto& S : FTextStyles)
    if (std::fabs(S->FWidthFactor - AWidth) <= 1e-6) return S->GetName();
  // The number is the list's length before the addition: the first style is KV_STYLE_0. Names stay
  // unique as long as styles are only appended or cut off at the end, as SaveToStream does.
  auto S =
      std::make_unique<TkvExpDXFTextStyle>("KV_STYLE_" + IntToStr(int64_t(FTextStyles.size())));
  S->FWidthFactor = AWidth;
  FTextStyles.push_back(std::move(S));
  // S was emptied by the move, so the name has to come from the list.
  return FTextStyles.back()->GetName();
}

// ---- table records ----

namespace {

// A table record's start: its kind, handle, owner table (the handle as the template keeps it)
// and subclass markers, and its name.
void DXFTableRecordStart(TkvDXFExport& E, const char* AKind, const char* AOwner,
                         const char* ASubclass, const std::string& AName) {
  E.WriteString(0, AKind);
  // This handle is taken while the file is being assembled, after $HANDSEED has been written, so
  // Assemble must count it in advance.
  E.WriteHandle();
  E.WriteString(330, AOwner);
  E.WriteString(100, "AcDbSymbolTableRecord");
  E.WriteString(100, ASubclass);
  E.WriteString(2, AName);
}

} // namespace

void TkvExpDXFLayer::ExportAsDXF(TkvDXFExport& AExport) const {
  DXFTableRecordStart(AExport, "LAYER", " 1A", "AcDbLayerTableRecord", FName);
  AExport.WriteInt(70, FFlags);
  // Written without going through ColorToDXF, so FColor has to hold a palette index, not an RGB
  // value.
  AExport.WriteInt(62, FColor);
  AExport.WriteString(6, FLinetypeName);
  // Line weight and plot style exist only in the R2000 format. The 19 below is the placeholder
  // object in DXFTplT8R2000.
  if (AExport.GetAutoCADVer() != TkvAutoCADVersion::R2000) return;
  AExport.WriteInt(370, FLineWeight);
  AExport.WriteString(390, " 19");
}

void TkvExpDXFTextStyle::ExportAsDXF(TkvDXFExport& AExport) const {
  // Owner 5 is the STYLE table opened by DXFTplT3, whose STANDARD record comes ahead of these.
  DXFTableRecordStart(AExport, "STYLE", "  5", "AcDbTextStyleTableRecord", FName);
  AExport.WriteInt(70, FFlag);
  AExport.WriteReal(40, FFixedHeight);
  AExport.WriteReal(41, FWidthFactor);
  AExport.WriteReal(50, FObliqueAngle);
  AExport.WriteInt(71, FGenerationFlags);
  AExport.WriteReal(42, FLastHeightUsed);
  AExport.WriteString(3, FPrimaryFontName);
  AExport.WriteString(4, FBigFontName);
}

// ---- saving ----

void TkvDXFExport::Assemble(TkvDXFLines& AOut) {
  const bool R2000 = FAutoCADVer == TkvAutoCADVersion::R2000;
  // Sends the group writers to the same list as the templates, so the two can alternate in file
  // order. It is left pointing there; SaveToStream sets it back.
  FCurrent = &AOut;
  DXFAppendTemplate(AOut, DXFTplH1);
  WriteString(9, "$ACADVER");
  WriteString(1, R2000 ? "AC1015" : "AC1014");
  WriteString(9, "$DWGCODEPAGE");
  // Has to be the same page SaveToStream encodes with, or readers would misread every character
  // outside ASCII.
  WriteString(3, FileCodePageName(FileCodePage(FCodePage)));
  WriteString(9, "$HANDSEED");
  // The seed must exceed every handle in the file, yet layers, styles and the ENDBLK of each block
  // take theirs only further down. With FHandle 100, two styles, three layers and one block, they
  // take 100 to 105 and the seed is 107, written 6B. Another record that calls WriteHandle below
  // needs adding to this sum.
  WriteString(
      5, IntToHex(uint64_t(FHandle) + FTextStyles.size() + FLayers.size() + FBlocks.size() + 1, 2));
  WriteString(9, "$LIMMIN");
  // The limits are final only because all figures were exported before Assemble was called.
  WriteReal(10, FLimMin.X);
  WriteReal(20, FLimMin.Y);
  WriteString(9, "$LIMMAX");
  WriteReal(10, FLimMax.X);
  WriteReal(20, FLimMax.Y);
  WriteString(9, "$MEASUREMENT");
  WriteInt(70, FMillimetres ? 1 : 0);
  DXFAppendTemplate(AOut, DXFTplT1);
  AOut.insert(AOut.end(), FLTypes.begin(), FLTypes.end());
  DXFAppendTemplate(AOut, DXFTplT2);
  for (const auto& L : FLayers)
    L->ExportAsDXF(*this);
  DXFAppendTemplate(AOut, DXFTplT3);
  for (const auto& S : FTextStyles)
    S->ExportAsDXF(*this);
  DXFAppendTemplate(AOut, DXFTplT4);
  if (R2000)
    DXFAppendTemplate(AOut, DXFTplT5R2000);
  else
    DXFAppendTemplate(AOut, DXFTplT5R14);
  DXFAppendTemplate(AOut, DXFTplT6);
  // These lines were built beforehand with their handles, so they add nothing to the seed's sum.
  AOut.insert(AOut.end(), FBlkRecs.begin(), FBlkRecs.end());
  DXFAppendTemplate(AOut, DXFTplT7);
  // FContent holds the block without its end. The ENDBLK added here takes the one handle per block
  // that the seed allows for.
  for (const auto& B : FBlocks) {
    AOut.insert(AOut.end(), B->FContent.begin(), B->FContent.end());
    WriteEntityHeader("ENDBLK", "AcDbBlockEnd");
  }
  WriteString(0, "ENDSEC");
  WriteString(0, "SECTION");
  WriteString(2, "ENTITIES");
  // Reads the list through FEntityTarget, which during a save is the working copy with the figures
  // added, not FEntities.
  AOut.insert(AOut.end(), FEntityTarget->begin(), FEntityTarget->end());
  if (R2000)
    DXFAppendTemplate(AOut, DXFTplT8R2000);
  else
    DXFAppendTemplate(AOut, DXFTplT8R14);
  DXFAppendTemplate(AOut, DXFTplT9);
}

void TkvDXFExport::SaveToStream(TStream& AStream) {
  // Runs before the state below is recorded, so what it changes there is not rolled back after the
  // save.
  if (FIsParseWhite) ParseWhite();
  // Saving leaves the converter as it found it, so that a second save writes the same file:
  // the figures write into a copy of the entities list, and what they add on the way (handles,
  // dimension and arrow blocks, width styles, limits) is taken back afterwards.
  TkvDXFLines Entities = FEntities;
  TkvDXFLines Out;
  const int32_t Handle = FHandle, Dimensions = FDimensionCounter;
  // Sizes are enough for the rollback because exporting is expected only to append to these lists.
  // A change to an earlier element would survive the save, and another list that figures come to
  // extend needs its own entry here and in Restore.
  const size_t Blocks = FBlocks.size(), BlkRecs = FBlkRecs.size(), Styles = FTextStyles.size(),
               Undefined = FUndefinedInserts.size();
  const TFPoint LimMin = FLimMin, LimMax = FLimMax;
  TkvDXFLines* const Saved = FCurrent;
  const bool BlockMode = FBlockMode;
  const std::string NameCurrentLayer = FNameCurrentLayer;
  auto Restore = [&] {
    FHandle = Handle;
    FDimensionCounter = Dimensions;
    FBlocks.resize(Blocks);
    FBlkRecs.resize(BlkRecs);
    FTextStyles.resize(Styles);
    FUndefinedInserts.resize(Undefined);
    FLimMin = LimMin;
    FLimMax = LimMax;
    // FEntityTarget and FCurrent point at local lists during the save and would dangle after it,
    // so both must be reset on every way out.
    FEntityTarget = &FEntities;
    FCurrent = Saved;
    FBlockMode = BlockMode;
    FNameCurrentLayer = NameCurrentLayer;
  };
  try {
    // Both pointers must name the same list, or WritePoint2D would stop widening the limits.
    FEntityTarget = &Entities;
    FCurrent = &Entities;
    FBlockMode = false;
    for (const auto& F : FFiguresList) {
      // Each figure stays on the layer it was given when it was added.
      FNameCurrentLayer = F->GetLayer();
      F->ExportAsDXF(*this);
      // A figure may have redirected output to a block or changed the mode or layer; the next one
      // has to start from the entities list again.
      FCurrent = &Entities;
      FBlockMode = false;
      FNameCurrentLayer = NameCurrentLayer;
    }
    // Comes after all figures, since they can still add blocks, styles and handles that the header
    // and tables must include.
    Assemble(Out);
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
  // The page the header names, which other readers take as it is written.
  const uint32_t CodePage = uint32_t(FileCodePage(FCodePage));
  std::string Bytes, Line;
  for (const std::string& L : Out) {
    EncodeUnicodeEscapes(L, CodePage, Line);
    Bytes += Line;
    Bytes += "\r\n";
  }
  // The stream gets a single write at the very end, so an exception while exporting or encoding
  // leaves it untouched.
  AStream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

void TkvDXFExport::SaveToFile(const std::string& AFileName) {
  {
    // A save that fails (a value no DXF file holds, a full disk) leaves the old file.
    TReplacingFileStream S(AFileName);
    SaveToStream(S);
    // Reached only if SaveToStream returned normally. The stream object is gone before the warning
    // below, and a hook that throws no longer affects the saved file.
    S.Commit();
  }
  if (FUndefinedInserts.empty()) return;
  std::string Text = "Undefined insert names:\n\n";
  for (const std::string& N : FUndefinedInserts)
    Text += N + "\n";
  Text += "Status: deleted.";
  const TkvDXFExportWarningHook& Hook = DXFWarningHook();
  if (Hook)
    Hook("WARNING", Text);
  else
    DXFDefaultWarning("WARNING", Text);
}
