#include "model/DXFBlockBoxes.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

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

bool ReadChildBoxesOnThreads(const TkvDXFBlock& ABlock, std::vector<TFRect>& ABoxes) {
  const int32_t Count = ABlock.GetCount();
  const TkvDXFConverter* Conv = ABlock.GetConverter();
  if (Count < cMinChildren || !Conv || Conv->GetLoadThreads() == 1) return false;
  const size_t N = size_t(Count);
  const size_t Threads = std::min<size_t>(Conv->LoadThreadCount(), N / cChunk);
  if (Threads < 2) return false;
  ABoxes.resize(N);
  std::atomic<size_t> Next{0};
  std::atomic<bool> Refused{false};
  auto Work = [&] {
    for (size_t First;
         !Refused.load(std::memory_order_relaxed) && (First = Next.fetch_add(cChunk)) < N;)
      for (size_t I = First, Last = std::min(First + cChunk, N); I < Last; ++I)
        if (!ReadChildBox(ABlock.GetEntity(int32_t(I)), ABoxes[I])) {
          Refused.store(true, std::memory_order_relaxed);
          return;
        }
  };
  RunOnThreads(Threads, Work);
  return !Refused.load();
}
