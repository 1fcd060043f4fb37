// A whole DWG file of R9 to R12 through the DWG picture: the load, the passes after it and a
// draw; errors of the input are fine. An input that starts with "A" is read under its own version
// text (the corpus files start so); any other first byte picks the version text that replaces
// the first six bytes (AC1004, AC1006 or AC1009), so that every release's rules are reached.
#include <cstring>
#include <vector>

#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/kvReadersInitialize.h"

KV_FUZZ_ENTRY(fuzz_dwg12) {
  if (Size < 1) return 0;
  kvReadersInitialize();
  std::vector<uint8_t> File(Data, Data + Size);
  if (File[0] != 'A') {
    static const char* const Versions[] = {"AC1004", "AC1006", "AC1009"};
    if (File.size() < 6) File.resize(6);
    std::memcpy(File.data(), Versions[Data[0] % 3], 6);
  }
  auto Picture = NewCADImage<TkvDWGImage>();
  kvfuzz::LoadAndDraw(*Picture, File.data(), File.size());
  return 0;
}
