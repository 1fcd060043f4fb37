#include "readers/cad/dxf/DXFTokenAhead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Streams.h"

namespace {

enum TChunkState : uint8_t { chFree, chWorking, chReady, chSkipped };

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

} // namespace

struct TdxfTokenAhead::TShared {
  // A chunk's tokens stop here at the latest: a source without usable cuts is not tokenized whole
  // into one chunk.
  size_t MaxTokens = 0;
  const uint8_t* Limit = nullptr;
  // The chunks' starts, strictly rising, then the limit.
  std::vector<const uint8_t*> Starts;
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
  std::condition_variable HelpersWake, ReaderWake;
  // Last, so that the threads are joined before the rest goes.
  std::vector<std::jthread> Threads;

  size_t Count() const { return Starts.size() - 1; }
  void Tokenize(size_t J);
  // Under Lock: returns the pending pages, without the lock while it does.
  void ReleasePending(std::unique_lock<std::mutex>& L);
  void Work();
};

void TdxfTokenAhead::TShared::Tokenize(size_t J) {
  std::vector<TToken>& Out = Buffers[J % Buffers.size()];
  Out.clear();
  const uint8_t* P = Starts[J];
  const uint8_t* const To = Starts[J + 1];
  TdxfGroupScan G;
  // The groups at the end of the data are judged by the reader.
  while (P < To && Out.size() < MaxTokens && ScanDXFGroup(P, Limit, G) && G.End < Limit &&
         size_t(G.End - P) <= UINT32_MAX) {
    Out.push_back(
        {uint32_t(G.Value - P), uint32_t(G.End - P), uint32_t(G.ValueSize), G.Code, G.Number});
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
    while (Claim < Count() && States[Claim] == chSkipped)
      ++Claim;
    if (!Stop && ReleaseIn) {
      ReleasePending(L);
      continue;
    }
    if (Stop || Claim >= Count()) break;
    if (Claim >= Released + Buffers.size()) {
      HelpersWake.wait(L);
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
    ReaderWake.notify_one();
  }
  --Running;
}

TdxfTokenAhead::TdxfTokenAhead(const uint8_t* ABegin, const uint8_t* ALimit, unsigned AHelpers,
                               size_t AChunkBytes)
    : FShared(std::make_unique<TShared>()) {
  TShared& S = *FShared;
  AChunkBytes = std::max<size_t>(AChunkBytes, 1);
  S.MaxTokens = std::max<size_t>(AChunkBytes / 4, 1);
  S.Limit = ALimit;
  S.Starts.push_back(ABegin);
  for (size_t Off = AChunkBytes; Off < size_t(ALimit - ABegin); Off += AChunkBytes) {
    const uint8_t* const N = ABegin + Off;
    const uint8_t* P = LineAfter(std::max(N, S.Starts.back()), ALimit);
    while (P < ALimit && !LooksLikeObjectStart(P, ALimit))
      P = LineAfter(P, ALimit);
    if (P >= ALimit) break;
    S.Starts.push_back(P);
  }
  S.Starts.push_back(ALimit);
  S.States.assign(S.Count(), chFree);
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
  }
  FShared->HelpersWake.notify_all();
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
  }
  S.HelpersWake.notify_one();
  return true;
}

bool TdxfTokenAhead::TakeChunk(const uint8_t* APos, TdxfGroupScan& AGroup) {
  if (!FShared) return false;
  TShared& S = *FShared;
  // Active and Released change on this thread only: reading them needs no lock, and a read
  // between two chunks takes none for each group.
  if (!S.Active && (S.Released >= S.Count() || APos < S.Starts[S.Released])) return false;
  std::unique_lock L(S.Lock);
  if (S.Active) {
    S.Active = false;
    ++S.Released;
  }
  FNext = FLast = nullptr;
  // Chunks the reader has passed: a helper still on one finishes before its bytes may go.
  while (S.Released < S.Count() && S.Starts[S.Released] < APos) {
    S.ReaderWake.wait(L, [&] { return S.States[S.Released] != chWorking; });
    S.States[S.Released++] = chSkipped;
  }
  S.HelpersWake.notify_all();
  if (S.Released >= S.Count() || S.Starts[S.Released] != APos) return false;
  S.ReaderWake.wait(L, [&] { return S.States[S.Released] == chReady; });
  S.Active = true;
  const std::vector<TToken>& B = S.Buffers[S.Released % S.Buffers.size()];
  FNext = B.data();
  FLast = B.data() + B.size();
  FExpect = APos;
  L.unlock();
  return Take(APos, AGroup);
}
