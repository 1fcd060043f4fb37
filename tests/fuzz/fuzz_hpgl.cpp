// An HPGL/2 plot file loaded into its picture from memory, its first page drawn small.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "model/DXFLayout.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/hpgl/HPGLImage.h"

KV_FUZZ_ENTRY(fuzz_hpgl) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvHPGLImage>();
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    P->LoadFromStream(S);
  } catch (const Exception&) {
  }
  // What was read is drawn also after a load that failed half way.
  try {
    if (TkvDXFLayout* Page = P->GetLayout(1)) P->SetCurrentLayout(Page);
    kvfuzz::DrawSmall(*P);
  } catch (const Exception&) {
  }
  return 0;
}
