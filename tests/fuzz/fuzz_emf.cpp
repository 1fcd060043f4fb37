// An enhanced metafile loaded and played onto a small device context.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "platform/Metafile.h"

KV_FUZZ_ENTRY(fuzz_emf) {
  TMetafile Picture;
  kvfuzz::LoadAndDraw(Picture, Data, Size);
  return 0;
}
