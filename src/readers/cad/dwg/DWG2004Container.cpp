// The container of R2004, R2010 and R2013 files: a scrambled header at 0x80 points to the page
// map (page number, size; pages follow each other from 0x100) and names the section map page,
// whose descriptions list each section's pages. Pages are compressed one by one.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ByteCursor.h"
#include "readers/cad/dwg/DWGContainerParts.h"
#include "readers/cad/dwg/DWGDecompress.h"
#include "readers/cad/dwg/DWGErrors.h"

namespace {

constexpr uint32_t cPageMapSignature = 0x41630E3B;
constexpr uint32_t cSectionMapSignature = 0x4163003B;
constexpr uint32_t cDataPageSignature = 0x4163043B;
constexpr uint64_t cFirstPage = 0x100;
constexpr size_t cHeaderAt = 0x80, cHeaderSize = 0x6C;
constexpr size_t cDataPageHeaderSize = 32;

[[noreturn]] void Corrupted2004(std::string_view AReason) {
  throw EdwgError(HeaderCorruptedBecause(AReason));
}

uint32_t Le32At2004(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// The fields of the unscrambled file header that the reader uses.
struct THeader {
  uint32_t LastPageNumber = 0;
  uint64_t LastPageEnd = 0;
  uint64_t PageMapAddress = 0; // stored minus 0x100
  uint32_t SectionMapPage = 0;
  uint32_t PageArraySize = 0;
};

THeader ReadHeader(std::span<const uint8_t> AFile) {
  if (AFile.size() < cHeaderAt + cHeaderSize)
    Corrupted2004(CutShortReason("file header", AFile.size(), cHeaderAt + cHeaderSize));
  uint8_t H[cHeaderSize];
  uint32_t Seed = 1;
  for (size_t I = 0; I < cHeaderSize; ++I) {
    Seed = Seed * 214013 + 2531011;
    H[I] = uint8_t(AFile[cHeaderAt + I] ^ (Seed >> 16));
  }
  if (std::memcmp(H, "AcFssFcAJMB", 11) != 0) Corrupted2004("its file header is damaged");
  std::memset(H + 0x68, 0, 4); // the CRC, never checked
  if (Le32At2004(H + 0x0C) != 0 || Le32At2004(H + 0x10) != 0x6C || Le32At2004(H + 0x14) != 4 ||
      Le32At2004(H + 0x44) != 0x20 || Le32At2004(H + 0x48) != 0x80 || Le32At2004(H + 0x4C) != 0x40)
    Corrupted2004("its file header is damaged");
  THeader R;
  R.LastPageNumber = Le32At2004(H + 0x28);
  R.LastPageEnd = Le32At2004(H + 0x2C) | uint64_t(Le32At2004(H + 0x30)) << 32;
  R.PageMapAddress = Le32At2004(H + 0x54) | uint64_t(Le32At2004(H + 0x58)) << 32;
  R.SectionMapPage = Le32At2004(H + 0x5C);
  R.PageArraySize = Le32At2004(H + 0x60);
  return R;
}

// A system page at AAddress (AWhat: "page map" or "section map"): its 20-byte header, then
// compressed data. For the section map the data must lie inside the page's APageSize bytes.
std::vector<uint8_t> ReadSystemPage(std::span<const uint8_t> AFile, uint64_t AAddress,
                                    uint32_t ASignature, const uint64_t* APageSize,
                                    TdwgDecodeBudget& ABudget, std::string_view AWhat) {
  const std::string Damaged = "its " + std::string(AWhat) + " is damaged";
  if (AAddress > AFile.size() || AFile.size() - AAddress < 20)
    Corrupted2004(CutShortReason(AWhat, AFile.size(), AAddress + 20));
  const uint8_t* P = AFile.data() + AAddress;
  const uint32_t Size = Le32At2004(P + 4), Packed = Le32At2004(P + 8);
  if (Le32At2004(P) != ASignature || Le32At2004(P + 12) != 2) Corrupted2004(Damaged);
  const uint64_t Room = AFile.size() - AAddress;
  if (APageSize && (*APageSize < 20 || Packed > *APageSize - 20)) Corrupted2004(Damaged);
  if (Packed > Room - 20)
    Corrupted2004(CutShortReason(AWhat, AFile.size(), AAddress + 20 + Packed));
  if (Size > uint64_t(Packed) * TdwgDecodeBudget::cMaxExpansion || !ABudget.Take(Size))
    Corrupted2004(Damaged);
  std::vector<uint8_t> R(Size);
  TkvDWG2010Decompressor Z;
  try {
    Z.Decompress(std::span<const uint8_t>(P + 20, Packed), R);
  } catch (Exception& E) {
    E.SetMessage(E.GetMessage() + ": " + Damaged);
    throw;
  }
  return R;
}

struct TPage {
  uint64_t Size = 0;
  uint64_t Address = 0;
};
using TPageList = std::unordered_map<uint32_t, TPage>;

TPageList ReadPageList(std::span<const uint8_t> AFile, const THeader& AHeader,
                       TdwgDecodeBudget& ABudget) {
  const uint64_t At = AHeader.PageMapAddress + cFirstPage;
  if (At < AHeader.PageMapAddress) Corrupted2004("the place of its page map is damaged");
  const std::vector<uint8_t> Map =
      ReadSystemPage(AFile, At, cPageMapSignature, nullptr, ABudget, "page map");
  TPageList R;
  TByteCursor C(Map, "DWG page map");
  uint64_t Address = cFirstPage;
  int32_t Last = 0;
  while (C.Remaining() >= 8) {
    const int32_t Number = C.I32LE();
    const uint32_t Size = C.U32LE();
    Last = Number;
    if (Number < 0) {
      if (C.Remaining() < 16) break;
      C.Skip(16); // parent, left, right, 0
    } else {
      if (uint32_t(Number) > AHeader.PageArraySize) Corrupted2004("its page map is damaged");
      R[uint32_t(Number)] = {Size, Address};
    }
    Address += Size;
  }
  if (Last < 0 || uint32_t(Last) != AHeader.LastPageNumber ||
      Address != AHeader.LastPageEnd + cFirstPage || (AHeader.LastPageEnd >> 32) != 0)
    Corrupted2004("its page map and its file header disagree");
  return R;
}

// One description of the section map.
struct TkvDWG2010Section {
  uint64_t DataSize = 0;
  uint32_t PageCount = 0;
  uint32_t MaxPageSize = 0;
  uint32_t Compression = 0; // 2: compressed
  uint32_t SectionId = 0;
  std::string Name;
  std::vector<uint32_t> Pages; // page numbers, in order
};

// The data of a section: one slot of the maximum page size per page the page list knows, each
// page decompressed into its slot (or, uncompressed, appended after the bytes before it). A page
// that cannot be read leaves its slot zero. False when the section cannot be held.
bool ReadSectionData(std::span<const uint8_t> AFile, const TPageList& APages,
                     const TkvDWG2010Section& ASection, TdwgDecodeBudget& ABudget,
                     std::vector<uint8_t>& AData, TdwgLostPages& ALost) {
  struct TSlot {
    const TPage* Page;
    uint32_t Number;
  };
  std::vector<TSlot> Slots;
  for (const uint32_t Number : ASection.Pages) {
    const auto It = APages.find(Number);
    if (It != APages.end() && It->second.Address != 0 && It->second.Size != 0)
      Slots.push_back({&It->second, Number});
  }
  const uint64_t Total = uint64_t(Slots.size()) * ASection.MaxPageSize;
  if (!ABudget.Take(Total)) return false;
  AData.assign(size_t(Total), 0);
  TkvDWG2010Decompressor Z;
  size_t Plain = 0; // where the next uncompressed page goes
  for (size_t I = 0; I < Slots.size(); ++I) {
    const TPage& Page = *Slots[I].Page;
    const std::span<uint8_t> Slot(AData.data() + I * ASection.MaxPageSize, ASection.MaxPageSize);
    try {
      if (Page.Address > AFile.size() || AFile.size() - Page.Address < cDataPageHeaderSize ||
          Page.Size < cDataPageHeaderSize)
        Corrupted2004("a data page is outside the file");
      const uint8_t* P = AFile.data() + Page.Address;
      const uint32_t Mask = 0x4164536B ^ uint32_t(Page.Address);
      if ((Le32At2004(P) ^ Mask) != cDataPageSignature) Corrupted2004("a data page is damaged");
      const uint32_t Packed = Le32At2004(P + 8) ^ Mask;
      const uint64_t Room = std::min<uint64_t>(Page.Size, AFile.size() - Page.Address);
      if (Packed > Room - cDataPageHeaderSize) Corrupted2004("a data page is cut off");
      const std::span<const uint8_t> Source(P + cDataPageHeaderSize, Packed);
      if (ASection.Compression == 2) {
        Z.Decompress(Source, Slot);
      } else {
        if (Packed > AData.size() - Plain) Corrupted2004("a data page is too large");
        std::memcpy(AData.data() + Plain, Source.data(), Packed);
        Plain += Packed;
      }
    } catch (const EdwgError&) {
      // The page keeps its place: its slot stays zero.
      if (Page.Address > AFile.size() || Page.Size > AFile.size() - Page.Address)
        ++ALost.PastEnd;
      else
        ++ALost.Damaged;
    }
  }
  return true;
}

} // namespace

std::vector<uint8_t> ReadDWG2004Container(TkvDWGVersion AVersion, std::span<const uint8_t> AFile,
                                          int32_t& ACount, TdwgLostPages& ALost) {
  TdwgDecodeBudget Budget(AFile.size());
  const THeader Header = ReadHeader(AFile);
  const TPageList Pages = ReadPageList(AFile, Header, Budget);

  const auto MapPage = Pages.find(Header.SectionMapPage);
  if (uint64_t(Header.SectionMapPage) > uint64_t(Header.PageArraySize) + 1 ||
      MapPage == Pages.end())
    Corrupted2004("its page map does not list its section map");
  const std::vector<uint8_t> Map =
      ReadSystemPage(AFile, MapPage->second.Address, cSectionMapSignature, &MapPage->second.Size,
                     Budget, "section map");
  TByteCursor C(Map, "DWG section map");
  if (C.Remaining() < 20) Corrupted2004("its section map is damaged");
  C.U32LE(); // the number of descriptions
  if (C.U32LE() != 2 || C.U32LE() != 0x7400 || C.U32LE() != 0)
    Corrupted2004("its section map is damaged");
  C.U32LE();

  const bool WithDataStore = AVersion == acR2013;
  const uint64_t MaxPages = uint64_t(Header.PageArraySize) + 1;
  TdwgSectionSlots Slots;
  while (C.Remaining() >= 96) {
    TkvDWG2010Section S;
    S.DataSize = C.U64LE();
    S.PageCount = C.U32LE();
    S.MaxPageSize = C.U32LE();
    C.U32LE();
    S.Compression = C.U32LE();
    S.SectionId = C.U32LE();
    C.U32LE(); // encryption, ignored
    const std::span<const uint8_t> Name = C.Take(64);
    S.Name.assign(Name.begin(), std::find(Name.begin(), Name.end(), uint8_t(0)));
    // A description that cannot be read is passed over, its page entries stepped over where
    // they fit in the map: the sections after it are still found.
    const bool Fits = uint64_t(S.PageCount) * 16 <= C.Remaining();
    const int32_t Slot = SectionSlotOf(S.Name, WithDataStore);
    if (S.Name.empty() || S.PageCount == 0 || S.PageCount > MaxPages || !Fits || Slot < 0) {
      if (Fits) C.Skip(uint64_t(S.PageCount) * 16);
      continue;
    }
    for (uint32_t I = 0; I < S.PageCount; ++I) {
      S.Pages.push_back(C.U32LE());
      C.Skip(12); // data size, start offset
    }
    std::vector<uint8_t> Data;
    if (!ReadSectionData(AFile, Pages, S, Budget, Data, ALost)) continue;
    if (Slots[size_t(Slot)]) Budget.Give(Slots[size_t(Slot)]->size());
    Slots[size_t(Slot)] = std::move(Data);
  }
  ACount = WithDataStore && Slots[6] ? 7 : 6;
  return BuildFlatStream("AC1024", Slots, ACount);
}
