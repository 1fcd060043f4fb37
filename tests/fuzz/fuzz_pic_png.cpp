// A PNG file loaded and drawn.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "platform/PngImage.h"

KV_FUZZ_ENTRY(fuzz_pic_png) {
  TPngImage Picture;
  kvfuzz::LoadAndDraw(Picture, Data, Size);
  return 0;
}
