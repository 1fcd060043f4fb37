// The container of R2007 files: a Reed-Solomon protected header at 0x80 holds the compressed file
// header, which locates the page map and the section map (system pages: RS(255,239), then R2007
// compression); data pages are RS(255,251) blocks. Page offsets count from 0x480.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ByteCursor.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGContainerParts.h"
#include "readers/cad/dwg/DWGDecompress.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGRSCoder.h"

namespace {

constexpr uint64_t c2007HeaderAt = 0x80;
constexpr uint64_t c2007PagesAt = 0x480;
constexpr size_t c2007HeaderSize = 0x110;
constexpr size_t c2007Block = 255;

[[noreturn]] void Corrupted2007(std::string_view AReason) {
  throw EdwgError(HeaderCorruptedBecause(AReason));
}

// The messages of the file header with what is wrong after them.
[[noreturn]] void HeaderError2007(std::string_view AReason) {
  throw EdwgError(std::string(sDWG2007HeaderError) + ": " + std::string(AReason));
}
[[noreturn]] void RSDecoderError2007(std::string_view AWhat) {
  throw EkvRSCoderError(std::string(sRSDecoderError) + ": its " + std::string(AWhat) +
                        " is damaged");
}

uint64_t Le64At(const uint8_t* P) {
  uint64_t V = 0;
  for (int I = 8; I-- > 0;)
    V = V << 8 | P[I];
  return V;
}

// The two codes of the file.
struct T2007Coders {
  TkvRSCoder System; // RS(255,239), x^8 + x^6 + x^5 + x^3 + 1
  TkvRSCoder Data;   // RS(255,251), x^8 + x^4 + x^3 + x^2 + 1
  T2007Coders() {
    static constexpr uint8_t SystemPoly[8] = {1, 0, 0, 1, 0, 1, 1, 0};
    static constexpr uint8_t DataPoly[8] = {1, 0, 1, 1, 1, 0, 0, 0};
    System.Init(SystemPoly, 8);
    Data.Init(DataPoly, 2);
  }
};

// K interleaved blocks from ASource (byte I of block J at J + I x K), decoded; the data bytes of
// each are appended until AExpected bytes are there. False when a block cannot be decoded.
bool Decode2007Blocks(const TkvRSCoder& ACoder, std::span<const uint8_t> ASource, uint64_t K,
                      uint64_t AExpected, std::vector<uint8_t>& AOut) {
  AOut.clear();
  AOut.reserve(size_t(AExpected));
  const size_t DSize = size_t(ACoder.GetDSize());
  std::array<uint8_t, c2007Block> Block;
  for (uint64_t J = 0; J < K && AOut.size() < AExpected; ++J) {
    for (size_t I = 0; I < c2007Block; ++I)
      Block[I] = ASource[size_t(J + I * K)];
    if (ACoder.Decode(Block) < 0) return false;
    const size_t N = size_t(std::min<uint64_t>(DSize, AExpected - AOut.size()));
    AOut.insert(AOut.end(), Block.begin(), Block.begin() + N);
  }
  return true;
}

struct T2007Header {
  uint64_t PageMapFactor = 0;
  uint64_t PageMapOffset = 0;
  uint64_t PageMapPacked = 0;
  uint64_t PageMapSize = 0;
  uint64_t HighestPageId = 0;
  uint64_t SectionMapPacked = 0;
  uint64_t SectionMapPageId = 0;
  uint64_t SectionMapSize = 0;
  uint64_t SectionMapFactor = 0;
};

T2007Header Read2007Header(std::span<const uint8_t> AFile, const T2007Coders& ACoders) {
  if (AFile.size() < c2007HeaderAt + 3 * c2007Block)
    HeaderError2007(CutShortReason("file header", AFile.size(), c2007HeaderAt + 3 * c2007Block));
  std::vector<uint8_t> Decoded;
  if (!Decode2007Blocks(ACoders.System, AFile.subspan(size_t(c2007HeaderAt), 3 * c2007Block), 3,
                        3 * 239, Decoded))
    RSDecoderError2007("file header");
  const uint32_t L = uint32_t(Decoded[24]) | uint32_t(Decoded[25]) << 8 |
                     uint32_t(Decoded[26]) << 16 | uint32_t(Decoded[27]) << 24;
  if (L > c2007HeaderSize) HeaderError2007("its file header is damaged");
  uint8_t H[c2007HeaderSize] = {};
  TkvDWG2007Decompressor Z;
  Z.Decompress(std::span<const uint8_t>(Decoded.data() + 32, L), H);
  T2007Header R;
  R.PageMapFactor = Le64At(H + 0x18);
  R.PageMapOffset = Le64At(H + 0x38);
  R.PageMapPacked = Le64At(H + 0x50);
  R.PageMapSize = Le64At(H + 0x58);
  R.HighestPageId = Le64At(H + 0x68);
  R.SectionMapPacked = Le64At(H + 0xB0);
  R.SectionMapPageId = Le64At(H + 0xC0);
  R.SectionMapSize = Le64At(H + 0xC8);
  R.SectionMapFactor = Le64At(H + 0xD8);
  return R;
}

// The bytes at 0x480 + AOffset, when ASize of them lie in the file.
const uint8_t* Page2007Bytes(std::span<const uint8_t> AFile, uint64_t AOffset, uint64_t ASize) {
  const uint64_t Room = AFile.size() > c2007PagesAt ? AFile.size() - c2007PagesAt : 0;
  if (AOffset > Room || ASize > Room - AOffset) return nullptr;
  return AFile.data() + c2007PagesAt + AOffset;
}

// A system page (AWhat: "page map" or "section map"): C compressed bytes, U decompressed,
// correction factor F.
std::vector<uint8_t> Read2007SystemPage(std::span<const uint8_t> AFile, const T2007Coders& ACoders,
                                        uint64_t AOffset, uint64_t C, uint64_t U, uint64_t F,
                                        TdwgDecodeBudget& ABudget, std::string_view AWhat) {
  const std::string Damaged = "its " + std::string(AWhat) + " is damaged";
  // Sizes beyond the file are corrupt before any arithmetic can wrap.
  if (C > AFile.size() || F > AFile.size()) Corrupted2007(Damaged);
  const uint64_t E = ((C + 7) & ~uint64_t(7)) * F;
  const uint64_t K = (E + 238) / 239;
  const uint8_t* P = Page2007Bytes(AFile, AOffset, K * c2007Block);
  if (!P)
    Corrupted2007(CutShortReason(AWhat, AFile.size(), c2007PagesAt + AOffset + K * c2007Block));
  if (!ABudget.Take(E)) Corrupted2007(Damaged);
  std::vector<uint8_t> Encoded;
  if (!Decode2007Blocks(ACoders.System, std::span<const uint8_t>(P, size_t(K * c2007Block)), K, E,
                        Encoded))
    RSDecoderError2007(AWhat);
  if (!ABudget.Take(U)) Corrupted2007(Damaged);
  std::vector<uint8_t> R(static_cast<size_t>(U), 0);
  TkvDWG2007Decompressor Z;
  Z.Decompress(std::span<const uint8_t>(Encoded.data(), size_t(std::min(C, E))), R);
  return R;
}

struct T2007Page {
  uint64_t Size = 0;
  uint64_t Offset = 0;
};
using T2007PageList = std::unordered_map<uint64_t, T2007Page>; // by the id's magnitude

uint64_t Magnitude2007(uint64_t AId) {
  return int64_t(AId) < 0 ? uint64_t(0) - AId : AId;
}

T2007PageList Read2007PageList(std::span<const uint8_t> AFile, const T2007Coders& ACoders,
                               const T2007Header& AHeader, TdwgDecodeBudget& ABudget) {
  const std::vector<uint8_t> Map =
      Read2007SystemPage(AFile, ACoders, AHeader.PageMapOffset, AHeader.PageMapPacked,
                         AHeader.PageMapSize, AHeader.PageMapFactor, ABudget, "page map");
  T2007PageList R;
  TByteCursor C(Map, "DWG page map");
  uint64_t Offset = 0;
  while (C.Remaining() >= 16) {
    const uint64_t Size = C.U64LE();
    const uint64_t Id = Magnitude2007(C.U64LE());
    if (Id > AHeader.HighestPageId) continue;
    R[Id] = {Size, Offset};
    Offset = Size > UINT64_MAX - Offset ? UINT64_MAX : Offset + Size;
  }
  return R;
}

// One description of the section map.
struct TkvDWG2007Section {
  uint64_t DataSize = 0;
  uint64_t MaxSize = 0;
  uint64_t NameLength = 0;
  uint64_t Encoding = 0; // 4: pages are Reed-Solomon encoded
  uint64_t PageCount = 0;
  std::string Name;
};

// One data page appended to AData: U bytes, zero when the page cannot be read (counted in
// ALost).
void Read2007DataPage(std::span<const uint8_t> AFile, const T2007Coders& ACoders,
                      const T2007PageList& APages, const TkvDWG2007Section& ASection, uint64_t AId,
                      uint64_t U, uint64_t C, std::vector<uint8_t>& AData, TdwgLostPages& ALost) {
  const size_t At = AData.size();
  AData.resize(At + size_t(U), 0);
  const std::span<uint8_t> Dest(AData.data() + At, size_t(U));
  const auto It = APages.find(Magnitude2007(AId));
  if (It == APages.end()) {
    ++ALost.Damaged;
    return;
  }
  const uint64_t S = It->second.Size;
  const uint8_t* P = Page2007Bytes(AFile, It->second.Offset, S);
  if (!P) {
    ++ALost.PastEnd;
    return;
  }
  std::span<const uint8_t> Bytes(P, size_t(S));
  std::vector<uint8_t> Decoded;
  if (C > S) {
    ++ALost.Damaged;
    return;
  }
  if (ASection.Encoding == 4) {
    const uint64_t K = (((C + 7) & ~uint64_t(7)) + 250) / 251;
    if (K * c2007Block > S || !Decode2007Blocks(ACoders.Data, Bytes, K, K * 251, Decoded)) {
      ++ALost.Damaged;
      return;
    }
    Bytes = Decoded;
  }
  const std::span<const uint8_t> Packed = Bytes.first(size_t(std::min<uint64_t>(C, Bytes.size())));
  if (C == U) {
    std::memcpy(Dest.data(), Packed.data(), Packed.size());
  } else {
    TkvDWG2007Decompressor Z;
    Z.Decompress(Packed, Dest);
  }
}

} // namespace

std::vector<uint8_t> ReadDWG2007Container(std::span<const uint8_t> AFile, int32_t& ACount,
                                          TdwgLostPages& ALost) {
  TdwgDecodeBudget Budget(AFile.size());
  const T2007Coders Coders;
  const T2007Header Header = Read2007Header(AFile, Coders);
  const T2007PageList Pages = Read2007PageList(AFile, Coders, Header, Budget);

  const auto MapPage = Pages.find(Magnitude2007(Header.SectionMapPageId));
  if (Magnitude2007(Header.SectionMapPageId) > Header.HighestPageId || MapPage == Pages.end())
    Corrupted2007("its page map does not list its section map");
  const std::vector<uint8_t> Map =
      Read2007SystemPage(AFile, Coders, MapPage->second.Offset, Header.SectionMapPacked,
                         Header.SectionMapSize, Header.SectionMapFactor, Budget, "section map");

  TdwgSectionSlots Slots;
  TByteCursor C(Map, "DWG section map");
  const uint64_t MaxPages = Header.HighestPageId + 1;
  while (C.Remaining() >= 64) {
    TkvDWG2007Section S;
    S.DataSize = C.U64LE();
    S.MaxSize = C.U64LE();
    C.Skip(16); // encryption, hash code
    S.NameLength = C.U64LE();
    C.Skip(8);
    S.Encoding = C.U64LE();
    S.PageCount = C.U64LE();
    if (S.NameLength == 0 && S.PageCount == 0) continue;
    if (S.NameLength > C.Remaining()) break;
    const std::span<const uint8_t> NameBytes = C.Take(S.NameLength);
    std::u16string Name(size_t(S.NameLength / 2), u'\0');
    for (size_t I = 0; I < Name.size(); ++I)
      Name[I] = char16_t(NameBytes[2 * I] | NameBytes[2 * I + 1] << 8);
    if (!Name.empty() && Name.back() == u'\0') Name.pop_back();
    S.Name = Utf16ToUtf8(Name);
    // A description that cannot be read is passed over, its page descriptors stepped over where
    // they fit in the map: the sections after it are still found.
    const bool Fits = S.PageCount <= C.Remaining() / 56;
    const int32_t Slot = SectionSlotOf(S.Name, false);
    if (S.PageCount == 0 || S.PageCount > MaxPages || !Fits || Slot < 0) {
      if (Fits) C.Skip(S.PageCount * 56);
      continue;
    }
    std::vector<uint8_t> Data;
    bool Held = true;
    for (uint64_t I = 0; I < S.PageCount; ++I) {
      C.Skip(16); // offset, size
      const uint64_t Id = C.U64LE();
      const uint64_t U = C.U64LE();
      const uint64_t Packed = C.U64LE();
      C.Skip(16); // checksum, CRC
      if (!Held) continue;
      if (!Budget.Take(U)) {
        Budget.Give(Data.size());
        Held = false;
        continue;
      }
      Read2007DataPage(AFile, Coders, Pages, S, Id, U, Packed, Data, ALost);
    }
    if (!Held) continue;
    if (Slots[size_t(Slot)]) Budget.Give(Slots[size_t(Slot)]->size());
    Slots[size_t(Slot)] = std::move(Data);
  }
  ACount = 6;
  return BuildFlatStream("AC1021", Slots, ACount);
}
