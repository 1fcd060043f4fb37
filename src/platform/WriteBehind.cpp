/*
 * Passes byte strings from the caller to a worker thread through a queue bounded by FMaxPending;
 * one mutex guards the shared state and one condition variable signals both new work and new room.
 * Write queues a piece, Run takes it out and writes it with the lock released, and Finish waits
 * for the drain and rethrows the first failure. Written strings return through FSpare to NewPiece
 * for reuse.
 */
#include "platform/WriteBehind.h"

#include <system_error>
#include <utility>

#include "platform/Cores.h"

TWriteBehind::TWriteBehind(TStream& AStream, size_t AMaxPending)
    : FStream(AStream), FMaxPending(AMaxPending > 0 ? AMaxPending : 1) {
  if (UsableCores() < 2) return;
  try {
    FThread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // no thread: the pieces are written at once
  }
}

TWriteBehind::~TWriteBehind() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard L(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
}

std::string TWriteBehind::NewPiece() {
  std::lock_guard L(FLock);
  if (FSpare.empty()) return {};
  std::string P = std::move(FSpare.back());
  FSpare.pop_back();
  return P;
}

void TWriteBehind::Write(std::string APiece) {
  if (APiece.empty()) return;
  if (!FThread.joinable()) {
    if (FFailure) std::rethrow_exception(FFailure);
    try {
      FStream.WriteBuffer(APiece.data(), int64_t(APiece.size()));
    } catch (...) {
      FFailure = std::current_exception();
      throw;
    }
    // clear keeps the capacity, which is what makes the spare worth keeping.
    APiece.clear();
    if (FSpare.empty()) FSpare.push_back(std::move(APiece));
    return;
  }
  std::unique_lock L(FLock);
  FChanged.wait(L, [this] { return FFailure || FPending.size() < FMaxPending; });
  if (FFailure) std::rethrow_exception(FFailure);
  FPending.push_back(std::move(APiece));
  L.unlock();
  FChanged.notify_all();
}

void TWriteBehind::Finish() {
  std::unique_lock L(FLock);
  // The piece being written has already left FPending, so an empty queue alone would not prove
  // that it arrived.
  FChanged.wait(L, [this] { return FPending.empty() && !FWriting; });
  if (FFailure) std::rethrow_exception(FFailure);
}

void TWriteBehind::Run() {
  std::unique_lock L(FLock);
  for (;;) {
    FChanged.wait(L, [this] { return FStop || !FPending.empty(); });
    // A stop request ends the loop only once the queue is empty, so pieces queued before
    // destruction are still taken out.
    if (FPending.empty()) return;
    std::string P = std::move(FPending.front());
    FPending.pop_front();
    FWriting = true;
    // After a failure the remaining pieces are taken out unwritten, which lets Finish and the
    // destructor complete.
    const bool Skip = bool(FFailure);
    L.unlock();
    FChanged.notify_all(); // room for another piece
    std::exception_ptr Failure;
    if (!Skip) {
      try {
        FStream.WriteBuffer(P.data(), int64_t(P.size()));
      } catch (...) {
        Failure = std::current_exception();
      }
    }
    P.clear();
    L.lock();
    if (Failure && !FFailure) FFailure = Failure;
    FWriting = false;
    if (FSpare.size() < FMaxPending) FSpare.push_back(std::move(P));
    L.unlock();
    FChanged.notify_all();
    L.lock();
  }
}
