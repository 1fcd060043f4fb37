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
std::vector<uint8_t> Deflate(std::span<const uint8_t> AData, int AWindowBits,
                             std::span<const uint8_t> ADictionary = {}) {
  std::vector<uint8_t> Out((AData.size() / 10 + AData.size() + 267) / 256 * 256);
  z_stream Zs{};
  Checked(deflateInit2(&Zs, Z_BEST_COMPRESSION, Z_DEFLATED, AWindowBits, 8, Z_DEFAULT_STRATEGY));
  TScopeExit Guard([&Zs] { deflateEnd(&Zs); });
  if (!ADictionary.empty())
    Checked(deflateSetDictionary(&Zs, ADictionary.data(), uInt(ADictionary.size())));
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

TZlibInflateOutcome InflateZlib(std::span<const uint8_t> In, int64_t ALimit,
                                std::span<const uint8_t> ADictionary, std::vector<uint8_t>& Out) {
  constexpr size_t kRound = 65536;
  TZlibInflateOutcome Res;
  z_stream Zs{};
  if (inflateInit(&Zs) != Z_OK) {
    Res.Failed = true;
    return Res;
  }
  TScopeExit Guard([&Zs] { inflateEnd(&Zs); });
  // zlib counts its input in 32 bits: a larger buffer is offered in pieces.
  constexpr size_t kPiece = size_t(1) << 30;
  size_t Fed = 0;
  int64_t Grown = 0;
  for (;;) {
    if (Zs.avail_in == 0 && Fed < In.size()) {
      const size_t N = std::min(kPiece, In.size() - Fed);
      Zs.next_in = const_cast<Bytef*>(In.data() + Fed);
      Zs.avail_in = uInt(N);
      Fed += N;
    }
    const int64_t Room = std::min<int64_t>(int64_t(kRound), ALimit - Grown + 1);
    if (Room <= 0) {
      Res.TooLarge = true;
      break;
    }
    const size_t Old = Out.size();
    Out.resize(Old + size_t(Room));
    Zs.next_out = Out.data() + Old;
    Zs.avail_out = uInt(Room);
    int Ret = inflate(&Zs, Z_SYNC_FLUSH);
    if (Ret == Z_NEED_DICT) {
      if (!ADictionary.empty() &&
          inflateSetDictionary(&Zs, ADictionary.data(), uInt(ADictionary.size())) == Z_OK)
        Ret = inflate(&Zs, Z_SYNC_FLUSH);
      else
        Res.NeedsDictionary = true;
    }
    const size_t Have = size_t(Room) - Zs.avail_out;
    Out.resize(Old + Have);
    Grown += int64_t(Have);
    if (Grown > ALimit) {
      Out.resize(Out.size() - size_t(Grown - ALimit));
      Res.TooLarge = true;
      break;
    }
    if (Res.NeedsDictionary) break;
    if (Ret == Z_STREAM_END) {
      Res.Ended = true;
      break;
    }
    if (Ret == Z_NEED_DICT) {
      Res.NeedsDictionary = true;
      break;
    }
    if (Ret != Z_OK && Ret != Z_BUF_ERROR) {
      Res.Failed = true;
      break;
    }
    // The room was not filled: the input offered is used up.
    if (Zs.avail_out != 0 && !(Zs.avail_in == 0 && Fed < In.size())) break;
  }
  Res.Consumed = Fed - Zs.avail_in;
  return Res;
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> AData,
                                  std::span<const uint8_t> ADictionary) {
  return Deflate(AData, MAX_WBITS, ADictionary);
}

std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> AData) {
  return Deflate(AData, -MAX_WBITS);
}
