#pragma once
// The DXF entries' load: a fresh document that checks its handles; read errors are fine.
#include "model/DXFConv.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/kvReadersInitialize.h"

#include <exception>
#include <string>

namespace kvfuzz {

inline void LoadDXFInput(TMemoryStream& S) {
  kvReadersInitialize();
  TkvConverterParams Params;
  Params.CheckHandles = true;
  TkvDXFConverter* Doc = TkvDXFConverter::NewEx(Params);
  std::string Info;
  try {
    LoadDXFDocument(Doc, S, Info);
  } catch (const std::exception&) {
  }
  Doc->Release();
}

} // namespace kvfuzz
