/*
 * One block of memory serves both writing and reading, and FReading tells which of the two it
 * holds. A change of direction or a seek goes through Flush, which writes out pending bytes or
 * steps the wrapped stream back over those read ahead. Pending output and read-ahead therefore
 * never share the block.
 */
#include "writers/kvBufferedStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Exception.h"

TBufferedStream::TBufferedStream(TStream& AStream, int32_t ABufSize) : FStream(AStream) {
  FBufSize = 4096;
  // The bound of 1 << 30 keeps the doubling within int32_t. A request for 5000 gives 8192.
  while (FBufSize < ABufSize && FBufSize < (1 << 30))
    FBufSize *= 2;
  FBuffer = std::make_unique_for_overwrite<uint8_t[]>(size_t(FBufSize));
}

TBufferedStream::~TBufferedStream() {
  try {
    Flush();
  } catch (...) {
    // the destructor runs on the failure path too; the first error is the one reported
  }
}

void TBufferedStream::Flush() {
  if (FReading) {
    // Bytes read ahead are given back, so that the wrapped stream stands where the reader is.
    if (FBufEnd > FBufPtr) FStream.Seek(int64_t(FBufPtr) - FBufEnd, TSeekOrigin::soCurrent);
    FReading = false;
    FBufPtr = FBufEnd = 0;
    return;
  }
  // The buffer counts as empty before the write is tried, so after a failure the destructor's
  // Flush finds nothing and does not send the same bytes again.
  const int32_t N = FBufPtr;
  FBufPtr = FBufEnd = 0;
  if (N > 0 && FStream.Write(FBuffer.get(), N) != N)
    throw EWriteError("Stream write error: fewer bytes written than asked");
}

int64_t TBufferedStream::Write(const void* Buffer, int64_t Count) {
  if (FReading) Flush();
  auto* P = static_cast<const uint8_t*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    if (FBufPtr == FBufSize) Flush();
    const int64_t N = std::min<int64_t>(Count - Done, FBufSize - FBufPtr);
    std::memcpy(FBuffer.get() + FBufPtr, P + Done, size_t(N));
    FBufPtr += int32_t(N);
    Done += N;
  }
  return Done;
}

int64_t TBufferedStream::Read(void* Buffer, int64_t Count) {
  if (!FReading) {
    Flush();
    FReading = true;
  }
  auto* P = static_cast<uint8_t*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    if (FBufPtr == FBufEnd) {
      FBufPtr = 0;
      // A short read is no end: the loop goes on until the stream gives nothing.
      FBufEnd = int32_t(FStream.Read(FBuffer.get(), FBufSize));
      if (FBufEnd <= 0) {
        FBufEnd = 0;
        break;
      }
    }
    const int64_t N = std::min<int64_t>(Count - Done, FBufEnd - FBufPtr);
    std::memcpy(P + Done, FBuffer.get() + FBufPtr, size_t(N));
    FBufPtr += int32_t(N);
    Done += N;
  }
  return Done;
}

int64_t TBufferedStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  Flush();
  return FStream.Seek(Offset, Origin);
}
