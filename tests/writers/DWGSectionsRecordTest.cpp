// The descriptions of the small sections of a DWG file (the preview's entries, the template, the
// object free space, the header variables' size) and of the small parts of records: the BLOCK
// entity's name, the graphics an entity announces, the frame of every object record and the
// header of an OLE frame's data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "export/CADExport.h"
#include "formats/dwg/DWGAuxHeaderRecord.h"
#include "formats/dwg/DWGBlockRecordRecord.h"
#include "formats/dwg/DWGEntityCommonRecord.h"
#include "formats/dwg/DWGFileHeaderRecord.h"
#include "formats/dwg/DWGFreeSpaceRecord.h"
#include "formats/dwg/DWGHeaderRecord.h"
#include "formats/dwg/DWGObjectFrameRecord.h"
#include "formats/dwg/DWGOleFrameHeaderRecord.h"
#include "formats/dwg/DWGPreviewRecord.h"
#include "formats/dwg/DWGSentinels.h"
#include "formats/dwg/DWGTemplateRecord.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvConsts.h"
#include "model/DXFConv.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/SettingScope.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"
#include "writers/kvOle.h"

namespace {

using kvtest::ExpectEveryFieldBack;

std::unique_ptr<TkvCADImage> TwoLines() {
  return kvtest::ReadDrawing("0\r\nSECTION\r\n2\r\nENTITIES\r\n"
                             "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n5\r\n21\r\n5\r\n"
                             "0\r\nLINE\r\n8\r\n0\r\n10\r\n5\r\n20\r\n0\r\n11\r\n0\r\n21\r\n5\r\n"
                             "0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

// The description over the bytes of a written file from AOffset; AEnd takes the offset after it.
template <class TFields, class TDescribe>
TFields ReadAt(const std::vector<uint8_t>& ABytes, size_t AOffset, TDescribe ADescribe,
               size_t* AEnd = nullptr) {
  TdwgBitCursor C(std::span<const uint8_t>(ABytes), AOffset * 8);
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  TFields F;
  ADescribe(In, F);
  if (AEnd) *AEnd = size_t((C.GetPosition() + 7) / 8);
  return F;
}

uint32_t LE32At(const std::vector<uint8_t>& ABytes, size_t AOffset) {
  uint32_t V = 0;
  std::memcpy(&V, &ABytes[AOffset], 4);
  return V;
}

constexpr auto cPreview = [](auto& io, TdwgPreviewFields& F) { DescribeDWGPreview(io, F); };
constexpr auto cTemplate = [](auto& io, TdwgTemplateFields& F) { DescribeDWGTemplate(io, F); };
constexpr auto cFreeSpace = [](auto& io, TdwgFreeSpaceFields& F) { DescribeDWGFreeSpace(io, F); };
constexpr auto cHeaderSize = [](auto& io, TdwgHeaderSizeFields& F) { DescribeHeaderSize(io, F); };

TEST(DWGSectionsRecord, EveryFieldComesBack) {
  ExpectEveryFieldBack<TdwgPreviewFields>(cPreview, {.Count = 1}, {}, {acR2000});
  // The description is 8-bit up to R2000, UTF-16 after.
  ExpectEveryFieldBack<TdwgTemplateFields>(cTemplate, {}, {}, {acR14, acR2000, acR2007});
  ExpectEveryFieldBack<TdwgFreeSpaceFields>(cFreeSpace, {}, {}, {acR2000});
  for (bool Long : {false, true}) {
    SCOPED_TRACE(Long);
    TdwgHeaderSizeFields Start;
    Start.LongSize = Long;
    // The reader learns LongSize from the file's version, not from the section.
    auto Describe = [Long](auto& io, TdwgHeaderSizeFields& F) {
      F.LongSize = Long;
      DescribeHeaderSize(io, F);
    };
    ExpectEveryFieldBack<TdwgHeaderSizeFields>(Describe, Start, {}, {acR2000, acR2010});
  }
}

// A written file read through the descriptions: every section ends where its locator says, and
// holds what the writer put there.
TEST(DWGSectionsRecord, TheWrittenSectionsHoldWhatTheirDescriptionsList) {
  TWallClockScope Clock([] { return 46082.5; });
  auto P = TwoLines();
  const std::vector<uint8_t> File = kvtest::DWGBytes(P.get());
  const auto Head = ReadAt<TdwgFileHeaderFields>(
      File, 0, [](auto& io, TdwgFileHeaderFields& F) { DescribeDWGFileHeader(io, F); });
  ASSERT_EQ(Head.LocatorCount, 6);
  std::vector<TdwgLocatorFields> L(6);
  for (size_t I = 0; I < L.size(); ++I)
    L[I] = ReadAt<TdwgLocatorFields>(
        File, 25 + 9 * I, [](auto& io, TdwgLocatorFields& F) { DescribeDWGLocator(io, F); });
  size_t End = 0;

  // The preview: the size counts from the count to the end sentinel; the bitmap entry places a
  // bitmap information header of 180 x 85 pixels.
  const size_t At = Head.PreviewAddress;
  ASSERT_EQ(std::memcmp(&File[At], DWGPreviewSentinel, 16), 0);
  const auto Preview = ReadAt<TdwgPreviewFields>(File, At + 16, cPreview, &End);
  ASSERT_EQ(Preview.Entries.size(), 2u);
  EXPECT_EQ(End, At + 16 + 4 + 1 + 2 * 9);
  EXPECT_EQ(Preview.Entries[0].Code, 1);
  EXPECT_EQ(Preview.Entries[0].Start, End);
  EXPECT_EQ(Preview.Entries[0].Size, 80u);
  const TdwgPreviewEntryFields& Bmp = Preview.Entries[1];
  EXPECT_EQ(Bmp.Code, 2);
  EXPECT_EQ(Bmp.Start, End + 80);
  const size_t BmpEnd = size_t(Bmp.Start) + Bmp.Size;
  EXPECT_EQ(At + 16 + 4 + Preview.Size, BmpEnd);
  ASSERT_LE(BmpEnd + 16, File.size());
  EXPECT_EQ(std::memcmp(&File[BmpEnd], DWGPreviewEndSentinel, 16), 0);
  EXPECT_EQ(LE32At(File, Bmp.Start), 40u);
  EXPECT_EQ(LE32At(File, Bmp.Start + 4), 180u);
  EXPECT_EQ(LE32At(File, Bmp.Start + 8), 85u);

  // The free space: the objects lie at its address and it has the update time of the aux header.
  const auto Free = ReadAt<TdwgFreeSpaceFields>(File, L[3].Address, cFreeSpace, &End);
  EXPECT_EQ(End, size_t(L[3].Address) + L[3].Size);
  const auto Aux = ReadAt<TdwgAuxHeaderFields>(
      File, L[5].Address, [](auto& io, TdwgAuxHeaderFields& F) { DescribeDWGAuxHeader(io, F); });
  EXPECT_EQ(Free.UpdatedDay, Aux.UpdatedDay);
  EXPECT_EQ(Free.UpdatedMs, Aux.UpdatedMs);
  EXPECT_EQ(Free.ChunkCount, 4);
  EXPECT_GT(Free.ObjectCount, 2u + 4u);
  // The objects follow the classes and their padding.
  EXPECT_EQ(Free.ObjectsAddress, L[1].Address + L[1].Size + 512);

  // The template: no description, the drawing's measurement.
  const auto Template = ReadAt<TdwgTemplateFields>(File, L[4].Address, cTemplate, &End);
  EXPECT_EQ(End, size_t(L[4].Address) + L[4].Size);
  EXPECT_EQ(Template.DescriptionLength, 0);
  EXPECT_EQ(Template.Measurement, P->GetConverter()->GetHeadVarStruct().Measurement ? 1 : 0);

  // The header variables: the size counts the bytes between it and the CRC.
  ASSERT_EQ(std::memcmp(&File[L[0].Address], DWGHeaderSentinel, 16), 0);
  const auto Size = ReadAt<TdwgHeaderSizeFields>(File, L[0].Address + 16, cHeaderSize);
  EXPECT_EQ(size_t(16 + 4) + Size.Size + 2 + 16, L[0].Size);
  EXPECT_EQ(std::memcmp(&File[L[0].Address + 16 + 4 + Size.Size + 2], DWGHeaderEndSentinel, 16), 0);
}

// Read back, the preview is the written bitmap and the template says whether the drawing is
// metric.
TEST(DWGSectionsRecord, TheReaderTakesThePreviewAndTheTemplateWritten) {
  auto P = TwoLines();
  TkvHeadVarStruct H = P->GetConverter()->GetHeadVarStruct();
  H.Measurement = true;
  P->GetConverter()->SetHeadVarStruct(H);
  std::vector<uint8_t> File = kvtest::DWGBytes(P.get());
  {
    TSettingScope<bool> PreviewOnly(LoadPreviewOnly, true);
    auto Back = kvtest::ReadDWGBytes(File);
    ASSERT_NE(Back->GetPreview(), nullptr);
    EXPECT_EQ(Back->GetWidth(), 180);
    EXPECT_EQ(Back->GetHeight(), 85);
  }
  EXPECT_TRUE(kvtest::ReadDWGBytes(File)->GetConverter()->GetHeadVarStruct().Measurement);
  const size_t TemplateAt = LE32At(File, 25 + 4 * 9 + 1);
  std::vector<uint8_t> English = File;
  English[TemplateAt + 2] = 0;
  EXPECT_FALSE(kvtest::ReadDWGBytes(English)->GetConverter()->GetHeadVarStruct().Measurement);
  // A template with a description, moved to the file's end: its measurement follows the text.
  const uint32_t Moved = uint32_t(File.size());
  for (int B : {3, 0, int('a'), int('b'), int('c'), 0, 0})
    File.push_back(uint8_t(B));
  std::memcpy(&File[25 + 4 * 9 + 1], &Moved, 4);
  EXPECT_FALSE(kvtest::ReadDWGBytes(File)->GetConverter()->GetHeadVarStruct().Measurement);
  File[Moved + 5] = 1;
  EXPECT_TRUE(kvtest::ReadDWGBytes(File)->GetConverter()->GetHeadVarStruct().Measurement);
}

// An imperial drawing stays imperial, a metric one metric.
TEST(DWGSectionsRecord, TheDrawingsMeasurementComesBack) {
  for (bool Metric : {false, true}) {
    SCOPED_TRACE(Metric);
    auto P = TwoLines();
    TkvHeadVarStruct H = P->GetConverter()->GetHeadVarStruct();
    H.Measurement = Metric;
    P->GetConverter()->SetHeadVarStruct(H);
    EXPECT_EQ(kvtest::ReadDWGBytes(kvtest::DWGBytes(P.get()))
                  ->GetConverter()
                  ->GetHeadVarStruct()
                  .Measurement,
              Metric);
  }
}

TEST(DWGSectionsRecord, TheBlockEntityNameComesBack) {
  ExpectEveryFieldBack<TdwgBlockFields>([](auto& io, TdwgBlockFields& F) { DescribeBlock(io, F); });
}

// Graphics announced by the entity's first bit stand before its size (R14) and its mode; the
// caller reads them over.
TEST(DWGSectionsRecord, GraphicsStandWhereTheEntityAnnouncesThem) {
  for (TkvDWGVersion V : {acR14, acR2000}) {
    SCOPED_TRACE(int(V));
    TdwgEntityCommonFields F;
    F.HasGraphics = true;
    F.BitSize = 1234;
    F.Mode = 2;
    F.LineTypeScale = 3.5;
    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252, V);
    DescribeEntityCommon(Out, F, [&] {
      Bits.WriteRL(2);
      Bits.WriteRS(0x7777);
    });
    TdwgBitCursor C(Bits.Bytes());
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgRecordReadIO In(C, C, Strings, V);
    TdwgEntityCommonFields B;
    int32_t Graphics = 0;
    DescribeEntityCommon(In, B, [&] {
      ASSERT_EQ(C.ReadRL(), 2);
      Graphics = C.ReadRS();
    });
    EXPECT_EQ(Graphics, 0x7777);
    EXPECT_TRUE(B.HasGraphics);
    EXPECT_EQ(B.BitSize, V <= acR14 ? 1234u : 0u);
    EXPECT_EQ(B.Mode, 2);
    EXPECT_DOUBLE_EQ(B.LineTypeScale, 3.5);
  }
}

TEST(DWGSectionsRecord, EveryObjectFrameFieldComesBack) {
  ExpectEveryFieldBack<TdwgObjectSizeFields>(
      [](auto& io, TdwgObjectSizeFields& F) { DescribeObjectSize(io, F); }, {}, {},
      {acR14, acR2000, acR2004, acR2007});
  // A size of one, two and three words.
  for (uint32_t Size : {0x10u, 0x8001u, 0x40000001u}) {
    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252);
    TdwgObjectSizeFields F{Size};
    DescribeObjectSize(Out, F);
    EXPECT_EQ(size_t(Bits.Size()), Size < 0x8000 ? 2u : Size < 0x40000000 ? 4u : 6u);
    const std::vector<uint8_t> Written(Bits.Bytes().begin(), Bits.Bytes().end());
    EXPECT_EQ(ReadAt<TdwgObjectSizeFields>(Written, 0,
                                           [](auto& io, auto& G) { DescribeObjectSize(io, G); })
                  .Size,
              Size);
  }
  ExpectEveryFieldBack<TdwgObjectTypeFields>(
      [](auto& io, TdwgObjectTypeFields& F) { DescribeObjectType(io, F); }, {}, {},
      {acR14, acR2000, acR2004, acR2007});
}

// The objects section of a written file, walked record by record through the frame: each record
// has a type, its CRC follows it, and the last one ends where the object map begins.
TEST(DWGSectionsRecord, TheWrittenObjectsAreFramedAsTheirDescriptionSays) {
  auto P = TwoLines();
  const std::vector<uint8_t> File = kvtest::DWGBytes(P.get());
  std::vector<TdwgLocatorFields> L(3);
  for (size_t I = 0; I < L.size(); ++I)
    L[I] = ReadAt<TdwgLocatorFields>(
        File, 25 + 9 * I, [](auto& io, TdwgLocatorFields& F) { DescribeDWGLocator(io, F); });
  size_t At = L[1].Address + L[1].Size + 512;
  int Records = 0, Lines = 0;
  while (At < L[2].Address) {
    SCOPED_TRACE(At);
    size_t Start = 0;
    const auto Frame = ReadAt<TdwgObjectSizeFields>(
        File, At, [](auto& io, auto& F) { DescribeObjectSize(io, F); }, &Start);
    ASSERT_LE(Start + Frame.Size + 2, L[2].Address);
    const auto Type = ReadAt<TdwgObjectTypeFields>(
        File, Start, [](auto& io, auto& F) { DescribeObjectType(io, F); });
    EXPECT_GT(Type.Type, 0);
    Lines += Type.Type == dtLine;
    const size_t CRCAt = Start + Frame.Size;
    EXPECT_EQ(File[CRCAt] | File[CRCAt + 1] << 8, CalcCRC16(&File[At], 0xC0C1, CRCAt - At));
    At = CRCAt + 2;
    ++Records;
  }
  EXPECT_EQ(At, L[2].Address);
  EXPECT_GE(Lines, 2);
  EXPECT_GT(Records, 20);
}

// The header that opens an OLE frame's data: made by the writers (DWG and DXF), taken apart by
// the DWG reader.
TEST(DWGSectionsRecord, TheOleFrameHeaderComesBack) {
  ExpectEveryFieldBack<TdwgOleFrameHeaderFields>(
      [](auto& io, TdwgOleFrameHeaderFields& F) { DescribeOleFrameHeader(io, F); }, {}, {},
      {acR2000});
  auto F = MakeEntity<TkvDXFOle2Frame>();
  F->SetPoint({1.5, 2.5, 0});
  F->SetPoint1({4.5, 8.5, 0});
  F->SetTileModeDescriptor(6);
  F->SetAspect(2);
  F->SetBinaryData(std::string(300, 'x'));
  TkvOleFrameHeader H;
  FillOleFrameHeader(*F, 77, H);
  size_t End = 0;
  const auto Back = ReadAt<TdwgOleFrameHeaderFields>(
      std::vector<uint8_t>(H.begin(), H.end()), 0,
      [](auto& io, TdwgOleFrameHeaderFields& G) { DescribeOleFrameHeader(io, G); }, &End);
  EXPECT_EQ(End, H.size());
  EXPECT_EQ(Back.Corners[0], (TFPoint{1.5, 2.5, 0}));
  EXPECT_EQ(Back.Corners[2], (TFPoint{4.5, 8.5, 0}));
  EXPECT_EQ(Back.FrameId, 77u);
  EXPECT_EQ(Back.TileMode ^ 1, 6u);
  EXPECT_EQ(Back.Aspect, 2u);
  EXPECT_EQ(Back.ObjectSize, 300u);
}

} // namespace
