// An SHX font file read with every shape interpreted in both writing modes.
#include "fonts/SHXFont.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

KV_FUZZ_ENTRY(fuzz_shx) {
  // The font reads its file by name, also later for each shape.
  const std::string Name = kvfuzz::WriteInputFile(Data, Size, ".shx");
  try {
    TkvSHXFont Font(Name);
    if (Font.Load())
      for (int I = 0; I < int(Font.GetShapes().size()); ++I) {
        Font.ShapeStrokes(I, false);
        Font.ShapeStrokes(I, true);
      }
  } catch (const Exception&) {
  }
  return 0;
}
