// A binary CGM loaded into a picture and drawn.
#include "fuzz/FuzzCGM.h"
#include "fuzz/FuzzEntry.h"

KV_FUZZ_ENTRY(fuzz_cgm_bin) {
  kvfuzz::LoadCGMInput(Data, Size);
  return 0;
}
