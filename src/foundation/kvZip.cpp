/*
 * Unpacks a single gzip member from a stream, recognises gzip data by its first two bytes, and
 * compresses a memory stream in place with zlib. Unpacking steps over the optional header fields
 * in their stored order, inflates what follows, and uses the count of consumed bytes to find the
 * trailer that confirms the result.
 */
#include "foundation/kvZip.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/Deflate.h"
#include "platform/Text.h"

// ---- gzip

namespace {

constexpr uint8_t kGzFHCRC = 0x02;
constexpr uint8_t kGzFEXTRA = 0x04;
constexpr uint8_t kGzFNAME = 0x08;
constexpr uint8_t kGzFCOMMENT = 0x10;

uint32_t LoadLE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// Position just past the zero byte that ends the field starting at Pos (or the end of the data).
size_t SkipZeroTerminated(std::span<const uint8_t> Data, size_t Pos) {
  const auto zero = std::find(Data.begin() + ptrdiff_t(Pos), Data.end(), uint8_t(0));
  return zero == Data.end() ? Data.size() : size_t(zero - Data.begin()) + 1;
}

} // namespace

bool GunzipStream(TStream& Src, TMemoryStream& Dst, std::string& AFileName) {
  Dst.Clear();
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> data = StreamBytes(Src, storage);
  // A method other than deflate is refused, and so is a flag byte of 32 or more, since those upper
  // bits are reserved and could announce fields this code cannot step over.
  if (data.size() < 10 || data[0] != 0x1F || data[1] != 0x8B || data[2] != kDeflateMethod ||
      data[3] >= 32)
    return false;
  const uint8_t flags = data[3];
  size_t pos = 10;
  if (flags & kGzFEXTRA) {
    // pos never exceeds data.size(), so the unsigned subtraction cannot wrap; the checks below
    // rely on the same rule.
    if (data.size() - pos < 2) return false;
    const size_t len = size_t(data[pos]) | size_t(data[pos + 1]) << 8;
    pos += 2;
    if (data.size() - pos < len) return false;
    pos += len;
  }
  if (flags & kGzFNAME) {
    const size_t end = SkipZeroTerminated(data, pos);
    AFileName.clear();
    // The stored bytes are Latin-1, so E9 becomes U+00E9, written as C3 A9. AFileName is set here
    // even when inflating fails later.
    for (size_t i = pos; i < end && data[i] != 0; ++i)
      AppendUtf8(AFileName, char32_t(data[i]));
    pos = end;
  }
  if (flags & kGzFCOMMENT) pos = SkipZeroTerminated(data, pos);
  if (flags & kGzFHCRC) {
    if (data.size() - pos < 2) return false;
    pos += 2;
  }
  const TInflateOutcome res = InflateRaw(data.subspan(pos), kvMaxInflatedSize, Dst);
  if (!res.Ended || res.Produced == 0) return false;
  // With a 10-byte header and 20 bytes consumed, the trailer starts at 30 and the data must reach
  // 38. Bytes after it are ignored.
  const size_t trailer = pos + res.Consumed;
  if (data.size() - trailer < 8) return false;
  return LoadLE32(&data[trailer]) == res.CRC &&
         LoadLE32(&data[trailer + 4]) == uint32_t(res.Produced);
}

bool IsGzipStream(TStream& S) {
  uint8_t head[2] = {0, 0};
  const int64_t got = S.Read(head, 2);
  S.SetPosition(0);
  if (got < 2) throw EReadError("Stream read error");
  return head[0] == 0x1F && head[1] == 0x8B;
}

// ---- zlib compression

int ZCompressCheck(int Code) {
  if (Code < 0) throw Exception("Compression error");
  return Code;
}

bool ZCompressStream(TMemoryStream& AStream) {
  // The compressed copy must exist before Clear, because its input is the stream's own memory.
  const std::vector<uint8_t> Out = ZlibCompress(AStream.GetData());
  AStream.Clear();
  AStream.WriteBuffer(Out.data(), int64_t(Out.size()));
  return true;
}
