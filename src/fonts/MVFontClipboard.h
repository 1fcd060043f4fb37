#pragma once
// A memory stream over a clipboard memory block.
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

// A movable memory block as the clipboard hands it over; shared by whoever holds it.
using TGlobalHandle = std::shared_ptr<std::vector<uint8_t>>;

class TClipboardStream : public TStream {
public:
  // With a block, the stream reads and writes the block's bytes in place and never grows it:
  // a write past its end moves only what fits. Without one, it is an ordinary memory stream.
  explicit TClipboardStream(TGlobalHandle AHandle = nullptr);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FSize; }
  // Within a block the size cannot pass the block's.
  void SetSize(int64_t NewSize) override;
  const uint8_t* GetMemoryView() const override { return Bytes().data(); }

  // The block; a stream without one hands its bytes over to a new block, which the stream then
  // reads in place, so that the block can pass to the clipboard.
  TGlobalHandle GetHandle();

private:
  std::vector<uint8_t>& Bytes() { return FHandle ? *FHandle : FOwn; }
  const std::vector<uint8_t>& Bytes() const { return FHandle ? *FHandle : FOwn; }

  TGlobalHandle FHandle;
  std::vector<uint8_t> FOwn;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};
