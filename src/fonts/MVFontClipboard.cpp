/*
 * Presents one byte buffer as a stream: the block it was given, or a vector of its own that grows
 * with writes. Bytes() picks the buffer, while FSize and FPosition track the logical size and
 * place in it. GetHandle turns the growing kind into the fixed kind.
 */
#include "fonts/MVFontClipboard.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstring>

TClipboardStream::TClipboardStream(TGlobalHandle AHandle) : FHandle(std::move(AHandle)) {
  if (FHandle) FSize = int64_t(FHandle->size());
}

int64_t TClipboardStream::Read(void* Buffer, int64_t Count) {
  // Seek may leave the position past the end; the difference is then negative and nothing is read.
  int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(Count, 0));
  if (n > 0) std::memcpy(Buffer, Bytes().data() + FPosition, size_t(n));
  FPosition += n;
  return n;
}

int64_t TClipboardStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  int64_t end = FPosition + Count;
  if (FHandle) {
    end = std::min<int64_t>(end, int64_t(FHandle->size()));
  } else if (end > int64_t(FOwn.size())) {
    // A gap left by seeking past the end is filled with zeros.
    FOwn.resize(size_t(end));
  }
  int64_t n = std::max<int64_t>(end - FPosition, 0);
  if (n > 0) std::memcpy(Bytes().data() + FPosition, Buffer, size_t(n));
  FPosition += n;
  FSize = std::max(FSize, FPosition);
  return n;
}

int64_t TClipboardStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == TSeekOrigin::soBeginning ? 0
                 : Origin == TSeekOrigin::soCurrent ? FPosition
                                                    : FSize;
  FPosition = std::max<int64_t>(base + Offset, 0);
  return FPosition;
}

void TClipboardStream::SetSize(int64_t NewSize) {
  NewSize = std::max<int64_t>(NewSize, 0);
  if (FHandle) {
    // A block never grows; shrinking changes only FSize, not the block.
    if (NewSize > int64_t(FHandle->size())) throw EWriteError("Stream write error");
  } else {
    FOwn.resize(size_t(NewSize));
  }
  FSize = NewSize;
  FPosition = std::min(FPosition, FSize);
}

TGlobalHandle TClipboardStream::GetHandle() {
  if (!FHandle) {
    FOwn.resize(size_t(FSize));
    // From here on writes are bounded by the block's size.
    FHandle = std::make_shared<std::vector<uint8_t>>(std::move(FOwn));
    FOwn.clear();
  }
  return FHandle;
}
