#include "readers/cad/dxf/DXFTokenAhead.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Streams.h"

namespace {

enum TChunkState : uint8_t { chFree, chWorking, chReady, chSkipped };

// A chunk ends where the next one that has a start begins, looked for this many chunks on;
// beyond, its helper stops and the reader reads on itself.
constexpr size_t cEndSearch = 8;

const uint8_t* LineAfter(const uint8_t* P, const uint8_t* ALimit) {
  while (P < ALimit && *P != '\n')
    ++P;
  return P < ALimit ? P + 1 : ALimit;
}

// A code line "0" before a line that starts with a letter: a likely object start. A wrong guess
// costs only speed: the reader never arrives exactly there.
bool LooksLikeObjectStart(const uint8_t* P, const uint8_t* ALimit) {
  while (P < ALimit && *P == ' ')
    ++P;
  if (P >= ALimit || *P++ != '0') return false;
  if (P < ALimit && *P == '\r') ++P;
  if (P >= ALimit || *P++ != '\n') return false;
  return P < ALimit && ((*P >= 'A' && *P <= 'Z') || (*P >= 'a' && *P <= 'z'));
}

// Bumped under the shared lock whenever what a thread waits for may have changed; the waiter
// reads it under the lock, then waits for it to move without the lock. Waking the waiters never
// holds up the thread that bumps it (a condition variable's notification may wait until the
// threads it woke have run, which a loaded machine makes long).
struct TEpoch {
  std::atomic<uint32_t> Value{0};
  void Bump() { Value.fetch_add(1, std::memory_order_release); }
  template <class F> void Wait(std::unique_lock<std::mutex>& L, F&& ADone) {
    while (!ADone()) {
      const uint32_t Seen = Value.load(std::memory_order_relaxed);
      L.unlock();
      Value.wait(Seen, std::memory_order_acquire);
      L.lock();
    }
  }
};

} // namespace

struct TdxfTokenAhead::TShared {
  // A chunk's tokens stop here at the latest: a source without usable cuts is not tokenized whole
  // into one chunk.
  size_t MaxTokens = 0;
  const uint8_t* Begin = nullptr;
  const uint8_t* Limit = nullptr;
  size_t ChunkBytes = 1;
  // Chunk J covers the source from the first likely object start after byte J x ChunkBytes (the
  // first chunk from the beginning) up to the next chunk's start; a chunk with no object start
  // within its bytes has no tokens. The cuts are found by whoever needs them (the helper of the
  // chunk, the reader), not all before the helpers start: each is a page touched.
  size_t Chunks = 0;
  std::vector<TChunkState> States;
  // Chunk J's tokens are in Buffers[J % Buffers.size()].
  std::vector<std::vector<TToken>> Buffers;
  size_t Claim = 0;    // the next chunk a helper takes
  size_t Released = 0; // the chunks before it are done with by the reader
  bool Active = false; // the reader takes from chunk Released
  bool Stop = false;
  unsigned Running = 0; // helpers that still take work
  // Source pages to return, behind the reader.
  TCustomMemoryStream* ReleaseIn = nullptr;
  size_t ReleaseFrom = 0, ReleaseTo = 0;
  std::mutex Lock;
  // Helpers wait for a chunk released, pages to return or the stop; the reader for a chunk
  // ready or left.
  TEpoch HelpersWake, ReaderWake;
  // The reader's cuts, found as it comes to them (the reader's own: no lock).
  std::vector<const uint8_t*> ReaderCuts;
  std::vector<bool> ReaderCutKnown;
  // Last, so that the threads are joined before the rest goes.
  std::vector<std::jthread> Threads;

  const uint8_t* Nominal(size_t J) const {
    return J * ChunkBytes >= size_t(Limit - Begin) ? Limit : Begin + J * ChunkBytes;
  }
  // No chunk starts before this: the reader below it needs no cut.
  const uint8_t* LowestStart(size_t J) const { return J == 0 ? Begin : Nominal(J) + 1; }
  // Chunk J's start, or nullptr where it has none.
  const uint8_t* Cut(size_t J) const;
  const uint8_t* ReaderCut(size_t J) {
    if (!ReaderCutKnown[J]) {
      ReaderCuts[J] = Cut(J);
      ReaderCutKnown[J] = true;
    }
    return ReaderCuts[J];
  }
  void Tokenize(size_t J);
  // Under Lock: returns the pending pages, without the lock while it does.
  void ReleasePending(std::unique_lock<std::mutex>& L);
  void Work();
};

const uint8_t* TdxfTokenAhead::TShared::Cut(size_t J) const {
  if (J == 0) return Begin;
  const uint8_t* const To = Nominal(J + 1);
  for (const uint8_t* P = LineAfter(Nominal(J), Limit); P < To; P = LineAfter(P, Limit))
    if (LooksLikeObjectStart(P, Limit)) return P;
  return nullptr;
}

void TdxfTokenAhead::TShared::Tokenize(size_t J) {
  std::vector<TToken>& Out = Buffers[J % Buffers.size()];
  Out.clear();
  const uint8_t* P = Cut(J);
  if (!P) return;
  const uint8_t* To = Nominal(std::min(J + 1 + cEndSearch, Chunks));
  for (size_t K = J + 1; K < std::min(J + 1 + cEndSearch, Chunks); ++K)
    if (const uint8_t* Next = Cut(K)) {
      To = Next;
      break;
    }
  TdxfGroupScan G;
  // The groups at the end of the data and faulty ones are judged by the reader.
  while (P < To && Out.size() < MaxTokens && ScanDXFGroup(P, Limit, G) && G.Fault == gfNone &&
         G.End < Limit && size_t(G.End - P) <= UINT32_MAX && G.Value - P <= UINT16_MAX &&
         G.BlankLines <= UINT16_MAX) {
    Out.push_back({uint16_t(G.Value - P), uint16_t(G.BlankLines), uint32_t(G.End - P),
                   uint32_t(G.ValueSize), G.Code, G.Number});
    P = G.End;
  }
}

void TdxfTokenAhead::TShared::ReleasePending(std::unique_lock<std::mutex>& L) {
  TCustomMemoryStream* S = ReleaseIn;
  const size_t From = ReleaseFrom, To = ReleaseTo;
  ReleaseIn = nullptr;
  L.unlock();
  S->ReleasePages(From, To);
  L.lock();
}

void TdxfTokenAhead::TShared::Work() {
  std::unique_lock L(Lock);
  for (;;) {
    while (Claim < Chunks && States[Claim] == chSkipped)
      ++Claim;
    if (!Stop && ReleaseIn) {
      ReleasePending(L);
      continue;
    }
    if (Stop || Claim >= Chunks) break;
    if (Claim >= Released + Buffers.size()) {
      const size_t Seen = Released;
      HelpersWake.Wait(L, [&] { return Stop || ReleaseIn || Released != Seen; });
      continue;
    }
    const size_t J = Claim++;
    States[J] = chWorking;
    L.unlock();
    try {
      Tokenize(J);
    } catch (...) {
      // Out of memory: the tokens made so far serve, the reader reads the rest.
    }
    L.lock();
    States[J] = chReady;
    ReaderWake.Bump();
    ReaderWake.Value.notify_one();
  }
  --Running;
}

TdxfTokenAhead::TdxfTokenAhead(const uint8_t* ABegin, const uint8_t* ALimit, unsigned AHelpers,
                               size_t AChunkBytes)
    : FShared(std::make_unique<TShared>()) {
  TShared& S = *FShared;
  S.ChunkBytes = std::max<size_t>(AChunkBytes, 1);
  S.MaxTokens = std::max<size_t>(S.ChunkBytes / 4, 1);
  S.Begin = ABegin;
  S.Limit = ALimit;
  S.Chunks = std::max<size_t>((size_t(ALimit - ABegin) + S.ChunkBytes - 1) / S.ChunkBytes, 1);
  S.States.assign(S.Chunks, chFree);
  S.ReaderCuts.assign(S.Chunks, nullptr);
  S.ReaderCutKnown.assign(S.Chunks, false);
  // Each helper a chunk ahead of the next: the tokens stay a few megabytes at most.
  S.Buffers.resize(size_t(AHelpers) + 2);
  // Made here, so that no helper's heap holds them; pages are touched only as tokens fill them.
  for (std::vector<TToken>& B : S.Buffers)
    B.reserve(S.MaxTokens);
  // Counted before they start, so that a release handed over at once finds them.
  for (unsigned I = 0; I < AHelpers; ++I) {
    std::unique_lock L(S.Lock);
    ++S.Running;
    L.unlock();
    try {
      S.Threads.emplace_back([&S] { S.Work(); });
    } catch (const std::system_error&) {
      // Fewer helpers; with none the reader reads every group itself.
      L.lock();
      --S.Running;
      break;
    }
  }
  if (S.Threads.empty()) FShared.reset();
}

TdxfTokenAhead::~TdxfTokenAhead() {
  if (!FShared) return;
  {
    std::lock_guard L(FShared->Lock);
    FShared->Stop = true;
    FShared->HelpersWake.Bump();
  }
  FShared->HelpersWake.Value.notify_all();
  FShared->Threads.clear();
  std::unique_lock L(FShared->Lock);
  if (FShared->ReleaseIn) FShared->ReleasePending(L);
}

bool TdxfTokenAhead::ReleaseLater(TCustomMemoryStream& ASource, size_t AFrom, size_t ATo) {
  if (!FShared) return false;
  TShared& S = *FShared;
  {
    std::lock_guard L(S.Lock);
    if (S.Running == 0 || (S.ReleaseIn && S.ReleaseIn != &ASource)) return false;
    // Ranges follow each other: a pending one grows.
    if (!S.ReleaseIn) S.ReleaseFrom = AFrom;
    S.ReleaseIn = &ASource;
    S.ReleaseTo = ATo;
    S.HelpersWake.Bump();
  }
  S.HelpersWake.Value.notify_one();
  return true;
}

bool TdxfTokenAhead::TakeChunk(const uint8_t* APos, TdxfGroupScan& AGroup) {
  if (!FShared) return false;
  TShared& S = *FShared;
  // Active, Released and the reader's cuts change on this thread only: reading them needs no
  // lock, and a read between two chunks takes none for each group.
  if (!S.Active) {
    if (S.Released >= S.Chunks || APos < S.LowestStart(S.Released)) return false;
    if (const uint8_t* C = S.ReaderCut(S.Released); C && APos < C) return false;
  }
  std::unique_lock L(S.Lock);
  // Before the reader waits itself: a helper waiting for room would wait for it in turn.
  auto Released = [&S] {
    ++S.Released;
    S.HelpersWake.Bump();
    S.HelpersWake.Value.notify_all();
  };
  if (S.Active) {
    S.Active = false;
    Released();
  }
  FNext = FLast = nullptr;
  // Chunks the reader has passed or that have no start: a helper still on one finishes before
  // its bytes may go.
  for (const uint8_t* C; S.Released < S.Chunks && (!(C = S.ReaderCut(S.Released)) || C < APos);) {
    S.ReaderWake.Wait(L, [&] { return S.States[S.Released] != chWorking; });
    S.States[S.Released] = chSkipped;
    Released();
  }
  const bool Here = S.Released < S.Chunks && S.ReaderCut(S.Released) == APos;
  if (Here) {
    S.ReaderWake.Wait(L, [&] { return S.States[S.Released] == chReady; });
    S.Active = true;
    const std::vector<TToken>& B = S.Buffers[S.Released % S.Buffers.size()];
    FNext = B.data();
    FLast = B.data() + B.size();
    FExpect = APos;
  }
  L.unlock();
  return Here && Take(APos, AGroup);
}
