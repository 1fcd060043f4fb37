// The descriptions of the DWG file container: the file header with its locators, the object
// map's pages, the classes, and the second and auxiliary headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "export/CADExport.h"
#include "formats/dwg/DWGAuxHeaderRecord.h"
#include "formats/dwg/DWGClasses.h"
#include "formats/dwg/DWGClassesRecord.h"
#include "formats/dwg/DWGFileHeaderRecord.h"
#include "formats/dwg/DWGObjectMapRecord.h"
#include "formats/dwg/DWGSecondHeaderRecord.h"
#include "formats/dwg/DWGSentinels.h"
#include "formats/dwg/kvDWGHelpers.h"
#include "model/DXFConv.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "render/CADImage.h"
#include "writers/CADtoDWG.h"

namespace {

using kvtest::ExpectEveryFieldBack;

// A drawing of ALines lines whose DWG code page is ACodePage.
std::unique_ptr<TkvCADImage> Lines(int ALines, const std::string& ACodePage) {
  // Builds DXF text as pairs of group code and value, each on its own line. The code page goes
  // into the HEADER section, and the ENTITIES section stays open for the loop below to fill.
  std::string Dxf = "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$DWGCODEPAGE\r\n3\r\n" + ACodePage +
                    "\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n";
  for (int I = 0; I < ALines; ++I)
    Dxf += "0\r\nLINE\r\n8\r\n0\r\n10\r\n" + std::to_string(I) + "\r\n20\r\n0\r\n11\r\n" +
           std::to_string(I) + "\r\n21\r\n1\r\n";
  return kvtest::ReadDrawing(Dxf + "0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

// The description over bytes of a written file.
template <class TFields, class TDescribe>
TFields ReadRecordAt(const std::vector<uint8_t>& ABytes, size_t AOffset, TDescribe ADescribe) {
  // The cursor counts in bits, hence the byte offset times 8. It is passed twice to the read
  // policy below, so everything the description reads advances one shared position.
  TdwgBitCursor C(std::span<const uint8_t>(ABytes), AOffset * 8);
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  TFields F;
  ADescribe(In, F);
  return F;
}

// ASentinel must point to at least 16 bytes. The length is checked before the comparison, so an
// offset too near the end of the file gives false instead of reading past the buffer.
bool SentinelAt(const std::vector<uint8_t>& ABytes, size_t AOffset, const uint8_t* ASentinel) {
  return AOffset + 16 <= ABytes.size() && std::memcmp(&ABytes[AOffset], ASentinel, 16) == 0;
}

TEST(DWGContainerRecord, EveryFileHeaderFieldComesBack) {
  ExpectEveryFieldBack<TdwgFileHeaderFields>(
      [](auto& io, TdwgFileHeaderFields& F) { DescribeDWGFileHeader(io, F); });
  struct TLocators {
    // Three locators described one after another also show that each one ends exactly where the
    // next begins.
    std::vector<TdwgLocatorFields> Items = std::vector<TdwgLocatorFields>(3);
  };
  ExpectEveryFieldBack<TLocators>([](auto& io, TLocators& L) {
    for (TdwgLocatorFields& I : L.Items)
      DescribeDWGLocator(io, I);
  });
}

// The page's size is what its elements take as written; its CRC follows them, big-endian.
TEST(DWGContainerRecord, EveryObjectMapFieldComesBackInItsPage) {
  for (uint64_t First : {0, 1, 2, 3}) {
    SCOPED_TRACE(First);
    TdwgObjectMapPageFields A;
    kvtest::TFillIO Fill(acR2000, {.First = First});
    DescribeDWGObjectMapPage(Fill, A);
    // The page carries its own size, which must be known before the page is written. So the deltas
    // are first written alone to measure them, then the buffer is reset and the whole page is
    // written.
    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252);
    for (TdwgMapDeltaFields& D : A.Deltas)
      DescribeDWGMapDelta(Out, D);
    // The size counts its own two bytes and the deltas, but not the CRC. Deltas of 10 bytes give a
    // size of 12 and a page of 14 bytes, with the CRC at indexes 12 and 13.
    A.Size = uint16_t(2 + Bits.Size());
    Bits.Reset();
    DescribeDWGObjectMapPage(Out, A);
    const std::vector<uint8_t> Page(Bits.Bytes().begin(), Bits.Bytes().end());
    ASSERT_EQ(Page.size(), A.Size + 2u);
    const uint16_t CRC = CalcCRC16(Page.data(), 0xC0C1, A.Size);
    EXPECT_EQ(Page[A.Size], CRC >> 8);
    EXPECT_EQ(Page[A.Size + 1], CRC & 0xFF);

    // Bytes after the CRC are no elements of the page.
    std::vector<uint8_t> Read = Page;
    // The read has to stop by the page's size, not by the end of the buffer. If it took these
    // bytes as deltas, the two field lists compared below would differ in length.
    Read.insert(Read.end(), {0x85, 0x01, 0x7F});
    auto B = ReadRecordAt<TdwgObjectMapPageFields>(
        Read, 0, [](auto& io, TdwgObjectMapPageFields& F) { DescribeDWGObjectMapPage(io, F); });
    kvtest::TListIO Written(acR2000), Back(acR2000);
    DescribeDWGObjectMapPage(Written, A);
    DescribeDWGObjectMapPage(Back, B);
    ASSERT_EQ(Back.Fields.size(), Written.Fields.size());
    for (size_t I = 0; I < Back.Fields.size(); ++I)
      EXPECT_EQ(Back.Fields[I].Value, Written.Fields[I].Value)
          << I << " " << Written.Fields[I].Name;
  }
}

// Enough objects for the map to take several pages; each page's deltas start again from 0.
TEST(DWGContainerRecord, AWrittenFileLocatesItsSectionsAndKeepsItsCodePage) {
  constexpr int cLines = 1500;
  auto P = Lines(cLines, "ANSI_1251");
  // Checked before writing, so that a code page lost while reading the DXF is not mistaken for a
  // fault of the writer.
  ASSERT_EQ(P->GetConverter()->GetCodePage(), 1251);
  const std::vector<uint8_t> File = kvtest::DWGBytes(P.get());

  const auto Head = ReadRecordAt<TdwgFileHeaderFields>(
      File, 0, [](auto& io, TdwgFileHeaderFields& F) { DescribeDWGFileHeader(io, F); });
  EXPECT_EQ(std::string(Head.Version.begin(), Head.Version.end()), "AC1015");
  EXPECT_EQ(Head.Maintenance, 6);
  EXPECT_TRUE(SentinelAt(File, Head.PreviewAddress, DWGPreviewSentinel));
  ASSERT_EQ(Head.LocatorCount, 6);
  std::vector<TdwgLocatorFields> L(6);
  for (size_t I = 0; I < L.size(); ++I) {
    // The locators start at byte 25 and take 9 bytes each, so the six lie at 25, 34, 43, 52, 61
    // and 70.
    L[I] = ReadRecordAt<TdwgLocatorFields>(
        File, 25 + 9 * I, [](auto& io, TdwgLocatorFields& F) { DescribeDWGLocator(io, F); });
    EXPECT_EQ(L[I].Number, I);
    // The sum is made in 64 bits, so a bad address or size cannot wrap around and pass as lying
    // inside the file.
    EXPECT_LE(uint64_t(L[I].Address) + L[I].Size, File.size()) << I;
  }
  EXPECT_TRUE(SentinelAt(File, L[0].Address, DWGHeaderSentinel));
  EXPECT_TRUE(SentinelAt(File, L[1].Address, DWGClassesSentinel));
  // The section's size takes in both sentinels, so the closing one fills its last 16 bytes.
  EXPECT_TRUE(SentinelAt(File, L[1].Address + L[1].Size - 16, DWGClassesEndSentinel));

  // The map's pages, to the empty one that ends it.
  size_t At = L[2].Address, Objects = 0, Pages = 0;
  for (;;) {
    const auto Page = ReadRecordAt<TdwgObjectMapPageFields>(
        File, At, [](auto& io, TdwgObjectMapPageFields& F) { DescribeDWGObjectMapPage(io, F); });
    ++Pages;
    // The size leaves out the two CRC bytes, so they are added to reach the next page. This comes
    // before the break, so that the empty page is stepped over too and At can be compared with the
    // section's end.
    At += Page.Size + 2u;
    // A size of 2 covers nothing but the size field itself, which marks the empty page.
    if (Page.Size == 2) break;
    // A page may run past the limit, but by 15 bytes at most.
    EXPECT_LT(Page.Size, cDWGObjectMapPageBytes + 16);
    ASSERT_FALSE(Page.Deltas.empty());
    // Locations from the file's start: the first one lies past the classes.
    EXPECT_GT(uint64_t(Page.Deltas[0].Location), uint64_t(L[1].Address));
    Objects += Page.Deltas.size();
  }
  EXPECT_EQ(At, uint64_t(L[2].Address) + L[2].Size);
  // The closing empty page is counted, so this asks for at least two pages that hold objects.
  EXPECT_GE(Pages, 3u);
  EXPECT_GT(Objects, size_t(cLines));

  const auto Back = kvtest::ReadDWGBytes(File);
  EXPECT_EQ(Back->GetConverter()->GetCodePage(), 1251);
  EXPECT_EQ(kvtest::ModelCensus(*Back, false)["LINE"], cLines);
}

TEST(DWGContainerRecord, EveryClassFieldComesBack) {
  for (uint64_t First : {0, 1}) {
    SCOPED_TRACE(First);
    ExpectEveryFieldBack<TdwgClassFields>(
        [](auto& io, TdwgClassFields& F) { DescribeDWGClass(io, F); }, {}, {.First = First});
    ExpectEveryFieldBack<TdwgClassesHeadFields>(
        [](auto& io, TdwgClassesHeadFields& F) {
          DescribeDWGClassesSize(io, F);
          DescribeDWGClassesHead(io, F);
        },
        {}, {.First = First}, {acR2000, acR2004, acR2007});
  }
}

// The classes of a written file are the table's rows, numbered from 500; the size counts them to
// the CRC.
TEST(DWGContainerRecord, AWrittenFileDeclaresTheClassesOfItsTable) {
  auto P = Lines(1, "ANSI_1252");
  const std::vector<uint8_t> File = kvtest::DWGBytes(P.get());
  const auto Locator = ReadRecordAt<TdwgLocatorFields>(
      File, 25 + 9, [](auto& io, TdwgLocatorFields& F) { DescribeDWGLocator(io, F); });
  ASSERT_EQ(Locator.Number, 1);
  const size_t At = Locator.Address;
  ASSERT_TRUE(SentinelAt(File, At, DWGClassesSentinel));

  // One cursor is kept for the whole section, because the classes follow each other in a bit
  // stream and each begins at the bit where the last one ended.
  TdwgBitCursor C(std::span<const uint8_t>(File), (At + 16) * 8);
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000, true);
  TdwgClassesHeadFields H;
  DescribeDWGClassesSize(In, H);
  DescribeDWGClassesHead(In, H);
  // The size counts from after its own 4 bytes. With the sentinel at 1000 and a size of 500, the
  // CRC lies at 1520 and covers the 504 bytes from 1016.
  const size_t CRCAt = At + 16 + 4 + H.Size;
  int32_t Number = 500;
  // The number advances only for rows that are read, so a skipped row leaves no gap in the
  // numbering.
  for (const TDWGClassRow& R : cDWGClasses) {
    if (R.TableClass) continue; // the drawing has no table styles
    SCOPED_TRACE(R.DXFName);
    TdwgClassFields F;
    DescribeDWGClass(In, F);
    EXPECT_EQ(F.Number, Number++);
    EXPECT_EQ(F.Proxy, R.Proxy);
    EXPECT_EQ(F.App, R.App);
    EXPECT_EQ(F.ClassName, R.Class);
    EXPECT_EQ(F.DXFName, R.DXFName);
    EXPECT_EQ(F.ItemClassId, R.Item);
  }
  // The last class may end inside a byte, so the position is rounded up: bit 8003 gives byte 1001.
  // Equality also shows that no further class follows the table's last expected row.
  EXPECT_EQ((C.GetPosition() + 7) / 8, CRCAt);
  const uint16_t CRC = CalcCRC16(&File[At + 16], 0xC0C1, CRCAt - At - 16);
  // Here the low byte comes first, unlike in the object map's pages: bytes 0x34, 0x12 stand for
  // 0x1234.
  EXPECT_EQ(File[CRCAt] | File[CRCAt + 1] << 8, CRC);
  EXPECT_TRUE(SentinelAt(File, CRCAt + 2, DWGClassesEndSentinel));
}

TEST(DWGContainerRecord, EveryAuxAndSecondHeaderFieldComesBack) {
  ExpectEveryFieldBack<TdwgAuxHeaderFields>(
      [](auto& io, TdwgAuxHeaderFields& F) { DescribeDWGAuxHeader(io, F); }, {}, {}, {acR2000});
  ExpectEveryFieldBack<TdwgSecondHeaderFields>(
      [](auto& io, TdwgSecondHeaderFields& F) { DescribeDWGSecondHeader(io, F); }, {}, {},
      {acR2000});
}

// The reader skips both headers: read through their descriptions, the writer's bytes give every
// field listed and end where the sections do.
TEST(DWGContainerRecord, TheWrittenAuxAndSecondHeadersHoldWhatTheirDescriptionsList) {
  // The clock must be fixed before the file is written. The fraction .5 is noon, or 43200000 ms
  // into the day, which is the creation time; the update time expected below is 2 ms later.
  TWallClockScope Clock([] { return 46082.5; });
  auto P = Lines(3, "ANSI_1252");
  const std::vector<uint8_t> File = kvtest::DWGBytes(P.get());
  const auto Head = ReadRecordAt<TdwgFileHeaderFields>(
      File, 0, [](auto& io, TdwgFileHeaderFields& F) { DescribeDWGFileHeader(io, F); });
  ASSERT_EQ(Head.LocatorCount, 6);
  std::vector<TdwgLocatorFields> L(6);
  for (size_t I = 0; I < L.size(); ++I)
    L[I] = ReadRecordAt<TdwgLocatorFields>(
        File, 25 + 9 * I, [](auto& io, TdwgLocatorFields& F) { DescribeDWGLocator(io, F); });

  // Does the work of ReadRecordAt but also returns the byte offset where the description stopped.
  // The division drops a partial byte, so the result is exact only for a record that ends on a
  // byte boundary.
  auto Read = [&](size_t AAt, auto& AFields, auto ADescribe) {
    TdwgBitCursor C(std::span<const uint8_t>(File), AAt * 8);
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgRecordReadIO In(C, C, Strings, acR2000);
    ADescribe(In, AFields);
    return size_t(C.GetPosition() / 8);
  };
  TdwgAuxHeaderFields Aux;
  const size_t AuxEnd = Read(L[5].Address, Aux,
                             [](auto& io, TdwgAuxHeaderFields& F) { DescribeDWGAuxHeader(io, F); });
  EXPECT_EQ(AuxEnd, uint64_t(L[5].Address) + L[5].Size);
  EXPECT_EQ(Aux.Signature, (std::vector<uint8_t>{0xFF, 0x77, 0x01}));
  EXPECT_EQ(Aux.Version, 23);
  EXPECT_EQ(Aux.SavedVersion, 23);
  EXPECT_EQ(Aux.Maintenance, Head.Maintenance);
  // Created 2 ms before the update, on the clock's day.
  EXPECT_EQ(Aux.CreatedDay, Aux.UpdatedDay);
  // The day is a Julian day number, so the clock's own 46082 stored unconverted would fail here.
  EXPECT_GT(Aux.UpdatedDay, 2400000u);
  EXPECT_EQ(Aux.UpdatedMs - Aux.CreatedMs, 2u);
  EXPECT_EQ(Aux.UpdatedMs, 43200002u);

  // The second header is found by its sentinel, not through a locator. Its stored address,
  // compared below with the place found, confirms the match.
  const auto Sentinel = std::search(File.begin(), File.end(), std::begin(DWGSecondHeaderSentinel),
                                    std::end(DWGSecondHeaderSentinel));
  ASSERT_NE(Sentinel, File.end());
  const size_t At = size_t(Sentinel - File.begin());
  TdwgSecondHeaderFields Second;
  const size_t SecondEnd = Read(
      At + 16, Second, [](auto& io, TdwgSecondHeaderFields& F) { DescribeDWGSecondHeader(io, F); });
  EXPECT_TRUE(SentinelAt(File, SecondEnd, DWGSecondHeaderEndSentinel));
  EXPECT_EQ(Second.Address, At);
  EXPECT_EQ(Second.Version, Head.Version);
  EXPECT_EQ(Second.Maintenance, Head.Maintenance);
  EXPECT_EQ(Second.CodePage, Head.CodePage);
  ASSERT_EQ(Second.Locators.size(), L.size());
  for (size_t I = 0; I < L.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Second.Locators[I].Number, L[I].Number);
    // The second header repeats the file header's locators, except that number 4 has address 0
    // while keeping its size.
    EXPECT_EQ(Second.Locators[I].Address, I == 4 ? 0 : L[I].Address);
    EXPECT_EQ(Second.Locators[I].Size, L[I].Size);
  }
  ASSERT_EQ(Second.Handles.size(), 14u);
  EXPECT_EQ(Second.Handles[0], Aux.HandSeed);
  for (uint64_t H : Second.Handles)
    EXPECT_NE(H, 0u);
  // The size counts to the CRC, and 14 more.
  const size_t CRCAt = At + 16 + Second.Size - 14;
  // Two CRC bytes and 8 more separate the counted data from the end sentinel. With At at 5000 and
  // a size of 200, the CRC lies at 5202 and the record ends at 5212.
  EXPECT_EQ(CRCAt + 2 + 8, SecondEnd);
  const uint16_t CRC = CalcCRC16(&File[At + 16], 0xC0C1, CRCAt - At - 16);
  EXPECT_EQ(File[CRCAt] | File[CRCAt + 1] << 8, CRC);
}

} // namespace
