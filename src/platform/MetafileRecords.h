#pragma once
// Private to the metafile: record numbers and field offsets of the enhanced metafile format,
// little-endian field access, and the page mapping that the recorder and the player both keep.
#include "platform/ByteCursor.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emf {

enum : uint32_t {
  HEADER = 1,
  POLYBEZIER = 2,
  POLYGON = 3,
  POLYLINE = 4,
  POLYBEZIERTO = 5,
  POLYLINETO = 6,
  POLYPOLYLINE = 7,
  POLYPOLYGON = 8,
  SETWINDOWEXTEX = 9,
  SETWINDOWORGEX = 10,
  SETVIEWPORTEXTEX = 11,
  SETVIEWPORTORGEX = 12,
  SETBRUSHORGEX = 13,
  EOF_ = 14,
  SETPIXELV = 15,
  SETMAPMODE = 17,
  SETBKMODE = 18,
  SETPOLYFILLMODE = 19,
  SETROP2 = 20,
  SETSTRETCHBLTMODE = 21,
  SETTEXTALIGN = 22,
  SETTEXTCOLOR = 24,
  SETBKCOLOR = 25,
  MOVETOEX = 27,
  EXCLUDECLIPRECT = 29,
  INTERSECTCLIPRECT = 30,
  SAVEDC = 33,
  RESTOREDC = 34,
  SETWORLDTRANSFORM = 35,
  MODIFYWORLDTRANSFORM = 36,
  SELECTOBJECT = 37,
  CREATEPEN = 38,
  CREATEBRUSHINDIRECT = 39,
  DELETEOBJECT = 40,
  ELLIPSE = 42,
  RECTANGLE = 43,
  ARC = 45,
  LINETO = 54,
  SETARCDIRECTION = 57,
  SETMITERLIMIT = 58,
  BEGINPATH = 59,
  ENDPATH = 60,
  CLOSEFIGURE = 61,
  FILLPATH = 62,
  STROKEANDFILLPATH = 63,
  STROKEPATH = 64,
  ABORTPATH = 68,
  GDICOMMENT = 70,
  FILLRGN = 71,
  EXTSELECTCLIPRGN = 75,
  STRETCHDIBITS = 81,
  EXTCREATEFONTINDIRECTW = 82,
  EXTTEXTOUTW = 84,
  POLYBEZIER16 = 85,
  POLYGON16 = 86,
  POLYLINE16 = 87,
  POLYBEZIERTO16 = 88,
  POLYLINETO16 = 89,
  POLYPOLYLINE16 = 90,
  POLYPOLYGON16 = 91,
  EXTCREATEPEN = 95,
  ALPHABLEND = 114,
};

constexpr uint32_t Signature = 0x464D4520; // " EMF"
constexpr uint32_t Version = 0x00010000;
constexpr uint32_t StockObjectFlag = 0x80000000;
enum : uint32_t {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  DC_BRUSH = 18,
  DC_PEN = 19,
};

// What a stock object stands for: a brush or pen of a style and colour, the default font, or
// nothing for an index that names no stock object.
struct TStockObject {
  enum TKind : uint8_t { None, Brush, Pen, Font } Kind = None;
  int32_t Style = 0; // TBrushStyle of a brush, TPenStyle of a pen
  TColor Color = 0;
};
inline TStockObject StockObjectOf(uint32_t Index) {
  using K = TStockObject;
  switch (Index) {
  case WHITE_BRUSH:
  case DC_BRUSH:
    return {K::Brush, BS_SOLID, 0xFFFFFF};
  case LTGRAY_BRUSH:
    return {K::Brush, BS_SOLID, 0xC0C0C0};
  case GRAY_BRUSH:
    return {K::Brush, BS_SOLID, 0x808080};
  case DKGRAY_BRUSH:
    return {K::Brush, BS_SOLID, 0x404040};
  case BLACK_BRUSH:
    return {K::Brush, BS_SOLID, 0};
  case NULL_BRUSH:
    return {K::Brush, BS_NULL, 0};
  case WHITE_PEN:
    return {K::Pen, PS_SOLID, 0xFFFFFF};
  case BLACK_PEN:
  case DC_PEN:
    return {K::Pen, PS_SOLID, 0};
  case NULL_PEN:
    return {K::Pen, PS_NULL, 0};
  default:
    return {Index >= 10 && Index <= 17 ? K::Font : K::None};
  }
}

// Header field offsets.
constexpr size_t HeaderBounds = 8, HeaderFrame = 24, HeaderSignature = 40, HeaderBytes = 48,
                 HeaderRecords = 52, HeaderHandles = 56, HeaderDevice = 72, HeaderMillimeters = 80,
                 HeaderMicrometers = 100, HeaderSize = 108, HeaderMinSize = 88;

// The reference device of recorded pictures: 96 pixels per inch, chosen so that pixels and
// millimetres convert exactly.
constexpr int32_t RefDevicePx[2] = {1920, 1440};
constexpr int32_t RefDeviceMm[2] = {508, 381};

// Little-endian fields at Off: one read past the end of B raises EReadError (the player skips
// such a record).
inline TByteCursor FieldAt(std::span<const uint8_t> B, size_t Off) {
  TByteCursor C(B, "metafile record");
  C.Seek(Off);
  return C;
}
inline uint32_t U32(std::span<const uint8_t> B, size_t Off) {
  return FieldAt(B, Off).U32LE();
}
inline int32_t I32(std::span<const uint8_t> B, size_t Off) {
  return FieldAt(B, Off).I32LE();
}
inline int16_t I16(std::span<const uint8_t> B, size_t Off) {
  return FieldAt(B, Off).I16LE();
}
inline TRect RectAt(std::span<const uint8_t> B, size_t Off) {
  return {I32(B, Off), I32(B, Off + 4), I32(B, Off + 8), I32(B, Off + 12)};
}
inline float F32(std::span<const uint8_t> B, size_t Off) {
  return FieldAt(B, Off).F32LE();
}

// Count points of 8 (32-bit) or 4 (16-bit) bytes at Off of a record; false when they do not fit.
inline bool ReadRecordPoints(std::span<const uint8_t> R, size_t Off, uint32_t Count, bool Short,
                             std::vector<TPoint>& Out) {
  const size_t Each = Short ? 4 : 8;
  if (Off > R.size() || Count > (R.size() - Off) / Each) return false;
  TByteCursor C = FieldAt(R, Off);
  Out.resize(Count);
  for (TPoint& P : Out) {
    P.X = Short ? C.I16LE() : C.I32LE();
    P.Y = Short ? C.I16LE() : C.I32LE();
  }
  return true;
}

// The points of a poly-polygon or poly-polyline record and the count of each part; false when
// a count is negative, the counts do not add up to the record's total or do not fit it.
inline bool ReadRecordParts(std::span<const uint8_t> R, bool Short, std::vector<int32_t>& Counts,
                            std::vector<TPoint>& Points) {
  if (R.size() < 32) return false;
  const uint32_t Polys = U32(R, 24), Total = U32(R, 28);
  if (Polys > (R.size() - 32) / 4) return false;
  Counts.resize(Polys);
  uint64_t Sum = 0;
  for (uint32_t I = 0; I < Polys; ++I) {
    Counts[I] = I32(R, 32 + 4 * size_t(I));
    if (Counts[I] < 0) return false;
    Sum += uint32_t(Counts[I]);
  }
  return Sum == Total && ReadRecordPoints(R, 32 + 4 * size_t(Polys), Total, Short, Points);
}

// What an EXTTEXTOUTW record holds: its reference point, options and box, its characters and,
// when it gives them, an advance for each.
struct TTextRecord {
  int32_t X = 0, Y = 0;
  uint32_t Options = 0;
  TRect Box;
  std::u16string Text;
  std::vector<int32_t> Dx;
};
// False when the record is too short or its characters do not fit it; advances that do not fit
// are left out.
inline bool ReadTextRecord(std::span<const uint8_t> R, TTextRecord& Out) {
  if (R.size() < 76) return false;
  Out.X = I32(R, 36), Out.Y = I32(R, 40);
  const uint32_t Chars = U32(R, 44), OffString = U32(R, 48);
  Out.Options = U32(R, 52);
  Out.Box = RectAt(R, 56);
  const uint32_t OffDx = U32(R, 72);
  if (OffString > R.size() || Chars > (R.size() - OffString) / 2) return false;
  Out.Text.assign(Chars, u'\0');
  for (uint32_t I = 0; I < Chars; ++I)
    Out.Text[I] = char16_t(R[OffString + 2 * I] | (R[OffString + 2 * I + 1] << 8));
  Out.Dx.clear();
  if (OffDx != 0 && OffDx <= R.size() && Chars <= (R.size() - OffDx) / 4) {
    Out.Dx.resize(Chars);
    for (uint32_t I = 0; I < Chars; ++I)
      Out.Dx[I] = I32(R, OffDx + 4 * size_t(I));
  }
  return true;
}

// The size of the object table a header declares.
inline uint32_t HandleLimitOf(std::span<const uint8_t> Header) {
  return uint32_t(Header[HeaderHandles]) | (uint32_t(Header[HeaderHandles + 1]) << 8);
}

// Where a picture lies on its reference device, in pixels: the header's frame (whole pixels
// come back whole despite the 0.01 mm rounding), else its bounds; empty when both are.
struct TFrameOnDevice {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  double PxX = 96.0 / 2540, PxY = 96.0 / 2540; // reference pixels per 0.01 mm
  bool Empty() const { return !(X1 - X0 > 0 && Y1 - Y0 > 0); }
};
inline TFrameOnDevice FrameOnDevice(std::span<const uint8_t> Header) {
  TFrameOnDevice F;
  const int32_t DevX = I32(Header, HeaderDevice), DevY = I32(Header, HeaderDevice + 4);
  const int32_t MmX = I32(Header, HeaderMillimeters), MmY = I32(Header, HeaderMillimeters + 4);
  if (DevX > 0 && DevY > 0 && MmX > 0 && MmY > 0) {
    F.PxX = double(DevX) / (MmX * 100.0);
    F.PxY = double(DevY) / (MmY * 100.0);
  }
  auto Snap = [](double V) {
    const double N = std::nearbyint(V);
    return std::abs(V - N) < 0.05 ? N : V;
  };
  const TRect Frame = RectAt(Header, HeaderFrame);
  F.X0 = Snap(Frame.Left * F.PxX), F.Y0 = Snap(Frame.Top * F.PxY);
  F.X1 = Snap(Frame.Right * F.PxX), F.Y1 = Snap(Frame.Bottom * F.PxY);
  if (F.Empty()) {
    const TRect Bounds = RectAt(Header, HeaderBounds);
    F.X0 = Bounds.Left, F.Y0 = Bounds.Top, F.X1 = Bounds.Right + 1.0, F.Y1 = Bounds.Bottom + 1.0;
  }
  return F;
}

// One record being built: type and size words first, padded to 4 bytes when finished.
class TRecord {
public:
  explicit TRecord(uint32_t Type) { U32(Type).U32(0); }
  TRecord& U32(uint32_t V) { return Little(V, 4); }
  TRecord& I32(int32_t V) { return Little(uint32_t(V), 4); }
  TRecord& I16(int16_t V) { return Little(uint16_t(V), 2); }
  TRecord& F32(float V) { return Little(std::bit_cast<uint32_t>(V), 4); }
  TRecord& Rect(const TRect& R) { return I32(R.Left).I32(R.Top).I32(R.Right).I32(R.Bottom); }
  TRecord& Raw(const void* P, size_t N) {
    auto* C = static_cast<const uint8_t*>(P);
    FBytes.insert(FBytes.end(), C, C + N);
    return *this;
  }
  size_t Size() const { return FBytes.size(); }
  void PutU32(size_t Off, uint32_t V) {
    for (size_t I = 0; I < 4; ++I)
      FBytes[Off + I] = uint8_t(V >> (8 * I));
  }
  TRecord& Pad() {
    while (FBytes.size() % 4)
      FBytes.push_back(0);
    return *this;
  }
  std::vector<uint8_t>& Finish() {
    Pad();
    PutU32(4, uint32_t(FBytes.size()));
    return FBytes;
  }

private:
  TRecord& Little(uint32_t V, size_t N) {
    for (size_t I = 0; I < N; ++I)
      FBytes.push_back(uint8_t(V >> (8 * I)));
    return *this;
  }
  std::vector<uint8_t> FBytes;
};

// The records of a metafile being written; Finish puts the header before them and the end record
// after them.
class TEmfBody {
public:
  void Add(TRecord& R) {
    const std::vector<uint8_t>& B = R.Finish();
    if (int64_t(FBytes.size() + B.size()) + int64_t(HeaderSize) + 20 > MaxMetafileBytes)
      throw EInvalidGraphic("Metafile too large");
    FBytes.insert(FBytes.end(), B.begin(), B.end());
    ++FCount;
  }
  void AddU32(uint32_t Type, uint32_t V) {
    TRecord R(Type);
    R.U32(V);
    Add(R);
  }
  void AddPoint(uint32_t Type, int32_t X, int32_t Y) {
    TRecord R(Type);
    R.I32(X).I32(Y);
    Add(R);
  }
  // Bounds in device pixels (inclusive), the frame in hundredths of a millimetre, the reference
  // device in pixels and millimetres, the object table's size and the description.
  std::vector<uint8_t> Finish(const TRect& Bounds, const TRect& Frame, TSize DevicePx,
                              TSize DeviceMm, uint32_t Handles,
                              std::u16string_view Description = {}) {
    TRecord Eof(EOF_);
    Eof.U32(0).U32(16).U32(20);
    Add(Eof);
    const uint32_t DescBytes = uint32_t((Description.size() * 2 + 3) / 4 * 4);
    if (int64_t(FBytes.size()) + HeaderSize + DescBytes > MaxMetafileBytes)
      throw EInvalidGraphic("Metafile too large");
    TRecord H(HEADER);
    H.Rect(Bounds).Rect(Frame).U32(Signature).U32(Version);
    H.U32(uint32_t(HeaderSize + DescBytes + FBytes.size())).U32(FCount + 1);
    H.U32(Handles); // 16 bits, and the reserved word
    H.U32(uint32_t(Description.size())).U32(Description.empty() ? 0 : uint32_t(HeaderSize));
    H.U32(0); // no palette
    H.I32(DevicePx.cx).I32(DevicePx.cy).I32(DeviceMm.cx).I32(DeviceMm.cy);
    H.U32(0).U32(0).U32(0); // no pixel format, no OpenGL
    H.I32(DeviceMm.cx * 1000).I32(DeviceMm.cy * 1000);
    H.Raw(Description.data(), Description.size() * 2);
    std::vector<uint8_t> Bytes = std::move(H.Finish());
    Bytes.insert(Bytes.end(), FBytes.begin(), FBytes.end());
    FBytes.clear();
    FCount = 0;
    return Bytes;
  }

private:
  std::vector<uint8_t> FBytes;
  uint32_t FCount = 0;
};

// Page space to device space of a metafile: map mode, window and viewport.
struct TPageMapping {
  TMapMode MapMode = MM_TEXT;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt{1, 1}, ViewportExt{1, 1};

  TXForm Transform() const {
    double SX = 1, SY = 1;
    if (MapMode != MM_TEXT && WindowExt.cx != 0 && WindowExt.cy != 0) {
      SX = double(ViewportExt.cx) / WindowExt.cx;
      SY = double(ViewportExt.cy) / WindowExt.cy;
      if (MapMode == MM_ISOTROPIC) {
        // The smaller scale serves both axes; the signs stay.
        double M = std::min(std::abs(SX), std::abs(SY));
        SX = SX < 0 ? -M : M;
        SY = SY < 0 ? -M : M;
      }
    }
    TXForm X;
    X.eM11 = SX;
    X.eM22 = SY;
    X.eDx = ViewportOrg.X - WindowOrg.X * SX;
    X.eDy = ViewportOrg.Y - WindowOrg.Y * SY;
    return X;
  }
};

} // namespace emf
