// A PNG file loaded and drawn.
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PngImage.h"

KV_FUZZ_ENTRY(fuzz_pic_png) {
  TPngImage Picture;
  kvfuzz::LoadAndDraw(Picture, Data, Size);
  return 0;
}
