// A W3D stream parsed into a picture's document: the parsed entities go to the model space, are
// loaded with the blocks of their segments, and the picture is drawn small.
#include "fuzz/FuzzDraw.h"
#include "fuzz/FuzzEntry.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/svg_dwf_stl/W2DImage.h"
#include "readers/svg_dwf_stl/W3DParser.h"

KV_FUZZ_ENTRY(fuzz_w3d) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvW2DImage>();
  TkvDXFConverter* C = P->GetConverter();
  C->InitializeSectionsBegin();
  Tw3dParser Parser;
  TMemoryStream S = kvfuzz::StreamOf(Data, Size);
  try {
    Parser.LoadFromStream(C, S);
  } catch (const Exception&) {
  }
  try {
    C->InitializeSectionsEnd();
    for (TkvEntityPtr<>& E : Parser.Entities()) {
      TkvDXFEntity* Added = E.get();
      if (C->GetSection(csEntities)->AddEntity(std::move(E)) >= 0) C->Loads(Added);
    }
    P->GetExtents();
  } catch (const Exception&) {
  }
  kvfuzz::DrawSmall(*P);
  return 0;
}
