// A binary DXF: the input follows the binary sentinel (which is put in front unless the input
// starts with it), so that every mutation reaches the binary tokenizer.
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "model/DXFConv.h"
#include "readers/cad/dxf/DXFReader.h"
#include "readers/cad/kvReadersInitialize.h"

#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

KV_FUZZ_ENTRY(fuzz_dxf_bin) {
  static const char Sentinel[22] = {'A', 'u', 't', 'o', 'C', 'A', 'D', ' ',  'B',  'i',  'n',
                                    'a', 'r', 'y', ' ', 'D', 'X', 'F', '\r', '\n', 0x1A, 0};
  kvReadersInitialize();
  std::vector<uint8_t> Bytes;
  if (Size < sizeof(Sentinel) || std::memcmp(Data, Sentinel, sizeof(Sentinel)) != 0)
    Bytes.assign(Sentinel, Sentinel + sizeof(Sentinel));
  Bytes.insert(Bytes.end(), Data, Data + Size);
  TkvConverterParams Params;
  Params.CheckHandles = true;
  TkvDXFConverter* Doc = TkvDXFConverter::NewEx(Params);
  TMemoryStream S(std::move(Bytes));
  std::string Info;
  try {
    LoadDXFDocument(Doc, S, Info);
  } catch (const std::exception&) {
  }
  Doc->Release();
  return 0;
}
