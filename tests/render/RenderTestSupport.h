#pragma once
// Helpers of the renderer tests: start-up, a picture maker and a canvas whose pixels are read
// back as colour values.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "platform/DC.h"
#include "render/CADImage.h"
#include "render/kvRenderInitialize.h"

using TPicturePtr = std::unique_ptr<TkvCADImage>;

inline TPicturePtr NewPicture() {
  kvRenderInitialize();
  return NewCADImage<TkvCADImage>();
}

// A white canvas drawn on without antialiasing, so that colours come back as drawn.
inline std::unique_ptr<TDC> NewCanvas(int32_t W, int32_t H) {
  auto C = std::make_unique<TDC>(W, H);
  C->SetAntialias(false);
  return C;
}

// Counts the pixels of a canvas that are not white.
inline int CountInked(const TDC& C) {
  int N = 0;
  for (int32_t Y = 0; Y < C.GetHeight(); ++Y)
    for (int32_t X = 0; X < C.GetWidth(); ++X)
      if ((C.GetPixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) ++N;
  return N;
}

// A new block of the document, named AName.
inline TkvDXFBlock* NewBlock(TkvDXFConverter* C, const std::string& AName) {
  return static_cast<TkvDXFBlock*>(
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
}

// A line in model space; the picture takes its extents again.
inline TkvDXFLine* AddLine(TkvCADImage& P, const TFPoint& A, const TFPoint& B) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint(A);
  L->SetPoint1(B);
  TkvDXFLine* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(L));
  P.GetExtents();
  return Raw;
}

// Adds the entity to model space, loads it and takes the extents again.
template <class T> T* AddLoaded(TkvCADImage& P, TkvEntityPtr<T> E) {
  T* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(E));
  P.GetConverter()->Loads(Raw);
  P.GetExtents();
  return Raw;
}

// Device points as a sink receives them.
using TPoints = std::vector<TPoint>;

// A picture whose drawing point (x, y) is the device point (x + 10, 50 - y), with every sink
// recording what it receives.
struct TSinks {
  TPicturePtr P = NewPicture();
  std::vector<TPoints> Polylines, Polygons, Pairs;
  std::vector<std::pair<TPoint, TColor>> Pixels;

  TSinks() {
    P->SetCustomDraw(false);
    P->SetIsWithoutBorder(true);
    P->SetIsIterator(true);
    P->SetExpPolyline([this](const TPoint* A, int32_t N) { Polylines.emplace_back(A, A + N); });
    P->SetExpPolygon([this](const TPoint* A, int32_t N) { Polygons.emplace_back(A, A + N); });
    P->SetExpPolyPolyline([this](const TPoint* A, const int32_t* Counts, int32_t N) {
      for (int32_t I = 0; I < N; ++I) {
        Pairs.emplace_back(A, A + Counts[I]);
        A += Counts[I];
      }
    });
    P->SetExpPixel([this](const TPoint& At, TColor C) { Pixels.emplace_back(At, C); });
  }
  // Taking the extents fits the picture: the matrix is set once the entities are there.
  template <class T> T* Add(TkvEntityPtr<T> E) {
    T* Raw = AddLoaded(*P, std::move(E));
    P->SetDrawMatrix(MultiplyMatrices(MakeScaleMatrix(1, -1, 1), MakeTranslationMatrix(10, 50, 0)));
    return Raw;
  }
  // A draw onto a canvas of 200 x 100 pixels (the sinks take what is drawn).
  void Draw() {
    TDC Canvas(200, 100);
    P->SetIsIterator(false);
    P->Draw(Canvas, {0, 0, 200, 100});
  }
  size_t Sent() const { return Polylines.size() + Polygons.size() + Pairs.size() + Pixels.size(); }
};

// Writes the canvas to the test output folder (render/NAME.png) for people to look at.
inline void SaveForLooking(const TDC& C, const std::string& AName) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "render";
  std::error_code Ec;
  std::filesystem::create_directories(Dir, Ec);
  EXPECT_TRUE(C.SaveToPngFile((Dir / (AName + ".png")).string())) << AName;
}
