// A binary DXF: the input follows the binary sentinel (which is put in front unless the input
// starts with it), so that every mutation reaches the binary tokenizer.
#include "fuzz/FuzzDXF.h"
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dxf/DXFReader.h"

#include <string_view>
#include <utility>
#include <vector>

KV_FUZZ_ENTRY(fuzz_dxf_bin) {
  std::vector<uint8_t> Bytes;
  if (!std::string_view(reinterpret_cast<const char*>(Data), Size).starts_with(DXFBinarySentinel))
    Bytes.assign(DXFBinarySentinel.begin(), DXFBinarySentinel.end());
  Bytes.insert(Bytes.end(), Data, Data + Size);
  TMemoryStream S(std::move(Bytes));
  kvfuzz::LoadAndDrawDXF(S);
  return 0;
}
