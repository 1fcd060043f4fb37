// The image records of W2D streams: PNG images become image entities; the other kinds are
// counted, so that the picture can say what it left out.
#include <algorithm>
#include <cmath>

#include "model/entities/ImageEnt.h"
#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/W2DParser.h"

namespace {

constexpr uint16_t cW2DPNGImage = 12;
// Pixels a PNG image may unpack to for each byte it takes in the stream: generous for flat
// scans, and a few bytes cannot ask for a bitmap of gigabytes.
constexpr int64_t cW2DPixelsPerByte = 8192;

uint32_t W2DBigEndian32(const uint8_t* P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// The size a PNG's header announces, when it is a PNG at all.
bool W2DPNGSize(const uint8_t* AData, int64_t ASize, int64_t& AWidth, int64_t& AHeight) {
  static constexpr uint8_t Magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (ASize < 24 || !std::equal(Magic, Magic + 8, AData)) return false;
  AWidth = W2DBigEndian32(AData + 16);
  AHeight = W2DBigEndian32(AData + 20);
  return true;
}

} // namespace

void Tw2dParser::ImageRecord(uint16_t AOp, int64_t AClose) {
  ReadWord(); // columns
  ReadWord(); // rows
  const TFPoint Min = ReadRelPoint32();
  const TFPoint Max = ReadRelPoint32();
  if (AOp == cW2DPNGImage)
    AddPNGImage(Min, Max, AClose);
  else
    ++FSkippedImages;
}

void Tw2dParser::AddPNGImage(const TFPoint& AMin, const TFPoint& AMax, int64_t AClose) {
  // The identifier and the size of the data must lie inside the record.
  if (AClose - FCnt < 8) {
    ++FBrokenImages;
    return;
  }
  ReadInteger(); // the image's identifier
  const int64_t Size = ReadInteger();
  int64_t Width = 0, Height = 0;
  if (Size <= 0 || FCnt + Size > AClose || !W2DPNGSize(FPData + FCnt, Size, Width, Height) ||
      Width <= 0 || Height <= 0 ||
      Width * Height > std::min(MaxGraphicPixels, cW2DPixelsPerByte * Size)) {
    ++FBrokenImages;
    return;
  }
  // The PNG itself is kept: its transparency shows what lies under it.
  TPngImage Png;
  try {
    TMemoryStream Data(std::vector<uint8_t>(FPData + FCnt, FPData + FCnt + Size));
    Png.LoadFromStream(Data);
  } catch (const std::exception&) {
    ++FBrokenImages;
    return;
  }
  FCnt += Size;
  if (Png.GetWidth() <= 0 || Png.GetHeight() <= 0) {
    ++FBrokenImages;
    return;
  }
  // The corners bound the image, whatever pixel counts the record names.
  const double W = Png.GetWidth(), H = Png.GetHeight();
  auto* I = Keep(MakeEntity<TkvDXFImageEnt>());
  I->SetImage(&Png);
  I->SetPoint({std::min(AMin.X, AMax.X), std::min(AMin.Y, AMax.Y), 0});
  I->SetUVector({std::fabs(AMax.X - AMin.X) / W, 0, 0});
  I->SetVVector({0, std::fabs(AMax.Y - AMin.Y) / H, 0});
  I->SetSize({W, H, 0});
  I->SetVisibility(FVisible);
}

std::vector<std::string> Tw2dParser::Warnings() const {
  std::vector<std::string> W;
  if (FSkippedImages > 0)
    W.push_back(std::to_string(FSkippedImages) +
                " raster image(s) of the W2D stream were not drawn: only PNG images are read");
  if (FBrokenImages > 0)
    W.push_back(std::to_string(FBrokenImages) +
                " PNG image(s) of the W2D stream do not decode and were not drawn");
  return W;
}
