#include "model/DXFBlockBoxes.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/Cores.h"
#include "platform/Prefetch.h"

namespace {

// Fewer children are walked on one thread: the threads cost more than they save.
constexpr int32_t cMinChildren = 8192;
constexpr size_t cChunk = 256;
// The children fetched ahead of the one read, and the bytes of each.
constexpr size_t cAhead = 8, cAheadBytes = 128;

// Adds the child to AOut as the one-thread walk would; false where the walk would act on it.
bool ReadChildBox(const TkvDXFEntity* E, const TkvDXFLayout* ALayout, bool AInsertsOnly,
                  TkvChildBoxes& AOut) {
  if (!E || (AInsertsOnly && !E->IsInsert())) return false;
  const TkvCADEntities T = E->GetEntType();
  if (T == ceAttdef && !IsConstantAttdef(E)) AOut.VariableAttribs = true;
  bool InBlock = E->GetVisibility();
  // Only definitions that show up count.
  if (InBlock && T == ceAttdef && (E->GetFlags() == 0 || (E->GetFlags() & 0x01))) InBlock = false;
  if (InBlock && E->IsInsert()) {
    const TkvDXFEntity* B = E->GetInsertBlock();
    if (!B || B->IsLinkObject()) return false;
    if (const auto* Blk = EntityCast<TkvDXFBlock>(B);
        Blk && !Blk->GetIsLoaded() && !Blk->GetIsLoading())
      return false;
  }
  const bool InLayout = ALayout && !ALayout->IsExcludedFromBox(E);
  if (!InBlock && !InLayout) return true;
  const TFRect Box = E->GetBox();
  if (InBlock) ExpandFRectByBox(AOut.Box, Box);
  if (InLayout) ExpandFRectByBox(AOut.LayoutBox, Box);
  return true;
}

bool WalkOnThreads(const TkvDXFBlock& ABlock, const TkvDXFLayout* ALayout, bool AInsertsOnly,
                   TkvChildBoxes& AOut) {
  const int32_t Count = ABlock.GetCount();
  const TkvDXFConverter* Conv = ABlock.GetConverter();
  if (Count < cMinChildren || !Conv || Conv->GetLoadThreads() == 1) return false;
  const size_t N = size_t(Count);
  const size_t Threads = std::min<size_t>(Conv->LoadThreadCount(), N / cChunk);
  if (Threads < 2) return false;
  // One result a chunk, not one a child: a box a child is fresh memory the size of the block's
  // own list, which the calling thread faulted in alone. Growing by each chunk's boxes in chunk
  // order keeps the walk's result: the first of equal coordinates still wins, and a chunk of
  // hidden children stays empty.
  std::vector<TkvChildBoxes> Chunks((N + cChunk - 1) / cChunk);
  std::atomic<size_t> Next{0};
  std::atomic<bool> Refused{false};
  auto Work = [&] {
    for (size_t K; !Refused.load(std::memory_order_relaxed) &&
                   (K = Next.fetch_add(1, std::memory_order_relaxed)) < Chunks.size();) {
      TkvChildBoxes Part;
      for (size_t I = K * cChunk, Last = std::min(I + cChunk, N); I < Last; ++I) {
        if (I + cAhead < Last) PrefetchBytes(ABlock.GetEntity(int32_t(I + cAhead)), cAheadBytes);
        if (!ReadChildBox(ABlock.GetEntity(int32_t(I)), ALayout, AInsertsOnly, Part)) {
          Refused.store(true, std::memory_order_relaxed);
          return;
        }
      }
      Chunks[K] = Part;
    }
  };
  RunOnThreads(Threads, Work);
  if (Refused.load()) return false;
  AOut = TkvChildBoxes{};
  for (const TkvChildBoxes& Part : Chunks) {
    ExpandFRectByBox(AOut.Box, Part.Box);
    ExpandFRectByBox(AOut.LayoutBox, Part.LayoutBox);
    AOut.VariableAttribs = AOut.VariableAttribs || Part.VariableAttribs;
  }
  return true;
}

} // namespace

bool WalkChildBoxesOnThreads(const TkvDXFBlock& ABlock, const TkvDXFLayout* ALayout,
                             TkvChildBoxes& AOut) {
  return WalkOnThreads(ABlock, ALayout, false, AOut);
}

bool UniteChildBoxesOnThreads(const TkvDXFBlock& ABlock, TFRect& ABox) {
  TkvChildBoxes Boxes;
  if (!WalkOnThreads(ABlock, nullptr, true, Boxes)) return false;
  ABox = Boxes.Box;
  return true;
}
