// The object pass of the reader driver and the passes that complete the document after it: the
// named dictionaries, the layouts, the active viewport and the viewport numbers.
#include "foundation/kvConstsRecords.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/MText.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGObject.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

// One row of the table below: the entry to look for in the file's named objects dictionary, and
// the name its object takes at top level. Section matters only to MoveNamedDictionaries, which
// skips a row whose section exists already; with -1 there is no such test.
struct TNamedDictionary {
  const char* Entry;
  int32_t Section; // a TConvSection, or -1 for none
  const char* Name;
};

// The file's named dictionaries that become top-level objects, in this order.
constexpr TNamedDictionary NamedDictionaries[] = {
    {"ACAD_LAYOUT", csLayouts, "LAYOUTS"},
    {"ACAD_IMAGE_DICT", csImageDefs, "IMAGEDEFS"},
    {"ACAD_MLINESTYLE", csMLineStyles, "MLINESTYLES"},
    {"ACAD_TABLESTYLE", csTableStyles, "TABLESTYLES"},
    {"ACAD_PLOTSETTINGS", -1, "PLOTSETTINGS"},
    {"ACAD_IMAGE_VARS", -1, "RASTERVARIABLES"},
    {"ACAD_WIPEOUT_VARS", -1, "WIPEOUTVARIABLES"},
    {"AcDbVariableDictionary", -1, "AcDbVariableDictionary"},
    {"ACAD_COLOR", -1, "COLORS"},
    {"ACAD_SCALELIST", -1, "SCALELIST"},
    {"ACAD_MATERIAL", -1, "MATERIALS"},
};

// The returned pointer owns the dictionary until the caller moves it into a group.
TkvEntityPtr<> NewDictionary(TkvDXFConverter* AConv, const std::string& AName) {
  TkvEntityPtr<> D(NewEntity<TkvDXFDictionary>());
  AConv->DoCreate(D.get());
  D->SetName(AName);
  return D;
}

// Null for a null block, for a block without a layout and for a layout of another class, so
// callers need a single test.
TkvDXFLayout* LayoutOf(TkvDXFBlock* ABlock) {
  return ABlock ? dynamic_cast<TkvDXFLayout*>(ABlock->GetLayout()) : nullptr;
}

} // namespace

// The order matters: the tables fill the object map, the named dictionaries then supply the
// layouts group, and SetupLayouts and ApplyActiveViewport work on what was read. An object map
// with a count of zero still runs every pass, so the document gets its basic structure; only a
// negative count leaves it untouched.
void TdwgReader::ReadObjects() {
  if (FObjMap.Count() < 0) return;
  Progress(psStarting);
  ClearDocument();
  // The reading of a large object map started the reserve already.
  SizeHeapReserve(size_t(FObjMap.Count()));
  ReadTableObjects();
  ResolveLinkedColumns();
  MoveNamedDictionaries();
  SetupLayouts();
  ApplyActiveViewport();
  ApplyHeaderHandles();
  FConverter->ResolveLinksAfterRead();
  FConverter->ApplyLayerXRecColors();
  FConverter->LoadAfterRead();
  Progress(psEnding);
}

void TdwgReader::ClearDocument() {
  TkvDXFConverter* C = FConverter;
  C->Clear();
  // The layouts group is taken from its owner and its section slot before it is freed, so neither
  // keeps a dangling pointer. A layouts section left in place would also make
  // MoveNamedDictionaries skip the file's ACAD_LAYOUT entry.
  if (TkvDXFGroup* Layouts = C->GetSection(csLayouts)) {
    if (TkvDXFEntity* Owner = Layouts->GetOwner()) Owner->RemoveEntity(Layouts);
    C->SetSection(csLayouts, nullptr);
    Layouts->Free();
  }
  C->FillMainSection();
}

// Moves each listed entry out of the dictionary with handle FNamedObjects into the objects
// section, under its new name. An entry that is missing or can't be removed is replaced by an
// empty dictionary.
void TdwgReader::MoveNamedDictionaries() {
  TkvDXFConverter* C = FConverter;
  TkvDXFGroup* Objects = C->GetSection(csObjects);
  if (!Objects) return;
  for (const TNamedDictionary& N : NamedDictionaries) {
    if (N.Section >= 0 && C->GetSection(TConvSection(N.Section))) continue;
    if (Objects->GetCount() == 0) {
      Objects->AddEntity(NewDictionary(C, N.Name));
      continue;
    }
    TkvDXFEntity* Named = FNamedObjects ? Objects->FindEntByHandle(FNamedObjects) : nullptr;
    if (!Named) continue;
    TkvEntityPtr<> Dict;
    // Dict takes ownership only once RemoveEntity has succeeded; otherwise the entity would have
    // two owners.
    if (TkvDXFEntity* E = Named->FindEntByName(N.Entry); E && Named->RemoveEntity(E))
      Dict.reset(E);
    else
      Dict = NewDictionary(C, N.Name);
    // The rename precedes the adding, so the objects section receives the entry as "LAYOUTS", not
    // "ACAD_LAYOUT".
    Dict->SetName(N.Name);
    Objects->AddEntity(std::move(Dict));
  }
}

// Hands the model and paper blocks to the blocks section if nothing owns them yet. A block with an
// owner is left alone, since wrapping it in a second owning pointer would free it twice.
void TdwgReader::PlaceLayoutBlocks() {
  TkvDXFGroup* Blocks = FConverter->GetSection(csBlocks);
  if (!Blocks) return;
  for (TkvDXFBlock* B : {FModel, FPaper})
    if (B && !B->GetOwner()) Blocks->AddEntity(TkvEntityPtr<>(B));
}

// Gives the model and paper blocks a layout each, puts the model's layout first and the others in
// handle order, drops empty layouts and then sets the default index.
void TdwgReader::SetupLayouts() {
  TkvDXFConverter* C = FConverter;
  // A file without a layouts dictionary still gets its layouts.
  if (!C->GetSection(csLayouts))
    if (TkvDXFGroup* Objects = C->GetSection(csObjects))
      Objects->AddEntity(NewDictionary(C, "LAYOUTS"));
  // Asked for again because the dictionary may have been added just above.
  auto* Layouts = dynamic_cast<TkvDXFGroup*>(C->GetSection(csLayouts));
  if (!Layouts) return;
  PlaceLayoutBlocks();
  for (TkvDXFBlock* B : {FModel, FPaper}) {
    // A block that still has no owner could not be placed by PlaceLayoutBlocks, so it gets no
    // layout.
    if (!B || LayoutOf(B) || !B->GetOwner()) continue;
    TkvEntityPtr<TkvDXFLayout> L(NewEntity<TkvDXFLayout>());
    C->DoCreate(L.get());
    if (B == FPaper) L->SetName("Layout1");
    L->SetPaperSpaceBlock(B);
    C->AddLayout(std::move(L));
  }
  TkvDXFLayout* Model = LayoutOf(FModel);
  // The model is taken out before the sort and put back at index 0. With the model at handle 22
  // and paper layouts at 26 and 1E, the order becomes 22, 1E, 26.
  if (Model && Layouts->IndexOfEntity(Model) >= 0) {
    Layouts->RemoveEntity(Model);
    Layouts->SortByHandle();
    Layouts->InsertEntity(0, TkvEntityPtr<>(Model));
  } else
    Layouts->SortByHandle();
  TkvDXFLayout* First = C->GetHeadVarStruct().TileMode != 0 ? Model : LayoutOf(FPaper);
  // Counting down keeps the indexes still to be visited valid after a deletion. Index 0 is not
  // tested, so one layout remains even if it is empty.
  for (int32_t I = Layouts->GetCount() - 1; I >= 1; --I) {
    auto* L = dynamic_cast<TkvDXFLayout*>(Layouts->GetEntity(I));
    if (!L || !L->IsEmpty()) continue;
    if (L == First) First = nullptr;
    // Fetched before the link is cut on the next line, as the block may have to be removed too.
    TkvDXFBlock* Block = L->PeekPaperSpaceBlock();
    L->SetPaperSpaceBlock(nullptr);
    Layouts->DeleteEntity(I);
    // Freed after the load: the object map still points at what it read.
    C->DeferFree(L);
    // The block goes with its layout only from index 2 on; the block of the layout at index 1
    // stays, as do the model and paper blocks.
    if (I >= 2 && Block && Block != FModel && Block != FPaper) {
      if (TkvDXFEntity* Owner = Block->GetOwner()) Owner->RemoveEntity(Block);
      C->DeferFree(Block);
    }
  }
  // The header's choice may name a layout that is gone: the model is shown then.
  const int32_t I = First ? Layouts->IndexOfEntity(First) : -1;
  C->SetDefaultLayoutIndex(I >= 0 ? I : 0);
}

// Picks the viewport by handle when FActiveViewport is set, otherwise the first one named
// "*ACTIVE" in any letter case. Without a match the converter's current choice is set again.
void TdwgReader::ApplyActiveViewport() {
  TkvDXFConverter* C = FConverter;
  TkvDXFVport* Active = nullptr;
  if (TkvDXFGroup* VPorts = C->GetSection(csVPorts))
    for (TkvDXFEntity* E : *VPorts) {
      auto* V = dynamic_cast<TkvDXFVport*>(E);
      if (!V) continue;
      if (FActiveViewport != 0 ? V->GetHandle() == FActiveViewport
                               : Utf8SameText(V->GetName(), "*ACTIVE")) {
        Active = V;
        break;
      }
    }
  C->SetActiveVPort(Active ? Active : C->GetActiveVPort());
}

// Numbers the viewports of each block in the order of the record's handle list. The first gets
// order index 0 and ID 1, the second 1 and 2; a handle that leads to no viewport uses up no
// number.
void TdwgReader::NumberViewports() {
  for (const auto& [Record, Viewports] : FViewports) {
    auto* R = dynamic_cast<TkvDXFBlockRecord*>(MapObject(FObjMap.IndexOfHandle(Record)));
    TkvDXFBlock* Block = R ? R->GetBlock() : nullptr;
    if (!Block) continue;
    // Starting from -1 makes the first number 0 and lets the numbering start afresh on a repeated
    // call.
    Block->SetViewPortOrdIndex(-1);
    Block->SetViewPortWithMinIndex(nullptr);
    for (uint64_t H : Viewports) {
      auto* V = dynamic_cast<TkvDXFViewport*>(MapObject(FObjMap.IndexOfHandle(H)));
      if (!V) continue;
      const int32_t N = Block->GetViewPortOrdIndex() + 1;
      Block->SetViewPortOrdIndex(N);
      V->SetOrdIndex(N);
      V->SetThisID(N + 1);
      if (N == 0) Block->SetViewPortWithMinIndex(V);
    }
  }
}

// Application ids, styles, line types and layers are read before the block control, and the
// remaining children last. FindObject's results are ignored here: the calls are made for the
// reading itself.
void TdwgReader::ReadTableObjects() {
  for (uint64_t H : {FAppIDControl, FStyleControl, FLTypeControl, FLayerControl})
    FindObject(nullptr, H);
  const int32_t I = FObjMap.IndexOfHandle(FBlockControl);
  const TdwgTypeRow& Row = TypeRow(DWGBlockControlType);
  // The block control is read step by step instead of through FindObject, so that its reader stays
  // in FBlockRecords. An element that already has an object is not read again.
  if (I >= 0 && FBlockControl != 0 && Row.Reader && Row.Model && !FObjMap.GetMapElement(I).Obj) {
    FBlockRecords = Row.Reader(this);
    FBlockRecords->FEntity = Row.Model->Create();
    FBlockRecords->FHandle = FBlockControl;
    FConverter->DoCreate(FBlockRecords->FEntity);
    if (FDataBase->ReadRecordInto(FObjMap.GetMapElement(I).Location, *FBlockRecords, I)) {
      TkvDXFEntity* Group = FBlockRecords->GetOwnerGroup();
      if (!Group || FBlockRecords->AddToOwner(Group) < 0) {
        // The records read into it go with it after the load.
        FObjMap.ClearObject(I);
        FConverter->DeferFree(FBlockRecords->FEntity);
        // Cleared because the entity is now due to be freed and the reader outlives this block.
        FBlockRecords->FEntity = nullptr;
      } else
        FBlockRecords->ResolveLinks();
    } else {
      FConverter->DeferFree(FBlockRecords->FEntity);
      FBlockRecords->FEntity = nullptr;
    }
  }
  FindObject(nullptr, FDimStyleControl);
  FindObject(nullptr, FNamedObjects);
  FDataBase->ReadChildren();
}

void TdwgReader::ResolveLinkedColumns() {
  FLinkedColumns.Resolve([this](uint64_t AHandle) -> TkvDXFMText* {
    // Only texts read already: a further column the file does not reach stays unread.
    const int32_t I = FObjMap.IndexOfHandle(AHandle);
    return I < 0 ? nullptr : EntityCast<TkvDXFMText>(FObjMap.GetMapElement(I).Obj);
  });
}

// Goes through ReadChildByHandle, then checks the class. A null AClass accepts any class; an
// object of the wrong class gives null.
TkvDXFEntity* TdwgReader::FindObject(TkvDXFEntityClass AClass, uint64_t AHandle) {
  TkvDXFEntity* E = FDataBase->ReadChildByHandle(AHandle);
  return E && (!AClass || E->GetClass().InheritsFrom(*AClass)) ? E : nullptr;
}

// Finds the dictionary by name in the objects section or adds a new empty one, so null comes back
// early only when that section is missing.
TkvDXFDictionary* TdwgReader::GetDictionary(const std::string& AName) {
  TkvDXFGroup* Objects = FConverter->GetSection(csObjects);
  if (!Objects) return nullptr;
  if (auto* D = dynamic_cast<TkvDXFDictionary*>(Objects->FindEntByName(AName))) return D;
  TkvEntityPtr<> D = NewDictionary(FConverter, AName);
  return static_cast<TkvDXFDictionary*>(AddChild(Objects, std::move(D)));
}

// Keys are upper-cased here and in StyleByFont, so "Arial.ttf" finds "ARIAL.TTF"; both sides must
// fold the same way. An empty font name is not recorded.
void TdwgReader::AddStyleByFont(const std::string& AFontName, TkvDXFEntity* AStyle) {
  if (!AFontName.empty()) FStylesByFont.emplace(Utf8UpperCase(AFontName), AStyle);
}

TkvDXFEntity* TdwgReader::StyleByFont(const std::string& AFontName) const {
  const auto It = FStylesByFont.find(Utf8UpperCase(AFontName));
  return It == FStylesByFont.end() ? nullptr : It->second;
}

TkvDXFEntity* TdwgReader::GetStandardLType(int32_t AIndex) const {
  TkvDXFGroup* LTypes = FConverter->GetSection(csLTypes);
  // The first two entries of the table are stepped over: AIndex 0 gives entry 2. An index past the
  // end gives null.
  const int32_t I = AIndex + 2;
  return LTypes && I >= 0 && I < LTypes->GetCount() ? LTypes->GetEntity(I) : nullptr;
}

// Creates nothing: the one shared reader is pointed at ACursor and keeps its address. A further
// call redirects the reader returned earlier, and ACursor must live as long as the reader is used.
TdwgStringReader* TdwgReader::CreateEEDStringReader(TdwgBitCursor& ACursor) {
  FStringReader->SetCursor(&ACursor);
  FStringReader->SetCodePage(uint16_t(FConverter->GetCodePage()));
  return FStringReader.get();
}
