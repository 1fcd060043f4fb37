// ACIS data as a solid receives it: SAB (turned into SAT) or SAT text, parsed and drawn as
// wireframes; the same text also as a drawing's encoded lines.
#include "fuzz/FuzzEntry.h"
#include "model/DXFConv.h"
#include "model/entities/BrepEntity.h"
#include "model/kvModelInitialize.h"

#include <exception>

KV_FUZZ_ENTRY(fuzz_acis) {
  kvModelInitialize();
  TkvDXFConverter* Doc = TkvDXFConverter::New();
  for (bool Encoded : {false, true}) {
    auto S = MakeEntity<TkvDXF3dSolid>();
    try {
      S->LoadFromMemory(Data, int32_t(Size), !Encoded);
      if (Encoded) {
        S->SetProprietaryData(S->GetProprietaryData());
        S->SetProprietaryDataDecoded(false);
      }
      S->BindAndLoad(Doc);
    } catch (const std::exception&) {
    }
  }
  Doc->Release();
  return 0;
}
