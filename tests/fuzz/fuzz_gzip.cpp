// A gzip member inflated.
#include "foundation/kvZip.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

// Inflates the input only when IsGzipStream accepts it, and takes an Exception as a normal end.
KV_FUZZ_ENTRY(fuzz_gzip) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    TMemoryStream Out;
    std::string Name;
    if (IsGzipStream(S)) GunzipStream(S, Out, Name);
  } catch (const Exception&) {
  }
  return 0;
}
