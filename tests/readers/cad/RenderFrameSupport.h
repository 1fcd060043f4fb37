#pragma once
// Drawings rendered in the frames of the corpus reference pictures (ref/dxf/NAME.json), for
// comparison by their ink.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "platform/PngImage.h"
#include "render/CADImage.h"

namespace kvtest {

struct TFrame {
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int32_t Width = 0, Height = 0;
};

inline bool FrameSizeOf(const std::string& AText, int32_t& AWidth, int32_t& AHeight) {
  const double W = JsonNumber(AText, "width"), H = JsonNumber(AText, "height");
  if (W < 1 || H < 1) return false;
  AWidth = int32_t(W);
  AHeight = int32_t(H);
  return true;
}

// The picture size of a reference frame alone; false when the file or a size is missing.
inline bool ReadFrameSize(const std::filesystem::path& AJson, int32_t& AWidth, int32_t& AHeight) {
  return FrameSizeOf(ReadFileText(AJson), AWidth, AHeight);
}

inline bool ReadFrame(const std::filesystem::path& AJson, TFrame& AFrame) {
  const std::string T = ReadFileText(AJson);
  double Box[4];
  if (!JsonNumbers(T, "box", Box)) return false;
  AFrame.XMin = Box[0];
  AFrame.YMin = Box[1];
  AFrame.XMax = Box[2];
  AFrame.YMax = Box[3];
  return FrameSizeOf(T, AFrame.Width, AFrame.Height) && AFrame.XMax > AFrame.XMin;
}

// The reference picture on white, as it is seen.
inline std::unique_ptr<TDC> LoadReference(const std::filesystem::path& APath) {
  TPngImage Png;
  Png.LoadFromFile(APath.string());
  auto C = std::make_unique<TDC>(Png.GetWidth(), Png.GetHeight());
  Png.Draw(*C, {0, 0, Png.GetWidth(), Png.GetHeight()});
  return C;
}

// The model space of a loaded drawing in frame F: white background, colour 7 black, lines one
// pixel wide, no anti-aliasing.
inline std::unique_ptr<TDC> DrawModelInFrame(TkvCADImage& P, const TFrame& F) {
  P.SetCurrentLayout(P.GetConverter()->GetModelLayout());
  P.SetBackgroundColor(0xFFFFFF);
  P.SetDefaultColor(0);
  P.SetIsShowLineWeight(false);
  // Pixel column i covers x from XMin + i / s; rounding takes the nearest pixel centre.
  const double S = F.Width / (F.XMax - F.XMin);
  TFMatrix M = MakeScaleMatrix(S, -S, S);
  M = MultiplyMatrices(MakeTranslationMatrix(-F.XMin, -F.YMax, 0), M);
  M = MultiplyMatrices(M, MakeTranslationMatrix(-0.5, -0.5, 0));
  P.SetDrawMatrix(M);
  auto C = std::make_unique<TDC>(F.Width, F.Height);
  C->SetAntialias(false);
  P.Draw(*C, {0, 0, F.Width, F.Height});
  return C;
}

// The frame of a reference at a quarter of its size, for comparing two pictures of ours.
inline bool ReadQuarterFrame(const std::filesystem::path& AJson, TFrame& AFrame) {
  if (!ReadFrame(AJson, AFrame)) return false;
  AFrame.Width /= 4;
  AFrame.Height /= 4;
  return AFrame.Width > 0 && AFrame.Height > 0;
}

// Model space of the file drawn into the frame of its reference.
template <class TImage>
std::unique_ptr<TDC> DrawInFrame(const std::filesystem::path& ASource, const TFrame& F) {
  auto P = NewCADImage<TImage>();
  try {
    P->LoadFromFile(ASource.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  P->SetCustomDraw(false);
  return DrawModelInFrame(*P, F);
}

// The bytes of the picture drawn into R of a white W x H canvas, row by row.
inline std::string DrawnBytes(TkvCADImage& P, int32_t W, int32_t H, const TRect& R) {
  TDC DC(W, H);
  DC.FillRect({0, 0, W, H}, TBrushSpec::Solid(0xFFFFFF));
  P.Draw(DC, R);
  const TPixelView V = DC.GetPixels();
  std::string Bytes;
  for (int32_t Y = 0; Y < V.Height; ++Y)
    Bytes.append(reinterpret_cast<const char*>(V.Bits + ptrdiff_t(Y) * V.Stride),
                 size_t(V.Width) * 4);
  return Bytes;
}

} // namespace kvtest
