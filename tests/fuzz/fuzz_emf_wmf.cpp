// An enhanced metafile made classic, and the classic records read back as an enhanced one.
#include "fuzz/FuzzEntry.h"
#include "platform/Exception.h"
#include "platform/WindowsMetafile.h"

#include <vector>

KV_FUZZ_ENTRY(fuzz_emf_wmf) {
  try {
    const std::vector<uint8_t> Wmf = EmfToWmf({Data, Size}, 8, true);
    const std::span<const uint8_t> Records(Wmf.data() + WmfPlaceableSize,
                                           Wmf.size() - WmfPlaceableSize);
    WmfToEmf(Records, ReadWmfPlaceable(Wmf));
  } catch (const Exception&) {
  }
  return 0;
}
