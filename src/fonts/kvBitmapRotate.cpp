// Quarter turns of the engine bitmap, one output row at a time.
#include "fonts/kvBitmap.h"

#include <cstring>

namespace {

// Each copier reads Count pixels, the first at Src (sub-byte pixels: pixel index X of the row
// starting at Src), the next Stride bytes further on, and writes them as consecutive pixels from
// the start of Dest. Sub-byte destinations are zero-filled beforehand.

template <int Bytes>
void CopyColumnBytes(const uint8_t* Src, ptrdiff_t Stride, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i, Src += Stride, Dest += Bytes)
    std::memcpy(Dest, Src, Bytes);
}

void CopyColumn1(const uint8_t* Src, int32_t X, ptrdiff_t Stride, uint8_t* Dest, int32_t Count) {
  Src += X >> 3;
  const int Shift = 7 - (X & 7);
  for (int32_t i = 0; i < Count; ++i, Src += Stride)
    if ((*Src >> Shift) & 1) Dest[i >> 3] |= uint8_t(0x80 >> (i & 7));
}

void CopyColumn4(const uint8_t* Src, int32_t X, ptrdiff_t Stride, uint8_t* Dest, int32_t Count) {
  Src += X >> 1;
  const int Shift = (X & 1) ? 0 : 4;
  for (int32_t i = 0; i < Count; ++i, Src += Stride)
    Dest[i >> 1] |= uint8_t(((*Src >> Shift) & 15) << ((i & 1) ? 0 : 4));
}

// A row of Count sub-byte pixels, last pixel first.
void CopyReversed1(const uint8_t* Src, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t X = Count - 1 - i;
    if ((Src[X >> 3] >> (7 - (X & 7))) & 1) Dest[i >> 3] |= uint8_t(0x80 >> (i & 7));
  }
}

void CopyReversed4(const uint8_t* Src, uint8_t* Dest, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t X = Count - 1 - i;
    const uint8_t V = (Src[X >> 1] >> ((X & 1) ? 0 : 4)) & 15;
    Dest[i >> 1] |= uint8_t(V << ((i & 1) ? 0 : 4));
  }
}

// Count whole pixels of Bits each, from Src with Stride, into Dest; X is the pixel index of a
// sub-byte source within the row at Src.
void CopyColumn(int Bits, const uint8_t* Src, int32_t X, ptrdiff_t Stride, uint8_t* Dest,
                int32_t Count) {
  switch (Bits) {
  case 1:
    CopyColumn1(Src, X, Stride, Dest, Count);
    break;
  case 4:
    CopyColumn4(Src, X, Stride, Dest, Count);
    break;
  case 8:
    CopyColumnBytes<1>(Src + X, Stride, Dest, Count);
    break;
  case 16:
    CopyColumnBytes<2>(Src + 2 * X, Stride, Dest, Count);
    break;
  case 24:
    CopyColumnBytes<3>(Src + 3 * X, Stride, Dest, Count);
    break;
  case 32:
    CopyColumnBytes<4>(Src + 4 * X, Stride, Dest, Count);
    break;
  }
}

void StoreLE32(uint8_t* P, uint32_t V) {
  for (int i = 0; i < 4; ++i)
    P[i] = uint8_t(V >> (8 * i));
}

} // namespace

void TkvBitmap::Rotate(int32_t AAngle) {
  const int Q = (AAngle / 90) & 3;
  if (GetEmpty() || Q == 0 || !FImg->GetData()) return;
  Unshare();
  const int Bits = GetBitsPerPixel();
  const int32_t W = FWidth, H = FHeight;
  const ptrdiff_t Row = RowSize();
  const int32_t NW = Q == 2 ? W : H, NH = Q == 2 ? H : W;
  const size_t NRow = size_t(BytesPerScanLine(NW, Bits));
  // Sub-byte pixels are OR-ed in; the others overwrite every pixel but not the padding.
  std::vector<uint8_t> Out(NRow * NH, 0);
  const uint8_t* Src = FImg->GetData();
  for (int32_t r = 0; r < NH; ++r) {
    if (FOnRotate) FOnRotate(this);
    uint8_t* Dest = Out.data() + NRow * r;
    switch (Q) {
    case 1:
      CopyColumn(Bits, Src, W - 1 - r, Row, Dest, H);
      break;
    case 3:
      CopyColumn(Bits, Src + (H - 1) * Row, r, -Row, Dest, H);
      break;
    case 2: {
      const uint8_t* From = Src + (H - 1 - r) * Row;
      if (Bits == 1)
        CopyReversed1(From, Dest, W);
      else if (Bits == 4)
        CopyReversed4(From, Dest, W);
      else
        CopyColumn(Bits, From, W - 1, -ptrdiff_t(Bits / 8), Dest, W);
      break;
    }
    }
  }
  FImg->FData = std::move(Out);
  FWidth = uint16_t(NW);
  FHeight = uint16_t(NH);
  StoreLE32(FImg->FInfo.data() + 4, uint32_t(NW));
  StoreLE32(FImg->FInfo.data() + 8, uint32_t(NH));
  Changed();
}
