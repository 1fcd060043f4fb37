// A whole DWG file through the DWG picture: the file header, the sections, the objects and the
// passes after reading, then a draw of what was read,
// also after a load that failed; errors of the input are fine.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/kvReadersInitialize.h"

KV_FUZZ_ENTRY(fuzz_dwg) {
  kvReadersInitialize();
  auto Picture = NewCADImage<TkvDWGImage>();
  kvfuzz::LoadThenDraw(*Picture, Data, Size);
  return 0;
}
