#pragma once
// Gzip members for the SVGZ tests; drawings at one pixel per SVG unit.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvGeometryMatrix.h"
#include "model/DXFLayout.h"
#include "platform/DC.h"
#include "platform/Deflate.h"
#include "readers/svg_dwf_stl/SVGImage.h"

namespace kvtest {

inline std::string Gzip(const std::string& AText) {
  const std::span<const uint8_t> In(reinterpret_cast<const uint8_t*>(AText.data()), AText.size());
  std::string Out("\x1F\x8B\x08\0\0\0\0\0\0\xFF", 10);
  const std::vector<uint8_t> Body = DeflateRaw(In);
  Out.append(Body.begin(), Body.end());
  auto Le32 = [&](uint32_t V) {
    for (int I = 0; I < 4; ++I)
      Out += char((V >> (8 * I)) & 0xFF);
  };
  Le32(Crc32(In));
  Le32(uint32_t(AText.size()));
  return Out;
}

// The picture's model drawn at one pixel per SVG unit, Y down as in the file, without smoothing.
inline std::unique_ptr<TDC> DrawAtUnitScale(TkvSVGImage& P, int32_t AW, int32_t AH) {
  P.SetCurrentLayout(P.GetConverter()->GetModelLayout());
  P.SetBackgroundColor(0xFFFFFF);
  P.SetDefaultColor(0);
  P.SetCustomDraw(false);
  TFMatrix M = MakeScaleMatrix(1, -1, 1);
  M = MultiplyMatrices(M, MakeTranslationMatrix(-0.5, -0.5, 0));
  P.SetDrawMatrix(M);
  auto C = std::make_unique<TDC>(AW, AH);
  C->SetAntialias(false);
  P.Draw(*C, {0, 0, AW, AH});
  return C;
}

} // namespace kvtest
