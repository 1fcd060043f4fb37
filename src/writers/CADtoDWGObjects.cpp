// The DWG writer's named-object dictionary and what it reaches: the dictionaries, multiline
// styles, layouts with their plot settings, scales, dictionary variables, the drawing properties,
// the wipeout and raster variables and image definitions; the default scale list and variables.
#include <algorithm>
#include <cmath>

#include "formats/dwg/DWGDictionaryRecord.h"
#include "formats/dwg/DWGDictionaryVarRecord.h"
#include "formats/dwg/DWGImageDefRecord.h"
#include "formats/dwg/DWGLayoutRecord.h"
#include "formats/dwg/DWGMLineStyleRecord.h"
#include "formats/dwg/DWGRasterVariablesRecord.h"
#include "formats/dwg/DWGScaleRecord.h"
#include "formats/dwg/DWGWipeoutVariablesRecord.h"
#include "formats/dwg/DWGXRecordRecord.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/ExtData.h"
#include "foundation/kvPlotHelpers.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/PlotSettings.h"
#include "model/Viewport.h"
#include "model/entities/CADVariables.h"
#include "model/entities/ImageDef.h"
#include "model/entities/MLine.h"
#include "platform/Picture.h"
#include "platform/Text.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"
#include "writers/DWGRecordWriteIO.h"

namespace {

// Value is both the text written for the scale and the key by which WriteScaleRecord finds the two
// numbers. Paper units stand for Drawing units: the row for 1/8" = 1'-0" holds 0.125 and 12, a
// ratio of 1 to 96.
struct TScaleRow {
  const char* Name;
  const char* Value;
  double Paper;
  double Drawing;
};

// Row order matters. WriteScaleRecord marks index 0 as the unit scale, so "1:1" must stay first,
// and handles are given to the rows in this order. Each Value must be unique, because the lookup
// stops at the first match.
constexpr TScaleRow cScales[] = {{"A0", "1:1", 1, 1},
                                 {"A1", "1:2", 1, 2},
                                 {"A2", "1:4", 1, 4},
                                 {"A3", "1:5", 1, 5},
                                 {"A4", "1:8", 1, 8},
                                 {"A5", "1:10", 1, 10},
                                 {"A6", "1:16", 1, 16},
                                 {"A7", "1:20", 1, 20},
                                 {"A8", "1:30", 1, 30},
                                 {"A9", "1:40", 1, 40},
                                 {"B0", "1:50", 1, 50},
                                 {"B1", "1:100", 1, 100},
                                 {"B2", "2:1", 2, 1},
                                 {"B3", "4:1", 4, 1},
                                 {"B4", "8:1", 8, 1},
                                 {"B5", "10:1", 10, 1},
                                 {"B6", "100:1", 100, 1},
                                 {"B7", "1/128\" = 1'-0\"", 0.0078125, 12},
                                 {"B8", "1/64\" = 1'-0\"", 0.015625, 12},
                                 {"B9", "1/32\" = 1'-0\"", 0.03125, 12},
                                 {"C0", "1/16\" = 1'-0\"", 0.0625, 12},
                                 {"C1", "3/32\" = 1'-0\"", 0.09375, 12},
                                 {"C2", "1/8\" = 1'-0\"", 0.125, 12},
                                 {"C3", "3/16\" = 1'-0\"", 0.1875, 12},
                                 {"C4", "1/4\" = 1'-0\"", 0.25, 12},
                                 {"C5", "3/8\" = 1'-0\"", 0.375, 12},
                                 {"C6", "1/2\" = 1'-0\"", 0.5, 12},
                                 {"C7", "3/4\" = 1'-0\"", 0.75, 12},
                                 {"C8", "1\" = 1'-0\"", 1, 12},
                                 {"C9", "1-1/2\" = 1'-0\"", 1.5, 12},
                                 {"D0", "3\" = 1'-0\"", 3, 12},
                                 {"D1", "6\" = 1'-0\"", 6, 12},
                                 {"D2", "1'-0\" = 1'-0\"", 12, 12}};

} // namespace

// The lists are emptied or replaced, not extended, so a second call does not double the entries.
// Only name and value are kept here; the paper and drawing numbers are looked up in cScales when a
// scale is written.
void TkvCADtoDWG::InitDefaults() {
  TkvCADDirectExport::InitDefaults();
  FScalesDictionary.clear();
  for (const TScaleRow& R : cScales)
    FScalesDictionary.emplace_back(R.Name, R.Value);
  FVariableDictionary = {{"CANNOSCALE", "1:1"}, {"DIMASSOC", "2"}, {"HIDETEXT", "1"}};
}

// Writes the root dictionary first, then each object it names. The handles come from
// PrepareCreatedElements and WriteClassesSection, so records can refer to each other whatever
// order they are written in. A dictionary that was never registered has handle 0 and its step is
// skipped.
void TkvCADtoDWG::WriteNamedObjects() {
  const uint64_t Root = GetDictionaryHandle("DICTIONARY (NAMED OBJECTS)");
  // Stores the handle for the step that follows and tells whether the dictionary exists.
  // ACAD_IMAGE_VARS, for one, is registered only when the document has a RASTERVARIABLES object.
  auto Element = [this](const char* AName, uint64_t& AHandle) {
    AHandle = GetDictionaryHandle(AName);
    return AHandle != 0;
  };
  // The named-object dictionary: every other dictionary element under its name.
  {
    std::vector<std::pair<std::string, uint64_t>> Entries;
    int32_t First = -1;
    const int32_t N = FCreatedElements.CountOfCode(dtDictionary, First);
    std::vector<TkvDWGCreatedElement> Dicts;
    for (int32_t I = 0; I < N; ++I)
      Dicts.push_back(FCreatedElements.GetElement(First + I));
    // The root is among the elements with the dictionary code, so it has to be left out or it
    // would list itself.
    for (const TkvDWGCreatedElement& E : Dicts)
      if (E.Handle != Root) Entries.emplace_back(E.Name, E.Handle);
    // The root has no owner, hence the 0. The other dictionaries written below name Root as
    // theirs.
    WriteDictionary(Entries, 0, Root);
  }
  uint64_t H = 0;
  // These have no entries but are still written, since the root dictionary already refers to their
  // handles.
  for (const char* Empty : {"ACAD_GROUP", "ACAD_MATERIAL", "ACAD_MLEADERSTYLE"})
    if (Element(Empty, H)) WriteDictionary({}, Root, H);
  TkvDXFConverter* Doc = GetConverter();
  if (Element("ACAD_MLINESTYLE", H)) {
    std::vector<std::pair<std::string, uint64_t>> Entries;
    if (TkvDXFGroup* Styles = Doc->GetSection(csMLineStyles))
      for (TkvDXFEntity* S : *Styles) {
        // Members of the section that are not multiline styles get neither an entry nor a record,
        // which also makes the static cast in WriteMLineStyleRecord valid.
        if (!EntityCast<TkvMLineStyle>(S)) continue;
        Entries.emplace_back(S->GetName(), HandleOf(S));
        WriteMLineStyleRecord(S, H);
      }
    WriteDictionary(Entries, Root, H);
  }
  if (Element("ACAD_LAYOUT", H)) {
    std::vector<std::pair<std::string, uint64_t>> Entries;
    // Layout 0 is model space. It is written under the fixed name "Model" and comes first in the
    // dictionary.
    TkvDXFLayout* Model = GetCADImage()->GetLayout(0);
    const uint64_t ModelHandle = HandleOf(Model);
    WriteLayoutRecord(Model, 0, "Model", H, ModelHandle);
    Entries.emplace_back("Model", ModelHandle);
    if (GetPaperSpaceLayout()) {
      // The names are indexed by layout number, so Names[1] belongs to layout 1 and slot 0 is not
      // used here.
      const std::vector<std::string> Names = LayoutExportNames();
      for (int32_t I = 1, N = GetCADImage()->GetLayoutsCount(); I < N; ++I) {
        TkvDXFLayout* L = GetCADImage()->GetLayout(I);
        if (!L) continue;
        const uint64_t LH = HandleOf(L);
        WriteLayoutRecord(L, I, Names[size_t(I)], H, LH);
        Entries.emplace_back(Names[size_t(I)], LH);
      }
    } else {
      // PrepareCreatedElements registers "Layout1" under the same condition, no paper space
      // layout, so both tests must change together. Otherwise the handle would be 0 and the record
      // would be refused.
      const uint64_t LH = CreatedHandle(dtLayout, "Layout1");
      WriteLayoutRecord(nullptr, 1, "Layout1", H, LH);
      Entries.emplace_back("Layout1", LH);
    }
    WriteDictionary(Entries, Root, H);
  }
  // Writes the records of one list and returns its dictionary entries. The elements carry no index
  // into the list, so they are matched by position after sorting by handle.
  auto Entries = [this](const std::vector<std::pair<std::string, std::string>>& AList,
                        const char* AClass, uint64_t ADict, bool AScales) {
    int32_t First = -1;
    const int32_t N = FCreatedElements.CountOfCode(ClassNumber(AClass), First);
    // Matching by position needs equal counts. With the default scales both sides must have 33;
    // one element more or less would pair names with the wrong records.
    RaiseIf(N != int32_t(AList.size()), "Lists are not equal");
    // The elements are copied so that sorting them by handle leaves FCreatedElements in its order
    // by code.
    std::vector<TkvDWGCreatedElement> Made;
    for (int32_t I = 0; I < N; ++I)
      Made.push_back(FCreatedElements.GetElement(First + I));
    // Handles were given in list order.
    std::sort(Made.begin(), Made.end(),
              [](const auto& A, const auto& B) { return A.Handle < B.Handle; });
    std::vector<std::pair<std::string, uint64_t>> Result;
    for (int32_t I = 0; I < N; ++I) {
      // The list's first member becomes the dictionary key and its second goes into the record.
      // For the first scale the key is "A0" and the record holds "1:1".
      Result.emplace_back(AList[I].first, Made[I].Handle);
      if (AScales)
        WriteScaleRecord(I, AList[I].second, ADict, Made[I].Handle);
      else
        WriteDictionaryVarRecord(AList[I].second, ADict, Made[I].Handle);
    }
    return Result;
  };
  // The argument is evaluated first, so the scale records are written before the dictionary that
  // lists them.
  if (Element("ACAD_SCALELIST", H))
    WriteDictionary(Entries(FScalesDictionary, "SCALE", H, true), Root, H);
  if (Element("AcDbVariableDictionary", H))
    WriteDictionary(Entries(FVariableDictionary, "DICTIONARYVAR", H, false), Root, H);
  // This handle and the one of DWGPROPS are registered with the dictionary code, but what is
  // written under them is a record of another kind. The root dictionary therefore points straight
  // at that record.
  if (Element("ACAD_WIPEOUT_VARS", H)) WriteWipeoutVariablesRecord(Root, H);
  if (Element("DWGPROPS", H)) WriteDrawingPropertiesRecord(Root, H);
  if (Element("ACAD_IMAGE_DICT", H)) {
    std::vector<std::pair<std::string, uint64_t>> Images;
    auto Add = [&](TkvDXFEntity* D) {
      auto* Def = EntityCast<TkvDXFImageDef>(D);
      // Anything that is not an image definition is passed over, so it gets no key.
      if (!Def) return;
      std::string Name = Def->EntName();
      // Keys stay unique.
      std::string Key = Name;
      // The suffix starts at 2 and rises until the key is free. Three definitions named "Logo" get
      // the keys "Logo", "Logo_2" and "Logo_3".
      for (int K = 2; std::any_of(Images.begin(), Images.end(),
                                  [&](const auto& E) { return Utf8SameText(E.first, Key); });
           ++K)
        Key = Name + "_" + std::to_string(K);
      Images.emplace_back(Key, HandleOf(Def));
    };
    if (TkvDXFGroup* Defs = Doc->GetSection(csImageDefs))
      for (TkvDXFEntity* D : *Defs)
        Add(D);
    // Definitions come from two places, the document's section and the writer's own list. Both go
    // into one Images vector, so keys are unique across the two.
    for (auto& D : GetImageDefList())
      Add(D.get());
    WriteDictionary(Images, Root, H);
    // Definitions no image wrote: the dictionary refers to them all.
    if (TkvDXFGroup* Defs = Doc->GetSection(csImageDefs))
      for (TkvDXFEntity* D : *Defs)
        WriteImageDefRecord(D);
    for (auto& D : GetImageDefList())
      WriteImageDefRecord(D.get());
  }
  // H only tells that the element exists. The record takes its handle from the object itself,
  // which is the handle PrepareCreatedElements registered.
  if (Element("ACAD_IMAGE_VARS", H))
    if (TkvDXFGroup* Objects = Doc->GetSection(csObjects))
      if (TkvDXFEntity* Raster = Objects->FindEntByName("RASTERVARIABLES"))
        WriteRasterVariablesRecord(Raster, Root);
}

void TkvCADtoDWG::WriteDictionary(const std::vector<std::pair<std::string, uint64_t>>& AEntries,
                                  uint64_t AOwner, uint64_t AHandle) {
  TkvDWGBits B;
  uint8_t Flags = 0;
  // Mode 3 selects the object form of the common data, without colour, line type or other entity
  // properties. The null entity means no extended data of its own.
  WriteObjectCommonData(dtDictionary, B, 3, nullptr, 0, AHandle, Flags);
  TdwgDictionaryFields F;
  F.NumItems = int32_t(AEntries.size());
  std::vector<TkvDWGHandle> H;
  for (const auto& [Name, Handle] : AEntries) {
    F.Names.push_back(Name);
    H.push_back({Handle, 2});
  }
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeDictionary(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}}, H, dtDictionary, AHandle);
}

// The argument must be a TkvMLineStyle: the cast is not checked here, the caller does that.
void TkvCADtoDWG::WriteMLineStyleRecord(TkvDXFEntity* AStyle, uint64_t AOwner) {
  auto* S = static_cast<TkvMLineStyle*>(AStyle);
  const uint64_t H = HandleOf(S);
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtMLineStyle, B, 3, nullptr, 0, H, Flags);
  // At most 255 elements are written. A style with 300 keeps its first 255, and the count and the
  // loop below use the same capped number.
  TdwgMLineStyleFields F{.Name = S->GetName(),
                         .Flags = SwapMLineStyleFlagPairs(S->GetFlags()),
                         .Fill = S->GetColorCAD(),
                         .Count = std::min(S->GetCount(), 255)};
  TkvDXFGroup* Types = GetConverter()->GetSection(csLTypes);
  for (int32_t I = 0; I < F.Count; ++I) {
    TkvMLineEntry* E = S->GetEntry(I);
    // By block and by layer by their numbers, whatever their place in the table; the other
    // standard line types by index, any other as by layer.
    int32_t LineType = 32767;
    if (const TkvDXFEntity* T = E->GetLineType()) {
      // The index is -1 when the type is not in the table or there is no table. That fails the
      // test for Index > 1 and leaves 32767, by layer. A type at index 5 is written as 3, and one
      // named BYBLOCK becomes 32766 wherever it stands.
      const int32_t Index = Types ? Types->IndexOfEntity(T) : -1;
      if (Utf8SameText(T->GetName(), "BYBLOCK"))
        LineType = 32766;
      else if (Index > 1 && !Utf8SameText(T->GetName(), "BYLAYER"))
        LineType = Index - 2;
    }
    F.Elements.push_back({E->GetOffset(), E->GetColorCAD(), LineType});
  }
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeMLineStyle(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}}, {}, dtMLineStyle, H);
}

// The settings are copied into a temporary object, so a null layout or one without plot settings
// can be served with the defaults by the same code.
TdwgPlotSettingsFields TkvCADtoDWG::PlotSettingsFields(TkvDXFLayout* ALayout, bool AModel) {
  auto P = MakeEntity<TkvDXFPlotSettings>();
  if (ALayout && ALayout->GetPlotSettings())
    P->AssignEntity(ALayout->GetPlotSettings());
  else
    P->ResetForDefaultValue();
  const TkvPlotSettingsData& D = P->GetData();
  // No page setup name, plot view, style sheet or standard scale: the flags say what is used.
  return {.PrinterName = D.PrintOrConfigName,
          .Flags = (AModel ? 11952 : 688) | (PlotLayoutFlagsToInt(D.PlotLayoutFlags) & 0x10),
          .Margins = D.UnprintableMargin,
          .PaperSize = D.PlotPaperSize,
          .PaperName = D.PaperSize,
          .Origin = D.PlotOrigin,
          .PaperUnits = int32_t(D.PlotPaperUnits),
          .Rotation = int32_t(D.PlotRotation),
          .PlotType = int32_t(D.PlotType),
          .WindowMin = D.PlotWindowAreaMin,
          .WindowMax = D.PlotWindowAreaMax,
          .Numerator = D.NumeratorOfCustomPrintScale,
          .Denominator = D.DenominatorOfCustomPrintScale,
          .ScaleFactor = D.FloatingPointScaleFactor,
          .ImageOrigin = D.PaperImageOrigin};
}

void TkvCADtoDWG::WriteLayoutRecord(TkvDXFLayout* ALayout, int32_t AIndex, const std::string& AName,
                                    uint64_t AOwner, uint64_t AHandle) {
  // The index decides, not the layout pointer: 0 is model space, and a null ALayout at another
  // index is the "Layout1" written for a drawing without paper space.
  const bool Model = AIndex == 0;
  uint64_t Block = 0;
  // The main paper layout, and the one without a layout object, share the paper space block of the
  // header. Each further layout refers to the block record of its own block.
  if (Model)
    Block = GetSpaceBlockHandle(false);
  else if (!ALayout || ALayout == GetPaperSpaceLayout())
    Block = GetSpaceBlockHandle(true);
  else
    Block = BlockRecordHandle(ALayout->GetPaperSpaceBlock());
  // A layout must refer to a block record. One whose block has none ends the export here instead
  // of being written with handle 0.
  RaiseIf(Block == 0, "Handle is invalid");
  TkvDWGBits B;
  uint8_t Flags = 0;
  // The reactor count of 1 is written now, but the reactor itself only by FinishObjectRecord
  // below. The two must agree, or the handles after it would be read in the wrong places.
  WriteObjectCommonData(ClassNumber("LAYOUT"), B, 3, nullptr, 1, AHandle, Flags);
  TdwgLayoutFields F{.Plot = PlotSettingsFields(ALayout, Model),
                     .Name = Model ? std::string("Model") : AName,
                     .TabOrder = AIndex,
                     .Flags = 1,
                     .InsBase = !Model && ALayout ? TFPoint{0, 0, 1} : TFPoint{0, 0, 0}};
  GetLayoutLimMin(ALayout, F.LimMin);
  GetLayoutLimMax(ALayout, F.LimMax);
  GetLayoutExtMin(ALayout, F.ExtMin);
  GetLayoutExtMax(ALayout, F.ExtMax);
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeLayout(IO, F);
  // The search stops at the first viewport with a handle. The viewport PrepareCreatedElements may
  // add is inserted at position 0, so it is the one found. Model space and a missing layout keep
  // 0.
  uint64_t Viewport = 0;
  if (!Model && ALayout)
    if (TkvDXFBlock* PB = ALayout->GetPaperSpaceBlock())
      for (int32_t I = 0; I < PB->GetCount() && !Viewport; ++I)
        if (auto* V = EntityCast<TkvDXFViewport>(PB->GetEntity(I))) Viewport = HandleOf(V);
  // Order matters in the handle list: block first, then viewport, then two null handles. A missing
  // viewport still takes its place as 0.
  FinishObjectRecord(B, {.Owner = {AOwner, 4}, .Reactors = {{AOwner, 4}}},
                     {{Block, 4}, {Viewport, 4}, {0, 5}, {0, 5}}, ClassNumber("LAYOUT"), AHandle);
}

// The numbers are found by comparing the text with cScales: "1:50" gives 1 paper unit and 50
// drawing units. A text not in the table leaves both at their defaults.
void TkvCADtoDWG::WriteScaleRecord(int32_t AIndex, const std::string& AValue, uint64_t AOwner,
                                   uint64_t AHandle) {
  const uint16_t Code = ClassNumber("SCALE");
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(Code, B, 3, nullptr, 1, AHandle, Flags);
  TdwgScaleFields F{.Name = AValue, .UnitScale = AIndex == 0};
  for (const TScaleRow& R : cScales)
    if (AValue == R.Value) {
      F.PaperUnits = R.Paper;
      F.DrawingUnits = R.Drawing;
      break;
    }
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeScale(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}, .Reactors = {{AOwner, 4}}}, {}, Code, AHandle);
}

// Only the value is stored in the record. The variable's name is its key in the dictionary, so
// "DIMASSOC" stands there and "2" here.
void TkvCADtoDWG::WriteDictionaryVarRecord(const std::string& AValue, uint64_t AOwner,
                                           uint64_t AHandle) {
  const uint16_t Code = ClassNumber("DICTIONARYVAR");
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(Code, B, 3, nullptr, 1, AHandle, Flags);
  TdwgDictionaryVarFields F{0, AValue};
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeDictionaryVar(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}, .Reactors = {{AOwner, 4}}}, {}, Code, AHandle);
}

// The properties are written as a list of coded items in a fixed order. The items are encoded into
// a stream of their own first, because the record states their size ahead of them.
void TkvCADtoDWG::WriteDrawingPropertiesRecord(uint64_t AOwner, uint64_t AHandle) {
  TkvDWGBits Items;
  TkvDWGRecordWriteIO ItemIO(Items, FCodePage);
  auto Item = [&](TdwgXRecordItem AItem) { DescribeXRecordItem(ItemIO, AItem); };
  auto Str = [&](int16_t ACode, const std::string& AValue) {
    Item({.Code = ACode, .Text = AValue});
  };
  Str(1, "DWGPROPS COOKIE");
  Str(2, GetDrwPropTitle());
  Str(3, GetDrwPropSubject());
  Str(4, GetDrwPropAuthor());
  Str(6, GetDrwPropComments());
  Str(7, GetDrwPropKeywords());
  Str(8, GetDrwPropSavedBy());
  Str(9, GetDrwPropRevisionNumber());
  const TkvDrawingProperties& Custom = GetDrwPropCustomSummaryInfo();
  // There are always ten custom slots, codes 300 to 309, and properties past the tenth are
  // dropped. With two properties 300 and 301 hold "name=value", 302 to 309 hold a bare "=", and
  // the item with code 90 below carries the count 2.
  const size_t Count = std::min<size_t>(Custom.size(), 10);
  for (size_t I = 0; I < 10; ++I)
    Str(int16_t(300 + I), I < Count ? Custom[I].first + "=" + Custom[I].second : "=");
  for (int16_t C : {40, 41, 42})
    Item({.Code = C, .Real = 0});
  Str(1, GetDrwPropHyperlinkBase());
  Item({.Code = 90, .Int = int32_t(Count)});
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtXRecord, B, 3, nullptr, 1, AHandle, Flags);
  // The size is taken from the finished item stream, so no item may be added after this.
  TdwgXRecordFields F{int32_t(Items.Size()), {Items.Bytes().begin(), Items.Bytes().end()}};
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeXRecord(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}, .Reactors = {{AOwner, 4}}}, {}, dtXRecord, AHandle);
}

void TkvCADtoDWG::WriteWipeoutVariablesRecord(uint64_t AOwner, uint64_t AHandle) {
  const uint16_t Code = ClassNumber("WIPEOUTVARIABLES");
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(Code, B, 3, nullptr, 0, AHandle, Flags);
  // The sense is reversed: hidden wipeouts give 0, shown ones 1.
  TdwgWipeoutVariablesFields F{GetConverter()->GetHideWipeouts() ? 0 : 1};
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeWipeoutVariables(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}}, {}, Code, AHandle);
}

// The record is written under the object's own handle, so nothing has to be passed in for it. Code
// 0 results when the class was not registered.
void TkvCADtoDWG::WriteRasterVariablesRecord(TkvDXFEntity* AObject, uint64_t AOwner) {
  const uint16_t Code = ClassNumber("RASTERVARIABLES");
  const uint64_t H = HandleOf(AObject);
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(Code, B, 3, nullptr, 0, H, Flags);
  TdwgRasterVariablesFields F{.DisplayFrame = GetConverter()->GetDisplayImageFrame() ? 1 : 0};
  // An object of another type still gets a record, with quality and units at their defaults; the
  // frame setting comes from the converter in either case.
  if (auto* V = EntityCast<TkvCADRasterVariables>(AObject)) {
    F.Quality = V->GetImageDisplayQuality() ? 1 : 0;
    F.Units = V->GetUnitsForInsertingImages();
  }
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeRasterVariables(IO, F);
  FinishObjectRecord(B, {.Owner = {AOwner, 4}}, {}, Code, H);
}

void TkvCADtoDWG::WriteImageDefRecord(TkvDXFEntity* AImageDef) {
  auto* Def = EntityCast<TkvDXFImageDef>(AImageDef);
  if (!Def) return;
  const uint64_t H = HandleOf(Def);
  // WriteNamedObjects calls this for every definition, including those already written earlier in
  // the export. Without this test EndRecord would raise on the repeated handle.
  if (FWrittenHandles.Contains(H)) return;
  // Without a loaded picture both sizes stay 0. The pixel size is the reciprocal, guarded against
  // division by zero: 800 by 600 gives 0.00125 and about 0.00167, a missing picture gives 0 and 0.
  double W = 0, Ht = 0;
  if (TPicture* P = Def->GetPicture())
    if (TGraphic* G = P->GetGraphic()) {
      W = G->GetWidth();
      Ht = G->GetHeight();
    }
  const uint16_t Code = ClassNumber("IMAGEDEF");
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(Code, B, 3, nullptr, 1, H, Flags);
  TdwgImageDefFields F{.Size = {W, Ht, 0},
                       .FileName = Def->GetFileName(),
                       .PixelSize = {W != 0 ? 1 / W : 0, Ht != 0 ? 1 / Ht : 0, 0}};
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeImageDef(IO, F);
  // The dictionary is named twice, as owner and as the single reactor announced in the common
  // data. The owner's handle is built from both the dictionary's and this record's handle.
  const uint64_t Dict = GetDictionaryHandle("ACAD_IMAGE_DICT");
  TkvDWGHandle Owner;
  MakeRelativeDWGHandle(Owner, Dict, H);
  FinishObjectRecord(B, {.Owner = Owner, .Reactors = {{Dict, 4}}}, {}, Code, H);
}
