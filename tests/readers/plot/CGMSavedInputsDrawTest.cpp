// Metafiles kept among the saved fuzz inputs, drawn as their fuzz entry draws them: stretched
// over 16 x 16 pixels. Each draw ends, and the pixels are those of the picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/DC.h"
#include "platform/Streams.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/cgm/CGMImage.h"

namespace {

std::vector<uint8_t> SavedInput(const std::string& AName) {
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/fuzz/fuzz_cgm_bin/" + AName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

// The 16 x 16 pixels after the draw, a row a line: '.' where the white device stayed white.
// The saved input drawn on 16 x 16 pixels; APad zero bytes complete an element the input cuts.
std::string DrawnPixels(const std::string& AName, size_t APad = 0) {
  kvReadersInitialize();
  std::vector<uint8_t> Bytes = SavedInput(AName);
  EXPECT_FALSE(Bytes.empty()) << AName;
  Bytes.resize(Bytes.size() + APad, 0);
  auto P = NewCADImage<TkvCGMImage>();
  TMemoryStream S(Bytes);
  P->LoadFromStream(S);
  TDC DC(16, 16);
  DC.FillRect({0, 0, 16, 16}, TBrushSpec::Solid(0xFFFFFF));
  P->Draw(DC, {0, 0, 16, 16});
  std::string R;
  for (int32_t Y = 0; Y < 16; ++Y) {
    for (int32_t X = 0; X < 16; ++X)
      R += (DC.GetPixel(X, Y) & 0xFFFFFF) == 0xFFFFFF ? '.' : '#';
    R += '\n';
  }
  return R;
}

// ACount blank rows, then ARest.
std::string Rows(int32_t ACount, const std::string& ARest) {
  std::string R;
  for (int32_t I = 0; I < ACount; ++I)
    R += "................\n";
  return R + ARest;
}

} // namespace

// A fill whose sides reach far below the device: the draw makes only the device's rows.
TEST(CGMSavedInputs, FarOffFillDrawsTheDevice) {
  EXPECT_EQ(DrawnPixels("fill-far-off-the-device"), Rows(16, ""));
}

// A polyline ending at a point the transform saturated: its last pixel stays on that side of the
// device, with no segment across it. The input ends inside its polyline, which the reader leaves
// out as cut short: zeros complete it.
TEST(CGMSavedInputs, SaturatedPolylineEndDrawsNoStraySegment) {
  EXPECT_EQ(DrawnPixels("polyline-nudge-at-the-largest-coordinate", 32768),
            Rows(14, "........#.......\n") + Rows(1, ""));
}
