#include "model/DXFNameIndex.h"

#include <algorithm>
#include <functional>

#include "platform/HeapReserve.h"
#include "platform/Text.h"

void TkvDXFNameIndex::TKeys::ResizeFirst(size_t ACount) {
  // Moving the few keys of a short first chunk costs less than the chunk it spares.
  FBlocks.front().resize(ACount);
  FChunks.front() = FBlocks.front().data();
  FCapacity = ACount;
}

void TkvDXFNameIndex::TKeys::Extend() {
  if (FCapacity > 0 && FCapacity < cChunk) return ResizeFirst(std::min(cChunk, FCapacity * 2));
  FBlocks.emplace_back(FChunks.empty() ? cFirstChunk : cChunk);
  FChunks.push_back(FBlocks.back().data());
  FCapacity += FBlocks.back().size();
}

void TkvDXFNameIndex::TKeys::push_back(TKeyEntries&& AKey) {
  if (FSize == FCapacity) Extend();
  (*this)[FSize++] = std::move(AKey);
}

void TkvDXFNameIndex::TKeys::reserve(size_t ACount) {
  if (ACount <= FCapacity) return;
  if (FChunks.empty() && ACount < cChunk) {
    FBlocks.emplace_back(ACount);
    FChunks.push_back(FBlocks.back().data());
    FCapacity = ACount;
    return;
  }
  if (FCapacity > 0 && FCapacity < cChunk) {
    ResizeFirst(std::min(cChunk, std::max(ACount, FCapacity * 2)));
    if (ACount <= FCapacity) return;
  }
  const size_t Chunks = (ACount + cChunk - 1) / cChunk;
  const size_t Entries = (Chunks - FChunks.size()) * cChunk;
  FChunks.reserve(Chunks);
  FBlocks.emplace_back();
  std::vector<TKeyEntries>& Block = FBlocks.back();
  Block.reserve(Entries);
  AdviseLargePages(Block.data(), Entries * sizeof(TKeyEntries));
  Block.resize(Entries);
  for (size_t I = 0; I < Entries; I += cChunk)
    FChunks.push_back(Block.data() + I);
  FCapacity += Entries;
}

void TkvDXFNameIndex::TKeys::pop_back() {
  (*this)[--FSize] = {};
  // A table that shrank a lot gives back chunks made one at a time, one spare kept against
  // growing again.
  if (FChunks.size() > FSize / cChunk + 2 && FBlocks.back().size() == cChunk) {
    FBlocks.pop_back();
    FChunks.pop_back();
    FCapacity -= cChunk;
  }
}

void TkvDXFNameIndex::TKeys::clear() {
  FChunks.clear();
  FBlocks.clear();
  FSize = 0;
  FCapacity = 0;
}

std::string TkvDXFNameIndex::Fold(std::string_view AName) {
  // ASCII as itself, any other character as 0x80 and its four bytes: short names stay within the
  // string's own storage.
  std::string K;
  // An ASCII name, the common case, is lowered in one pass over storage made at once.
  if (std::all_of(AName.begin(), AName.end(), [](char C) { return (C & 0x80) == 0; })) {
    K.resize(AName.size());
    std::transform(AName.begin(), AName.end(), K.begin(),
                   [](char C) { return C >= 'A' && C <= 'Z' ? char(C + ('a' - 'A')) : C; });
    return K;
  }
  K.reserve(AName.size());
  for (size_t I = 0; I < AName.size();) {
    // Most names are ASCII: folded here without decoding.
    if (const unsigned char B = static_cast<unsigned char>(AName[I]); B < 0x80) {
      K += char(B >= 'A' && B <= 'Z' ? B + ('a' - 'A') : B);
      ++I;
      continue;
    }
    const char32_t C = UnicodeFoldCase(Utf8Next(AName, I));
    if (C < 0x80) {
      K += char(C);
      continue;
    }
    K += char(0x80);
    for (int B = 0; B < 4; ++B)
      K += char((uint32_t(C) >> (8 * B)) & 0xFF);
  }
  return K;
}

uint64_t TkvDXFNameIndex::HashOf(std::string_view AKey) {
  return uint64_t(std::hash<std::string_view>{}(AKey));
}

size_t TkvDXFNameIndex::SlotOf(std::string_view AKey, uint64_t AHash) const {
  const size_t Mask = FSlots.size() - 1;
  for (size_t I = size_t(AHash) & Mask;; I = (I + 1) & Mask) {
    const TSlot& S = FSlots[I];
    if (S.Key == 0 || (S.Hash == AHash && FKeys[S.Key - 1].Key == AKey)) return I;
  }
}

size_t TkvDXFNameIndex::KeyIndexOf(std::string_view AKey, uint64_t AHash) const {
  if (FSlots.empty()) {
    for (size_t K = 0; K < FKeys.size(); ++K)
      if (FKeys[K].Key == AKey) return K;
    return cNoKey;
  }
  const TSlot& S = FSlots[SlotOf(AKey, AHash)];
  return S.Key == 0 ? cNoKey : S.Key - 1;
}

void TkvDXFNameIndex::Grow(size_t ACount) {
  // Small to start with: most tables hold a few names.
  const size_t Need = std::max(ACount, FKeys.size() + 1);
  size_t N = std::max<size_t>(4, FSlots.size() * 2);
  while (N < Need * 2)
    N *= 2;
  std::vector<TSlot> Slots;
  Slots.reserve(N);
  AdviseLargePages(Slots.data(), N * sizeof(TSlot));
  Slots.resize(N);
  const size_t Mask = Slots.size() - 1;
  auto Place = [&](const TSlot& S) {
    size_t I = size_t(S.Hash) & Mask;
    while (Slots[I].Key != 0)
      I = (I + 1) & Mask;
    Slots[I] = S;
  };
  // From the old slots, which hold the hashes: the keys themselves lie all over the heap. The few
  // keys of an index without slots are hashed here.
  if (FSlots.empty())
    for (size_t K = 0; K < FKeys.size(); ++K)
      Place({HashOf(FKeys[K].Key), uint32_t(K + 1)});
  for (const TSlot& S : FSlots)
    if (S.Key != 0) Place(S);
  FSlots = std::move(Slots);
}

void TkvDXFNameIndex::Add(std::string_view AName, TkvDXFEntity* AEntity) {
  Add(KeyOf(AName), AEntity);
}

void TkvDXFNameIndex::Add(TkvDXFNameKey AKey, TkvDXFEntity* AEntity) {
  if (FSlots.empty() && FKeys.size() < cLinear) {
    if (const size_t K = KeyIndexOf(AKey.Folded, AKey.Hash); K != cNoKey)
      FKeys[K].More.push_back(AEntity);
    else
      FKeys.push_back({std::move(AKey.Folded), AEntity, {}});
    ++FCount;
    return;
  }
  if ((FKeys.size() + 1) * 2 > FSlots.size()) Grow();
  TSlot& S = FSlots[SlotOf(AKey.Folded, AKey.Hash)];
  if (S.Key != 0)
    FKeys[S.Key - 1].More.push_back(AEntity);
  else {
    FKeys.push_back({std::move(AKey.Folded), AEntity, {}});
    S = {AKey.Hash, uint32_t(FKeys.size())};
  }
  ++FCount;
}

TkvDXFEntity* TkvDXFNameIndex::Find(std::string_view AName) const {
  return FKeys.empty() ? nullptr : Find(KeyOf(AName));
}

TkvDXFEntity* TkvDXFNameIndex::Find(const TkvDXFNameKey& AKey) const {
  const size_t K = KeyIndexOf(AKey.Folded, AKey.Hash);
  return K == cNoKey ? nullptr : FKeys[K].Last();
}

void TkvDXFNameIndex::EraseKey(size_t AIndex) {
  // Without slots the last key just takes the freed place.
  if (FSlots.empty()) {
    if (AIndex != FKeys.size() - 1) FKeys[AIndex] = std::move(FKeys[FKeys.size() - 1]);
    FKeys.pop_back();
    return;
  }
  const size_t Mask = FSlots.size() - 1;
  size_t Hole = SlotOf(FKeys[AIndex].Key, HashOf(FKeys[AIndex].Key));
  // Backward shift: later slots of the run move up where their probe may start, so that no
  // lookup stops early at the freed slot.
  for (size_t I = (Hole + 1) & Mask; FSlots[I].Key != 0; I = (I + 1) & Mask) {
    const size_t Home = size_t(FSlots[I].Hash) & Mask;
    if (((I - Home) & Mask) >= ((I - Hole) & Mask)) {
      FSlots[Hole] = FSlots[I];
      Hole = I;
    }
  }
  FSlots[Hole] = {};
  // The last key takes the freed place in the keys.
  const size_t Last = FKeys.size() - 1;
  if (AIndex != Last) {
    FSlots[SlotOf(FKeys[Last].Key, HashOf(FKeys[Last].Key))].Key = uint32_t(AIndex + 1);
    FKeys[AIndex] = std::move(FKeys[Last]);
  }
  FKeys.pop_back();
}

bool TkvDXFNameIndex::EraseEntry(size_t AIndex, const TkvDXFEntity* AEntity) {
  TKeyEntries& V = FKeys[AIndex];
  // From the back: the entry added last goes first among equal ones.
  if (auto E = std::find(V.More.rbegin(), V.More.rend(), AEntity); E != V.More.rend())
    V.More.erase(std::next(E).base());
  else if (V.First != AEntity)
    return false;
  else if (V.More.empty())
    EraseKey(AIndex);
  else {
    V.First = V.More.front();
    V.More.erase(V.More.begin());
  }
  --FCount;
  return true;
}

bool TkvDXFNameIndex::Remove(std::string_view AName, const TkvDXFEntity* AEntity) {
  if (FKeys.empty()) return false;
  const std::string Key = Fold(AName);
  if (const size_t K = KeyIndexOf(Key, FSlots.empty() ? 0 : HashOf(Key));
      K != cNoKey && EraseEntry(K, AEntity))
    return true;
  for (size_t K = FKeys.size(); K-- > 0;)
    if (EraseEntry(K, AEntity)) return true;
  return false;
}

void TkvDXFNameIndex::Reserve(int32_t ACount) {
  if (ACount <= 0) return;
  const size_t Keys = FKeys.size() + size_t(ACount);
  if ((Keys > cLinear || !FSlots.empty()) && Keys * 2 > FSlots.size()) Grow(Keys);
  FKeys.reserve(Keys);
}

void TkvDXFNameIndex::Clear() {
  FSlots.clear();
  FKeys.clear();
  FCount = 0;
}
