// An SVG file loaded with its runs of plain shapes prepared on three threads (any run of two or
// more), then drawn small: the threaded read must be as safe as the one-thread read.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "model/DXFConv.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/SVGImage.h"

KV_FUZZ_ENTRY(fuzz_svg_threads) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvSVGImage>();
  P->GetConverter()->SetLoadThreads(3);
  kvfuzz::LoadThenDraw(*P, Data, Size);
  return 0;
}
