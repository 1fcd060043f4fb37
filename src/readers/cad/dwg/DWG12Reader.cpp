// The R9 to R12 reader: the file header, the order of the passes, the layout blocks and the
// document's layouts, and the services the record objects read through.
#include "readers/cad/dwg/DWG12Reader.h"

#include <algorithm>

#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFVport.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

// A record takes ten bytes (2 + 2 + 2 + 4), and the cursor ends just behind it, so ReadHeader can
// read five of them in a row without seeking.
Tdwg12TableRecord ReadTableRecord(TByteCursor& C) {
  Tdwg12TableRecord T;
  T.Size = C.U16LE();
  T.Count = C.I16LE();
  T.Unused = C.I16LE();
  T.Start = C.I32LE();
  return T;
}

TFPoint ReadHeaderPoint3(TByteCursor& C) {
  TFPoint P;
  P.X = C.F64LE();
  P.Y = C.F64LE();
  P.Z = C.F64LE();
  return P;
}

// The work is counted in bytes, the unit the record sections use in FCount: 10 entries of 37 bytes
// count as 370.
int64_t TableWork(const Tdwg12TableRecord& T) {
  return int64_t(T.Size) * T.Count;
}

} // namespace

std::string DWG12LayoutBlockName(int32_t AIndex) {
  return AIndex == 0 ? std::string("*[Model]") : "*[Layout" + std::to_string(AIndex) + "]";
}

// The tables start without a document section, so TableOf has objects to return before ReadObjects
// builds the real ones. FBlocks comes first because FBlockRecords is given its pointer. A code
// page that is zero or negative leaves the default of 1252 in place.
Tdwg11Reader::Tdwg11Reader(TkvDXFConverter* AConv, TStream& AStream) : TdwgReader(AConv, AStream) {
  FBlocks = std::make_unique<Tdwg12Blocks>(nullptr);
  FBlockRecords = std::make_unique<Tdwg12BlockRecords>(nullptr, FBlocks.get());
  FLayers = std::make_unique<Tdwg12Table>(nullptr, dwg12KindLayer);
  FStyles = std::make_unique<Tdwg12Table>(nullptr, dwg12KindStyle);
  FLTypes = std::make_unique<Tdwg12Table>(nullptr, dwg12KindLType);
  FVPorts = std::make_unique<Tdwg12Table>(nullptr, dwg12KindVPort);
  if (AConv && AConv->GetCodePage() > 0) FCodePage = uint32_t(AConv->GetCodePage());
}

Tdwg11Reader::~Tdwg11Reader() {
  FLayouts.clear();
  // The reference lists are emptied first: the records then leave them in no order.
  for (Tdwg12Table* T :
       {static_cast<Tdwg12Table*>(FBlockRecords.get()), static_cast<Tdwg12Table*>(FBlocks.get()),
        FLayers.get(), FStyles.get(), FLTypes.get(), FVPorts.get()})
    for (int32_t I = 0; T && I < T->GetCount(); ++I)
      if (Tdwg12Object* O = T->GetItem(I)) O->DropRefs();
  // The entries belong to their blocks: the BLOCK table goes first.
  FBlockRecords.reset();
  FBlocks.reset();
}

// ---- services ----

TFPoint Tdwg11Reader::ReadPoint(bool A3D) {
  TFPoint P;
  P.X = ReadDouble();
  P.Y = ReadDouble();
  // A 3D point consumes 24 bytes and a 2D point 16, so a wrong flag would shift the fields that
  // follow it in the record.
  P.Z = A3D ? ReadDouble() : Elevation();
  return P;
}

std::string Tdwg11Reader::ReadFixedName(int32_t ALength) {
  // A negative length reads nothing, and a length above 256 consumes just 256 bytes, unlike
  // ReadCountedString, which consumes its full length.
  const int32_t N = std::clamp(ALength, 0, 256);
  std::span<const uint8_t> B = FCur.Take(uint64_t(N));
  // Without a zero byte the search ends at B.end() and the whole field is the name.
  const auto Zero = std::find(B.begin(), B.end(), uint8_t(0));
  return DecodeText(B.first(size_t(Zero - B.begin())));
}

std::string Tdwg11Reader::ReadCountedString() {
  const uint16_t N = ReadWord();
  if (N == 0) return {};
  // The whole string is consumed; only its first 256 bytes are kept.
  std::span<const uint8_t> B = FCur.Take(N);
  B = B.first(std::min<size_t>(B.size(), 256));
  const auto Zero = std::find(B.begin(), B.end(), uint8_t(0));
  return DecodeText(B.first(size_t(Zero - B.begin())));
}

std::string Tdwg11Reader::DecodeText(std::span<const uint8_t> ABytes) const {
  const std::string_view V(reinterpret_cast<const char*>(ABytes.data()), ABytes.size());
  // Pure ASCII text skips the conversion. The cast matters where char is signed: a byte such as
  // 0xE9 would be negative there and pass as below 0x80.
  if (std::all_of(V.begin(), V.end(), [](char C) { return uint8_t(C) < 0x80; }))
    return std::string(V);
  return CodePageToUtf8(V, FCodePage);
}

// The reader keeps ownership of the returned table, and an unknown kind gives null. ReadObjects
// replaces the tables, so a pointer must not be kept across that call.
Tdwg12Object* Tdwg11Reader::TableOf(int32_t AKind) const {
  switch (AKind) {
  case dwg12TableBlocks:
    return FBlocks.get();
  case dwg12TableLTypes:
    return FLTypes.get();
  case dwg12TableLayers:
    return FLayers.get();
  case dwg12TableStyles:
    return FStyles.get();
  case dwg12TableBlockRecords:
    return FBlockRecords.get();
  case dwg12TableVPorts:
    return FVPorts.get();
  default:
    return nullptr;
  }
}

void Tdwg11Reader::AddDone(int64_t ALength) {
  FDone += ALength;
  Progress12(psRunning);
}

void Tdwg11Reader::Progress12(TProgressStage AStage) {
  const TdwgProgressEvent& P = GetOnProgress();
  if (!P) return;
  // The handler counts in 32 bits: large totals are scaled down.
  int64_t Done = FDone, Count = std::max<int64_t>(FCount, 1);
  // Halving both values keeps their ratio: a Count of 5,000,000,000 becomes 1,250,000,000 after
  // two rounds, and a Done of 4,000,000,000 becomes 1,000,000,000.
  while (Count > INT32_MAX) {
    Done /= 2;
    Count /= 2;
  }
  // Done is capped at Count, so records that report more bytes than were estimated cannot push the
  // progress past its end.
  P(AStage, int32_t(std::min(Done, Count)), int32_t(Count));
}

void Tdwg11Reader::PushElevation() {
  if (FElevIndex + 1 >= DWG12ElevationCount)
    throw EReadError("DWG R12 records at offset " + std::to_string(FRecordStart) +
                     " push more than four elevations");
  // The right side of the assignment runs first, so the index stays as it was if the read raises.
  FElevations[size_t(++FElevIndex)] = ReadDouble();
}

void Tdwg11Reader::PopElevation() {
  // Entry 0 is the base elevation and stays: surplus pops are ignored and Elevation() keeps a
  // valid index.
  if (FElevIndex > 0) --FElevIndex;
}

void Tdwg11Reader::EnterRecord() {
  // The 65th nested record raises. The count is taken back before the throw, so a failed entry
  // must not be paired with LeaveRecord.
  if (++FReadDepth > DWG12MaxReadDepth) {
    --FReadDepth;
    throw EReadError("DWG R12 records at offset " + std::to_string(FRecordStart) +
                     " are nested too deeply");
  }
}

// The largest entry the tables read (a STYLE entry of 34-byte names).
constexpr size_t DWG12EntryBytes = 512;

Tdwg11Reader::TEntryScope::TEntryScope(Tdwg11Reader& R, int64_t APos, int64_t ASize)
    : FReader(R), FSaved(R.FCur) {
  // This is the reader's whole file; a plain FBytes in this constructor is the scope's own buffer.
  // The position check raises before the reader's cursor is replaced, so there is nothing to
  // restore when the constructor fails.
  std::span<const uint8_t> All = R.FBytes;
  if (APos < 0 || uint64_t(APos) >= All.size())
    throw EReadError("DWG R12 table entry at offset " + std::to_string(APos) +
                     " is past the end of the file (" + std::to_string(All.size()) + " bytes)");
  const size_t From = size_t(APos);
  // Nothing is read past the largest entry.
  const size_t Size =
      size_t(std::clamp<int64_t>(ASize, 0, int64_t(std::min(All.size() - From, DWG12EntryBytes))));
  FBytes.assign(All.begin() + std::ptrdiff_t(From), All.begin() + std::ptrdiff_t(From + Size));
  // The padding supplies the zeros: with a 37-byte entry, bytes 37 to 511 are zero and a field at
  // offset 40 reads as 0.
  FBytes.resize(std::max(FBytes.size(), DWG12EntryBytes));
  // The cursor is set last, when the buffer has its final size. Until the scope ends, positions
  // count from the start of the entry and not of the file.
  R.FCur = TByteCursor(FBytes, "DWG R12 table entry at offset " + std::to_string(APos));
}

// The index is searched for on first use and remembered; while it is negative, the next call
// searches again.
int32_t Tdwg11Reader::StandardStyleIndex() {
  // The STYLE table is read before any text.
  if (FStandardStyle < 0) FStyles->Find("STANDARD", FStandardStyle);
  return FStandardStyle;
}

// ---- spaces and layouts ----

void Tdwg11Reader::ReadSpace(bool APaperSpace) {
  // A model-space record has no layout word. Its owner comes from FPaperIndex, which ReadEntities
  // sets to 0 before each record; an index outside the list leaves the owner unchanged.
  if (!APaperSpace) {
    if (FPaperIndex >= 0 && size_t(FPaperIndex) < FLayouts.size())
      FOwner = FLayouts[size_t(FPaperIndex)];
    return;
  }
  const int64_t At = Position();
  const uint16_t W = ReadWord();
  // The word is consumed inside block definitions too, to keep the following fields aligned, but
  // there it does not change the owner.
  if (!FInEntities) return;
  // The word indexes FLayouts directly: with three layouts 0 to 2 are accepted and 3 raises.
  if (W >= FLayouts.size())
    throw EReadError("DWG R12 entity at offset " + std::to_string(FRecordStart) +
                     " names paper layout " + std::to_string(W) + " at offset " +
                     std::to_string(At) + " of " + std::to_string(FLayouts.size()) + " layouts");
  FOwner = FLayouts[W];
}

int32_t Tdwg11Reader::IndexOfLayout(const Tdwg12Object* ABlock) const {
  const auto It = std::find(FLayouts.begin(), FLayouts.end(), ABlock);
  return It == FLayouts.end() ? -1 : int32_t(It - FLayouts.begin());
}

int32_t Tdwg11Reader::MakeLayoutBlock(const std::string& AName) {
  auto B = std::make_unique<Tdwg12Block>(0);
  // The entry is fetched before the move, because B is null afterwards while E is still needed for
  // Finish.
  Tdwg12BlockRecord* E = B->GetBlockRecord();
  E->SetName(AName);
  E->SetOffset(-1);
  E->FFlags = 64;
  const int32_t I = FBlockRecords->AddBlock(std::move(B));
  E->Finish(*this);
  return I;
}

void Tdwg11Reader::EnsureLayout(int32_t AIndex) {
  // Each missing layout costs a block and a table entry, so the limit bounds what one large index
  // can create.
  AIndex = std::clamp(AIndex, 0, DWG12MaxLayout);
  while (FPaperCount <= AIndex) {
    const int32_t I = MakeLayoutBlock(DWG12LayoutBlockName(FPaperCount));
    if (Tdwg12BlockRecord* E = FBlockRecords->GetEntry(I))
      FLayouts.insert(FLayouts.begin() + std::min<size_t>(1, FLayouts.size()), E->GetBlock());
    // The count includes the model, and it grows even when no entry was found, so the loop ends.
    ++FPaperCount;
  }
  FPaperIndex = AIndex;
  if (size_t(AIndex) < FLayouts.size()) FOwner = FLayouts[size_t(AIndex)];
}

// ---- the passes ----

void Tdwg11Reader::ReadPreview() {
  ReadObjects();
}

// The fields lie at fixed offsets: Entities at 20, EntEnd at 24, Blocks at 28 and BlockEnd at 36.
// The five table records start at 44 and take 50 bytes, which leads to the header variables at 94.
void Tdwg11Reader::ReadHeader() {
  FCur.Seek(0);
  std::span<const uint8_t> V = FCur.Take(12);
  FHeader.Version.assign(reinterpret_cast<const char*>(V.data()), 6);
  FCur.Skip(8);
  FHeader.Entities = FCur.I32LE();
  FHeader.EntEnd = FCur.I32LE();
  FHeader.Blocks = FCur.I32LE();
  FCur.Skip(4);
  FHeader.BlockEnd = FCur.I32LE();
  FCur.Skip(4);
  FHeader.BlockRecords = ReadTableRecord(FCur);
  FHeader.Layers = ReadTableRecord(FCur);
  FHeader.Styles = ReadTableRecord(FCur);
  FHeader.LTypes = ReadTableRecord(FCur);
  FHeader.View = ReadTableRecord(FCur);
  FCur.Skip(2);
  Tdwg12HeadVars& H = FHeader.TableHeader;
  H.inbase = ReadHeaderPoint3(FCur);
  H.extmin = ReadHeaderPoint3(FCur);
  H.extmax = ReadHeaderPoint3(FCur);
  // This absolute seek to offset 306 passes over the variables between extmax, which ends at 168,
  // and LTScale.
  FCur.Seek(94 + 212);
  H.LTScale = FCur.F64LE();
  H.TextSize = FCur.F64LE();
  FCur.Seek(DWG12HeaderSize);
}

void Tdwg11Reader::ReadSections() {
  FStart = FStream.GetPosition();
  const int64_t Size = FStream.GetSize() - FStart;
  FBytes.resize(size_t(std::max<int64_t>(Size, 0)));
  // The buffer shrinks to what the stream delivered, and a negative result counts as no bytes.
  // Offsets in the buffer count from FStart, the stream position on entry.
  FBytes.resize(size_t(std::max<int64_t>(0, FStream.Read(FBytes.data(), int64_t(FBytes.size())))));
  FCur = TByteCursor(FBytes, "DWG R12 file");
  ReadHeader();
  TkvHeadVarStruct* HV = FConverter->GetPHeadVarStruct();
  HV->InsBase = FHeader.TableHeader.inbase;
  HV->ExtMim = FHeader.TableHeader.extmin;
  HV->ExtMax = FHeader.TableHeader.extmax;
  HV->LTScale = FHeader.TableHeader.LTScale;
  HV->TextSize = FHeader.TableHeader.TextSize;
  // For R9 the VPORT record keeps its zero defaults, so it adds nothing to the work total.
  if (!IsR9()) {
    FCur.Seek(DWG12VPortRecordOffset);
    FVPortTableRecord = ReadTableRecord(FCur);
  }
  // A zero end offset means that the block section runs to the end of the file.
  if (FHeader.BlockEnd == 0)
    FHeader.BlockEnd = int32_t(std::min<int64_t>(FBytes.size(), INT32_MAX));
  FBlocks->FBlocksStart = FHeader.Blocks;
}

void Tdwg11Reader::ReadBlockTable() {
  const Tdwg12TableRecord& T = FHeader.BlockRecords;
  FBlockRecords->ReadTable(*this, T.Size, T.Count, T.Start);
  int32_t Model = 0;
  // A file without this entry gets an empty model-space block, so NameLayouts has one to look at.
  if (!FBlockRecords->Find("*MODEL_SPACE", Model)) MakeLayoutBlock("*MODEL_SPACE");
}

void Tdwg11Reader::NameLayouts() {
  FPaperCount = 1;
  FLayouts.clear();
  bool Model = false;
  for (int32_t I = 0; I < FBlockRecords->GetCount(); ++I) {
    Tdwg12BlockRecord* E = FBlockRecords->GetEntry(I);
    std::string N = E->GetName();
    // The change is made on a copy, for the comparison: "$MODEL_SPACE" is looked up as
    // "*MODEL_SPACE".
    if (!N.empty() && N[0] == '$') N[0] = '*';
    const int32_t L = GetLayoutIndexByName(Utf8UpperCase(N));
    // The first model entry wins. A second one matches neither branch, keeps its name and stays
    // out of FLayouts.
    if (L == 0 && !Model) {
      Model = true;
      E->SetName(DWG12LayoutBlockName(0));
      E->Finish(*this);
      // The model goes to the front because paper entries may precede it in the table.
      FLayouts.insert(FLayouts.begin(), E->GetBlock());
    } else if (L > 0) {
      // Paper layouts are renumbered in table order: entries with indexes 3 and 1 become layouts 1
      // and 2.
      E->SetName(DWG12LayoutBlockName(FPaperCount++));
      E->Finish(*this);
      FLayouts.push_back(E->GetBlock());
    }
  }
  if (FPaperCount == 1) EnsureLayout(1);
  // EnsureLayout moves the paper index and the owner, so both are set back to the first layout
  // here.
  FPaperIndex = 0;
  FOwner = FLayouts.empty() ? nullptr : FLayouts[0];
}

void Tdwg11Reader::ReadEntities() {
  FInEntities = true;
  int64_t Pos = FHeader.Entities;
  const int64_t End = FHeader.EntEnd;
  while (!IsStopped() && Pos < End) {
    // The loop does not advance Pos itself; it relies on Read to move it to the next record.
    FCur.Seek(uint64_t(Pos));
    FRecordStart = Pos;
    const uint8_t Kind = ReadByte();
    std::unique_ptr<Tdwg12Object> O = NewDWG12Record(Kind, 0);
    FPaperIndex = 0;
    // The reset keeps one record's layout from carrying over to the next. Read may change the
    // owner, for example through ReadSpace.
    FOwner = FBlock = FLayouts.empty() ? nullptr : FLayouts[0];
    O->Read(*this, Pos, End);
    // The owner takes the record over; a dummy, or a record without an owner, is destroyed at the
    // end of this round.
    if (FOwner && !O->IsDummy()) FOwner->Add(std::move(O));
  }
}

void Tdwg11Reader::ReadObjects() {
  TkvDXFConverter* C = FConverter;
  FDone = 0;
  FCount = TableWork(FHeader.Layers) + TableWork(FHeader.LTypes) +
           (int64_t(FHeader.EntEnd) - FHeader.Entities) +
           (int64_t(FHeader.BlockEnd) - FHeader.Blocks) + TableWork(FVPortTableRecord);
  Progress12(psStarting);

  // The document: emptied down to its sections, with fresh tables the records fill.
  const TkvHeadVarStruct Head = C->GetHeadVarStruct();
  C->Clear();
  C->SetHeadVarStruct(Head);
  for (int S = csLTypes; S <= csVPorts; ++S)
    if (TkvDXFTable* T = C->NewDefaultTable(TConvSection(S))) C->SetSection(TConvSection(S), T);
  C->FillMainSection();
  FBlocks = std::make_unique<Tdwg12Blocks>(C->GetSection(csBlocks));
  // ReadSections set this on the object that was just replaced, so the new one needs it again.
  FBlocks->FBlocksStart = FHeader.Blocks;
  FBlockRecords =
      std::make_unique<Tdwg12BlockRecords>(C->GetSection(csBlockRecords), FBlocks.get());
  FLayers = std::make_unique<Tdwg12Table>(C->GetSection(csLayers), dwg12KindLayer);
  FStyles = std::make_unique<Tdwg12Table>(C->GetSection(csStyles), dwg12KindStyle);
  FLTypes = std::make_unique<Tdwg12Table>(C->GetSection(csLTypes), dwg12KindLType);
  FVPorts = std::make_unique<Tdwg12Table>(C->GetSection(csVPorts), dwg12KindVPort);

  // What was read stays: the passes run and the layouts are bound also after a read error.
  std::exception_ptr Failure;
  try {
    // The order matters: the layout blocks must exist before entities look for an owner, and the
    // tables are read before the blocks and entities that refer to them.
    ReadBlockTable();
    NameLayouts();
    const Tdwg12TableRecord& H = FHeader.Styles;
    FStyles->ReadTable(*this, H.Size, H.Count, H.Start);
    FLTypes->ReadTable(*this, FHeader.LTypes.Size, FHeader.LTypes.Count, FHeader.LTypes.Start);
    FLayers->ReadTable(*this, FHeader.Layers.Size, FHeader.Layers.Count, FHeader.Layers.Start);
    if (!IsR9())
      FVPorts->ReadTable(*this, FVPortTableRecord.Size, FVPortTableRecord.Count,
                         FVPortTableRecord.Start);
    int64_t Pos = FHeader.Blocks;
    FInEntities = false;
    FBlocks->ReadChildren(*this, Pos, 0, FHeader.BlockEnd);
    ReadEntities();
  } catch (...) {
    Failure = std::current_exception();
  }
  // A read error can leave the flag set and the depth above zero, so both are reset before the
  // passes.
  FInEntities = false;
  FReadDepth = 0;
  Tdwg12Object* Passes[] = {FBlockRecords.get(), FStyles.get(), FLTypes.get(),
                            FLayers.get(),       FVPorts.get(), FBlocks.get()};
  // Each step runs even if an earlier one failed, and the first exception is the one kept. Inside
  // a step, an exception skips the objects that remain in it.
  auto Guarded = [&Failure](auto&& AStep) {
    try {
      AStep();
    } catch (...) {
      if (!Failure) Failure = std::current_exception();
    }
  };
  Guarded([&] {
    for (Tdwg12Object* O : Passes)
      O->LoadPass(*this, nullptr);
  });
  C->SetStatus(stDefault);
  // Linking starts after the load pass has gone over the tables and blocks, so a link can refer to
  // an object that comes later in the list.
  Guarded([&] {
    for (Tdwg12Object* O : Passes)
      O->LinkPass(*this, nullptr);
  });
  Guarded([&] { BindLayouts(); });
  Guarded([&] {
    int32_t I = 0;
    if (FVPorts->Find("*ACTIVE", I))
      if (auto* V = dynamic_cast<TkvDXFVport*>(FVPorts->GetItem(I)->GetEntity()))
        C->SetActiveVPort(V);
  });
  Guarded([&] {
    C->ResolveLinksAfterRead();
    C->LoadAfterRead();
  });
  C->SetStatus(stLoading);
  Progress12(psEnding);
  // The first failure reaches the caller here, after the document has been completed as far as
  // possible and the ending progress was reported.
  if (Failure) std::rethrow_exception(Failure);
}

void Tdwg11Reader::BindLayouts() {
  TkvDXFConverter* C = FConverter;
  TkvDXFGroup* Layouts = C->GetSection(csLayouts);
  if (!Layouts) return;
  // FPaperCount includes the model: with a count of 3 and one layout present, "Layout1" and
  // "Layout2" are added.
  while (C->GetLayoutsCount() < FPaperCount) {
    const int32_t N = C->GetLayoutsCount();
    TkvEntityPtr<TkvDXFLayout> L(NewEntity<TkvDXFLayout>());
    C->DoCreate(L.get());
    L->SetName("Layout" + std::to_string(N));
    // A refused layout leaves the count unchanged, so without the break the loop would not end.
    if (C->AddLayout(std::move(L)) < 0) break;
  }
  // FLayouts can be shorter than FPaperCount, hence both limits. A block without an owner is not
  // bound to its layout.
  for (int32_t I = 0; I < FPaperCount && size_t(I) < FLayouts.size(); ++I)
    if (TkvDXFLayout* L = C->GetLayout(I))
      if (TkvDXFBlock* B = FLayouts[size_t(I)]->GetBlock(); B && B->GetOwner())
        L->SetPaperSpaceBlock(B);
}
