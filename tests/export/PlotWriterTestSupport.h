#pragma once
// For the tests of the plot writers (CGM, HP-GL/2, SWF): an exporter whose layouts can be fed
// primitives by the test, drawings built in code, and readers of the written files made from the
// formats' own rules (not from the writers): a binary CGM element walker and an SWF tag and
// shape-record decoder, each able to draw what it found into a device context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/CADExportSimple.h"
#include "foundation/kvColors.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Line.h"
#include "platform/DC.h"
#include "platform/Deflate.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/cgm/CGMImage.h"
#include "render/CADImage.h"
#include "render/kvRenderInitialize.h"

namespace kvtest {

using TBytes = std::vector<uint8_t>;

// W with layouts whose content the test gives: Body runs between BeginLayout and EndLayout in
// place of the drawing walk (when it is set).
template <class W> class TFedExport : public W {
public:
  std::function<void(TFedExport&, int32_t)> Body;
  void ExportLayout(int32_t AIndex, TkvDXFLayout* ALayout) override {
    if (!Body) return W::ExportLayout(AIndex, ALayout);
    this->BeginLayout(AIndex);
    Body(*this, AIndex);
    this->EndLayout(AIndex);
  }
};

inline void AddLine(TkvDXFConverter* Doc, TkvDXFLayout* ALayout, const TFPoint& A, const TFPoint& B,
                    int32_t AIndexColor = 7) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(A);
  L->SetPoint1(B);
  TkvColorCAD C;
  MakeColorCAD(acIndexColor, uint32_t(AIndexColor), C);
  L->SetColorCAD(C);
  TkvDXFLine* Raw = AddChild(ALayout->GetPaperSpaceBlock(), std::move(L));
  Doc->Loads(Raw);
}

// A model of one 200 x 100 diagonal; with APaper a paper layout holding a short line as well.
inline std::unique_ptr<TkvCADImage> NewDiagonal(bool APaper = false) {
  kvRenderInitialize();
  auto P = NewCADImage<TkvCADImage>();
  TkvDXFConverter* Doc = P->GetConverter();
  AddLine(Doc, Doc->GetLayout(0), {0, 0, 0}, {200, 100, 0});
  if (APaper) {
    AddLine(Doc, Doc->GetLayout(1), {0, 0, 0}, {50, 50, 0});
  } else {
    TkvEntityPtr<TkvDXFLayout> Gone(Doc->GetLayout(1));
    Doc->DeleteLayout(Gone.get());
  }
  P->SetCurrentLayout(Doc->GetLayout(0));
  P->GetExtents();
  return P;
}

inline TBytes BytesOf(TMemoryStream& S) {
  const uint8_t* P = S.GetMemory();
  return TBytes(P, P + S.GetSize());
}

// ---- binary CGM (ISO/IEC 8632-3) ----

struct TCgmElement {
  int Class = 0, Id = 0;
  size_t Offset = 0;                // of the header word
  bool Long = false;                // written in the long form
  std::vector<uint16_t> Partitions; // length words of a long-form element
  TBytes Data;                      // the parameters, partitions joined, pad bytes left out
  int16_t I16(size_t At) const { return int16_t(Data[At] << 8 | Data[At + 1]); }
};

struct TCgmFile {
  std::vector<TCgmElement> Elements;
  bool EndsExactly = false; // the last element ends at the end of the data
  size_t Count(int AClass, int AId) const {
    size_t N = 0;
    for (const TCgmElement& E : Elements)
      N += E.Class == AClass && E.Id == AId;
    return N;
  }
};

inline TCgmFile WalkCgm(const TBytes& B) {
  TCgmFile F;
  size_t P = 0;
  const auto Word = [&](size_t At) { return uint16_t(B[At] << 8 | B[At + 1]); };
  while (P + 2 <= B.size()) {
    TCgmElement E;
    E.Offset = P;
    const uint16_t H = Word(P);
    P += 2;
    E.Class = H >> 12;
    E.Id = (H >> 5) & 0x7F;
    size_t Len = H & 31;
    if (Len == 31) {
      E.Long = true;
      bool More = true;
      while (More) {
        if (P + 2 > B.size()) return F;
        const uint16_t L = Word(P);
        P += 2;
        E.Partitions.push_back(L);
        More = (L & 0x8000) != 0;
        const size_t N = L & 0x7FFF;
        if (P + N > B.size()) return F;
        E.Data.insert(E.Data.end(), B.begin() + long(P), B.begin() + long(P + N));
        P += N + (N % 2);
      }
    } else {
      if (P + Len > B.size()) return F;
      E.Data.assign(B.begin() + long(P), B.begin() + long(P + Len));
      P += Len + (Len % 2);
    }
    F.Elements.push_back(std::move(E));
  }
  F.EndsExactly = P == B.size();
  return F;
}

// The polylines, polygons, polygon sets and rectangles of a walked CGM drawn into C, VDC scaled
// by AScale and Y turned downward: VDC Y grows upward from 0 to the top of the VDC extent.
inline void DrawCgm(const TCgmFile& F, TDC& C, double AScale) {
  TColor Line = 0, Fill = 0;
  double Top = C.GetHeight() / AScale;
  const auto Colour = [](const TCgmElement& E) {
    return TColor(RGB(E.Data[0], E.Data[1], E.Data[2]));
  };
  const auto Pt = [&](const TCgmElement& E, size_t At) {
    return TPoint{int32_t(std::lround(E.I16(At) * AScale)),
                  int32_t(std::lround((Top - E.I16(At + 2)) * AScale))};
  };
  for (const TCgmElement& E : F.Elements) {
    if (E.Class == 2 && E.Id == 6) Top = std::max(E.I16(2), E.I16(6));
    if (E.Class == 5 && E.Id == 4) Line = Colour(E);
    if (E.Class == 5 && E.Id == 23) Fill = Colour(E);
    if (E.Class == 4 && E.Id == 8) {
      // POLYGON SET: x, y and an edge flag per point; flags 2 and 3 close a part. The interior
      // is taken by the odd-even rule.
      std::vector<TPoint> P;
      std::vector<int32_t> Counts;
      int32_t Open = 0;
      for (size_t At = 0; At + 6 <= E.Data.size(); At += 6) {
        P.push_back(Pt(E, At));
        ++Open;
        if (E.I16(At + 4) & 2) {
          Counts.push_back(Open);
          Open = 0;
        }
      }
      if (Open > 0) Counts.push_back(Open);
      TPenSpec Pen;
      Pen.Color = Fill;
      C.SetPen(Pen);
      C.SetBrush(TBrushSpec::Solid(Fill));
      C.PolyPolygon(P.data(), Counts.data(), int32_t(Counts.size()));
      continue;
    }
    if (E.Class != 4 || (E.Id != 1 && E.Id != 7 && E.Id != 11)) continue;
    std::vector<TPoint> P;
    for (size_t At = 0; At + 4 <= E.Data.size(); At += 4)
      P.push_back(Pt(E, At));
    TPenSpec Pen;
    Pen.Color = E.Id == 1 ? Line : Fill;
    C.SetPen(Pen);
    if (E.Id == 1) {
      if (P.size() == 1 || (P.size() == 2 && P[0].X == P[1].X && P[0].Y == P[1].Y))
        C.SetPixel(P[0].X, P[0].Y, Pen.Color);
      else
        C.Polyline(P.data(), P.size());
    } else if (E.Id == 7) {
      C.SetBrush(TBrushSpec::Solid(Fill));
      if (P.size() >= 3)
        C.Polygon(P.data(), P.size());
      else if (!P.empty())
        C.Polyline(P.data(), P.size());
    } else if (P.size() == 2) {
      C.FillRect({std::min(P[0].X, P[1].X), std::min(P[0].Y, P[1].Y), std::max(P[0].X, P[1].X) + 1,
                  std::max(P[0].Y, P[1].Y) + 1},
                 TBrushSpec::Solid(Fill));
    }
  }
}

// ---- SWF ----

// Reads SWF bit fields (most significant bit first) and little-endian values.
class TSwfBits {
public:
  explicit TSwfBits(const TBytes& B, size_t AByte = 0) : FB(B), FBit(AByte * 8) {}
  uint32_t U(int N) {
    uint32_t V = 0;
    for (int I = 0; I < N; ++I, ++FBit) {
      const size_t Byte = FBit / 8;
      const int Bit = Byte < FB.size() ? (FB[Byte] >> (7 - FBit % 8)) & 1 : 0;
      V = V << 1 | uint32_t(Bit);
    }
    return V;
  }
  int32_t S(int N) {
    uint32_t V = U(N);
    if (N > 0 && N < 32 && (V >> (N - 1)) & 1) V |= ~uint32_t(0) << N;
    return int32_t(V);
  }
  void Align() { FBit = (FBit + 7) / 8 * 8; }
  uint32_t Bytes(int N) {
    Align();
    uint32_t V = 0;
    for (int I = 0; I < N; ++I)
      V |= U(8) << (8 * I);
    return V;
  }
  size_t BytePos() const { return FBit / 8; }
  void SeekByte(size_t A) { FBit = A * 8; }

private:
  const TBytes& FB;
  size_t FBit;
};

struct TSwfFigure {
  bool Fill = false;
  TColor Color = 0;
  int32_t Run = 0;            // figures of one style run fill one area together
  std::vector<TPoint> Points; // from its move on
};

struct TSwfTag {
  int Code = 0;
  size_t Length = 0;
  bool LongHeader = false;
  size_t Offset = 0; // of the data, in the uncompressed file
};

struct TSwfMovie {
  std::string Signature;
  int Version = 0;
  uint32_t FileLength = 0;
  TBytes Uncompressed;   // the whole file, the compressed part inflated
  int32_t Frame[4] = {}; // Xmin, Xmax, Ymin, Ymax
  std::vector<TSwfTag> Tags;
  std::vector<TSwfFigure> Figures; // of the DefineShape tags
  bool Good = false;               // read to the End tag, within the data
};

inline int32_t ReadSwfRect(TSwfBits& R, int32_t* A) {
  R.Align();
  const int N = int(R.U(5));
  for (int I = 0; I < 4; ++I)
    A[I] = R.S(N);
  R.Align();
  return N;
}

inline void ReadSwfStyles(TSwfBits& R, std::vector<TColor>& AFills, std::vector<TColor>& ALines) {
  const auto Count = [&] {
    uint32_t N = R.Bytes(1);
    if (N == 0xFF) N = R.Bytes(2);
    return N;
  };
  AFills.clear();
  ALines.clear();
  for (uint32_t I = Count(), K = 0; K < I; ++K) {
    const uint32_t Type = R.Bytes(1);
    EXPECT_EQ(Type, 0u) << "solid fills only";
    const uint32_t Rd = R.Bytes(1), G = R.Bytes(1), B = R.Bytes(1);
    AFills.push_back(RGB(uint8_t(Rd), uint8_t(G), uint8_t(B)));
  }
  for (uint32_t I = Count(), K = 0; K < I; ++K) {
    R.Bytes(2);
    const uint32_t Rd = R.Bytes(1), G = R.Bytes(1), B = R.Bytes(1);
    ALines.push_back(RGB(uint8_t(Rd), uint8_t(G), uint8_t(B)));
  }
}

// Shape records of a DefineShape or DefineShape2 tag's data from the shape id on.
inline void ReadSwfShape(TSwfBits& R, std::vector<TSwfFigure>& AOut) {
  R.Bytes(2); // id
  int32_t Bounds[4];
  ReadSwfRect(R, Bounds);
  std::vector<TColor> Fills, Lines;
  ReadSwfStyles(R, Fills, Lines);
  int FillBits = int(R.U(4)), LineBits = int(R.U(4));
  uint32_t Fill0 = 0, Line = 0;
  int32_t Run = AOut.empty() ? 0 : AOut.back().Run + 1;
  TPoint Pen{0, 0};
  TSwfFigure* Cur = nullptr;
  const auto Start = [&] {
    TSwfFigure F;
    F.Fill = Fill0 != 0;
    const std::vector<TColor>& T = F.Fill ? Fills : Lines;
    const uint32_t Index = F.Fill ? Fill0 : Line;
    F.Color = Index >= 1 && Index <= T.size() ? T[Index - 1] : 0;
    F.Run = Run;
    F.Points.push_back(Pen);
    AOut.push_back(std::move(F));
    Cur = &AOut.back();
  };
  for (;;) {
    if (R.U(1) == 0) {
      const uint32_t Flags = R.U(5);
      if (Flags == 0) { // end of shape
        R.Align();
        break;
      }
      if (Flags & 1) {
        const int N = int(R.U(5));
        Pen.X = R.S(N);
        Pen.Y = R.S(N);
      }
      if (Flags & 30) ++Run; // a new style: what follows fills an area of its own
      if (Flags & 2) Fill0 = R.U(FillBits);
      if (Flags & 4) R.U(FillBits);
      if (Flags & 8) Line = R.U(LineBits);
      if (Flags & 16) {
        ReadSwfStyles(R, Fills, Lines);
        FillBits = int(R.U(4));
        LineBits = int(R.U(4));
      }
      Cur = nullptr;
      continue;
    }
    if (R.U(1) == 0) {
      ADD_FAILURE() << "curved edge";
      return;
    }
    const int N = int(R.U(4)) + 2;
    int32_t DX = 0, DY = 0;
    if (R.U(1)) {
      DX = R.S(N);
      DY = R.S(N);
    } else if (R.U(1)) {
      DY = R.S(N);
    } else {
      DX = R.S(N);
    }
    if (!Cur) Start();
    Pen.X += DX;
    Pen.Y += DY;
    Cur->Points.push_back(Pen);
  }
}

inline TSwfMovie ReadSwf(const TBytes& AFile) {
  TSwfMovie M;
  if (AFile.size() < 8) return M;
  M.Signature.assign(AFile.begin(), AFile.begin() + 3);
  M.Version = AFile[3];
  M.FileLength = uint32_t(AFile[4] | AFile[5] << 8 | AFile[6] << 16 | uint32_t(AFile[7]) << 24);
  M.Uncompressed.assign(AFile.begin(), AFile.begin() + 8);
  if (M.Signature == "CWS") {
    // zlib: a two-byte header, raw deflate, the Adler sum.
    if (AFile.size() < 10) return M;
    TMemoryStream Out;
    InflateRaw(std::span<const uint8_t>(AFile.data() + 10, AFile.size() - 10), int64_t(1) << 28,
               Out);
    const TBytes Rest = BytesOf(Out);
    M.Uncompressed.insert(M.Uncompressed.end(), Rest.begin(), Rest.end());
  } else {
    M.Uncompressed.insert(M.Uncompressed.end(), AFile.begin() + 8, AFile.end());
  }
  TSwfBits R(M.Uncompressed, 8);
  ReadSwfRect(R, M.Frame);
  R.Bytes(2); // frame rate
  R.Bytes(2); // frame count
  while (R.BytePos() + 2 <= M.Uncompressed.size()) {
    TSwfTag T;
    const uint32_t H = R.Bytes(2);
    T.Code = int(H >> 6);
    T.Length = H & 63;
    if (T.Length == 63) {
      T.LongHeader = true;
      T.Length = R.Bytes(4);
    }
    T.Offset = R.BytePos();
    if (T.Offset + T.Length > M.Uncompressed.size()) return M;
    M.Tags.push_back(T);
    if (T.Code == 0) {
      M.Good = T.Offset == M.Uncompressed.size();
      return M;
    }
    if (T.Code == 2 || T.Code == 22) {
      TSwfBits S(M.Uncompressed, T.Offset);
      ReadSwfShape(S, M.Figures);
      EXPECT_EQ(S.BytePos(), T.Offset + T.Length) << "shape records end with the tag";
    }
    R.SeekByte(T.Offset + T.Length);
  }
  return M;
}

// The figures of a movie drawn into C, twips scaled by AScale (device Y downward as in SWF).
// The filled figures of one style run are one area, filled by the odd-even rule (edges with a
// fill on one side only): the holes of a glyph stay open.
inline void DrawSwf(const TSwfMovie& M, TDC& C, double AScale) {
  const auto Device = [&](const TPoint& Q) {
    return TPoint{int32_t(std::lround(Q.X * AScale)), int32_t(std::lround(Q.Y * AScale))};
  };
  for (size_t I = 0; I < M.Figures.size();) {
    const TSwfFigure& F = M.Figures[I];
    TPenSpec Pen;
    Pen.Color = F.Color;
    C.SetPen(Pen);
    if (!F.Fill) {
      std::vector<TPoint> P;
      for (const TPoint& Q : F.Points)
        P.push_back(Device(Q));
      if (P.size() >= 2) C.Polyline(P.data(), P.size());
      ++I;
      continue;
    }
    std::vector<TPoint> P;
    std::vector<int32_t> Counts;
    for (; I < M.Figures.size() && M.Figures[I].Fill && M.Figures[I].Run == F.Run; ++I) {
      for (const TPoint& Q : M.Figures[I].Points)
        P.push_back(Device(Q));
      Counts.push_back(int32_t(M.Figures[I].Points.size()));
    }
    C.SetBrush(TBrushSpec::Solid(F.Color));
    C.PolyPolygon(P.data(), Counts.data(), int32_t(Counts.size()));
  }
}

// A writer of the picture's model space, ASide pixels wide, line weights off.
template <class W> std::unique_ptr<W> ModelWriter(TkvCADImage* P, int32_t ASide) {
  auto E = NewExport<W>(P);
  E->SetLayoutExportMode(lemModel);
  E->SetIsShowLineWeight(false);
  E->SetXSize(ASide);
  return E;
}

// A corpus DXF drawing as the corpus writer tests save it: its model space current, line weights
// off; a broken file keeps what was read.
inline std::unique_ptr<TkvCADImage> OpenModelDrawing(const std::filesystem::path& AFile) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  P->SetCurrentLayout(P->GetConverter()->GetLayout(0));
  P->SetIsShowLineWeight(false);
  return P;
}

// A saved file opened again by our reader of its format.
template <class P> std::unique_ptr<P> Reopen(const TBytes& B) {
  auto R = NewCADImage<P>();
  TMemoryStream S(B);
  R->LoadFromStream(S);
  return R;
}

// A white picture of the frame's size, drawn without smoothing.
inline std::unique_ptr<TDC> FramePicture(const TRect& AFrame) {
  auto C = std::make_unique<TDC>(AFrame.Right, AFrame.Bottom);
  C->SetAntialias(false);
  return C;
}

// A fixture drawing as the writer tests compare it: its model space, black on white.
inline std::unique_ptr<TkvCADImage> OpenBlackOnWhite(const std::filesystem::path& AFile) {
  auto P = OpenModelDrawing(AFile);
  P->SetBackgroundColor(0xFFFFFF);
  P->SetDefaultColor(0);
  return P;
}

// A saved CGM file read back by our reader and drawn in AFrame without its border.
inline std::unique_ptr<TDC> CgmDrawnBack(const TBytes& ABytes, const TRect& AFrame) {
  auto Back = Reopen<TkvCGMImage>(ABytes);
  EXPECT_FALSE(Back->GetError()) << Back->GetErrorMessage();
  Back->SetIsWithoutBorder(true);
  auto Drawn = FramePicture(AFrame);
  Back->Draw(*Drawn, AFrame);
  return Drawn;
}

inline void WriteTestFile(const std::filesystem::path& AFile, const TBytes& ABytes) {
  std::ofstream(AFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
}

inline TBytes SavedExport(TkvCADExport& E) {
  TMemoryStream S;
  E.SaveToStream(S);
  return BytesOf(S);
}

} // namespace kvtest
