#pragma once
// The answers of a table's name lookup that the reader asks for entity after entity (layer and
// line-type names, which alternate), kept by the name's exact bytes: one hash of a few bytes and
// one probe instead of the table's case-folding lookup. The answers stand only while the table is
// the same object with the same number of entries; any other state forgets them.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TkvDXFEntity;

class TdxfNameMemory {
public:
  // The answer kept for AName while ATable holds ACount entries, or null.
  TkvDXFEntity* Find(const void* ATable, int64_t ACount, std::string_view AName) {
    if (ATable != FTable || ACount != FCount) {
      Forget();
      FTable = ATable;
      FCount = ACount;
      return nullptr;
    }
    if (FKept == 0) return nullptr;
    const uint64_t H = Hash(AName);
    for (size_t I = H & FMask;; I = (I + 1) & FMask) {
      const TSlot& S = FSlots[I];
      if (S.Round != FRound) return nullptr;
      if (S.Hash == H && S.Size == AName.size() &&
          std::memcmp(FBytes.data() + S.At, AName.data(), AName.size()) == 0)
        return S.Found;
    }
  }
  // Keeps AFound as the answer for AName (after a Find that gave none).
  void Keep(std::string_view AName, TkvDXFEntity* AFound) {
    if (!AFound || AName.size() > MaxName) return;
    if (FSlots.empty()) {
      FSlots.assign(Slots, TSlot{});
      FMask = Slots - 1;
    }
    // A file with more names than this asks for many of them rarely: start again.
    if (FKept == MaxKept) Forget();
    const uint64_t H = Hash(AName);
    size_t I = H & FMask;
    while (FSlots[I].Round == FRound)
      I = (I + 1) & FMask;
    FSlots[I] = TSlot{H, uint32_t(FBytes.size()), uint32_t(AName.size()), FRound, AFound};
    FBytes.append(AName);
    ++FKept;
  }
  // Without touching the slots: those of earlier rounds count as free.
  void Forget() {
    if (FKept == 0) return;
    if (++FRound == 0) {
      FSlots.assign(FSlots.size(), TSlot{});
      FRound = 1;
    }
    FBytes.clear();
    FKept = 0;
  }

private:
  static constexpr size_t Slots = 1024;
  static constexpr size_t MaxKept = Slots / 2;
  static constexpr size_t MaxName = 1024;
  struct TSlot {
    uint64_t Hash = 0;
    uint32_t At = 0;
    uint32_t Size = 0;
    uint32_t Round = 0; // free unless the memory's round
    TkvDXFEntity* Found = nullptr;
  };
  static uint64_t Load(const char* P, size_t N) {
    uint64_t W = 0;
    std::memcpy(&W, P, N);
    return W;
  }
  static uint64_t Hash(std::string_view AName) {
    const char* P = AName.data();
    const size_t N = AName.size();
    uint64_t H = N;
    size_t I = 0;
    for (; I + 8 <= N; I += 8)
      H = (H ^ Load(P + I, 8)) * 0x9E3779B97F4A7C15ull;
    // The last bytes by overlapping loads of fixed sizes.
    uint64_t W = 0;
    if (I < N)
      W = N >= 8   ? Load(P + N - 8, 8)
          : N >= 4 ? Load(P, 4) | Load(P + N - 4, 4) << 32
                   : uint64_t(uint8_t(P[0])) | uint64_t(uint8_t(P[N / 2])) << 8 |
                         uint64_t(uint8_t(P[N - 1])) << 16;
    // Every byte reaches the low bits that pick the slot.
    H = (H ^ W) * 0xFF51AFD7ED558CCDull;
    H ^= H >> 33;
    H *= 0xC4CEB9FE1A85EC53ull;
    return H ^ (H >> 33);
  }

  const void* FTable = nullptr;
  int64_t FCount = -1;
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  size_t FKept = 0;
  uint32_t FRound = 1;
  std::string FBytes;
};
