#pragma once
// Writes pieces of bytes into a stream on a thread of its own, in the order they were handed
// over, so that whoever makes them goes on while the stream takes them (a memory stream faulting
// in fresh pages, a file going into the page cache). With one usable core the pieces are written
// at once instead.
//
// A failed write is raised from the next Write or from Finish; nothing handed over after it is
// written. Finish must be called for the writes to count: only it says that every piece arrived.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Streams.h"

class TWriteBehind {
public:
  // At most AMaxPending pieces wait at a time; Write blocks while that many do.
  explicit TWriteBehind(TStream& AStream, size_t AMaxPending = 4);
  // Writes what was handed over (failures are dropped: Finish reports them), then ends the
  // thread.
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // An empty piece, with the capacity of one already written when there is one.
  std::string NewPiece();
  void Write(std::string APiece);
  // Waits until every piece is written; raises the failure of a write.
  void Finish();

private:
  void Run();

  TStream& FStream;
  const size_t FMaxPending;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::string> FPending;
  std::vector<std::string> FSpare;
  std::exception_ptr FFailure;
  bool FWriting = false;
  bool FStop = false;
  std::thread FThread; // last: started when everything it uses is ready
};
