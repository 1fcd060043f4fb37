// The reader's lookups: an object already in the document, else a placeholder kept in the
// reader's link tables (one per name or handle) until the link pass has replaced it.
#include <algorithm>

#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFReader.h"

// Keyed by the upper-cased name, so "Walls" and "WALLS" share one placeholder, which keeps the
// spelling that was asked for first; AddNamedLayers and AddNamedStyles create their entries under
// that spelling.
TkvDXFEntity* TdxfReader::NameLink(TNameLinks& ALinks, const std::string& AName) {
  auto& Slot = ALinks[Utf8UpperCase(AName)];
  if (!Slot) {
    TkvLinkObject* L = NewEntity<TkvLinkObject>();
    L->SetName(AName);
    Slot.reset(L);
  }
  // The map owns the placeholder, and callers get a plain pointer that stays valid when later
  // names make the map grow.
  return Slot.get();
}

TkvDXFEntity* TdxfReader::HandleLink(THandleLinks& ALinks, uint64_t AHandle) {
  auto& Slot = ALinks[AHandle];
  if (!Slot) {
    auto* L = new TkvLinkObject(AHandle, lodtHandle);
    L->Init();
    Slot.reset(L);
  }
  return Slot.get();
}

TkvDXFEntity* TdxfReader::NameLookup(TConvSection ASection, TNameLinks& ALinks,
                                     const std::string& AName) {
  // A missing or empty table goes straight to the placeholder. The placeholder stays out of the
  // table, so once the real entry has been read the same name yields that entry, while earlier
  // callers still hold the placeholder until the link pass.
  if (TkvDXFGroup* T = FConverter->GetSection(ASection); T && T->GetCount() > 0)
    if (TkvDXFEntity* E = T->FindEntByName(AName)) return E;
  return NameLink(ALinks, AName);
}

TkvDXFEntity* TdxfReader::RememberedLookup(TdxfNameMemory& AMemory, TConvSection ASection,
                                           TNameLinks& ALinks, const std::string& AName) {
  if (!FRememberNames) return NameLookup(ASection, ALinks, AName);
  // The answer is the table's entry, or a placeholder that lives as long as the reader: either
  // stands until the table changes.
  const TkvDXFGroup* T = FConverter->GetSection(ASection);
  // A missing table is passed as count -1, which no real table can have. An entry added since the
  // last call changes the count, which is how a remembered placeholder gives way to the real
  // entry.
  if (TkvDXFEntity* E = AMemory.Find(T, T ? T->GetCount() : -1, AName)) return E;
  TkvDXFEntity* E = NameLookup(ASection, ALinks, AName);
  AMemory.Keep(AName, E);
  return E;
}

TkvDXFEntity* TdxfReader::HandleLookup(TkvDXFEntity* AGroup, THandleLinks& ALinks,
                                       uint64_t AHandle) {
  // Handle 0 refers to nothing and gets no placeholder, so callers of the handle lookups must
  // expect nullptr; the name lookups return a placeholder even for an unknown name.
  if (AHandle == 0) return nullptr;
  if (AGroup && AGroup->GetCount() > 0)
    if (TkvDXFEntity* E = AGroup->FindEntByHandle(AHandle)) return E;
  return HandleLink(ALinks, AHandle);
}

namespace {

// The name an object without one stands for; the given name itself otherwise (not copied: asked
// for every entity read).
const std::string& NameOrDefault(const std::string& AName, const std::string& ADefault) {
  // Returns one of its arguments by reference, so the default must outlive the call; the callers
  // keep theirs in static strings for this.
  return AName.empty() ? ADefault : AName;
}

} // namespace

TkvDXFEntity* TdxfReader::GetLayers(const std::string& AName) {
  static const std::string Default("0");
  return RememberedLookup(FLayerMemory, csLayers, FLayerLinks, NameOrDefault(AName, Default));
}

TkvDXFEntity* TdxfReader::GetLTypes(const std::string& AName) {
  static const std::string Default("BYLAYER");
  return RememberedLookup(FLTypeMemory, csLTypes, FLTypeLinks, NameOrDefault(AName, Default));
}

TkvDXFEntity* TdxfReader::GetStyles(const std::string& AName) {
  static const std::string Default("STANDARD");
  return NameLookup(csStyles, FStyleLinks, NameOrDefault(AName, Default));
}

TkvDXFEntity* TdxfReader::GetDimStyles(const std::string& AName) {
  // An empty name gets no default here. A name missing from the table leaves its key in
  // FDimStyleLinks, where IsDimStyleLinkName finds it when ResolveTables decides which arrow
  // blocks to generate.
  return NameLookup(csDimStyles, FDimStyleLinks, AName);
}

TkvDXFEntity* TdxfReader::GetMStyles(const std::string& AName) {
  return NameLookup(csMLineStyles, FMStyleLinks, AName.empty() ? std::string("STANDARD") : AName);
}

TkvDXFEntity* TdxfReader::GetBlockRecords(const std::string& AName) {
  return NameLookup(csBlockRecords, FBlockLinks, AName);
}

TkvDXFEntity* TdxfReader::GetHStyles(uint64_t AHandle) {
  return HandleLookup(FConverter->GetSection(csStyles), FStyleHLinks, AHandle);
}

TkvDXFEntity* TdxfReader::GetHBlockRecords(uint64_t AHandle) {
  return HandleLookup(FConverter->GetSection(csBlockRecords), FBlockRecordHLinks, AHandle);
}

TkvDXFEntity* TdxfReader::GetMHStyles(uint64_t AHandle) {
  return HandleLookup(FConverter->GetSection(csMLineStyles), FMStyleHLinks, AHandle);
}

TkvDXFEntity* TdxfReader::GetHTableStyles(uint64_t AHandle) {
  return HandleLookup(FConverter->GetSection(csTableStyles), FTableStyleHLinks, AHandle);
}

TkvDXFEntity* TdxfReader::GetHImageDefs(uint64_t AHandle) {
  return HandleLookup(FConverter->GetSection(csImageDefs), FImageDefsHLinks, AHandle);
}

TkvDXFEntity* TdxfReader::GetHFields(uint64_t AHandle) {
  return HandleLookup(FConverter->GetFieldList(), FFieldsHLinks, AHandle);
}

TkvDXFEntity* TdxfReader::GetHDictionary(uint64_t AHandle) {
  return HandleLookup(FConverter->GetSection(csObjects), FDictHLinks, AHandle);
}

void TdxfReader::AddNamedLayers() {
  TkvDXFGroup* Layers = FConverter->GetSection(csLayers);
  if (!Layers) return;
  for (const auto& [Key, Link] : FLayerLinks) {
    const std::string Name = Link->GetName();
    // A placeholder outlives the arrival of its entry: a layer named by an entity first and
    // defined later is still in the links, and is skipped here because the table now has it.
    if (Name.empty() || Layers->FindEntByName(Name)) continue;
    TkvEntityPtr<> E(GetConvSectionItemClass(csLayers)->Create());
    auto* L = dynamic_cast<TkvDXFLayer*>(E.get());
    if (!L) continue;
    FConverter->DoCreate(L);
    L->SetConverter(FConverter);
    TkvDXFConverter::SetLayerNameUnchecked(L, Name);
    // AddChild takes ownership and frees a layer the table refuses, so L may be used afterwards
    // only when it returned an object.
    if (AddChild(Layers, std::move(E))) FConverter->Loads(L);
  }
}

void TdxfReader::AddNamedStyles() {
  TkvDXFGroup* Styles = FConverter->GetSection(csStyles);
  if (!Styles) return;
  for (const auto& [Key, Link] : FStyleLinks) {
    const std::string Name = Link->GetName();
    // Called for its effect: the converter adds the missing style to its own table.
    if (!Name.empty() && !Styles->FindEntByName(Name)) FConverter->StyleByName(Name);
  }
}

void TdxfReader::AddStyleByFont(const std::string& AFontName, TkvDXFEntity* AStyle) {
  // An empty name is not stored, so StyleByFont returns nullptr for it.
  if (!AFontName.empty()) FStylesByFont.emplace(Utf8UpperCase(AFontName), AStyle);
}

TkvDXFEntity* TdxfReader::StyleByFont(const std::string& AFontName) const {
  auto It = FStylesByFont.find(Utf8UpperCase(AFontName));
  return It == FStylesByFont.end() ? nullptr : It->second;
}

bool TdxfReader::IsDimStyleLinkName(std::string_view AName) const {
  return FDimStyleLinks.count(Utf8UpperCase(AName)) != 0;
}

void TdxfReader::RegisterPaperBlock(TkvDXFBlock* ABlock) {
  if (!ABlock) return;
  const int32_t I = GetLayoutIndexByName(ABlock->GetName());
  // A negative index marks a block that is no layout's, and a block already listed is not added
  // twice.
  if (I < 0 || std::find(FPapers.begin(), FPapers.end(), ABlock) != FPapers.end()) return;
  // Index 0 goes to the front, index 1 right behind the first block, and higher ones to the end in
  // order of arrival: blocks arriving as 0, 2, 1 end up as 0, 1, 2. The check for an empty list
  // keeps begin() + 1 within it. ResolveLayouts later matches the order to the layout dictionary.
  if (I == 0)
    FPapers.insert(FPapers.begin(), ABlock);
  else if (I == 1 && !FPapers.empty())
    FPapers.insert(FPapers.begin() + 1, ABlock);
  else
    FPapers.push_back(ABlock);
}

TkvDXFEntity* TdxfReader::PaperBlockOf(TkvDXFEntity* AEntity) {
  // Asked for every object placed: the class record is far cheaper than a cast.
  if (AEntity && AEntity->GetClass().InheritsFrom(TkvDXFBlockRecord::StaticClass()))
    return static_cast<TkvDXFBlockRecord*>(AEntity)->GetBlock();
  return AEntity;
}

void TdxfReader::ForgetModel(TkvDXFEntity* AEntity) {
  // PaperBlockOf reads the entity, so this needs a live object; for one already freed, call
  // ForgetPointers with addresses saved beforehand.
  if (AEntity) ForgetPointers(AEntity, PaperBlockOf(AEntity));
}

void TdxfReader::ForgetPointers(const void* AEntity, const void* ABlock) {
  // Addresses are compared as TkvDXFEntity pointers, the type ForgetModel passes, because a cast
  // to a base class may shift the address. AEntity and ABlock are only compared, as they may
  // already be freed.
  std::erase_if(FPapers, [&](TkvDXFBlock* B) {
    const void* P = static_cast<TkvDXFEntity*>(B);
    return P == AEntity || P == ABlock;
  });
  // With the pointer cleared, ResolveTables looks for an "*ACTIVE" entry in the viewport table
  // instead of handing a freed object to the document.
  if (FActiveVPort && static_cast<const void*>(static_cast<TkvDXFEntity*>(FActiveVPort)) == AEntity)
    FActiveVPort = nullptr;
}
