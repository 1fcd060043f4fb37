// FIELD and FIELDLIST: a field's groups fill its evaluator and code, then its data set and its
// cached value, each a list of typed items.
#include "foundation/ExtData.h"
#include "model/DXFConv.h"
#include "model/entities/Field.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFObjectReaders.h"
#include "readers/cad/dxf/DXFReader.h"

// ---- FIELD ----

TkvCADExtendedData* TdxfField::Target(bool ACacheFirst) const {
  // Chooses the list that takes a value, or nullptr while neither is open. If 93 reopens the data
  // set after 7 has opened the cache, both flags are set: texts of group 1 then go to the data
  // set, and callers passing true still reach the cache.
  auto* F = dynamic_cast<TkvDXFField*>(FEnt);
  if (!F) return nullptr;
  if (FReadCache && (ACacheFirst || !FReadDataSet)) return F->GetCache();
  if (FReadDataSet) return F->GetDataSet();
  return nullptr;
}

void TdxfField::ReadProperty(TdxfReader& AReader) {
  // The base comes first because the cases below use the slots and handles it fills.
  TdxfObject::ReadProperty(AReader);
  auto* F = dynamic_cast<TkvDXFField*>(FEnt);
  if (!F) return;
  const int32_t Code = AReader.Code();
  const auto C16 = int16_t(Code);
  switch (Code) {
  case 1:
    // Before a list is open, group 1 is the evaluator; later the same group is a text item.
    if (TkvCADExtendedData* D = Target(false))
      D->AddString(C16, FTexts[0], 1000);
    else
      F->SetEvaluatorID(FTexts[0]);
    break;
  case 2:
    F->SetFieldCode(std::string(TrimView(FTexts[1])));
    break;
  case 3:
  case 4:
    F->SetOverflowFieldCode(FTexts[size_t(Code - 1)]);
    break;
  case 6:
    if (F->GetDataSet()) F->GetDataSet()->AddString(C16, FTexts[5], 1000);
    break;
  case 7:
    // Group 7 ends the data set and opens the cache for the values that follow.
    FReadCache = true;
    FReadDataSet = false;
    if (F->GetCache()) F->GetCache()->AddString(C16, FTexts[6], 1000);
    break;
  case 9:
  case 301:
    if (F->GetCache()) F->GetCache()->AddString(C16, AReader.UValue(), 1000);
    break;
  case 90:
  case 91:
    if (TkvCADExtendedData* D = Target(true)) D->AddInt(C16, AReader.IntValue(), 1071);
    break;
  case 98:
    if (F->GetCache()) F->GetCache()->AddInt(C16, AReader.IntValue(), 1071);
    break;
  case 92:
    // A new size also discards bytes left from a block that never became complete.
    if (FReadCache || FReadDataSet) {
      FBuffSize = AReader.IntValue();
      FData.clear();
    }
    break;
  case 93:
    // A count of 0 keeps the data set closed.
    FReadDataSet = AReader.IntValue() > 0;
    break;
  case 100:
    FReadFieldObject = AReader.RawValue() == "AcDbField";
    break;
  case 140:
    if (TkvCADExtendedData* D = Target(true)) D->AddDouble(C16, AReader.FloatValue(), 1040);
    break;
  case 310:
    // The bytes gather until the size announced by 92 is complete; nothing is reserved ahead.
    HexToBuffer(AReader.Value(), FData);
    // An item's length is one byte, so the block is cut into pieces of at most 255: 600 bytes
    // become items of 255, 255 and 90. The loop tests at its end, so an empty block still adds one
    // empty item.
    if (int64_t(FData.size()) >= FBuffSize) {
      if (TkvCADExtendedData* D = Target(true)) {
        size_t At = 0;
        do {
          const size_t N = std::min<size_t>(255, FData.size() - At);
          D->AddBinary(C16, uint8_t(N), FData.data() + At, 1004);
          At += N;
        } while (At < FData.size());
      }
      FData = {};
      FBuffSize = 0;
    }
    break;
  case 330:
    // Handles before the AcDbField marker are owners and are cleared; those after it are stored as
    // items, in the list that is open.
    if (FReactorsRead) break; // the field list's dictionary: nothing to keep
    if (!FReadFieldObject)
      FSoftOwnerIDs.clear();
    else if (TkvCADExtendedData* D = Target(true))
      D->AddInt64(C16, int64_t(FSoftOwnerIDs.empty() ? 0 : FSoftOwnerIDs.back()), 1005);
    break;
  default:
    break;
  }
}

void TdxfField::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  auto* F = dynamic_cast<TkvDXFField*>(FEnt);
  if (!F) return;
  F->SetName("FIELD");
  for (uint64_t H : PointerIDs())
    F->ObjectIDs().push_back(int64_t(H));
}

// ---- FIELDLIST ----

void TdxfFieldList::ReadProperty(TdxfReader& AReader) {
  TdxfObject::ReadProperty(AReader);
  // The handles after the set's marker are the fields, not owners.
  if (AReader.Code() == 100 && AReader.RawValue() == "AcDbIdSet") FSoftOwnerIDs.clear();
}

void TdxfFieldList::Commit(TdxfReader& AReader) {
  TdxfObject::Commit(AReader);
  if (!FEnt) return;
  FEnt->SetName("FIELDLIST");
  TkvDXFConverter* Conv = GetConverter();
  // Each field becomes a child entry carrying its handle; the field itself is not looked up here.
  for (uint64_t H : FSoftOwnerIDs)
    FEnt->AddEntity(NewDictionaryEntry(Conv, "FIELD", H));
}
