// The insert side of attaching another drawing: the document creates the insert by class and
// has it placed here, since the document module is built before the inserts.
#include "model/DXFContainersBlock.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Insert.h"

namespace {

void PlaceInsert(TkvDXFEntity* AInsert, TkvDXFBlock* ABlock, const TFPoint& APos,
                 const TFPoint& AScale, float ARotation) {
  auto* Ins = dynamic_cast<TkvDXFInsert*>(AInsert);
  if (!Ins) return;
  Ins->SetBlock(ABlock);
  Ins->SetPoint(APos);
  Ins->SetScale(AScale);
  Ins->SetAngle(ARotation);
}

} // namespace

void kvRegisterInsertXRefHooks() {
  XRefHooks.InsertClass = &TkvDXFInsert::StaticClass();
  XRefHooks.PlaceInsert = &PlaceInsert;
}
