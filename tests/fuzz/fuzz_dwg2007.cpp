// A whole R2007 DWG file turned into its flat stream.
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGContainers.h"
#include "readers/cad/dwg/DWGErrors.h"

#include <span>

KV_FUZZ_ENTRY(fuzz_dwg2007) {
  int32_t Count = 0;
  try {
    ReadDWGContainer(acR2007, std::span<const uint8_t>(Data, Size), Count);
  } catch (const EdwgError&) {
  } catch (const EkvRSCoderError&) {
  }
  return 0;
}
