// State the renderer shares between pictures: the palette, the gradient entry and the GUIDs.
#include <array>
#include <random>

#include "render/CADImage.h"

namespace {

// Holds the parts of rendering that belong to no single picture: gradient painting, a fixed colour
// table and random identifiers. Gradients go through the GradientFill pointer, which starts at the
// flat version and moves to the device one once UseDeviceGradientFill is called. Both turn
// vertices into rectangles and colours with the two helpers here; a channel has 16 bits and its
// high byte is kept, so 0x80FF becomes 0x80.
TColor ColorOfVertex(const TTriVertex& V) {
  return RGB(uint8_t(V.Red >> 8), uint8_t(V.Green >> 8), uint8_t(V.Blue >> 8));
}

TRect RectOfVertices(const TTriVertex& A, const TTriVertex& B) {
  return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

// Rectangle meshes through the device context's two-colour gradient; triangles are not drawn.
bool DeviceGradientFill(TDC& DC, const TTriVertex* AVertices, uint32_t ANumVertices,
                        const TGradientRect* AMesh, uint32_t ANumMesh, uint32_t AMode) {
  if (!AVertices || !AMesh || AMode == GRADIENT_FILL_TRIANGLE) return false;
  bool Any = false;
  for (uint32_t I = 0; I < ANumMesh; ++I) {
    const TGradientRect& G = AMesh[I];
    // A bad index ends the call with false, though rectangles before it have already been sent to
    // the device.
    if (G.UpperLeft >= ANumVertices || G.LowerRight >= ANumVertices) return false;
    const TTriVertex& A = AVertices[G.UpperLeft];
    const TTriVertex& B = AVertices[G.LowerRight];
    Any |= DC.GradientFillRect(RectOfVertices(A, B), ColorOfVertex(A), ColorOfVertex(B),
                               AMode == GRADIENT_FILL_RECT_V);
  }
  return Any;
}

TkvLogPalette MakePalette() {
  TkvLogPalette P;
  // Red changes fastest and blue slowest: entry 100 is (204, 204, 102) and entry 215 is white.
  for (int I = 0; I < 216; ++I)
    P.Entries[I] = {uint8_t((I % 6) * 51), uint8_t(((I / 6) % 6) * 51), uint8_t((I / 36) * 51), 0};
  return P;
}

} // namespace

TkvGradientFillProc GradientFill = &FlatGradientFill;

bool FlatGradientFill(TDC& DC, const TTriVertex* AVertices, uint32_t ANumVertices,
                      const TGradientRect* AMesh, uint32_t ANumMesh, uint32_t AMode) {
  // Mesh and mode are ignored: the first two vertices span one rectangle, filled with the first
  // one's colour.
  if (!AVertices || ANumVertices <= 1) return false;
  DC.FillRect(RectOfVertices(AVertices[0], AVertices[1]),
              TBrushSpec::Solid(ColorOfVertex(AVertices[0])));
  return true;
}

void UseDeviceGradientFill() {
  GradientFill = &DeviceGradientFill;
}

const TkvLogPalette& GetRenderPalette() {
  static const TkvLogPalette Palette = MakePalette();
  return Palette;
}

TGUID NewPictureGuid() {
  try {
    std::random_device Source;
    std::array<uint8_t, 16> B;
    for (size_t I = 0; I < B.size(); I += 4) {
      uint32_t V = Source();
      for (size_t K = 0; K < 4; ++K)
        B[I + K] = uint8_t(V >> (8 * K));
    }
    // Only the top four bits change: 0xA7 becomes 0x47, which then forms the high byte of D3.
    B[6] = uint8_t((B[6] & 0x0F) | 0x40); // version 4
    B[8] = uint8_t((B[8] & 0x3F) | 0x80); // variant
    TGUID G;
    G.D1 = uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3];
    G.D2 = uint16_t(B[4] << 8 | B[5]);
    G.D3 = uint16_t(B[6] << 8 | B[7]);
    for (int I = 0; I < 8; ++I)
      G.D4[I] = B[size_t(8 + I)];
    return G;
  } catch (...) {
    // Reached when the random source throws; such pictures then share one identifier.
    return FallbackPictureGuid;
  }
}
