// The DWG writer's file: the ten section streams, the order they are filled and written, and the
// sections of fixed layout (file header with its locators, auxiliary header, preview, free space,
// template, second header).
#include "writers/CADtoDWG.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/dwg/DWGAuxHeaderRecord.h"
#include "formats/dwg/DWGFileHeaderRecord.h"
#include "formats/dwg/DWGFreeSpaceRecord.h"
#include "formats/dwg/DWGPreviewRecord.h"
#include "formats/dwg/DWGSecondHeaderRecord.h"
#include "formats/dwg/DWGSentinels.h"
#include "formats/dwg/DWGTemplateRecord.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvCodePageIndexes.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/Viewport.h"
#include "platform/Bitmap.h"
#include "platform/BmpCodec.h"
#include "platform/Clock.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"
#include "writers/DWGRecordWriteIO.h"

// Builds an R2000 drawing in memory and hands it to the target stream at the very end. The
// sections refer to each other by address, and SectionOffset gets an address by adding up the
// sizes of the streams stored earlier, so a section that records addresses can be built only once
// those streams have their final length. ExportToStream keeps to that: classes and objects first,
// a zeroed file header to hold its place, the remaining sections, then the real file header. The
// fixed sections fill a field struct, have a Describe function write it to a bit stream and pass
// that to WriteSection. Handles changed in the caller's document meanwhile are listed in
// FEntitiesWithAddedHandles and FReplacedHandles, from which they are put back.
KV_EXPORT_CLASS_IMPL(TkvCADtoDWG)

namespace {

// The order the streams go into the file.
constexpr int32_t cStreamOrder[] = {6, 5, 7, 0, 1, 8, 2, 3, 9, 4};
// Section addresses are computed from this size before the header exists, so what WriteFileHeader
// builds has to come to exactly 97 bytes, CRC and end sentinel included.
constexpr int32_t cFileHeaderSize = 97;
constexpr uint16_t cR2000VersionNumber = 23;

// Splits a date into a Julian day and the milliseconds within it. A date within 1e-12 of 0 counts
// as no date and gives 0 and 0 instead of being converted.
void JulianOf(double ADate, uint32_t& ADay, uint32_t& AMs) {
  if (std::fabs(ADate) <= 1e-12) {
    ADay = AMs = 0;
    return;
  }
  int32_t D = 0, M = 0;
  DateTimeToJulian(ADate, D, M);
  ADay = uint32_t(D);
  AMs = uint32_t(M);
}

} // namespace

TkvCADtoDWG::TkvCADtoDWG() = default;

TkvCADtoDWG::~TkvCADtoDWG() {
  ClearExportData();
}

void TkvCADtoDWG::Init(TkvCADImage* ACADImage) {
  TkvCADDirectExport::Init(ACADImage);
  // Without a converter, code page 0 goes into FileCodePage. FCodePage is the page the record
  // writers get, while FDWGCodePage is its DWG index, which the two file headers store.
  const int32_t CP = GetConverter() ? GetConverter()->GetCodePage() : 0;
  FCodePage = uint32_t(FileCodePage(CP));
  FDWGCodePage = uint8_t(CPToDWGCodePageIndex(int32_t(FCodePage), false));
}

ExceptClass TkvCADtoDWG::GetExportExceptionClass() const {
  return &MakeExportException<EDWGExportError>;
}

void TkvCADtoDWG::SetVersion(TkvDWGVersion Value) {
  // Thrown before the base sees the value, so a refused version leaves the earlier setting in
  // place.
  if (Value != acR2000) throw EDWGUnsupportedExportVersion("Unsuported version");
  TkvCADDirectExport::SetVersion(Value);
}

void TkvCADtoDWG::ClearExportData() {
  // Before the base frees the substitute groups.
  for (TkvDXFEntity* E : FEntitiesWithAddedHandles)
    E->SetHandle(0);
  FEntitiesWithAddedHandles.clear();
  // Runs backwards so that an entity listed twice ends with its oldest handle: entries (E, 10) and
  // then (E, 25) set 25 first and 10 last.
  for (auto It = FReplacedHandles.rbegin(); It != FReplacedHandles.rend(); ++It)
    It->first->SetHandle(It->second);
  FReplacedHandles.clear();
  TkvCADDirectExport::ClearExportData();
  FOleFrameId = 0;
  FGroupDepth = 0;
  for (auto& S : FSections)
    S.clear();
  FClasses.clear();
  FObjectsMap.Clear();
  FCreatedElements.Clear();
  FWrittenHandles.Clear();
  FModelSpaceHandle = FPaperSpaceHandle = 0;
  FACADXDataAppID = FXDataAppID = 0;
  FCreatedEndBlk.clear();
  FCreatedSeqEnd.clear();
  FWrittenBlocks.clear();
  FWrittenInserts.clear();
  FLineTypeFlags.clear();
  for (TkvDXFEntity* E : FEntitiesWithAddedHandles)
    E->SetHandle(0);
  FEntitiesWithAddedHandles.clear();
  if (FAddedViewPort && FAddedViewPortLayout)
    if (TkvDXFBlock* B = FAddedViewPortLayout->GetPaperSpaceBlock()) {
      // The block is searched by the pointer FAddedViewPort holds, so this has to come before the
      // reset below. An index below 0 means the viewport is not in the block and there is nothing
      // to take out.
      const int32_t I = B->IndexOfEntity(FAddedViewPort.get());
      if (I >= 0) B->DeleteEntity(I);
    }
  FAddedViewPort.reset();
  FAddedViewPortLayout = nullptr;
  FTemporaries.clear();
}

int32_t TkvCADtoDWG::GetObjectTypeBitCount(uint16_t ADWGObjCode) {
  // An OT is a BS: two bits for 0 and 256, then a byte or a short.
  if (ADWGObjCode == 0 || ADWGObjCode == 256) return 2;
  // Type 42 takes 2 + 8 = 10 bits, type 500 takes 2 + 16 = 18.
  return ADWGObjCode < 256 ? 10 : 18;
}

// ---- sections

void TkvCADtoDWG::WriteSection(int32_t AIndex, const TkvDWGBits& ABits, bool AClear,
                               std::span<const uint8_t> ABegin, std::span<const uint8_t> AEnd) {
  RaiseIf(AIndex < 0 || AIndex >= GetSectionStreamCount(), "The section number is invalid");
  std::vector<uint8_t>& S = FSections[AIndex];
  // With AClear the stream is replaced, so building a section again does not double it; without it
  // the new bytes go after those already there.
  if (AClear) S.clear();
  S.insert(S.end(), ABegin.begin(), ABegin.end());
  ABits.AppendTo(S);
  S.insert(S.end(), AEnd.begin(), AEnd.end());
}

// Adds up the streams stored before AIndex, so the result holds only while none of them changes
// size. For stream 7 it is the sizes of 6 and 5: with 97 and 120 bytes, offset 217.
uint32_t TkvCADtoDWG::SectionOffset(int32_t AIndex) const {
  uint32_t Offset = 0;
  for (int32_t I : cStreamOrder) {
    if (I == AIndex) break;
    Offset += uint32_t(FSections[I].size());
  }
  return Offset;
}

void TkvCADtoDWG::ExportToStream(TStream& S) {
  // Handles given to entities for this export go back also when it fails.
  TScopeExit Reset([this] {
    for (TkvDXFEntity* E : FEntitiesWithAddedHandles)
      E->SetHandle(0);
    FEntitiesWithAddedHandles.clear();
    for (auto It = FReplacedHandles.rbegin(); It != FReplacedHandles.rend(); ++It)
      It->first->SetHandle(It->second);
    // Emptied here so that a later ClearExportData does not put the old handles back a second
    // time.
    FReplacedHandles.clear();
    FTemporaries.clear();
  });
  DoProgress(psStarting, 0);
  // Has to precede PrepareCreatedElements and the record writing, which take new handles: these
  // must lie above every handle the document already holds.
  RaiseHandleCounter();
  PrepareCreatedElements();
  double Now = NowDateTime();
  // The creation time lies 2 ms before the update time.
  double Ms = std::round((Now - std::floor(Now)) * 86400000.0);
  const double MsOfSecond = std::fmod(Ms, 1000.0);
  // Moves a time in the first 2 ms of a second up to 2 ms, so that both times fall in the same
  // second: at .001 the update becomes .002 and the creation .000.
  if (MsOfSecond < 2) Now += (2 - MsOfSecond) / 86400000.0;
  const double Updated = Now;
  const double Created = Now - 2 / 86400000.0;
  // Comes before the objects because records of class-based types look up their class number in
  // what this section lists. The 512 bytes are padding, which both locator lists take off the size
  // again.
  WriteClassesSection(512);
  DoProgress(psRunning, 10);
  WriteObjectsSection();
  // Read only after the objects are written, since writing them can still hand out handles. The
  // same seed goes into the auxiliary header, the header variables and the second header.
  const uint64_t HandSeed = GetNextHandle();
  DoProgress(psRunning, 70);
  // Zeros and the end sentinel give stream 6 its final 97 bytes, so every offset taken before
  // WriteFileHeader is already right.
  FSections[6].assign(cFileHeaderSize - sizeof DWGFileHeaderEndSentinel, 0);
  FSections[6].insert(FSections[6].end(), std::begin(DWGFileHeaderEndSentinel),
                      std::end(DWGFileHeaderEndSentinel));
  DoProgress(psRunning, 80);
  WriteAuxHeader(Created, Updated, HandSeed);
  WritePreview();
  WriteHeaderVariables(Created, Updated, HandSeed);
  WriteObjectMap();
  WriteFreeSpace(Updated);
  WriteTemplate();
  DoProgress(psRunning, 90);
  // Follows the free space and the template, whose sizes it records, and precedes the file header,
  // because the template is stored behind it and its address there includes this section's size.
  WriteSecondHeader(HandSeed);
  WriteFileHeader();
  DoProgress(psRunning, 95);
  // The target is not touched before this loop, so an exception in an earlier step leaves it as it
  // was.
  for (int32_t I : cStreamOrder) {
    const std::vector<uint8_t>& Section = FSections[I];
    if (Section.empty()) continue;
    RaiseIf(S.Write(Section.data(), int64_t(Section.size())) != int64_t(Section.size()),
            "The file could not be written");
  }
  DoProgress(psEnding, 100);
}

void TkvCADtoDWG::WriteAuxHeader(double ACreated, double AUpdated, uint64_t AHandSeed) {
  TdwgAuxHeaderFields F;
  F.Signature.assign({0xFF, 0x77, 0x01});
  F.Version = F.WrittenVersion = F.SavedVersion = cR2000VersionNumber;
  F.Maintenance = F.WrittenMaintenance = F.SavedMaintenance = FMaintenanceVersion;
  JulianOf(ACreated, F.CreatedDay, F.CreatedMs);
  JulianOf(AUpdated, F.UpdatedDay, F.UpdatedMs);
  // The field has 32 bits: 0x7FFFFFFE is still written as it is, and from 0x7FFFFFFF on the field
  // holds 0xFFFFFFFF.
  F.HandSeed = AHandSeed >= 0x7FFFFFFF ? 0xFFFFFFFF : uint32_t(AHandSeed);
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  DescribeDWGAuxHeader(Out, F);
  WriteSection(5, B, true);
}

void TkvCADtoDWG::WritePreview() {
  std::vector<uint8_t> Dib;
  {
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf8bit);
    Bitmap.SetSize(180, 85);
    try {
      if (GetCADImage()) GetCADImage()->Draw(Bitmap.GetCanvas(), TRect{0, 0, 180, 85});
      Bitmap.FreeCanvas();
    } catch (const std::exception&) {
      // A drawing that cannot be drawn still gets its (blank) preview.
    }
    TMemoryStream M;
    WriteDib(Bitmap, M);
    Dib.assign(M.GetMemory(), M.GetMemory() + M.GetSize());
  }
  // The addresses in the preview count from the start of the file, so the auxiliary header must
  // already have its final size here.
  const uint32_t Start = cFileHeaderSize + uint32_t(FSections[5].size());
  // The header data (80 bytes of 0) and the bitmap follow the sentinel, the size, the count
  // and two entries of 9 bytes.
  const uint32_t HeaderData = Start + 16 + 4 + 1 + 2 * 9;
  TdwgPreviewFields F;
  F.Count = 2;
  F.Entries = {{1, HeaderData, 80}, {2, HeaderData + 80, uint32_t(Dib.size())}};
  // Counts what lies between the size field and the end sentinel: 1 + 18 + 80 = 99 bytes and the
  // bitmap, so 1099 for a bitmap of 1000 bytes.
  F.Size = 1 + 2 * 9 + 80 + uint32_t(Dib.size());
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  DescribeDWGPreview(Out, F);
  B.WriteBytes(uint8_t(0), 80);
  B.WriteBytes(Dib.data(), uint32_t(Dib.size()));
  WriteSection(7, B, true, DWGPreviewSentinel, DWGPreviewEndSentinel);
}

void TkvCADtoDWG::WriteFreeSpace(double AUpdated) {
  TdwgFreeSpaceFields F;
  F.ObjectCount = uint32_t(FObjectsMap.Count() + 4);
  JulianOf(AUpdated, F.UpdatedDay, F.UpdatedMs);
  // Needs the final sizes of streams 6, 5, 7, 0 and 1, which is why the header variables are
  // written earlier.
  F.ObjectsAddress = SectionOffset(8);
  // The chunks hold the writer's name.
  static constexpr char Name[] = "Quarnelworks";
  // Stops at 12 characters, leaving out the terminating zero of the array.
  F.Chunks.assign(Name, Name + 12);
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  DescribeDWGFreeSpace(Out, F);
  WriteSection(3, B, true);
}

void TkvCADtoDWG::WriteTemplate() {
  TdwgTemplateFields F;
  F.Measurement = GetConverter()->GetHeadVarStruct().Measurement ? 1 : 0;
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  DescribeDWGTemplate(Out, F);
  WriteSection(4, B, true);
}

void TkvCADtoDWG::WriteSecondHeader(uint64_t AHandSeed) {
  FSections[9].clear();
  TdwgSecondHeaderFields F;
  F.Address = SectionOffset(9);
  F.Version.assign({'A', 'C', '1', '0', '1', '5'});
  F.Maintenance = FMaintenanceVersion;
  F.CodePage = FDWGCodePage;
  // Stream 4 gets address 0 because it is stored behind this second header, whose own size is not
  // known yet; the file header, written later, gives its real address.
  for (uint8_t I = 0; I < 5; ++I)
    F.Locators.push_back({I, I == 4 ? 0 : SectionOffset(I), uint32_t(FSections[I].size())});
  F.Locators[1].Size -= 512;
  F.Locators.push_back({5, cFileHeaderSize, uint32_t(FSections[5].size())});
  F.LocatorCount = int32_t(F.Locators.size());
  // The handles carry no names, so each is known by its position in this list: the order must stay
  // as it is.
  F.Handles = {AHandSeed,
               TableHandle(csBlocks, dtBlockControl),
               TableHandle(csLayers, dtLayerControl),
               TableHandle(csStyles, dtStyleControl),
               TableHandle(csLTypes, dtLTypeControl),
               CreatedHandle(dtViewControl),
               CreatedHandle(dtUCSControl),
               TableHandle(csVPorts, dtVPortControl),
               CreatedHandle(dtAppIDControl),
               TableHandle(csDimStyles, dtDimStyleControl),
               CreatedHandle(dtVPEntHdrControl),
               GetDictionaryHandle("DICTIONARY (NAMED OBJECTS)"),
               GetDictionaryHandle("ACAD_MLINESTYLE"),
               GetDictionaryHandle("ACAD_GROUP")};
  F.HandleCount = int32_t(F.Handles.size());
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  // Once to learn the size: the bytes before the CRC and the eight after it, and 14.
  DescribeDWGSecondHeader(Out, F);
  F.Size = B.Size() - 10 + 14;
  // The stream still holds the first pass, which would otherwise stay in front of the second.
  B.Reset();
  DescribeDWGSecondHeader(Out, F);
  WriteSection(9, B, true, DWGSecondHeaderSentinel, DWGSecondHeaderEndSentinel);
}

void TkvCADtoDWG::WriteFileHeader() {
  TdwgFileHeaderFields F;
  F.Version.assign({'A', 'C', '1', '0', '1', '5'});
  F.Reserved.assign(5, 0);
  F.Maintenance = 6;
  F.PreviewAddress = cFileHeaderSize + uint32_t(FSections[5].size());
  F.AppVersion = 0x1D;
  F.AppMaintenance = 0x06;
  F.CodePage = uint16_t(FDWGCodePage);
  F.LocatorCount = 6;
  TkvDWGBits B;
  TkvDWGRecordWriteIO Out(B, FCodePage);
  DescribeDWGFileHeader(Out, F);
  for (uint8_t I = 0; I < 6; ++I) {
    TdwgLocatorFields L{I, cFileHeaderSize, uint32_t(FSections[5].size())};
    // Stream 5 directly follows the file header, while the others take their summed offset. The
    // classes locator leaves out the 512 padding bytes, though SectionOffset counts them for the
    // streams behind.
    if (I != 5) L = {I, SectionOffset(I), uint32_t(FSections[I].size()) - (I == 1 ? 512 : 0)};
    DescribeDWGLocator(Out, L);
  }
  // The seed 0 and the exclusive-or of six locator records.
  const uint16_t CRC = CalcCRC16(B.Data(), 0, B.Size()) ^ 0x8461;
  B.WriteRS(CRC);
  B.WriteSentinel(DWGFileHeaderEndSentinel);
  WriteSection(6, B, true);
}
