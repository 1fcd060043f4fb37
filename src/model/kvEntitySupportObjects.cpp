// Entity lookups and list helpers.
#include "model/kvEntitySupportObjects.h"

#include <atomic>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/kvListsNotify.h"
#include "foundation/kvNumberTextEdit.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/DXFTableItems.h"
#include "model/entities/GradientPolygon.h"
#include "platform/Text.h"

namespace {

// Live entities are marked in bitmaps of the address space: one bit per 8-byte word of a 1 MiB
// region, the regions found by open addressing in a fixed table. Marking an entity is one atomic
// operation on a bitmap word that neighbouring entities share, with no allocation and no lock
// (a lock is taken only for a region's first entity). The tables are constant-initialised and
// never destroyed, so that entities freed at any time find them; the model's shut-down frees the
// bitmaps (LiveEntitiesFinalize).
constexpr unsigned RegionShift = 20;
constexpr unsigned GrainShift = 3;
constexpr size_t WordsPerRegion = (size_t(1) << (RegionShift - GrainShift)) / 64;
constexpr size_t SlotCount = size_t(1) << 16;

struct TRegionSlot {
  std::atomic<uintptr_t> Key{0}; // the region's number + 1; 0 while free
  std::atomic<std::atomic<uint64_t>*> Bits{nullptr};
};
constinit TRegionSlot RegionSlots[SlotCount];
constinit std::atomic_flag RegionLock = ATOMIC_FLAG_INIT;
// Regions beyond the table (more than 64 GiB of address space holding entities), under the lock.
constinit std::unordered_set<const void*>* Overflow = nullptr;

class TRegionLockGuard {
public:
  TRegionLockGuard() {
    while (RegionLock.test_and_set(std::memory_order_acquire))
      RegionLock.wait(true, std::memory_order_relaxed);
  }
  ~TRegionLockGuard() {
    RegionLock.clear(std::memory_order_release);
    RegionLock.notify_one();
  }
  TRegionLockGuard(const TRegionLockGuard&) = delete;
  TRegionLockGuard& operator=(const TRegionLockGuard&) = delete;
};

size_t SlotOf(uintptr_t ARegion) {
  return size_t((ARegion * 0x9E3779B97F4A7C15ull) >> 40) & (SlotCount - 1);
}

// The bitmap of a region, made when ACreate asks for it; nullptr when the region has none, or
// when the table is full.
std::atomic<uint64_t>* RegionBits(uintptr_t ARegion, bool ACreate) {
  const uintptr_t Key = ARegion + 1;
  size_t I = SlotOf(ARegion);
  for (size_t Probe = 0; Probe < SlotCount; ++Probe, I = (I + 1) & (SlotCount - 1)) {
    TRegionSlot& S = RegionSlots[I];
    uintptr_t K = S.Key.load(std::memory_order_acquire);
    if (K == 0) {
      if (!ACreate) return nullptr;
      TRegionLockGuard Guard;
      K = S.Key.load(std::memory_order_acquire);
      if (K == 0) {
        auto* Bits = new std::atomic<uint64_t>[WordsPerRegion]();
        S.Bits.store(Bits, std::memory_order_relaxed);
        S.Key.store(Key, std::memory_order_release);
        return Bits;
      }
    }
    // Slots are never given back, so a region sits at the first slot of its probe that holds it.
    if (K == Key) return S.Bits.load(std::memory_order_relaxed);
  }
  return nullptr;
}

struct TMark {
  std::atomic<uint64_t>* Word;
  uint64_t Mask;
};

TMark MarkOf(const void* P, bool ACreate) {
  const uintptr_t A = reinterpret_cast<uintptr_t>(P);
  std::atomic<uint64_t>* Bits = RegionBits(A >> RegionShift, ACreate);
  if (!Bits) return {nullptr, 0};
  const size_t Grain = (A & ((uintptr_t(1) << RegionShift) - 1)) >> GrainShift;
  return {Bits + Grain / 64, uint64_t(1) << (Grain % 64)};
}

bool IsOfClass(const TkvDXFEntity* E, std::string_view AClassName) {
  for (const TkvEntityClassInfo* C = &E->GetClass(); C; C = C->GetParent())
    if (C->GetClassName() == AClassName) return true;
  return false;
}

} // namespace

void RegisterLiveEntity(const TkvDXFEntity* AEntity) {
  if (!AEntity) return;
  if (TMark M = MarkOf(AEntity, true); M.Word) {
    M.Word->fetch_or(M.Mask, std::memory_order_acq_rel);
    return;
  }
  TRegionLockGuard Guard;
  if (!Overflow) Overflow = new std::unordered_set<const void*>;
  Overflow->insert(AEntity);
}

void UnregisterLiveEntity(const TkvDXFEntity* AEntity) {
  if (!AEntity) return;
  if (TMark M = MarkOf(AEntity, false); M.Word) {
    M.Word->fetch_and(~M.Mask, std::memory_order_acq_rel);
    return;
  }
  TRegionLockGuard Guard;
  if (Overflow) Overflow->erase(AEntity);
}

bool IsDXFEntityObject(const void* P) {
  // Entities are at least pointer-aligned: anything else is not one.
  if (!P || reinterpret_cast<uintptr_t>(P) % alignof(void*) != 0) return false;
  if (TMark M = MarkOf(P, false); M.Word)
    return (M.Word->load(std::memory_order_acquire) & M.Mask) != 0;
  TRegionLockGuard Guard;
  return Overflow && Overflow->contains(P);
}

void LiveEntitiesFinalize() {
  TRegionLockGuard Guard;
  for (TRegionSlot& S : RegionSlots) {
    delete[] S.Bits.exchange(nullptr, std::memory_order_relaxed);
    S.Key.store(0, std::memory_order_release);
  }
  delete std::exchange(Overflow, nullptr);
}

TkvDXFEntity* FindXRefBlockRecord(const TkvDXFPenTableItem* AItem, TkvDXFConverter* AConverter) {
  if (!AItem || !AConverter) return nullptr;
  const std::string name = AItem->GetName();
  if (!IsXRefDependentName(name)) return nullptr;
  const std::string owner = name.substr(0, name.find('|'));
  if (owner.empty()) return nullptr;
  const TkvDXFGroup* records = kvDoc::GetSection(AConverter, csBlockRecords);
  if (!records) return nullptr;
  for (int32_t i = 0; i < records->GetCount(); ++i) {
    TkvDXFEntity* E = records->GetEntity(i);
    if (dynamic_cast<TkvDXFBlockRecord*>(E) && Utf8SameText(E->GetName(), owner)) return E;
  }
  return nullptr;
}

bool FindChildIndexByName(const TkvDXFEntity* AGroup, const std::string& AName, bool ACaseSensitive,
                          int32_t& AIndex) {
  AIndex = -1;
  if (!AGroup) return false;
  for (int32_t i = AGroup->GetCount() - 1; i >= 0; --i) {
    const TkvDXFEntity* E = AGroup->GetEntity(i);
    if (!E) continue;
    const std::string n = E->EntName();
    if (ACaseSensitive ? n == AName : Utf8SameText(n, AName)) {
      AIndex = i;
      return true;
    }
  }
  return false;
}

void ClearEntityHandles(TkvDXFEntity* AEntity, TkvDXFConverter* AConverter) {
  if (!AEntity) return;
  // An explicit stack: deep block trees must not exhaust the call stack.
  std::vector<TkvDXFEntity*> stack{AEntity};
  while (!stack.empty()) {
    TkvDXFEntity* E = stack.back();
    stack.pop_back();
    E->SetHandle(0);
    for (int32_t i = E->GetCount() - 1; i >= 0; --i)
      if (TkvDXFEntity* C = E->GetEntity(i)) stack.push_back(C);
  }
}

void ClearListNotify(TListNotify* AList, bool ADoFree) {
  if (!AList) return;
  std::vector<void*> items(AList->begin(), AList->end());
  AList->Clear();
  if (!ADoFree) return;
  std::unordered_set<void*> freed;
  for (void* P : items)
    if (P && freed.insert(P).second) static_cast<TkvDXFEntity*>(P)->Free();
}

void ClearGroupListNotify(TListNotify* AList, bool ADoFree) {
  ClearListNotify(AList, ADoFree);
}

bool IsCurveOfFamily(const TkvDXFEntity* AEntity, bool ACircles) {
  if (!AEntity) return false;
  return IsOfClass(AEntity, "TkvCADCurvePolygon") ||
         IsOfClass(AEntity, ACircles ? "TkvCADBasePolyline" : "TkvDXFSpline");
}

bool IsGradientFill(const TkvDXFEntity* AEntity) {
  auto G = dynamic_cast<const TkvCADGradientPolygon*>(AEntity);
  return G && G->GetGradientType() != gtNone;
}
