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
#include "platform/LoadThreads.h"
#include "platform/Prefetch.h"
#include "platform/ScopeExit.h"
#include "readers/svg_dwf_stl/SVGContainer.h"
#include "readers/svg_dwf_stl/SVGPath.h"
#include "readers/svg_dwf_stl/SVGReader.h"

TkvEntityPtr<> CreateSVGNodeEntity(TkvNodeSample* ANode, TsvgReader* AReader,
                                   TkvSVGContainer* AOwner);

namespace {

// Not plain: the run ends before it.
enum TSlotState : uint8_t { ssPending, ssReady, ssFailed, ssNotPlain };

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

// A chunk's states share one cache line, written by the thread that prepares the chunk.
constexpr size_t cChunk = 64;
struct alignas(64) TChunkStates {
  std::array<std::atomic<uint8_t>, cChunk> State{};
};

// Elements fetched ahead of the commit: enough to hide a cache miss behind the commits between.
constexpr size_t cFetchAhead = 8;
// The slots that FetchAhead reads were written on the preparing threads: each is fetched this far
// ahead, so that reading it does not wait for another core's cache.
constexpr size_t cFetchSlotAhead = 4 * cFetchAhead;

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

// The slots of a run, made a block at a time as the run grows: the helpers index them while the
// reading thread adds more. Only the states are cleared where a block is added; each slot is
// made where its element is prepared, so that the reading thread does not fault in and clear
// tens of megabytes of slots for a large run. A block whose elements are all committed serves a
// later one: the slots in flight stay few, and their pages warm.
class TSlots {
public:
  explicit TSlots(size_t ACapacity)
      : FBlock(std::clamp<size_t>(ACapacity, 1, 1024)), FBlocks((ACapacity + FBlock - 1) / FBlock) {
  }
  ~TSlots() {
    for (size_t B = 0; B < FMade; ++B)
      if (FBlocks[B].Slots) Release(B);
    for (TBlock& B : FSpare)
      std::allocator<TSlot>().deallocate(B.Slots, FBlock);
  }
  TSlots(const TSlots&) = delete;
  TSlots& operator=(const TSlots&) = delete;
  std::atomic<uint8_t>& State(size_t I) { return StateIn(FBlocks[I / FBlock], I % FBlock); }
  // Slot I once its state is ready or failed.
  TSlot& operator[](size_t I) { return FBlocks[I / FBlock].Slots[I % FBlock]; }
  // Slot I as its element's preparation begins (on the preparing thread).
  TSlot& Make(size_t I) { return *std::construct_at(&(*this)[I]); }
  // The slots below ACount exist (on the reading thread, before they are handed out).
  void Grow(size_t ACount) {
    for (; FMade * FBlock < ACount; ++FMade) {
      TBlock& B = FBlocks[FMade];
      if (FSpare.empty()) {
        B.States = std::make_unique<TChunkStates[]>(ChunksOfBlock());
        B.Slots = std::allocator<TSlot>().allocate(FBlock);
        continue;
      }
      B = std::move(FSpare.back());
      FSpare.pop_back();
      for (size_t C = 0; C < ChunksOfBlock(); ++C)
        for (std::atomic<uint8_t>& S : B.States[C].State)
          S.store(ssPending, std::memory_order_relaxed);
    }
  }
  // The block holding slot I - 1, when I starts the next one: on the reading thread, once I is
  // ready or failed. Every slot below I is committed; a preparing thread wrote last to the
  // block's last slot (the stretch, before I's state), and touches no state it published.
  void ReleaseBefore(size_t I) {
    if (I == 0 || I % FBlock != 0) return;
    Release(I / FBlock - 1);
  }

private:
  struct TBlock {
    std::unique_ptr<TChunkStates[]> States;
    TSlot* Slots = nullptr;
  };
  static std::atomic<uint8_t>& StateIn(TBlock& B, size_t I) {
    return B.States[I / cChunk].State[I % cChunk];
  }
  size_t ChunksOfBlock() const { return (FBlock + cChunk - 1) / cChunk; }
  void Release(size_t AIndex) {
    TBlock& B = FBlocks[AIndex];
    for (size_t I = 0; I < FBlock; ++I)
      if (const uint8_t S = StateIn(B, I).load(std::memory_order_relaxed);
          S == ssReady || S == ssFailed)
        std::destroy_at(&B.Slots[I]);
    FSpare.push_back(std::move(B));
    B = TBlock();
  }
  size_t FBlock;
  std::vector<TBlock> FBlocks;
  size_t FMade = 0;
  std::vector<TBlock> FSpare;
};

void FetchSlot(TSlots& ASlots, size_t AIndex) {
  if (ASlots.State(AIndex).load(std::memory_order_relaxed) == ssReady)
    PrefetchBytes(&ASlots[AIndex], sizeof(TSlot));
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

size_t ReadShapesThreaded(TsvgReader& AReader, TkvSVGContainer* AContainer, TsvgShapeRun& ARun,
                          TLoadThreads& APool) {
  constexpr size_t Chunk = cChunk;
  const size_t Capacity = ARun.More ? std::max(ARun.Capacity, ARun.Count) : ARun.Count;
  if (Capacity == 0) return 0;
  // Each element of the run joins the container's block and names and registers a private
  // block: the lists and the name index grow once.
  const int32_t More = int32_t(std::min<size_t>(ARun.Count, INT32_MAX));
  if (TkvDXFBlock* Parent = AContainer ? AContainer->GetBlock() : AReader.GetModelBlock())
    Parent->ReserveMore(More);
  auto* Blocks = dynamic_cast<TkvDXFTable*>(AReader.GetConv()->GetSection(csBlocks));
  if (Blocks) {
    Blocks->ReserveMore(More);
    Blocks->ReserveNames(More);
  }
  TkvNodeSample* const* const Nodes = ARun.Nodes;
  TSlots Slots(Capacity);
  Slots.Grow(ARun.Count);
  // The nodes handed out so far (Avail); those below PlainTo are plain shapes, checked in order
  // by one thread at a time (CheckedTo, its own while it checks): a preparation takes what it
  // reads from the node, so none is made past a node that ends the run. Chunks are prepared from
  // Next on. Signal counts the changes helpers wait for.
  std::atomic<size_t> Avail{ARun.Count};
  std::atomic<size_t> PlainTo{std::min(ARun.Plain, ARun.Count)};
  size_t CheckedTo = PlainTo.load(std::memory_order_relaxed);
  std::atomic<bool> Checking{false};
  std::atomic<bool> Ended{false};
  std::atomic<size_t> Next{0};
  std::atomic<uint32_t> Signal{0};
  std::atomic<bool> Closed{!ARun.More};
  std::atomic<bool> Cancel{false};
  auto Wake = [&] {
    Signal.fetch_add(1, std::memory_order_release);
    Signal.notify_all();
  };
  // One that is not plain (or whose check failed) ends the run, and is asked again in its turn
  // by the caller.
  auto Check = [&] {
    if (Checking.exchange(true, std::memory_order_acquire)) return false;
    const size_t From = CheckedTo;
    const size_t To = std::min(Avail.load(std::memory_order_acquire), From + 4 * Chunk);
    size_t I = From;
    for (; I < To && !Ended.load(std::memory_order_relaxed); ++I) {
      bool Plain = false;
      try {
        Plain = IsSVGPreparableNode(Nodes[I], &AReader);
      } catch (...) {
      }
      if (!Plain) {
        Ended.store(true, std::memory_order_relaxed);
        Slots.State(I).store(ssNotPlain, std::memory_order_release);
        Slots.State(I).notify_one();
        break;
      }
      PlainTo.store(I + 1, std::memory_order_release);
    }
    CheckedTo = I;
    Checking.store(false, std::memory_order_release);
    if (I > From || Ended.load(std::memory_order_relaxed)) Wake();
    return I > From;
  };
  auto Claim = [&](size_t& AFirst, size_t& ALast, size_t AMax) {
    for (size_t F = Next.load(std::memory_order_relaxed);;) {
      const size_t A = PlainTo.load(std::memory_order_acquire);
      if (F >= A) return false;
      const size_t L = std::min(F + AMax, A);
      if (Next.compare_exchange_weak(F, L, std::memory_order_relaxed)) {
        AFirst = F;
        ALast = L;
        return true;
      }
    }
  };
  // A failed preparation is made again in its turn on this thread, where it fails as the
  // one-thread read would.
  auto PrepareChunk = [&](size_t AFirst, size_t ALast) {
    uintptr_t Before = 0; // the element made before, in this chunk
    for (size_t I = AFirst; I < ALast; ++I) {
      TSlot& S = Slots.Make(I);
      uint8_t State = ssFailed;
      try {
        S.Entity = PrepareSVGNodeEntity(Nodes[I], AContainer);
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
      // Once the state is out, the reading thread may commit the element and give its block
      // of slots to a later one: the state is not looked up again.
      std::atomic<uint8_t>& Published = Slots.State(I);
      Published.store(State, std::memory_order_release);
      Published.notify_one();
    }
  };
  // One piece of work: checks while few checked nodes wait for preparation, else a chunk.
  const size_t Lead = 2 * Chunk * (APool.Helpers() + 1);
  auto Step = [&](TThreadHeapReserve& AReserve) {
    const size_t P = PlainTo.load(std::memory_order_relaxed);
    if (P - std::min(P, Next.load(std::memory_order_relaxed)) < Lead && Check()) return true;
    size_t First, Last;
    if (Claim(First, Last, Chunk)) {
      AReserve.Refill();
      PrepareChunk(First, Last);
      return true;
    }
    return Check();
  };
  // The reading thread, waiting for element AAt: it does only what AAt needs, checking it or
  // preparing it alone where no helper has taken it. Checks or a chunk of its own would hold up
  // every commit behind them, and the nodes the helpers need, which only it asks the source for.
  auto Help = [&](size_t AAt) {
    if (Next.load(std::memory_order_relaxed) > AAt) return false;
    if (PlainTo.load(std::memory_order_acquire) <= AAt) return Check();
    size_t First, Last;
    if (!Claim(First, Last, 1)) return false;
    PrepareChunk(First, Last);
    return true;
  };
  const TLoadThreads::TWork Work = [&](TThreadHeapReserve& Reserve) {
    for (;;) {
      const uint32_t Seen = Signal.load(std::memory_order_acquire);
      if (Cancel.load(std::memory_order_relaxed)) return;
      if (Step(Reserve)) continue;
      if (Closed.load(std::memory_order_acquire)) return;
      Signal.wait(Seen, std::memory_order_acquire);
    }
  };
  // More nodes from the source (this thread only); with AWait, none closes the run.
  auto Grow = [&](bool AWait) {
    const size_t Old = Avail.load(std::memory_order_relaxed);
    const size_t New = std::min(ARun.More(AWait), Capacity);
    if (New > Old) {
      Slots.Grow(New);
      Avail.store(New, std::memory_order_release);
    } else if (AWait) {
      Closed.store(true, std::memory_order_release);
    }
    if (New > Old || AWait) Wake();
    return New > Old;
  };
  TScopeExit ForgetName([&] {
    if (Blocks) Blocks->ExpectName(nullptr, {});
  });
  // Declared after the slots: the helpers leave the run before it goes.
  TScopeExit StopHelpers([&] {
    Cancel.store(true);
    Closed.store(true);
    Wake();
    APool.End();
  });
  APool.Begin(Work);
  // Helpers short of work ask for more fed nodes before they run out.
  const size_t LowWater = Chunk * (APool.Helpers() + 1);
  size_t I = 0;
  for (;; ++I) {
    if (AReader.IsStopped()) return I;
    size_t A = Avail.load(std::memory_order_relaxed);
    if (I == A && (Closed.load(std::memory_order_relaxed) || !Grow(true))) break;
    if ((I & 15) == 0 && !Closed.load(std::memory_order_relaxed) &&
        A - std::min(A, Next.load(std::memory_order_relaxed)) < LowWater)
      Grow(false);
    A = Avail.load(std::memory_order_relaxed);
    if (I + cFetchSlotAhead < A) FetchSlot(Slots, I + cFetchSlotAhead);
    if (I + cFetchAhead < A) FetchAhead(Slots, I + cFetchAhead, Blocks);
    std::atomic<uint8_t>& Ready = Slots.State(I);
    uint8_t State;
    while ((State = Ready.load(std::memory_order_acquire)) == ssPending)
      // Help while the next element is not ready; wait once nothing is left to take.
      if (!Help(I)) Ready.wait(ssPending, std::memory_order_acquire);
    if (State == ssNotPlain) break;
    Slots.ReleaseBefore(I);
    if (State != ssReady) {
      AReader.AddNodeEntity(AContainer, CreateSVGNodeEntity(Nodes[I], &AReader, AContainer));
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
    AReader.AddNodeEntity(AContainer, CommitSVGNodeEntity(Nodes[I], std::move(S.Entity)));
    // A block the section refused must not meet its name again under another entity.
    if (Blocks) Blocks->ExpectName(nullptr, {});
  }
  return I;
}
