/*
 * Turns BLOCK and INSERT groups into model blocks and inserts. ReadProperty gathers the groups one
 * at a time into indexed slots such as FTexts, FInts, FFloats and FPoints, and Commit then writes
 * the slots to the model object in FEnt. Both readers may swap FEnt on the way: a block for the
 * one its record already has, an insert for an array insert or a registered entity. Code that runs
 * after a possible swap therefore casts FEnt again instead of keeping an earlier pointer.
 */
#include "readers/cad/dxf/DXFBlocks.h"

#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/entities/Insert.h"
#include "model/entities/MInsert.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFModelCast.h"
#include "readers/cad/dxf/DXFReader.h"

// ---- BLOCK ----

bool TdxfBlock::IsTerminator(TdxfObject* AChild) {
  return dynamic_cast<TdxfEndBlock*>(AChild) != nullptr;
}

// A record without a block leaves FEnt and FAdded as they are, so after a failed lookup by name a
// later owner handle can still find the block.
void TdxfBlock::TakeOver(TkvDXFEntity* ARecord) {
  auto* R = dynamic_cast<TkvDXFBlockRecord*>(ARecord);
  TkvDXFBlock* B = R ? R->GetBlock() : nullptr;
  if (!B || B == FEnt) return;
  SetEnt(B, false);
  FAdded = true;
}

bool TdxfBlock::InBlocksSection() const {
  return dynamic_cast<const TdxfBlocks*>(FOwner) != nullptr;
}

void TdxfBlock::ReadProperty(TdxfReader& AReader) {
  // Taken before the base reads the group, which may change the flag. A 330 inside the reactors
  // bracket is not the owner record.
  const bool InBracket = FReactorsRead;
  TdxfEntity::ReadProperty(AReader);
  // The first of group 2 and group 330 to find a block wins; later groups no longer replace it.
  if (FAdded || !InBlocksSection()) return;
  const int32_t Code = AReader.Code();
  if (Code == 2) {
    TakeOver(AReader.GetBlockRecords(std::string(TrimView(FTexts[1]))));
  } else if (Code == 330 && !InBracket && !FSoftOwnerIDs.empty() && FSoftOwnerIDs.back() != 0) {
    TkvDXFEntity* R = AReader.GetHBlockRecords(FSoftOwnerIDs.back());
    if (dynamic_cast<TkvDXFBlockRecord*>(R)) {
      // Commit takes the block's name from this slot.
      FTexts[1] = R->GetName();
      TakeOver(R);
    }
  }
}

void TdxfBlock::Commit(TdxfReader& AReader) {
  // A BLOCK anywhere else (inside another block, an entity or a table) is read and dropped with
  // its entities: a paper-space block kept inside a block that is freed would outlive it.
  if (!InBlocksSection()) {
    SetEnt(nullptr, false);
    TdxfEntity::Commit(AReader);
    // Its entities are still read, up to its ENDBLK.
    FComplex = true;
    return;
  }
  TdxfEntity::Commit(AReader);
  auto* B = dynamic_cast<TkvDXFBlock*>(FEnt);
  if (!B) return;
  B->SetXrefPath(std::string(TrimView(FTexts[0])));
  // A block continued from its record keeps the record's name when the file gives none.
  const std::string Name(TrimView(FTexts[1]));
  if (!Name.empty() || !FAdded) B->SetName(Name);
  B->SetOffset(FPoints[0]);
  B->SetFlags(FInts[10]);
  AReader.RegisterPaperBlock(B);
}

// ---- INSERT ----

TdxfInsert::TdxfInsert() {
  // Commit passes these three slots on as the X, Y and Z scale, so an insert without scale groups
  // keeps its natural size.
  FFloats[1] = FFloats[2] = FFloats[3] = 1.0;
}

TdxfInsert::~TdxfInsert() = default;

TdxfInsert::TXDataTexts& TdxfInsert::XDataTexts() {
  if (!FXDataTexts) FXDataTexts = std::make_unique<TXDataTexts>();
  return *FXDataTexts;
}

// Returns a shared empty string when no texts were read, so asking does not allocate them.
const std::string& TdxfInsert::GetEntGroup() const {
  static const std::string None;
  return FXDataTexts ? FXDataTexts->EntGroup : None;
}

TkvCADExtendedData& TdxfInsert::ExtData() {
  if (!FExtData) FExtData = std::make_unique<TkvCADExtendedData>();
  return *FExtData;
}

// A point arrives as separate groups: 1010 adds an item of zeros and sets its X, then 1020 and
// 1030 patch the last item. With key 11, 1010 = 5 and 1020 = 7 give the 3D point (5, 7, 0).
void TdxfInsert::ReadXDataPoint(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  const double V = AReader.FloatValue();
  TkvCADExtendedData& D = ExtData();
  // ReadProperty lets only keys 10 to 19 through, so 10 to 15 start 3D points and 16 to 19 start
  // 2D ones.
  const bool Is3D = FCodeValue <= 15;
  if (Code == 1010 || D.GetDataCount() == 0) {
    if (Is3D)
      D.AddPoint(int16_t(FCodeValue), TFPoint{}, 1010);
    else
      D.AddPoint2D(int16_t(FCodeValue), TF2DPoint{}, 1010);
  }
  const int32_t Last = D.GetDataCount() - 1;
  if (D.GetDataType(Last) == edtF2DPoint) {
    TF2DPoint P = D.GetDataPoint2D(Last);
    if (Code == 1030) {
      // A Z makes the point a 3D one.
      D.ChangeType(Last, edtF3DPoint);
      // P was copied out before the type change, so X and Y carry over: (5, 7) followed by a Z of
      // 2 becomes (5, 7, 2).
      D.SetDataPoint(Last, TFPoint{P.X, P.Y, V});
      return;
    }
    (Code == 1010 ? P.X : P.Y) = V;
    D.SetDataPoint2D(Last, P);
    return;
  }
  TFPoint P = D.GetDataPoint(Last);
  (Code == 1010 ? P.X : Code == 1020 ? P.Y : P.Z) = V;
  D.SetDataPoint(Last, P);
}

// Extended data come as a key in a 1070 group and then a value, whose meaning depends on the key's
// range. Values under a key outside the ranges are dropped.
void TdxfInsert::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  const int32_t K = FCodeValue;
  switch (Code) {
  case 1001:
    XDataTexts().AppName = Utf8UpperCase(AReader.StrValue());
    break;
  case 1070: {
    const int32_t V = AReader.IntValue();
    // These keys have values that are 1070 groups too, so the key is cleared after the value. In
    // the sequence 62, 5, 40 the 5 is stored under key 62 and 40 becomes the next key.
    if ((K >= 60 && K <= 69) || (K >= 71 && K <= 74)) {
      ExtData().AddByte(int16_t(K), uint8_t(V), 1070);
      FCodeValue = 0;
    } else if (K == 70) {
      FEntTypeNum = V;
      FCodeValue = 0;
    } else
      FCodeValue = V;
    break;
  }
  case 1000:
  case 1003:
    // Zero is also the state before any key and after a cleared one, so a text that follows no key
    // is taken as the entity group.
    if (K == 0)
      XDataTexts().EntGroup = Utf8UpperCase(AReader.StrValue());
    else if (K == 3)
      XDataTexts().ConstructionStyle = AReader.StrValue();
    else if (K >= 470 && K <= 474)
      ExtData().AddString(int16_t(K), AReader.StrValue(), 1000);
    break;
  case 1071:
    if (K >= 440 && K <= 448) ExtData().AddInt(int16_t(K), AReader.IntValue(), 1071);
    break;
  case 1040:
    if (K >= 120 && K <= 127)
      ExtData().AddSingle(int16_t(K), float(AReader.FloatValue()), 1040);
    else if (K == 130 || K == 131)
      ExtData().AddDouble(int16_t(K), AReader.FloatValue(), 1040);
    break;
  case 1010:
  case 1020:
  case 1030:
    if (K >= 10 && K <= 19) ReadXDataPoint(AReader);
    break;
  case 1005:
  case 1041:
  case 1042:
    break;
  default:
    TdxfEntity::ReadProperty(AReader);
    break;
  }
}

// Replaces the plain insert only if the application name occurs in the file info, the group is SVG
// and at least one item was collected. On each early return the plain insert stays.
void TdxfInsert::MakeRegisteredEntity(TdxfReader& AReader) {
  if (!FXDataTexts || FXDataTexts->AppName.empty() || !FExtData || FExtData->GetDataCount() == 0 ||
      FXDataTexts->EntGroup != "SVG")
    return;
  if (AReader.FileInfo().find(FXDataTexts->AppName) == std::string::npos) return;
  TkvDXFConverter* Conv = AReader.Conv();
  auto* Ins = dynamic_cast<TkvDXFInsert*>(FEnt);
  if (!Conv || !Ins) return;
  TkvDXFEntity* E =
      CreateRegisteredEntity(FXDataTexts->EntGroup, FEntTypeNum, Conv, FExtData.get());
  auto* N = dynamic_cast<TkvDXFInsert*>(E);
  if (!N) {
    if (E) E->Free();
    return;
  }
  // The new entity's own block gives way to the insert's.
  if (TkvDXFBlock* Own = N->GetBlock()) {
    // The record is unlinked and the block removed from its owner before it is freed, so neither
    // keeps a pointer to it.
    N->SetBlockRecord(nullptr);
    if (TkvDXFEntity* O = Own->GetOwner()) O->RemoveEntity(Own);
    Own->Free();
  }
  // This and the next line read from Ins, so they must run before SetEnt replaces it.
  N->AssignEntity(Ins);
  N->SetBlockRecord(Ins->GetBlockRecord());
  SetEnt(N, true);
}

void TdxfInsert::Commit(TdxfReader& AReader) {
  const int32_t Cols = FInts[10], Rows = FInts[11];
  // Both counts must be at least 1 and one of them at least 2: 3 by 1 makes an array, while 1 by 1
  // and 3 by 0 stay plain inserts.
  const bool IsArray = MakesArrays() && ((Cols > 0 && Rows > 1) || (Cols > 1 && Rows > 0));
  if (IsArray && FEnt && !ModelAs<TkvCADMInsert>(FEnt)) {
    auto* M = NewEntity<TkvCADMInsert>();
    M->AssignEntity(FEnt);
    SetEnt(M, true);
    if (TkvDXFConverter* Conv = AReader.Conv()) Conv->DoCreate(M);
  }
  TdxfEntity::Commit(AReader);
  auto* Ins = ModelAs<TkvDXFInsert>(FEnt);
  if (!Ins) return;
  Ins->SetExtrusion(FExtrusion);
  Ins->SetPoint(FPoints[0]);
  Ins->SetScale(TFPoint{FFloats[1], FFloats[2], FFloats[3]});
  Ins->SetAngle(float(FFloats[10]));
  Ins->SetBlockRecord(AReader.GetBlockRecords(std::string(TrimView(FTexts[1]))));
  MakeRegisteredEntity(AReader);
  // Cast again, because MakeRegisteredEntity may have replaced FEnt.
  if (auto* M = ModelAs<TkvCADMInsert>(FEnt)) {
    M->SetNumCols(Cols);
    M->SetNumRows(Rows);
    M->SetColSpacing(FFloats[4]);
    M->SetRowSpacing(FFloats[5]);
  }
}
