// Reading one record on demand: its header for each version, the cursors of its data, strings
// and handles, its extended data, and the placing of its model object in the document.
#include "readers/cad/dwg/DWGObject.h"

#include <algorithm>

#include "formats/dwg/DWGExtendedDataRecord.h"
#include "formats/dwg/DWGHandleStreamRecord.h"
#include "formats/dwg/DWGObjectCommonRecord.h"
#include "formats/dwg/DWGObjectFrameRecord.h"
#include "formats/dwg/DWGTableEntryRecord.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/ExtData.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFEntity.h"
#include "model/DXFTableItems.h"
#include "model/entities/Polyline.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGClassNames.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

void TkvExtendedDataList::Add(std::unique_ptr<TkvCADExtendedData> AData) {
  FItems.push_back(std::move(AData));
}

struct TdwgObject::TRecordHead {
  std::span<const uint8_t> Record; // from the record's data start (after the MS) to its end
  TdwgBitCursor Cursor;            // after the type (and the R2007 string size)
  int32_t Type = 0;
  TdwgBitCursor Strings; // R2007 and later
  uint64_t HandlesStart = 0;
  uint64_t DataEnd = 0;
};

TdwgObject::TdwgObject(TdwgReader* AReader) : FReader(AReader) {}

TdwgObject::~TdwgObject() = default;

TkvDWGVersion TdwgObject::Version() const {
  return FReader->GetVersion();
}

// ---- extended data ----

bool TdwgObject::ApplyExtData(TkvCADExtendedData& AData, uint64_t AAppHandle) {
  if (AAppHandle == 0 || AAppHandle != FReader->GetAnnotativeAppID()) return false;
  ReadAnnotativeData(AData);
  return true;
}

void TdwgObject::ReadAnnotativeData(TkvCADExtendedData& AData) {
  FAnnotativeFlags = 0;
  for (int32_t I = 1; I < AData.GetDataCount(); ++I)
    if (AData.GetDataCode(I) == 1070)
      FAnnotativeFlags =
          int32_t(uint32_t(FAnnotativeFlags) << 16 | uint16_t(AData.GetDataInt16(I)));
}

bool TdwgObject::AcceptsExtData(uint64_t AAppHandle) {
  return AAppHandle != 0 && AAppHandle == FReader->GetAnnotativeAppID();
}

std::unique_ptr<TdwgStringReader> TdwgObject::CreateStringReader(TdwgBitCursor& ACursor,
                                                                 TkvDWGVersion AVersion) {
  const uint16_t CodePage = uint16_t(FReader->Conv()->GetCodePage());
  if (AVersion >= acR2007) return std::make_unique<TdwgWideStringReaderParse>(&FStrs, CodePage);
  return std::make_unique<TdwgAnsiStringReaderParse>(&ACursor, CodePage);
}

TkvExtendedDataList& TdwgObject::GetExtDataList() {
  if (!FEEDataList) FEEDataList = std::make_unique<TkvExtendedDataList>();
  return *FEEDataList;
}

TkvExtendedDataList* TdwgObject::ReadExtData(TdwgBitCursor& ACursor) {
  TdwgRecordReadIO IO(ACursor, ACursor, Strings(), Version());
  for (;;) {
    TdwgEEDHeadFields F;
    DescribeEEDHead(IO, F);
    if (F.Size == 0) break;
    const uint64_t App = ResolveHandleRef(F.Application, FHandle);
    const uint64_t End = ACursor.GetPosition() + 8 * uint64_t(uint16_t(F.Size));
    if (End > ACursor.GetEnd()) ACursor.SetPosition(End); // raises: the block passes the record
    if (AcceptsExtData(App))
      if (TkvCADExtendedData* D = ReadExtDataItem(ACursor, End, App)) ApplyExtData(*D, App);
    ACursor.SetPosition(End);
  }
  return FEEDataList.get();
}

namespace {

void KeepEEDItem(TkvCADExtendedData& AData, const TdwgEEDItemFields& F) {
  const int16_t G = int16_t(1000 + F.Code);
  switch (EEDKindOf(F.Code)) {
  case TdwgEEDKind::Text:
    AData.AddString(G, F.Text, G);
    break;
  case TdwgEEDKind::Brace:
    AData.AddByte(G, uint8_t(F.Int), G);
    break;
  case TdwgEEDKind::Handle: {
    uint64_t V = 0;
    for (const uint8_t B : F.Bytes)
      V = V << 8 | B;
    AData.AddInt64(G, int64_t(V), G);
    break;
  }
  case TdwgEEDKind::Binary:
    AData.AddBinary(G, uint8_t(F.Int), F.Bytes.data(), G);
    break;
  case TdwgEEDKind::Point:
    AData.AddPoint(G, F.Point, G);
    break;
  case TdwgEEDKind::Real:
    AData.AddDouble(G, F.Real, G);
    break;
  case TdwgEEDKind::Int16:
    AData.AddInt16(G, int16_t(F.Int), G);
    break;
  case TdwgEEDKind::Int32:
    AData.AddInt(G, F.Int, G);
    break;
  case TdwgEEDKind::None:
    break;
  }
}

} // namespace

TkvCADExtendedData* TdwgObject::ReadExtDataItem(TdwgBitCursor& ACursor, uint64_t AEnd,
                                                uint64_t AAppHandle) {
  auto D = std::make_unique<TkvCADExtendedData>();
  D->AddInt64(1001, int64_t(AAppHandle), 1001);
  // The block's items never read past the block.
  TdwgBitCursor C = ACursor;
  C.SetEnd(AEnd);
  auto Keep = [&] {
    if (D->GetDataCount() <= 1) return static_cast<TkvCADExtendedData*>(nullptr);
    TkvCADExtendedData* Kept = D.get();
    GetExtDataList().Add(std::move(D));
    return Kept;
  };
  TdwgRecordReadIO IO(C, C, *FReader->CreateEEDStringReader(C), Version());
  try {
    while (C.GetPosition() < AEnd) {
      TdwgEEDItemFields F;
      DescribeEEDItem(IO, F);
      KeepEEDItem(*D, F);
    }
  } catch (...) {
    Keep();
    throw;
  }
  return Keep();
}

// ---- common data ----

void TdwgObject::ReadRecordHead() {
  TdwgObjectHeadFields F;
  TdwgRecordReadIO IO(FData, FData, Strings(), Version());
  DescribeObjectHead(IO, F);
  if (IO.From(acR2000) && IO.Until(acR2004)) {
    SetBitSize(F.BitSize);
    StartHandlesAt(F.BitSize);
  }
}

void TdwgObject::ReadObjectCommon(TdwgBitCursor& ACursor) {
  TdwgObjectCommonFields F;
  TdwgRecordReadIO IO(ACursor, ACursor, Strings(), Version());
  DescribeObjectCommon(IO, F);
  if (IO.Until(acR14)) StartHandlesAt(F.BitSize);
  FReactorsCount = F.ReactorsCount;
  if (IO.From(acR2004)) FXDicHandlePresent = !F.NoXDictionary;
}

void TdwgObject::ReadTableItemCommon(TdwgBitCursor& ACursor, int32_t& AFlags, std::string& AName) {
  ReadObjectCommon(ACursor);
  TdwgTableEntryFields F;
  TdwgRecordReadIO IO(ACursor, *FPHnds, *FStringReader, Version(), true);
  DescribeTableEntry(IO, F);
  AName = std::move(F.Name);
  AFlags = uint16_t(F.Flags);
}

uint64_t TdwgObject::ReadHandle() {
  return ReadHandleRef(*FPHnds, FHandle);
}

uint64_t TdwgObject::ReadHandleCode(uint8_t& ACode) {
  return ReadHandleRefCode(*FPHnds, FHandle, ACode);
}

void TdwgObject::ReadOwnerHandles(TdwgBitCursor& ACursor) {
  TdwgObjectHandleFields F;
  F.ReactorsCount = FReactorsCount;
  F.NoXDictionary = !FXDicHandlePresent;
  TdwgRecordReadIO IO(ACursor, ACursor, Strings(), Version());
  DescribeObjectHandles(IO, F);
  FOwner = ResolveHandleRef(F.Owner, FHandle);
  KeepReactorHandles(F);
}

void TdwgObject::KeepReactorHandles(const TdwgObjectHandleFields& F) {
  const bool Counted = Version() >= acR2004;
  for (const TkvDWGHandle& R : F.Reactors)
    if (Counted || R.Code == 4) FReactors.push_back(ResolveHandleRef(R, FHandle));
  if (!Counted || !F.NoXDictionary) FXDict = ResolveHandleRef(F.XDictionary, FHandle);
}

void TdwgObject::ReadChildHandles(TdwgBitCursor& ACursor, int32_t AFlags) {
  if (Version() < acR2004) {
    if (AFlags & (4 | 8)) return;
    FFirstChildHandle = ReadHandleRef(ACursor, FHandle);
    FLastChildHandle = ReadHandleRef(ACursor, FHandle);
    return;
  }
  if (FSubEnts <= 0) return;
  const size_t N = ACursor.CheckCount(FSubEnts, 8);
  FChildren.reserve(N);
  for (size_t I = 0; I < N; ++I)
    FChildren.push_back(ReadHandleRef(ACursor, FHandle));
  FFirstChildHandle = FChildren.front();
}

void TdwgObject::SetLineWeightIndex(int32_t AIndex) {
  FLineWeight = DWGIndexToLineWeight(AIndex);
}

double TdwgObject::HundredthsToMillimetres(double AValue) {
  return ::HundredthsToMillimetres(AValue);
}

// ---- owned objects ----

bool TdwgObject::IndexOfChild(uint64_t AHandle, int32_t& AIndex) const {
  const auto It = std::find(FChildren.begin(), FChildren.end(), AHandle);
  AIndex = It == FChildren.end() ? -1 : int32_t(It - FChildren.begin());
  return AIndex >= 0;
}

uint64_t TdwgObject::GetChildHandle(int32_t AIndex) const {
  return FChildren[size_t(AIndex)];
}

int32_t TdwgObject::GetChildCount() const {
  return int32_t(FChildren.size());
}

TkvDXFEntity* TdwgObject::GetOwnerGroup() {
  return FOwnerObject;
}

void TdwgObject::ResolveOwner() {
  FOwnerObject = FReader->FindObject(nullptr, FOwner);
}

void TdwgObject::ResolveLinks() {
  ResolveOwner();
  std::erase(FReactors, FOwner);
  ReadChildren();
}

void TdwgObject::ReadChildren() {
  if (Version() < acR2004)
    ReadChildrenLinked();
  else
    ReadChildrenListed();
}

void TdwgObject::ReadChildrenListed() {
  for (int32_t I = 0; I < GetChildCount(); ++I) {
    if (FReader->CheckStop()) break;
    ReadChildByHandle(GetChildHandle(I));
  }
}

void TdwgObject::ReadChildrenLinked() {
  uint64_t H = FFirstChildHandle;
  if (H == 0) return;
  TkvObjectsMap& Map = FReader->ObjectMap();
  // Each element is tried once in a walk, so that a chain pointing back ends.
  const uint32_t Walk = FReader->NewWalk();
  while (H != 0 && !FReader->CheckStop()) {
    const int32_t I = Map.IndexOfHandle(H);
    if (I < 0) break;
    bool Read = false;
    if (!Map.GetMapElement(I).Obj && FReader->Visit(I, Walk)) {
      TdwgReader::TReadDepth Depth(*FReader);
      if (!Depth.TooDeep()) {
        const TdwgMapElementList E = Map.GetMapElement(I);
        if (TdwgObjectPtr C = ReadRecord(E.Location, I, E.Handle)) {
          H = C->FSibling;
          Place(*C, I);
          Read = true;
        } else
          Map.ClearObject(I);
      }
    }
    if (Read) continue;
    H = 0;
    for (int32_t J = I + 1; J <= Map.Count(); ++J)
      if (!Map.GetMapElement(J).Obj && !FReader->Visited(J, Walk)) {
        H = Map.GetMapElement(J).Handle;
        break;
      }
  }
}

TkvDXFEntity* TdwgObject::ReadChildByHandle(uint64_t AHandle) {
  if (AHandle == 0) return nullptr;
  const int32_t I = FReader->ObjectMap().IndexOfHandle(AHandle);
  return I < 0 ? nullptr : ReadChildByIndex(I);
}

TkvDXFEntity* TdwgObject::ReadChildByIndex(int32_t AMapIndex) {
  TkvObjectsMap& Map = FReader->ObjectMap();
  if (AMapIndex < 0 || AMapIndex > Map.Count()) return nullptr;
  const TdwgMapElementList E = Map.GetMapElement(AMapIndex);
  // A record read and dropped is not read again.
  if (E.Obj || Map.GetObjectLoaded(AMapIndex)) return E.Obj;
  // Hostile nesting must not exhaust the stack: a record past the depth stays unread here (the
  // walk of the map reads it later).
  TdwgReader::TReadDepth Depth(*FReader);
  if (Depth.TooDeep()) return nullptr;
  TdwgObjectPtr C = ReadRecord(E.Location, AMapIndex, E.Handle);
  if (!C) {
    Map.ClearObject(AMapIndex);
    return nullptr;
  }
  return Place(*C, AMapIndex);
}

namespace {

struct THeld {
  uint64_t Handle;
  TkvDXFEntity* Object;
};

// The model objects inside AEntity (its children, theirs ...), which go with it when it is freed.
void CollectHeld(TkvDXFEntity* AEntity, std::vector<THeld>& AHeld) {
  // Packed vertices have no objects (asking for them would make them).
  if (auto* P = EntityCast<TkvDXFPolyline>(AEntity); P && P->HasPackedVertices()) return;
  for (int32_t I = 0, N = AEntity->GetCount(); I < N; ++I)
    if (TkvDXFEntity* C = AEntity->GetEntity(I)) {
      if (const uint64_t H = C->GetHandle()) AHeld.push_back({H, C});
      CollectHeld(C, AHeld);
    }
}

// A dictionary and the objects section take every object but an end-of-sequence mark
// (TkvDXFGroup::InsertEntity), so nothing can be freed by the add. Their objects are the big
// ones to walk: a layout holds a whole block's entities, its dictionaries hold the layouts.
bool TakesEveryObject(const TkvDXFEntity* AGroup, const TkvDXFEntity* AEntity) {
  const auto& C = AGroup->GetClass();
  return (&C == &TkvDXFDictionary::StaticClass() || &C == &TkvDXFSectionObjects::StaticClass()) &&
         AEntity->GetEntType() != ceSeqEnd;
}

// A table of counted entries (line types, layers, styles) frees only its entries and named
// children, and a table becomes one when it gets its section, after the entries it lists are
// read: no other object goes into a symbol table.
bool StrayInTable(const TkvDXFEntity* AGroup, const TkvDXFEntity* AEntity) {
  const auto& C = AGroup->GetClass();
  if (&C != &TkvDXFTable::StaticClass() && &C != &TkvDXFBlockRecords::StaticClass()) return false;
  return !dynamic_cast<const TkvDXFOwneredItem*>(AEntity) &&
         !dynamic_cast<const TkvDXFBlockRecord*>(AEntity) && !AEntity->GetNamedItem();
}

// A block record adds what it is given to its block, as an entity, and a block frees only what it
// draws: a record whose owner handle names another record is not placed there.
bool RecordInRecord(const TkvDXFEntity* AGroup, const TkvDXFEntity* AEntity) {
  return dynamic_cast<const TkvDXFBlockRecord*>(AGroup) &&
         dynamic_cast<const TkvDXFBlockRecord*>(AEntity);
}

// One list for every Place on the thread, used as a stack: a layout or dictionary holds a whole
// block's entities, and a list of its own per Place would be made and touched anew each time.
std::vector<THeld>& PlaceHeldStack() {
  thread_local std::vector<THeld> S;
  return S;
}

} // namespace

void TdwgObject::Drop(TdwgObject& AChild, int32_t AMapIndex) {
  TkvDXFEntity* E = AChild.FEntity;
  AChild.FEntity = nullptr;
  if (!E) return;
  TkvObjectsMap& Map = FReader->ObjectMap();
  if (AMapIndex >= 0 && AMapIndex <= Map.Count() && Map.GetMapElement(AMapIndex).Obj == E)
    Map.ClearObject(AMapIndex);
  // Objects read meanwhile may hold it: it stays alive until the load ends. A block record and
  // its block go together, through the block.
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(E);
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  // The document's model and paper blocks stay: the reader gives them their layouts later, or
  // frees them itself.
  if (B && B->GetBlockRecord() == R && (B == FReader->ModelBlock() || B == FReader->PaperBlock()))
    return;
  FReader->Conv()->DeferFree(B && !B->GetOwner() && B->GetBlockRecord() == R ? B : E);
}

TkvDXFEntity* TdwgObject::Place(TdwgObject& AChild, int32_t AMapIndex, bool AR14Walk) {
  try {
    AChild.ResolveLinks();
  } catch (...) {
    Drop(AChild, AMapIndex);
    throw;
  }
  TkvDXFEntity* Group = AChild.GetOwnerGroup();
  if (AR14Walk && Group && Group != FReader->ModelBlock() && Group != FReader->PaperBlock() &&
      AChild.IsDiscardable())
    Group = nullptr;
  TkvDXFEntity* E = AChild.FEntity;
  // Owners that refer to each other: the object that would close the circle is not added.
  for (TkvDXFEntity* G = Group; G && E; G = G->GetOwner())
    if (G == E) Group = nullptr;
  if (Group && E && (StrayInTable(Group, E) || RecordInRecord(Group, E))) Group = nullptr;
  if (!Group || !E) {
    Drop(AChild, AMapIndex);
    return nullptr;
  }
  // A group that refuses an object frees it with what it holds: no map element may keep them.
  std::vector<THeld>& Held = PlaceHeldStack();
  const size_t Base = Held.size();
  struct TPop {
    std::vector<THeld>& S;
    size_t Size;
    ~TPop() { S.resize(Size); }
  } Pop{Held, Base};
  if (!TakesEveryObject(Group, E)) CollectHeld(E, Held);
  if (AChild.AddToOwner(Group) >= 0) return E;
  if (AChild.FEntity) {
    Drop(AChild, AMapIndex);
    return nullptr;
  }
  TkvObjectsMap& Map = FReader->ObjectMap();
  Map.ClearObject(AMapIndex);
  // Reads nested in AddToOwner popped what they pushed: the list ends with this object's.
  for (size_t K = Base; K < Held.size(); ++K) {
    const THeld H = Held[K];
    const int32_t I = Map.IndexOfHandle(H.Handle);
    if (I >= 0 && Map.GetMapElement(I).Obj == H.Object) Map.ClearObject(I);
  }
  return nullptr;
}

int32_t TdwgObject::AddToOwner(TkvDXFEntity* AGroup) {
  TkvDXFEntity* E = FEntity;
  const int32_t I = AGroup->AddEntity(TkvEntityPtr<>(E));
  if (I < 0) FEntity = nullptr; // the group freed it
  return I;
}

// ---- the record ----

bool TdwgObject::LocateRecord(int64_t ALocation, TRecordHead& AHead) const {
  const std::span<const uint8_t> Src = FReader->Source();
  if (ALocation < 0 || uint64_t(ALocation) >= Src.size()) return false;
  const TkvDWGVersion V = Version();
  try {
    TdwgBitCursor M(Src.subspan(size_t(ALocation)));
    TdwgAnsiStringReader NoTexts(&M, 0);
    TdwgObjectSizeFields Frame;
    {
      TdwgRecordReadIO In(M, M, NoTexts, V);
      DescribeObjectSize(In, Frame);
    }
    const uint64_t Size = Frame.Size;
    const uint64_t Start = uint64_t(ALocation) + M.GetPosition() / 8;
    if (Size > Src.size() - Start) return false;
    AHead.Record = Src.subspan(size_t(Start), size_t(Size));
    AHead.DataEnd = Size * 8;
    TdwgBitCursor& C = AHead.Cursor;
    C = TdwgBitCursor(AHead.Record);
    if (V >= acR2010) {
      // The size counts from the end of the handle-stream size word: the handles end that many
      // bytes after it, the strings end where the handles start.
      const uint64_t HandleBits = C.ReadUMC();
      const uint64_t After = C.GetPosition();
      if (HandleBits > Size * 8 || Size > Src.size() - Start - After / 8) return false;
      AHead.Record = Src.subspan(size_t(Start), size_t(Size + After / 8));
      AHead.DataEnd = After + Size * 8;
      C = TdwgBitCursor(AHead.Record, After);
      const uint64_t P = Size * 8 - HandleBits;
      TdwgStringStream S = LocateStringStreamAt(C, After, P);
      AHead.Strings = S.Strings;
      AHead.HandlesStart = After + P;
      AHead.Type = C.ReadOT();
      return true;
    }
    TdwgObjectTypeFields T;
    {
      TdwgRecordReadIO In(C, C, NoTexts, V);
      DescribeObjectType(In, T);
    }
    AHead.Type = T.Type;
    if (V == acR2007) {
      TdwgStringStream S = LocateStringStream(C, 0);
      if (S.Handles > Size * 8) return false;
      AHead.Strings = S.Strings;
      AHead.HandlesStart = S.Handles;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

int32_t TdwgObject::ResolveProxyType(int32_t AType, const TRecordHead& AHead) const {
  TdwgBitCursor C = AHead.Strings;
  TdwgWideStringReader S(&C, 0);
  try {
    S.ReadText();
    std::string Name = S.ReadText();
    for (char& Ch : Name)
      if (Ch >= 'a' && Ch <= 'z') Ch = char(Ch - 'a' + 'A');
    const auto& Classes = FReader->AcDbClasses();
    if (const auto It = Classes.find(Name); It != Classes.end()) return It->second;
  } catch (const Exception&) {
  }
  return AType;
}

// Data a reader leaves unread, or a writer left behind its fields, must not shift the handles.
void TdwgObject::StartHandlesAt(uint64_t ABits) {
  if (Version() >= acR2007 || ABits < FData.GetPosition() || ABits > FRecord.size() * 8) return;
  FHnds = TdwgBitCursor(FRecord, ABits);
  FPHnds = &FHnds;
}

void TdwgObject::PrepareCursors(TdwgObject& AObject, const TRecordHead& AHead) {
  const TkvDWGVersion V = Version();
  AObject.FRecord = AHead.Record;
  AObject.FData = AHead.Cursor;
  if (V >= acR2007) {
    AObject.FStrs = AHead.Strings;
    AObject.FStrsStart = AHead.Strings.GetPosition();
    AObject.FHndsStart = AHead.HandlesStart;
    if (V >= acR2010) AObject.FIdsStart = AHead.HandlesStart;
    AObject.FDataEnd = AHead.DataEnd;
    AObject.FHnds = TdwgBitCursor(AHead.Record, AHead.HandlesStart);
    // The data never run into the handles.
    AObject.FData.SetEnd(AHead.HandlesStart);
    AObject.FPHnds = &AObject.FHnds;
  } else
    AObject.FPHnds = &AObject.FData;
}

TdwgObjectPtr TdwgObject::ReadRecord(int64_t ALocation, int32_t AMapIndex, uint64_t AHandle) {
  TRecordHead Head;
  if (!LocateRecord(ALocation, Head)) return nullptr;
  const TkvDWGVersion V = Version();
  int32_t Type = Head.Type;
  if (V == acR2007 && (Type == dtClassEntityItem || Type == dtClassObjectItem))
    Type = ResolveProxyType(Type, Head);
  TdwgObjectPtr O = CreateByType(Type, AHandle);
  if (!O) return nullptr;
  FReader->RecordRead();
  FReader->Progress(psRunning);
  FReader->ObjectMap().SetObject(AMapIndex, O->FEntity);
  try {
    PrepareCursors(*O, Head);
    O->FStringReader = O->CreateStringReader(O->FData, V);
    O->SetObjectBeginning(0);
    O->ReadRecordHead();
    O->FEntity->SetHandle(AHandle);
    O->ReadExtData(O->FData);
  } catch (const Exception&) {
    FReader->RememberObjectError(std::current_exception(), AHandle);
    Drop(*O, AMapIndex);
    return nullptr;
  } catch (...) {
    Drop(*O, AMapIndex);
    throw;
  }
  if (!SafeReadData(*O, O->FData)) {
    Drop(*O, AMapIndex);
    return nullptr;
  }
  return O;
}

bool TdwgObject::ReadRecordInto(int64_t ALocation, TdwgObject& AObject, int32_t AMapIndex) {
  TRecordHead Head;
  if (!AObject.FEntity || !LocateRecord(ALocation, Head)) return false;
  const TkvDWGVersion V = Version();
  FReader->ObjectMap().SetObject(AMapIndex, AObject.FEntity);
  try {
    PrepareCursors(AObject, Head);
    AObject.FStringReader = AObject.CreateStringReader(AObject.FData, V);
    AObject.SetObjectBeginning(0);
    AObject.ReadRecordHead();
    AObject.FEntity->SetHandle(AObject.FHandle);
    AObject.ReadExtData(AObject.FData);
  } catch (const Exception&) {
    FReader->RememberObjectError(std::current_exception(), AObject.FHandle);
    FReader->ObjectMap().ClearObject(AMapIndex);
    return false;
  }
  if (SafeReadData(AObject, AObject.FData)) return true;
  FReader->ObjectMap().ClearObject(AMapIndex);
  return false;
}

bool TdwgObject::SafeReadData(TdwgObject& AObject, TdwgBitCursor& ACursor) {
  try {
    AObject.ReadData(ACursor);
  } catch (const Exception&) {
    FReader->RememberObjectError(std::current_exception(), AObject.FHandle);
    return false;
  }
  return AObject.FCorrectData;
}

namespace {

// A model object nothing holds; a block record goes with its block.
void FreeModel(TkvDXFEntity* AEntity) {
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(AEntity);
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  if (B && !B->GetOwner() && B->GetBlockRecord() == R)
    B->Free();
  else
    AEntity->Free();
}

} // namespace

void TdwgObject::ReplaceModel(TdwgObject& AObject, TkvDXFEntity* AEntity) {
  TkvDXFEntity* Old = AObject.FEntity;
  if (Old == AEntity) return;
  AObject.FEntity = AEntity;
  TkvObjectsMap& Map = FReader->ObjectMap();
  const int32_t I = Map.IndexOfHandle(AObject.FHandle);
  if (I >= 0 && Map.GetMapElement(I).Obj == Old) Map.SetObject(I, AEntity);
  // Made for this record only and held by nothing else yet.
  if (Old) FreeModel(Old);
}

TdwgObjectPtr TdwgObject::CreateByType(int32_t AType, uint64_t AHandle) {
  // No DWG record has these numbers: images come only through their class numbers.
  if (AType == dtImage || AType == dtImageDef) return nullptr;
  if (AType >= dtFirstClass) AType = FReader->ClassTypeOf(AType);
  if (AType == dtClassEntityItem) AType = DWGProxyEntityType;
  if (AType < 0 || AType > DWGLastObjectType) return nullptr;
  const TdwgTypeRow& Row = FReader->TypeRow(AType);
  if (!Row.Reader || !Row.Model) return nullptr;
  TdwgObjectPtr O = Row.Reader(FReader);
  O->FEntity = Row.Model->Create();
  O->FHandle = AHandle;
  FReader->Conv()->DoCreate(O->FEntity);
  return O;
}

// ---- the walk of the whole map ----

uint64_t TdwgDataBase::GetChildHandle(int32_t AIndex) const {
  return FReader->ObjectMap().GetMapElement(AIndex).Handle;
}

int32_t TdwgDataBase::GetChildCount() const {
  return FReader->ObjectMap().Count() + 1;
}

void TdwgDataBase::ReadChildren() {
  TkvObjectsMap& Map = FReader->ObjectMap();
  const bool R14 = Version() <= acR14;
  for (int32_t I = 0; I <= Map.Count(); ++I) {
    if (FReader->CheckStop()) break;
    const TdwgMapElementList E = Map.GetMapElement(I);
    if (E.Obj || Map.GetObjectLoaded(I)) continue;
    TdwgObjectPtr C = ReadRecord(E.Location, I, E.Handle);
    if (!C) {
      Map.ClearObject(I);
      continue;
    }
    Place(*C, I, R14);
  }
}
