// A DXF file, ASCII or binary, loaded by the DXF picture and drawn.
#include "fuzz/FuzzDXF.h"
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"

KV_FUZZ_ENTRY(fuzz_dxf) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  kvfuzz::LoadAndDrawDXF(S);
  return 0;
}
