// An SHX font file read with every shape interpreted in both writing modes.
#include "fonts/SHXFont.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

KV_FUZZ_ENTRY(fuzz_shx) {
  // The font reads its file by name, also later for each shape; a file that failed once counts
  // as missing for the rest of the process, so every input gets a name of its own.
  static unsigned Serial = 0;
  const kvfuzz::TInputFile File(Data, Size, "-" + std::to_string(Serial++) + ".shx");
  try {
    TkvSHXFont Font(File.Name());
    if (Font.Load())
      for (int I = 0; I < int(Font.GetShapes().size()); ++I) {
        Font.ShapeStrokes(I, false);
        Font.ShapeStrokes(I, true);
      }
  } catch (const Exception&) {
  }
  return 0;
}
