// A clear-text CGM loaded into a picture and drawn. A line feed goes first, so that the input is
// never taken for the binary encoding.
#include "fuzz/FuzzCGM.h"
#include "fuzz/FuzzEntry.h"

KV_FUZZ_ENTRY(fuzz_cgm_txt) {
  std::vector<uint8_t> Text(Size + 1, '\n');
  if (Size) std::copy(Data, Data + Size, Text.begin() + 1);
  kvfuzz::LoadCGMInput(Text.data(), Text.size());
  return 0;
}
