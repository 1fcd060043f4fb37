#include "model/DXFBlockBoxes.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/Cores.h"

namespace {

// Fewer children are walked on one thread: the threads cost more than they save.
constexpr int32_t cMinChildren = 8192;
constexpr size_t cChunk = 256;

// The child's box as the walk would take it, or false where the walk would act on it.
bool ReadChildBox(const TkvDXFEntity* E, TFRect& ABox) {
  if (!E || !E->IsInsert()) return false;
  if (!E->GetVisibility()) {
    ABox = BadFRect;
    return true;
  }
  const TkvDXFEntity* B = E->GetInsertBlock();
  if (!B || B->IsLinkObject()) return false;
  if (const auto* Blk = EntityCast<TkvDXFBlock>(B);
      Blk && !Blk->GetIsLoaded() && !Blk->GetIsLoading())
    return false;
  ABox = E->GetBox();
  return true;
}

} // namespace

bool UniteChildBoxesOnThreads(const TkvDXFBlock& ABlock, TFRect& ABox) {
  const int32_t Count = ABlock.GetCount();
  const TkvDXFConverter* Conv = ABlock.GetConverter();
  if (Count < cMinChildren || !Conv || Conv->GetLoadThreads() == 1) return false;
  const size_t N = size_t(Count);
  const size_t Threads = std::min<size_t>(Conv->LoadThreadCount(), N / cChunk);
  if (Threads < 2) return false;
  // One box a chunk, not one a child: a box a child is fresh memory the size of the block's own
  // list, which the calling thread faulted in alone. Growing by each chunk's box in chunk order
  // keeps the walk's result: the first of equal coordinates still wins, and a chunk of hidden
  // children stays empty.
  std::vector<TFRect> Chunks((N + cChunk - 1) / cChunk, BadFRect);
  std::atomic<size_t> Next{0};
  std::atomic<bool> Refused{false};
  auto Work = [&] {
    for (size_t K; !Refused.load(std::memory_order_relaxed) &&
                   (K = Next.fetch_add(1, std::memory_order_relaxed)) < Chunks.size();) {
      TFRect Box = BadFRect;
      for (size_t I = K * cChunk, Last = std::min(I + cChunk, N); I < Last; ++I) {
        TFRect Child;
        if (!ReadChildBox(ABlock.GetEntity(int32_t(I)), Child)) {
          Refused.store(true, std::memory_order_relaxed);
          return;
        }
        ExpandFRectByBox(Box, Child);
      }
      Chunks[K] = Box;
    }
  };
  RunOnThreads(Threads, Work);
  if (Refused.load()) return false;
  ABox = BadFRect;
  for (const TFRect& Box : Chunks)
    ExpandFRectByBox(ABox, Box);
  return true;
}
