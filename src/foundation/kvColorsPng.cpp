/*
 * Casts by dynamic_cast, so a null pointer and a graphic of another class both return Default.
 */
#include "foundation/kvColorsPng.h"

#include "platform/PngImage.h"

TColor GetPngTransparentColor(const TGraphic* Graphic, bool& ATransparent, TColor Default) {
  auto png = dynamic_cast<const TPngImage*>(Graphic);
  if (!png) return Default;
  ATransparent = png->GetTransparent();
  return png->GetTransparentColor();
}
