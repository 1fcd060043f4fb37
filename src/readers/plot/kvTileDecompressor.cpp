/*
 * Decodes the tiles of a raster picture into one shared bitmap, from raw or run-length colours,
 * T.6 fax data, JPEG or PNG. The cell and tile counts must be set before BeforeDecompress, which
 * sizes the bitmap from them; Execute then decodes one tile at its offset, and TakeBitmap hands
 * the result over. The line decoders send their pixels through FillRun, DrawRun and DrawPixel,
 * which clip them, while NextLine moves FRowIndex down. T.6 also keeps the current and the
 * previous line in FDrawRow and FScanRow, because each line is coded against the one above it.
 * Embedded pictures bypass all this and are copied row by row.
 */
#include "readers/plot/kvTileDecompressor.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

#include "fonts/kvImageHelpers.h"
#include "platform/JPEGImage.h"

TkvDecompressor::TkvDecompressor() : FBitmap(std::make_unique<TBitmap>()) {}

TkvDecompressor::~TkvDecompressor() = default;

namespace {

// Both values read the same in either byte order, so the T.6 code can compare them without caring
// where red and blue lie.
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0;

// A code of the T.4 run-length tables: its bits (most significant first), length and run.
struct TRunCode {
  uint16_t Bits;
  uint8_t Length;
  uint16_t Run;
};

// The length comes from the literal, since the number loses its leading zeros: "00110101" gives
// Bits 53 and Length 8, where sizeof counts the closing null as a ninth character.
#define KV_RC(S, R)                                                                                \
  { uint16_t(std::stoul(S, nullptr, 2)), uint8_t(sizeof(S) - 1), R }

// The make-up codes of 1792 to 2560, the same for both colours.
const TRunCode SharedMakeUp[] = {
    KV_RC("00000001000", 1792),  KV_RC("00000001100", 1856),  KV_RC("00000001101", 1920),
    KV_RC("000000010010", 1984), KV_RC("000000010011", 2048), KV_RC("000000010100", 2112),
    KV_RC("000000010101", 2176), KV_RC("000000010110", 2240), KV_RC("000000010111", 2304),
    KV_RC("000000011100", 2368), KV_RC("000000011101", 2432), KV_RC("000000011110", 2496),
    KV_RC("000000011111", 2560)};

std::vector<TRunCode> WithSharedMakeUp(std::vector<TRunCode> ACodes) {
  ACodes.insert(ACodes.end(), std::begin(SharedMakeUp), std::end(SharedMakeUp));
  return ACodes;
}

// Terminating codes (0..63), make-up codes (64..1728) and the shared make-up codes.
const std::vector<TRunCode>& WhiteCodes() {
  // Built once, on the first call. No code is the beginning of another, so a search may stop at
  // the first match whatever the order of the entries.
  static const std::vector<TRunCode> Codes = WithSharedMakeUp(
      {KV_RC("00110101", 0),     KV_RC("000111", 1),       KV_RC("0111", 2),
       KV_RC("1000", 3),         KV_RC("1011", 4),         KV_RC("1100", 5),
       KV_RC("1110", 6),         KV_RC("1111", 7),         KV_RC("10011", 8),
       KV_RC("10100", 9),        KV_RC("00111", 10),       KV_RC("01000", 11),
       KV_RC("001000", 12),      KV_RC("000011", 13),      KV_RC("110100", 14),
       KV_RC("110101", 15),      KV_RC("101010", 16),      KV_RC("101011", 17),
       KV_RC("0100111", 18),     KV_RC("0001100", 19),     KV_RC("0001000", 20),
       KV_RC("0010111", 21),     KV_RC("0000011", 22),     KV_RC("0000100", 23),
       KV_RC("0101000", 24),     KV_RC("0101011", 25),     KV_RC("0010011", 26),
       KV_RC("0100100", 27),     KV_RC("0011000", 28),     KV_RC("00000010", 29),
       KV_RC("00000011", 30),    KV_RC("00011010", 31),    KV_RC("00011011", 32),
       KV_RC("00010010", 33),    KV_RC("00010011", 34),    KV_RC("00010100", 35),
       KV_RC("00010101", 36),    KV_RC("00010110", 37),    KV_RC("00010111", 38),
       KV_RC("00101000", 39),    KV_RC("00101001", 40),    KV_RC("00101010", 41),
       KV_RC("00101011", 42),    KV_RC("00101100", 43),    KV_RC("00101101", 44),
       KV_RC("00000100", 45),    KV_RC("00000101", 46),    KV_RC("00001010", 47),
       KV_RC("00001011", 48),    KV_RC("01010010", 49),    KV_RC("01010011", 50),
       KV_RC("01010100", 51),    KV_RC("01010101", 52),    KV_RC("00100100", 53),
       KV_RC("00100101", 54),    KV_RC("01011000", 55),    KV_RC("01011001", 56),
       KV_RC("01011010", 57),    KV_RC("01011011", 58),    KV_RC("01001010", 59),
       KV_RC("01001011", 60),    KV_RC("00110010", 61),    KV_RC("00110011", 62),
       KV_RC("00110100", 63),    KV_RC("11011", 64),       KV_RC("10010", 128),
       KV_RC("010111", 192),     KV_RC("0110111", 256),    KV_RC("00110110", 320),
       KV_RC("00110111", 384),   KV_RC("01100100", 448),   KV_RC("01100101", 512),
       KV_RC("01101000", 576),   KV_RC("01100111", 640),   KV_RC("011001100", 704),
       KV_RC("011001101", 768),  KV_RC("011010010", 832),  KV_RC("011010011", 896),
       KV_RC("011010100", 960),  KV_RC("011010101", 1024), KV_RC("011010110", 1088),
       KV_RC("011010111", 1152), KV_RC("011011000", 1216), KV_RC("011011001", 1280),
       KV_RC("011011010", 1344), KV_RC("011011011", 1408), KV_RC("010011000", 1472),
       KV_RC("010011001", 1536), KV_RC("010011010", 1600), KV_RC("011000", 1664),
       KV_RC("010011011", 1728)});
  return Codes;
}

const std::vector<TRunCode>& BlackCodes() {
  static const std::vector<TRunCode> Codes = WithSharedMakeUp({KV_RC("0000110111", 0),
                                                               KV_RC("010", 1),
                                                               KV_RC("11", 2),
                                                               KV_RC("10", 3),
                                                               KV_RC("011", 4),
                                                               KV_RC("0011", 5),
                                                               KV_RC("0010", 6),
                                                               KV_RC("00011", 7),
                                                               KV_RC("000101", 8),
                                                               KV_RC("000100", 9),
                                                               KV_RC("0000100", 10),
                                                               KV_RC("0000101", 11),
                                                               KV_RC("0000111", 12),
                                                               KV_RC("00000100", 13),
                                                               KV_RC("00000111", 14),
                                                               KV_RC("000011000", 15),
                                                               KV_RC("0000010111", 16),
                                                               KV_RC("0000011000", 17),
                                                               KV_RC("0000001000", 18),
                                                               KV_RC("00001100111", 19),
                                                               KV_RC("00001101000", 20),
                                                               KV_RC("00001101100", 21),
                                                               KV_RC("00000110111", 22),
                                                               KV_RC("00000101000", 23),
                                                               KV_RC("00000010111", 24),
                                                               KV_RC("00000011000", 25),
                                                               KV_RC("000011001010", 26),
                                                               KV_RC("000011001011", 27),
                                                               KV_RC("000011001100", 28),
                                                               KV_RC("000011001101", 29),
                                                               KV_RC("000001101000", 30),
                                                               KV_RC("000001101001", 31),
                                                               KV_RC("000001101010", 32),
                                                               KV_RC("000001101011", 33),
                                                               KV_RC("000011010010", 34),
                                                               KV_RC("000011010011", 35),
                                                               KV_RC("000011010100", 36),
                                                               KV_RC("000011010101", 37),
                                                               KV_RC("000011010110", 38),
                                                               KV_RC("000011010111", 39),
                                                               KV_RC("000001101100", 40),
                                                               KV_RC("000001101101", 41),
                                                               KV_RC("000011011010", 42),
                                                               KV_RC("000011011011", 43),
                                                               KV_RC("000001010100", 44),
                                                               KV_RC("000001010101", 45),
                                                               KV_RC("000001010110", 46),
                                                               KV_RC("000001010111", 47),
                                                               KV_RC("000001100100", 48),
                                                               KV_RC("000001100101", 49),
                                                               KV_RC("000001010010", 50),
                                                               KV_RC("000001010011", 51),
                                                               KV_RC("000000100100", 52),
                                                               KV_RC("000000110111", 53),
                                                               KV_RC("000000111000", 54),
                                                               KV_RC("000000100111", 55),
                                                               KV_RC("000000101000", 56),
                                                               KV_RC("000001011000", 57),
                                                               KV_RC("000001011001", 58),
                                                               KV_RC("000000101011", 59),
                                                               KV_RC("000000101100", 60),
                                                               KV_RC("000001011010", 61),
                                                               KV_RC("000001100110", 62),
                                                               KV_RC("000001100111", 63),
                                                               KV_RC("0000001111", 64),
                                                               KV_RC("000011001000", 128),
                                                               KV_RC("000011001001", 192),
                                                               KV_RC("000001011011", 256),
                                                               KV_RC("000000110011", 320),
                                                               KV_RC("000000110100", 384),
                                                               KV_RC("000000110101", 448),
                                                               KV_RC("0000001101100", 512),
                                                               KV_RC("0000001101101", 576),
                                                               KV_RC("0000001001010", 640),
                                                               KV_RC("0000001001011", 704),
                                                               KV_RC("0000001001100", 768),
                                                               KV_RC("0000001001101", 832),
                                                               KV_RC("0000001110010", 896),
                                                               KV_RC("0000001110011", 960),
                                                               KV_RC("0000001110100", 1024),
                                                               KV_RC("0000001110101", 1088),
                                                               KV_RC("0000001110110", 1152),
                                                               KV_RC("0000001110111", 1216),
                                                               KV_RC("0000001010010", 1280),
                                                               KV_RC("0000001010011", 1344),
                                                               KV_RC("0000001010100", 1408),
                                                               KV_RC("0000001010101", 1472),
                                                               KV_RC("0000001011010", 1536),
                                                               KV_RC("0000001011011", 1600),
                                                               KV_RC("0000001100100", 1664),
                                                               KV_RC("0000001100101", 1728)});
  return Codes;
}

#undef KV_RC

// The two-dimensional mode codes of T.6.
enum TMode { mPass, mHorizontal, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3, mExtension, mEOL, mNone };

// A mode code is kept like a run code, right-aligned in Bits with its length beside it, so that
// Matches serves both tables.
struct TModeCode {
  uint16_t Bits;
  uint8_t Length;
  TMode Mode;
};
constexpr TModeCode ModeCodes[] = {{0b1, 1, mV0},
                                   {0b011, 3, mVR1},
                                   {0b010, 3, mVL1},
                                   {0b001, 3, mHorizontal},
                                   {0b0001, 4, mPass},
                                   {0b000011, 6, mVR2},
                                   {0b000010, 6, mVL2},
                                   {0b0000011, 7, mVR3},
                                   {0b0000010, 7, mVL3},
                                   {0b0000001, 7, mExtension},
                                   {0b000000000001, 12, mEOL}};

// Compares the top ALength bits of a 16-bit peek with a right-aligned code. A peek of 0x6000 with
// length 3 gives 0x6000 >> 13 = 3, which is 0b011, the code of mVR1. ALength must lie in 1 to 16.
bool Matches(uint32_t APeek16, uint16_t ABits, uint8_t ALength) {
  return (APeek16 >> (16 - ALength)) == ABits;
}

} // namespace

// Resets the decoded line length too, so a padding applied earlier is lost and ApplyPadding has to
// follow this call.
void TkvDecompressor::SetNumberOfCells(const TPoint& P) {
  FNumberOfCells = P;
  FOneLen = P;
}

// Rounds the decoded line length up to a multiple of APadding: 13 cells with a padding of 8 give
// (13 / 8 + 1) * 8 = 16. The bitmap is still sized from the unpadded FNumberOfCells. A padding of
// zero or less, or an exact multiple, leaves the length as it is.
void TkvDecompressor::ApplyPadding(int32_t APadding) {
  FOneLen = FNumberOfCells;
  if (APadding > 0 && FNumberOfCells.X % APadding != 0)
    FOneLen.X = int32_t(
        std::min<int64_t>((int64_t(FNumberOfCells.X) / APadding + 1) * APadding, INT32_MAX));
}

bool TkvDecompressor::BeforeDecompress(TPixelFormat AFormat) {
  FPixelFormat = AFormat;
  // The products are taken in 64 bits, because two int32 counts from the data can overflow before
  // the limits are checked.
  const int64_t W = int64_t(FNumberOfCells.X) * FNumberOfTiles.X;
  const int64_t H = int64_t(FNumberOfCells.Y) * FNumberOfTiles.Y;
  // A bitmap larger than a picture may be takes the out-of-memory path: nothing decodes.
  if (W < 0 || H < 0 || W > MaxGraphicSide || H > MaxGraphicSide || W * H > MaxGraphicPixels ||
      PixelFormatBits(AFormat) == 0) {
    FBitmap->Reset(pf24bit, 1, 1);
    // Execute has no case for this value and answers False, so a caller that goes on after the
    // failure draws nothing into the 1 by 1 bitmap.
    FCompression = ctReserved;
    return false;
  }
  FBitmap->Reset(AFormat, int32_t(W), int32_t(H));
  return true;
}

std::unique_ptr<TBitmap> TkvDecompressor::TakeBitmap() {
  auto B = std::move(FBitmap);
  // A fresh bitmap takes the place of the one handed over, because the other methods use FBitmap
  // without testing it for null.
  FBitmap = std::make_unique<TBitmap>();
  return B;
}

// A row index of -1 means that nothing reaches the bitmap. It is never incremented, so once the
// lines have run past the bottom, the rest of the tile is decoded without being drawn.
void TkvDecompressor::NextLine() {
  if (FRowIndex >= 0) ++FRowIndex;
  if (FRowIndex >= FBitmap->GetHeight()) FRowIndex = -1;
  if (FUseBuffer) {
    // The finished line becomes the reference for the next one. The new line is filled with a
    // value that is neither White nor Black; ReferenceColor reads it as white, so pixels that no
    // run painted count as white.
    std::swap(FDrawRow, FScanRow);
    std::fill(FDrawRow.begin(), FDrawRow.end(), 0xFFFFFFFFu);
  }
}

void TkvDecompressor::DrawPixel(int32_t X, uint32_t AColor) {
  // The line buffer is written before any clipping against the bitmap, and by tile column, not
  // bitmap column. T.6 needs the whole line as its reference even where the tile lies outside the
  // bitmap.
  if (FUseBuffer && X >= 0 && X < int32_t(FDrawRow.size())) FDrawRow[size_t(X)] = AColor;
  if (FRowIndex < 0 || X < 0 || X >= FOneLen.X) return;
  const int32_t Column = X + FOffset.X;
  if (Column < 0 || Column >= FBitmap->GetWidth()) return;
  uint8_t* Row = FBitmap->GetScanLine(FRowIndex);
  switch (FBitmap->GetPixelFormat()) {
  case pf24bit: {
    uint8_t* P = Row + int64_t(Column) * 3;
    // Colours carry red in the low byte and the bitmap stores blue first, so 0x0000FF is written
    // as 0, 0, 255, pure red.
    P[0] = uint8_t(AColor >> 16); // blue, green, red
    P[1] = uint8_t(AColor >> 8);
    P[2] = uint8_t(AColor);
    break;
  }
  case pf32bit: {
    uint8_t* P = Row + int64_t(Column) * 4;
    P[0] = uint8_t(AColor >> 16);
    P[1] = uint8_t(AColor >> 8);
    P[2] = uint8_t(AColor);
    P[3] = 0;
    break;
  }
  default:
    FBitmap->SetPixelColor(Column, FRowIndex, AColor & 0xFFFFFF);
  }
}

// X2 is included in the run. The end is cut to the wider of the tile line and the line buffer, so
// an excessive run length from the data can't keep the loop going far beyond the line.
void TkvDecompressor::DrawRun(int32_t X1, int32_t X2, uint32_t AColor) {
  const int32_t Last = std::min(X2, std::max(FOneLen.X, int32_t(FDrawRow.size())) - 1);
  for (int32_t X = std::max(X1, 0); X <= Last; ++X)
    DrawPixel(X, AColor);
}

// Paints ACount pixels from X and moves X behind them: X = 5 with a count of 3 paints 5, 6 and 7
// and leaves X at 8. With AWrap, a run that reaches the end of the line starts the next line at 0
// and its surplus is dropped. Without it X may pass the line length, which callers use as their
// sign that the line is full. A count of zero or less changes nothing.
void TkvDecompressor::FillRun(int32_t& X, int32_t ACount, uint32_t AColor, bool AWrap) {
  if (ACount <= 0) return;
  if (ACount == 1) {
    DrawPixel(X, AColor);
    if (++X >= FOneLen.X && AWrap) {
      NextLine();
      X = 0;
    }
    return;
  }
  // Added in 64 bits, since X plus a count near INT32_MAX would overflow.
  int64_t End = std::max<int64_t>(int64_t(X) + ACount, 0);
  if (AWrap && End >= FOneLen.X) {
    DrawRun(std::max(X, 0), FOneLen.X - 1, AColor);
    NextLine();
    X = 0;
    return;
  }
  // The run covers X .. End - 1; the pixel at End is the next run's.
  DrawRun(std::max(X, 0), int32_t(std::min<int64_t>(End, INT32_MAX)) - 1, AColor);
  X = int32_t(std::min<int64_t>(End, INT32_MAX));
}

bool TkvDecompressor::Execute(const TPoint& AOffset, TkvCustomMemoryStream* AReader,
                              bool AReadSDR) {
  if (!AReader) return false;
  FOffset = AOffset;
  FReader = AReader;
  // Runs on every return below. The reader is borrowed for this call only, and FUseBuffer must be
  // off again before a tile of another compression is decoded.
  struct TDone {
    TkvDecompressor& D;
    ~TDone() {
      D.FReader = nullptr;
      D.FUseBuffer = false;
      D.FDrawRow.clear();
      D.FScanRow.clear();
    }
  } Done{*this};
  const bool IsPNG = FCompression == ctPNGCopmM0;
  // The structured record lies ahead of the pixel data in the stream, so it has to be read before
  // any decoder starts.
  if (AReadSDR) ReadStructuredData(IsPNG);
  FRowIndex = FOffset.Y < 0 ? -1 : FOffset.Y;
  if (FRowIndex >= FBitmap->GetHeight()) FRowIndex = -1;
  switch (FCompression) {
  case ctT6:
    FUseBuffer = true;
    // The first line is coded against an imaginary white line, so both buffers start white. Their
    // size is never zero, even for a tile without width.
    FDrawRow.assign(size_t(std::max(FOneLen.X, 0)) + 1, White);
    FScanRow = FDrawRow;
    return DecodeT6();
  case ctUncompressed:
  case ctRLE:
    return DecodeLines();
  case ctBaselineJPEG:
    return DecodePicture(false);
  case ctPNGCopmM0:
    return DecodePicture(true);
  default:
    return false;
  }
}

void TkvDecompressor::ReadStructuredData(bool AIsPNG) {
  FSDR.Clear();
  const int32_t N = FReader->ReadSDR();
  if (N <= 0) return;
  // Bytes that aren't kept are still consumed, so the stream moves on either way. The end of the
  // command stops the copy even when the announced length promises more.
  const auto Copy = [this](int32_t ACount, bool AKeep) {
    for (int32_t I = 0; I < ACount && !FReader->IsEndCommand(); ++I) {
      const uint8_t B = uint8_t(FReader->ReadByteCount(1));
      if (AKeep) FSDR.Write(&B, 1);
    }
  };
  if (!AIsPNG) {
    Copy(N, true);
    return;
  }
  if (N < 30) {
    Copy(N, false);
    return;
  }
  static constexpr uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  // These eight bytes open every PNG file. They go in first so that FSDR begins like a file;
  // DecodePicture later appends the pixel data behind what is kept here.
  FSDR.Write(Signature, 8);
  Copy(4, false);
  Copy(26, true);
  Copy(1, false);
  Copy(N - 30, false);
}

bool TkvDecompressor::DecodeLines() {
  const bool RLE = FCompression == ctRLE;
  for (int32_t Line = 0; Line < FOneLen.Y; ++Line) {
    // Data that ends before the tile does leaves the rest as it is.
    if (FReader->IsEndCommand()) break;
    // Each line starts with a fresh bit buffer, which has to be filled again after EndReadBits and
    // the alignment callback have moved the position.
    FReader->BeginReadBits();
    int32_t X = 0;
    while (X < FOneLen.X) {
      const int64_t Before = FReader->GetPosition();
      // A run-length entry is a 16-bit count followed by its colour; uncompressed data is treated
      // as runs of one. In a line of 100 cells, a run of 20 at X = 90 paints up to 99 and leaves X
      // at 110. The surplus 10 isn't carried into the next line.
      const int32_t Count = RLE ? int32_t(FReader->ReadBits(16)) : 1;
      uint32_t Colour;
      if (FProcReadColor) {
        Colour = FProcReadColor();
      } else {
        // Without a colour callback a pixel is one bit that picks one of the first two entries of
        // FColors.
        const uint32_t Index = FReader->ReadBits(1);
        Colour = Index < 2 ? FColors[Index] : FColors[0];
      }
      FillRun(X, Count, Colour, false);
      // A count of zero leaves X where it is, so at the end of the data the loop would never
      // finish without this test. Other counts move X and end the loop by themselves.
      if (FReader->IsEndCommand() && FReader->GetPosition() == Before && Count == 0) break;
    }
    NextLine();
    // Drops the unused bits of a partly read byte. Only then can the callback skip whole alignment
    // bytes from a true byte position.
    FReader->EndReadBits();
    if (FProcReadAlignBytes) FProcReadAlignBytes();
  }
  return true;
}

// The position left of the line counts as white, so a reference line that begins in black has a
// changing element at 0. Any stored value except Black is read as White, including the filler of
// NextLine.
uint32_t TkvDecompressor::ReferenceColor(int32_t X) const {
  if (X < 0) return White;
  if (X >= FOneLen.X) {
    const uint32_t Last = FOneLen.X > 0 ? FScanRow[size_t(FOneLen.X - 1)] : White;
    return Last == White ? Black : White;
  }
  const uint32_t C = FScanRow[size_t(X)];
  return C == Black ? Black : White;
}

// A run of 70 white pixels comes as 11011 (64) and 1110 (6): the first code is 64 or more, so the
// loop goes on, and the second ends it with 70. The 16-bit peek covers the longest code of 13
// bits. An unknown code isn't consumed, and the total so far is returned. The guard of 64 codes
// also keeps Total far from overflow.
int32_t TkvDecompressor::ReadRunLength(bool AWhite) {
  const std::vector<TRunCode>& Codes = AWhite ? WhiteCodes() : BlackCodes();
  int32_t Total = 0;
  // Make-up codes add to the code after them until a terminating code comes.
  for (int32_t Guard = 0; Guard < 64; ++Guard) {
    const uint32_t Peek = FReader->GetBits(16);
    const TRunCode* Found = nullptr;
    for (const TRunCode& C : Codes)
      if (Matches(Peek, C.Bits, C.Length)) {
        Found = &C;
        break;
      }
    if (!Found) return Total; // a code not found counts as 0
    FReader->SeekBits(Found->Length);
    Total += Found->Run;
    if (Found->Run < 64) return Total;
    if (FReader->IsEndCommand()) return Total;
  }
  return Total;
}

// Follows T.6: A0 is the position reached in the current line, with -1 for the place before its
// first pixel, and B1 and B2 are the next two changes in the reference line. Take a line of 10
// with black at 4 to 6 in the reference. At the start B1 is 4 and B2 is 7; mV0 paints 0 to 3 white
// and turns to black at 4. B1 is then 7, so mVR1 paints 4 to 7 black. Bad data ends the decoding
// with True, keeping what has been drawn.
bool TkvDecompressor::DecodeT6() {
  FReader->BeginReadBits();
  // The decoder has many early returns, and each must leave the bit reader closed and the position
  // behind a partly read byte.
  struct TEnd {
    TkvCustomMemoryStream* R;
    ~TEnd() { R->EndReadBits(); }
  } End{FReader};
  const int32_t Width = FOneLen.X;
  int32_t Lines = 0;
  int32_t A0 = -1;
  uint32_t Colour = White;
  // The changing element right of A0 whose colour is ANot (the opposite of the current colour).
  const auto NextChange = [this, Width](int32_t AFrom, uint32_t AColour) {
    for (int32_t X = std::max(AFrom, 0); X < Width; ++X)
      if (ReferenceColor(X) != ReferenceColor(X - 1) && ReferenceColor(X) == AColour) return X;
    return Width;
  };
  // Each line starts in white before its first pixel, whatever colour the last line ended in.
  // NextLine also swaps the buffers, so this must run exactly once per finished line.
  const auto EndLine = [&] {
    NextLine();
    ++Lines;
    A0 = -1;
    Colour = White;
  };
  const auto Paint = [&](int32_t AFrom, int32_t ATo, uint32_t AColour) {
    int32_t X = std::max(AFrom, 0);
    if (ATo > X) FillRun(X, ATo - X, AColour, false);
  };
  while (!FReader->IsEndCommand() && Lines < FOneLen.Y) {
    const uint32_t Peek = FReader->GetBits(16);
    TMode Mode = mNone;
    for (const TModeCode& C : ModeCodes)
      if (Matches(Peek, C.Bits, C.Length)) {
        Mode = C.Mode;
        FReader->SeekBits(C.Length);
        break;
      }
    const uint32_t Other = Colour == White ? Black : White;
    const int32_t Start = A0 < 0 ? 0 : A0;
    // At the start of a line the search includes pixel 0; later it begins right of A0, because a
    // change at A0 itself is already used up. Where no change is left both values become Width.
    const int32_t B1 = NextChange(A0 < 0 ? 0 : A0 + 1, Other);
    const int32_t B2 = NextChange(B1 + 1, Colour);
    int32_t NewA0 = A0;
    switch (Mode) {
    case mPass:
      Paint(Start, B2, Colour);
      // The colour stays as it is, because the run goes on beyond B2 and the next code continues
      // it.
      NewA0 = B2;
      break;
    case mHorizontal: {
      // Both runs are read before anything is painted, even if the first one fills the line,
      // because both codes are in the data and skipping one would put the next mode code out of
      // step. The colour after the pair is the one before it.
      const int32_t Run1 = ReadRunLength(Colour == White);
      const int32_t Run2 = ReadRunLength(Colour != White);
      const int32_t A1 = int32_t(std::min<int64_t>(int64_t(Start) + Run1, INT32_MAX / 2));
      Paint(Start, A1, Colour);
      if (A1 < Width) {
        const int32_t A2 = int32_t(std::min<int64_t>(int64_t(A1) + Run2, INT32_MAX / 2));
        Paint(A1, A2, Other);
        NewA0 = A2;
      } else {
        NewA0 = A1;
      }
      break;
    }
    case mV0:
    case mVR1:
    case mVR2:
    case mVR3:
    case mVL1:
    case mVL2:
    case mVL3: {
      // Indexed by the mode itself, so the order of TMode matters: the first two zeros only fill
      // the places of mPass and mHorizontal, and mVL1, with value 6, gives -1.
      static constexpr int32_t Delta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
      const int32_t A1 = B1 + Delta[Mode];
      // A1 may equal Start. That is how a line beginning in black is coded: the white run is
      // empty, nothing is painted and only the colour changes.
      if (A1 < Start) return true; // a position left of the line's progress: the data is bad
      Paint(Start, A1, Colour);
      NewA0 = A1;
      Colour = Other;
      break;
    }
    case mExtension: {
      // The extension code is followed by three bits naming the kind of extension. Only 111, the
      // uncompressed mode, is decoded.
      if (FReader->GetBits(3) != 7) return true;
      FReader->SeekBits(3);
      // Uncompressed mode: single pixels, a full line going on to the next, with exit codes.
      int32_t X = Start;
      bool Wrapped = false;
      const auto Pixel = [&](uint32_t AColour) {
        DrawPixel(X, AColour);
        if (++X >= Width) {
          EndLine();
          X = 0;
          Wrapped = true;
        }
      };
      for (;;) {
        if (FReader->IsEndCommand() || Lines >= FOneLen.Y) return true;
        const uint32_t U = FReader->GetBits(16);
        // The number of leading zeros identifies the code: 001 is two white pixels and a black
        // one, 000001 is five white ones. From six zeros on it is an exit code, so 000000001 gives
        // 8 - 6 = 2 white pixels before the mode ends.
        int32_t Zeros = 0;
        while (Zeros < 12 && !(U & (0x8000u >> Zeros)))
          ++Zeros;
        if (Zeros <= 4) { // 0..4 white pixels, then one black
          FReader->SeekBits(Zeros + 1);
          for (int32_t I = 0; I < Zeros; ++I)
            Pixel(White);
          Pixel(Black);
        } else if (Zeros == 5) { // five white pixels
          FReader->SeekBits(6);
          for (int32_t I = 0; I < 5; ++I)
            Pixel(White);
        } else if (Zeros <= 10) { // exit after 0..4 white pixels
          FReader->SeekBits(Zeros + 1);
          for (int32_t I = 0; I < Zeros - 6; ++I)
            Pixel(White);
          // The bit after an exit code gives the colour of the next run. It is read after the
          // pixels, because a line that ends among them resets the colour to white.
          Colour = FReader->ReadBit() ? Black : White;
          break;
        } else {
          return true;
        }
      }
      // If the pixels ended exactly with a line, the next one starts at -1, so that a change at
      // its pixel 0 can still be found.
      NewA0 = Wrapped && X == 0 ? -1 : X;
      break;
    }
    default:
      return true; // an end code or a code not recognised
    }
    A0 = NewA0;
    // A position beyond the width also ends the line, as when mVR1 is used with B1 at Width.
    if (A0 >= Width) EndLine();
  }
  return true;
}

// Collects the rest of the command as an embedded file, loads it and copies it at its own size to
// the tile's offset. A failure to read, load or convert answers False before the bitmap is
// touched.
bool TkvDecompressor::DecodePicture(bool AIsPNG) {
  std::unique_ptr<TGraphic> Picture;
  try {
    // A JPEG is complete in the pixel data, so a structured record is discarded. For PNG, FSDR
    // already holds the beginning of the file and must be kept.
    if (!AIsPNG) FSDR.Clear();
    while (!FReader->IsEndCommand()) {
      const int64_t Before = FReader->GetPosition();
      const uint8_t B = uint8_t(FReader->ReadByteCount(1));
      FSDR.Write(&B, 1);
      // A reader that no longer advances before its command ends would otherwise fill FSDR without
      // limit.
      if (FReader->GetPosition() == Before) break;
    }
    // Writing leaves the stream at its end, and the loaders read from the current position.
    FSDR.SetPosition(0);
    if (AIsPNG) {
      Picture = LoadGraphicViaTempFile(FSDR, "decompressimage", "png");
    } else {
      auto J = std::make_unique<TJPEGImage>();
      J->LoadFromStream(FSDR);
      Picture = std::move(J);
    }
  } catch (const std::exception&) {
    return false;
  }
  if (!Picture || Picture->GetEmpty()) return false;
  TBitmap Source;
  try {
    Source.Assign(*Picture);
  } catch (const std::exception&) {
    return false;
  }
  // The copy below writes three bytes per pixel straight into the rows, so the bitmap must have
  // this format first.
  FBitmap->SetPixelFormat(pf24bit);
  std::vector<uint8_t> Row(size_t(Source.GetWidth()) * 4);
  for (int32_t Y = 0; Y < Source.GetHeight(); ++Y) {
    // Computed in 64 bits and checked per row, and per column below, so a picture that is larger
    // than its tile or partly outside is cut at the edges of the bitmap.
    const int64_t Dest = int64_t(FOffset.Y) + Y;
    if (Dest < 0 || Dest >= FBitmap->GetHeight()) continue;
    Source.ReadRowBGRA(Y, Row.data());
    uint8_t* Out = FBitmap->GetScanLine(int32_t(Dest));
    for (int32_t X = 0; X < Source.GetWidth(); ++X) {
      const int64_t Column = int64_t(FOffset.X) + X;
      if (Column < 0 || Column >= FBitmap->GetWidth()) continue;
      // Source pixels have four bytes in blue, green, red, alpha order; the first three are copied
      // and the alpha is dropped.
      std::memcpy(Out + Column * 3, Row.data() + size_t(X) * 4, 3);
    }
  }
  return true;
}
