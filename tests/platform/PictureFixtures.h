/*
 * Computes the colour, alpha, palette index and palette colour expected at a position of a 5 by 3
 * test image, so tests can check decoded pixels without stored copies. The remaining helpers build
 * test file paths, read file bytes and compare colours.
 */
#pragma once
// The pixel formulas of tests/data/platform/make_fixtures.py, shared by the picture tests.
#include "platform/Bitmap.h"
#include "platform/Streams.h"

#include <string>
#include <vector>

namespace fixtures {

constexpr int W = 5, H = 3;
inline TColor Rgb(int X, int Y) {
  // Masking wraps large products: at X 4, Y 2 blue is 280 & 255 = 24.
  return RGB(uint8_t((X * 60) & 255), uint8_t((Y * 100) & 255), uint8_t((X * Y * 30 + 40) & 255));
}
inline uint8_t Alpha(int X, int Y) {
  static constexpr uint8_t A[3] = {0, 128, 255};
  return A[(X + Y) % 3];
}
inline int Index(int X, int Y) {
  return (X + 2 * Y) % 4;
}
inline TColor Palette(int I) {
  static constexpr TColor P[4] = {clBlack, clRed, clLime, clBlue};
  return P[I];
}

inline std::string Path(const std::string& Name) {
  return std::string(KV_TEST_DATA_DIR) + "/platform/" + Name;
}
inline std::string OutputPath(const std::string& Name) {
  return std::string(KV_TEST_OUTPUT_DIR) + "/" + Name;
}
inline std::vector<uint8_t> Bytes(const std::string& Name) {
  TMemoryStream S;
  S.LoadFromFile(Path(Name));
  return S.GetData();
}

// Largest per-channel difference of two colours.
inline int ColorDistance(TColor A, TColor B) {
  int D = 0;
  for (int Shift = 0; Shift < 24; Shift += 8)
    D = std::max(D, std::abs(int((A >> Shift) & 255) - int((B >> Shift) & 255)));
  return D;
}

} // namespace fixtures
