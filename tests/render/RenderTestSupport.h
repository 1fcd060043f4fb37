#pragma once
// Helpers of the renderer tests: start-up, a picture maker and a canvas whose pixels are read
// back as colour values.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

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

// Writes the canvas to the test output folder (render/NAME.png) for people to look at.
inline void SaveForLooking(const TDC& C, const std::string& AName) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "render";
  std::error_code Ec;
  std::filesystem::create_directories(Dir, Ec);
  EXPECT_TRUE(C.SaveToPngFile((Dir / (AName + ".png")).string())) << AName;
}
