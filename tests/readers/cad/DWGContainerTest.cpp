#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DWG2004Builder.h"
#include "DWG2007Builder.h"
#include "DWGRSEncoder.h"
#include "DWGTestFiles.h"
#include "readers/cad/dwg/DWGContainers.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGRSCoder.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgcontainer_test {

namespace {

using TBytes = std::vector<uint8_t>;

struct TLocator {
  uint8_t Number = 0;
  uint32_t Address = 0;
  uint32_t Size = 0;
};

TLocator LocatorOf(const TBytes& AFlat, int ASlot) {
  const size_t At = 25 + 9 * size_t(ASlot);
  return {AFlat[At], kvtest::LE32(AFlat, At + 1), kvtest::LE32(AFlat, At + 5)};
}

TBytes SectionOf(const TBytes& AFlat, int ASlot) {
  const TLocator L = LocatorOf(AFlat, ASlot);
  return TBytes(AFlat.begin() + L.Address, AFlat.begin() + L.Address + L.Size);
}

TkvDWGVersion VersionOf(const TBytes& AFile) {
  const std::string V(AFile.begin(), AFile.begin() + 6);
  return V == "AC1018" ? acR2004 : V == "AC1021" ? acR2007 : V == "AC1024" ? acR2010 : acR2013;
}

TBytes Flat(const TBytes& AFile, int32_t& ACount) {
  return ReadDWGContainer(VersionOf(AFile), AFile, ACount);
}

std::string ErrorOf(const TBytes& AFile) {
  try {
    int32_t Count;
    Flat(AFile, Count);
    return "no error";
  } catch (const Exception& E) {
    return E.what();
  }
}

const uint8_t cHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                     0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const uint8_t cClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                      0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

std::vector<std::filesystem::path> ContainerFiles() {
  std::vector<std::filesystem::path> R;
  for (const auto& P : kvtest::CorpusFiles("dwg", {".dwg"})) {
    const std::string N = P.filename().string();
    for (const char* Prefix : {"2004_", "2007_", "2010_", "2013_", "example_2004", "example_2007",
                               "example_2010", "example_2013"})
      if (N.starts_with(Prefix)) R.push_back(P);
  }
  return R;
}

} // namespace

TEST(DWGContainer, CorpusFilesGiveTheirSections) {
  const auto Files = ContainerFiles();
  EXPECT_EQ(Files.size(), 15u);
  for (const auto& P : Files) {
    SCOPED_TRACE(P.filename().string());
    const TBytes File = kvtest::CorpusBytes(("dwg/" + P.filename().string()).c_str());
    const TkvDWGVersion V = VersionOf(File);
    int32_t Count = 0;
    TBytes F;
    ASSERT_NO_THROW(F = ReadDWGContainer(V, File, Count));
    EXPECT_EQ(std::string(F.begin(), F.begin() + 6), V == acR2007 ? "AC1021" : "AC1024");
    EXPECT_EQ(int32_t(kvtest::LE32(F, 21)), Count);
    // R2013 files keep a data store here; no other version's sections go beyond six.
    EXPECT_EQ(Count, V == acR2013 ? 7 : 6);
    // Sections follow the head in slot order, each filed under its number.
    uint32_t Next = 88;
    for (int I = 0; I < Count; ++I) {
      const TLocator L = LocatorOf(F, I);
      if (L.Size == 0) continue;
      EXPECT_EQ(L.Number, I);
      EXPECT_EQ(L.Address, Next);
      Next += L.Size;
    }
    EXPECT_EQ(Next, F.size());
    const TBytes Header = SectionOf(F, 0), Classes = SectionOf(F, 1), Map = SectionOf(F, 2);
    ASSERT_GE(Header.size(), 16u);
    EXPECT_TRUE(std::equal(cHeaderSentinel, cHeaderSentinel + 16, Header.begin()));
    ASSERT_GE(Classes.size(), 16u);
    EXPECT_TRUE(std::equal(cClassesSentinel, cClassesSentinel + 16, Classes.begin()));
    EXPECT_GT(LocatorOf(F, 3).Size, 0u);
    // The object map: blocks (big-endian size counting itself, data, CRC) until one of size 2,
    // and then the section's data end (R2004 family: the rest of the last page's slot is zero).
    size_t At = 0;
    for (;;) {
      ASSERT_LE(At + 2, Map.size());
      const size_t C = size_t(Map[At]) << 8 | Map[At + 1];
      if (C <= 2) break;
      At += C + 2;
    }
    At += 4;
    ASSERT_LE(At, Map.size());
    if (V == acR2007)
      EXPECT_EQ(At, Map.size());
    else
      EXPECT_TRUE(std::all_of(Map.begin() + At, Map.end(), [](uint8_t B) { return B == 0; }));
  }
}

TEST(DWGContainer, R2004FamilyDamage) {
  const TBytes File = kvtest::CorpusBytes("dwg/2004_Line.dwg");
  ASSERT_FALSE(File.empty());
  int32_t Count;
  const TBytes Intact = Flat(File, Count);

  // The identifier's last letter, through the scrambling.
  TBytes Copy = File;
  Copy[0x80 + 10] ^= 1;
  EXPECT_EQ(ErrorOf(Copy), "DWG file header is corrupted: its file header is damaged");

  // A constant of the header, the page map's signature, the section map's number.
  Copy = File;
  Copy[0x80 + 0x10] ^= 1;
  EXPECT_EQ(ErrorOf(Copy), "DWG file header is corrupted: its file header is damaged");

  // Cut short before the page map.
  Copy = TBytes(File.begin(), File.begin() + 0x80 + 0x6C);
  EXPECT_EQ(ErrorOf(Copy), "DWG file header is corrupted: the file is cut short (it ends at "
                           "byte 236, before the end of its page map at byte 61844)");

  // The second page of the objects section loses its signature: that page's slot stays zero and
  // every other byte of the flat stream stays where it was.
  const auto Pages = kvtest::DataPages2004(File);
  const auto Second = std::find_if(Pages.begin(), Pages.end(),
                                   [](const auto& P) { return P.StartOffset == 0x7400; });
  ASSERT_NE(Second, Pages.end());
  Copy = File;
  Copy[Second->At] ^= 0xFF;
  TdwgLostPages Lost;
  const TBytes Damaged = ReadDWGContainer(acR2004, Copy, Count, &Lost);
  EXPECT_EQ(Lost.Damaged, 1u);
  EXPECT_EQ(Lost.PastEnd, 0u);
  ASSERT_EQ(Damaged.size(), Intact.size());
  const TLocator Objects = LocatorOf(Intact, 3);
  const size_t From = Objects.Address + 0x7400, To = From + 0x7400;
  ASSERT_LE(To, size_t(Objects.Address) + Objects.Size);
  EXPECT_TRUE(std::equal(Intact.begin(), Intact.begin() + From, Damaged.begin()));
  EXPECT_TRUE(std::equal(Intact.begin() + To, Intact.end(), Damaged.begin() + To));
  EXPECT_TRUE(
      std::all_of(Damaged.begin() + From, Damaged.begin() + To, [](uint8_t B) { return B == 0; }));
  EXPECT_FALSE(
      std::all_of(Intact.begin() + From, Intact.begin() + To, [](uint8_t B) { return B == 0; }));
}

TEST(DWGContainer, R2007ReedSolomonAndHeader) {
  const TBytes File = kvtest::CorpusBytes("dwg/2007_Line.dwg");
  ASSERT_FALSE(File.empty());
  int32_t Count;
  const TBytes Intact = Flat(File, Count);
  EXPECT_EQ(Count, 6);

  // One byte in every 255-byte block of every page (and of the header) damaged: the codes
  // restore them all.
  TBytes Copy = File;
  for (size_t I = 0; I < 3; ++I)
    Copy[0x80 + I] ^= 0x5A;
  size_t Damaged = 0;
  for (const auto& P : kvtest::Pages2007(File))
    for (size_t J = 0; J < P.Size / 255; ++J, ++Damaged)
      Copy[P.At + J] ^= uint8_t(0x11 + J);
  EXPECT_GT(Damaged, 200u);
  EXPECT_EQ(Flat(Copy, Count), Intact);

  // The header's first block re-encoded with a compressed length of 0x111.
  TBytes H = kvtest::Deinterleave(File, 0x80, 3, 255);
  kvtest::TRSBlock Block;
  std::copy(H.begin(), H.begin() + 255, Block.begin());
  const TBytes Data(Block.begin(), Block.begin() + 239);
  ASSERT_EQ(kvtest::RSEncode(0x169, 8, Data), Block); // the encoder writes what the file holds
  TBytes Changed = Data;
  Changed[24] = 0x11;
  Changed[25] = 0x01;
  Changed[26] = Changed[27] = 0;
  Block = kvtest::RSEncode(0x169, 8, Changed);
  Copy = File;
  for (size_t I = 0; I < 255; ++I)
    Copy[0x80 + I * 3] = Block[I];
  EXPECT_EQ(ErrorOf(Copy), "Error in DWG 2007 header: its file header is damaged");

  // Nine errors in a header block cannot be corrected: depending on where they fall the block
  // is reported, or passed through and its length found wrong.
  Copy = File;
  for (size_t I = 0; I < 9; ++I)
    Copy[0x80 + I * 3 * 20] ^= 0xA5;
  const std::string E = ErrorOf(Copy);
  EXPECT_TRUE(E.starts_with(sRSDecoderError) || E.starts_with(sDWG2007HeaderError) ||
              E.starts_with(sDWGHeaderCorrupted))
      << E;
  EXPECT_NE(E.find(": its file header is damaged"), std::string::npos) << E;

  // Cut inside the header, and inside the page map.
  EXPECT_EQ(ErrorOf(TBytes(File.begin(), File.begin() + 0x200)),
            "Error in DWG 2007 header: the file is cut short (it ends at byte 512, before the end "
            "of its file header at byte 893)");
  EXPECT_EQ(ErrorOf(TBytes(File.begin(), File.begin() + 0x500)),
            "DWG file header is corrupted: the file is cut short (it ends at byte 1280, before the "
            "end of its page map at byte 2172)");
}

TEST(DWGContainer, R2007PageThatCannotBeDecodedStaysZero) {
  const TBytes File = kvtest::CorpusBytes("dwg/2007_Line.dwg");
  ASSERT_FALSE(File.empty());
  int32_t Count;
  const TBytes Intact = Flat(File, Count);
  // Errors the data code locates but cannot place (-1), found by trying patterns on a block.
  TkvRSCoder Coder;
  const uint8_t Poly[8] = {1, 0, 1, 1, 1, 0, 0, 0};
  Coder.Init(Poly, 2);
  bool Found = false;
  for (const auto& P : kvtest::Pages2007(File)) {
    const size_t K = P.Size / 255;
    if (K == 0) continue;
    kvtest::TRSBlock Block;
    for (size_t I = 0; I < 255; ++I)
      Block[I] = File[P.At + I * K];
    std::vector<size_t> Places;
    for (uint32_t Seed = 1; Places.empty() && Seed < 1000; ++Seed) {
      kvtest::TRSBlock B = Block;
      std::vector<size_t> Try = {Seed % 255, (Seed * 7 + 3) % 255, (Seed * 13 + 5) % 255};
      for (size_t Q : Try)
        B[Q] ^= 0x3C;
      if (Try[0] != Try[1] && Try[1] != Try[2] && Try[0] != Try[2] && Coder.Decode(B) == -1)
        Places = Try;
    }
    ASSERT_FALSE(Places.empty());
    TBytes Copy = File;
    for (size_t Q : Places)
      Copy[P.At + Q * K] ^= 0x3C;
    const TBytes Damaged = Flat(Copy, Count);
    ASSERT_EQ(Damaged.size(), Intact.size());
    const auto First = std::mismatch(Intact.begin(), Intact.end(), Damaged.begin());
    if (First.first == Intact.end()) continue; // a page of a section the stream does not keep
    const auto Last = std::mismatch(Intact.rbegin(), Intact.rend(), Damaged.rbegin());
    const size_t From = size_t(First.first - Intact.begin());
    const size_t To = Intact.size() - size_t(Last.first - Intact.rbegin());
    // One run of the page's bytes is zero; everything before and after it kept its place.
    EXPECT_TRUE(std::all_of(Damaged.begin() + From, Damaged.begin() + To,
                            [](uint8_t B) { return B == 0; }));
    Found = true;
    break;
  }
  EXPECT_TRUE(Found);
}

TEST(DWGContainer, CutCopiesFailCleanly) {
  // Copies cut anywhere either fail with the container's errors or read (pages past the cut
  // then stay zero-filled); never anything else.
  for (const char* Name : {"dwg/2004_Line.dwg", "dwg/2013_Line.dwg", "dwg/2007_Line.dwg"}) {
    SCOPED_TRACE(Name);
    const TBytes File = kvtest::CorpusBytes(Name);
    ASSERT_FALSE(File.empty());
    const TkvDWGVersion V = VersionOf(File);
    for (size_t Cut = 0; Cut < File.size(); Cut += 1 + Cut / 3) {
      const TBytes Copy(File.begin(), File.begin() + Cut);
      try {
        int32_t Count;
        const TBytes F = ReadDWGContainer(V, Copy, Count);
        EXPECT_GE(F.size(), 88u) << Cut;
      } catch (const EdwgError&) {
      } catch (const EkvRSCoderError&) {
      }
    }
  }
}

namespace {

TBytes Filled(size_t N, uint8_t AFirst) {
  TBytes R(N);
  for (size_t I = 0; I < N; ++I)
    R[I] = uint8_t(AFirst + I);
  return R;
}

// The flat stream of a built file, or the error's text (as the section data of slot 0).
struct TBuilt {
  std::string Error;
  int32_t Count = 0;
  TBytes Flat;
};

TBuilt ReadBuilt(const kvtest::TDWG2004TestFile& AFile) {
  const TBytes File = kvtest::TDWG2004Builder::Build(AFile);
  const TkvDWGVersion V = AFile.Version == "AC1027"   ? acR2013
                          : AFile.Version == "AC1024" ? acR2010
                                                      : acR2004;
  TBuilt R;
  try {
    R.Flat = ReadDWGContainer(V, File, R.Count);
  } catch (const EdwgError& E) {
    R.Error = E.what();
  }
  return R;
}

} // namespace

TEST(DWGContainer, BuiltR2004Files) {
  const TBytes A = Filled(100, 1), B = Filled(200, 50), C = Filled(30, 9);
  using TFile = kvtest::TDWG2004TestFile;
  using TSection = kvtest::TDWG2004TestSection;

  // Three pages take three slots of the maximum page size whatever their data.
  TBuilt R = ReadBuilt(TFile{.Sections = {TSection{"AcDb:AcDbObjects", {A, B, C}}}});
  ASSERT_EQ(R.Error, "");
  TBytes S = SectionOf(R.Flat, 3);
  ASSERT_EQ(S.size(), 3u * 0x7400);
  EXPECT_TRUE(std::equal(A.begin(), A.end(), S.begin()));
  EXPECT_TRUE(std::equal(B.begin(), B.end(), S.begin() + 0x7400));
  EXPECT_TRUE(std::equal(C.begin(), C.end(), S.begin() + 2 * 0x7400));
  EXPECT_EQ(S[0x7400 - 1], 0);
  EXPECT_EQ(LocatorOf(R.Flat, 0).Size, 0u); // sections the file lacks leave their slot zero
  EXPECT_EQ(LocatorOf(R.Flat, 0).Address, 0u);

  // Uncompressed pages follow each other from the section's start.
  R = ReadBuilt(TFile{.Sections = {TSection{"acdb:header", {A, C}, 128, 1}}}); // any case
  ASSERT_EQ(R.Error, "");
  S = SectionOf(R.Flat, 0);
  ASSERT_EQ(S.size(), 256u);
  EXPECT_TRUE(std::equal(A.begin(), A.end(), S.begin()));
  EXPECT_TRUE(std::equal(C.begin(), C.end(), S.begin() + 100));
  EXPECT_TRUE(std::all_of(S.begin() + 130, S.end(), [](uint8_t X) { return X == 0; }));

  // The data store section: kept for R2013 only, in slot 6.
  const TSection Store{"AcDb:AcDsPrototype_1b", {C}};
  R = ReadBuilt(TFile{.Version = "AC1024", .Sections = {Store}});
  ASSERT_EQ(R.Error, "");
  EXPECT_EQ(R.Count, 6);
  EXPECT_EQ(R.Flat.size(), 88u);
  R = ReadBuilt(TFile{.Version = "AC1027", .Sections = {Store}});
  ASSERT_EQ(R.Error, "");
  EXPECT_EQ(R.Count, 7);
  EXPECT_EQ(LocatorOf(R.Flat, 6).Size, 0x7400u);

  // A second description of a name replaces the first; unknown names are dropped.
  R = ReadBuilt(TFile{.Sections = {TSection{"AcDb:Classes", {A}}, TSection{"AcDb:Preview", {B}},
                                   TSection{"AcDb:Classes", {C}, 64}}});
  ASSERT_EQ(R.Error, "");
  S = SectionOf(R.Flat, 1);
  ASSERT_EQ(S.size(), 64u);
  EXPECT_TRUE(std::equal(C.begin(), C.end(), S.begin()));
  EXPECT_EQ(R.Flat.size(), 88u + 64);

  // Page numbers the page map does not name take no slot.
  R = ReadBuilt(TFile{.Sections = {TSection{"AcDb:Handles", {A, B}}}, .MissingPages = {77}});
  ASSERT_EQ(R.Error, "");
  EXPECT_EQ(LocatorOf(R.Flat, 2).Size, 2u * 0x7400);

  // A section larger than what the file may decode is dropped; the others stay.
  R = ReadBuilt(
      TFile{.Sections = {TSection{"AcDb:Header", {A}}, TSection{"AcDb:Classes", {B}, 0x7FFFFFFF}}});
  ASSERT_EQ(R.Error, "");
  EXPECT_EQ(LocatorOf(R.Flat, 0).Size, 0x7400u);
  EXPECT_EQ(LocatorOf(R.Flat, 1).Size, 0u);
}

// A description whose page count is beyond the page array is passed over: the sections after it
// are read, whether its page entries could be stepped over or not.
TEST(DWGContainer, BuiltR2004SectionsAfterADamagedDescription) {
  using TFile = kvtest::TDWG2004TestFile;
  using TSection = kvtest::TDWG2004TestSection;
  const TBytes A = Filled(100, 1), B = Filled(60, 7);
  const struct {
    const char* Name;
    TSection Damaged;
  } Cases[] = {
      {"more entries than pages, all in the map",
       TSection{.Name = "AcDb:Header", .Pages = {A}, .ExtraEntries = 12}},
      {"a count beyond the map", TSection{.Name = "AcDb:Header", .ShownPageCount = 0x10000000}},
      {"a count beyond the map, unknown name",
       TSection{.Name = "AcDb:Preview", .ShownPageCount = 0xFFFFFFFF}},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    const TBuilt R = ReadBuilt(TFile{.Sections = {K.Damaged, TSection{"AcDb:Classes", {B}, 64},
                                                  TSection{"AcDb:AcDbObjects", {A, B}}}});
    ASSERT_EQ(R.Error, "");
    EXPECT_EQ(LocatorOf(R.Flat, 0).Size, 0u);
    const TBytes Classes = SectionOf(R.Flat, 1), Objects = SectionOf(R.Flat, 3);
    ASSERT_EQ(Classes.size(), 64u);
    EXPECT_TRUE(std::equal(B.begin(), B.end(), Classes.begin()));
    ASSERT_EQ(Objects.size(), 2u * 0x7400);
    EXPECT_TRUE(std::equal(A.begin(), A.end(), Objects.begin()));
    EXPECT_TRUE(std::equal(B.begin(), B.end(), Objects.begin() + 0x7400));
  }
}

TEST(DWGContainer, BuiltR2007SectionsAfterADamagedDescription) {
  using TSection = kvtest::TDWG2007TestSection;
  const TBytes A = Filled(100, 1), B = Filled(60, 7);
  // Nine descriptors: more than the file has pages; a later description with a long name leaves
  // room for them in the map.
  const struct {
    const char* Name;
    TSection Damaged;
  } Cases[] = {
      {"more descriptors than pages, all in the map",
       TSection{.Name = "AcDb:Header", .Pages = {A}, .ExtraDescriptors = 8}},
      {"a count beyond the map", TSection{.Name = "AcDb:Header", .ShownPageCount = 1ull << 40}},
      {"a count beyond the map, unknown name",
       TSection{.Name = "AcDb:Preview", .ShownPageCount = ~0ull}},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    const TBytes File = kvtest::TDWG2007Builder::Build(
        {K.Damaged, TSection{"AcDb:Classes", {B}}, TSection{"AcDb:AcDbObjects", {A, B}},
         TSection{"AcDb:" + std::string(120, 'x'), {}}});
    int32_t Count = 0;
    TBytes F;
    ASSERT_NO_THROW(F = ReadDWGContainer(acR2007, File, Count));
    EXPECT_EQ(LocatorOf(F, 0).Size, 0u);
    EXPECT_EQ(SectionOf(F, 1), B);
    TBytes Objects = A;
    Objects.insert(Objects.end(), B.begin(), B.end());
    EXPECT_EQ(SectionOf(F, 3), Objects);
  }
}

TEST(DWGContainer, BuiltR2004FilesThatFail) {
  using TFile = kvtest::TDWG2004TestFile;
  using TSection = kvtest::TDWG2004TestSection;
  const std::vector<TSection> One = {TSection{"AcDb:Header", {Filled(40, 3)}}};
  const struct {
    const char* Name;
    TFile File;
    const char* Reason;
  } Cases[] = {
      {"page map ending with a gap", TFile{.Sections = One, .GapAtEnd = true},
       "its page map and its file header disagree"},
      {"page number above the array size", TFile{.Sections = One, .ExtraPageNumber = 99},
       "its page map is damaged"},
      {"section map number beyond the list", TFile{.Sections = One, .SectionMapNumber = 1000},
       "its page map does not list its section map"},
      {"section map number of a data page", TFile{.Sections = One, .SectionMapNumber = 1},
       "its section map is damaged"},
      {"section map constant", TFile{.Sections = One, .MapConstant = 0x7401},
       "its section map is damaged"},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(ReadBuilt(K.File).Error, std::string(sDWGHeaderCorrupted) + ": " + K.Reason);
  }
  // The same file without the change reads.
  EXPECT_EQ(ReadBuilt(TFile{.Sections = One}).Error, "");
}

} // namespace dwgcontainer_test
