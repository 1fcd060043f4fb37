// The full name read from the name table of a TrueType file or collection.
#include "fonts/TTFTable.h"
#include "fuzz/FuzzEntry.h"

KV_FUZZ_ENTRY(fuzz_ttf_name) {
  std::span<const uint8_t> Bytes(Data, Size);
  (void)ReadTrueTypeFullNameFromBytes(Bytes, 0);
  (void)ReadTrueTypeFullNameFromBytes(Bytes, 1);
  return 0;
}
