// The PCL interpreter of the HPGL/2 reader: escape groups, the cursor, the palette and its stack.
#include "readers/plot/hpgl/HPGLSyntax.h"
#include "readers/plot/hpgl/PCLReader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

namespace {

// A TColor has red in its low byte and blue in the third, so 0xFF0000 is blue. Bits above the
// third byte are dropped.
TkvPCLPaletteEntry Entry(TColor AColor) {
  return {uint8_t(AColor >> 16), uint8_t(AColor >> 8), uint8_t(AColor), 0};
}

// Black, blue, green, cyan, red, magenta, yellow, white.
constexpr TColor cEightColors[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The pen colours of simple colour mode, pen 0 first.
std::vector<TColor> SimpleColorPens(int32_t AMode) {
  switch (AMode) {
  case -4: {
    // Even pens are white and odd ones black.
    std::vector<TColor> P(16);
    for (size_t I = 0; I < P.size(); ++I)
      P[I] = I % 2 ? 0x000000 : 0xFFFFFF;
    return P;
  }
  case -3:
    return {0xFFFFFF, 0xFFFF00, 0xFF00FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0x0000FF, 0x000000};
  case 1:
    return {0xFFFFFF, 0x000000};
  case 3:
    return {0x1FFFFFFF, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  default:
    // An empty list leaves the pens as they are.
    return {};
  }
}

} // namespace

TpclReader::TpclReader(TkvHPGLReader* AReader) : FHPGLReader(AReader) {
  FMaxLogPalette.Entries[0] = Entry(0xFFFFFF);
}

TpclReader::~TpclReader() = default;

// ---- groups ----

size_t TpclReader::TakeBytes(int32_t ACount, std::vector<uint8_t>* AInto) {
  TkvHPGLReader& R = *FHPGLReader;
  // The count comes from the data, so it is cut to what is left: 500 with 120 bytes remaining
  // takes 120. Zero or less takes nothing but still empties AInto.
  const size_t Left = size_t(R.FLimit - R.FPos);
  const size_t N = ACount > 0 ? std::min(size_t(ACount), Left) : 0;
  if (AInto) AInto->assign(R.FPos, R.FPos + N);
  R.FPos += N;
  return N;
}

uint8_t TpclReader::ParseGroup(THandler AHandler) {
  TkvHPGLReader& R = *FHPGLReader;
  std::string Text;
  // One escape can carry several commands: a lower-case letter continues the group and a capital
  // ends it. After the group letter b, "3m12W" calls the handler with M and 3, then with W and 12,
  // and returns W.
  for (;;) {
    Text.clear();
    uint8_t B = 0;
    for (;;) {
      // Data that ends inside a command gives 0, and the handler isn't called for the unfinished
      // part.
      if (R.FPos >= R.FLimit) return 0;
      B = *R.FPos++;
      if (IsPlotLetter(B)) break;
      Text.push_back(char(B));
    }
    // Kept apart from the value because a sign makes a cursor move relative: "+0" stays put while
    // "0" goes to the origin.
    const bool Signed = !Text.empty() && (Text[0] == '+' || Text[0] == '-');
    // The integer the text denotes; 0 for anything else.
    int32_t Value = 0;
    std::string_view V(Text);
    // std::from_chars accepts a minus but not a plus.
    if (!V.empty() && V[0] == '+') V.remove_prefix(1);
    if (const auto Res = std::from_chars(V.data(), V.data() + V.size(), Value);
        Res.ec != std::errc() || Res.ptr != V.data() + V.size())
      Value = 0;
    // The handler gets the letter in upper case, so the end of the group is noted here. It may
    // also take binary data, and the next parameter is read from where it stops.
    const bool Last = B >= 'A' && B <= 'Z';
    (this->*AHandler)(uint8_t(B & ~0x20), Signed, Value);
    if (Last) return B;
  }
}

bool TpclReader::Ampersand(uint8_t& ALast) {
  // The byte read here picks the group. For an unknown one the result is False and ALast keeps its
  // old value.
  switch (FHPGLReader->ReadByte()) {
  case 'a':
    ALast = ParseGroup(&TpclReader::GroupIgnored);
    return true;
  case 'l':
    ALast = ParseGroup(&TpclReader::GroupPageLength);
    return true;
  case 'u':
    ALast = ParseGroup(&TpclReader::GroupUnitOfMeasure);
    return true;
  default:
    return false;
  }
}

bool TpclReader::Font(uint8_t& ALast) {
  if (FHPGLReader->ReadByte() != 's') return false;
  ALast = ParseGroup(&TpclReader::GroupFontData);
  return true;
}

bool TpclReader::Process(uint8_t& ALast) {
  // The handlers share one signature, so the switch only chooses and a single ParseGroup call does
  // the reading.
  THandler H = nullptr;
  switch (FHPGLReader->ReadByte()) {
  case 'b':
    H = &TpclReader::GroupRasterData;
    break;
  case 'c':
    H = &TpclReader::GroupFontData;
    break;
  case 'g':
    H = &TpclReader::GroupRasterConfig;
    break;
  case 'l':
    H = &TpclReader::GroupLogicalOperation;
    break;
  case 'p':
    H = &TpclReader::GroupPosition;
    break;
  case 'r':
    H = &TpclReader::GroupRaster;
    break;
  case 't':
    H = &TpclReader::GroupRasterScale;
    break;
  case 'v':
    H = &TpclReader::GroupColor;
    break;
  default:
    return false;
  }
  ALast = ParseGroup(H);
  return true;
}

void TpclReader::GroupPageLength(uint8_t ALetter, bool, int32_t) {
  // The value isn't used: each H starts a new page, whatever its number.
  if (ALetter == 'H') FHPGLReader->NewPage();
}

void TpclReader::GroupUnitOfMeasure(uint8_t ALetter, bool, int32_t AValue) {
  if (ALetter == 'D') FHPGLReader->FMeasure = AValue;
}

void TpclReader::GroupFontData(uint8_t ALetter, bool, int32_t AValue) {
  if (ALetter != 'W') return;
  // Font data isn't used, but it must be stepped over, or its bytes would be read as commands.
  TakeBytes(AValue, nullptr);
  TkvHPGLReader& R = *FHPGLReader;
  // One more byte is skipped unless it is an escape (27), which starts the next command.
  if (R.FPos < R.FLimit && *R.FPos != 27) ++R.FPos;
}

void TpclReader::GroupRasterData(uint8_t ALetter, bool, int32_t AValue) {
  switch (ALetter) {
  case 'M':
    // The method stays in force for later rows until another M.
    FCompress = AValue;
    break;
  case 'V':
    // V adds a single plane, while W below fills up the missing planes first and so completes the
    // pixel row.
    ReadRasterData(AValue);
    break;
  case 'W':
    TransferRow(AValue);
    break;
  case 'Y':
    // AppendRow ends the loop at the row limit, so a huge count costs no more than a full raster.
    for (int32_t I = 0; I < AValue && AppendRow(nullptr); ++I) {
    }
    break;
  default:
    break;
  }
}

void TpclReader::GroupRasterConfig(uint8_t ALetter, bool, int32_t AValue) {
  // Each letter of this group resets the layout to planes of one bit, eight to a pixel.
  FPCLBitmap.Encode = 0;
  FPCLBitmap.BitIndex = 8;
  if (ALetter == 'W') TakeBytes(AValue, &FPCLRasterData);
}

void TpclReader::GroupLogicalOperation(uint8_t ALetter, bool, int32_t AValue) {
  if (ALetter == 'O') FROP = uint8_t(AValue);
}

void TpclReader::GroupPosition(uint8_t ALetter, bool ASigned, int32_t AValue) {
  TkvHPGLReader& R = *FHPGLReader;
  switch (ALetter) {
  case 'P':
    // Zero saves the palette and any other value restores it.
    if (AValue == 0)
      PushPalette();
    else
      PopPalette();
    break;
  case 'X':
    FPenPosition.X =
        TkvHPGLReader::ClampCoord((ASigned ? FPenPosition.X : 0) + AValue * R.FScale.X);
    break;
  case 'Y': {
    const double D = AValue * R.FScale.Y;
    FPenPosition.Y =
        TkvHPGLReader::ClampCoord((ASigned ? FPenPosition.Y : 0) + (R.FIsPCL ? -D : D));
    break;
  }
  default:
    break;
  }
}

void TpclReader::GroupRaster(uint8_t ALetter, bool, int32_t AValue) {
  switch (ALetter) {
  case 'A':
    // Rows still waiting from an unfinished raster are dropped. The value is kept as bits that
    // PlaceRaster tests for the cursor position and for scaling.
    ClearRows();
    FStartGraphicMode = AValue;
    break;
  case 'B':
  case 'C':
    // Both ways of ending a raster build the image, and BuildRaster clears the rows whether or not
    // one comes of it.
    BuildRaster();
    break;
  case 'S':
    FRasterWidth = AValue;
    break;
  case 'T':
    FRasterHeight = AValue;
    break;
  case 'U':
    SimpleColor(AValue);
    break;
  default:
    break;
  }
}

void TpclReader::GroupRasterScale(uint8_t ALetter, bool, int32_t AValue) {
  switch (ALetter) {
  case 'H':
    FScaledRasterWidth = AValue;
    break;
  case 'R':
    // Zero keeps the resolution set before, since image sizes are divided by it.
    if (AValue != 0) FHPGLReader->FRTLRes = AValue;
    break;
  case 'V':
    FScaledRasterHeight = AValue;
    break;
  default:
    break;
  }
}

void TpclReader::GroupColor(uint8_t ALetter, bool, int32_t AValue) {
  switch (ALetter) {
  case 'A':
    FPaletteEntry.Red = uint8_t(AValue);
    break;
  case 'B':
    FPaletteEntry.Green = uint8_t(AValue);
    break;
  case 'C':
    FPaletteEntry.Blue = uint8_t(AValue);
    break;
  case 'I':
    if (AValue >= 0 && AValue <= 255) FMaxLogPalette.Entries[size_t(AValue)] = FPaletteEntry;
    break;
  case 'W':
    ConfigureImageData(AValue);
    break;
  default:
    break;
  }
}

// ---- configure image data, simple colour, palette stack ----

void TpclReader::ConfigureImageData(int32_t ACount) {
  std::vector<uint8_t> Data;
  TakeBytes(ACount, &Data);
  // The block starts with the current settings, so data that is too short changes only the fields
  // it covers, and bytes beyond the block are ignored.
  uint8_t Block[TkvPCLBitmap::cSize] = {FPCLBitmap.ColorSpace, FPCLBitmap.Encode,
                                        FPCLBitmap.BitIndex,   FPCLBitmap.BitRed,
                                        FPCLBitmap.BitGrn,     FPCLBitmap.BitBlue};
  const uint16_t Words[6] = {FPCLBitmap.WhiteRed, FPCLBitmap.WhiteGreen, FPCLBitmap.WhiteBlue,
                             FPCLBitmap.BlackRed, FPCLBitmap.BlackGreen, FPCLBitmap.BlackBlue};
  for (int32_t I = 0; I < 6; ++I) {
    // The words are stored low byte first: 0x34, 0x12 is 0x1234.
    Block[6 + 2 * I] = uint8_t(Words[I]);
    Block[7 + 2 * I] = uint8_t(Words[I] >> 8);
  }
  std::copy_n(Data.begin(), std::min<size_t>(Data.size(), TkvPCLBitmap::cSize), Block);
  FPCLBitmap.ColorSpace = Block[0];
  FPCLBitmap.Encode = Block[1];
  FPCLBitmap.BitIndex = Block[2];
  FPCLBitmap.BitRed = Block[3];
  FPCLBitmap.BitGrn = Block[4];
  FPCLBitmap.BitBlue = Block[5];
  uint16_t* Fields[6] = {&FPCLBitmap.WhiteRed, &FPCLBitmap.WhiteGreen, &FPCLBitmap.WhiteBlue,
                         &FPCLBitmap.BlackRed, &FPCLBitmap.BlackGreen, &FPCLBitmap.BlackBlue};
  for (int32_t I = 0; I < 6; ++I)
    *Fields[I] = uint16_t(Block[6 + 2 * I] | (Block[7 + 2 * I] << 8));
  // Encode 2 leaves the palette untouched.
  if (FPCLBitmap.Encode == 2) return;
  auto& E = FMaxLogPalette.Entries;
  switch (FPCLBitmap.BitIndex) {
  case 1:
    E[0] = Entry(0xFFFFFF);
    E[1] = Entry(0x000000);
    FMaxLogPalette.Count = 2;
    break;
  case 2:
    E[0] = Entry(0x000000);
    E[1] = Entry(0xFF0000);
    E[2] = Entry(0x00FF00);
    E[3] = Entry(0xFFFFFF);
    FMaxLogPalette.Count = 4;
    break;
  default:
    // Only the first eight entries are set; the others keep their colours although the count
    // becomes 256.
    for (size_t I = 0; I < 8; ++I)
      E[I] = Entry(cEightColors[I]);
    FMaxLogPalette.Count = 256;
  }
}

void TpclReader::SimpleColor(int32_t AValue) {
  FPCLBitmap.Encode = 0;
  // The planes are the size of the mode, so -3 and 3 both give three. The 64-bit step is there
  // because the lowest 32-bit value has no positive counterpart.
  FPCLBitmap.BitIndex = uint8_t(std::min<int64_t>(std::abs(int64_t(AValue)), 255));
  const std::vector<TColor> Pens = SimpleColorPens(AValue);
  for (size_t I = 0; I < Pens.size(); ++I)
    FHPGLReader->FHPPens[I].Color = Pens[I];
  // The pens must be set first, as the palette is copied from them. Pens the mode doesn't list go
  // in with their present colours.
  for (size_t I = 0; I < 16; ++I)
    FMaxLogPalette.Entries[I] = Entry(FHPGLReader->FHPPens[I].Color);
  FMaxLogPalette.Count = 16;
}

void TpclReader::PushPalette() {
  // A push on a full stack is dropped without notice.
  if (FSavedPalettes.size() >= cMaxPaletteStack) return;
  auto S = std::make_unique<TSavedPalette>();
  // Simple colour mode changes the layout, the palette and the pens together, so they are saved
  // and restored as one.
  S->Bitmap = FPCLBitmap;
  S->Palette = FMaxLogPalette;
  S->Pens = FHPGLReader->FHPPens;
  FSavedPalettes.push_back(std::move(S));
}

void TpclReader::PopPalette() {
  if (FSavedPalettes.empty()) return;
  const TSavedPalette& S = *FSavedPalettes.back();
  FPCLBitmap = S.Bitmap;
  FMaxLogPalette = S.Palette;
  FHPGLReader->FHPPens = S.Pens;
  // Must come last: S refers to the entry that this destroys.
  FSavedPalettes.pop_back();
}
