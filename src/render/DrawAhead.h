#pragma once
// The points of a walk's next top-level curves and polylines, made on helper threads a window
// ahead of the walk (internal to the renderer). Helpers call the very point makers and the very
// thinning the walk would call, with the walk's fixed top-level transform, into slots of a ring;
// the walk takes a slot when it reaches its entity and makes nothing that is ready. The order,
// the output and every state change stay on the walk's thread.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "foundation/kvLists.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

class TkvDXFEntity;

// What the helpers take from the walk: its top-level transform and half a pixel in drawing
// units (the thinning's reach).
struct TkvAheadParams {
  TFMatrix Matrix;
  double TX = 0, TY = 0;
};

// The points a helper made for one entity. What the walk reads of a slot lies in its first
// cache line; the lists behind are read only on rarer roads.
struct TkvAheadGeometry {
  // The entity whose points these are; nullptr when none were made.
  const TkvDXFEntity* Entity = nullptr;
  int32_t Count = 0;        // points made
  int32_t DeviceCount = -1; // thinned device points of them (no closing point, no tail); -1: none
  TPoint Near[4];           // the device points when no more than four, else Device
  TFPointList Points;
  TkvIntegerList Device;

  const TPoint* DevicePoints() const;
};

// Whether helpers make the points of AEntity: the classes of curves and polylines whose let-go
// points are made by reading alone. Depends on the class alone, so that the walk and the helpers
// always agree on it.
bool IsAheadKind(const TkvDXFEntity& AEntity);
// Whether helpers make the points of such an entity: let go, and not drawn as a band of widths.
bool IsWorthMakingAhead(const TkvDXFEntity& AEntity);
// The share of the entities of AList that helpers would make, from a sample.
double ShareMadeAhead(const TkvDXFEntity& AList);
// Makes into AOut what the walk would make for AEntity (IsAheadKind) with AParams; no entity
// in AOut where it makes nothing.
void MakeAheadGeometry(const TkvDXFEntity& AEntity, const TkvAheadParams& AParams,
                       TkvAheadGeometry& AOut);

class TkvDrawAhead {
public:
  static constexpr int32_t DefaultWindow = 512;
  // Helpers over the entities of AList (which outlives this and is not changed meanwhile),
  // at most AWindow entities ahead of the walk. Throws std::system_error when no thread starts.
  // AAwaited: the walk waits for each entity the helpers make, instead of making it itself when
  // they have not yet (for tests, which then find the same on any machine).
  TkvDrawAhead(const TkvDXFEntity& AList, const TkvAheadParams& AParams, int32_t AHelpers,
               int32_t AWindow = DefaultWindow, bool AAwaited = false);
  // Stops and joins the helpers.
  ~TkvDrawAhead();
  TkvDrawAhead(const TkvDrawAhead&) = delete;
  TkvDrawAhead& operator=(const TkvDrawAhead&) = delete;

  const TkvAheadParams& Params() const { return FParams; }
  // True when AEntity is the walk's next top-level entity (the few the walk did not visit
  // before it are passed over); AMade is then what a helper made for it, or nullptr, until
  // Release. False, and nothing taken, for any other entity.
  bool Take(const TkvDXFEntity* AEntity, const TkvAheadGeometry*& AMade);
  // The walk is done with the entity Take matched.
  void Release();

private:
  // Helpers claim, and the walk publishes its progress, this many entities at a time: the
  // shared counters are touched rarely.
  static constexpr int32_t Step = 16;
  // How many entities on the walk asks for a slot before it reads it.
  static constexpr int32_t Prefetch = 4;
  struct alignas(64) TSlot {
    // Twice the last index claimed, by a helper or the walk, plus 1 while a helper writes.
    std::atomic<int32_t> State{-2};
    std::atomic<int32_t> Done{-1}; // the last index a helper made
    TkvAheadGeometry Geometry;
  };
  // The ring's length is a power of two: the slot is found without a division.
  TSlot& SlotOf(int32_t AIndex) { return FSlots[size_t(AIndex) & (FSlots.size() - 1)]; }
  // The slot of AIndex (an entity made ahead) when made, or nullptr: the walk makes it itself
  // and never waits for a helper, unless awaited.
  const TkvAheadGeometry* Settle(int32_t AIndex);
  void Help();
  void Stop();

  const TkvDXFEntity& FList;
  const TkvAheadParams FParams;
  const int32_t FCount, FWindow;
  const bool FAwaited;
  std::vector<TSlot> FSlots;
  alignas(64) std::atomic<int32_t> FHelp{0};     // the next index for a helper
  alignas(64) std::atomic<int32_t> FConsumed{0}; // indexes below it the walk is done with
  std::atomic<bool> FStop{false};
  // The walk's side: the next top-level index, and whether it is taken.
  alignas(64) int32_t FNext = 0;
  bool FHeld = false;
  std::vector<std::jthread> FHelpers;
};
