#pragma once
// Builds small R2007 files for tests: the header at 0x80 and the page map and section map as
// system pages (literal runs of the R2007 compression, then Reed-Solomon blocks), the data pages
// plain and uncompressed, all pages one after another from 0x480.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DWGRSEncoder.h"
#include "readers/cad/dwg/DWGDecompress.h"

namespace kvtest {

struct TDWG2007TestSection {
  std::string Name;
  std::vector<std::vector<uint8_t>> Pages;
  uint64_t ExtraDescriptors = 0; // page descriptors of page 0 (none) after the pages'
  uint64_t ShownPageCount = 0;   // the page count the description gives (0: its descriptors')
};

class TDWG2007Builder {
public:
  // One literal run: its length, then the bytes in the order the decompressor copies them from.
  static std::vector<uint8_t> Compress(const std::vector<uint8_t>& AData) {
    const size_t L = AData.size(); // at least 8
    std::vector<uint8_t> R = LengthCode(L);
    const std::vector<size_t> From = CopyOrder(L);
    std::vector<uint8_t> Source(L);
    for (size_t I = 0; I < L; ++I)
      Source[From[I]] = AData[I];
    R.insert(R.end(), Source.begin(), Source.end());
    return R;
  }

  static std::vector<uint8_t> Build(const std::vector<TDWG2007TestSection>& ASections) {
    std::vector<uint8_t> F(0x480, 0);
    const std::string Version = "AC1021";
    std::copy(Version.begin(), Version.end(), F.begin());
    std::vector<std::pair<uint64_t, uint64_t>> Map; // size, id of each page from 0x480
    uint64_t Id = 0;
    std::vector<uint8_t> SM;
    for (const TDWG2007TestSection& S : ASections) {
      std::vector<std::array<uint64_t, 3>> Descriptors; // id, size, offset
      for (const std::vector<uint8_t>& Page : S.Pages) {
        const uint64_t At = F.size() - 0x480;
        F.insert(F.end(), Page.begin(), Page.end());
        Map.push_back({Page.size(), ++Id});
        Descriptors.push_back({Id, Page.size(), At});
      }
      for (uint64_t I = 0; I < S.ExtraDescriptors; ++I)
        Descriptors.push_back({0, 8, 0});
      std::u16string Name(S.Name.begin(), S.Name.end());
      Name.push_back(0);
      uint64_t DataSize = 0;
      for (const auto& D : Descriptors)
        DataSize += D[1];
      for (uint64_t V : {DataSize, uint64_t(0x7400), uint64_t(0), uint64_t(0),
                         uint64_t(S.Name.empty() ? 0 : 2 * Name.size()), uint64_t(0), uint64_t(1),
                         S.ShownPageCount ? S.ShownPageCount : Descriptors.size()})
        Put64(SM, V);
      if (!S.Name.empty())
        for (char16_t C : Name) {
          SM.push_back(uint8_t(C));
          SM.push_back(uint8_t(C >> 8));
        }
      for (const auto& D : Descriptors)
        for (uint64_t V : {D[2], D[1], D[0], D[1], D[1], uint64_t(0), uint64_t(0)})
          Put64(SM, V);
    }
    while (SM.size() < 8)
      SM.push_back(0);
    const uint64_t SectionMapId = ++Id;
    const uint64_t SectionMapAt = F.size() - 0x480;
    const uint64_t SectionMapPacked = SystemPage(F, SM);
    Map.push_back({F.size() - 0x480 - SectionMapAt, SectionMapId});
    std::vector<uint8_t> PM;
    for (const auto& [Size, PageId] : Map) {
      Put64(PM, Size);
      Put64(PM, PageId);
    }
    const uint64_t PageMapAt = F.size() - 0x480;
    const uint64_t PageMapPacked = SystemPage(F, PM);

    // The header: the fields the reader uses, compressed, then three interleaved blocks.
    std::vector<uint8_t> H(0xE0, 0);
    auto Set = [&H](size_t At, uint64_t V) {
      for (int I = 0; I < 8; ++I)
        H[At + size_t(I)] = uint8_t(V >> (8 * I));
    };
    Set(0x18, 1);
    Set(0x38, PageMapAt);
    Set(0x50, PageMapPacked);
    Set(0x58, PM.size());
    Set(0x68, Id);
    Set(0xB0, SectionMapPacked);
    Set(0xC0, SectionMapId);
    Set(0xC8, SM.size());
    Set(0xD8, 1);
    const std::vector<uint8_t> Packed = Compress(H);
    std::vector<uint8_t> Head(3 * 239, 0);
    Head[24] = uint8_t(Packed.size());
    Head[25] = uint8_t(Packed.size() >> 8);
    std::copy(Packed.begin(), Packed.end(), Head.begin() + 32);
    Interleave(F, 0x80, Head, 3, 239, 0x169, 8);
    return F;
  }

private:
  // The opcode and extension bytes of a literal run of L >= 8 bytes.
  static std::vector<uint8_t> LengthCode(size_t L) {
    if (L - 8 < 0x0F) return {uint8_t(L - 8)};
    std::vector<uint8_t> R = {0x0F};
    size_t N = L - 0x17;
    if (N < 0xFF) {
      R.push_back(uint8_t(N));
      return R;
    }
    R.push_back(0xFF);
    for (N -= 0xFF;; N -= 0xFFFF) {
      const size_t W = std::min<size_t>(N, 0xFFFF);
      R.push_back(uint8_t(W));
      R.push_back(uint8_t(W >> 8));
      if (W < 0xFFFF) return R;
    }
  }

  static void Put64(std::vector<uint8_t>& B, uint64_t V) {
    for (int I = 0; I < 8; ++I)
      B.push_back(uint8_t(V >> (8 * I)));
  }

  // For each destination byte of a literal run of L bytes, the source byte it is copied from,
  // as the decompressor shows it on runs of distinct bytes.
  static std::vector<size_t> CopyOrder(size_t L) {
    std::vector<size_t> From(L);
    for (size_t Block = 0; Block + 32 <= L; Block += 32)
      for (size_t I = 0; I < 32; ++I)
        From[Block + I] = Block + (3 - I / 8) * 8 + I % 8;
    const size_t Rest = L % 32, Start = L - Rest;
    if (Rest == 0) return From;
    std::vector<uint8_t> Run = LengthCode(32 + Rest);
    for (size_t I = 0; I < 32 + Rest; ++I)
      Run.push_back(uint8_t(I));
    std::vector<uint8_t> Out(32 + Rest);
    TkvDWG2007Decompressor().Decompress(Run, Out);
    for (size_t I = 0; I < Rest; ++I)
      From[Start + I] = Start + Out[32 + I] - 32;
    return From;
  }

  // K blocks of AData's bytes (ADataSize each, the last filled with zeros), each encoded, byte I
  // of block J written at AAt + J + I x K.
  static void Interleave(std::vector<uint8_t>& F, size_t AAt, const std::vector<uint8_t>& AData,
                         size_t K, size_t ADataSize, uint32_t APoly, int AT) {
    if (F.size() < AAt + K * 255) F.resize(AAt + K * 255, 0);
    for (size_t J = 0; J < K; ++J) {
      std::vector<uint8_t> D(ADataSize, 0);
      for (size_t I = 0; I < ADataSize && J * ADataSize + I < AData.size(); ++I)
        D[I] = AData[J * ADataSize + I];
      const TRSBlock B = RSEncode(APoly, AT, D);
      for (size_t I = 0; I < 255; ++I)
        F[AAt + J + I * K] = B[I];
    }
  }

  // Appends a system page of AData; answers its compressed size.
  static uint64_t SystemPage(std::vector<uint8_t>& F, const std::vector<uint8_t>& AData) {
    std::vector<uint8_t> Packed = Compress(AData);
    const uint64_t C = Packed.size();
    Packed.resize((C + 7) & ~uint64_t(7), 0);
    const size_t K = (Packed.size() + 238) / 239;
    Interleave(F, F.size(), Packed, K, 239, 0x169, 8);
    return C;
  }
};

} // namespace kvtest
