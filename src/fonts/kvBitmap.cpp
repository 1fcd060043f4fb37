/*
 * Holds a bitmap in the layout of a BMP file without its file header: an info block with palette
 * or channel masks, and pixel rows stored bottom-up. Both live in a TkvBitmapImage that several
 * TkvBitmap objects may share after Assign. Size and format changes go through Rebuild, which
 * detaches from the other holders and starts with fresh rows; Unshare gives a private copy with
 * the pixels kept. Streams are read by way of TBitmap, and Draw hands 32-bit rows to the device
 * context directly, while other depths pass through ToPixels first.
 */
#include "fonts/kvBitmap.h"

#include "fonts/MVFont.h"
#include "fonts/kvImageHelpers.h"
#include "platform/BmpCodec.h"
#include "platform/DC.h"
#include "platform/ScopeExit.h"

#include <algorithm>
#include <cstring>

namespace {

// Low words of the 256 ternary raster operations, by index.
constexpr uint16_t RopLowWords[256] = {
    0x0042, 0x0289, 0x0C89, 0x00AA, 0x0C88, 0x00A9, 0x0865, 0x02C5, 0x0F08, 0x0245, 0x0329, 0x0B2A,
    0x0324, 0x0B25, 0x08A5, 0x0001, 0x0C85, 0x00A6, 0x0868, 0x02C8, 0x0869, 0x02C9, 0x5CCA, 0x1D54,
    0x0D59, 0x1CC8, 0x06C5, 0x0768, 0x06CA, 0x0766, 0x01A5, 0x0385, 0x0F09, 0x0248, 0x0326, 0x0B24,
    0x0D55, 0x1CC5, 0x06C8, 0x1868, 0x0369, 0x16CA, 0x0CC9, 0x1D58, 0x0784, 0x060A, 0x064A, 0x0E2A,
    0x032A, 0x0B28, 0x0688, 0x0008, 0x06C4, 0x1864, 0x01A8, 0x0388, 0x078A, 0x0604, 0x0644, 0x0E24,
    0x004A, 0x18A4, 0x1B24, 0x00EA, 0x0F0A, 0x0249, 0x0D5D, 0x1CC4, 0x0328, 0x0B29, 0x06C6, 0x076A,
    0x0368, 0x16C5, 0x0789, 0x0605, 0x0CC8, 0x1954, 0x0645, 0x0E25, 0x0325, 0x0B26, 0x06C9, 0x0764,
    0x08A9, 0x0009, 0x01A9, 0x0389, 0x0785, 0x0609, 0x0049, 0x18A9, 0x0649, 0x0E29, 0x1B29, 0x00E9,
    0x0365, 0x16C6, 0x0786, 0x0608, 0x0788, 0x0606, 0x0046, 0x18A8, 0x58A6, 0x0145, 0x01E9, 0x178A,
    0x01E8, 0x1785, 0x1E28, 0x0C65, 0x0CC5, 0x1D5C, 0x0648, 0x0E28, 0x0646, 0x0E26, 0x1B28, 0x00E6,
    0x01E5, 0x1786, 0x1E29, 0x0C68, 0x1E24, 0x0C69, 0x0955, 0x03C9, 0x03E9, 0x0975, 0x0C49, 0x1E04,
    0x0C48, 0x1E05, 0x17A6, 0x01C5, 0x00C6, 0x1B08, 0x0E06, 0x0666, 0x0E08, 0x0668, 0x1D7C, 0x0CE5,
    0x0C45, 0x1E08, 0x17A9, 0x01C4, 0x17AA, 0x01C9, 0x0169, 0x588A, 0x1888, 0x0066, 0x0709, 0x07A8,
    0x0704, 0x07A6, 0x16E6, 0x0345, 0x00C9, 0x1B05, 0x0E09, 0x0669, 0x1885, 0x0065, 0x0706, 0x07A5,
    0x03A9, 0x0189, 0x0029, 0x0889, 0x0744, 0x06E9, 0x0B06, 0x0229, 0x0E05, 0x0665, 0x1974, 0x0CE8,
    0x070A, 0x07A9, 0x16E9, 0x0348, 0x074A, 0x06E6, 0x0B09, 0x0226, 0x1CE4, 0x0D7D, 0x0269, 0x08C9,
    0x00CA, 0x1B04, 0x1884, 0x006A, 0x0E04, 0x0664, 0x0708, 0x07AA, 0x03A8, 0x0184, 0x0749, 0x06E4,
    0x0020, 0x0888, 0x0B08, 0x0224, 0x0E0A, 0x066A, 0x0705, 0x07A4, 0x1D78, 0x0CE9, 0x16EA, 0x0349,
    0x0745, 0x06E8, 0x1CE9, 0x0D75, 0x0B04, 0x0228, 0x0268, 0x08C8, 0x03A5, 0x0185, 0x0746, 0x06EA,
    0x0748, 0x06E5, 0x1CE8, 0x0D79, 0x1D74, 0x5CE6, 0x02E9, 0x0849, 0x02E8, 0x0848, 0x0086, 0x0A08,
    0x0021, 0x0885, 0x0B05, 0x022A, 0x0B0A, 0x0225, 0x0265, 0x08C5, 0x02E5, 0x0845, 0x0089, 0x0A09,
    0x008A, 0x0A0A, 0x02A9, 0x0062,
};

void PutLE32(uint8_t* P, uint32_t V) {
  for (int i = 0; i < 4; ++i)
    P[i] = uint8_t(V >> (8 * i));
}
void PutLE16(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}
uint32_t GetLE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t GetLE16(const uint8_t* P) {
  return uint16_t(P[0] | P[1] << 8);
}

bool IsIndexed(TPixelFormat F) {
  return F == pf1bit || F == pf4bit || F == pf8bit;
}

uint16_t CheckedSide(int32_t Value) {
  // The result has 16 bits, so without this test 65536 would turn into 0.
  if (Value < 0 || Value > 0xFFFF)
    throw EInvalidGraphic("Bitmap side " + std::to_string(Value) + " is out of range");
  return uint16_t(Value);
}

// Expands a masked channel to 8 bits.
uint8_t Channel(uint32_t Pixel, uint32_t Mask) {
  if (!Mask) return 0;
  int Shift = 0;
  while (!((Mask >> Shift) & 1))
    ++Shift;
  int Width = 0;
  while (Width < 32 && ((Mask >> (Shift + Width)) & 1))
    ++Width;
  const uint32_t V = (Pixel & Mask) >> Shift;
  if (Width >= 8) return uint8_t(V >> (Width - 8));
  // Repeat the bits downwards, so that full scale stays full scale.
  uint32_t Result = 0;
  // With five bits, 31 gives 248 in the first pass and 7 in the second, together 255; 16 gives 128
  // and 4, so 132.
  for (int Filled = 0; Filled < 8; Filled += Width)
    Result |= (V << 8) >> (Width + Filled);
  return uint8_t(Result);
}

} // namespace

uint32_t TernaryRasterOperation(uint8_t Index) {
  // The index takes bits 16 to 23 and the table adds the low word: 0xCC gives 0x00CC0020, which is
  // SRCCOPY.
  return uint32_t(Index) << 16 | RopLowWords[Index];
}

// ---- TkvBitmapImage -----------------------------------------------------------------------------

void TkvBitmapImage::FreeHandle() {
  FInfo.clear();
  FInfo.shrink_to_fit();
  FData.clear();
  FData.shrink_to_fit();
}

// Takes over at most 44 bytes of the header and no pixels: FData stays as it is, or is emptied
// when Source has none. Unshare makes its full copy through the copy constructor instead.
void TkvBitmapImage::Assign(const TkvBitmapImage& Source) {
  if (&Source == this) return;
  if (!Source.FInfo.empty()) {
    if (FInfo.empty()) FInfo.assign(44, 0);
    size_t Count = std::min({Source.FInfo.size(), FInfo.size(), size_t(44)});
    std::memcpy(FInfo.data(), Source.FInfo.data(), Count);
  } else {
    FInfo.clear();
  }
  if (Source.FData.empty() && !FData.empty()) FData.clear();
}

// ---- TkvBitmap ----------------------------------------------------------------------------------

const TGraphicClassInfo TkvBitmap::ClassInfo{
    "TkvBitmap", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TkvBitmap>(); }};

TkvBitmap::TkvBitmap() : FImg(std::make_shared<TkvBitmapImage>()) {}

TkvBitmap::~TkvBitmap() = default;

int TkvBitmap::GetBitsPerPixel() const {
  // Once a header exists its depth field counts; the format only answers for an image without one.
  const uint8_t* Info = FImg->GetInfo();
  return Info ? GetLE16(Info + 14) : PixelFormatBits(FPixelFormat);
}

int32_t TkvBitmap::RowSize() const {
  return int32_t(BytesPerScanLine(FWidth, GetBitsPerPixel()));
}

void TkvBitmap::SetWidth(int32_t Value) {
  SetSize(Value, FHeight);
}

void TkvBitmap::SetHeight(int32_t Value) {
  SetSize(FWidth, Value);
}

void TkvBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  // Both checks come before the fields change, so a side out of range leaves size and pixels as
  // they were. The old pixels are dropped by Rebuild, not scaled.
  uint16_t W = CheckedSide(AWidth), H = CheckedSide(AHeight);
  if (W == FWidth && H == FHeight) return;
  CheckGraphicSize(W, H);
  FWidth = W;
  FHeight = H;
  Rebuild();
}

void TkvBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  if (Value == pfCustom) throw EInvalidGraphic("A bitmap cannot take a custom pixel format");
  FPixelFormat = Value;
  Rebuild();
}

void TkvBitmap::SetROP(uint8_t Value) {
  FROP = TernaryRasterOperation(Value);
}

void TkvBitmap::Rebuild() {
  // Other holders keep the old image with its pixels; clearing it in place would empty their
  // bitmaps too.
  if (FImg.use_count() > 1) FImg = std::make_shared<TkvBitmapImage>();
  FImg->FreeHandle();
  if (!GetEmpty()) {
    const int Bits = PixelFormatBits(FPixelFormat);
    size_t InfoSize = kvBitmapInfoHeaderSize;
    // Palette bytes by depth: 8 for 1 bit, 64 for 4 bits, 1024 for 8 bits.
    if (IsIndexed(FPixelFormat)) InfoSize += 4u << Bits;
    // 565 pixels must say so: without masks every reader takes 16 bits for 555.
    if (FPixelFormat == pf16bit) InfoSize += 12;
    FImg->FInfo.assign(InfoSize, 0);
    uint8_t* Info = FImg->FInfo.data();
    PutLE32(Info, kvBitmapInfoHeaderSize);
    PutLE32(Info + 4, FWidth);
    // A positive height marks the rows as bottom-up.
    PutLE32(Info + 8, FHeight);
    PutLE16(Info + 12, 1);
    PutLE16(Info + 14, uint16_t(Bits));
    if (FPixelFormat == pf16bit) {
      PutLE32(Info + 16, kvBI_BITFIELDS);
      PutLE32(Info + 40, 0xF800);
      PutLE32(Info + 44, 0x07E0);
      PutLE32(Info + 48, 0x001F);
    }
    // RowSize reads the depth from the header, so that has to be filled in first.
    FImg->FData.resize(size_t(RowSize()) * FHeight);
  }
  Changed();
}

// Belongs before writes through GetScanLine, SetColors or Flip when another bitmap shares the
// image and must stay as it is: those write in place. A sole holder copies nothing.
void TkvBitmap::Unshare() {
  if (FImg.use_count() <= 1) return;
  FImg = std::make_shared<TkvBitmapImage>(*FImg);
}

uint8_t* TkvBitmap::GetScanLine(int32_t ARow) {
  uint8_t* Data = FImg->GetData();
  if (!Data || ARow < 0 || ARow >= FHeight) return nullptr;
  // With height 10, row 0 lies behind nine others and row 9 at the start of the data.
  return Data + size_t(FHeight - ARow - 1) * RowSize();
}

const uint8_t* TkvBitmap::GetScanLine(int32_t ARow) const {
  return const_cast<TkvBitmap*>(this)->GetScanLine(ARow);
}

int32_t TkvBitmap::GetColors(std::span<TRGBQuad> AColors) const {
  const uint8_t* Info = FImg->GetInfo();
  if (!Info || !IsIndexed(FPixelFormat)) return 0;
  const size_t Count = size_t(1) << PixelFormatBits(FPixelFormat);
  // The copy stops at the smallest of table size, caller's room and stored palette, yet the return
  // value is the full table size: at 8 bits, room for 16 entries receives 16 colours and the
  // answer is 256.
  const size_t N = std::min({Count, AColors.size(), (FImg->GetInfoSize() - 40) / 4});
  std::memcpy(AColors.data(), Info + kvBitmapInfoHeaderSize, N * 4);
  return int32_t(Count);
}

void TkvBitmap::SetColors(std::span<const TRGBQuad> AColors) {
  uint8_t* Info = FImg->GetInfo();
  if (!Info || !IsIndexed(FPixelFormat)) return;
  const size_t Count = size_t(1) << PixelFormatBits(FPixelFormat);
  const size_t N = std::min({Count, AColors.size(), (FImg->GetInfoSize() - 40) / 4});
  std::memcpy(Info + kvBitmapInfoHeaderSize, AColors.data(), N * 4);
}

void TkvBitmap::Flip() {
  uint8_t* Data = FImg->GetData();
  if (!Data || FHeight < 2) return;
  const size_t Row = size_t(RowSize());
  std::vector<uint8_t> Buffer(Row);
  for (size_t Top = 0, Bottom = FHeight - 1u; Top < Bottom; ++Top, --Bottom) {
    std::memcpy(Buffer.data(), Data + Top * Row, Row);
    std::memcpy(Data + Top * Row, Data + Bottom * Row, Row);
    std::memcpy(Data + Bottom * Row, Buffer.data(), Row);
  }
  Changed();
}

void TkvBitmap::SaveToStream(TStream& Stream) {
  const uint8_t* Info = FImg->GetInfo();
  if (!Info) return;
  const int Bits = GetLE16(Info + 14);
  // The block size is worked out again from the header: 8 bits give 40 + 1024 = 1064, so pixels
  // start at byte 1078; 24 bits put them at byte 54. If the stored block is shorter, zeros fill
  // the rest.
  uint32_t InfoSize = kvBitmapInfoHeaderSize;
  if (Bits <= 8)
    InfoSize += 4u << Bits;
  else if (GetLE32(Info + 16) == kvBI_BITFIELDS)
    InfoSize += 12;
  std::vector<uint8_t> HeaderBlock(InfoSize, 0);
  std::memcpy(HeaderBlock.data(), Info, std::min<size_t>(InfoSize, FImg->GetInfoSize()));
  const uint32_t BitsSize = uint32_t(RowSize()) * FHeight;
  uint8_t FileHeader[14] = {'B', 'M'};
  PutLE32(FileHeader + 2, BitsSize + 14 + InfoSize);
  PutLE32(FileHeader + 10, 14 + InfoSize);
  Stream.WriteBuffer(FileHeader, sizeof FileHeader);
  Stream.WriteBuffer(HeaderBlock.data(), InfoSize);
  if (BitsSize) Stream.WriteBuffer(FImg->GetData(), BitsSize);
}

void TkvBitmap::LoadFromStream(TStream& Stream) {
  // Reading into a temporary first leaves this bitmap untouched when the stream cannot be read.
  TBitmap Temp;
  Temp.LoadFromStream(Stream);
  LoadFromBitmap(Temp);
}

void TkvBitmap::LoadFromBitmap(const TBitmap& Source) {
  const uint16_t W = CheckedSide(Source.GetWidth()), H = CheckedSide(Source.GetHeight());
  TPixelFormat Format = Source.GetPixelFormat();
  if (Format == pfDevice) Format = pf32bit;
  FWidth = W;
  FHeight = H;
  FPixelFormat = Format;
  FROP = SRCCOPY;
  Rebuild();
  if (GetEmpty()) return;
  // Rebuild has just zeroed the palette, so the colours have to follow it.
  if (IsIndexed(Format)) SetColors(Source.GetColorTable());
  const size_t Row = size_t(RowSize());
  uint8_t* Data = FImg->GetData();
  // Source rows are addressed from the top, stored ones from the bottom, so row 0 is copied to the
  // end of the data.
  for (int32_t Y = 0; Y < H; ++Y)
    std::memcpy(Data + size_t(H - 1 - Y) * Row, Source.GetScanLine(Y), Row);
}

void TkvBitmap::CopyToBitmap(TBitmap& Dest) const {
  Dest.Reset(FPixelFormat, FWidth, FHeight);
  if (GetEmpty()) return;
  if (IsIndexed(FPixelFormat)) {
    std::vector<TRGBQuad> Table(size_t(1) << PixelFormatBits(FPixelFormat));
    GetColors(Table);
    Dest.SetColorTable(Table);
  }
  const size_t Row = size_t(RowSize());
  const uint8_t* Data = FImg->GetData();
  for (int32_t Y = 0; Y < FHeight; ++Y)
    std::memcpy(Dest.GetScanLine(Y), Data + size_t(FHeight - 1 - Y) * Row, Row);
  // The rows were written through raw pointers, so Dest has to be told about them.
  Dest.PixelsChanged();
}

void TkvBitmap::Assign(const TGraphic& Source) {
  if (&Source == this) return;
  // The same class shares the image: no pixel is copied, and both bitmaps hold one block until
  // Rebuild or Unshare separates them. A TBitmap is copied row by row, and other graphics are
  // converted to one first; the base class gets what cannot be converted.
  if (auto* K = dynamic_cast<const TkvBitmap*>(&Source)) {
    if (GetTransparent() != K->GetTransparent()) SetTransparent(K->GetTransparent());
    FWidth = K->FWidth;
    FHeight = K->FHeight;
    FROP = K->FROP;
    FPixelFormat = K->FPixelFormat;
    FImg = K->FImg;
    Changed();
    return;
  }
  if (auto* B = dynamic_cast<const TBitmap*>(&Source)) {
    LoadFromBitmap(*B);
    return;
  }
  std::unique_ptr<TGraphic> Converted = ConvertGraphicToBitmap(Source, true);
  if (auto* B = dynamic_cast<TBitmap*>(Converted.get())) {
    LoadFromBitmap(*B);
    return;
  }
  TGraphic::Assign(Source);
}

void TkvBitmap::AssignTo(TGraphic& Dest) const {
  auto* B = dynamic_cast<TBitmap*>(&Dest);
  if (!B) {
    TGraphic::AssignTo(Dest);
    return;
  }
  // A bitmap without a size of its own, or of this size, takes the pixels as they are (indexes
  // stay indexes); one of another size gets this bitmap stretched over it.
  if ((B->GetWidth() == 0 && B->GetHeight() == 0) ||
      (B->GetWidth() == FWidth && B->GetHeight() == FHeight) || GetEmpty()) {
    CopyToBitmap(*B);
    return;
  }
  B->SetPixelFormat(FPixelFormat);
  AssignGraphicToBitmap(const_cast<TkvBitmap&>(*this), *B);
}

std::vector<uint32_t> TkvBitmap::ToPixels(const TRect& Src) const {
  // Src must lie within the bitmap: GetScanLine gives a null pointer for a row outside, and
  // columns are taken as given. The result runs top-down, one 0xAARRGGBB value per pixel.
  const int32_t W = Src.Width(), H = Src.Height();
  std::vector<uint32_t> Out(size_t(W) * H);
  const uint8_t* Info = FImg->GetInfo();
  const int Bits = GetBitsPerPixel();
  uint32_t Palette[256] = {};
  if (Bits <= 8) {
    const size_t N = std::min<size_t>(size_t(1) << Bits, (FImg->GetInfoSize() - 40) / 4);
    for (size_t i = 0; i < N; ++i) {
      const uint8_t* Q = Info + 40 + 4 * i;
      Palette[i] = 0xFF000000u | uint32_t(Q[2]) << 16 | uint32_t(Q[1]) << 8 | Q[0];
    }
  }
  // 5-5-5 is what 16-bit pixels mean without masks; stored masks, 12 bytes from offset 40, replace
  // it.
  uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (Bits == 16 && GetLE32(Info + 16) == kvBI_BITFIELDS && FImg->GetInfoSize() >= 52)
    for (int i = 0; i < 3; ++i)
      Masks[i] = GetLE32(Info + 40 + 4 * i);
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* Row = GetScanLine(Src.Top + Y);
    uint32_t* To = Out.data() + size_t(Y) * W;
    for (int32_t I = 0; I < W; ++I) {
      const int32_t X = Src.Left + I;
      uint32_t P = 0;
      switch (Bits) {
      case 1:
        // The leftmost pixel is the highest bit: X = 10 reads byte 1 shifted right by 5.
        P = Palette[(Row[X >> 3] >> (7 - (X & 7))) & 1];
        break;
      case 4:
        // Even columns use the high half of the byte, odd ones the low half: X = 3 takes the low
        // half of byte 1.
        P = Palette[(Row[X >> 1] >> ((X & 1) ? 0 : 4)) & 15];
        break;
      case 8:
        P = Palette[Row[X]];
        break;
      case 16: {
        const uint32_t V = GetLE16(Row + 2 * X);
        P = 0xFF000000u | uint32_t(Channel(V, Masks[0])) << 16 |
            uint32_t(Channel(V, Masks[1])) << 8 | Channel(V, Masks[2]);
        break;
      }
      case 24:
        P = 0xFF000000u | uint32_t(Row[3 * X + 2]) << 16 | uint32_t(Row[3 * X + 1]) << 8 |
            Row[3 * X];
        break;
      case 32:
        P = 0xFF000000u | GetLE32(Row + 4 * X);
        break;
      }
      To[I] = P;
    }
  }
  return Out;
}

void TkvBitmap::Draw(TDC& DC, const TRect& Rect) {
  if (GetEmpty() || !FImg->GetData()) return;
  const int64_t RW = Rect.Width(), RH = Rect.Height();
  // A negative width or height passes this test and skips the clipping below: the whole bitmap
  // goes to Rect as it stands.
  if (RW == 0 || RH == 0) return;
  const int64_t W = FWidth, H = FHeight;
  TRect V = Rect;
  TRect S{0, 0, FWidth, FHeight};
  if (RW > 0 && RH > 0) {
    // Only the part inside the clip box is converted and stretched.
    TRect Clip;
    if (DC.GetClipBox(Clip) == NULLREGION) return;
    V = {std::max(Rect.Left, Clip.Left), std::max(Rect.Top, Clip.Top),
         std::min(Rect.Right, Clip.Right), std::min(Rect.Bottom, Clip.Bottom)};
    if (V.Left >= V.Right || V.Top >= V.Bottom) return;
    int64_t L = (V.Left - int64_t(Rect.Left)) * W / RW;
    int64_t T = (V.Top - int64_t(Rect.Top)) * H / RH;
    int64_t R = (V.Right - int64_t(Rect.Left)) * W / RW;
    int64_t B = (V.Bottom - int64_t(Rect.Top)) * H / RH;
    // Rounding down loses part of the edge: 100 columns over a width of 1000, visible from 255 to
    // 305, give 25 to 30, which reaches only 300. One more pixel on each side, where there is one,
    // makes it 24 to 31.
    if (L > 0) --L;
    if (T > 0) --T;
    if (R < W) ++R;
    if (B < H) ++B;
    S = {int32_t(L), int32_t(T), int32_t(R), int32_t(B)};
    // The target follows from the widened source edges, 240 to 310 in that example, so the scale
    // stays that of the full stretch; what lies past the clip box is left to the device context.
    V = {int32_t(Rect.Left + L * RW / W), int32_t(Rect.Top + T * RH / H),
         int32_t(Rect.Left + R * RW / W), int32_t(Rect.Top + B * RH / H)};
  }
  // Transparency overrules FROP: with AND, white source pixels leave the target as it is and black
  // ones turn it black.
  const uint32_t Rop = GetTransparent() ? SRCAND : FROP;
  std::vector<uint32_t> Pixels;
  TPixelView View;
  TRect From = S;
  if (GetBitsPerPixel() == 32) {
    // Bottom-up rows read directly through a negative stride.
    View.Bits = FImg->GetData() + size_t(FHeight - 1) * RowSize();
    View.Width = FWidth;
    View.Height = FHeight;
    View.Stride = -RowSize();
  } else {
    Pixels = ToPixels(S);
    View.Bits = reinterpret_cast<const uint8_t*>(Pixels.data());
    View.Width = S.Width();
    View.Height = S.Height();
    View.Stride = S.Width() * 4;
    // The converted copy holds just S, so its origin moves to 0, 0.
    From = {0, 0, S.Width(), S.Height()};
  }
  if (Rop == SRCCOPY) {
    DC.StretchPixels(V, View, From, Rop);
    return;
  }
  // Other raster operations can mix in the brush, so it is fixed to black; the scope exit puts the
  // old one back even when StretchPixels throws.
  const TBrushSpec Saved = DC.GetBrush();
  DC.SetBrush(TBrushSpec::Solid(clBlack));
  TScopeExit Restore([&] { DC.SetBrush(Saved); });
  DC.StretchPixels(V, View, From, Rop);
}
