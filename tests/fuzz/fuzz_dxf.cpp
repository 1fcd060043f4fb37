// A DXF file, ASCII or binary, loaded into a fresh document that checks its handles.
#include "fuzz/FuzzDXF.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

KV_FUZZ_ENTRY(fuzz_dxf) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  kvfuzz::LoadDXFInput(S);
  return 0;
}
