// A BMP file loaded and drawn.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "platform/Bitmap.h"

KV_FUZZ_ENTRY(fuzz_pic_bmp) {
  TBitmap Picture;
  kvfuzz::LoadAndDraw(Picture, Data, Size);
  return 0;
}
