/*
 * Builds the movie in a memory buffer and copies it to the stream as the last step. DoExport
 * writes the file header around the base class's export; BeginLayout sets the scale and opens the
 * one shape, the Exp methods add style changes and edges to it, and EndLayout closes, places and
 * shows it. Every write goes through FBitPtr, a position in bits, so bit fields and whole bytes
 * can follow each other and earlier fields can be patched by moving it back. Figures that arrive
 * while no shape is open are dropped.
 */
#include "export/CADtoSWF.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "model/DXFConv.h"
#include "platform/Deflate.h"
#include "platform/Exception.h"
#include "platform/Streams.h"

KV_EXPORT_CLASS_IMPL(TkvCADtoSWF)

namespace {

constexpr int64_t GrowStep = 512000;
constexpr int32_t TagShowFrame = 1;
constexpr int32_t TagPlaceObject = 4;
constexpr int32_t TagSetBackgroundColor = 9;
// DefineShape2: its style-change records may carry new style arrays.
constexpr int32_t TagDefineShape2 = 22;
// Two bytes of code and short length, then four bytes of real length.
constexpr int32_t LongHeaderBytes = 6;
constexpr double MovieSide = 65535;
// A straight edge stores its bit count less 2 in 4 bits.
constexpr int32_t MaxEdgeBits = 17;
// A pixel of the movie at its own size.
constexpr int32_t DotTwips = 20;

} // namespace

// ---- byte buffer ----

void TkvBytesList::SetSize(int64_t AValue) {
  AValue = std::max<int64_t>(AValue, 0);
  if (AValue > FCapacity) FCapacity = AValue;
  FData.resize(size_t(AValue), 0);
}

// FCapacity is the limit SetItem checks, not the vector's own capacity, and it never falls below
// the size.
void TkvBytesList::SetCapacity(int64_t AValue) {
  FCapacity = std::max(AValue, GetSize());
  // The room behind it grows by half at least: a step at a time, a large movie would be copied
  // again at every step.
  if (size_t(FCapacity) > FData.capacity())
    FData.reserve(std::max(size_t(FCapacity), FData.capacity() + FData.capacity() / 2));
}

uint8_t TkvBytesList::GetItem(int64_t AIndex) const {
  return AIndex >= 0 && AIndex < GetSize() ? FData[size_t(AIndex)] : 0;
}

void TkvBytesList::SetItem(int64_t AIndex, uint8_t AValue) {
  // One step is added at most: with a capacity of 512000, index 512000 raises it to 1024000, while
  // index 1024000 is still out of reach and throws.
  if (AIndex >= FCapacity) SetCapacity(FCapacity + GrowStep);
  if (AIndex < 0 || AIndex >= FCapacity) throw Exception("TkvBytesList: (Index > FCapacity)");
  if (AIndex >= GetSize()) FData.resize(size_t(AIndex) + 1, 0);
  FData[size_t(AIndex)] = AValue;
}

void TkvBytesList::WriteMemory(const void* APtr, int64_t AIndex, int64_t ACount) {
  if (AIndex < 0 || ACount < 0) throw Exception("TkvBytesList: (Index > FCapacity)");
  if (AIndex + ACount >= FCapacity) SetCapacity(std::max(FCapacity + GrowStep, AIndex + ACount));
  // The resize also shrinks: a write inside the buffer drops whatever lay past its end. A gap
  // before AIndex is filled with zeros.
  FData.resize(size_t(AIndex + ACount), 0);
  if (ACount) std::memcpy(FData.data() + AIndex, APtr, size_t(ACount));
}

// Both arguments are clamped, so a range past the end removes less: of 10 bytes, Cut(8, 5) removes
// 2.
void TkvBytesList::Cut(int64_t AIndex, int64_t ACount) {
  AIndex = std::clamp<int64_t>(AIndex, 0, GetSize());
  ACount = std::clamp<int64_t>(ACount, 0, GetSize() - AIndex);
  FData.erase(FData.begin() + AIndex, FData.begin() + AIndex + ACount);
}

void TkvBytesList::Clear() {
  std::fill(FData.begin(), FData.end(), 0);
}

void TkvBytesList::CompessFrom(int64_t AIndex) {
  AIndex = std::clamp<int64_t>(AIndex, 0, GetSize());
  // The result needs a buffer of its own, because the input is a view into FData, which is cut and
  // refilled below.
  std::vector<uint8_t> Z =
      ZlibCompress(std::span<const uint8_t>(FData.data() + AIndex, FData.size() - size_t(AIndex)));
  FData.resize(size_t(AIndex));
  FData.insert(FData.end(), Z.begin(), Z.end());
}

void TkvBytesList::CopyToStream(TStream& AStream) const {
  AStream.SetPosition(0);
  if (!FData.empty()) AStream.WriteBuffer(FData.data(), GetSize());
  // Cuts off the rest of a stream that was longer than the movie.
  AStream.SetSize(GetSize());
}

int32_t SwfSignedBits(int64_t AValue) {
  // Negating as unsigned keeps the lowest int64_t value from overflowing. For 5 the magnitude
  // takes 3 bits, so the result is 4.
  const uint64_t M = AValue < 0 ? uint64_t(0) - uint64_t(AValue) : uint64_t(AValue);
  return int32_t(std::bit_width(M)) + 1;
}

// ---- writer ----

TkvCADtoSWF::TkvCADtoSWF() {
  FBytesList.SetCapacity(GrowStep);
}

void TkvCADtoSWF::Init(TkvCADImage* ACADImage) {
  TkvSimpleExport::Init(ACADImage);
  // Init puts the version back to 7, so SetVersion has to be called after it.
  FVersion = 7;
  FLayer = 1;
}

void TkvCADtoSWF::GetExportRect(TRect& ARect) const {
  TkvSimpleExport::GetExportRect(ARect);
  ARect = {ARect.Left - 1, ARect.Top - 1, ARect.Right + 1, ARect.Bottom + 1};
  // A left of 0 became -1 and returns to 0; a left of 5 stays at 4.
  if (ARect.Left < 0) ++ARect.Left;
  if (ARect.Top < 0) ++ARect.Top;
}

// Writes the low ACount bits of the value, highest first; a negative value goes out in two's
// complement.
void TkvCADtoSWF::WriteBits(int64_t AValue, int32_t ACount) {
  if (ACount <= 0) return;
  // The list reaches the last byte the bits touch first; the bits then go in place.
  const int64_t Last = (FBitPtr + ACount - 1) >> 3;
  FBytesList.SetItem(Last, FBytesList.GetItem(Last));
  // Taken only after SetItem, which may move the buffer.
  uint8_t* Bytes = FBytesList.Data();
  for (int32_t I = ACount - 1; I >= 0; --I) {
    uint8_t& B = Bytes[FBitPtr >> 3];
    const uint8_t Mask = uint8_t(0x80 >> (FBitPtr & 7));
    // A bit is cleared as well as set, so writing over earlier bytes leaves nothing of them
    // behind.
    B = (uint64_t(AValue) >> I) & 1 ? uint8_t(B | Mask) : uint8_t(B & ~Mask);
    ++FBitPtr;
  }
}

void TkvCADtoSWF::AlignBits() {
  FBitPtr = (FBitPtr + 7) & ~int64_t(7);
}

// Starts on a byte boundary, padding an unfinished bit field. In little-endian order 0x0100 is
// written as 00 01.
void TkvCADtoSWF::WriteBytes(int64_t AValue, int32_t ACount) {
  AlignBits();
  for (int32_t I = 0; I < ACount; ++I) {
    const int32_t K = FByteOrder == boLittleEndian ? I : ACount - 1 - I;
    FBytesList.SetItem(FBitPtr >> 3, uint8_t(uint64_t(AValue) >> (8 * K)));
    FBitPtr += 8;
  }
}

// The code sits above a 6-bit length, where 63 means that a 4-byte length follows. Tag 9 with 3
// bytes gives 9 * 64 + 3 = 579, or 0x0243.
void TkvCADtoSWF::WriteTagHeader(int32_t ACode, int32_t ALength) {
  if (ALength <= 62) {
    WriteBytes(ACode * 64 + ALength, 2);
  } else {
    WriteBytes(ACode * 64 + 63, 2);
    WriteBytes(ALength, 4);
  }
}

// All four values share the width of the widest. For 0, 100, 0, 50 that is 8 bits, so 5 + 4 * 8 =
// 37 bits are written and padded to 5 bytes.
void TkvCADtoSWF::WriteRect(int32_t AXMin, int32_t AXMax, int32_t AYMin, int32_t AYMax) {
  AlignBits();
  int32_t N = 0;
  for (int32_t V : {AXMin, AXMax, AYMin, AYMax})
    N = std::max(N, SwfSignedBits(V));
  WriteBits(N, 5);
  for (int32_t V : {AXMin, AXMax, AYMin, AYMax})
    WriteBits(V, N);
  AlignBits();
}

void TkvCADtoSWF::WriteRGB(TColor AColor) {
  WriteBytes(GetRValue(AColor), 1);
  WriteBytes(GetGValue(AColor), 1);
  WriteBytes(GetBValue(AColor), 1);
}

void TkvCADtoSWF::DoExport(TStream& S) {
  TkvDXFConverter* Doc = GetConverter();
  const bool Crossover = Doc->GetIsCrossoverMatrix();
  Doc->SetIsCrossoverMatrix(false); // device Y downward, as in SWF
  // Puts the converter's setting back on every way out, an exception included.
  struct TBack {
    TkvDXFConverter* D;
    bool V;
    ~TBack() { D->SetIsCrossoverMatrix(V); }
  } Back{Doc, Crossover};
  FBytesList.SetSize(0);
  FBitPtr = 0;
  FInShape = false;
  const char* Signature = FVersion < 6 ? "FWS" : "CWS";
  for (int I = 0; I < 3; ++I)
    WriteBytes(Signature[I], 1);
  WriteBytes(uint8_t(FVersion), 1);
  const int64_t LengthAt = FBitPtr >> 3;
  // Room for the file length, which is known only when all tags are written.
  WriteBytes(0, 4);
  TkvSimpleExport::DoExport(S);
  WriteBytes(0, 2); // End
  const int64_t Length = FBytesList.GetSize();
  const int64_t Keep = FBitPtr;
  // Goes back to the length field and then returns. This must come before the compression, since
  // the field holds the uncompressed length.
  FBitPtr = LengthAt * 8;
  WriteBytes(Length, 4);
  FBitPtr = Keep;
  // The signature, version and length (3 + 1 + 4 bytes) stay readable. The condition has to agree
  // with the choice of signature above.
  if (FVersion > 5) FBytesList.CompessFrom(8);
  FBytesList.CopyToStream(S);
}

void TkvCADtoSWF::BeginLayout(int32_t AIndex) {
  if (AIndex != 0) return; // one frame: the first layout's
  // The scale is taken afresh at every save, from the rectangle at scale 1.
  SetXScale(1.0);
  TRect R;
  GetExportRect(R);
  const int32_t M = std::max(R.Right - R.Left, R.Bottom - R.Top);
  // An empty rectangle keeps scale 1, which avoids a division by zero. A longer side of 1000 gives
  // a scale of 65.535.
  if (M != 0 && M != int32_t(MovieSide)) SetXScale(MovieSide / M);
  GetExportRect(R);
  WriteRect(R.Left, R.Right, R.Top, R.Bottom);
  WriteBytes(0x0100, 2); // frame rate 1.0
  WriteBytes(1, 2);      // frame count
  WriteTagHeader(TagSetBackgroundColor, 3);
  WriteRGB(GetBackgroundColor());
  BeginShape();
}

void TkvCADtoSWF::EndLayout(int32_t AIndex) {
  // Later layouts never open a shape, so they end here without a second frame.
  if (!FInShape) return;
  EndShape();
  PlaceShape();
  WriteTagHeader(TagShowFrame, 0);
}

void TkvCADtoSWF::BeginShape() {
  FInShape = true;
  ++FID;
  // The tag starts on a byte boundary, so EndShape can turn this into a byte index.
  FBeginCurrentShapePtr = FBitPtr;
  WriteTagHeader(TagDefineShape2, 63); // long form; the length is written at the end
  WriteBytes(FID, 2);
  TRect R;
  GetExportRect(R);
  WriteRect(R.Left, R.Right, R.Top, R.Bottom);
  const TColor Bg = GetBackgroundColor();
  WriteBytes(1, 1); // fill styles: one solid
  WriteBytes(0, 1);
  WriteRGB(Bg);
  WriteBytes(1, 1); // line styles: one of width 0
  WriteBytes(0, 2);
  WriteRGB(Bg);
  // The widths of the style indexes in the records that follow; SetShapeStyle writes its indexes
  // with the same widths.
  WriteBits(FNumberOfFillStyleBits, 4);
  WriteBits(FNumberOfLineStyleBits, 4);
}

void TkvCADtoSWF::EndShape() {
  FInShape = false;
  // Six zero bits end the shape's records.
  WriteBits(0, 6);
  AlignBits();
  const int64_t Start = FBeginCurrentShapePtr >> 3;
  const int64_t L = (FBitPtr >> 3) - Start - LongHeaderBytes;
  // The header from BeginShape already says 63.
  if (L == 63) return;
  const int64_t Keep = FBitPtr;
  FBitPtr = FBeginCurrentShapePtr;
  WriteTagHeader(TagDefineShape2, int32_t(L));
  if (L < 63) {
    // A body under 63 bytes has just received a 2-byte header, so the 4 length bytes left over are
    // removed and the write position moves back by 32 bits.
    FBytesList.Cut(Start + 2, 4);
    FBitPtr = Keep - 32;
  } else {
    FBitPtr = Keep;
  }
}

void TkvCADtoSWF::PlaceShape() {
  // Two bytes of ID, two of depth and one of matrix, whose 7 bits are padded to 8.
  WriteTagHeader(TagPlaceObject, 5);
  WriteBytes(FID, 2);
  WriteBytes(FLayer, 2);
  WriteBits(0, 7); // identity matrix: no scale, no rotation, no translation
  AlignBits();
}

// Selects style 1 of arrays that hold only AColor, or fill 0 (no fill) for a line. The arrays are
// written whatever the flags say, so ALine or AFill must be true for the new-styles bit to match
// them.
void TkvCADtoSWF::SetShapeStyle(bool ALine, bool AFill, TColor AColor) {
  WriteBits(0, 1);              // style change
  WriteBits(ALine || AFill, 1); // new styles
  WriteBits(ALine, 1);          // line style
  WriteBits(0, 1);              // fill style 1
  WriteBits(1, 1);              // fill style 0
  WriteBits(0, 1);              // move to
  WriteBits(AFill, FNumberOfFillStyleBits);
  if (ALine) WriteBits(1, FNumberOfLineStyleBits);
  AlignBits();
  WriteBytes(1, 1);
  WriteBytes(0, 1);
  WriteRGB(AColor);
  WriteBytes(1, 1);
  WriteBytes(0, 2);
  WriteRGB(AColor);
  WriteBits(FNumberOfFillStyleBits, 4);
  WriteBits(FNumberOfLineStyleBits, 4);
}

void TkvCADtoSWF::MoveTo(int32_t X, int32_t Y) {
  WriteBits(1, 6); // a style change with only the move
  // The position is absolute, unlike an edge, which stores differences.
  const int32_t N = std::max(SwfSignedBits(X), SwfSignedBits(Y));
  WriteBits(N, 5);
  WriteBits(X, N);
  WriteBits(Y, N);
  FCurrentPosition = {X, Y};
}

void TkvCADtoSWF::LineTo(int32_t X, int32_t Y) {
  const int64_t DX = int64_t(X) - FCurrentPosition.X, DY = int64_t(Y) - FCurrentPosition.Y;
  if (DX == 0 && DY == 0) return;
  // At least 2, because the field below stores N - 2.
  const int32_t N = std::max({SwfSignedBits(DX), SwfSignedBits(DY), 2});
  if (N > MaxEdgeBits) {
    // Longer than an edge can hold: two halves.
    LineTo(int32_t(FCurrentPosition.X + DX / 2), int32_t(FCurrentPosition.Y + DY / 2));
    LineTo(X, Y);
    return;
  }
  WriteBits(1, 1); // edge
  WriteBits(1, 1); // straight
  WriteBits(N - 2, 4);
  const bool General = DX != 0 && DY != 0;
  WriteBits(General, 1);
  if (General) {
    WriteBits(DX, N);
    WriteBits(DY, N);
  } else {
    // An edge along an axis stores one difference, after a bit that tells vertical from
    // horizontal.
    WriteBits(DX == 0, 1);
    WriteBits(DX == 0 ? DY : DX, N);
  }
  FCurrentPosition = {X, Y};
}

void TkvCADtoSWF::AddFigure(const TPoint* Points, int32_t Count, bool AClosed) {
  if (Count <= 0) return;
  MoveTo(Points[0].X, Points[0].Y);
  for (int32_t I = 1; I < Count; ++I)
    LineTo(Points[I].X, Points[I].Y);
  // Writes nothing when the last point already equals the first.
  if (AClosed) LineTo(Points[0].X, Points[0].Y);
}

void TkvCADtoSWF::AddDot(const TPoint& P) {
  // An edge of no length is not written: an edge of a pixel at the movie's own size draws the
  // line's dot.
  MoveTo(P.X, P.Y);
  const TPoint E = DotEnd(P, DotTwips);
  LineTo(E.X, E.Y);
}

void TkvCADtoSWF::ExpPolyline(const TPoint* Points, int32_t Count) {
  if (!FInShape || Count <= 0) return;
  SetShapeStyle(true, false, GetPenColor());
  if (IsDotFigure(Points, Count)) return AddDot(Points[0]);
  AddFigure(Points, Count, false);
}

void TkvCADtoSWF::ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (!FInShape || Count <= 0) return;
  SetShapeStyle(true, false, GetPenColor());
  if (IsDotFigure(Points, FigurePointCount(Counts, Count))) return AddDot(Points[0]);
  for (int32_t I = 0; I < Count; Points += std::max(Counts[I], 0), ++I)
    AddFigure(Points, Counts[I], false);
}

void TkvCADtoSWF::ExpPolygon(const TPoint* Points, int32_t Count) {
  if (!FInShape || Count <= 0) return;
  SetShapeStyle(false, true, GetFillColor());
  AddFigure(Points, Count, true);
}

void TkvCADtoSWF::ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (!FInShape || Count <= 0) return;
  // One style change serves all contours, so they form a single fill.
  SetShapeStyle(false, true, GetFillColor());
  for (int32_t I = 0; I < Count; Points += std::max(Counts[I], 0), ++I)
    AddFigure(Points, Counts[I], true);
}

void TkvCADtoSWF::ExpFillRgn(const TRect* P, int32_t Count) {
  if (!FInShape || Count <= 0) return;
  // A fill of its own: with the style of whatever came before, a region after a polyline would
  // be outlined in the pen's colour and not filled.
  SetShapeStyle(false, true, GetFillColor());
  for (int32_t I = 0; I < Count; ++I) {
    MoveTo(P[I].Left, P[I].Top);
    LineTo(P[I].Left, P[I].Bottom);
    LineTo(P[I].Right, P[I].Bottom);
    LineTo(P[I].Right, P[I].Top);
    LineTo(P[I].Left, P[I].Top);
  }
}
