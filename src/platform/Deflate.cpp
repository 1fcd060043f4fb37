#include "platform/Deflate.h"

#include <algorithm>

#include <zlib.h>

#include "platform/Exception.h"
#include "platform/ScopeExit.h"

static_assert(kDeflateMethod == Z_DEFLATED && kZlibOk == Z_OK && kZlibStreamEnd == Z_STREAM_END &&
              kZlibDataError == Z_DATA_ERROR);

namespace {

int Checked(int ACode) {
  if (ACode < 0) throw Exception("Compression error");
  return ACode;
}

// Deflates AData with zlib's window bits AWindowBits (negative: raw). zlib counts in 32 bits, so
// larger data is handed over in pieces.
std::vector<uint8_t> Deflate(std::span<const uint8_t> AData, int AWindowBits) {
  std::vector<uint8_t> Out((AData.size() / 10 + AData.size() + 267) / 256 * 256);
  z_stream Zs{};
  Checked(deflateInit2(&Zs, Z_BEST_COMPRESSION, Z_DEFLATED, AWindowBits, 8, Z_DEFAULT_STRATEGY));
  TScopeExit Guard([&Zs] { deflateEnd(&Zs); });
  constexpr size_t kPiece = size_t(1) << 30;
  size_t GivenIn = 0, GivenOut = 0;
  for (;;) {
    if (Zs.avail_in == 0 && GivenIn < AData.size()) {
      const size_t N = std::min(kPiece, AData.size() - GivenIn);
      Zs.next_in = const_cast<Bytef*>(AData.data() + GivenIn);
      Zs.avail_in = uInt(N);
      GivenIn += N;
    }
    if (Zs.avail_out == 0) {
      if (GivenOut == Out.size()) Out.resize(Out.size() + 256);
      const size_t N = std::min(kPiece, Out.size() - GivenOut);
      Zs.next_out = Out.data() + GivenOut;
      Zs.avail_out = uInt(N);
      GivenOut += N;
    }
    const int Flush = GivenIn == AData.size() ? Z_FINISH : Z_NO_FLUSH;
    if (Checked(deflate(&Zs, Flush)) == Z_STREAM_END) break;
  }
  Out.resize(Zs.total_out);
  return Out;
}

} // namespace

uint32_t Crc32(std::span<const uint8_t> AData, uint32_t ACrc) {
  return uint32_t(crc32_z(ACrc, AData.data(), AData.size()));
}

TInflateOutcome InflateRaw(std::span<const uint8_t> In, int64_t ALimit, TStream& Out) {
  constexpr size_t kBlock = 16384;
  TInflateOutcome Res;
  z_stream Zs{};
  if (inflateInit2(&Zs, -MAX_WBITS) != Z_OK) return Res;
  uint8_t Buf[kBlock];
  size_t Fed = 0;
  for (;;) {
    if (Zs.avail_in == 0 && Fed < In.size()) {
      const size_t N = std::min(kBlock, In.size() - Fed);
      Zs.next_in = const_cast<Bytef*>(In.data() + Fed);
      Zs.avail_in = uInt(N);
      Fed += N;
    }
    Zs.next_out = Buf;
    Zs.avail_out = uInt(kBlock);
    const int Ret = inflate(&Zs, Z_NO_FLUSH);
    const size_t Have = kBlock - Zs.avail_out;
    if (Have > 0) {
      if (Res.Produced + int64_t(Have) > ALimit) {
        Res.TooLarge = true;
        break;
      }
      Res.Produced += int64_t(Have);
      Res.CRC = Crc32({Buf, Have}, Res.CRC);
      Out.WriteBuffer(Buf, int64_t(Have));
    }
    if (Ret == Z_STREAM_END) {
      Res.Ended = true;
      break;
    }
    // Z_BUF_ERROR here means the input ran out before the end of the data.
    if (Ret != Z_OK) break;
  }
  Res.Consumed = Fed - Zs.avail_in;
  inflateEnd(&Zs);
  return Res;
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> AData) {
  return Deflate(AData, MAX_WBITS);
}

std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> AData) {
  return Deflate(AData, -MAX_WBITS);
}
