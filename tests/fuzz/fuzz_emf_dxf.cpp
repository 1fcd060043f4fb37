// An enhanced metafile played by the metafile-to-DXF converter's player into figures.
#include "export/DXFExport.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Metafile.h"

KV_FUZZ_ENTRY(fuzz_emf_dxf) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    TkvDXFExport X;
    X.SetUseUnicode(Size % 2 == 0);
    X.LoadFromStream(S);
    // A second metafile plays on the state the first left.
    S.SetPosition(0);
    X.SetAutoCADVer(TkvAutoCADVersion::R14);
    X.LoadFromStream(S);
  } catch (const Exception&) {
  }
  return 0;
}
