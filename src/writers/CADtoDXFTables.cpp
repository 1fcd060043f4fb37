// The DXF writer's TABLES and BLOCKS sections.
#include <algorithm>

#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvLines.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "render/CADImage.h"
#include "writers/CADtoDXF.h"

namespace {

// Writes the symbol tables and block definitions of a DXF drawing as pairs of group code and
// value. ExportTables and ExportBlocks each open a section, run through the converter's entries
// and close it. Where the drawing lacks an entry the format relies on, such as layer "0" or the
// STANDARD style, a default is written from constants. Block records are looked up first and made
// only when the lookup fails; FBlockList keeps the made ones, so a later lookup of the same name
// gets the same handle. FEntityOwner carries the handle of the current block's record while its
// entities are written.
bool SameText(const std::string& A, std::string_view B) {
  return Utf8SameText(A, B);
}

} // namespace

// A name with "|", as in "plan|walls", comes from an external reference, so bits 16, 32 and 64 are
// set; for other names the same bits are cleared, whatever the drawing held. Flags 1 give 0x71 for
// "plan|walls", and flags 0x41 give 1 for "walls".
int32_t TkvCADtoDXF::NameFlags(int32_t AFlags, const std::string& AName) {
  if (AName.find('|') != std::string::npos) return AFlags | 0x70;
  return AFlags & ~0x70;
}

// ---- block records ----

TkvDXFEntity* TkvCADtoDXF::FindBlockRecord(TkvDXFBlock* ABlock, const std::string& AName) {
  // The lookup goes from the block's own record to the drawing's section and last to the records
  // made during this export. With a block given, its own name is searched and AName is ignored.
  if (ABlock && ABlock->GetBlockRecord()) return ABlock->GetBlockRecord();
  const std::string Name = ABlock ? ABlock->GetName() : AName;
  if (TkvDXFGroup* Records = GetConverter()->GetSection(csBlockRecords))
    if (TkvDXFEntity* R = Records->FindEntByName(Name)) return R;
  // Without this step a second request for a missing record would make another one with a new
  // handle, and references already written would point to the old handle.
  auto It = FBlockList.find(Name);
  return It != FBlockList.end() ? It->second->GetBlockRecord() : nullptr;
}

// Call this only after FindBlockRecord has returned null: an entry of the same name in FBlockList
// would be replaced. The block made here exists to carry its record.
TkvDXFEntity* TkvCADtoDXF::MakeBlockRecord(TkvDXFBlock* ABlock, const std::string& AName) {
  const std::string Name = ABlock ? ABlock->GetName() : AName;
  auto B = MakeEntity<TkvDXFBlock>();
  B->SetName(Name);
  TkvDXFBlockRecord* R = B->GetBlockRecord();
  // The document's counter is put back after the export: the record draws a handle of this one.
  R->SetHandle(GetNextHandle());
  // The list takes over the block, and the returned record belongs to that block, so callers must
  // not free it.
  FBlockList[Name] = std::move(B);
  return R;
}

// ---- TABLES ----

void TkvCADtoDXF::WriteTableEntryHeader(const TkvDXFEntity* AEntry, std::string_view AType,
                                        std::string_view ASubclass, const std::string& AName,
                                        int32_t AFlags, int32_t AHandleCode) {
  // AHandleCode is the group the entry's handle goes out under. Dimension styles pass 105, because
  // group 5 holds an arrow block name among their variables.
  WriteStr(0, AType);
  WriteEntityHandle(AEntry, AHandleCode, 0);
  WriteSubclass("SymbolTableRecord");
  WriteSubclass(ASubclass);
  WriteStr(2, AName);
  WriteInt(70, AFlags);
}

// Styles come before line types, whose elements point to styles, and line types before layers,
// which name them. VIEW and UCS are written as empty tables. The block record and dimension style
// tables leave themselves out below R14.
void TkvCADtoDXF::ExportTables() {
  BeginSection("TABLES");
  ExportAppIds();
  ExportBlockRecords();
  ExportStyles();
  ExportLineTypes();
  ExportLayers();
  ExportVPort();
  BeginTable(nullptr, "VIEW");
  EndTable();
  BeginTable(nullptr, "UCS");
  EndTable();
  ExportDimStyles();
  EndSection();
}

// Extended data may only stand under an application name registered in this table. AcDbAttr is
// needed below R2007 because WriteText stores an attribute's position lock under that name.
void TkvCADtoDXF::ExportAppIds() {
  BeginTable(nullptr, "APPID");
  std::vector<std::string> Names{"ACAD"};
  if (GetVersion() < acR2007) Names.push_back("AcDbAttr");
  if (!GetXDataAppName().empty()) Names.push_back(GetXDataAppName());
  for (const std::string& N : FAppNames)
    Names.push_back(N);
  // Names are compared without case and the first spelling wins, so "ACAD" followed by "acad"
  // gives one entry. The list is short enough for a linear search.
  std::vector<std::string> Written;
  for (const std::string& N : Names) {
    if (std::any_of(Written.begin(), Written.end(),
                    [&](const std::string& W) { return SameText(W, N); }))
      continue;
    Written.push_back(N);
    WriteTableEntryHeader(nullptr, "APPID", "RegAppTableRecord", N, 0);
  }
  EndTable();
}

// ABlock may be null, in which case AName alone finds or names the record. The name written is
// AName even when the block carries a different one.
void TkvCADtoDXF::WriteBlockRecordEntry(TkvDXFBlock* ABlock, const std::string& AName) {
  TkvDXFEntity* R = FindBlockRecord(ABlock, AName);
  if (!R) R = MakeBlockRecord(ABlock, AName);
  // Records are told apart by object, not by name, so a record reached twice, once as a space and
  // once in the enumeration, is written the first time only.
  if (!FBlockRecordsListExported.insert(R).second) return;
  WriteStr(0, "BLOCK_RECORD");
  WriteHandle(5, HandleOf(R));
  WriteSubclass("SymbolTableRecord");
  WriteSubclass("BlockTableRecord");
  WriteStr(2, AName);
}

void TkvCADtoDXF::ExportBlockRecords() {
  if (GetVersion() < acR14) return;
  BeginTable(nullptr, "BLOCK_RECORD");
  // The two spaces go first and under their standard names. A missing layout or block leaves the
  // name to find the record, or to make one.
  TkvDXFLayout* Model = GetCADImage()->GetLayout(0);
  WriteBlockRecordEntry(Model ? Model->GetPaperSpaceBlock() : nullptr, GetModelSpaceName());
  TkvDXFLayout* Paper = GetPaperSpaceLayout();
  WriteBlockRecordEntry(Paper ? Paper->GetPaperSpaceBlock() : nullptr, GetPaperSpaceName());
  EnumBlocks(0, [this](TkvDXFBlock* B, const std::string& N, int32_t, int32_t) {
    WriteBlockRecordEntry(B, N);
  });
  EndTable();
}

void TkvCADtoDXF::ExportStyles() {
  TkvDXFGroup* Styles = GetConverter()->GetSection(csStyles);
  BeginTable(Styles, "STYLE");
  // A style of height 0 has no fixed height, so texts in this default bring their own.
  if (!Styles || !Styles->FindEntByName("STANDARD")) {
    WriteTableEntryHeader(nullptr, "STYLE", "TextStyleTableRecord", "STANDARD", 0);
    WriteFloat(40, 0.0);
    WriteFloat(41, 1.0);
    WriteFloat(50, 0.0);
    WriteInt(71, 0);
    WriteFloat(42, 10.0);
    WriteStr(3, "simplex.shx");
    WriteStr(4, "");
  }
  if (Styles)
    for (TkvDXFEntity* E : *Styles) {
      auto* S = EntityCast<TkvDXFStyle>(E);
      if (!S) continue;
      // Flag bit 1 marks an entry that loads a shape file rather than a text style; such an entry
      // has an empty name. NameFlags then finds no "|" and clears its three bits.
      const std::string Name = (S->GetFlags() & 1) ? std::string() : CorrectName(S->GetName());
      WriteTableEntryHeader(S, "STYLE", "TextStyleTableRecord", Name,
                            NameFlags(S->GetFlags(), Name));
      WriteFloat(40, S->GetFixedHeight());
      WriteFloat(41, S->GetWidthFactor());
      WriteFloat(50, S->GetObliqueAngle());
      WriteInt(71, S->GetTextGenFlags());
      WriteFloat(42, S->GetLastHeightUsed());
      WriteStr(3, S->GetPrimaryFont());
      WriteStr(4, S->GetBigFont());
      if (GetVersion() >= acR14) WriteExtData(S);
    }
  EndTable();
}

void TkvCADtoDXF::ExportLineTypes() {
  TkvDXFGroup* Types = GetConverter()->GetSection(csLTypes);
  BeginTable(Types, "LTYPE");
  // Entry sets these flags as it writes, so ByBlock and ByLayer are added at the end only if the
  // drawing had neither spelling of them. For those two AType is null, which gives no elements and
  // a length of 0.
  bool HasByBlock = false, HasByLayer = false;
  auto Entry = [&](TkvDXFEntity* AType, const std::string& AName) {
    const std::string Name = CorrectName(AName);
    HasByBlock = HasByBlock || SameText(Name, "BYBLOCK");
    HasByLayer = HasByLayer || SameText(Name, "BYLAYER");
    WriteTableEntryHeader(AType, "LTYPE", "LinetypeTableRecord", Name,
                          NameFlags(AType ? AType->GetFlags() : 0, Name));
    auto* T = EntityCast<TkvDXFLineType>(AType);
    double Length = 0;
    // Length is passed into this call and written further down as group 40, so the call has to
    // stay ahead of that line.
    WriteStr(3, GetLineTypeDescription(T, Length));
    // 65 is the character code of "A", the one alignment DXF knows for line types.
    WriteInt(72, 65);
    const TkvLines* L = T ? T->GetLines() : nullptr;
    const int32_t N = L ? L->ElementsCount() : 0;
    WriteInt(73, N);
    WriteFloat(40, Length);
    for (int32_t I = 0; I < N; ++I) {
      const TkvLTypeElement* El = L->GetElement(I);
      WriteFloat(49, El->Dash);
      // Versions before R13 know plain dashes only, so an element ends with its length there. From
      // R13 on a plain dash ends after its 74 of 0, and shapes and texts go on with style, scale,
      // rotation and offset.
      if (GetVersion() < acR13) continue;
      WriteInt(74, El->ComplexType);
      if (El->ComplexType == 0) continue;
      WriteInt(75, El->ShapeNumber);
      // A style that is a link object is not referred to by handle; the null handle "0" keeps the
      // group in place.
      if (El->Style && !El->Style->IsLinkObject())
        WriteHandle(340, HandleOf(El->Style));
      else
        WriteStr(340, "0");
      WriteFloat(46, El->Scale);
      WriteFloat(50, El->Rotation);
      WriteFloat(44, El->XOffset);
      WriteFloat(45, El->YOffset);
      // Bit 2 marks a text element; a shape is given by its number in group 75 and has no string.
      if (El->ComplexType & 2) WriteStr(9, El->Text);
    }
  };
  // CONTINUOUS is written ahead of the others, and the loop then passes over that same object so
  // that it does not appear twice.
  TkvDXFEntity* Continuous = Types ? Types->FindEntByName("CONTINUOUS") : nullptr;
  if (Continuous) Entry(Continuous, Continuous->GetName());
  if (Types)
    for (TkvDXFEntity* E : *Types)
      if (E != Continuous && EntityCast<TkvDXFLineType>(E)) Entry(E, E->GetName());
  if (!HasByBlock) Entry(nullptr, "ByBlock");
  if (!HasByLayer) Entry(nullptr, "ByLayer");
  EndTable();
}

void TkvCADtoDXF::ExportLayers() {
  TkvDXFGroup* Layers = GetConverter()->GetSection(csLayers);
  BeginTable(Layers, "LAYER");
  if (!Layers || !Layers->FindEntByName("0")) {
    WriteTableEntryHeader(nullptr, "LAYER", "LayerTableRecord", "0", 0);
    WriteInt(62, 7);
    WriteStr(6, "CONTINUOUS");
    if (GetVersion() >= acR2000) {
      WriteInt(370, -3);
      WriteStr(390, "0");
    }
  }
  if (Layers)
    for (TkvDXFEntity* E : *Layers) {
      auto* L = EntityCast<TkvDXFLayer>(E);
      if (!L) continue;
      const std::string Name = CorrectName(L->GetName());
      // Redline layers are left out of the table altogether. The test uses the corrected name, the
      // one that would have been written.
      if (IsRedlineName(Name)) continue;
      WriteTableEntryHeader(L, "LAYER", "LayerTableRecord", Name, NameFlags(L->GetFlags(), Name));
      const TkvColorCAD C = L->GetColorCAD();
      // An index colour of 0x2FFFFFFF does not go through WriteColor; the layer gets colour 7
      // instead. A negative colour means the layer is off, so a hidden one gets -7.
      if (!(C.Active == acIndexColor && C.Color == 0x2FFFFFFF))
        WriteColor(C, L->GetVisible());
      else
        WriteInt(62, L->GetVisible() ? 7 : -7);
      // From R13 on a layer without a line type simply lacks group 6, while older versions get the
      // name spelled out.
      if (TkvDXFLineType* T = L->GetLineType())
        WriteStr(6, CorrectName(T->GetName()));
      else if (GetVersion() <= acR12)
        WriteStr(6, "CONTINUOUS");
      if (GetVersion() >= acR2000) {
        // DEFPOINTS holds the definition points of dimensions and is marked as not plotting,
        // whatever the layer's own setting says.
        WriteInt(290, SameText(Name, "DEFPOINTS") ? 0 : (L->GetIsPlotting() ? 1 : 0));
        WriteLineWeight(L->GetLineWeight());
        WriteStr(390, "0");
      }
    }
  EndTable();
}

void TkvCADtoDXF::ExportVPort() {
  BeginTable(nullptr, "VPORT");
  // The viewport is a temporary built from the current view. It serves as the source of the
  // numbers below and is not added to the drawing here.
  TkvEntityPtr<TkvDXFViewport> V = CreateViewportOfView(GetNextHandle());
  WriteTableEntryHeader(nullptr, "VPORT", "ViewportTableRecord", "*ACTIVE", 0);
  WriteFloat(10, 0.0);
  WriteFloat(20, 0.0);
  WriteFloat(11, 1.0);
  WriteFloat(21, 1.0);
  if (GetVersion() >= acR13)
    WritePoint(12, V->GetMSpaceCenter());
  else
    Write2DPoint(12, V->GetMSpaceCenter());
  WriteFloat(13, 0.0);
  WriteFloat(23, 0.0);
  WriteFloat(14, 1.0);
  WriteFloat(24, 1.0);
  WriteFloat(15, 1.0);
  WriteFloat(25, 1.0);
  WritePoint(16, V->GetViewDirection());
  WritePoint(17, V->GetViewTarget());
  const double H = V->GetPSpaceHeight();
  WriteFloat(40, H);
  // Group 41 is the ratio of width to height: 300 by 200 gives 1.5. A height of 0 would divide by
  // zero, so the ratio becomes 1.
  WriteFloat(41, H != 0 ? V->GetPSpaceWidth() / H : 1.0);
  WriteFloat(42, 50.0);
  WriteFloat(43, V->GetFrontClipPlane());
  WriteFloat(44, V->GetBackClipPlane());
  WriteFloat(50, 0.0);
  WriteFloat(51, V->GetViewTwistAngle());
  WriteInt(71, 0);
  WriteInt(72, 100);
  WriteInt(73, 1);
  WriteInt(74, 1);
  WriteInt(75, 0);
  WriteInt(76, 0);
  WriteInt(77, 0);
  WriteInt(78, 0);
  EndTable();
}

// ---- BLOCKS ----

void TkvCADtoDXF::ExportBlocks() {
  // The spaces are passed without a block, so they get a header and an end but no entities from
  // here.
  BeginSection("BLOCKS");
  WriteBlock(nullptr, GetModelSpaceName());
  WriteBlock(nullptr, GetPaperSpaceName());
  EnumBlocks(0,
             [this](TkvDXFBlock* B, const std::string& N, int32_t, int32_t) { WriteBlock(B, N); });
  EndSection();
}

void TkvCADtoDXF::WriteBlock(TkvDXFBlock* ABlock, const std::string& AName) {
  const uint64_t Record = SpaceRecordHandle(ABlock, AName);
  // The owner goes back to 0, not to its former value, so WriteBlock must not be called while
  // another owner is in force. It is reset on an exception too.
  TScopeExit Restore([this] { FEntityOwner = 0; });
  FEntityOwner = Record;
  WriteStr(0, "BLOCK");
  WriteEntityHandle(ABlock, 5, Record);
  WriteSubclass("Entity");
  if (FPaperMode) WriteInt(67, 1);
  const TkvDXFLayer* Layer = ABlock ? ABlock->GetLayer() : nullptr;
  WriteStr(8, Layer ? CorrectName(Layer->GetName()) : "0");
  WriteSubclass("BlockBegin");
  // Names are in upper case below R2000; group 3 further down keeps the spelling as given.
  WriteStr(2, GetVersion() < acR2000 ? Utf8UpperCase(AName) : AName);
  WriteInt(70, ABlock ? ABlock->GetFlags() : 0);
  if (ABlock) {
    WritePoint(10, ABlock->GetOffset());
    WriteStr(3, AName);
    WriteStr(1, ABlock->GetXrefPath());
    if (!GetXDataAppName().empty()) WriteExtData(ABlock);
    // The count is read once, so entities added to the block during the loop would not be written.
    for (int32_t I = 0, N = ABlock->GetCount(); I < N; ++I)
      ExportEntity(ABlock->GetEntity(I), nullptr, false);
  } else {
    WriteFloat(10, 0.0);
    WriteFloat(20, 0.0);
  }
  WriteStr(0, "ENDBLK");
  // The end of a block is an entity with a handle of its own, owned by the same record as its
  // beginning.
  WriteEntityHandle(nullptr, 5, Record);
  WriteSubclass("Entity");
  WriteStr(8, "0");
  WriteSubclass("BlockEnd");
}

// ---- DIMSTYLE ----

void TkvCADtoDXF::ExportDimStyles() {
  if (GetVersion() < acR14) return;
  TkvDXFGroup* Styles = GetConverter()->GetSection(csDimStyles);
  BeginTable(Styles, "DIMSTYLE");
  if (GetVersion() >= acR2000) {
    WriteInt(70, Styles ? Styles->GetCount() : 0);
    WriteSubclass("DimStyleTable");
    WriteInt(71, 0);
  }
  // The default style has no variables, only a null handle for its text style.
  if (!Styles || !Styles->FindEntByName("STANDARD")) {
    WriteTableEntryHeader(nullptr, "DIMSTYLE", "DimStyleTableRecord", "STANDARD", 0, 105);
    WriteStr(340, "0");
  }
  if (Styles)
    for (TkvDXFEntity* E : *Styles) {
      auto* S = EntityCast<TkvDXFDimensionStyle>(E);
      if (!S) continue;
      // The name goes out without CorrectName, just as WriteDimension writes it in group 3. Change
      // both together, or dimensions will name a style that is not in the table.
      WriteTableEntryHeader(S, "DIMSTYLE", "DimStyleTableRecord", S->GetName(), S->GetFlags(), 105);
      WriteDimStyleVariables(S);
    }
  EndTable();
}
