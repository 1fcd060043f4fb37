// An SVG or gzip-packed SVGZ file loaded into its picture from memory and drawn small.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/SVGImage.h"

KV_FUZZ_ENTRY(fuzz_svg) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvSVGImage>();
  kvfuzz::LoadThenDraw(*P, Data, Size);
  return 0;
}
