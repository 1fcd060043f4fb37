#pragma once
// Helpers of the plot-file tests: pictures loaded from bytes, a reader run on a bare document,
// a text summary of what a document holds, and the entities of a page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/BasePolyline.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/PolyPolygon.h"
#include "platform/Streams.h"
#include "readers/plot/hpgl/HPGLImage.h"
#include "readers/plot/hpgl/HPGLReader.h"

namespace kvplot {

// The bytes of a fixture under tests/data/readers/plot.
inline std::string FixtureBytes(const std::string& AName) {
  std::ifstream In(std::filesystem::path(KV_TEST_DATA_DIR) / "readers" / "plot" / AName,
                   std::ios::binary);
  EXPECT_TRUE(In.good()) << AName;
  return std::string(std::istreambuf_iterator<char>(In), {});
}

inline std::unique_ptr<TkvHPGLImage> LoadPlot(const std::string& ABytes) {
  auto P = NewCADImage<TkvHPGLImage>();
  TMemoryStream S(std::vector<uint8_t>(ABytes.begin(), ABytes.end()));
  P->LoadFromStream(S);
  return P;
}

// A reader run over the bytes into a fresh plot document, kept for looking at its state.
struct TReaderRun {
  TkvHPGLConverter* Doc = TkvDXFConverter::CreateFromFile<TkvHPGLConverter>("");
  TMemoryStream Stream;
  std::unique_ptr<TkvHPGLReader> Reader;

  // ASetUp runs on the reader and its document before it reads.
  explicit TReaderRun(const std::string& ABytes,
                      const std::function<void(TkvHPGLReader&, TkvHPGLConverter&)>& ASetUp = {})
      : Stream(std::vector<uint8_t>(ABytes.begin(), ABytes.end())) {
    Reader = std::make_unique<TkvHPGLReader>(Doc, &Stream);
    if (ASetUp) ASetUp(*Reader, *Doc);
    try {
      Reader->ReadFile();
    } catch (...) {
      // A hook that ends the read by throwing leaves nothing behind.
      Reader.reset();
      Doc->Release();
      throw;
    }
  }
  ~TReaderRun() {
    Reader.reset();
    Doc->Release();
  }
  TReaderRun(const TReaderRun&) = delete;
  TReaderRun& operator=(const TReaderRun&) = delete;

  // The entities of page AIndex (1 = Page01); empty when there is no such page.
  std::vector<TkvDXFEntity*> Page(int32_t AIndex = 1) const {
    std::vector<TkvDXFEntity*> R;
    if (TkvDXFLayout* L = Doc->GetLayout(AIndex))
      for (int32_t I = 0; I < L->GetCount(); ++I)
        R.push_back(L->GetEntity(I));
    return R;
  }
};

// The encoded-polyline form of one number: base 64 (threshold 191) or base 32 (threshold 95).
inline std::string EncodePE(int64_t AValue, bool ABase32 = false) {
  uint64_t N = AValue < 0 ? uint64_t(-AValue) * 2 + 1 : uint64_t(AValue) * 2;
  const int Bits = ABase32 ? 5 : 6;
  const uint64_t Mask = (1u << Bits) - 1;
  std::string S;
  while (N > Mask) {
    S.push_back(char(63 + (N & Mask)));
    N >>= Bits;
  }
  S.push_back(char((ABase32 ? 95 : 191) + N));
  return S;
}
inline std::string EncodePair(int64_t AX, int64_t AY, bool ABase32 = false) {
  return EncodePE(AX, ABase32) + EncodePE(AY, ABase32);
}

// The points of a flat set, segment by segment.
inline std::vector<std::vector<TFPoint>> Segments(const TkvFlatEntity& AFlat) {
  std::vector<std::vector<TFPoint>> R;
  int32_t S = 0;
  for (int32_t C : AFlat.GetCounts()) {
    std::vector<TFPoint> Seg;
    for (int32_t I = S; I < S + C && I < AFlat.PCount(); ++I)
      Seg.push_back(AFlat.GetXY(I));
    R.push_back(std::move(Seg));
    S += C;
  }
  return R;
}

// Every segment of the flat polyline sets of a page, in order.
inline std::vector<std::vector<TFPoint>> PageSegments(const std::vector<TkvDXFEntity*>& APage) {
  std::vector<std::vector<TFPoint>> R;
  for (TkvDXFEntity* E : APage)
    if (auto* F = dynamic_cast<TkvFlatPoly*>(E))
      for (auto& S : Segments(*F))
        R.push_back(std::move(S));
  return R;
}

// The entities of a page that are of class T.
template <class T> std::vector<T*> OfClass(const std::vector<TkvDXFEntity*>& APage) {
  std::vector<T*> R;
  for (TkvDXFEntity* E : APage)
    if (auto* X = dynamic_cast<T*>(E)) R.push_back(X);
  return R;
}

// What a document holds, as text: layouts with their entities (kind, layer, colour, point count
// and the points rounded to 1e-4), then the layers.
inline std::string Summary(TkvDXFConverter* ADoc) {
  std::ostringstream S;
  S.precision(10);
  for (int32_t L = 0; L < ADoc->GetLayoutsCount(); ++L) {
    TkvDXFLayout* Layout = ADoc->GetLayout(L);
    S << "layout " << Layout->GetName() << "\n";
    for (int32_t I = 0; I < Layout->GetCount(); ++I) {
      TkvDXFEntity* E = Layout->GetEntity(I);
      const TkvColorCAD C = E->GetColorCAD();
      S << "  " << EntityClassName(E)
        << " layer=" << (E->GetLayer() ? E->GetLayer()->GetName() : "")
        << " color=" << int(C.Active) << ":" << C.Color;
      auto Round = [](double V) { return std::nearbyint(V * 1e4) / 1e4; };
      if (auto* F = dynamic_cast<TkvFlatEntity*>(E)) {
        S << " counts=" << F->GetCounts().GetCount() << " points=";
        for (int32_t K = 0; K < F->PCount(); ++K)
          S << Round(F->GetXY(K).X) << "," << Round(F->GetXY(K).Y) << " ";
      } else if (auto* P = dynamic_cast<TkvCADBasePolyline*>(E)) {
        S << " points=";
        for (const TFPoint& Q : P->GetPolyPoints())
          S << Round(Q.X) << "," << Round(Q.Y) << " ";
      }
      S << "\n";
    }
  }
  for (int32_t I = 0; I < ADoc->GetCount(csLayers); ++I)
    S << "layer " << ADoc->GetLayer(I)->GetName() << "\n";
  return S.str();
}

inline void ExpectPoint(const TFPoint& A, double X, double Y, double Eps = 1e-4) {
  EXPECT_NEAR(A.X, X, Eps);
  EXPECT_NEAR(A.Y, Y, Eps);
}

} // namespace kvplot
