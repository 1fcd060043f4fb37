#pragma once
// A recording exporter: every hook it receives becomes a text line, and the drawing primitives
// are kept with the colours they came with, so that a test can draw them back into a canvas.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/CADExportSimple.h"
#include "platform/DC.h"
#include "platform/Region.h"
#include "render/CADImage.h"

struct TRecordedFigure {
  enum TKind { fkLines, fkFill, fkRects } Kind = fkLines;
  std::vector<TPoint> Points;
  std::vector<int32_t> Counts; // one per figure; rectangles come as two points each
  TColor Color = 0;
};

class TRecordingExport : public TkvSimpleExport {
  KV_EXPORT_CLASS(TRecordingExport)
public:
  std::vector<std::string> Lines;
  std::vector<TRecordedFigure> Figures;
  // Raised from the first primitive after this many, when not negative.
  int32_t ThrowAfter = -1;
  bool FlipY = false;
  // Primitives that arrived while the export adapter did not stand in for the glyph adapter.
  int WrongAdapter = 0;

  void BeginLayout(int32_t AIndex) override { Note("begin " + std::to_string(AIndex)); }
  void EndLayout(int32_t AIndex) override { Note("end " + std::to_string(AIndex)); }
  void PenColorChanged(TColor AColor) override { Note("pen " + Hex(AColor)); }
  void FillColorChanged(TColor AColor) override { Note("fill " + Hex(AColor)); }
  bool IsFlipY() const override { return FlipY; }

  void ExpPolyline(const TPoint* P, int32_t N) override {
    Primitive("polyline", P, N);
    AddFigure(TRecordedFigure::fkLines, P, &N, 1, GetPenColor());
  }
  void ExpPolygon(const TPoint* P, int32_t N) override {
    Primitive("polygon", P, N);
    AddFigure(TRecordedFigure::fkFill, P, &N, 1, GetFillColor());
  }
  void ExpPolyPolyline(const TPoint* P, const int32_t* C, int32_t N) override {
    Primitive("polypolyline", P, Total(C, N), N);
    AddFigure(TRecordedFigure::fkLines, P, C, N, GetPenColor());
  }
  void ExpPolyPolygon(const TPoint* P, const int32_t* C, int32_t N) override {
    Primitive("polypolygon", P, Total(C, N), N);
    AddFigure(TRecordedFigure::fkFill, P, C, N, GetFillColor());
  }
  void ExpFillRgn(const TRect* R, int32_t N) override {
    Note("fillrgn " + std::to_string(N));
    TRecordedFigure F{TRecordedFigure::fkRects, {}, {}, GetFillColor()};
    for (int32_t I = 0; I < N; ++I) {
      F.Points.push_back({R[I].Left, R[I].Top});
      F.Points.push_back({R[I].Right, R[I].Bottom});
    }
    Figures.push_back(std::move(F));
  }
  void ExpClipRgn(const TRect* R, int32_t N) override { Note("cliprgn " + std::to_string(N)); }
  void ExpImage(const TRect& R, TGraphic& AImage) override { Note("image"); }
  void ExpSaveDC() override { Note("savedc"); }
  void ExpRestoreDC() override { Note("restoredc"); }
  void ExpProgress() override {
    Note("tick");
    TkvSimpleExport::ExpProgress();
  }
  void ExpSetPenWidth(double W) override {
    Note("width " + std::to_string(W));
    TkvSimpleExport::ExpSetPenWidth(W);
  }
  void ExpSetFont(const TmvFont& F) override {
    Note("font");
    TkvSimpleExport::ExpSetFont(F);
  }
  void ExpCloseFigure() override { Note("closefigure"); }

  int Count(const std::string& APrefix) const {
    int N = 0;
    for (const std::string& L : Lines)
      N += L.compare(0, APrefix.size(), APrefix) == 0;
    return N;
  }

  // The figures drawn back: lines one pixel wide in their pen colour, fills in their fill colour.
  // AFlip mirrors rows (device Y growing upward): the exporter maps Y to the height less the
  // screen's Y.
  void DrawBack(TDC& C, bool AFlip) const {
    const int32_t H = C.GetHeight();
    for (const TRecordedFigure& F : Figures) {
      std::vector<TPoint> P = F.Points;
      if (AFlip)
        for (TPoint& Q : P)
          Q.Y = H - Q.Y;
      const TColor Color = Visible(F.Color);
      switch (F.Kind) {
      case TRecordedFigure::fkLines: {
        TPenSpec Pen;
        Pen.Color = Color;
        C.SetPen(Pen);
        size_t At = 0;
        for (int32_t N : F.Counts) {
          if (N == 2 && P[At].X == P[At + 1].X && P[At].Y == P[At + 1].Y)
            C.SetPixel(P[At].X, P[At].Y, Color);
          else
            C.Polyline(P.data() + At, size_t(N));
          At += size_t(N);
        }
        break;
      }
      case TRecordedFigure::fkFill: {
        TPenSpec Pen;
        Pen.Color = Color;
        C.SetPen(Pen);
        C.SetBrush(TBrushSpec::Solid(Color));
        // Outlines thinned to a point or two are drawn as what they are.
        std::vector<TPoint> Areas;
        std::vector<int32_t> AreaCounts;
        size_t At = 0;
        for (int32_t N : F.Counts) {
          if (N >= 3) {
            Areas.insert(Areas.end(), P.begin() + long(At), P.begin() + long(At + size_t(N)));
            AreaCounts.push_back(N);
          } else if (N == 2) {
            C.Polyline(P.data() + At, 2);
          } else if (N == 1) {
            C.SetPixel(P[At].X, P[At].Y, Color);
          }
          At += size_t(N);
        }
        if (!AreaCounts.empty()) C.PolyPolygon(Areas.data(), AreaCounts.data(), AreaCounts.size());
        break;
      }
      case TRecordedFigure::fkRects:
        for (size_t I = 0; I + 1 < P.size(); I += 2) {
          TRect R{std::min(P[I].X, P[I + 1].X), std::min(P[I].Y, P[I + 1].Y),
                  std::max(P[I].X, P[I + 1].X), std::max(P[I].Y, P[I + 1].Y)};
          C.FillRect(R, TBrushSpec::Solid(Color));
        }
        break;
      }
    }
  }

private:
  static std::string Hex(TColor C) {
    char B[16];
    std::snprintf(B, sizeof B, "%06X", unsigned(C));
    return B;
  }
  static int32_t Total(const int32_t* C, int32_t N) {
    int32_t T = 0;
    for (int32_t I = 0; I < N; ++I)
      T += C[I];
    return T;
  }
  // The colour a figure is seen in: "no colour yet" draws black.
  static TColor Visible(TColor C) { return C == ExportNoColor ? 0 : C & 0xFFFFFF; }
  void Note(const std::string& S) { Lines.push_back(S); }
  void Primitive(const char* AName, const TPoint* P, int32_t N, int32_t AFigures = 1) {
    if (ThrowAfter >= 0 && ThrowAfter-- == 0) throw EWriteError("writer failed");
    if (&GetGDIAdapter() != &GetExportAdapter()) ++WrongAdapter;
    std::string S = std::string(AName) + " " + std::to_string(AFigures) + "/" + std::to_string(N);
    if (N > 0) S += " " + std::to_string(P[0].X) + "," + std::to_string(P[0].Y);
    Note(S);
  }
  void AddFigure(TRecordedFigure::TKind AKind, const TPoint* P, const int32_t* C, int32_t N,
                 TColor AColor) {
    TRecordedFigure F{AKind, {}, {}, AColor};
    int32_t Total = 0;
    for (int32_t I = 0; I < N; ++I) {
      F.Counts.push_back(C[I]);
      Total += C[I];
    }
    F.Points.assign(P, P + Total);
    Figures.push_back(std::move(F));
  }
};
