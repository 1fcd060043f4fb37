// A bare W2D stream loaded into its picture from memory and drawn small. A synthetic dictionary
// is installed so that compressed blocks referring to it decode too.
#include <vector>

#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/W2DImage.h"
#include "readers/svg_dwf_stl/W2DParser.h"

KV_FUZZ_ENTRY(fuzz_w2d) {
  kvReadersInitialize();
  std::vector<uint8_t> Dictionary(cW2DDictionarySize);
  for (size_t I = 0; I < Dictionary.size(); ++I)
    Dictionary[I] = uint8_t("(Color 1)l\x01\x02\x03\x04 "[I % 16]);
  TW2DDictionaryScope Installed(std::move(Dictionary));
  auto P = NewCADImage<TkvW2DImage>();
  kvfuzz::LoadThenDraw(*P, Data, Size);
  return 0;
}
