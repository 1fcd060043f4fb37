#include "export/CADtoCGM.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fonts/kvBitmapAdapter.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

KV_EXPORT_CLASS_IMPL(TkvCADtoCGM)

// The element buffer: 16-bit words, most significant byte first. It keeps its memory between
// element groups.
class TkvCgmWords {
public:
  void AddWord(uint16_t V) {
    FBytes.push_back(uint8_t(V >> 8));
    FBytes.push_back(uint8_t(V));
  }
  void AddLongWord(uint32_t V) {
    AddWord(uint16_t(V >> 16));
    AddWord(uint16_t(V));
  }
  // Bytes padded with 0 to an even count.
  void AddBytes(const uint8_t* P, size_t N) {
    FBytes.insert(FBytes.end(), P, P + N);
    if (N % 2) FBytes.push_back(0);
  }
  void AddByte(uint8_t B) { FBytes.push_back(B); }
  size_t Length() const { return FBytes.size(); }
  void FastClear() { FBytes.clear(); }
  void SaveToStream(TStream& S) const {
    if (!FBytes.empty()) S.WriteBuffer(FBytes.data(), int64_t(FBytes.size()));
  }

private:
  std::vector<uint8_t> FBytes;
};

namespace {

// Header words: class in bits 15..12, id in 11..5, the parameter length in 4..0 (31: long form).
constexpr uint16_t Header(int AClass, int AId, int ALength) {
  return uint16_t((AClass << 12) | (AId << 5) | ALength);
}
constexpr uint16_t hBeginMetafile = Header(0, 1, 1);
constexpr uint16_t hEndMetafile = Header(0, 2, 0);
constexpr uint16_t hBeginPicture = Header(0, 3, 0);
constexpr uint16_t hBeginPictureBody = Header(0, 4, 0);
constexpr uint16_t hEndPicture = Header(0, 5, 0);
constexpr uint16_t hMetafileVersion = Header(1, 1, 2);
constexpr uint16_t hMetafileDescription = Header(1, 2, 31);
constexpr uint16_t hVDCType = Header(1, 3, 2);
constexpr uint16_t hColourSelectionMode = Header(2, 2, 2);
constexpr uint16_t hVDCExtent = Header(2, 6, 8);
constexpr uint16_t hBackgroundColour = Header(2, 7, 3);
constexpr uint16_t hPolyline = Header(4, 1, 31);
constexpr uint16_t hPolygon = Header(4, 7, 31);
constexpr uint16_t hPolygonSet = Header(4, 8, 31);
constexpr uint16_t hCellArray = Header(4, 9, 31);
constexpr uint16_t hRectangle = Header(4, 11, 8);
constexpr uint16_t hLineType = Header(5, 2, 2);
constexpr uint16_t hLineColour = Header(5, 4, 3);
constexpr uint16_t hInteriorStyle = Header(5, 22, 2);
constexpr uint16_t hFillColour = Header(5, 23, 3);
constexpr uint16_t hEdgeColour = Header(5, 29, 3);
constexpr uint16_t hEdgeVisibility = Header(5, 30, 2);
constexpr uint16_t hColourTable = Header(5, 34, 31);

// A partition holds at most this many bytes (8176 points); bit 15 of its length word says that
// another follows.
constexpr int32_t PartitionBytes = 32704;
// A polygon set's point is x, y and its edge flag; its partitions hold whole points.
constexpr int32_t SetPointBytes = 6;
constexpr int32_t SetPartitionBytes = PartitionBytes / SetPointBytes * SetPointBytes;
// Edge flags: an invisible edge to the next point; the last point of a part, closing it.
constexpr uint16_t EdgeInvisible = 0;
constexpr uint16_t EdgeCloseInvisible = 2;
constexpr uint16_t MorePartitions = 0x8000;
constexpr int32_t CellArrayParameterBytes = 20;
constexpr double VDCSide = 16352;
constexpr uint8_t RowPad = 0xF1;

// VDC and integers are signed 16 bits.
uint16_t Int16(int32_t V) {
  return uint16_t(int16_t(std::clamp<int32_t>(V, -32768, 32767)));
}

void AddPoint(TkvCgmWords& B, const TPoint& P) {
  B.AddWord(Int16(P.X));
  B.AddWord(Int16(P.Y));
}

// A direct colour: red, green, blue and the pad byte.
void AddColour(TkvCgmWords& B, TColor C) {
  B.AddLongWord(uint32_t(GetRValue(C)) << 24 | uint32_t(GetGValue(C)) << 16 |
                uint32_t(GetBValue(C)) << 8);
}

// Partition length words of a long-form element of ATotal parameter bytes, the first partition
// already holding AFirst of them: calls AEmit(offset, count) for each partition's data after its
// length word. A partition holds at most AMax bytes.
template <class F>
void Partitions(int64_t ATotal, TkvCgmWords& B, F AEmit, int64_t AMax = PartitionBytes) {
  int64_t At = 0;
  do {
    const int64_t N = std::min<int64_t>(ATotal - At, AMax);
    const bool More = At + N < ATotal;
    B.AddWord(uint16_t(N | (More ? MorePartitions : 0)));
    AEmit(At, N);
    At += N;
  } while (At < ATotal);
}

} // namespace

TkvCADtoCGM::TkvCADtoCGM() : FBuffer(std::make_unique<TkvCgmWords>()) {}

TkvCADtoCGM::~TkvCADtoCGM() = default;

void TkvCADtoCGM::Init(TkvCADImage* ACADImage) {
  TkvSimpleExport::Init(ACADImage);
  FVersion = "1.0";
  SetTTFMode(ttfPolyPolyline);
  OldColourSelectionMode = 3;
}

void TkvCADtoCGM::FlushBuffer() {
  if (FStream) FBuffer->SaveToStream(*FStream);
  FBuffer->FastClear();
}

void TkvCADtoCGM::SetColourSelectionMode(uint16_t AMode) {
  if (AMode == OldColourSelectionMode) return;
  FBuffer->AddWord(hColourSelectionMode);
  FBuffer->AddWord(AMode);
  OldColourSelectionMode = AMode;
}

void TkvCADtoCGM::DoExport(TStream& S) {
  // Every save starts afresh: a second save writes its first mode element and scales anew.
  OldColourSelectionMode = 3;
  SetXScale(1.0);
  FIsModel = false;
  FBuffer->FastClear();
  FStream = &S;
  try {
    TkvCgmWords& B = *FBuffer;
    B.AddWord(hBeginMetafile);
    B.AddWord(0); // empty identifier and its pad
    B.AddWord(hMetafileVersion);
    B.AddWord(1);
    B.AddWord(hMetafileDescription);
    static constexpr uint8_t Description[] = {8, 'C', 'A', 'D', 't', 'o', 'C', 'G', 'M'};
    B.AddWord(uint16_t(sizeof Description));
    B.AddBytes(Description, sizeof Description);
    B.AddWord(hVDCType);
    B.AddWord(0); // integer
    B.AddWord(hBeginPicture);
    SetColourSelectionMode(1);
    B.AddWord(hBackgroundColour);
    AddColour(B, GetBackgroundColor());
    FlushBuffer();
    try {
      TkvSimpleExport::DoExport(S);
    } catch (...) {
      FBuffer->FastClear();
      FBuffer->AddWord(hEndMetafile);
      FlushBuffer();
      throw;
    }
    FBuffer->AddWord(hEndMetafile);
    FlushBuffer();
  } catch (...) {
    FStream = nullptr;
    FBuffer->FastClear();
    throw;
  }
  FStream = nullptr;
  FBuffer->FastClear();
}

void TkvCADtoCGM::BeginLayout(int32_t AIndex) {
  if (AIndex != 0) return; // the file holds one picture: the first layout's
  FIsModel = true;
  // The longer side spans VDCSide units; taken from the unrounded rectangle, so that a drawing
  // smaller than a unit is scaled up as well.
  TFRect S;
  GetSourceRect(S);
  const double M = std::max(S.Right - S.Left, std::abs(S.Top - S.Bottom));
  if (M > 0) SetXScale(VDCSide / (GetXSize() > 0 ? double(GetXSize()) : M));
  TRect R;
  GetExportRect(R);
  TkvCgmWords& B = *FBuffer;
  B.AddWord(hVDCExtent);
  for (int32_t V : {R.Left, R.Top, R.Right, R.Bottom})
    B.AddWord(Int16(V));
  B.AddWord(hBeginPictureBody);
  FlushBuffer();
}

void TkvCADtoCGM::EndLayout(int32_t AIndex) {
  if (!FIsModel) return;
  FIsModel = false;
  FBuffer->AddWord(hEndPicture);
  FlushBuffer();
}

void TkvCADtoCGM::WritePoints(uint16_t AHeader, const TPoint* Points, int32_t Count) {
  TkvCgmWords& B = *FBuffer;
  B.AddWord(AHeader);
  Partitions(int64_t(Count) * 4, B, [&](int64_t At, int64_t N) {
    for (int64_t I = At / 4; I < (At + N) / 4; ++I)
      AddPoint(B, Points[I]);
  });
}

void TkvCADtoCGM::WriteLineAttributes() {
  TkvCgmWords& B = *FBuffer;
  B.AddWord(hLineType);
  B.AddWord(1); // solid
  B.AddWord(hLineColour);
  AddColour(B, FLineColor);
}

void TkvCADtoCGM::WriteFillAttributes() {
  TkvCgmWords& B = *FBuffer;
  B.AddWord(hFillColour);
  AddColour(B, FFillColor);
  B.AddWord(hInteriorStyle);
  B.AddWord(FHasFill ? 1 : 0);
  B.AddWord(hEdgeVisibility);
  B.AddWord(FHasLine ? 1 : 0);
  B.AddWord(hEdgeColour);
  AddColour(B, FLineColor);
}

void TkvCADtoCGM::WritePolyline(const TPoint* Points, int32_t Count) {
  if (Count <= 0) return;
  FHasLine = true;
  FHasFill = false;
  FLineColor = GetPenColor();
  WriteLineAttributes();
  WritePoints(hPolyline, Points, Count);
  FlushBuffer();
}

void TkvCADtoCGM::WriteDot(const TPoint& P) {
  // A polyline of no length draws nothing in some readers: one VDC unit draws the line's dot.
  const TPoint Q[2] = {P, DotEnd(P, 1)};
  WritePolyline(Q, 2);
}

void TkvCADtoCGM::ExpPolyline(const TPoint* Points, int32_t Count) {
  if (!FIsModel) return;
  if (IsDotFigure(Points, Count)) return WriteDot(Points[0]);
  WritePolyline(Points, Count);
}

void TkvCADtoCGM::ExpPolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (!FIsModel) return;
  FFillColor = GetPenColor();
  if (IsDotFigure(Points, FigurePointCount(Counts, Count))) return WriteDot(Points[0]);
  for (int32_t I = 0; I < Count; Points += std::max(Counts[I], 0), ++I)
    WritePolyline(Points, Counts[I]);
}

void TkvCADtoCGM::ExpPolygon(const TPoint* Points, int32_t Count) {
  if (!FIsModel || Count <= 0) return;
  FHasFill = true;
  FHasLine = false;
  FFillColor = FLineColor = GetFillColor();
  WriteFillAttributes();
  WritePoints(hPolygon, Points, Count);
  FlushBuffer();
}

void TkvCADtoCGM::ExpPolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (!FIsModel) return;
  int32_t Parts = 0;
  int64_t Total = 0;
  for (int32_t I = 0; I < Count; ++I)
    if (Counts[I] > 0) {
      ++Parts;
      Total += Counts[I];
    }
  if (Parts <= 1) {
    for (int32_t I = 0; I < Count; Points += std::max(Counts[I], 0), ++I)
      ExpPolygon(Points, Counts[I]);
    return;
  }
  // One POLYGON SET: its interior is taken by the odd-even rule, so that the holes of a glyph
  // or a hatch stay open.
  FHasFill = true;
  FHasLine = false;
  FFillColor = FLineColor = GetFillColor();
  WriteFillAttributes();
  FSetFlags.clear();
  FSetFlags.reserve(size_t(Total));
  for (int32_t I = 0; I < Count; ++I)
    for (int32_t K = 0; K < Counts[I]; ++K)
      FSetFlags.push_back(K + 1 == Counts[I] ? EdgeCloseInvisible : EdgeInvisible);
  TkvCgmWords& B = *FBuffer;
  B.AddWord(hPolygonSet);
  Partitions(
      Total * SetPointBytes, B,
      [&](int64_t At, int64_t N) {
        for (int64_t I = At / SetPointBytes; I < (At + N) / SetPointBytes; ++I) {
          AddPoint(B, Points[I]);
          B.AddWord(FSetFlags[size_t(I)]);
        }
      },
      SetPartitionBytes);
  FlushBuffer();
}

void TkvCADtoCGM::ExpFillRgn(const TRect* P, int32_t Count) {
  if (!FIsModel) return;
  FHasFill = true;
  FHasLine = false;
  FFillColor = FLineColor = GetFillColor();
  for (int32_t I = 0; I < Count; ++I) {
    WriteFillAttributes();
    FBuffer->AddWord(hRectangle);
    for (int32_t V : {P[I].Left, P[I].Top, P[I].Right, P[I].Bottom})
      FBuffer->AddWord(Int16(V));
    FlushBuffer();
  }
}

void TkvCADtoCGM::ExpImage(const TRect& R, TGraphic& AImage) {
  ExpImageUV({R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}, AImage);
}

void TkvCADtoCGM::ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                             const TPoint& APoint4, TGraphic& AImage) {
  if (!FIsModel) return;
  const int32_t W = AImage.GetWidth(), H = AImage.GetHeight();
  // Cell counts are 16-bit integers.
  if (W <= 5 || H <= 5 || W > 32767 || H > 32767 || IsTooBig(AImage)) return;
  TkvBMAdapter Adapter;
  Adapter.Assign(AImage);
  const TPixelFormat Format = Adapter.GetPixelFormat();
  const int Bits = PixelFormatBits(Format);
  if (Bits == 0) return; // device-dependent and custom formats
  const bool Indexed = Bits <= 8;

  // Cell data, top row first, every row on a word boundary. Direct pixels of 15, 16 and 32 bits
  // go through a 24-bit copy.
  std::vector<uint8_t> Cells;
  TBitmap Direct;
  const TBitmap* Rows = &Adapter.GetBitmap();
  if (!Indexed) {
    Direct.Assign(Adapter.GetBitmap());
    Direct.SetPixelFormat(pf24bit);
    Rows = &Direct;
  }
  const size_t RowBytes = Indexed ? (size_t(W) * size_t(Bits) + 7) / 8 : size_t(W) * 3;
  Cells.reserve((RowBytes + 1) * size_t(H));
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* Row = Rows->GetScanLine(Y);
    if (Indexed) {
      Cells.insert(Cells.end(), Row, Row + RowBytes);
    } else {
      for (int32_t X = 0; X < W; ++X) {
        const uint8_t* Px = Row + 3 * X; // blue, green, red
        Cells.insert(Cells.end(), {Px[2], Px[1], Px[0]});
      }
    }
    if (RowBytes % 2) Cells.push_back(RowPad);
  }

  TkvCgmWords& B = *FBuffer;
  if (Indexed) {
    SetColourSelectionMode(0);
    const std::vector<TRGBQuad>& Table = Rows->GetColorTable();
    const size_t N = std::min(Table.size(), size_t(1) << Bits);
    if (N > 0) {
      // Long form with its true length: start index, then red, green, blue of each entry.
      std::vector<uint8_t> P{0};
      for (size_t I = 0; I < N; ++I)
        P.insert(P.end(), {Table[I].rgbRed, Table[I].rgbGreen, Table[I].rgbBlue});
      B.AddWord(hColourTable);
      B.AddWord(uint16_t(P.size()));
      B.AddBytes(P.data(), P.size());
    }
  } else {
    SetColourSelectionMode(1);
  }
  B.AddWord(hCellArray);
  const int64_t Total = int64_t(Cells.size()) + CellArrayParameterBytes;
  Partitions(Total, B, [&](int64_t At, int64_t N) {
    int64_t From = At - CellArrayParameterBytes;
    if (At == 0) {
      // P: the first cell's corner, Q: the last cell's, R: the end of the first row.
      AddPoint(B, APoint4);
      AddPoint(B, APoint2);
      AddPoint(B, APoint3);
      B.AddWord(uint16_t(W));
      B.AddWord(uint16_t(H));
      B.AddWord(uint16_t(Indexed ? Bits : 8)); // local colour precision
      B.AddWord(1);                            // packed list
      From = 0;
      N -= CellArrayParameterBytes;
    }
    B.AddBytes(Cells.data() + From, size_t(N));
  });
  SetColourSelectionMode(1);
  FlushBuffer();
}
