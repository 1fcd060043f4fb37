// An enhanced metafile played by the metafile-to-DXF converter's player into figures, and the
// DXF file written of them into memory (the second time with the white-rectangle erasure).
#include "export/MetafileToDXF.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"

KV_FUZZ_ENTRY(fuzz_emf_dxf) {
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    TkvDXFExport X;
    X.SetUseUnicode(Size % 2 == 0);
    X.LoadFromStream(S);
    TStringStream Dxf;
    X.SaveToStream(Dxf);
    // A second metafile plays on the state the first left.
    S.SetPosition(0);
    X.SetAutoCADVer(TkvAutoCADVersion::R14);
    X.LoadFromStream(S);
    X.SetIsParseWhite(true);
    X.SaveToStream(Dxf);
  } catch (const Exception&) {
  }
  return 0;
}
