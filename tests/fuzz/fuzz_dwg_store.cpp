// The data store of R2013 DWG files over any bytes: every entry's data lie inside the store (each
// byte is read, so the sanitizer sees any that does not) and every entry is found by its handle.
#include <cstdlib>
#include <span>

#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGDataStore.h"

KV_FUZZ_ENTRY(fuzz_dwg_store) {
  TkvSegmentedFile F(nullptr, std::span<const uint8_t>(Data, Size));
  try {
    F.ReadFile();
  } catch (const TkvDataSegFileError&) {
    return 0;
  }
  uint32_t Sum = 0;
  for (int32_t I = 0; I < F.DataSegment().Count(); ++I) {
    const TkvDataSegmentEntry E = F.GetDataEntry(I);
    for (uint32_t J = 0; E.Data && J < E.DataSize; ++J)
      Sum += E.Data[J];
    if (F.GetDataEntry(F.IndexOf(E.Header.Handle)).Header.Handle != E.Header.Handle) std::abort();
  }
  [[maybe_unused]] volatile uint32_t Sink = Sum;
  return 0;
}
