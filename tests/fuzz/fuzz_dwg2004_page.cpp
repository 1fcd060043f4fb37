// One compressed page of an R2004-family DWG file decompressed into a page of the usual size and
// into one just as large as the input asks (its first two bytes).
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGDecompress.h"
#include "readers/cad/dwg/DWGErrors.h"

#include <span>
#include <vector>

KV_FUZZ_ENTRY(fuzz_dwg2004_page) {
  const std::span<const uint8_t> In(Data, Size);
  std::vector<uint8_t> Page(0x7400);
  TkvDWG2010Decompressor Z;
  try {
    Z.Decompress(In, Page);
  } catch (const EdwgError&) {
  }
  if (Size >= 2) {
    std::vector<uint8_t> Asked(size_t(Data[0]) << 8 | Data[1]);
    try {
      Z.Decompress(In.subspan(2), Asked);
    } catch (const EdwgError&) {
    }
  }
  return 0;
}
