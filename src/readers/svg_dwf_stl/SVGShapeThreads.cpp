#include "readers/svg_dwf_stl/SVGShapeThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <memory>
#include <system_error>
#include <thread>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/HeapReserve.h"
#include "platform/Prefetch.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/SVGContainer.h"
#include "readers/svg_dwf_stl/SVGPath.h"
#include "readers/svg_dwf_stl/SVGReader.h"

TkvEntityPtr<> CreateSVGNodeEntity(TkvNodeSample* ANode, TsvgReader* AReader,
                                   TkvSVGContainer* AOwner);

namespace {

enum TSlotState : uint8_t { ssPending, ssReady, ssFailed };

// A commit reads objects that another thread made, each a cache miss unless fetched ahead.
// Those of one element lie mostly in one stretch of the preparing thread's heap, from the
// element on up to the next element it made; a few (reused memory) lie elsewhere.
constexpr size_t cLine = 64;
constexpr uint32_t cMaxStretch = 8192;
constexpr size_t cParts = 4;

// What the preparation of one element hands the commit; made by the thread that prepares it.
struct TSlot {
  TkvEntityPtr<> Entity;
  // The parts of the element outside its stretch are fetched by their first lines.
  std::array<const void*, cParts> Parts{};
  // Its private block's name as made ahead: the commit's name lookup starts at its hash, whose
  // slot the reading thread fetches a few elements ahead.
  TkvDXFNameKey Name;
  // The stretch's length, once the next element of its chunk is made; 0 until then.
  std::atomic<uint32_t> Stretch{0};
};

// A chunk's states share one cache line, written by the one thread that prepares the chunk.
constexpr size_t cChunk = 64;
struct alignas(64) TChunkStates {
  std::array<std::atomic<uint8_t>, cChunk> State{};
};

// The slots of a run, tens of megabytes for a large one: only the states are cleared here, each
// slot is made where its element is prepared, so that the reading thread does not fault in and
// clear them all before the first commit.
class TSlots {
public:
  explicit TSlots(size_t N)
      : FCount(N), FStates(std::make_unique<TChunkStates[]>((N + cChunk - 1) / cChunk)),
        FSlots(std::allocator<TSlot>().allocate(N)) {
    // The helpers fault the slots in as they make them: in large pages where there are any.
    AdviseLargePages(FSlots, N * sizeof(TSlot));
  }
  ~TSlots() {
    for (size_t I = 0; I < FCount; ++I)
      if (State(I).load(std::memory_order_relaxed) != ssPending) std::destroy_at(&FSlots[I]);
    std::allocator<TSlot>().deallocate(FSlots, FCount);
  }
  TSlots(const TSlots&) = delete;
  TSlots& operator=(const TSlots&) = delete;
  std::atomic<uint8_t>& State(size_t I) { return FStates[I / cChunk].State[I % cChunk]; }
  // Slot I once its state is no longer pending.
  TSlot& operator[](size_t I) { return FSlots[I]; }
  // Slot I as its element's preparation begins (on the preparing thread).
  TSlot& Make(size_t I) { return *std::construct_at(&FSlots[I]); }

private:
  size_t FCount;
  std::unique_ptr<TChunkStates[]> FStates;
  TSlot* FSlots;
};

// Elements fetched ahead of the commit: enough to hide a cache miss behind the commits between.
constexpr size_t cFetchAhead = 4;

void NoteParts(TSlot& S, TkvSVGContainer& C) {
  size_t N = 0;
  auto Note = [&](const void* P) {
    if (P && N < cParts) S.Parts[N++] = P;
  };
  Note(C.GetBlock());
  Note(C.GetProperties());
  if (auto* P = EntityCast<TkvSVGPath>(&C))
    if (const TkvSVGPath::TPrepared* R = P->GetPrepared()) {
      Note(R->Fill.get());
      Note(R->One ? R->One.get() : R->Many.empty() ? nullptr : R->Many.front().get());
    }
}

void FetchAhead(TSlots& ASlots, size_t AIndex, const TkvDXFTable* ABlocks) {
  if (ASlots.State(AIndex).load(std::memory_order_acquire) != ssReady) return;
  const TSlot& S = ASlots[AIndex];
  if (!S.Entity) return;
  const uintptr_t From = uintptr_t(S.Entity.get());
  const size_t Stretch = S.Stretch.load(std::memory_order_relaxed);
  PrefetchBytes(S.Entity.get(), std::max<size_t>(Stretch, cLine));
  for (const void* P : S.Parts)
    if (P && uintptr_t(P) - From >= Stretch) PrefetchBytes(P, 2 * cLine);
  if (!S.Name.Folded.empty() && ABlocks) ABlocks->PrefetchName(S.Name.Hash);
}

} // namespace

void ReadShapesThreaded(TsvgReader& AReader, TkvSVGContainer* AContainer,
                        const std::vector<TkvNodeSample*>& ANodes, unsigned AThreads) {
  constexpr size_t Chunk = cChunk;
  const size_t N = ANodes.size();
  // Each element of the run joins the container's block and names and registers a private
  // block: the lists and the name index grow once.
  const int32_t More = int32_t(std::min<size_t>(N, INT32_MAX));
  if (TkvDXFBlock* Parent = AContainer ? AContainer->GetBlock() : AReader.GetModelBlock())
    Parent->ReserveMore(More);
  auto* Blocks = dynamic_cast<TkvDXFTable*>(AReader.GetConv()->GetSection(csBlocks));
  if (Blocks) {
    Blocks->ReserveMore(More);
    Blocks->ReserveNames(More);
  }
  TSlots Slots(N);
  std::atomic<size_t> Next{0};
  std::atomic<bool> Cancel{false};
  // A failed preparation is made again in its turn on this thread, where it fails as the
  // one-thread read would.
  auto PrepareChunk = [&](size_t AFirst) {
    uintptr_t Before = 0; // the element made before, in this chunk
    for (size_t I = AFirst, Last = std::min(AFirst + Chunk, N); I < Last; ++I) {
      uint8_t State = ssFailed;
      TSlot& S = Slots.Make(I);
      try {
        S.Entity = PrepareSVGNodeEntity(ANodes[I], AContainer);
        if (auto* C = dynamic_cast<TkvSVGContainer*>(S.Entity.get())) {
          S.Name = C->NameBlockAhead();
          NoteParts(S, *C);
        }
        const uintptr_t At = uintptr_t(S.Entity.get());
        if (Before && At > Before && At - Before <= cMaxStretch)
          Slots[I - 1].Stretch.store(uint32_t(At - Before), std::memory_order_relaxed);
        Before = At;
        State = ssReady;
      } catch (...) {
        Before = 0;
        S.Entity.reset();
        S.Name = {};
      }
      Slots.State(I).store(State, std::memory_order_release);
      Slots.State(I).notify_one();
    }
  };
  // A helper's heap grows a page at a time otherwise; this thread's heap has a reserve of its own.
  const size_t ReserveStep = N >= 4 * Chunk ? size_t(4) << 20 : 0;
  auto Work = [&] {
    TThreadHeapReserve Reserve(ReserveStep);
    for (size_t First;
         !Cancel.load(std::memory_order_relaxed) && (First = Next.fetch_add(Chunk)) < N;) {
      Reserve.Refill();
      PrepareChunk(First);
    }
  };
  TScopeExit ForgetName([&] {
    if (Blocks) Blocks->ExpectName(nullptr, {});
  });
  std::vector<std::jthread> Pool;
  // Declared after the pool: the helpers stop taking work before they are joined.
  TScopeExit StopHelpers([&] { Cancel.store(true); });
  try {
    for (unsigned T = 1; T < AThreads; ++T)
      Pool.emplace_back(Work);
  } catch (const std::system_error&) {
    // Fewer helpers: this thread prepares what they do not.
  }
  for (size_t I = 0; I < N; ++I) {
    if (AReader.IsStopped()) return;
    if (I + cFetchAhead < N) FetchAhead(Slots, I + cFetchAhead, Blocks);
    std::atomic<uint8_t>& Ready = Slots.State(I);
    uint8_t State;
    while ((State = Ready.load(std::memory_order_acquire)) == ssPending) {
      // Help while the next element is not ready; wait once nothing is left to take.
      if (size_t First = Next.fetch_add(Chunk); First < N)
        PrepareChunk(First);
      else
        Ready.wait(ssPending, std::memory_order_acquire);
    }
    if (State != ssReady) {
      AReader.AddNodeEntity(AContainer, CreateSVGNodeEntity(ANodes[I], &AReader, AContainer));
      continue;
    }
    TSlot& S = Slots[I];
    if (!S.Name.Folded.empty())
      if (auto* C = EntityCast<TkvSVGContainer>(S.Entity.get())) {
        if (Blocks)
          C->ClaimBlockName(*AReader.GetConv(), *Blocks, std::move(S.Name));
        else
          C->GetBlock()->SetName({});
      }
    AReader.AddNodeEntity(AContainer, CommitSVGNodeEntity(ANodes[I], std::move(S.Entity)));
    // A block the section refused must not meet its name again under another entity.
    if (Blocks) Blocks->ExpectName(nullptr, {});
  }
}
