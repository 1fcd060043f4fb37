#include "readers/cad/dxf/DXFACIS.h"

#include "model/entities/BrepEntity.h"
#include "model/entities/VertexBase.h"
#include "platform/ScopeExit.h"
#include "readers/cad/dxf/DXFReader.h"

void TdxfACIS::ReadProperty(TdxfReader& AReader) {
  const int32_t Code = AReader.Code();
  if (Code != 1 && Code != 3) {
    TdxfPenLine::ReadProperty(AReader);
    return;
  }
  // The bytes as stored: the body decodes its own text.
  const std::string_view V = AReader.RawValue();
  // A continuation joins the line before it, unless that line is empty or closed by "|".
  if (Code == 3 && !FData.empty() && !FData.back().empty() && FData.back().back() != '|')
    FData.back().append(V);
  else
    FData.emplace_back(V);
}

void TdxfACIS::Commit(TdxfReader& AReader) {
  auto* Body = dynamic_cast<TkvDXFACISEntity*>(FEnt);
  TkvDXFPenLine* Pen = Body ? Body->GetPen() : nullptr;
  if (!Pen) {
    TdxfPenLine::Commit(AReader);
    return;
  }
  Body->SetProprietaryData(FData);
  FData.clear();
  // The pen carries the body's layer, line type, colour and weight: the commit goes to it.
  const bool Owned = FOwnsEnt;
  FEnt = Pen;
  FOwnsEnt = false;
  TScopeExit Restore([this, Body, Owned] {
    FEnt = Body;
    FOwnsEnt = Owned;
  });
  TdxfPenLine::Commit(AReader);
  Body->SetHandle(Pen->GetHandle());
  // The body answers for its visibility itself, not through its pen.
  Body->SetVisibility(Pen->GetVisibility());
}
