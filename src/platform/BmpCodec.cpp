/*
 * Converts between BMP bytes and TBitmap. For reading, DecodeDib parses the header, chooses a
 * pixel format, loads the colour table and fills a local bitmap from runs, masked pixels or plain
 * row copies; the caller's bitmap is assigned only once that has succeeded. ReadBmp removes the
 * file header first and passes on where the bits start, while ReadDib lets them follow the table.
 * For writing, BuildHeaderBlock makes the header and table and WriteBits appends the rows, with
 * WriteBmp putting a file header in front.
 */
#include "platform/BmpCodec.h"

#include "platform/ByteCursor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr size_t FileHeaderSize = 14;
// Runs paint at most 255 pixels per two bytes; line ends, jumps and the end code leave the rest
// of a picture blank. A picture far larger than its run-length data could paint (beyond a few
// million pixels and 4096 pixels per byte) is taken as corrupt rather than allocated.
constexpr uint64_t RleFreePixels = uint64_t(1) << 22;
constexpr uint64_t RlePixelsPerByte = 4096;

[[noreturn]] void Fail(const std::string& Why) {
  throw EInvalidGraphic("Invalid BMP data: " + Why);
}

// The cursor's short reads become this format's error.
template <typename F> auto Reading(F&& Read) {
  try {
    return Read();
  } catch (const EReadError& E) {
    Fail(E.GetMessage());
  }
}

struct TDibHeader {
  uint32_t HeaderSize = 0;
  // Both sizes are 64 bits wide so that negating the lowest 32-bit height cannot overflow.
  int64_t Width = 0;
  int64_t Height = 0; // negative: top-down
  int Bits = 0;
  uint32_t Compression = BI_RGB;
  uint32_t ColorsUsed = 0;
  uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
  bool Core = false;                // 12-byte header with 3-byte colour entries
};

// One channel described by a bit mask, scaled to 8 bits.
struct TMaskChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  // A zero mask has 32 trailing zeros, and shifting a 32-bit value by that much is undefined, so
  // its shift stays 0.
  explicit TMaskChannel(uint32_t M) : Mask(M), Shift(M ? std::countr_zero(M) : 0) {}
  uint8_t Get(uint32_t V) const {
    if (Mask == 0) return 0;
    uint32_t C = (V & Mask) >> Shift;
    int Bits = std::countr_one(Mask >> Shift);
    // Wide channels keep their top 8 bits. This branch also keeps the shift below from reaching
    // 32.
    if (Bits > 8) return uint8_t(C >> (Bits - 8));
    uint32_t Max = (1u << Bits) - 1;
    // Scales with rounding so that the channel's maximum becomes 255: 16 under the 5-bit mask
    // 0x7C00 gives (16 * 255 + 15) / 31 = 132.
    return uint8_t((C * 255 + Max / 2) / Max);
  }
};

// Runs of 4- or 8-bit indexes, decoded into top-down rows of one byte per pixel per index
// packed as in the target format.
void DecodeRle(std::span<const uint8_t> Src, const TDibHeader& H, TBitmap& Out) {
  const int32_t W = int32_t(H.Width), HH = int32_t(H.Height);
  const bool Four = H.Compression == BI_RLE4;
  TByteCursor C(Src, "run-length data");
  int64_t X = 0, Row = 0; // Row counts from the bottom
  // Pixels outside the picture are dropped but still advance X, which never wraps by itself: only
  // an end-of-line code starts the next row. The position moves only forward, so no pixel is
  // painted twice and the OR for 4-bit pixels needs just a row that starts as zeros. Index 5 at X
  // = 3 goes into the low half of byte 1.
  auto Put = [&](unsigned Index) {
    if (X < W && Row < HH) {
      uint8_t* Line = Out.GetScanLine(int32_t(HH - 1 - Row));
      if (Four)
        Line[X >> 1] |= uint8_t((Index & 15) << ((X & 1) ? 0 : 4));
      else
        Line[X] = uint8_t(Index);
    }
    ++X;
  };
  // Reaching the top row ends the loop even without an end code; data that runs out earlier raises
  // from the cursor.
  while (Row < HH) {
    const uint8_t Count = C.U8(), Value = C.U8();
    if (Count > 0) {
      // A 4-bit run alternates the two halves of Value, high half first: count 3 with 0x5A paints
      // 5, 10, 5.
      for (unsigned I = 0; I < Count; ++I)
        Put(Four ? ((I & 1) ? Value & 15 : Value >> 4) : Value);
      continue;
    }
    if (Value == 0) { // end of line
      X = 0;
      ++Row;
    } else if (Value == 1) { // end of bitmap
      break;
    } else if (Value == 2) { // delta
      X += C.U8();
      Row += C.U8();
    } else { // absolute run of Value pixels, padded to 16 bits
      // Five 4-bit pixels take 3 bytes and one byte of padding.
      const std::span<const uint8_t> Run = C.Take(Four ? (Value + 1u) / 2 : Value);
      for (unsigned I = 0; I < Value; ++I)
        Put(Four ? ((I & 1) ? Run[I / 2] & 15 : Run[I / 2] >> 4) : Run[I]);
      // Padding missing at the very end of the data is tolerated.
      if (Run.size() % 2 && !C.AtEnd()) C.Skip(1);
    }
  }
}

// Parses the block that starts with the header. BitsAt, when given, is where the pixel bits
// start (from the file header); otherwise they follow the colour table. Answers the end of the
// bits within Block.
size_t DecodeDib(std::span<const uint8_t> Block, std::optional<size_t> BitsAt, TBitmap& Out) {
  TByteCursor C(Block, "bitmap");
  TDibHeader H;
  H.HeaderSize = C.U32LE();
  if (H.HeaderSize == 12) {
    H.Core = true;
    H.Width = C.U16LE();
    H.Height = C.U16LE();
    C.Skip(2); // planes
    H.Bits = C.U16LE();
  } else if (H.HeaderSize >= 40 && H.HeaderSize <= 1024) {
    H.Width = C.I32LE();
    H.Height = C.I32LE();
    C.Skip(2); // planes
    H.Bits = C.U16LE();
    H.Compression = C.U32LE();
    C.Skip(12); // image size, resolution
    H.ColorsUsed = C.U32LE();
    C.Skip(4); // important colours
    // Headers of 52 bytes and more carry the colour masks inside, and from 56 bytes the alpha mask
    // too.
    if (H.HeaderSize >= 52)
      for (int I = 0; I < 3; ++I)
        H.Masks[I] = C.U32LE();
    if (H.HeaderSize >= 56) H.Masks[3] = C.U32LE();
  } else {
    Fail("unknown header size " + std::to_string(H.HeaderSize));
  }
  // Passes over the fields of longer headers that were not read, and raises if the block ends
  // inside its header.
  C.Seek(H.HeaderSize);
  // With a 40-byte header the masks lie between the header and the colour table, so they must be
  // read before At is taken.
  if (H.HeaderSize == 40 && (H.Compression == BI_BITFIELDS || H.Compression == BI_ALPHABITFIELDS)) {
    int Count = H.Compression == BI_ALPHABITFIELDS ? 4 : 3;
    for (int I = 0; I < Count; ++I)
      H.Masks[I] = C.U32LE();
  }
  size_t At = C.Position();
  bool TopDown = H.Height < 0;
  H.Height = TopDown ? -H.Height : H.Height;
  if (H.Width <= 0 || H.Height <= 0) Fail("empty or negative size");
  // Done while the sizes are still 64 bits wide, before they are narrowed and used to compute row
  // sizes.
  CheckGraphicSize(H.Width, H.Height);

  TPixelFormat Format = pfCustom;
  bool Generic = false; // pixels read through masks into 32-bit output
  switch (H.Bits) {
  case 1:
  case 4:
  case 8:
    if (!(H.Compression == BI_RGB || (H.Compression == BI_RLE8 && H.Bits == 8) ||
          (H.Compression == BI_RLE4 && H.Bits == 4)))
      Fail("unsupported compression");
    Format = PixelFormatOfBits(H.Bits);
    break;
  case 16:
    // Without masks, 16-bit pixels are 5-5-5.
    if (H.Compression == BI_RGB) {
      Format = pf15bit;
    } else if (H.Compression == BI_BITFIELDS || H.Compression == BI_ALPHABITFIELDS) {
      // Only these two mask sets match a bitmap format whose rows can be copied unchanged. Any
      // other set, including one with an alpha mask, is read pixel by pixel.
      if (H.Masks[0] == 0xF800 && H.Masks[1] == 0x07E0 && H.Masks[2] == 0x001F && !H.Masks[3])
        Format = pf16bit;
      else if (H.Masks[0] == 0x7C00 && H.Masks[1] == 0x03E0 && H.Masks[2] == 0x001F && !H.Masks[3])
        Format = pf15bit;
      else
        Generic = true;
    } else {
      Fail("unsupported compression");
    }
    break;
  case 24:
    if (H.Compression != BI_RGB) Fail("unsupported compression");
    Format = pf24bit;
    break;
  case 32:
    if (H.Compression == BI_RGB) {
      Format = pf32bit;
    } else if (H.Compression == BI_BITFIELDS || H.Compression == BI_ALPHABITFIELDS) {
      if (H.Masks[0] == 0xFF0000 && H.Masks[1] == 0xFF00 && H.Masks[2] == 0xFF &&
          (H.Masks[3] == 0 || H.Masks[3] == 0xFF000000u))
        Format = pf32bit;
      else
        Generic = true;
    } else {
      Fail("unsupported compression");
    }
    break;
  default:
    Fail("unsupported bit count " + std::to_string(H.Bits));
  }

  // Colour table.
  std::vector<TRGBQuad> Table;
  if (H.Bits <= 8) {
    size_t Max = size_t(1) << H.Bits;
    // A count of 0 means a full table: 16 entries for 4 bits.
    size_t Count = H.ColorsUsed ? H.ColorsUsed : Max;
    if (H.ColorsUsed > 65536) Fail("bad colour count");
    size_t Entry = H.Core ? 3 : 4;
    // Some writers leave the count at 0 and store a shorter table: trust the bits offset.
    if (BitsAt && *BitsAt >= At && At + Count * Entry > *BitsAt) Count = (*BitsAt - At) / Entry;
    // Count may have been shortened above: a 4-byte-entry table at 40 with bits at 72 leaves room
    // for 8 entries. Count then checks the size before the bytes are taken.
    const std::span<const uint8_t> Entries = C.Take(C.Count(Count, Entry) * Entry);
    // Entries beyond what the pixel depth can index are consumed but not kept.
    for (size_t I = 0; I < std::min(Count, Max); ++I) {
      const uint8_t* E = Entries.data() + I * Entry;
      Table.push_back({E[0], E[1], E[2], 0});
    }
    // A short table is filled up with black, so every possible index has a colour.
    Table.resize(Max, TRGBQuad{});
    At = C.Position();
  } else if (H.ColorsUsed && H.ColorsUsed <= 65536 && !BitsAt) {
    At += size_t(H.ColorsUsed) * 4; // an optimisation palette: not needed here
  }
  if (BitsAt) {
    // Bits may not start inside the header or colour table, nor past the end of the block.
    if (*BitsAt < At || *BitsAt > Block.size()) Fail("bits offset out of range");
    At = *BitsAt;
  }
  // The palette skipped above may claim to reach past the block. Clamping puts the cursor at the
  // end, where taking the bits raises.
  C.Seek(std::min(At, Block.size()));

  const int32_t W = int32_t(H.Width), HH = int32_t(H.Height);
  const bool Rle = H.Compression == BI_RLE8 || H.Compression == BI_RLE4;
  const size_t RowSize = size_t(BytesPerScanLine(W, H.Bits));
  // Checked before the pixels are allocated, so that a short file cannot claim much memory.
  const std::span<const uint8_t> Bits =
      Rle ? C.Take(C.Remaining()) : C.Take(C.Count(uint64_t(HH), RowSize) * RowSize);
  // The larger limit applies: 2000 bytes allow 8,192,000 pixels, while 1000 bytes still get the
  // fixed 4,194,304.
  if (Rle && uint64_t(W) * uint64_t(HH) > std::max(RleFreePixels, RlePixelsPerByte * Bits.size()))
    Fail("run-length data too short for the picture size");
  // Decoding goes into a local bitmap, so a failure halfway leaves Out as it was.
  TBitmap Result;
  Result.Reset(Generic ? pf32bit : Format, W, HH);
  if (!Table.empty()) Result.SetColorTable(Table);
  if (Rle) {
    DecodeRle(Bits, H, Result);
    Out.Assign(Result);
    // The run-length branch took all remaining bytes, so the whole block counts as used.
    return Block.size();
  }
  // A plain 32-bit file does not declare its fourth byte as alpha, so only an explicit alpha mask
  // turns alpha on.
  if (Format == pf32bit && H.Compression != BI_RGB && H.Masks[3] == 0xFF000000u)
    Result.SetAlphaFormat(afDefined);
  if (Generic) {
    TMaskChannel R(H.Masks[0]), G(H.Masks[1]), B(H.Masks[2]), A(H.Masks[3]);
    if (A.Mask) Result.SetAlphaFormat(afDefined);
    std::vector<uint8_t> Row(size_t(W) * 4);
    for (int32_t Y = 0; Y < HH; ++Y) {
      // Bottom-up files store the last row first: at height 3, output row 0 comes from stored row
      // 2.
      const uint8_t* S = Bits.data() + size_t(TopDown ? Y : HH - 1 - Y) * RowSize;
      for (int32_t X = 0; X < W; ++X) {
        // Assembled low byte first, which gives the same value on any host.
        uint32_t V = H.Bits == 16
                         ? uint32_t(S[2 * X] | (S[2 * X + 1] << 8))
                         : uint32_t(S[4 * X]) | (uint32_t(S[4 * X + 1]) << 8) |
                               (uint32_t(S[4 * X + 2]) << 16) | (uint32_t(S[4 * X + 3]) << 24);
        uint8_t* D = Row.data() + 4 * X;
        D[0] = B.Get(V);
        D[1] = G.Get(V);
        D[2] = R.Get(V);
        // Without an alpha mask the pixels are made opaque.
        D[3] = A.Mask ? A.Get(V) : 255;
      }
      Result.WriteRowBGRA(Y, Row.data());
    }
  } else {
    // Indexes and colours already have the bitmap's layout, so only the row order may change.
    for (int32_t Y = 0; Y < HH; ++Y)
      std::memcpy(Result.GetScanLine(Y), Bits.data() + size_t(TopDown ? Y : HH - 1 - Y) * RowSize,
                  RowSize);
  }
  Out.Assign(Result);
  return C.Position();
}

// Low byte first, as the format requires: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

// Header block and colour table of Bitmap.
std::vector<uint8_t> BuildHeaderBlock(const TBitmap& Bitmap) {
  if (Bitmap.GetEmpty()) throw EInvalidGraphic("Cannot save an empty bitmap");
  const TPixelFormat Format = Bitmap.GetPixelFormat();
  const int Bits = Bitmap.GetBitsPerPixel();
  const bool Alpha = Format == pf32bit && Bitmap.GetAlphaFormat() != afIgnored;
  // 16-bit 5-6-5 pixels need explicit masks, as plain 16-bit data is read as 5-5-5.
  const uint32_t Compression = (Format == pf16bit || Alpha) ? BI_BITFIELDS : BI_RGB;
  std::vector<uint8_t> B;
  // The 108-byte header holds the four masks itself; with 40 bytes, the 16-bit masks follow the
  // header, where DecodeDib looks for them.
  Put32(B, Alpha ? 108 : 40);
  Put32(B, uint32_t(Bitmap.GetWidth()));
  // A positive height declares the rows bottom-up, the order in which WriteBits sends them.
  Put32(B, uint32_t(Bitmap.GetHeight()));
  Put16(B, 1);
  Put16(B, uint32_t(Bits));
  Put32(B, Compression);
  Put32(B, uint32_t(Bitmap.GetRowSize() * int64_t(Bitmap.GetHeight())));
  Put32(B, 0);
  Put32(B, 0);
  // Zero colours used means a full table to the reader.
  Put32(B, 0);
  Put32(B, 0);
  if (Alpha) {
    for (uint32_t M : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
      Put32(B, M);
    Put32(B, 0x73524742); // colour space: sRGB
    // The fields so far take 60 bytes; the zeros bring the block up to its declared 108, so that
    // the bits start where readers expect them.
    B.resize(108, 0);     // end points and gamma unused with sRGB
  } else if (Format == pf16bit) {
    for (uint32_t M : {0xF800u, 0x07E0u, 0x001Fu})
      Put32(B, M);
  }
  for (const TRGBQuad& Q : Bitmap.GetColorTable()) {
    B.push_back(Q.rgbBlue);
    B.push_back(Q.rgbGreen);
    B.push_back(Q.rgbRed);
    B.push_back(0);
  }
  return B;
}

void WriteBits(const TBitmap& Bitmap, TStream& Stream) {
  // The file holds straight alpha, so premultiplied rows are converted through a scratch row; the
  // others are written just as they are stored.
  const bool Premultiplied =
      Bitmap.GetPixelFormat() == pf32bit && Bitmap.GetAlphaFormat() == afPremultiplied;
  std::vector<uint8_t> Row;
  if (Premultiplied) Row.resize(size_t(Bitmap.GetWidth()) * 4);
  for (int32_t Y = Bitmap.GetHeight() - 1; Y >= 0; --Y) {
    if (Premultiplied) {
      Bitmap.ReadRowBGRA(Y, Row.data());
      Stream.WriteBuffer(Row.data(), int64_t(Row.size()));
    } else {
      Stream.WriteBuffer(Bitmap.GetScanLine(Y), Bitmap.GetRowSize());
    }
  }
}

} // namespace

bool IsBmpSignature(std::span<const uint8_t> Bytes) {
  return Bytes.size() >= 2 && Bytes[0] == 'B' && Bytes[1] == 'M';
}

size_t ReadBmp(std::span<const uint8_t> Bytes, TBitmap& Bitmap) {
  if (!IsBmpSignature(Bytes)) Fail("no BM signature");
  if (Bytes.size() < FileHeaderSize + 12) Fail("truncated header");
  return Reading([&] {
    TByteCursor C(Bytes, "BMP file");
    C.Seek(10);
    const uint32_t BitsOffset = C.U32LE();
    std::optional<size_t> BitsAt;
    // The stored offset counts from the start of the file, so 54 becomes 40 within the block. A
    // value too small to clear even the shortest header is treated as absent, and the bits then
    // follow the colour table.
    if (BitsOffset >= FileHeaderSize + 12) BitsAt = size_t(BitsOffset) - FileHeaderSize;
    // Adds the file header back, so the answer counts from the start of Bytes.
    return FileHeaderSize + DecodeDib(Bytes.subspan(FileHeaderSize), BitsAt, Bitmap);
  });
}

void ReadDib(std::span<const uint8_t> Bytes, TBitmap& Bitmap) {
  Reading([&] { return DecodeDib(Bytes, std::nullopt, Bitmap); });
}

void WriteBmp(const TBitmap& Bitmap, TStream& Stream) {
  // Built first because the bits offset depends on its size, and because an empty bitmap then
  // raises before anything reaches the stream.
  std::vector<uint8_t> Block = BuildHeaderBlock(Bitmap);
  uint32_t BitsOffset = uint32_t(FileHeaderSize + Block.size());
  std::vector<uint8_t> Header;
  Header.push_back('B');
  Header.push_back('M');
  // Total file size: a 54-byte start plus 2 rows of 8 bytes gives 70.
  Put32(Header, uint32_t(BitsOffset + int64_t(Bitmap.GetRowSize()) * Bitmap.GetHeight()));
  Put32(Header, 0);
  Put32(Header, BitsOffset);
  Stream.WriteBuffer(Header.data(), int64_t(Header.size()));
  Stream.WriteBuffer(Block.data(), int64_t(Block.size()));
  WriteBits(Bitmap, Stream);
}

void WriteDib(const TBitmap& Bitmap, TStream& Stream) {
  std::vector<uint8_t> Block = BuildHeaderBlock(Bitmap);
  Stream.WriteBuffer(Block.data(), int64_t(Block.size()));
  WriteBits(Bitmap, Stream);
}
