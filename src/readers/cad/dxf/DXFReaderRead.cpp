// The load driver: the binary check, the read of the objects, and the passes that complete the
// document, which also run after a failure so that nothing keeps pointing at the reader's
// placeholders.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/kvConsts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Text.h"
#include "platform/Exception.h"
#include "platform/Numbers.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFObjects.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/dxf/DXFTokenAhead.h"

namespace {

// Runs AStep; a failure is kept in AFailure unless an earlier one is kept already.
template <class F> void Guarded(std::exception_ptr& AFailure, F&& AStep) {
  try {
    AStep();
  } catch (...) {
    if (!AFailure) AFailure = std::current_exception();
  }
}

} // namespace

TdxfReader::TdxfReader(TkvDXFConverter* AConv) : FConverter(AConv) {}

TdxfReader::~TdxfReader() {
  if (!FLinksPending) return;
  // Kept rather than freed under objects that still point at them.
  for (TNameLinks* L :
       {&FLayerLinks, &FLTypeLinks, &FBlockLinks, &FStyleLinks, &FDimStyleLinks, &FMStyleLinks})
    for (auto& [Key, Link] : *L)
      (void)Link.release();
  for (THandleLinks* L : {&FStyleHLinks, &FBlockRecordHLinks, &FMStyleHLinks, &FTableStyleHLinks,
                          &FFieldsHLinks, &FDictHLinks, &FImageDefsHLinks})
    for (auto& [Key, Link] : *L)
      (void)Link.release();
}

void TdxfReader::StartTokens(bool AAhead) {
  static const uint8_t Empty[4] = {'\r', '\n', 0, 0};
  TCustomMemoryStream* Src = FConverter->GetSource();
  FPos = Src && FConverter->GetLimit() ? Src->GetMemory() : nullptr;
  FLimit = FPos ? FConverter->GetLimit() : nullptr;
  if (!FPos) FPos = FLimit = Empty;
  if (FTextGroups) SkipTextStart();
  FPrev = FPos;
  FValueStartPos = FPos;
  FValueSize = -1;
  // A text kept from an earlier source would outlive it.
  FLastText = {};
  FReleasedTo = 0;
  FReleaseAt = Src && FConverter->GetOwnSource() ? uintptr_t(FPos) + DXFReleaseStep : UINTPTR_MAX;
  FConverter->SetLoading(true, FPos);
  // Sources below a few steps make too few objects to gain from it.
  constexpr size_t Step = size_t(8) << 20;
  const size_t Reserve = size_t(FLimit - FPos) >= Step / 2 ? Step : 0;
  const unsigned Cores = FConverter->LoadThreadCount();
  FAhead.reset();
  // A few chunks at least, or the helpers cost more than they save; one helper keeps up with the
  // reader, a second covers its waits. Made before the reserve starts: the helpers fill their
  // buffers, and a buffer in the reserve's first pages would have the reader wait for them.
  if (AAhead && FTextGroups && Cores > 1 && size_t(FLimit - FPos) >= 4 * TdxfTokenAhead::ChunkBytes)
    FAhead = std::make_unique<TdxfTokenAhead>(FPos, FLimit, std::min(Cores - 1, 2u));
  // The fonts' load costs tens of milliseconds: worth a thread only where the read is longer.
  FFontsAheadWanted = Cores > 1 && size_t(FLimit - FPos) >= 4 * TdxfTokenAhead::ChunkBytes;
  // A load kept to one thread maps the heap in on it.
  if (Cores > 1)
    FHeapReserve.StartLarge(Reserve);
  else
    FHeapReserve.Start(Reserve);
}

void TdxfReader::StartFontsAhead() {
  FFontsAheadWanted = false;
  // Where the helper cannot start or fails (out of memory), the first text measured loads them.
  try {
    FFontsAhead = std::jthread([] {
      try {
        TkvDXFText::LoadFontsAhead();
      } catch (...) {
      }
    });
  } catch (const std::system_error&) {
  }
}

void TdxfReader::TooDeep() {
  throw EReadError("Objects are nested too deeply");
}

void TdxfReader::AddReadPosition(Exception& E) const {
  // At the end of the data the value is the reader's own end mark, which the file need not hold.
  std::string Text = "(end of file)";
  if (FPos < FLimit || RawValue() != "SEQEND") {
    const std::string_view V = FLastText.data() ? FLastText : std::string_view(FValue);
    Text = PrintableText(V, 80);
    if (Text.empty() && !V.empty()) Text = "(a value that is not text)";
  }
  char Line[32];
  std::snprintf(Line, sizeof(Line), "%d", FLine);
  E.SetMessage("DXF read error on line " + std::string(Line) + ": " + Text + "\r\n" +
               (FNotDXF.empty() ? E.GetMessage() : FNotDXF));
}

void TdxfReader::Read() {
  TkvDXFConverter* C = FConverter;
  C->Clear();
  StartTokens(true);
  FLinksPending = true;
  std::exception_ptr Failure;
  bool HadObjects = false;
  {
    // Ends the loading state and orders the entities, whatever happened before.
    TScopeExit Finally([this, &Failure] {
      Guarded(Failure, [this] {
        FConverter->SetLoading(false, FConverter->GetSource() ? FLimit : nullptr);
      });
      Guarded(Failure, [this] { FConverter->SortEntities(); });
      Guarded(Failure, [this] { ResolveFrozenLayers(); });
    });
    C->SetHeadEnd(FLimit);
    {
      TDecimalSeparatorScope Separator('.');
      // Also a read cut short knows whether it met the file's OBJECTS section: the passes must
      // not put a root of their own in front of the file's.
      std::optional<TdxfMain> Root;
      // The helpers end before the passes, which may free the source; so does the last text's
      // view of it.
      TScopeExit EndAhead([this] {
        PauseNameMemory();
        FAhead.reset();
        try {
          if (FLastText.data()) SetValueText(FLastText);
        } catch (const std::bad_alloc&) {
          FLastText = {};
        }
      });
      try {
        if (C->BeforeRead()) C->BeforeRead()(C);
        Root.emplace(*this, C);
        ResumeNameMemory(true);
        Root->ReadObject(*this);
        if (CutShort())
          throw EReadError("The file is cut short: it ends before the end of its last section");
      } catch (Exception& E) {
        AddReadPosition(E);
        Failure = std::current_exception();
      } catch (...) {
        Failure = std::current_exception();
      }
      HadObjects = Root && Root->HasObjectsSection();
    }
    if (Failure)
      Guarded(Failure, [&] { RunPasses(HadObjects, false); });
    else
      RunPasses(HadObjects, true);
  }
  if (Failure) std::rethrow_exception(Failure);
}

void TdxfReader::RunPasses(bool AHadObjects, bool AReleaseSource) {
  TkvDXFConverter* C = FConverter;
  // The document's own layouts made before reading are never the file's: their blocks must not
  // go with them when the file's layouts replace them.
  if (TkvDXFGroup* Layouts = C->GetSection(csLayouts))
    for (TkvDXFEntity* E : *Layouts)
      if (auto* L = dynamic_cast<TkvDXFLayout*>(E)) L->SetPaperSpaceBlock(nullptr);
  if (!AHadObjects)
    if (TkvDXFGroup* Objects = C->GetSection(csObjects)) {
      TkvEntityPtr<> Root(NewEntity<TkvDXFDictionary>());
      C->DoCreate(Root.get());
      Root->SetName("DICTIONARY");
      Objects->InsertEntity(0, std::move(Root));
    }
  C->FillMainSection();
  C->ApplyLayerXRecColors();
  ResolveTables();
  ResolveLayouts();
  EnsureImageDictionary();
  FixObjectsSection(C->GetSection(csObjects), C);
  ResolveDimAssocs();
  ResolveLinkedColumns();
  AddNamedLayers();
  AddNamedStyles();
  C->ResolveLinksAfterRead();
  FLinksPending = false;
  // Nothing reads the file's bytes from here on: the geometry of the load pass reuses their
  // memory instead of growing the heap by the size of the file.
  if (AReleaseSource) C->SetSource(nullptr);
  C->LoadAfterRead();
  C->FreeDeferred();
  if (C->AfterRead()) C->AfterRead()(C);
}

bool IsBinaryDXF(TStream& AStream, int32_t& ACodeSize) {
  uint8_t Buf[DXFBinarySentinel.size()];
  int64_t Got = AStream.Read(Buf, sizeof(Buf));
  const bool Binary =
      Got == int64_t(sizeof(Buf)) && std::memcmp(Buf, DXFBinarySentinel.data(), sizeof(Buf)) == 0;
  if (Binary) {
    uint8_t W[2] = {0, 0};
    Got = AStream.Read(W, 2);
    ACodeSize = W[0] == 0 && W[1] == 0 ? 2 : 1;
  }
  if (Got > 0) AStream.Seek(-Got, TSeekOrigin::soCurrent);
  return Binary;
}

void LoadDXFDocument(TkvDXFConverter* AConv, TStream& AStream, std::string& AFileInfo) {
  int32_t CodeSize = 0;
  std::unique_ptr<TdxfReader> R;
  const bool Binary = IsBinaryDXF(AStream, CodeSize);
  std::string NotDXF;
  if (!Binary) {
    char Head[512];
    const int64_t Pos = AStream.GetPosition();
    const int64_t Got = std::max<int64_t>(AStream.Read(Head, sizeof Head), 0);
    AStream.SetPosition(Pos);
    const std::string_view Text(Head, size_t(Got));
    // Data of another format are read all the same (what they give is kept), but a failure says
    // what they are instead of what the reader made of them.
    if (!StartsWithGroupCode(Text)) NotDXF = "T" + NotAFileOf(Text, "DXF").substr(1);
  }
  if (Binary)
    R = std::make_unique<TdxfBinReader>(AConv, CodeSize);
  else
    R = std::make_unique<TdxfReader>(AConv);
  R->SetNotDXF(NotDXF);
  TScopeExit Info([&R, &AFileInfo] { AFileInfo = R->FileInfo(); });
  AConv->SetSourceStream(AStream);
  R->Read();
  AConv->SetSource(nullptr);
  if (!NotDXF.empty()) throw EReadError(NotDXF);
}
