// Helper threads that make the points of the walk's next top-level curves and polylines into a
// ring of slots. A slot holds one entity index at a time: a helper waits until the walk is done
// with the index a ring's length before, claims the slot, makes the points and marks them made.
// The walk never waits: it takes what is made, and claims or leaves to its helper what is not
// and makes it itself; a helper that finds the slot still being written by one the walk left
// waits for it.
#include "render/DrawAhead.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <typeinfo>

#include "foundation/kvGeometryMatrix.h"
#include "model/entities/Arc.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Polyline.h"
#include "platform/Prefetch.h"
#include "render/DevicePoints.h"

namespace {

// Lists grown for one huge entity are not kept for the rest of the draw.
constexpr int32_t KeptCapacity = 1 << 16;

void Trim(TkvBaseList& AList) {
  if (AList.GetCapacity() > KeptCapacity) AList.Clear(true);
}

} // namespace

const TPoint* TkvAheadGeometry::DevicePoints() const {
  return DeviceCount <= 4 ? Near : PointsOf(Device);
}

bool IsAheadKind(const TkvDXFEntity& AEntity) {
  switch (AEntity.GetEntType() & 0x7F) {
  case ceCircle:
  case ceArc:
  case cePolyline:
  case ceLWPolyline:
    break;
  default:
    return false;
  }
  const std::type_info& T = typeid(AEntity);
  if (T != typeid(TkvDXFCircle) && T != typeid(TkvDXFArc) && T != typeid(TkvDXFPolyline) &&
      T != typeid(TkvDXFLWPolyline))
    return false;
  return true;
}

bool IsWorthMakingAhead(const TkvDXFEntity& AEntity) {
  if (!static_cast<const TkvCADBasePolyline&>(AEntity).PointsDropped()) return false;
  // A band's outline is made on the walk from all its points: it would read them across caches.
  const auto* Poly = EntityCast<TkvDXFPolyline>(&AEntity);
  return !(Poly && !Poly->KeepsArrows() && Poly->HasWidth(true));
}

double ShareMadeAhead(const TkvDXFEntity& AList) {
  // Runs of neighbours at eight places: a stride would alias with kinds that repeat in turn.
  constexpr int32_t Runs = 8, Run = 256;
  const int32_t Count = AList.GetCount();
  int32_t Seen = 0, Made = 0;
  for (int32_t R = 0; R < Runs; ++R)
    for (int32_t I = int32_t(int64_t(Count) * R / Runs), End = std::min(Count, I + Run); I < End;
         ++I, ++Seen)
      if (const TkvDXFEntity* E = AList.GetEntity(I))
        Made += IsAheadKind(*E) && IsWorthMakingAhead(*E);
  return Seen > 0 ? double(Made) / Seen : 0;
}

void MakeAheadGeometry(const TkvDXFEntity& AEntity, const TkvAheadParams& AParams,
                       TkvAheadGeometry& AOut) {
  TkvAheadGeometry& G = AOut;
  G.Entity = nullptr;
  G.DeviceCount = -1;
  Trim(G.Points);
  Trim(G.Device);
  if (!static_cast<const TkvCADBasePolyline&>(AEntity).MakeLetGoPoints(G.Points)) return;
  G.Count = G.Points.GetCount();
  if (G.Count >= 3) {
    G.Device.Clear();
    AddThinnedDevicePoints(G.Points.List(), G.Count, AParams.TX, AParams.TY, AParams.Matrix,
                           G.Device);
    G.DeviceCount = G.Device.GetCount() / 2;
    if (G.DeviceCount <= 4) std::copy_n(PointsOf(G.Device), G.DeviceCount, G.Near);
  }
  G.Entity = &AEntity;
}

TkvDrawAhead::TkvDrawAhead(const TkvDXFEntity& AList, const TkvAheadParams& AParams,
                           int32_t AHelpers, int32_t AWindow, bool AAwaited)
    : FList(AList), FParams(AParams), FCount(AList.GetCount()),
      FWindow(int32_t(std::bit_floor(uint32_t(std::max(AWindow, 64))))), FAwaited(AAwaited),
      FSlots(size_t(FWindow)) {
  try {
    for (int32_t I = 0; I < AHelpers; ++I)
      FHelpers.emplace_back([this] { Help(); });
  } catch (...) {
    Stop();
    throw;
  }
}

TkvDrawAhead::~TkvDrawAhead() {
  Stop();
}

void TkvDrawAhead::Stop() {
  FStop = true;
  FHelpers.clear(); // joins
}

void TkvDrawAhead::Help() {
  for (;;) {
    const int32_t First = FHelp.fetch_add(Step);
    if (First >= FCount) return;
    int32_t C = FConsumed.load(std::memory_order_acquire);
    if (First + Step <= C) {
      // Behind the walk: on to where it is.
      int32_t Next = First + Step;
      FHelp.compare_exchange_strong(Next, C);
      continue;
    }
    for (int32_t I = std::max(First, C), End = std::min(First + Step, FCount); I < End; ++I) {
      // The slot is free once the walk is done with the index a ring's length before.
      // Helpers doze rather than wait to be woken: a wake-up would cost the walk a call.
      while (I - C >= FWindow) {
        if (FStop.load(std::memory_order_relaxed)) return;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        C = FConsumed.load(std::memory_order_acquire);
      }
      if (FStop.load(std::memory_order_relaxed)) return;
      const TkvDXFEntity* E = FList.GetEntity(I);
      if (!E || !IsAheadKind(*E) || !IsWorthMakingAhead(*E)) continue;
      TSlot& S = SlotOf(I);
      // The walk may have come to this index first; a writer of an earlier index that the walk
      // did not wait for may still be at work in the slot.
      int32_t Was = S.State.load();
      while ((Was >> 1) < I) {
        if (Was & 1) {
          std::this_thread::yield();
          Was = S.State.load();
        } else if (S.State.compare_exchange_weak(Was, I * 2 + 1)) {
          break;
        }
      }
      if ((Was >> 1) >= I) continue;
      try {
        MakeAheadGeometry(*E, FParams, S.Geometry);
      } catch (...) {
        // The walk makes this entity itself and meets the failure there, if it is one.
        S.Geometry.Entity = nullptr;
      }
      S.Done.store(I, std::memory_order_release);
      if (FAwaited) S.Done.notify_all();
      S.State.fetch_and(~1);
    }
  }
}

const TkvAheadGeometry* TkvDrawAhead::Settle(int32_t AIndex) {
  TSlot& S = SlotOf(AIndex);
  // A helper reaches every index the walk is at (the walk's chunk is never behind it), and makes
  // it when it is worth making; once stopped, none is left to.
  if (FAwaited && IsWorthMakingAhead(*FList.GetEntity(AIndex)))
    for (int32_t Done; (Done = S.Done.load(std::memory_order_acquire)) != AIndex &&
                       !FStop.load(std::memory_order_relaxed);)
      S.Done.wait(Done, std::memory_order_acquire);
  int32_t Was = S.State.load();
  while ((Was >> 1) < AIndex)
    if (S.State.compare_exchange_weak(Was, AIndex * 2 | (Was & 1))) return nullptr;
  // A helper claimed it: ready, or the walk makes it rather than wait.
  return S.Done.load(std::memory_order_acquire) == AIndex ? &S.Geometry : nullptr;
}

bool TkvDrawAhead::Take(const TkvDXFEntity* AEntity, const TkvAheadGeometry*& AMade) {
  AMade = nullptr;
  // An entity drawn inside the one taken is never a top-level one.
  if (FHeld) return false;
  // A viewport draws with the points of its clip boundary, which may be an entity of the list:
  // no helper reads beside it.
  if ((AEntity->GetEntType() & 0x7F) == ceViewport) Stop();
  // Entities of the list that the walk does not visit (a text drawn as its paragraph) are
  // passed over; a few at a time, so that a nested entity costs only a short look.
  constexpr int32_t Look = 4;
  int32_t At = FNext;
  const int32_t Last = std::min(FCount, FNext + Look);
  while (At < Last && FList.GetEntity(At) != AEntity)
    ++At;
  if (At >= Last) return false;
  for (; FNext < At; ++FNext)
    if (const TkvDXFEntity* E = FList.GetEntity(FNext); E && IsAheadKind(*E)) Settle(FNext);
  const TkvAheadGeometry* G = IsAheadKind(*AEntity) ? Settle(At) : nullptr;
  AMade = G && G->Entity == AEntity ? G : nullptr;
  // A helper's writes reach the walk's cache only when read: the slot a few entities on is
  // asked for now, so that it is there when read.
  if (At + Prefetch < FCount) PrefetchBytes(&SlotOf(At + Prefetch), sizeof(TSlot));
  FHeld = true;
  return true;
}

void TkvDrawAhead::Release() {
  FHeld = false;
  if (++FNext % Step == 0) FConsumed.store(FNext, std::memory_order_release);
}
