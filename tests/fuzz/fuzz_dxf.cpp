// A DXF file, ASCII or binary, loaded into a fresh document that checks its handles.
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "model/DXFConv.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/kvReadersInitialize.h"

#include <exception>
#include <string>

KV_FUZZ_ENTRY(fuzz_dxf) {
  kvReadersInitialize();
  TkvConverterParams Params;
  Params.CheckHandles = true;
  TkvDXFConverter* Doc = TkvDXFConverter::NewEx(Params);
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  std::string Info;
  try {
    LoadDXFDocument(Doc, S, Info);
  } catch (const std::exception&) {
  }
  Doc->Release();
  return 0;
}
