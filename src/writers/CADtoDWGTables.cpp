// The DWG writer's tables: application ids, the created controls, block headers with their BLOCK
// and ENDBLK, text styles, line types, layers, the active viewport and dimension styles, with the
// standard entries the document lacks; then the order of the objects section.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "formats/dwg/DWGAppIdRecord.h"
#include "formats/dwg/DWGBlockRecordRecord.h"
#include "formats/dwg/DWGControlRecord.h"
#include "formats/dwg/DWGDimStyleRecord.h"
#include "formats/dwg/DWGLTypeRecord.h"
#include "formats/dwg/DWGLayerRecord.h"
#include "formats/dwg/DWGStyleRecord.h"
#include "formats/dwg/DWGTableEntryRecord.h"
#include "formats/dwg/DWGVPEntHeaderRecord.h"
#include "formats/dwg/DWGVPortRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/Polyline.h"
#include "model/entities/TextStyle.h"
#include "model/kvLines.h"
#include "platform/Text.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"
#include "writers/DWGLineTypeTexts.h"
#include "writers/DWGRecordWriteIO.h"

namespace {

// Oblique, rotation and twist angles are multiplied by this on their way into a record, so 90
// becomes about 1.5708.
constexpr double cDegToRad = M_PI / 180.0;

// A bar anywhere in the name marks an entry that comes from an external reference, as in
// "PLAN|WALLS". WriteBlockHeader relies on this by passing a bare "|" to force the answer.
bool IsXRefDependent(const std::string& AName) {
  return AName.find('|') != std::string::npos;
}

// Returns null both when the document has no such section and when the section has no such entry,
// so callers treat the two cases alike and make the standard entry.
TkvDXFEntity* FindIn(TkvDXFConverter* ADoc, TConvSection ASection, const std::string& AName) {
  TkvDXFGroup* G = ADoc->GetSection(ASection);
  return G ? G->FindEntByName(AName) : nullptr;
}

} // namespace

// ---- the objects section

std::vector<std::string> TkvCADtoDWG::CollectAppNames() {
  // Collects the application names (group code 1001) found in the extended data of block contents,
  // of the parts of inserts, and of text styles. Names keep the order in which they are first met,
  // and WriteObjectsSection writes one record for each.
  std::vector<std::string> Names;
  TkvCADExtendedData D;
  auto Note = [&](TkvDXFEntity* E) {
    // One buffer serves the whole walk, so it is emptied before each entity is asked for its data.
    D.ClearData();
    if (!E || !E->GetExtData(&D)) return;
    for (int32_t I = 0; I < D.GetDataCount(); ++I) {
      if (D.GetDataCode(I) != 1001) continue;
      const std::string N = D.GetDataString(I);
      // WriteObjectsSection writes "ACAD" and the writer's own application name itself; letting
      // them through here would give either one a second record.
      if (N.empty() || Utf8SameText(N, "ACAD") || Utf8SameText(N, GetXDataAppName())) continue;
      if (std::none_of(Names.begin(), Names.end(),
                       [&](const std::string& K) { return Utf8SameText(K, N); }))
        Names.push_back(N);
    }
  };
  TkvDXFConverter* Doc = GetConverter();
  if (TkvDXFGroup* Blocks = Doc->GetSection(csBlocks))
    for (TkvDXFEntity* B : *Blocks)
      for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
        // Asks for the entity eight places ahead while this one is being worked on. Over the last
        // eight rounds I + 8 is past the end, so PrefetchEntity has to accept an index beyond the
        // count.
        PrefetchEntity(B, I + 8);
        TkvDXFEntity* E = B->GetEntity(I);
        Note(E);
        if (E && E->IsInsert())
          for (int32_t K = 0, M = E->GetCount(); K < M; ++K)
            Note(E->GetEntity(K));
      }
  if (TkvDXFGroup* Styles = Doc->GetSection(csStyles))
    for (TkvDXFEntity* S : *Styles)
      Note(S);
  return Names;
}

// Finds the highest handle in use among the sections, block records, nested attributes and
// vertices, and layouts, and lifts the document's counter to it. With the counter at 80 and an
// entity at 122 the counter becomes 122; if nothing is above 80 it stays as it is.
void TkvCADtoDWG::RaiseHandleCounter() {
  TkvDXFConverter* Doc = GetConverter();
  uint64_t Max = Doc->GetMaxHandle();
  auto Note = [&Max](const TkvDXFEntity* E) {
    if (E && E->GetHandle() > Max) Max = E->GetHandle();
  };
  // An entity of a section: itself, a block's record, its contents with their attributes and
  // vertices.
  auto Walk = [&](TkvDXFEntity* E) {
    Note(E);
    if (auto* B = EntityCast<TkvDXFBlock>(E)) Note(B->GetBlockRecord());
    // Packed vertices have no objects (asking would make them); their handles came from the
    // document's counter.
    if (auto* P = EntityCast<TkvDXFPolyline>(E); P && P->HasPackedVertices()) return;
    for (int32_t K = 0, M = E->GetCount(); K < M; ++K) {
      TkvDXFEntity* C = E->GetEntity(K);
      if (!C) continue;
      Note(C);
      // The type is compared on its low seven bits, so a polyline whose type has the top bit set
      // is still recognised. Inserts and polylines are the kinds whose own children carry handles
      // here.
      if (C->IsInsert() || (C->GetEntType() & 0x7F) == cePolyline)
        for (int32_t J = 0, L = C->GetCount(); J < L; ++J)
          Note(C->GetEntity(J));
    }
  };
  // The model space block is a block of its section and the entities section: its entities get
  // both walks on one visit (a large drawing's walks wait on memory more than they work).
  TkvDXFBlock* Model = Doc->GetModelSpaceBlock();
  bool ModelWalked = false;
  for (int S = 0; S < ConvSectionCount; ++S) {
    TkvDXFGroup* G = Doc->GetSection(TConvSection(S));
    if (!G) continue;
    Note(G);
    // The entities section can be the very same object as the model space block. Once the blocks
    // section has covered it, a second pass could find no higher handle. Should the entities
    // section come first, the flag is still false and the walk runs here.
    if (S == csEntities && G == Model && ModelWalked) continue;
    for (int32_t I = 0, N = G->GetCount(); I < N; ++I) {
      TkvDXFEntity* E = G->GetEntity(I);
      if (!E) continue;
      if (E != Model || S != csBlocks) {
        Walk(E);
        continue;
      }
      Note(E);
      Note(Model->GetBlockRecord());
      for (int32_t K = 0, M = Model->GetCount(); K < M; ++K) {
        PrefetchEntity(Model, K + 8);
        TkvDXFEntity* C = Model->GetEntity(K);
        if (!C) continue;
        if (C->IsInsert() || (C->GetEntType() & 0x7F) == cePolyline)
          for (int32_t J = 0, L = C->GetCount(); J < L; ++J)
            Note(C->GetEntity(J));
        Walk(C);
      }
      ModelWalked = true;
    }
  }
  // Layouts are reached through the image rather than through a document section, so the loop
  // above may not have met them.
  for (int32_t I = 0, N = GetCADImage()->GetLayoutsCount(); I < N; ++I)
    Note(GetCADImage()->GetLayout(I));
  if (Max > Doc->GetMaxHandle()) Doc->SetMaxHandle(Max);
}

// Gives entities that share a handle separate ones before any record is written, since records
// refer to each other by handle. The first holder keeps the number; a later one gets a new handle,
// and its old one is remembered in FReplacedHandles. If two lines both have 42, the second is
// renumbered and the pair (line, 42) is stored. The same pass lists the blocks to write, their
// inserts, and the dimensions that have no block.
void TkvCADtoDWG::SeparateSharedHandles() {
  TkvDXFConverter* Doc = GetConverter();
  FBlocklessDimensions.clear();
  FMadeDimensionBlocks.clear();
  // The controls may have taken the handles of the document's tables.
  TkvHandleSet Seen;
  Seen.SetDense(Doc->GetMaxHandle());
  for (int32_t I = 0; I < FCreatedElements.Count(); ++I)
    Seen.Insert(FCreatedElements.GetElement(I).Handle);
  // The enumeration runs once and its result is kept, so WriteBlockTables later writes exactly the
  // blocks whose inserts were noted here.
  FWrittenBlocks.clear();
  EnumBlocks(0, [this](TkvDXFBlock* B, const std::string& N, int32_t L, int32_t) {
    FWrittenBlocks.push_back({B, N, L});
  });
  // Blocks whose inserts will be in the drawing. Each is struck off when the blocks section is
  // walked, and whatever is left over is handled by the last loop.
  std::unordered_set<const TkvDXFEntity*> Written;
  for (const TWrittenBlock& W : FWrittenBlocks)
    Written.insert(W.Block);
  if (TkvDXFLayout* Model = GetCADImage()->GetLayout(0))
    Written.insert(Model->GetPaperSpaceBlock());
  if (TkvDXFLayout* Paper = GetPaperSpaceLayout()) Written.insert(Paper->GetPaperSpaceBlock());
  // A layout may have no block, which leaves a null in the set; the last loop would dereference
  // it.
  Written.erase(nullptr);
  FWrittenInserts.clear();
  auto NoteInsert = [this](TkvDXFEntity* E, uint8_t AKind) {
    if (AKind == ceInsert) FWrittenInserts.insert(E);
  };
  size_t Objects = 0;
  // Entities with handle 0 are passed over: they are neither counted nor numbered here. A
  // replacement handle is put into Seen as well, so a later entity holding that same number is
  // noticed too.
  auto Visit = [&](TkvDXFEntity* E) {
    if (!E || E->GetHandle() == 0) return;
    ++Objects;
    if (Seen.Insert(E->GetHandle())) return;
    FReplacedHandles.emplace_back(E, E->GetHandle());
    E->SetHandle(GetNextHandle());
    Seen.Insert(E->GetHandle());
  };
  // Visiting order decides who keeps a shared handle. Table entries come before block contents, so
  // a layer and a line with the same number leave the layer unchanged and renumber the line.
  for (TConvSection S : {csLayers, csStyles, csLTypes, csDimStyles, csMLineStyles, csImageDefs})
    if (TkvDXFGroup* G = Doc->GetSection(S))
      for (TkvDXFEntity* E : *G)
        Visit(E);
  if (TkvDXFGroup* Blocks = Doc->GetSection(csBlocks))
    for (TkvDXFEntity* B : *Blocks) {
      Visit(B);
      const bool Writes = Written.erase(B) > 0;
      for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
        PrefetchEntity(B, I + 8);
        TkvDXFEntity* E = B->GetEntity(I);
        Visit(E);
        if (!E) continue;
        const uint8_t Kind = E->GetEntType() & 0x7F;
        if (Writes) NoteInsert(E, Kind);
        // WriteBlockTables makes an anonymous block for each of these dimensions.
        if (Kind == ceDimension)
          if (auto* D = EntityCast<TkvDXFDimension>(E); D && !D->GetBlock())
            FBlocklessDimensions.push_back(D);
        // Attributes and vertices.
        if (E->IsInsert() || Kind == cePolyline)
          for (int32_t K = 0, M = E->GetCount(); K < M; ++K)
            Visit(E->GetEntity(K));
      }
    }
  // A block written that the blocks section does not hold (a layout's own) lists its inserts all
  // the same.
  for (const TkvDXFEntity* B : Written)
    for (int32_t I = 0, N = B->GetCount(); I < N; ++I)
      if (TkvDXFEntity* E = B->GetEntity(I)) NoteInsert(E, E->GetEntType() & 0x7F);
  // Every one of them is a record; the writer adds a few of its own.
  FWrittenHandles.SetDense(Doc->GetMaxHandle());
  FObjectsMap.Reserve(Objects + size_t(FCreatedElements.Count()) + 1024);
  // Reserves an estimate of 96 bytes an object plus 64 KB, so the buffer seldom has to grow and
  // copy. For 100,000 objects that is 9,665,536 bytes. It is a starting size, not a limit.
  ReserveLarge(FSections[8], Objects * 96 + 65536);
}

// Builds the objects section from nothing, and the order of the calls matters. Handles must be
// unique before the first record refers to one, and PrepareTableEntries must fill the entry lists
// before the block writer takes its default layer from them or the layer writer looks up line
// types.
void TkvCADtoDWG::WriteObjectsSection() {
  FSections[8].clear();
  SeparateSharedHandles();
  PrepareTableEntries();
  FACADXDataAppID = WriteAppIdRecord("ACAD");
  if (!GetXDataAppName().empty()) FXDataAppID = WriteAppIdRecord(GetXDataAppName());
  for (const std::string& N : CollectAppNames())
    WriteAppIdRecord(N);
  // This has to follow the application id records: each one registers itself as a created element,
  // and the application id control lists the elements it finds at this moment.
  WriteCreatedControls();
  WriteBlockTables();
  WriteStyleTable();
  WriteLineTypeTable();
  WriteLayerTable();
  WriteVPortTable();
  WriteDimStyleTable();
  // The last argument is the space, 2 for model and 1 for paper, the same values
  // WriteBlockEntities uses as its mode. That method leaves the contents of these two spaces out,
  // and they are written here.
  WriteLayoutEntities(GetCADImage()->GetLayout(0), 2);
  if (TkvDXFLayout* Paper = GetPaperSpaceLayout()) WriteLayoutEntities(Paper, 1);
  WriteNamedObjects();
}

// Fills the entry lists that the table writers walk. Standard entries the document lacks are made
// as temporaries and put only in these lists, so the document's own sections are not added to.
void TkvCADtoDWG::PrepareTableEntries() {
  TkvDXFConverter* Doc = GetConverter();
  // Numbers a made entry and hands its ownership to FTemporaries. The returned raw pointer stays
  // good while FTemporaries holds the entry: growth of the vector moves the owning pointers, not
  // the entities.
  auto Temp = [this](TkvEntityPtr<> E) {
    E->SetHandle(GetNextHandle());
    FTemporaries.push_back(std::move(E));
    return FTemporaries.back().get();
  };
  // Text styles.
  FStyleEntries.clear();
  if (!FindIn(Doc, csStyles, "STANDARD")) {
    auto S = MakeEntity<TkvDXFStyle>();
    S->SetName("STANDARD");
    S->SetFixedHeight(0);
    S->SetWidthFactor(1.0);
    S->SetObliqueAngle(0);
    S->SetTextGenFlags(0);
    S->SetLastHeightUsed(10.0);
    S->SetPrimaryFont("simplex.shx");
    S->SetBigFont("");
    FStyleEntries.push_back(Temp(std::move(S)));
  }
  if (TkvDXFGroup* G = Doc->GetSection(csStyles))
    for (TkvDXFEntity* E : *G)
      if (EntityCast<TkvDXFStyle>(E)) FStyleEntries.push_back(E);
  // Line types.
  FLineTypeEntries.clear();
  FByLayer = FByBlock = nullptr;
  if (TkvDXFGroup* G = Doc->GetSection(csLTypes))
    for (TkvDXFEntity* E : *G) {
      // Entries of another type are dropped here because WriteLineTypeTable casts each list member
      // with static_cast and makes no check of its own. The style, layer and dimension style lists
      // are filtered for the same reason.
      if (!EntityCast<TkvDXFLineType>(E)) continue;
      const std::string N = E->GetName();
      // The first BYLAYER and the first BYBLOCK are taken out of the ordinary list, because the
      // control refers to them through fields of their own. A second entry with either name stays
      // among the ordinary ones.
      if (Utf8SameText(N, "BYLAYER") && !FByLayer)
        FByLayer = E;
      else if (Utf8SameText(N, "BYBLOCK") && !FByBlock)
        FByBlock = E;
      else
        FLineTypeEntries.push_back(E);
    }
  auto TempLineType = [&](const char* AName) {
    auto T = MakeEntity<TkvDXFLineType>();
    T->SetName(AName);
    return Temp(std::move(T));
  };
  if (!FByLayer) FByLayer = TempLineType("BYLAYER");
  if (!FByBlock) FByBlock = TempLineType("BYBLOCK");
  // CONTINUOUS must exist in the list: WriteLayerRecord falls back to it when a layer has no line
  // type or names one that cannot be found.
  if (std::none_of(FLineTypeEntries.begin(), FLineTypeEntries.end(),
                   [](TkvDXFEntity* E) { return Utf8SameText(E->GetName(), "CONTINUOUS"); }))
    FLineTypeEntries.insert(FLineTypeEntries.begin(), TempLineType("CONTINUOUS"));
  // Layers: "0" first, "REDLINE" left out.
  FLayerEntries.clear();
  if (TkvDXFGroup* G = Doc->GetSection(csLayers))
    for (TkvDXFEntity* E : *G)
      if (EntityCast<TkvDXFLayer>(E) && !IsRedlineName(E->GetName())) FLayerEntries.push_back(E);
  // Layer "0" has to end up in front because blocks made by the writer take FLayerEntries.front()
  // as their layer. An existing one trades places with the first entry, so A, B, 0 becomes 0, B,
  // A; a missing one is made and inserted, leaving the others in order.
  auto Zero = std::find_if(FLayerEntries.begin(), FLayerEntries.end(),
                           [](TkvDXFEntity* E) { return E->GetName() == "0"; });
  if (Zero == FLayerEntries.end()) {
    auto L = MakeEntity<TkvDXFLayer>();
    L->DoSetName("0");
    L->SetColorCAD(TkvColorCAD{acIndexColor, 7, {}});
    L->SetLineWeight(0);
    TkvDXFEntity* Made = Temp(std::move(L));
    FLayerEntries.insert(FLayerEntries.begin(), Made);
    FCreatedElements.AddElement(Made->GetHandle(), -1, 51, "0", 0, 0);
  } else
    std::iter_swap(FLayerEntries.begin(), Zero);
  // Dimension styles.
  FDimStyleEntries.clear();
  // The default style receives its handle from the call that creates it, so it goes straight into
  // FTemporaries rather than through Temp, which would use up another handle.
  if (!FindIn(Doc, csDimStyles, "STANDARD")) {
    TkvEntityPtr<TkvDXFDimensionStyle> S = CreateDefaultDimStyle(GetNextHandle());
    S->SetName("STANDARD");
    FTemporaries.push_back(std::move(S));
    FDimStyleEntries.push_back(FTemporaries.back().get());
  }
  if (TkvDXFGroup* G = Doc->GetSection(csDimStyles))
    for (TkvDXFEntity* E : *G)
      if (EntityCast<TkvDXFDimensionStyle>(E)) FDimStyleEntries.push_back(E);
}

// Needs the lists from PrepareTableEntries. BYLAYER and BYBLOCK are tested first since they are
// not in the ordinary list; 0 means that no line type has this name.
uint64_t TkvCADtoDWG::LineTypeHandleByName(const std::string& AName) {
  if (Utf8SameText(AName, "BYLAYER")) return HandleOf(FByLayer);
  if (Utf8SameText(AName, "BYBLOCK")) return HandleOf(FByBlock);
  for (TkvDXFEntity* E : FLineTypeEntries)
    if (Utf8SameText(E->GetName(), AName)) return HandleOf(E);
  return 0;
}

// Gives the handle of the block's record, not that of its BLOCK entity. An empty name yields 0
// without a search.
uint64_t TkvCADtoDWG::GetBlockHandleByName(const std::string& AName) {
  if (AName.empty()) return 0;
  return BlockRecordHandle(EntityCast<TkvDXFBlock>(FindIn(GetConverter(), csBlocks, AName)));
}

// Prefers the document's paper layout and otherwise takes the created layout named "Layout1".
// Having neither is an error, as the paper space header must refer to a layout.
uint64_t TkvCADtoDWG::GetMainPaperLayoutHandle() {
  if (TkvDXFLayout* L = GetPaperSpaceLayout()) return HandleOf(L);
  const uint64_t H = CreatedHandle(dtLayout, "Layout1");
  RaiseIf(H == 0, "*Paper_Space layout is nil");
  return H;
}

// ---- common parts

void TkvCADtoDWG::WriteTableEntryCommon(TkvDWGBits& ABits, const std::string& AName, bool AFlag64,
                                        const std::string& AXrefName) {
  // The flags add up: 64 when the caller asks for it, 16 when the name is from an external
  // reference, so "PLAN|WALLS" with AFlag64 set gives 80. The test uses AXrefName because AName
  // may already have been corrected or blanked by the caller.
  TdwgTableEntryFields F{AName, (AFlag64 ? 64 : 0) | (IsXRefDependent(AXrefName) ? 16 : 0), 0};
  TkvDWGRecordWriteIO IO(ABits, FCodePage);
  DescribeTableEntry(IO, F);
}

// Writes the control that lists a table's entries. Plain fields go into B while handles gather in
// a buffer of their own, which FinishObjectRecord then takes with the record. The owner handle is
// 0 because a control stands at the top of its table.
void TkvCADtoDWG::WriteControlObject(uint16_t ACode, uint64_t AHandle, TdwgControlFields& AFields) {
  RaiseIfFmt(AHandle == 0, "Table (%d) cannot be found", {std::to_string(ACode)});
  TkvDWGBits B, Handles;
  uint8_t Flags = 0;
  WriteObjectCommonData(ACode, B, 3, nullptr, 0, AHandle, Flags);
  TkvDWGRecordWriteIO IO(B, FCodePage);
  IO.HandlesTo(Handles);
  DescribeControl(IO, AFields);
  DescribeControlHandles(IO, AFields);
  FinishObjectRecord(B, {.Owner = {0, 4}}, {}, ACode, AHandle, &Handles);
}

namespace {

// A control listing its entries, counted.
TdwgControlFields ControlOf(std::vector<TkvDWGHandle> AEntries,
                            TdwgControlKind AKind = TdwgControlKind::Plain) {
  TdwgControlFields F;
  F.Kind = AKind;
  // The count is taken before the move on the next line; read afterwards, the vector could already
  // be empty.
  F.Count = int32_t(AEntries.size());
  F.Entries = std::move(AEntries);
  return F;
}

} // namespace

// Writes one application id and registers it as a created element, which is how
// WriteCreatedControls finds it later. The control's handle must already exist, since the record
// names it as owner.
uint64_t TkvCADtoDWG::WriteAppIdRecord(const std::string& AName) {
  const uint64_t Control = CreatedHandle(dtAppIDControl);
  RaiseIfFmt(Control == 0, "Table (%s) (%d) cannot be found", {"APPID", "67"});
  const uint64_t H = GetNextHandle();
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtAppID, B, 3, nullptr, 0, H, Flags);
  WriteTableEntryCommon(B, AName, true, AName);
  TdwgAppIdFields F;
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeAppId(IO, F);
  FinishObjectRecord(B, {.Owner = {Control, 4}}, {{0, 5}}, dtAppID, H);
  FCreatedElements.AddElement(H, -1, dtAppID, AName, Control, 0);
  return H;
}

void TkvCADtoDWG::WriteCreatedControls() {
  for (uint16_t Code : {dtViewControl, dtUCSControl, dtAppIDControl, dtVPEntHdrControl}) {
    int32_t First = -1;
    if (FCreatedElements.CountOfCode(Code, First) == 0) continue;
    const uint64_t H = FCreatedElements.GetElement(First).Handle;
    int32_t Entry = -1;
    const int32_t N = FCreatedElements.CountOfCode(uint16_t(Code + 1), Entry);
    std::vector<TkvDWGHandle> Entries;
    for (int32_t I = 0; I < N; ++I)
      Entries.push_back({FCreatedElements.GetElement(Entry + I).Handle, 2});
    TdwgControlFields F = ControlOf(std::move(Entries));
    WriteControlObject(Code, H, F);
  }
  int32_t First = -1;
  const int32_t N = FCreatedElements.CountOfCode(dtVPEntHdr, First);
  std::vector<int32_t> Headers;
  for (int32_t I = 0; I < N; ++I)
    Headers.push_back(First + I);
  // Indexes stay valid: writing headers adds no created element.
  for (int32_t I : Headers)
    WriteVPEntHeader(I);
}

void TkvCADtoDWG::WriteVPEntHeader(int32_t AIndex) {
  const TkvDWGCreatedElement E = FCreatedElements.GetElement(AIndex);
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtVPEntHdr, B, 3, nullptr, 0, E.Handle, Flags);
  // The header is named "1" when its element's location is 1, and otherwise has an empty name. The
  // empty last argument keeps the external reference flag off.
  WriteTableEntryCommon(B, E.Location == 1 ? "1" : "", true, "");
  TdwgVPEntHeaderFields F;
  F.Viewport = {E.OwnerHandle, 4};
  TkvDWGBits Handles;
  TkvDWGRecordWriteIO IO(B, FCodePage);
  IO.HandlesTo(Handles);
  DescribeVPEntHeader(IO, F);
  DescribeVPEntHeaderHandles(IO, F);
  FinishObjectRecord(B, {.Owner = {CreatedHandle(dtVPEntHdrControl), 4}}, {}, dtVPEntHdr, E.Handle,
                     &Handles);
}

// ---- blocks

void TkvCADtoDWG::WriteBlockTables() {
  // WriteBlockHeader appends one handle a call, and the first two calls must be model space and
  // paper space: the control takes List[0] and List[1] as its two special entries and lists the
  // rest from index 2. A list of five handles therefore gives three ordinary entries.
  std::vector<uint64_t> List;
  WriteBlockHeader(nullptr, GetModelSpaceName(), -1, List);
  WriteBlockHeader(nullptr, GetPaperSpaceName(), -1, List);
  for (const TWrittenBlock& W : FWrittenBlocks)
    WriteBlockHeader(W.Block, W.Name, W.Layout, List);
  // Each dimension without a block gets an empty anonymous one, flag 1 marking it as such. The
  // handle of the block's record is filed under the dimension in FMadeDimensionBlocks.
  for (TkvDXFEntity* D : FBlocklessDimensions) {
    auto T = MakeEntity<TkvDXFBlock>();
    T->SetName("*D");
    T->SetFlags(1);
    T->SetHandle(GetNextHandle());
    T->GetBlockRecord()->SetHandle(GetNextHandle());
    T->SetLayer(FLayerEntries.front());
    FMadeDimensionBlocks[D] = T->GetBlockRecord()->GetHandle();
    // The raw pointer is taken before ownership moves to FTemporaries, because T is empty after
    // the move.
    TkvDXFBlock* B = T.get();
    FTemporaries.push_back(std::move(T));
    WriteBlockHeader(B, B->GetName(), -1, List);
  }
  std::vector<TkvDWGHandle> Entries;
  for (size_t I = 2; I < List.size(); ++I)
    Entries.push_back({List[I], 2});
  TdwgControlFields F = ControlOf(std::move(Entries), TdwgControlKind::Block);
  F.First = {List[0], 3};
  F.Second = {List[1], 3};
  WriteControlObject(dtBlockControl, CreatedHandle(dtBlockControl), F);
}

// Writes a block's header record and then, through WriteBlockEntities, its BLOCK, contents and
// ENDBLK. A null ABlock stands for one of the two spaces, told apart by AName: the model space
// name means model, anything else paper. The header's handle is appended to AList, so the order of
// calls is the order in the control.
void TkvCADtoDWG::WriteBlockHeader(TkvDXFBlock* ABlock, const std::string& AName,
                                   int32_t ALayoutIndex, std::vector<uint64_t>& AList) {
  TkvDXFBlock* B = ABlock;
  uint64_t H = 0, L = 0;
  const bool Model = !ABlock && AName == GetModelSpaceName();
  const bool Paper = !ABlock && !Model;
  if (ABlock) {
    H = BlockRecordHandle(ABlock);
    if (ALayoutIndex >= 0) L = HandleOf(GetCADImage()->GetLayout(ALayoutIndex));
  } else if (Model) {
    TkvDXFLayout* M = GetCADImage()->GetLayout(0);
    B = M ? M->GetPaperSpaceBlock() : nullptr;
    H = GetSpaceBlockHandle(false);
    L = HandleOf(M);
  } else {
    H = GetSpaceBlockHandle(true);
    TkvDXFLayout* P = GetPaperSpaceLayout();
    B = P ? P->GetPaperSpaceBlock() : nullptr;
    // With no paper layout, or one without a block, an empty block stands in so that paper space
    // still gets its header. Its record takes the handle already fixed for paper space.
    if (!B) {
      auto T = MakeEntity<TkvDXFBlock>();
      T->SetName(AName);
      T->GetBlockRecord()->SetHandle(H);
      T->SetHandle(GetNextHandle());
      T->SetLayer(FLayerEntries.front());
      B = T.get();
      FTemporaries.push_back(std::move(T));
    }
    L = GetMainPaperLayoutHandle();
  }
  if (H == 0) H = GetNextHandle();
  RaiseIf(!B, "Block is nil");
  // The header refers to the ENDBLK before that object is written, so its handle is set aside now.
  // WriteBlockEntities finds it again by the header's handle.
  const uint64_t EndBlk = GetNextHandle();
  FCreatedEndBlk[H] = EndBlk;
  // The two spaces are written with flag 64 alone, hence never as anonymous or external blocks.
  const int32_t F = ABlock ? ABlock->GetFlags() : 64;
  std::string Name = AName;
  // An anonymous block's record keeps only an asterisk and one capital letter: "*D12" becomes
  // "*D", "u7" becomes "*U", and a lone "*" becomes "*A". Blocks of the paper layouts all get the
  // plain paper space name in capitals instead.
  if (F & 0x01) {
    std::string Rest = AName.substr(AName.rfind('*', 0) == 0 ? 1 : 0);
    Name = "*" + Utf8UpperCase(Rest.empty() ? std::string("A") : Rest.substr(0, 1));
  } else if (Paper || ALayoutIndex > 0)
    Name = Utf8UpperCase(GetPaperSpaceName());
  // The entities' handles, in block order; also for the two spaces, whose entities are written
  // with their layouts: readers walk a block's entities from these two handles.
  uint64_t FirstEnt = 0, LastEnt = 0;
  for (int32_t I = 0, N = B->GetCount(); I < N; ++I) {
    PrefetchEntity(B, I + 8);
    TkvDXFEntity* E = B->GetEntity(I);
    if (!E) continue;
    // HandleOf is asked separately for an entity's first and last handle, as the two may differ.
    // FirstEnt keeps the first value that is not zero, while LastEnt is overwritten on each round.
    // An empty block leaves both at 0.
    const uint64_t First = HandleOf(E, true, true);
    if (!FirstEnt) FirstEnt = First;
    LastEnt = HandleOf(E, true, false);
  }
  // Only inserts noted by SeparateSharedHandles count. A reference from a block that is not
  // written would put a handle into the record that leads to no object.
  std::vector<TkvDXFEntity*> Inserts;
  for (TkvDXFEntity* R : B->References())
    if (FWrittenInserts.count(R)) Inserts.push_back(R);
  TkvDWGBits Bits;
  uint8_t LFlags = 0;
  WriteObjectCommonData(dtBlockHeader, Bits, 3, nullptr, 0, H, LFlags);
  // Bit 0x10 is the external reference bit, and the bare "|" makes WriteTableEntryCommon set its
  // flag of 16 even though the block's name may hold no bar.
  WriteTableEntryCommon(Bits, Name, F & 0x40, (F & 0x10) ? "|" : "");
  // InsertCount must equal the number of insert handles added to Hs below, since a reader uses the
  // count to know how many to take.
  TdwgBlockRecordFields Fields{.Anonymous = (F & 0x01) != 0,
                               .HasAttributes = (F & 0x02) != 0,
                               .Xref = (F & 0x04) != 0,
                               .Overlaid = (F & 0x08) != 0,
                               .BasePoint = ABlock ? ABlock->GetOffset() : TFPoint{0, 0, 0},
                               .XrefPath = ABlock ? ABlock->GetXrefPath() : std::string(),
                               .InsertCount = int32_t(Inserts.size())};
  TkvDWGRecordWriteIO IO(Bits, FCodePage);
  DescribeBlockRecord(IO, Fields);
  // The BLOCK entity's own handle: a new one, taken back after the export, when it has none or
  // its record's.
  if (B->GetHandle() == 0)
    FEntitiesWithAddedHandles.push_back(B);
  else if (B->GetHandle() == H)
    FReplacedHandles.emplace_back(B, H);
  if (B->GetHandle() == 0 || B->GetHandle() == H) B->SetHandle(GetNextHandle());
  // A reader tells these handles apart by position, so their order is fixed: a null, BLOCK, first
  // and last entity, ENDBLK, the inserts, the layout. Blocks by external reference leave out the
  // entity pair. The list is built after the BLOCK handle has been settled, because it reads that
  // handle.
  std::vector<TkvDWGHandle> Hs{{0, 5}, {B->GetHandle(), 3}};
  if (!B->IsBlockByXRef()) {
    Hs.push_back({FirstEnt, 4});
    Hs.push_back({LastEnt, 4});
  }
  Hs.push_back({EndBlk, 3});
  for (TkvDXFEntity* I : Inserts)
    Hs.push_back({HandleOf(I), 4});
  Hs.push_back({L, 5});
  FinishObjectRecord(Bits, {.Owner = {CreatedHandle(dtBlockControl), 4}}, Hs, dtBlockHeader, H);
  // The full AName is passed on, not the shortened Name: WriteBlockEntities compares it with the
  // space names and writes it into the BLOCK entity.
  WriteBlockEntities(B, AName, H);
  AList.push_back(H);
}

void TkvCADtoDWG::WriteBlockEntities(TkvDXFBlock* ABlock, const std::string& AName,
                                     uint64_t AOwnerHandle) {
  const uint64_t Handle = ABlock->GetHandle();
  RaiseIf(Handle == 0, "Handle is invalid");
  TkvDXFLayout* Main = GetPaperSpaceLayout();
  uint8_t Mode = 0;
  // A block named as paper space gets mode 1 only if it belongs to the main paper layout or there
  // is no such layout. The block of another layout stays at 0, and so its contents are written
  // here.
  if (AName == GetModelSpaceName())
    Mode = 2;
  else if (AName == GetPaperSpaceName() && (!Main || Main->GetPaperSpaceBlock() == ABlock))
    Mode = 1;
  TkvDirectExportData Data = MakeDirectExportData(AOwnerHandle, Mode, 0, 0, 0, nullptr, 0);
  // BLOCK.
  {
    TkvDWGBits Bits;
    uint8_t LFlags = 0;
    WriteObjectCommonData(dtBlock, Bits, Mode, ABlock, 0, Handle, LFlags);
    TdwgBlockFields F{AName};
    TkvDWGRecordWriteIO IO(Bits, FCodePage);
    DescribeBlock(IO, F);
    WriteEntityHandles(Bits, ABlock, Data, LFlags == 3 ? 0 : LFlags, dtBlock, Handle, {});
  }
  if (Mode == 0)
    for (int32_t I = 0, N = ABlock->GetCount(); I < N; ++I) {
      // Each entity gets its own copy with the handles of its neighbours; Data itself stays
      // unchanged because the ENDBLK below uses it too.
      TkvDirectExportData D = Data;
      D.PrevEntHandle = GetPrevGroupHandle(ABlock, I);
      D.NextEntHandle = GetNextGroupHandle(ABlock, I);
      ExportEntity(ABlock->GetEntity(I), &D, false);
    }
  // ENDBLK.
  const uint64_t Self = AOwnerHandle;
  // WriteBlockHeader must have run for this block, as it stores the ENDBLK handle. When none is
  // stored, the raising call has to leave the method, because the iterator is read straight after.
  auto It = FCreatedEndBlk.find(Self);
  if (It == FCreatedEndBlk.end()) {
    char Hex[24];
    std::snprintf(Hex, sizeof Hex, "%llX", static_cast<unsigned long long>(Self));
    RaiseIfFmt(true, "ENDBLK of block %s cannot be found", {Hex});
  }
  TkvDWGBits Bits;
  uint8_t LFlags = 0;
  WriteObjectCommonData(dtEndblk, Bits, Mode, nullptr, 0, It->second, LFlags);
  WriteEntityHandles(Bits, ABlock, Data, 0, dtEndblk, It->second, {});
}

// ---- text styles

void TkvCADtoDWG::WriteStyleTable() {
  // Each record names the control as its owner, so the control's handle is fetched first, while
  // the control itself is written last, once the entries' handles are collected.
  const uint64_t Control = CreatedHandle(dtStyleControl);
  std::vector<TkvDWGHandle> Entries;
  for (TkvDXFEntity* S : FStyleEntries) {
    WriteStyleRecord(S, Control);
    Entries.push_back({HandleOf(S), 2});
  }
  TdwgControlFields F = ControlOf(std::move(Entries));
  WriteControlObject(dtStyleControl, Control, F);
}

void TkvCADtoDWG::WriteStyleRecord(TkvDXFEntity* AStyle, uint64_t AControl) {
  auto* S = static_cast<TkvDXFStyle*>(AStyle);
  const uint64_t H = HandleOf(S);
  TkvDWGBits B;
  uint8_t Flags = 0;
  // Of the table records written here, this one alone passes its entity along; CollectAppNames
  // likewise looks at text styles alone among the tables.
  WriteObjectCommonData(dtStyle, B, 3, S, 0, H, Flags);
  const int32_t F = S->GetFlags();
  // An entry with bit 1 set stands for a shape file and is written without a name. The external
  // reference test below still gets the name it has in the document.
  const std::string Name = (F & 1) ? std::string() : CorrectName(S->GetName());
  WriteTableEntryCommon(B, Name, F & 0x40, S->GetName());
  TdwgStyleFields Fields{.Shape = (F & 0x01) != 0,
                         .Vertical = (F & 0x04) != 0,
                         .FixedHeight = S->GetFixedHeight(),
                         .WidthFactor = S->GetWidthFactor(),
                         .ObliqueAngle = S->GetObliqueAngle() * cDegToRad,
                         .TextGenFlags = S->GetTextGenFlags(),
                         .LastHeightUsed = S->GetLastHeightUsed(),
                         .PrimaryFont = S->GetPrimaryFont(),
                         .BigFont = S->GetBigFont()};
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeStyle(IO, Fields);
  FinishObjectRecord(B, {.Owner = {AControl, 4}}, {{0, 5}}, dtStyle, H);
}

// ---- line types

void TkvCADtoDWG::WriteLineTypeTable() {
  // BYBLOCK and BYLAYER get records like the others, but the control holds them as First and
  // Second. They are neither in Entries nor in its count.
  const uint64_t Control = CreatedHandle(dtLTypeControl);
  std::vector<TkvDWGHandle> Entries;
  for (TkvDXFEntity* T : FLineTypeEntries) {
    WriteLineTypeRecord(static_cast<TkvDXFLineType*>(T), T->GetName(), HandleOf(T), Control);
    Entries.push_back({HandleOf(T), 2});
  }
  WriteLineTypeRecord(static_cast<TkvDXFLineType*>(FByBlock), "BYBLOCK", HandleOf(FByBlock),
                      Control);
  WriteLineTypeRecord(static_cast<TkvDXFLineType*>(FByLayer), "BYLAYER", HandleOf(FByLayer),
                      Control);
  TdwgControlFields F = ControlOf(std::move(Entries), TdwgControlKind::LType);
  F.First = {HandleOf(FByBlock), 3};
  F.Second = {HandleOf(FByLayer), 3};
  WriteControlObject(dtLTypeControl, Control, F);
}

// The name and handle come from the caller, so the two special line types are written in capitals
// however the document spells them.
void TkvCADtoDWG::WriteLineTypeRecord(TkvDXFLineType* AType, const std::string& AName,
                                      uint64_t AHandle, uint64_t AControl) {
  RaiseIf(AHandle == 0, "Handle is invalid");
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtLType, B, 3, nullptr, 0, AHandle, Flags);
  WriteTableEntryCommon(B, CorrectName(AName), false, AName);
  TdwgLTypeFields F;
  // The same call also fills in PatternLength.
  F.Description = GetLineTypeDescription(AType, F.PatternLength);
  const TkvLines* L = AType ? AType->GetLines() : nullptr;
  // At most 255 elements are written; a pattern of 300 loses its last 45. Both loops below run to
  // this count, so texts, elements and style handles stay in step.
  F.Count = L ? std::min(L->ElementsCount(), 255) : 0;
  // A text element's shape number is where its text starts in the area.
  std::vector<std::string> Texts;
  for (int32_t I = 0; I < F.Count; ++I)
    if (L->GetElement(I)->ComplexType & 2) Texts.push_back(L->GetElement(I)->Text);
  TkvDWGLineTypeTextArea Area = LayOutLineTypeTexts(Texts, FCodePage, cdwgLTypeTextAreaSize);
  std::vector<TkvDWGHandle> Hs{{0, 5}};
  // Text counts only the text elements, in the order they were collected above. For dash, text,
  // dash, text, the second element takes Starts[0] and the fourth Starts[1]; an element without
  // text keeps its own shape number.
  for (int32_t I = 0, Text = 0; I < F.Count; ++I) {
    const TkvLTypeElement* E = L->GetElement(I);
    const uint16_t Shape =
        (E->ComplexType & 2) ? Area.Starts[size_t(Text++)] : uint16_t(E->ShapeNumber);
    F.Elements.push_back({.Dash = E->Dash,
                          .ShapeNumber = Shape,
                          .XOffset = E->XOffset,
                          .YOffset = E->YOffset,
                          .Scale = E->Scale,
                          .Rotation = E->Rotation * cDegToRad,
                          .ComplexType = uint8_t(E->ComplexType)});
    // Every element adds one handle, 0 when it has no style or just a link object, because the
    // handles are matched to the elements by position.
    const uint64_t Style =
        E->Style && !E->Style->IsLinkObject() ? HandleOf(const_cast<TkvDXFEntity*>(E->Style)) : 0;
    Hs.push_back({Style, 5});
  }
  F.TextArea = std::move(Area.Bytes);
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeLType(IO, F);
  FinishObjectRecord(B, {.Owner = {AControl, 4}}, Hs, dtLType, AHandle);
}

// ---- layers

void TkvCADtoDWG::WriteLayerTable() {
  const uint64_t Control = CreatedHandle(dtLayerControl);
  std::vector<TkvDWGHandle> Entries;
  for (TkvDXFEntity* E : FLayerEntries) {
    const uint64_t H = HandleOf(E);
    WriteLayerRecord(static_cast<TkvDXFLayer*>(E), H, Control);
    Entries.push_back({H, 2});
  }
  TdwgControlFields F = ControlOf(std::move(Entries));
  WriteControlObject(dtLayerControl, Control, F);
}

void TkvCADtoDWG::WriteLayerRecord(TkvDXFLayer* ALayer, uint64_t AHandle, uint64_t AControl) {
  RaiseIf(AHandle == 0, "Handle is invalid");
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtLayer, B, 3, nullptr, 0, AHandle, Flags);
  const std::string Name = ALayer->GetName();
  WriteTableEntryCommon(B, CorrectName(Name), ALayer->GetFlags() & 0x40, Name);
  // Two fields do not simply copy the layer: DEFPOINTS is written as not plotting whatever its
  // setting, and the line weight is cut to its low five bits, an index from 0 to 31.
  TdwgLayerFields F{.Frozen = ALayer->GetFrozen(),
                    .Off = !ALayer->GetVisible(),
                    .FrozenInNew = ALayer->GetIsFrozenByNewViewPort(),
                    .Locked = ALayer->GetLocked(),
                    .Plotting = ALayer->GetIsPlotting() && !Utf8SameText(Name, "DEFPOINTS"),
                    .LineWeightIndex = ConvertLineWeight(ALayer->GetLineWeight()) & 0x1F,
                    .Color = ALayer->GetColorCAD()};
  // An index colour of 0 or above 256 is no colour a layer can have, so it is written as 7: 300
  // becomes 7, while 5 stays 5.
  if (F.Color.Active == acIndexColor && (F.Color.Color == 0 || F.Color.Color > 256))
    F.Color.Color = 7;
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeLayer(IO, F);
  const TkvDXFLineType* T = ALayer->GetLineType();
  // A layer without a line type asks for CONTINUOUS at once, and one naming an unlisted type falls
  // back to it. PrepareTableEntries makes sure CONTINUOUS is listed.
  uint64_t LType = LineTypeHandleByName(T ? T->GetName() : std::string("CONTINUOUS"));
  if (!LType) LType = LineTypeHandleByName("CONTINUOUS");
  FinishObjectRecord(B, {.Owner = {AControl, 4}}, {{0, 5}, {0, 5}, {LType, 5}}, dtLayer, AHandle);
}

// ---- the active viewport

void TkvCADtoDWG::WriteVPortTable() {
  // The table gets a single record. The two entities made here serve only to supply its values and
  // are released when the method ends, so they do not go into FTemporaries.
  const uint64_t Control = CreatedHandle(dtVPortControl);
  TkvEntityPtr<TkvDXFVport> Active = CreateActiveVPort(GetNextHandle());
  TkvEntityPtr<TkvDXFViewport> View = CreateViewportOfView(0);
  const uint64_t H = Active->GetHandle();
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtVPort, B, 3, nullptr, 0, H, Flags);
  WriteTableEntryCommon(B, Active->GetName(), false, Active->GetName());
  // The picture (size, centre, target, direction, twist, clipping) comes from View, the coordinate
  // system from Active. Only the twist needs converting, from degrees to radians.
  TdwgVPortFields F{.ViewHeight = View->GetPSpaceHeight(),
                    .ViewWidth = View->GetPSpaceWidth(),
                    .Center = View->GetMSpaceCenter(),
                    .Target = View->GetViewTarget(),
                    .Direction = View->GetViewDirection(),
                    .Twist = View->GetViewTwistAngle() * cDegToRad,
                    .FrontClip = View->GetFrontClipPlane(),
                    .BackClip = View->GetBackClipPlane(),
                    .UCSPerViewport = Active->GetUCSVP(),
                    .UCSOrigin = Active->GetUCSOrigin(),
                    .UCSXDir = Active->GetUCSXDir(),
                    .UCSYDir = Active->GetUCSYDir()};
  TkvDWGRecordWriteIO IO(B, FCodePage);
  DescribeVPort(IO, F);
  FinishObjectRecord(B, {.Owner = {Control, 4}}, {{0, 5}, {0, 5}, {0, 5}}, dtVPort, H);
  TdwgControlFields C = ControlOf({{H, 2}});
  WriteControlObject(dtVPortControl, Control, C);
}

// ---- dimension styles

void TkvCADtoDWG::WriteDimStyleTable() {
  const uint64_t Control = CreatedHandle(dtDimStyleControl);
  std::vector<TkvDWGHandle> Entries;
  for (TkvDXFEntity* S : FDimStyleEntries) {
    WriteDimStyleRecord(S, Control);
    Entries.push_back({HandleOf(S), 2});
  }
  TdwgControlFields F = ControlOf(std::move(Entries), TdwgControlKind::DimStyle);
  WriteControlObject(dtDimStyleControl, Control, F);
}

void TkvCADtoDWG::WriteDimStyleRecord(TkvDXFEntity* AStyle, uint64_t AControl) {
  auto* S = static_cast<TkvDXFDimensionStyle*>(AStyle);
  const uint64_t H = HandleOf(S);
  TkvDWGBits B;
  uint8_t Flags = 0;
  WriteObjectCommonData(dtDimStyle, B, 3, nullptr, 0, H, Flags);
  WriteTableEntryCommon(B, S->GetName(), true, S->GetName());
  // Starts from a copy of the style's settings and lays over it the values the style keeps in
  // members of its own. Working on a copy leaves the document's style unchanged.
  TkvDimStyle D = S->GetDimProps();
  D.Scale = S->GetScale();
  D.Asz = S->GetArrowSize();
  D.Exo = S->GetExtLineOffset();
  D.Exe = S->GetExtLineExt();
  D.Tih = S->GetDIMTIH();
  D.Toh = S->GetDIMTOH();
  D.SE1 = S->GetDIMSE1();
  D.SE2 = S->GetDIMSE2();
  D.Tad = S->GetTextPosVert();
  // A text height of practically zero is written as 2.5. The absolute value is tested, so a
  // negative height is kept as it is.
  D.Txt = std::fabs(S->GetTextHeight()) <= 1e-12 ? 2.5 : S->GetTextHeight();
  D.Cen = S->GetSizeCenterMark();
  // A factor of zero would turn every measured length into 0, so it is written as 1.0, which
  // leaves lengths as measured.
  D.LFac = std::fabs(S->GetDimLFac()) <= 1e-12 ? 1.0 : S->GetDimLFac();
  D.Gap = S->GetTextOffset();
  D.Sah = S->GetDIMSAH();
  D.Tix = S->GetDIMTIX();
  D.ClrD = S->GetDIMCLRD();
  D.ClrE = S->GetDIMCLRE();
  D.ClrT = S->GetDIMCLRT();
  D.Dec = S->GetDIMDEC();
  D.SD1 = S->GetDIMSD1();
  D.SD2 = S->GetDIMSD2();
  D.LwD = S->GetDIMLWD();
  D.LwE = S->GetDIMLWE();
  // No reader takes a style's alternate unit factor: millimetres per inch.
  D.AltF = 25.4;
  TdwgDimStyleExtras X;
  TkvDWGRecordWriteIO IO(B, FCodePage);
  bool FlagsBit0 = false;
  DescribeDimStyle(IO, D, X, FlagsBit0);
  // An arrow is stored as the handle of its block's record, looked up by name in the blocks
  // section. A missing arrow or a mere link object gives 0.
  auto Arrow = [this](TkvDXFEntity* A) {
    return A && !A->IsLinkObject() ? GetBlockHandleByName(A->GetName()) : 0;
  };
  // The handles are told apart by position alone: a null, text style, leader arrow, common arrow,
  // then first and second arrow. An absent one must still take its place as 0, or those after it
  // would shift.
  FinishObjectRecord(B, {.Owner = {AControl, 4}},
                     {{0, 5},
                      {GetTextStyleHandle(S->GetTextStyle(), false), 5},
                      {Arrow(S->GetDIMLDRBLK()), 5},
                      {Arrow(S->GetDIMBLK()), 5},
                      {Arrow(S->GetDimBlk1()), 5},
                      {Arrow(S->GetDimBlk2()), 5}},
                     dtDimStyle, H);
}
