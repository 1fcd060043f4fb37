// DICTIONARY, DICTIONARYVAR, XRECORD, DBCOLOR, SORTENTSTABLE, SCALE and object context data.
#include "readers/cad/dwg/DWGDictionaries.h"

#include <iterator>
#include <memory>

#include "formats/dwg/DWGDictionaryRecord.h"
#include "formats/dwg/DWGDictionaryVarRecord.h"
#include "formats/dwg/DWGScaleRecord.h"
#include "formats/dwg/DWGXRecordRecord.h"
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

// AIndex is a position in StandardDictionaries. The cases here, those in SetStandardHandle and the
// names in the table must keep the same order, or a dictionary gets another one's handle. The
// default branch serves the last name.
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

// An item of an xrecord into the object's data.
void AddXRecordItem(const TdwgXRecordItem& I, TkvCADExtendedData& D) {
  // The group code decides which field of the item holds its value. The last argument is the DXF
  // extended-data code for that sort of value: 1070 for a 16-bit integer, 1071 for a 32-bit one,
  // 1040 for a real, 1010 for a point, 1000 for text, 1004 for binary data and 1005 for a handle.
  // Bytes share 1070 with the short integers. Items of kind xvNone are dropped.
  switch (XRecordValueOf(I.Code)) {
  case xvByte:
    D.AddByte(I.Code, uint8_t(I.Int), 1070);
    break;
  case xvShort:
    D.AddInt16(I.Code, int16_t(I.Int), 1070);
    break;
  case xvLong:
    D.AddInt(I.Code, I.Int, 1071);
    break;
  case xvReal:
    D.AddDouble(I.Code, I.Real, 1040);
    break;
  case xvPoint:
    D.AddPoint(I.Code, I.Point, 1010);
    break;
  case xvText:
    D.AddString(I.Code, I.Text, 1000);
    break;
  case xvBinary:
    D.AddBinary(I.Code, uint8_t(I.Binary.size()), I.Binary.data(), 1004);
    break;
  case xvHandle:
    D.AddInt64(I.Code, int64_t(I.Handle), 1005);
    break;
  case xvNone:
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
  // The named-object dictionary tells which handles the standard dictionaries have. The test for
  // zero keeps an object without a handle from matching a named-object handle that is not set.
  if (FHandle != 0 && FHandle == FReader->GetNamedObjects())
    for (size_t S = 0; S < std::size(StandardDictionaries); ++S) {
      // A handle that is already known is kept. Among entries of the same name the first one
      // counts.
      if (StandardHandle(*FReader, S) != 0) continue;
      for (size_t I = 0; I < N; ++I)
        if (FNames[I] == StandardDictionaries[S]) {
          SetStandardHandle(*FReader, S, FChildren[I]);
          break;
        }
    }
  NameStandard();
}

// Runs at the end of ReadData and again in ResolveLinks, so that standard handles which became
// known in between still give the entity its name. A standard name replaces the present one; the
// plain "DICTIONARY" is given just to an entity that has no name.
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

// Names the child as soon as it is made, using its position among the child handles. IndexOfChild
// sets that position, and the size test guards the name list.
TdwgObjectPtr TdwgDictionary::CreateByType(int32_t AType, uint64_t AHandle) {
  TdwgObjectPtr O = TdwgObject::CreateByType(AType, AHandle);
  if (!O) return O;
  int32_t I = -1;
  if (IndexOfChild(AHandle, I) && size_t(I) < FNames.size() && O->Entity())
    O->Entity()->SetName(FNames[size_t(I)]);
  // A material learns of its dictionary only when this is the material dictionary itself; the zero
  // test again keeps an unset handle from matching.
  if (auto* M = dynamic_cast<TdwgMaterial*>(O.get());
      M && FHandle != 0 && FHandle == FReader->GetMaterialDict())
    M->SetOwnerDictionary(this, FEntity, FHandle);
  return O;
}

// Repeats the naming for children that now sit in the entity, finding them by handle because their
// positions there need not match those in FNames. The layout dictionary is left out, so its
// children keep the names they have. NameStandard comes last, after the children are named.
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

// A dictionary owned by the named-object dictionary goes under it. With another owner it is an
// extension dictionary: the owner is kept in FExtensionOf, and the dictionary itself goes to the
// objects section. This must run before AddToOwner, which uses FExtensionOf.
TkvDXFEntity* TdwgDictionary::GetOwnerGroup() {
  TkvDXFGroup* Objects = FReader->Conv()->GetSection(csObjects);
  if (FOwnerObject) {
    if (FOwner != FReader->GetNamedObjects()) {
      FExtensionOf = FOwnerObject;
      FOwnerObject = Objects;
    }
    return FOwnerObject;
  }
  // Without an owner object the first reactor takes its place if it can be found, and otherwise
  // the objects section does.
  if (!FReactors.empty())
    if (TkvDXFEntity* R = FReader->FindObject(nullptr, FReactors.front())) return R;
  return Objects;
}

int32_t TdwgDictionary::AddToOwner(TkvDXFEntity* AGroup) {
  // Anything but a table, null included, is replaced by the objects section. Without that section
  // the result is -1 and nothing is added.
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
  TdwgDictionaryVarFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribeDictionaryVar(IO, F);
  // The fields were read into F whether or not the entity has the right class, so the owner
  // handles below are read from the right place in either case.
  if (auto* D = dynamic_cast<TkvDXFDictionaryVar*>(FEntity)) {
    D->SetIntVal(F.Schema);
    D->SetValue(F.Value);
  }
  ReadOwnerHandles(Handles());
}

// ---- XRECORD ----

void TdwgXRecord::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgXRecordFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version());
  DescribeXRecord(IO, F);
  auto* X = dynamic_cast<TkvDXFXRecord*>(FEntity);
  if (TkvCADExtendedData* D = X ? X->GetData() : nullptr; D && !F.Data.empty()) {
    // The items are a packed stream of their own inside the record, so they get their own cursor,
    // and the cursor of the record is not moved by them.
    TdwgBitCursor Items(F.Data);
    const uint16_t CodePage = uint16_t(FReader->Conv()->GetCodePage());
    std::unique_ptr<TdwgStringReader> S;
    // Item texts lie among the items, not in the record's string stream, so a string reader over
    // the same cursor is made: wide characters from R2007 on, the drawing's code page before that.
    if (Version() >= acR2007)
      S = std::make_unique<TdwgWideStringReader>(&Items, CodePage);
    else
      S = std::make_unique<TdwgAnsiStringReader>(&Items, CodePage);
    // Items is passed twice because the handles of the items come from the same bytes as their
    // data.
    TdwgRecordReadIO ItemIO(Items, Items, *S, Version());
    // An item that would run past the data ends the list.
    try {
      // An item is added after it has been read whole, so when the data break off, the earlier
      // items stay and the broken one leaves nothing behind.
      while (Items.GetBitsLeft() > 0) {
        TdwgXRecordItem I;
        DescribeXRecordItem(ItemIO, I);
        AddXRecordItem(I, *D);
      }
    } catch (const EReadError&) {
    }
  }
  ReadOwnerHandles(Handles());
}

// ---- DBCOLOR ----

void TdwgDbColor::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  // The colour starts as index 256, which in DXF means by layer, before ReadCMC reads the stored
  // one.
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
  // One count serves two lists: the first lies in the object's data, the second in the handles
  // after the owner handles and FObject. Each is checked against the stream it comes from.
  const int32_t Count = C.ReadBL();
  const size_t N = C.CheckCount(Count, 8);
  for (size_t I = 0; I < N; ++I) {
    // These references are resolved against the table's own handle. They are read even without an
    // entity, because skipping them would leave the cursor in the wrong place.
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
  // ReadData keeps just the handle; the object is looked up here, when links are resolved, as it
  // may come later in the file than this table.
  if (auto* T = dynamic_cast<TkvDXFSortEntsTable*>(FEntity))
    T->SetSortObject(FReader->FindObject(nullptr, FObject));
}

TkvDXFEntity* TdwgSortEntsTable::GetOwnerGroup() {
  return FReader->GetDictionary("SORTENTS");
}

// ---- SCALE ----

void TdwgScale::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgScaleFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribeScale(IO, F);
  // The two sides of the ratio go to separate fields: a scale of 1:50 has 1 paper unit, stored as
  // the layout scale, and 50 drawing units, stored as the model scale.
  if (auto* S = dynamic_cast<TkvDXFScale*>(FEntity)) {
    S->SetDescription(F.Name);
    S->SetLayoutScale(F.PaperUnits);
    S->SetModelScale(F.DrawingUnits);
    S->SetFlags(F.UnitScale);
  }
  ReadOwnerHandles(Handles());
}

// ---- object context data ----

void TdwgObjectContextData::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  // From R2007 the handles have their own stream.
  if (Version() < acR2007 && FBitSize > 0) C.SetPosition(FObjectBeginning + uint64_t(FBitSize));
  ReadOwnerHandles(Handles());
  // The scale is the first handle after the owner handles, so it must be read right after them.
  FScale = ReadHandle();
}

void TdwgObjectContextData::ResolveLinks() {
  TdwgObject::ResolveLinks();
  // A handle that leads to nothing, or to an object that is not a scale, sets a null scale.
  if (auto* D = dynamic_cast<TkvDXFObjectContextData*>(FEntity))
    D->SetScale(
        dynamic_cast<TkvDXFScale*>(FReader->FindObject(&TkvDXFScale::StaticClass(), FScale)));
}
