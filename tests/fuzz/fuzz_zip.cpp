// A zip archive read with every entry extracted.
#include "foundation/kvZip.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

KV_FUZZ_ENTRY(fuzz_zip) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    TkvUnzipFile Zip;
    Zip.LoadFromStream(S);
    for (int32_t I = 0; I < int32_t(Zip.GetContents().size()); ++I) {
      TMemoryStream Out;
      Zip.ExtractFile(I, Out);
    }
  } catch (const Exception&) {
  }
  return 0;
}
