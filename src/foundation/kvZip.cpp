#include "foundation/kvZip.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <zlib.h>

#include "foundation/kvZipInflate.h"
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
  if (data.size() < 10 || data[0] != 0x1F || data[1] != 0x8B || data[2] != Z_DEFLATED ||
      data[3] >= 32)
    return false;
  const uint8_t flags = data[3];
  size_t pos = 10;
  if (flags & kGzFEXTRA) {
    if (data.size() - pos < 2) return false;
    const size_t len = size_t(data[pos]) | size_t(data[pos + 1]) << 8;
    pos += 2;
    if (data.size() - pos < len) return false;
    pos += len;
  }
  if (flags & kGzFNAME) {
    const size_t end = SkipZeroTerminated(data, pos);
    AFileName.clear();
    for (size_t i = pos; i < end && data[i] != 0; ++i)
      AppendUtf8(AFileName, char32_t(data[i]));
    pos = end;
  }
  if (flags & kGzFCOMMENT) pos = SkipZeroTerminated(data, pos);
  if (flags & kGzFHCRC) {
    if (data.size() - pos < 2) return false;
    pos += 2;
  }
  const TkvInflateOutcome res = kvInflateRaw(data.subspan(pos), kvMaxInflatedSize, Dst);
  if (!res.Ended || res.Produced == 0) return false;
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
  const std::vector<uint8_t>& in = AStream.GetData();
  std::vector<uint8_t> out((in.size() / 10 + in.size() + 267) / 256 * 256);
  z_stream zs{};
  ZCompressCheck(deflateInit(&zs, Z_BEST_COMPRESSION));
  struct TDeflateEnd {
    z_stream* Z;
    ~TDeflateEnd() { deflateEnd(Z); }
  } guard{&zs};
  // zlib counts in 32 bits: larger streams are handed over in pieces.
  constexpr size_t kPiece = size_t(1) << 30;
  size_t givenIn = 0, givenOut = 0;
  for (;;) {
    if (zs.avail_in == 0 && givenIn < in.size()) {
      const size_t n = std::min(kPiece, in.size() - givenIn);
      zs.next_in = const_cast<Bytef*>(in.data() + givenIn);
      zs.avail_in = uInt(n);
      givenIn += n;
    }
    if (zs.avail_out == 0) {
      if (givenOut == out.size()) out.resize(out.size() + 256);
      const size_t n = std::min(kPiece, out.size() - givenOut);
      zs.next_out = out.data() + givenOut;
      zs.avail_out = uInt(n);
      givenOut += n;
    }
    const int flush = givenIn == in.size() ? Z_FINISH : Z_NO_FLUSH;
    if (ZCompressCheck(deflate(&zs, flush)) == Z_STREAM_END) break;
  }
  out.resize(zs.total_out);
  AStream.Clear();
  AStream.WriteBuffer(out.data(), int64_t(out.size()));
  return true;
}

// ---- shared raw inflation

TkvInflateOutcome kvInflateRaw(std::span<const uint8_t> In, int64_t Limit, TStream& Out) {
  constexpr size_t kBlock = 16384;
  TkvInflateOutcome res;
  res.CRC = crc32(0, nullptr, 0);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return res;
  uint8_t buf[kBlock];
  size_t fed = 0;
  for (;;) {
    if (zs.avail_in == 0 && fed < In.size()) {
      const size_t n = std::min(kBlock, In.size() - fed);
      zs.next_in = const_cast<Bytef*>(In.data() + fed);
      zs.avail_in = uInt(n);
      fed += n;
    }
    zs.next_out = buf;
    zs.avail_out = uInt(kBlock);
    const int ret = inflate(&zs, Z_NO_FLUSH);
    const size_t have = kBlock - zs.avail_out;
    if (have > 0) {
      if (res.Produced + int64_t(have) > Limit) {
        res.TooLarge = true;
        break;
      }
      res.Produced += int64_t(have);
      res.CRC = crc32(res.CRC, buf, uInt(have));
      Out.WriteBuffer(buf, int64_t(have));
    }
    if (ret == Z_STREAM_END) {
      res.Ended = true;
      break;
    }
    // Z_BUF_ERROR here means the input ran out before the end of the data.
    if (ret != Z_OK) break;
  }
  res.Consumed = fed - zs.avail_in;
  inflateEnd(&zs);
  return res;
}
