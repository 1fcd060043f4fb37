// Block references and multilines: INSERT, MINSERT, MLINE and MLINESTYLE records.
#include "readers/cad/dwg/DWGInserts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/dwg/DWGMLineRecord.h"
#include "formats/dwg/DWGMLineStyleRecord.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "readers/cad/dwg/DWG12Reader.h"
#include "readers/cad/dwg/DWGBits.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

constexpr double InsertRadToDeg = 180.0 / std::numbers::pi;

} // namespace

// ---- owned sequences ----

void TdwgComplexEntity::ReadChildrenLinked() {
  // Unlike the base walk, this one never moves on to the next unread map element, which may belong
  // to another owner: a missing, visited or too deeply nested element ends the sequence.
  uint64_t H = FFirstChildHandle;
  TkvObjectsMap& Map = FReader->ObjectMap();
  const uint32_t Walk = FReader->NewWalk();
  while (H != 0 && !FReader->CheckStop()) {
    const int32_t I = Map.IndexOfHandle(H);
    if (I < 0 || !FReader->Visit(I, Walk)) break;
    // Next stays 0 for an element that is already loaded or cannot be read, because the sibling
    // handle is known only from the reader object made here; the walk then ends after it.
    uint64_t Next = 0;
    if (!Map.GetMapElement(I).Obj && !Map.GetObjectLoaded(I)) {
      TdwgReader::TReadDepth Depth(*FReader);
      if (Depth.TooDeep()) break;
      const TdwgMapElementList E = Map.GetMapElement(I);
      if (TdwgObjectPtr C = ReadRecord(E.Location, I, E.Handle)) {
        Next = C->GetSibling();
        Place(*C, I);
      } else
        Map.ClearObject(I);
    }
    // Compared after the element was handled, so the last one is still read: a single attribute,
    // with equal first and last handles, is read once.
    if (H == FLastChildHandle) break;
    H = Next;
  }
}

// ---- INSERT, MINSERT ----

void TdwgInsert::ReadEntityData(TdwgBitCursor& C) {
  TdwgInsertFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeInsert(IO, F);
  ApplyInsertFields(F);
}

// INSERT and MINSERT share this. The attribute flag and count are set before the model check, so
// that ReadData reads the same handles whatever model object the record has.
void TdwgInsert::ApplyInsertFields(TdwgInsertFields& F) {
  // Flags of 2 and above mean one factor for the three axes: X = 2.5 makes Y and Z 2.5 as well.
  if (F.ScaleFlags >= 2) F.Scale.Y = F.Scale.Z = F.Scale.X;
  FComplex = F.HasAttribs;
  // From R2004 ReadChildHandles reads a counted list and needs this number; earlier records give
  // only the first and last handle.
  if (FComplex && Version() >= acR2004) FSubEnts = F.OwnedCount;
  auto* I = dynamic_cast<TkvDXFInsert*>(FEntity);
  if (!I) return;
  I->SetPoint(F.Insertion);
  I->SetScale(F.Scale);
  I->SetAngle(F.Rotation * InsertRadToDeg);
  I->SetExtrusion(F.Extrusion);
}

void TdwgInsert::ReadData(TdwgBitCursor& C) {
  TdwgEntity::ReadData(C);
  // SafeReadData reports a record marked incorrect as failed and it is dropped, so its own handles
  // are not needed.
  if (!FCorrectData) return;
  FBlockRecord = ReadHandle();
  // With flags 0 an older record reads its first and last child handles; bit 4 or 8 would skip
  // them.
  if (FComplex) ReadChildHandles(Handles(), 0);
}

// ReadData keeps the block header only as a handle. Place calls this once the record is read, and
// the handle is turned into an object here.
void TdwgInsert::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  if (auto* I = dynamic_cast<TkvDXFInsert*>(FEntity))
    I->SetBlockRecord(FReader->FindObject(&TkvDXFBlockRecord::StaticClass(), FBlockRecord));
}

// Only the fields differ from INSERT. The inherited ReadData still reads the block and attribute
// handles, so ApplyInsertFields must run here to set FComplex for it.
void TdwgMInsert::ReadEntityData(TdwgBitCursor& C) {
  TdwgMInsertFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeMInsert(IO, F);
  ApplyInsertFields(F);
  auto* M = dynamic_cast<TkvCADMInsert*>(FEntity);
  if (!M) return;
  M->SetNumCols(uint16_t(F.NumCols));
  M->SetNumRows(uint16_t(F.NumRows));
  M->SetColSpacing(F.ColSpacing);
  M->SetRowSpacing(F.RowSpacing);
}

// ---- MLINE ----

void TdwgMLine::ReadEntityData(TdwgBitCursor& C) {
  TdwgMLineFields F;
  TdwgRecordReadIO IO(C, C, Strings(), Version());
  DescribeMLine(IO, F);
  auto* M = dynamic_cast<TkvCADMLine*>(FEntity);
  if (!M) return;
  M->SetScaleFactor(F.Scale);
  M->SetJustify(F.Justify);
  M->SetStartPoint(F.Start);
  M->SetExtrusion(F.Extrusion);
  M->SetFlags(F.Flags);
  for (const TdwgMLineVertex& V : F.Vertices) {
    // The pointer holds the vertex while it is filled; AddEntity below takes it over, so it must
    // not be used after the move.
    TkvEntityPtr<TkvMVertex> Vertex(NewEntity<TkvMVertex>());
    Vertex->SetPoint(V.Point);
    Vertex->SetDirection(V.Direction);
    Vertex->SetMiter(V.Miter);
    for (const TdwgMLineElement& L : V.Lines) {
      // Each style element gets its own list, even an empty one, so that the list's position still
      // tells the element: 2 and then 3 parameters make two lists, not one of 5.
      Vertex->NewList();
      for (double P : L.Params)
        Vertex->Add(float(P));
    }
    Vertex->Complete();
    M->AddEntity(std::move(Vertex));
  }
}

void TdwgMLine::ReadData(TdwgBitCursor& C) {
  TdwgEntity::ReadData(C);
  if (FCorrectData) FStyle = ReadHandle();
}

void TdwgMLine::ResolveLinks() {
  TdwgEntity::ResolveLinks();
  if (auto* M = dynamic_cast<TkvCADMLine*>(FEntity))
    M->SetStyle(FReader->FindObject(&TkvMLineStyle::StaticClass(), FStyle));
}

// ---- MLINESTYLE ----

void TdwgMLStyle::ReadData(TdwgBitCursor& C) {
  ReadObjectCommon(C);
  TdwgMLineStyleFields F;
  TdwgRecordReadIO IO(C, Handles(), Strings(), Version(), true);
  DescribeMLineStyle(IO, F);
  auto* S = dynamic_cast<TkvMLineStyle*>(FEntity);
  if (S) {
    S->SetName(F.Name);
    S->SetFlags(SwapMLineStyleFlagPairs(uint16_t(F.Flags)));
    S->SetColorCAD(F.Fill);
  }
  for (const TdwgMLineStyleElementFields& E : F.Elements) {
    FLTypes.push_back(uint16_t(E.LineType));
    if (S) S->NewEntry(E.Offset, {acRGBColor, uint32_t(CMCAsInt(E.Color)), {}}, nullptr);
  }
  ReadOwnerHandles(Handles());
}

void TdwgMLStyle::ResolveLinks() {
  TdwgObject::ResolveLinks();
  auto* S = dynamic_cast<TkvMLineStyle*>(FEntity);
  if (!S) return;
  // Bounded by both lists, as the model's entry count need not match what was read. Ordinary
  // indices are passed on unchanged; the two special ones become negative.
  for (int32_t I = 0; I < S->GetCount() && size_t(I) < FLTypes.size(); ++I) {
    int32_t Index = FLTypes[size_t(I)];
    if (Index == 32766) Index = -2; // BYBLOCK
    if (Index == 32767) Index = -1; // BYLAYER
    S->GetEntry(I)->SetLineType(FReader->GetStandardLType(Index));
  }
}

// The owner handle is not used here: the style goes to the converter's section, or to the
// dictionary when there is none. With neither, Place drops the style.
TkvDXFEntity* TdwgMLStyle::GetOwnerGroup() {
  TkvDXFConverter* Conv = FReader->Conv();
  if (TkvDXFGroup* G = Conv->GetSection(csMLineStyles)) return G;
  return FReader->GetDictionary("MLINESTYLES");
}
