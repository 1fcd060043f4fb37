// The reader driver: the file header, the locators and the sections they point to, and the
// preview picture.
#include "readers/cad/dwg/DWGReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/dwg/DWGPreviewRecord.h"
#include "formats/dwg/DWGTemplateRecord.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvConsts.h"
#include "foundation/kvConstsTexts.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGBits.h"
#include "readers/cad/dwg/DWGContainers.h"
#include "readers/cad/dwg/DWGConverter.h"
#include "readers/cad/dwg/DWGDataStore.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGObject.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

uint32_t LE32(std::span<const uint8_t> A, size_t AOffset) {
  return uint32_t(A[AOffset]) | uint32_t(A[AOffset + 1]) << 8 | uint32_t(A[AOffset + 2]) << 16 |
         uint32_t(A[AOffset + 3]) << 24;
}

uint16_t LE16(std::span<const uint8_t> A, size_t AOffset) {
  return uint16_t(A[AOffset] | A[AOffset + 1] << 8);
}

[[noreturn]] void HeaderCorrupted(std::string_view AReason) {
  throw EReadError(HeaderCorruptedBecause(AReason));
}

// ACount bytes of the stream at AOffset (fewer when it ends before); the position comes back.
std::vector<uint8_t> ReadAt(TStream& AStream, int64_t AOffset, int64_t ACount) {
  std::vector<uint8_t> Bytes;
  const int64_t Size = AStream.GetSize();
  if (AOffset < 0 || ACount <= 0 || AOffset >= Size) return Bytes;
  const int64_t Pos = AStream.GetPosition();
  Bytes.resize(size_t(std::min(ACount, Size - AOffset)));
  AStream.SetPosition(AOffset);
  Bytes.resize(size_t(std::max<int64_t>(0, AStream.Read(Bytes.data(), int64_t(Bytes.size())))));
  AStream.SetPosition(Pos);
  return Bytes;
}

} // namespace

TdwgReader::TdwgReader(TkvDXFConverter* AConv, TStream& AStream)
    : FConverter(AConv), FStream(AStream) {
  FModel = NewEntity<TkvDXFBlock>();
  FModel->SetName("*MODEL_SPACE");
  FPaper = NewEntity<TkvDXFBlock>();
  FPaper->SetName("*PAPER_SPACE");
  FDummy.reset(NewEntity<TkvDXFGroupName>());
  FDummy->SetConverter(AConv);
  FMetadata.ReleaseVersion = 6;
  FDataBase = std::make_unique<TdwgDataBase>(this);
}

TdwgReader::~TdwgReader() {
  for (TkvDXFBlock* B : {FModel, FPaper})
    if (B && !B->GetOwner()) B->Free();
}

uint32_t TdwgReader::NewWalk() {
  if (FWalkMarks.size() != size_t(FObjMap.Count() + 1))
    FWalkMarks.assign(size_t(FObjMap.Count() + 1), 0);
  return ++FWalk;
}

bool TdwgReader::Visit(int32_t AIndex, uint32_t AWalk) {
  if (AIndex < 0 || size_t(AIndex) >= FWalkMarks.size() || FWalkMarks[size_t(AIndex)] == AWalk)
    return false;
  FWalkMarks[size_t(AIndex)] = AWalk;
  return true;
}

bool TdwgReader::IsStopped() const {
  auto* C = dynamic_cast<TkvDWGConverter*>(FConverter);
  return C && C->GetStopped();
}

void TdwgReader::Progress(TProgressStage AStage) {
  if (FOnProgress) FOnProgress(AStage, FObjMap.ObjectsLoaded(), FObjMap.Count() + 1);
}

void TdwgReader::ReadFile() {
  ReadSections();
  if (!FPreviewMade) ReadObjects();
}

std::span<const uint8_t> TdwgReader::Source() const {
  TCustomMemoryStream* S = FConverter->GetSource();
  if (!S || !FConverter->GetLimit()) return {};
  return {S->GetMemory(), size_t(FConverter->GetLimit() - S->GetMemory())};
}

std::span<const uint8_t> TdwgReader::SourceBytes(int64_t AAddress, int64_t ASize,
                                                 std::string_view AWhat) const {
  const std::span<const uint8_t> Src = Source();
  if (AAddress < 0 || ASize < 0)
    HeaderCorrupted("the place of its " + std::string(AWhat) + " is damaged");
  if (uint64_t(AAddress) > Src.size() || uint64_t(ASize) > Src.size() - uint64_t(AAddress))
    HeaderCorrupted(CutShortReason(AWhat, Src.size(), uint64_t(AAddress) + uint64_t(ASize)));
  return Src.subspan(size_t(AAddress), size_t(ASize));
}

// ---- file header ----

void TdwgReader::ReadFileHeader() {
  FStart = FStream.GetPosition();
  const std::vector<uint8_t> Head = ReadAt(FStream, FStart, 25);
  if (Head.size() < 25) HeaderCorrupted(CutShortReason("file header", Head.size(), 25));
  TdwgBitCursor C(Head);
  TdwgAnsiStringReader Names(&C, 0);
  TdwgRecordReadIO In(C, C, Names, FVersion);
  FHead = {};
  DescribeDWGFileHeader(In, FHead);
  FImage = FHead.PreviewAddress;
}

void TdwgReader::ReadSections() {
  ReadFileHeader();
  if (LoadPreviewOnly) {
    ReadPreview();
    if (FPreviewMade) return;
    FStream.SetPosition(FStart);
  }
  const int32_t Index = FHead.CodePage;
  FConverter->SetCodePage(Index > 60 ? 0 : DWGCodePageIndexToCP(Index, 0));
  int64_t Count = FHead.LocatorCount;
  if (FVersion >= acR2004) {
    if (FHead.Security != 0) throw EdwgError(std::string(sEncryptedByPassword));
    Count = 0;
  }
  if (Count < 0) HeaderCorrupted("its count of sections is damaged");
  const int64_t Room = FStream.GetSize() - FStart;
  if (Count > (Room - 25) / 9)
    HeaderCorrupted(CutShortReason("list of sections", uint64_t(Room), 25 + uint64_t(Count) * 9));
  std::vector<uint8_t> Locators = ReadAt(FStream, FStart + 25, Count * 9);
  if (int64_t(Locators.size()) < Count * 9)
    HeaderCorrupted(CutShortReason("list of sections", 25 + Locators.size(), 25 + Count * 9));
  FStream.SetPosition(FStart);
  FConverter->SetSourceStream(FStream);
  if (FVersion >= acR2004) {
    int32_t FlatCount = 0;
    FLostPages = {};
    auto Flat = std::make_unique<TMemoryStream>(
        ReadDWGContainer(FVersion, Source(), FlatCount, &FLostPages));
    FConverter->SetSource(Flat.release());
    Count = FlatCount;
    const std::span<const uint8_t> L = SourceBytes(25, Count * 9, "list of sections");
    Locators.assign(L.begin(), L.end());
  }
  const uint16_t CodePage = uint16_t(FConverter->GetCodePage());
  if (FVersion >= acR2007)
    FStringReader = std::make_unique<TdwgWideStringReader>(nullptr, CodePage);
  else
    FStringReader = std::make_unique<TdwgAnsiStringReader>(nullptr, CodePage);
  FLocators.clear();
  {
    TdwgBitCursor C(Locators);
    TdwgAnsiStringReader Names(&C, 0);
    TdwgRecordReadIO In(C, C, Names, FVersion);
    for (int64_t I = 0; I < Count; ++I) {
      TdwgLocatorFields L;
      DescribeDWGLocator(In, L);
      FLocators.push_back({L.Number, int32_t(L.Address), int32_t(L.Size)});
    }
  }
  // (A section the file lacks leaves a locator of size 0.)
  for (const TLocator& L : FLocators)
    if (L.Size != 0) ReadSection(L.Number, L.Address, L.Size);
  // New objects never take a handle that the file gives an object already.
  const int32_t Last = FObjMap.Count();
  const uint64_t Largest = Last >= 0 ? FObjMap.GetMapElement(Last).Handle : 0;
  FConverter->SetMaxHandle(std::max(FMaxHandle, Largest));
  FUnits = FConverter->GetHeadVarStruct().Measurement ? 1 : 0;
}

void TdwgReader::ReadSection(uint8_t ANumber, int64_t AAddress, int64_t ASize) {
  switch (ANumber) {
  case 0:
    if (FVersion >= acR2004) ReadMetadata();
    ReadHeaderVariables(AAddress, ASize);
    break;
  case 1:
    ReadClasses(AAddress, ASize);
    break;
  case 2:
    ReadObjectMap(AAddress, ASize);
    break;
  case 4:
    // Outside the source the template says nothing; its size is not relied on.
    if (FVersion <= acR2000 && AAddress >= 0 && uint64_t(AAddress) <= Source().size())
      ReadTemplate(Source().subspan(size_t(AAddress)));
    break;
  case 5:
    if (FVersion >= acR2007) ReadTemplate(SourceBytes(AAddress, ASize, "template"));
    break;
  case 6:
    // Only R2013 files keep a data store (the container gives no other version this section).
    if (FVersion >= acR2013) {
      FSegmentedFile = std::make_unique<TkvSegmentedFile>(
          FConverter, SourceBytes(AAddress, ASize, "data store"));
      FSegmentedFile->ReadFile();
    }
    break;
  default:
    break;
  }
}

void TdwgReader::ReadMetadata() {
  const std::vector<uint8_t> H = ReadAt(FStream, FStart, 0x2C);
  if (H.size() < 0x2C) HeaderCorrupted(CutShortReason("file header", H.size(), 0x2C));
  FMetadata.ReleaseVersion = FHead.Maintenance;
  FMetadata.PreviewAddress = FHead.PreviewAddress;
  FMetadata.OrigFileSavedVer = FHead.AppVersion;
  FMetadata.OrigFileSavedReleaseVer = FHead.AppMaintenance;
  FMetadata.CodePage = FHead.CodePage;
  FMetadata.SecurityFlags = LE32(H, 0x18);
  FMetadata.SummaryInfoAddress = LE32(H, 0x20);
  FMetadata.VBAProjectAddress = LE32(H, 0x24);
}

void TdwgReader::ReadTemplate(std::span<const uint8_t> ASection) {
  TdwgTemplateFields F;
  try {
    TdwgBitCursor C(ASection);
    TdwgAnsiStringReader Names(&C, 0);
    TdwgRecordReadIO In(C, C, Names, FVersion);
    DescribeDWGTemplate(In, F);
  } catch (const EReadError&) {
    return; // cut off: it says nothing
  }
  bool& Metric = FConverter->GetPHeadVarStruct()->Measurement;
  if (FVersion <= acR2000)
    Metric = F.Measurement != 0;
  else if (F.Measurement != 0)
    Metric = true;
}

// ---- preview ----

void TdwgReader::ReadPreview() {
  auto* Conv = dynamic_cast<TkvDWGConverter*>(FConverter);
  if (!Conv) return;
  const std::vector<uint8_t> Area = ReadAt(FStream, FStart + FImage, DWGPreviewAreaSize);
  if (Area.size() < 21 || std::memcmp(Area.data(), DWGPreviewSentinel, 16) != 0) return;
  TdwgPreviewFields P;
  try {
    TdwgBitCursor C(Area, 16 * 8);
    TdwgAnsiStringReader Names(&C, 0);
    TdwgRecordReadIO In(C, C, Names, FVersion);
    DescribeDWGPreview(In, P);
  } catch (const EReadError&) {
    return; // entries cut off by the file's end
  }
  int64_t Start = -1, Size = 0;
  for (const TdwgPreviewEntryFields& E : P.Entries)
    if (E.Code == 2) {
      Start = E.Start;
      Size = E.Size;
      break;
    }
  // A bitmap needs at least its 40-byte information header.
  if (Start < 0 || Size < 40) return;
  const std::vector<uint8_t> Dib = ReadAt(FStream, FStart + Start, Size);
  if (int64_t(Dib.size()) < Size) return;
  const std::span<const uint8_t> D(Dib);
  const int64_t Total = 14 + Size;
  const int64_t ImageSize = LE32(D, 20);
  int64_t BitsOffset = Total - ImageSize;
  // Bitmaps that leave the image size 0 (allowed when uncompressed): the pixels follow the
  // header and the colour table.
  if (ImageSize <= 0 || ImageSize > Size - 40) {
    const int64_t Bits = LE16(D, 14);
    int64_t Colors = LE32(D, 32);
    if (Colors == 0 && Bits <= 8) Colors = int64_t(1) << Bits;
    BitsOffset = 14 + int64_t(LE32(D, 0)) + 4 * Colors;
  }
  TMemoryStream File;
  std::vector<uint8_t>& F = File.Data();
  F = {'B', 'M'};
  for (uint32_t V : {uint32_t(Total), 0u, uint32_t(BitsOffset)})
    for (int B = 0; B < 4; ++B)
      F.push_back(uint8_t(V >> (8 * B)));
  F.insert(F.end(), Dib.begin(), Dib.end());
  auto Bitmap = std::make_unique<TBitmap>();
  try {
    Bitmap->LoadFromStream(File);
  } catch (const std::exception&) {
    return;
  }
  Conv->SetPreview(std::move(Bitmap));
  FPreviewMade = true;
}

// ---- failures inside objects ----

void TdwgReader::RememberObjectError(std::exception_ptr AError, uint64_t AHandle) {
  if (FException || !AError) return;
  FException = AError;
  FExceptionEntityHandle = AHandle;
}

void TdwgReader::RaiseObjectError() {
  if (!FException) return;
  std::exception_ptr E = FException;
  FException = nullptr;
  try {
    std::rethrow_exception(E);
  } catch (Exception& X) {
    std::string M = X.ClassName();
    if (FExceptionEntityHandle != 0) {
      char Hex[24];
      std::snprintf(Hex, sizeof(Hex), "%llX",
                    static_cast<unsigned long long>(FExceptionEntityHandle));
      M += ": Entity handle = $" + std::string(Hex);
    }
    const std::string Lost = LostPagesText();
    X.SetMessage(M + ". Its data could not be read" + (Lost.empty() ? "" : ": " + Lost) + ".");
    throw;
  }
}

std::string TdwgReader::LostPagesText() const {
  auto Pages = [](uint32_t ACount) {
    return std::to_string(ACount) + (ACount == 1 ? " data page" : " data pages");
  };
  std::string R;
  if (FLostPages.PastEnd != 0)
    R = "the file is cut short (" + Pages(FLostPages.PastEnd) +
        (FLostPages.PastEnd == 1 ? " lies" : " lie") + " past its end)";
  if (FLostPages.Damaged != 0)
    R += (R.empty() ? "" : ", and ") + Pages(FLostPages.Damaged) +
         (FLostPages.Damaged == 1 ? " is" : " are") + " damaged";
  return R;
}

// ---- what object readers record ----

void TdwgReader::AddViewport(uint64_t ALayoutRecord, uint64_t AViewport) {
  FViewports[ALayoutRecord].push_back(AViewport);
}

TkvLinkObject* TdwgReader::ArrowLink(const std::string& AName) {
  std::string Key = AName;
  for (char& C : Key)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  TkvEntityPtr<TkvLinkObject>& L = FArrows[Key];
  if (!L) {
    L.reset(NewEntity<TkvLinkObject>());
    L->SetName(AName);
  }
  return L.get();
}

int32_t TdwgReader::ClassTypeOf(int32_t AType) const {
  const int64_t N = int64_t(AType) - 500;
  if (N >= 0 && N < int64_t(FClasses.size()) && FClasses[size_t(N)] != 0)
    return FClasses[size_t(N)];
  return AType;
}
