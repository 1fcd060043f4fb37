// A DWF package read: its directory and its manifest.
#include "foundation/kvDWFUnzip.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"

KV_FUZZ_ENTRY(fuzz_dwf) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    TkvDWFUnzip Package;
    Package.LoadFromStream(S);
    for (const auto& Section : Package.GetEPlotSections()) {
      TMemoryStream Out;
      Package.ExtractFile(Section->IndInZip, Out);
    }
  } catch (const Exception&) {
  }
  return 0;
}
