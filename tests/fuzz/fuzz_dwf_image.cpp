// A DWF file (classic, package or DWFX) loaded into its picture from memory and drawn small.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/DWFImage.h"

KV_FUZZ_ENTRY(fuzz_dwf_image) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvDWFImage>();
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    P->LoadFromStream(S);
  } catch (const Exception&) {
  }
  kvfuzz::DrawSmall(*P);
  return 0;
}
