// DICTIONARY, DICTIONARYVAR, XRECORD, DBCOLOR, SORTENTSTABLE, SCALE and object context data.
#include "readers/cad/dwg/DWGDictionaries.h"

#include <iterator>
#include <memory>

#include "formats/dwg/DWGDictionaryRecord.h"
#include "foundation/ExtData.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/SortEntsTable.h"
#include "platform/Exception.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

// The named-object dictionary's entries that name the standard dictionaries, in the order of
// StandardHandle.
constexpr const char* StandardDictionaries[] = {"ACAD_LAYOUT",     "ACAD_MLINESTYLE",
                                                "ACAD_IMAGE_DICT", "AcDbVariableDictionary",
                                                "ACAD_COLOR",      "ACAD_MATERIAL"};

uint64_t StandardHandle(const TdwgReader& R, size_t AIndex) {
  switch (AIndex) {
  case 0:
    return R.GetLayoutsDict();
  case 1:
    return R.GetMLStylesDict();
  case 2:
    return R.GetImageDefDict();
  case 3:
    return R.GetVariableDict();
  case 4:
    return R.GetColorsDict();
  default:
    return R.GetMaterialDict();
  }
}

void SetStandardHandle(TdwgReader& R, size_t AIndex, uint64_t AHandle) {
  switch (AIndex) {
  case 0:
    R.SetLayoutsDict(AHandle);
    break;
  case 1:
    R.SetMLStylesDict(AHandle);
    break;
  case 2:
    R.SetImageDefDict(AHandle);
    break;
  case 3:
    R.SetVariableDict(AHandle);
    break;
  case 4:
    R.SetColorsDict(AHandle);
    break;
  default:
    R.SetMaterialDict(AHandle);
  }
}

// Integer group codes whose values are 16-bit and 8-bit; any other integer code is 32-bit.
bool IsXRecordShort(int32_t ACode) {
  return (ACode >= 60 && ACode <= 79) || (ACode >= 170 && ACode <= 179) ||
         (ACode >= 270 && ACode <= 279) || (ACode >= 283 && ACode <= 289) ||
         (ACode >= 370 && ACode <= 389) || (ACode >= 400 && ACode <= 409) ||
         (ACode >= 1060 && ACode <= 1070);
}

bool IsXRecordByte(int32_t ACode) {
  return (ACode >= 280 && ACode <= 282) || (ACode >= 290 && ACode <= 299);
}

// One item of an xrecord: its code, then a value of the code's kind.
void ReadXRecordItem(TdwgBitCursor& C, TdwgStringReader& AStrings, TkvCADExtendedData& D) {
  const int32_t Code = C.ReadRS();
  const auto C16 = int16_t(Code);
  switch (GroupCodeKind(Code)) {
  case gckInteger:
    if (IsXRecordShort(Code))
      D.AddInt16(C16, C.ReadRS(), 1070);
    else if (IsXRecordByte(Code))
      D.AddByte(C16, C.ReadRC(), 1070);
    else
      D.AddInt(C16, C.ReadRL(), 1071);
    break;
  case gckFloat:
    if (Code >= 10 && Code <= 13)
      D.AddPoint(C16, C.Read3RD(), 1010);
    else
      D.AddDouble(C16, C.ReadRD(), 1040);
    break;
  case gckText:
    if (Code == 1004) {
      const uint8_t N = C.ReadRC();
      const std::vector<uint8_t> Bytes = C.ReadBytes(N);
      D.AddBinary(C16, N, Bytes.data(), 1004);
    } else
      D.AddString(C16, AStrings.ReadExtText(), 1000);
    break;
  case gckHandle: {
    const uint32_t Low = uint32_t(C.ReadRL());
    const uint32_t High = uint32_t(C.ReadRL());
    D.AddInt64(C16, int64_t(uint64_t(High) << 32 | Low), 1005);
    break;
  }
  default:
    if (Code >= 310 && Code <= 319) {
      const uint8_t N = C.ReadRC();
      const std::vector<uint8_t> Bytes = C.ReadBytes(N);
      D.AddBinary(C16, N, Bytes.data(), 1004);
    }
    break;
  }
}

} // namespace

// ---- DICTIONARY ----

void TdwgDictionary::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgDictionaryFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribeDictionary(IO, F);
  FSubEnts = F.NumItems;
  FNames = std::move(F.Names);
  const size_t N = FNames.size();
  ReadOwnerHandles(Handles());
  // Each entry takes a handle at least.
  FChildren.reserve(Handles().CheckCount(int64_t(N), 8));
  for (size_t I = 0; I < N; ++I)
    FChildren.push_back(ReadHandle());
  if (!FChildren.empty()) FFirstChildHandle = FChildren.front();
  if (FHandle != 0 && FHandle == FReader->GetNamedObjects())
    for (size_t S = 0; S < std::size(StandardDictionaries); ++S) {
      if (StandardHandle(*FReader, S) != 0) continue;
      for (size_t I = 0; I < N; ++I)
        if (FNames[I] == StandardDictionaries[S]) {
          SetStandardHandle(*FReader, S, FChildren[I]);
          break;
        }
    }
  NameStandard();
}

void TdwgDictionary::NameStandard() {
  TkvDXFEntity* E = FEntity;
  if (!E) return;
  for (size_t S = 0; S < std::size(StandardDictionaries); ++S)
    if (FHandle != 0 && StandardHandle(*FReader, S) == FHandle) {
      E->SetName(StandardDictionaries[S]);
      return;
    }
  if (E->GetName().empty()) E->SetName("DICTIONARY");
}

void TdwgDictionary::ReadChildren() {
  ReadChildrenListed();
}

TdwgObjectPtr TdwgDictionary::CreateByType(int32_t AType, uint64_t AHandle) {
  TdwgObjectPtr O = TdwgObject::CreateByType(AType, AHandle);
  if (!O) return O;
  int32_t I = -1;
  if (IndexOfChild(AHandle, I) && size_t(I) < FNames.size() && O->Entity())
    O->Entity()->SetName(FNames[size_t(I)]);
  if (auto* M = dynamic_cast<TdwgMaterial*>(O.get());
      M && FHandle != 0 && FHandle == FReader->GetMaterialDict())
    M->SetOwnerDictionary(this, FEntity, FHandle);
  return O;
}

void TdwgDictionary::ResolveLinks() {
  TdwgObject::ResolveLinks();
  TkvDXFEntity* E = FEntity;
  if (E && FHandle != FReader->GetLayoutsDict())
    for (size_t I = 0; I < FChildren.size() && I < FNames.size(); ++I) {
      const int32_t J = E->IndexOfHandle(FChildren[I]);
      if (J >= 0)
        if (TkvDXFEntity* Child = E->GetEntity(J)) Child->SetName(FNames[I]);
    }
  NameStandard();
}

TkvDXFEntity* TdwgDictionary::GetOwnerGroup() {
  TkvDXFGroup* Objects = FReader->Conv()->GetSection(csObjects);
  if (FOwnerObject) {
    if (FOwner != FReader->GetNamedObjects()) {
      FExtensionOf = FOwnerObject;
      FOwnerObject = Objects;
    }
    return FOwnerObject;
  }
  if (!FReactors.empty())
    if (TkvDXFEntity* R = FReader->FindObject(nullptr, FReactors.front())) return R;
  return Objects;
}

int32_t TdwgDictionary::AddToOwner(TkvDXFEntity* AGroup) {
  if (!dynamic_cast<TkvDXFTable*>(AGroup)) AGroup = FReader->Conv()->GetSection(csObjects);
  if (!AGroup) return -1;
  const int32_t I = TdwgObject::AddToOwner(AGroup);
  // Its owner may not be in the document yet: the dictionary is, and tells the document.
  if (I >= 0 && FExtensionOf && FEntity) FExtensionOf->SetDictionary(FEntity);
  return I;
}

// ---- DICTIONARYVAR ----

void TdwgDictionaryVar::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  const int32_t Schema = C.ReadRC();
  const std::string Value = Strings().ReadText();
  if (auto* D = dynamic_cast<TkvDXFDictionaryVar*>(FEntity)) {
    D->SetIntVal(Schema);
    D->SetValue(Value);
  }
  ReadOwnerHandles(Handles());
}

// ---- XRECORD ----

void TdwgXRecord::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  const int32_t Size = C.ReadBL();
  auto* X = dynamic_cast<TkvDXFXRecord*>(FEntity);
  TkvCADExtendedData* D = X ? X->GetData() : nullptr;
  if (Size > 0) {
    const uint64_t End = C.GetPosition() + 8 * uint64_t(uint32_t(Size));
    // The items never read past the announced size: one that would ends the list.
    TdwgBitCursor Items = C;
    Items.SetEnd(End);
    TkvCADExtendedData Scratch;
    const uint16_t CodePage = uint16_t(FReader->Conv()->GetCodePage());
    std::unique_ptr<TdwgStringReader> S;
    if (Version() >= acR2007)
      S = std::make_unique<TdwgWideStringReader>(&Items, CodePage);
    else
      S = std::make_unique<TdwgAnsiStringReader>(&Items, CodePage);
    try {
      while (Items.GetPosition() < End)
        ReadXRecordItem(Items, *S, D ? *D : Scratch);
    } catch (const EReadError&) {
    }
    C.SetPosition(End);
  }
  if (Version() >= acR2000) C.ReadBS(); // the cloning flag
  ReadOwnerHandles(Handles());
}

// ---- DBCOLOR ----

void TdwgDbColor::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TkvColorCAD Color{acIndexColor, 256, {}};
  ReadCMC(C, Version(), Strings(), Color);
  if (FEntity) FEntity->SetColorCAD(Color);
  ReadOwnerHandles(Handles());
}

TkvDXFEntity* TdwgDbColor::GetOwnerGroup() {
  return FOwnerObject ? FOwnerObject : FReader->Conv()->GetSection(csObjects);
}

// ---- SORTENTSTABLE ----

void TdwgSortEntsTable::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  auto* T = dynamic_cast<TkvDXFSortEntsTable*>(FEntity);
  const int32_t Count = C.ReadBL();
  const size_t N = C.CheckCount(Count, 8);
  for (size_t I = 0; I < N; ++I) {
    const uint64_t H = ReadHandleRef(C, FHandle);
    if (T) T->GetHandlesNew().Add(int64_t(H));
  }
  ReadOwnerHandles(Handles());
  FObject = ReadHandle();
  const size_t M = Handles().CheckCount(Count, 8);
  for (size_t I = 0; I < M; ++I) {
    const uint64_t H = ReadHandle();
    if (T) T->GetHandlesOld().Add(int64_t(H));
  }
}

void TdwgSortEntsTable::ResolveLinks() {
  TdwgObject::ResolveLinks();
  if (auto* T = dynamic_cast<TkvDXFSortEntsTable*>(FEntity))
    T->SetSortObject(FReader->FindObject(nullptr, FObject));
}

TkvDXFEntity* TdwgSortEntsTable::GetOwnerGroup() {
  return FReader->GetDictionary("SORTENTS");
}

// ---- SCALE ----

void TdwgScale::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  // Two bits: an unused BS, always 0.
  C.ReadBS();
  const std::string Name = Strings().ReadText();
  const double Paper = C.ReadBD();
  const double Drawing = C.ReadBD();
  const bool Unit = C.ReadB();
  if (auto* S = dynamic_cast<TkvDXFScale*>(FEntity)) {
    S->SetDescription(Name);
    S->SetLayoutScale(Paper);
    S->SetModelScale(Drawing);
    S->SetFlags(Unit);
  }
  ReadOwnerHandles(Handles());
}

// ---- object context data ----

void TdwgObjectContextData::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  // From R2007 the handles have their own stream.
  if (Version() < acR2007 && FBitSize > 0) C.SetPosition(FObjectBeginning + uint64_t(FBitSize));
  ReadOwnerHandles(Handles());
  FScale = ReadHandle();
}

void TdwgObjectContextData::ResolveLinks() {
  TdwgObject::ResolveLinks();
  if (auto* D = dynamic_cast<TkvDXFObjectContextData*>(FEntity))
    D->SetScale(
        dynamic_cast<TkvDXFScale*>(FReader->FindObject(&TkvDXFScale::StaticClass(), FScale)));
}
