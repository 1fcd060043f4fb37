// A JPEG file loaded and drawn.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "platform/JPEGImage.h"

KV_FUZZ_ENTRY(fuzz_pic_jpeg) {
  TJPEGImage Picture;
  kvfuzz::LoadAndDraw(Picture, Data, Size);
  return 0;
}
