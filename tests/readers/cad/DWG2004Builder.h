#pragma once
// Builds small R2004-family files for tests: data pages, the section map and the page map one
// after another from 0x100, the scrambled header at 0x80, every page compressed as literal runs.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct TDWG2004TestSection {
  std::string Name;
  std::vector<std::vector<uint8_t>> Pages; // each at least 4 bytes
  uint32_t MaxPageSize = 0x7400;
  uint32_t Compression = 2;
  uint32_t ExtraEntries = 0;   // page entries of page 0 (none) after the pages'
  uint32_t ShownPageCount = 0; // the page count the description gives (0: its entries')
};

struct TDWG2004TestFile {
  std::string Version = "AC1018";
  std::vector<TDWG2004TestSection> Sections = {};
  bool GapAtEnd = false;         // the page map ends with a gap
  int32_t ExtraPageNumber = 0;   // a page number the page map lists beyond the array size
  int32_t SectionMapNumber = -1; // the header's section map page number (-1: the right one)
  uint32_t MapConstant = 0x7400; // the section map's second constant
  std::vector<uint32_t> MissingPages = {}; // page numbers a description lists that the map lacks
};

class TDWG2004Builder {
public:
  // Literal runs and the end mark.
  static std::vector<uint8_t> Compress(const std::vector<uint8_t>& AData) {
    std::vector<uint8_t> R;
    const size_t N = AData.size();
    if (N >= 4 && N <= 18) {
      R.push_back(uint8_t(N - 3));
    } else if (N >= 19) {
      size_t Ext = N - 18;
      R.push_back(0);
      for (; Ext > 255; Ext -= 255)
        R.push_back(0);
      R.push_back(uint8_t(Ext));
    }
    R.insert(R.end(), AData.begin(), AData.end());
    R.insert(R.end(), {0x11, 0, 0});
    return R;
  }

  static std::vector<uint8_t> Build(const TDWG2004TestFile& AFile) {
    std::vector<uint8_t> F(0x100, 0);
    std::copy(AFile.Version.begin(), AFile.Version.end(), F.begin());
    struct TMapEntry {
      int32_t Number;
      uint32_t Size;
    };
    std::vector<TMapEntry> Map;
    int32_t Number = 0;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> Entries; // page number, data size
    for (const TDWG2004TestSection& S : AFile.Sections) {
      Entries.emplace_back();
      uint32_t Start = 0;
      for (const std::vector<uint8_t>& Page : S.Pages) {
        const uint32_t At = uint32_t(F.size());
        const std::vector<uint8_t> Packed = S.Compression == 2 ? Compress(Page) : Page;
        const uint32_t Size = uint32_t((32 + Packed.size() + 31) / 32 * 32);
        const uint32_t Mask = 0x4164536B ^ At;
        const uint32_t Words[8] = {
            0x4163043B, uint32_t(Entries.size()), uint32_t(Packed.size()), Size, Start, 0, 0, 0};
        for (uint32_t W : Words)
          Put32(F, W ^ Mask);
        F.insert(F.end(), Packed.begin(), Packed.end());
        F.resize(At + Size, 0);
        Map.push_back({++Number, Size});
        Entries.back().push_back({uint32_t(Number), uint32_t(Page.size())});
        Start += S.MaxPageSize;
      }
      for (uint32_t Missing : AFile.MissingPages)
        Entries.back().push_back({Missing, 4});
      for (uint32_t I = 0; I < S.ExtraEntries; ++I)
        Entries.back().push_back({0, 4});
    }
    // The section map.
    std::vector<uint8_t> SM;
    Put32(SM, uint32_t(AFile.Sections.size()));
    for (uint32_t W : {2u, AFile.MapConstant, 0u, 0u})
      Put32(SM, W);
    for (size_t I = 0; I < AFile.Sections.size(); ++I) {
      const TDWG2004TestSection& S = AFile.Sections[I];
      uint64_t DataSize = 0;
      for (const auto& P : S.Pages)
        DataSize += P.size();
      Put32(SM, uint32_t(DataSize));
      Put32(SM, 0);
      Put32(SM, S.ShownPageCount ? S.ShownPageCount : uint32_t(Entries[I].size()));
      Put32(SM, S.MaxPageSize);
      Put32(SM, 1);
      Put32(SM, S.Compression);
      Put32(SM, uint32_t(I + 1));
      Put32(SM, 0);
      std::string Name = S.Name;
      Name.resize(64, '\0');
      SM.insert(SM.end(), Name.begin(), Name.end());
      uint32_t Start = 0;
      for (const auto& [PageNumber, Size] : Entries[I]) {
        Put32(SM, PageNumber);
        Put32(SM, Size);
        Put32(SM, Start);
        Put32(SM, 0);
        Start += S.MaxPageSize;
      }
    }
    const int32_t SectionMapNumber = ++Number;
    Map.push_back({SectionMapNumber, SystemPage(F, 0x4163003B, SM)});
    // The page map lists every page, itself included, and what the test adds.
    const int32_t PageMapNumber = ++Number;
    const uint32_t PageMapAt = uint32_t(F.size());
    std::vector<uint8_t> PM;
    const size_t PageMapPairs = Map.size() + 1 + (AFile.ExtraPageNumber ? 1 : 0);
    // The page map's own size depends on its data: literal runs make it predictable.
    const uint32_t PMDataSize = uint32_t(PageMapPairs * 8 + (AFile.GapAtEnd ? 24 : 0));
    const uint32_t PMSize =
        uint32_t((20 + Compress(std::vector<uint8_t>(PMDataSize)).size() + 31) / 32 * 32);
    for (const TMapEntry& E : Map) {
      Put32(PM, uint32_t(E.Number));
      Put32(PM, E.Size);
    }
    if (AFile.ExtraPageNumber) {
      Put32(PM, uint32_t(AFile.ExtraPageNumber));
      Put32(PM, 0);
    }
    Put32(PM, uint32_t(PageMapNumber));
    Put32(PM, PMSize);
    uint32_t End = PageMapAt + PMSize;
    if (AFile.GapAtEnd) {
      Put32(PM, uint32_t(-1));
      Put32(PM, 32);
      for (int I = 0; I < 4; ++I)
        Put32(PM, 0);
      End += 32;
    }
    SystemPage(F, 0x41630E3B, PM);
    F.resize(End, 0);

    // The header, scrambled.
    std::vector<uint8_t> H;
    const std::string Id = "AcFssFcAJMB";
    H.insert(H.end(), Id.begin(), Id.end());
    H.push_back(0);
    for (uint32_t W : {0u, 0x6Cu, 4u, 0u, 0u, 0u, 1u})
      Put32(H, W);
    Put32(H, uint32_t(AFile.GapAtEnd ? uint32_t(-1) : uint32_t(PageMapNumber)));
    Put32(H, End - 0x100);
    Put32(H, 0);
    Put32(H, 0); // second header copy
    Put32(H, 0);
    Put32(H, 0); // gap amount
    Put32(H, uint32_t(Number));
    for (uint32_t W : {0x20u, 0x80u, 0x40u})
      Put32(H, W);
    Put32(H, uint32_t(PageMapNumber));
    Put32(H, PageMapAt - 0x100);
    Put32(H, 0);
    Put32(H, uint32_t(AFile.SectionMapNumber >= 0 ? AFile.SectionMapNumber : SectionMapNumber));
    Put32(H, uint32_t(Number)); // page array size
    Put32(H, 0);
    Put32(H, 0); // CRC
    uint32_t Seed = 1;
    for (size_t I = 0; I < H.size(); ++I) {
      Seed = Seed * 214013 + 2531011;
      F[0x80 + I] = uint8_t(H[I] ^ (Seed >> 16));
    }
    return F;
  }

private:
  static void Put32(std::vector<uint8_t>& B, uint32_t V) {
    for (int I = 0; I < 4; ++I)
      B.push_back(uint8_t(V >> (8 * I)));
  }
  // Appends a system page; returns its size in the file.
  static uint32_t SystemPage(std::vector<uint8_t>& F, uint32_t ASignature,
                             const std::vector<uint8_t>& AData) {
    const size_t At = F.size();
    const std::vector<uint8_t> Packed = Compress(AData);
    for (uint32_t W : {ASignature, uint32_t(AData.size()), uint32_t(Packed.size()), 2u, 0u})
      Put32(F, W);
    F.insert(F.end(), Packed.begin(), Packed.end());
    const uint32_t Size = uint32_t((F.size() - At + 31) / 32 * 32);
    F.resize(At + Size, 0);
    return Size;
  }
};

} // namespace kvtest
