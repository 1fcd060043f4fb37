/*
 * Reads dictionaries and their variables, image definitions, multiline styles, sort tables,
 * extension records, dimension links and the raster and wipeout settings. ReadProperty takes one
 * group at a time, mostly letting the base class store it, and Commit moves the gathered values
 * into the model object FEnt. Dimension links are instead collected in the reader and resolved
 * together by ResolveDimAssocs, once the blocks and objects they name are in place. Extension
 * records depend on their dictionary having been committed earlier, since they take over its
 * entry.
 */
#include "readers/cad/dxf/DXFObjectReaders.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/CADVariables.h"
#include "model/entities/Dimension.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/ImageDef.h"
#include "model/entities/MLine.h"
#include "model/entities/SortEntsTable.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

TkvEntityPtr<> NewDictionaryEntry(TkvDXFConverter* AConv, const std::string& AName,
                                  uint64_t AHandle) {
  TkvEntityPtr<> E(NewEntity<TkvDXFOwneredItem>());
  if (AConv) AConv->DoCreate(E.get());
  E->SetName(AName);
  E->SetHandle(AHandle);
  return E;
}

// ---- DICTIONARY ----

void TdxfDictionary::ReadProperty(TdxfReader& AReader) {
  TdxfObject::ReadProperty(AReader);
  // Group 3 named the entry that the handle now completes.
  if (AReader.Code() == 350)
    FNamesLinkSoftIDs.push_back(FTexts[2]);
  else if (AReader.Code() == 360 && !FReactorsRead)
    FNamesHardOwnerIDs.push_back(FTexts[2]);
}

// Pairs names with handles by position, which is why ReadProperty must add a name to the list that
// matches the handle's group.
void TdxfDictionary::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  if (!FEnt) return;
  FEnt->SetName("DICTIONARY");
  TkvDXFConverter* Conv = GetConverter();
  auto AddEntries = [&](const std::vector<std::string>& ANames,
                        const std::vector<uint64_t>& AHandles) {
    // A name or handle without a partner is dropped: three names and two handles give two entries.
    const size_t N = std::min(ANames.size(), AHandles.size());
    for (size_t I = 0; I < N; ++I)
      FEnt->AddEntity(NewDictionaryEntry(Conv, ANames[I], AHandles[I]));
  };
  AddEntries(FNamesLinkSoftIDs, FLinkSoftIDs);
  AddEntries(FNamesHardOwnerIDs, FHardOwnerIDs);
}

// ---- DICTIONARYVAR, IMAGEDEF ----

void TdxfDictionaryVar::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  // The cast also covers a null FEnt, for which it gives null, and a model object of another
  // class.
  if (auto* V = dynamic_cast<TkvDXFDictionaryVar*>(FEnt)) V->SetValue(FTexts[0]);
}

void TdxfImageDef::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  if (auto* D = dynamic_cast<TkvDXFImageDef*>(FEnt)) D->SetFileName(FTexts[0]);
}

// ---- MLINESTYLE ----

namespace {

// The indexed colour is the base, and a true colour replaces it when one was read. 0x1FFFFFFF
// means that none was, the value TdxfMLStyle::ReadProperty resets to.
TkvColorCAD GroupColor(int32_t AIndex, uint32_t ARGB) {
  TkvColorCAD C = IndexToColorCAD(AIndex);
  if (ARGB != 0x1FFFFFFF) MakeColorCAD(acRGBColor, ARGB, C);
  return C;
}

} // namespace

// An element has no end mark, so it is complete when the next group 49 arrives or the style ends.
// Before the first 49 the count is 0 and there is nothing to add.
void TdxfMLStyle::CompleteElement(TdxfReader& AReader) {
  if (FCount == 0) return;
  if (auto* S = dynamic_cast<TkvMLineStyle*>(FEnt))
    S->NewEntry(FFloats[9], GroupColor(FInts[2], FIntsRGBColor), AReader.GetLTypes(FTexts[5]));
}

void TdxfMLStyle::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  // The previous element must be stored before the base class reads the new 49 over its values.
  // Clearing the line type and colours keeps an element that lacks them from inheriting those of
  // the one before.
  if (Code == 49) {
    CompleteElement(AReader);
    FTexts[5].clear();
    FInts[2] = 0;
    FIntsRGBColor = 0x1FFFFFFF;
  }
  TdxfEntity::ReadProperty(AReader);
  // Counted after the reading, so that the first 49 does not complete an element that never began.
  if (Code == 49)
    ++FCount;
  else if (Code == 71 && FEnt)
    // The colour read before the elements is the fill colour.
    FEnt->SetColorCAD(GroupColor(FInts[2], FIntsRGBColor));
}

void TdxfMLStyle::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  if (!FEnt) return;
  // The last element has no 49 after it: with groups 49, 62, 49, 62 the second 49 adds the first
  // element and this call adds the second.
  CompleteElement(AReader);
  FCount = 0;
  FEnt->SetName(std::string(TrimView(FTexts[1])));
  FEnt->SetFlags(FInts[10]);
}

// ---- SORTENTSTABLE ----

void TdxfSortEntsTable::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  // Group 5 has two meanings: before this marker it is the table's own handle, after it a sort
  // handle. Any other marker switches back to the first meaning.
  if (Code == 100)
    FStartTable = AReader.RawValue() == "AcDbSortentsTable";
  else if (Code == 5 && FStartTable) {
    if (auto* T = dynamic_cast<TkvDXFSortEntsTable*>(FEnt))
      T->GetHandlesNew().Add(int64_t(AReader.HandleValue()));
  } else
    TdxfObject::ReadProperty(AReader);
}

void TdxfSortEntsTable::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  auto* T = dynamic_cast<TkvDXFSortEntsTable*>(FEnt);
  if (!T) return;
  for (uint64_t H : PointerIDs())
    T->GetHandlesOld().Add(int64_t(H));
  PointerIDs().clear();
  // The last soft owner counts here, while TdxfXRecord::Commit uses the first. Without one the
  // table gets no sort object.
  T->SetSortObject(FSoftOwnerIDs.empty() ? nullptr
                                         : AReader.GetHBlockRecords(FSoftOwnerIDs.back()));
  T->SetName("ACAD_SORTENTS");
}

// ---- XRECORD ----

void TdxfXRecord::ReadProperties(TdxfReader& AReader) {
  // Moves on before reading, so the group current at the call is skipped. The closing group 0 is
  // still passed to ReadProperty before the loop ends.
  do {
    AReader.Next();
    ReadProperty(AReader);
  } while (AReader.Code() != 0);
}

void TdxfXRecord::ReadProperty(TdxfReader& AReader) {
  // The marker is followed by the cloning flag, which is no data.
  while (AReader.Code() == 100) {
    FStartData = AReader.RawValue() == "AcDbXrecord";
    AReader.Next();
    // Just the 280 directly behind a marker is skipped; a later one is stored as a byte.
    if (AReader.Code() == 280) return;
  }
  const int32_t Code = AReader.Code();
  // A handle group among the data is an item, never the record's own handle.
  if (!(FStartData && Code == 5)) TdxfObject::ReadProperty(AReader);
  // Group 0 begins the next object, and groups ahead of the AcDbXrecord marker describe the record
  // itself, so neither becomes an item.
  if (Code == 0 || !FStartData) return;
  AddItem(AReader);
}

// Stores the current group with its own code and, as the last argument, the extended-data code of
// its type, such as 1070 for a short integer or 1040 for a real.
void TdxfXRecord::AddItem(TdxfReader& AReader) {
  auto* X = dynamic_cast<TkvDXFXRecord*>(FEnt);
  TkvCADExtendedData* D = X ? X->GetData() : nullptr;
  if (!D) return;
  const int32_t Code = AReader.Code();
  const auto C16 = int16_t(Code);
  if (Code == 310) {
    FBinData.clear();
    HexToBuffer(AReader.Value(), FBinData);
    // Items hold at most 255 bytes: a longer chunk becomes several.
    size_t At = 0;
    // 600 bytes become items of 255, 255 and 90. The test stands at the end, so an empty chunk
    // still adds one item of size 0.
    do {
      const size_t N = std::min<size_t>(255, FBinData.size() - At);
      D->AddBinary(C16, uint8_t(N), FBinData.data() + At, 1004);
      At += N;
    } while (At < FBinData.size());
    FBinData.clear();
    return;
  }
  switch (GroupCodeKind(Code)) {
  case gckInteger:
    // The code picks the width: 290 is stored as a byte, 70 as 16 bits, and 90, which is in none
    // of these ranges, as a full integer.
    if (Code == 280 || Code == 281 || Code == 290)
      D->AddByte(C16, uint8_t(AReader.IntValue()), 1070);
    else if ((Code >= 60 && Code <= 79) || (Code >= 170 && Code <= 179) ||
             (Code >= 270 && Code <= 279) || (Code >= 282 && Code <= 289) ||
             (Code >= 370 && Code <= 389) || (Code >= 400 && Code <= 409) ||
             (Code >= 1060 && Code <= 1070))
      D->AddInt16(C16, int16_t(AReader.IntValue()), 1070);
    else
      D->AddInt(C16, AReader.IntValue(), 1071);
    break;
  case gckFloat:
    D->AddDouble(C16, AReader.FloatValue(), 1040);
    break;
  case gckText:
    D->AddString(C16, AReader.UValue(), 1000);
    break;
  case gckHandle:
    D->AddInt64(C16, int64_t(AReader.HandleValue()), 1005);
    break;
  default:
    break;
  }
}

void TdxfXRecord::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  FSoftOwner = nullptr;
  TkvDXFConverter* Conv = GetConverter();
  TkvDXFGroup* Objects = Conv ? Conv->GetSection(csObjects) : nullptr;
  // Leaving here or at the next check keeps FSoftOwner null, so AddToOwner falls back to the base
  // class.
  if (!FEnt || !Objects || FSoftOwnerIDs.empty() || FSoftOwnerIDs.front() == 0) return;
  // Only a dictionary holds records; anything else of that handle would refuse and lose it.
  auto* Dict = dynamic_cast<TkvDXFDictionary*>(Objects->FindEntByHandle(FSoftOwnerIDs.front()));
  if (!Dict) return;
  FSoftOwner = Dict;
  // A record without a handle must not search, as 0 names no entry. The dictionary stays its owner
  // even if no entry matches.
  const int32_t I = FHandle != 0 ? Dict->IndexOfHandle(FHandle) : -1;
  if (I < 0) return;
  TkvDXFEntity* Entry = Dict->GetEntity(I);
  if (!Entry || &Entry->GetClass() != &TkvDXFOwneredItem::StaticClass()) return;
  // The name has to be taken before the entry leaves the dictionary; the converter then receives
  // the removed entry for freeing.
  FEnt->SetName(Entry->GetName());
  if (TkvDXFEntity* E = Dict->DeleteEntity(I)) Conv->DeferFree(E);
}

// Relies on Commit having run, since that is where FSoftOwner is set.
int32_t TdxfXRecord::AddToOwner() {
  if (FSoftOwner) return PlaceModel(FSoftOwner, this);
  return TdxfObject::AddToOwner();
}

// ---- DIMASSOC ----

void TdxfDimAssoc::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  if (FSoftOwnerIDs.empty() || PointerIDs().empty()) return;
  const uint64_t Dimension = FSoftOwnerIDs.back(), Measured = PointerIDs().back();
  // Only the handles are noted, as either object may not be findable yet; 0 names no object.
  if (Dimension != 0 && Measured != 0) AReader.AddDimAssoc(Dimension, Measured);
}

void TdxfReader::AddDimAssoc(uint64_t ADimension, uint64_t AMeasured) {
  FDimAssocs.emplace_back(ADimension, AMeasured);
}

// Must run after the blocks and objects sections are filled. A section that is absent is passed
// over.
void TdxfReader::ResolveDimAssocs() {
  if (FDimAssocs.empty()) return;
  TkvDXFGroup* Blocks = FConverter->GetSection(csBlocks);
  TkvDXFGroup* Objects = FConverter->GetSection(csObjects);
  // The entities of every block by handle (the first of a handle wins), then the objects the
  // document keeps: one map instead of a search per link.
  std::unordered_map<uint64_t, TkvDXFEntity*> ByHandle;
  for (int32_t I = 0; Blocks && I < Blocks->GetCount(); ++I) {
    const TkvDXFEntity* B = Blocks->GetEntity(I);
    for (int32_t K = 0; K < B->GetCount(); ++K)
      if (TkvDXFEntity* E = B->GetEntity(K); E->GetHandle() != 0)
        ByHandle.emplace(E->GetHandle(), E);
  }
  // emplace never overwrites, so a block's entity keeps a handle that an object also bears.
  for (int32_t I = 0; Objects && I < Objects->GetCount(); ++I)
    if (TkvDXFEntity* E = Objects->GetEntity(I); E->GetHandle() != 0)
      ByHandle.emplace(E->GetHandle(), E);
  for (const auto& [Dimension, Measured] : FDimAssocs) {
    auto D = ByHandle.find(Dimension), M = ByHandle.find(Measured);
    // A link with an unknown end is skipped, as is one whose first handle is no dimension.
    if (D == ByHandle.end() || M == ByHandle.end()) continue;
    if (auto* Dim = dynamic_cast<TkvDXFDimension*>(D->second)) Dim->SetAssociated(M->second);
  }
  // Emptied so that a second call does not apply the links again.
  FDimAssocs.clear();
}

// ---- RASTERVARIABLES, WIPEOUTVARIABLES ----

void TdxfRasterVariables::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  auto* V = dynamic_cast<TkvCADRasterVariables*>(FEnt);
  if (!V) return;
  switch (AReader.Code()) {
  case 70:
    // Only 1 switches the frame on; any other number switches it off.
    V->SetDisplayImageFrame(AReader.IntValue() == 1);
    break;
  case 71:
    V->SetImageDisplayQuality(AReader.IntValue() == 1);
    break;
  case 72:
    V->SetUnitsForInsertingImages(AReader.IntValue());
    break;
  default:
    break;
  }
}

void TdxfWipeoutVars::ReadProperty(TdxfReader& AReader) {
  TdxfEntity::ReadProperty(AReader);
  if (AReader.Code() == 70)
    if (auto* V = dynamic_cast<TkvCADWipeoutVariables*>(FEnt))
      V->SetDisplayImageFrame(AReader.IntValue() == 1);
}
