#pragma once
// A write buffer in front of another stream: bytes gather in one block and reach the stream a
// block at a time. A write the stream takes short raises EWriteError, so that a full disk never
// passes for a finished file.
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/Streams.h"

class TBufferedStream : public TStream {
public:
  // The buffer is 4096 bytes doubled until it holds at least ABufSize.
  TBufferedStream(TStream& AStream, int32_t ABufSize);
  // Flushes what is pending; a failure here is lost (call Flush first to see it).
  ~TBufferedStream() override;
  TBufferedStream(const TBufferedStream&) = delete;
  TBufferedStream& operator=(const TBufferedStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Flushes, then seeks the wrapped stream.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Hands the pending bytes to the wrapped stream; raises EWriteError when it takes fewer.
  void Flush();
  int32_t GetBufSize() const { return FBufSize; }

  // The fast path of the writers: one byte, or a short run, into the buffer.
  void PutByte(uint8_t B) {
    if (FBufPtr == FBufSize || FReading) Flush();
    FBuffer[FBufPtr++] = B;
  }
  void Put(const void* ABuffer, size_t ACount) {
    if (!FReading && ACount <= size_t(FBufSize - FBufPtr)) {
      std::memcpy(FBuffer.get() + FBufPtr, ABuffer, ACount);
      FBufPtr += int32_t(ACount);
    } else
      Write(ABuffer, int64_t(ACount));
  }

private:
  TStream& FStream;
  std::unique_ptr<uint8_t[]> FBuffer;
  int32_t FBufPtr = 0; // end of the bytes written, or the read position
  int32_t FBufEnd = 0; // end of the valid bytes read
  int32_t FBufSize = 0;
  bool FReading = false;
};
