// An STL file loaded into its picture from memory and drawn small.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/STLImage.h"

KV_FUZZ_ENTRY(fuzz_stl) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvSTLImage>();
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    P->LoadFromStream(S);
  } catch (const Exception&) {
  }
  kvfuzz::DrawSmall(*P);
  return 0;
}
