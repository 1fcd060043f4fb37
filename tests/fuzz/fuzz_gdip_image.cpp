// An image loaded through the vector-graphics layer and drawn onto a small device context.
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "platform/DC.h"
#include "platform/GdiPlusFlat.h"

KV_FUZZ_ENTRY(fuzz_gdip_image) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  TNativeImage* Image = nullptr;
  if (GdipLoadImageFromStream(&S, &Image) != Ok) return 0;
  float W = 0, H = 0;
  GdipGetImageDimension(Image, &W, &H);
  TDC DC(16, 16);
  TNativeGraphics* G = nullptr;
  if (GdipCreateFromHDC(&DC, &G) == Ok) {
    const TkvGPointF Corners[3] = {{0, 0}, {16, 0}, {0, 16}};
    GdipDrawImagePointsRect(G, Image, Corners, 3, 0, 0, W, H, UnitPixel, nullptr, nullptr, nullptr);
    GdipDeleteGraphics(G);
  }
  GdipDisposeImage(Image);
  return 0;
}
