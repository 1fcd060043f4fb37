// A whole R2004-family DWG file turned into its flat stream (as R2013, so that a data store
// section is kept too).
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGContainers.h"
#include "readers/cad/dwg/DWGErrors.h"

#include <span>

KV_FUZZ_ENTRY(fuzz_dwg2004) {
  int32_t Count = 0;
  try {
    ReadDWGContainer(acR2013, std::span<const uint8_t>(Data, Size), Count);
  } catch (const EdwgError&) {
  } catch (const EkvRSCoderError&) {
  }
  return 0;
}
