/*
 * Compresses and inflates memory buffers with zlib. One-shot compression runs through a single
 * loop that feeds zlib in pieces, while the parallel form deflates pieces on several threads and
 * joins them in order into one stream. The compressors raise an exception when zlib fails; the
 * inflaters report through their outcome structs, so callers have to look at the flags. Each call,
 * and each worker thread, has a zlib state of its own, so calls share nothing.
 */
#include "platform/Deflate.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include <zlib.h>

#include "platform/Cores.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"

// The header spells these values out so that its users need not include zlib; this stops the build
// if they ever drift apart.
static_assert(kDeflateMethod == Z_DEFLATED && kZlibOk == Z_OK && kZlibStreamEnd == Z_STREAM_END &&
              kZlibDataError == Z_DATA_ERROR);

namespace {

int Checked(int ACode) {
  // zlib's errors are negative; zero and positive codes such as Z_STREAM_END are passed through.
  if (ACode < 0) throw Exception("Compression error");
  return ACode;
}

// Deflates AData with zlib's window bits AWindowBits (negative: raw). zlib counts in 32 bits, so
// larger data is handed over in pieces.
std::vector<uint8_t> Deflate(std::span<const uint8_t> AData, int AWindowBits,
                             std::span<const uint8_t> ADictionary = {},
                             int ALevel = Z_BEST_COMPRESSION) {
  // About a tenth more than the input, rounded to whole blocks of 256: 1000 bytes get 1280, and
  // empty data still gets 256, so zlib has a real buffer from the start.
  std::vector<uint8_t> Out((AData.size() / 10 + AData.size() + 267) / 256 * 256);
  z_stream Zs{};
  Checked(deflateInit2(&Zs, ALevel, Z_DEFLATED, AWindowBits, 8, Z_DEFAULT_STRATEGY));
  TScopeExit Guard([&Zs] { deflateEnd(&Zs); });
  // zlib accepts a dictionary for a wrapped stream only before the first deflate call.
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
      // The buffer grows only once all of it has been handed out. Growing may move it, so next_out
      // is worked out afresh from GivenOut.
      if (GivenOut == Out.size()) Out.resize(Out.size() + 256);
      const size_t N = std::min(kPiece, Out.size() - GivenOut);
      Zs.next_out = Out.data() + GivenOut;
      Zs.avail_out = uInt(N);
      GivenOut += N;
    }
    // Z_FINISH applies from the moment the last piece is handed over and has to be repeated until
    // zlib reports the end. Empty data starts with it and yields a valid empty stream.
    const int Flush = GivenIn == AData.size() ? Z_FINISH : Z_NO_FLUSH;
    if (Checked(deflate(&Zs, Flush)) == Z_STREAM_END) break;
  }
  Out.resize(Zs.total_out);
  return Out;
}

// One piece of a parallel deflate: raw data that continues the pieces before it.
struct TDeflatePiece {
  std::vector<uint8_t> Out;
  uint32_t Adler = 1;
};

// Deflates AData[AFrom, ATo) into APiece with the state AZs (raw, best compression), with the
// window of the 32 KB before AFrom; the last piece ends the data, the others end on a byte
// boundary with a full flush.
void DeflatePiece(z_stream& AZs, std::span<const uint8_t> AData, size_t AFrom, size_t ATo,
                  TDeflatePiece& APiece) {
  // The reset keeps zlib's memory, so a thread can use one state for many pieces, and clears what
  // the previous piece left. The dictionary has to come after it.
  Checked(deflateReset(&AZs));
  // The first piece has nothing before it and gets no window; a later one gets at most 32768
  // bytes, which may span several short pieces.
  const size_t Window = std::min<size_t>(AFrom, size_t(1) << MAX_WBITS);
  if (Window) Checked(deflateSetDictionary(&AZs, AData.data() + AFrom - Window, uInt(Window)));
  const bool Last = ATo == AData.size();
  const uInt N = uInt(ATo - AFrom);
  // Raw deflate carries no checksum, so each piece computes its own from 1, ready to be combined
  // later.
  APiece.Adler = uint32_t(adler32_z(1, AData.data() + AFrom, N));
  APiece.Out.resize(deflateBound(&AZs, N) + 16);
  AZs.next_in = const_cast<Bytef*>(AData.data() + AFrom);
  AZs.avail_in = N;
  AZs.next_out = APiece.Out.data();
  AZs.avail_out = uInt(APiece.Out.size());
  for (;;) {
    const int Ret = Checked(deflate(&AZs, Last ? Z_FINISH : Z_FULL_FLUSH));
    // Done when the input is used and the flush left room to spare (or the data ended).
    if (Last ? Ret == Z_STREAM_END : AZs.avail_in == 0 && AZs.avail_out != 0) break;
    const size_t Had = APiece.Out.size();
    // Growing by at least 64 bytes leaves more than the six that zlib asks for to avoid repeated
    // flush markers.
    APiece.Out.resize(Had + Had / 2 + 64);
    // Had less avail_out is what has been written so far; the pointer is renewed because the
    // resize may have moved the data.
    AZs.next_out = APiece.Out.data() + (Had - AZs.avail_out);
    AZs.avail_out = uInt(APiece.Out.size() - (Had - AZs.avail_out));
  }
  APiece.Out.resize(APiece.Out.size() - AZs.avail_out);
}

} // namespace

uint32_t Crc32(std::span<const uint8_t> AData, uint32_t ACrc) {
  return uint32_t(crc32_z(ACrc, AData.data(), AData.size()));
}

// Inflates through a fixed buffer, keeping count and CRC of just the bytes written. If Ended and
// TooLarge are both false, the data was damaged or cut short, or zlib could not start.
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
      // A block that would pass the limit is dropped whole. With a limit of 20000 and full blocks,
      // 16384 bytes are written and the second block sets TooLarge.
      if (Res.Produced + int64_t(Have) > ALimit) {
        Res.TooLarge = true;
        break;
      }
      Res.Produced += int64_t(Have);
      Res.CRC = Crc32({Buf, Have}, Res.CRC);
      Out.WriteBuffer(Buf, int64_t(Have));
    }
    // Tested after the write, since the call that reports the end may also deliver the last
    // output.
    if (Ret == Z_STREAM_END) {
      Res.Ended = true;
      break;
    }
    // Z_BUF_ERROR here means the input ran out before the end of the data.
    if (Ret != Z_OK) break;
  }
  // Input offered but not used is taken off, so Consumed points just past the deflate data even
  // when other bytes follow.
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
    // One byte beyond the limit is allowed for, to tell output that just fits from output that is
    // too long. At a limit of 100, a 101st byte sets TooLarge and is trimmed off below.
    const int64_t Room = std::min<int64_t>(int64_t(kRound), ALimit - Grown + 1);
    if (Room <= 0) {
      Res.TooLarge = true;
      break;
    }
    const size_t Old = Out.size();
    Out.resize(Old + size_t(Room));
    Zs.next_out = Out.data() + Old;
    Zs.avail_out = uInt(Room);
    // The dictionary request comes before any output, so the second call still has the whole room
    // of this round.
    int Ret = inflate(&Zs, Z_SYNC_FLUSH);
    if (Ret == Z_NEED_DICT) {
      if (!ADictionary.empty() &&
          inflateSetDictionary(&Zs, ADictionary.data(), uInt(ADictionary.size())) == Z_OK)
        Ret = inflate(&Zs, Z_SYNC_FLUSH);
      else
        Res.NeedsDictionary = true;
    }
    const size_t Have = size_t(Room) - Zs.avail_out;
    // Cut back to what really arrived before any exit from the loop, so Out never ends in unused
    // filler.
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
    // Z_BUF_ERROR only means that no progress was possible. Input that stops early therefore ends
    // the loop with neither Ended nor Failed set.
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

std::vector<uint8_t> ZlibCompressParallel(std::span<const uint8_t> AData, size_t APieceSize,
                                          int ALevel) {
  // A piece size of zero would divide by zero below, and a piece above 1 GB might not fit zlib's
  // 32-bit counts.
  APieceSize = std::clamp<size_t>(APieceSize, 1, size_t(1) << 30);
  ALevel = std::clamp(ALevel, 1, Z_BEST_COMPRESSION);
  // Rounded up: 2.5 MB in pieces of 1 MB makes three, the last one short.
  const size_t Pieces = (AData.size() + APieceSize - 1) / APieceSize;
  if (Pieces <= 1) return Deflate(AData, MAX_WBITS, {}, ALevel);
  std::vector<TDeflatePiece> Done(Pieces);
  // Each index is drawn by one thread only, so every entry of Done has a single writer and needs
  // no lock.
  std::atomic<size_t> Next{0};
  std::atomic<bool> Failed{false};
  auto Work = [&] {
    z_stream Zs{};
    if (deflateInit2(&Zs, ALevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      Failed = true;
      return;
    }
    TScopeExit Guard([&Zs] { deflateEnd(&Zs); });
    try {
      for (size_t I; !Failed && (I = Next++) < Pieces;)
        DeflatePiece(Zs, AData, I * APieceSize, std::min(AData.size(), (I + 1) * APieceSize),
                     Done[I]);
    } catch (...) {
      // An exception leaving a thread would end the program, so it becomes a flag that also stops
      // the others before their next piece.
      Failed = true;
    }
  };
  {
    const size_t Threads = std::min<size_t>({Pieces, UsableCores(), 16});
    // The jthreads join when this block ends, which is why Failed and Done may be read after it.
    std::vector<std::jthread> Pool;
    for (size_t T = 1; T < Threads; ++T) {
      try {
        Pool.emplace_back(Work);
      } catch (const std::system_error&) {
        break; // fewer threads: those that started share the pieces
      }
    }
    // The calling thread works too, so the pieces get done even if no other thread could be
    // started.
    Work();
  }
  if (Failed) throw Exception("Compression error");

  size_t Total = 2 + 4;
  for (const TDeflatePiece& P : Done)
    Total += P.Out.size();
  std::vector<uint8_t> Out;
  Out.reserve(Total);
  // Deflate with a 32 KB window; the level's class as zlib writes it, no dictionary, and the
  // check bits that make the header divisible by 31.
  const int LevelClass = ALevel < 2 ? 0 : ALevel < 6 ? 1 : ALevel == 6 ? 2 : 3;
  const int Flags = LevelClass << 6;
  Out.push_back(0x78);
  // At level 9 the flags are 0xC0; 0x78C0 leaves 5 on division by 31, so 26 is added and the
  // header becomes 78 DA.
  Out.push_back(uint8_t(Flags + (31 - (0x78 * 256 + Flags) % 31) % 31));
  uint32_t Adler = 1;
  for (size_t I = 0; I < Pieces; ++I) {
    Out.insert(Out.end(), Done[I].Out.begin(), Done[I].Out.end());
    const size_t Len = std::min(AData.size(), (I + 1) * APieceSize) - I * APieceSize;
    // Combining needs the uncompressed length of the piece being added, which is shorter for the
    // last one, and follows the order of the data.
    Adler = uint32_t(adler32_combine(Adler, Done[I].Adler, z_off_t(Len)));
  }
  // The zlib format stores the checksum with its highest byte first.
  for (int Shift = 24; Shift >= 0; Shift -= 8)
    Out.push_back(uint8_t(Adler >> Shift));
  return Out;
}

std::vector<uint8_t> DeflateRaw(std::span<const uint8_t> AData) {
  return Deflate(AData, -MAX_WBITS);
}
