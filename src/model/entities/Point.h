#pragma once
// The POINT entity with the point-display symbol that the document's PDMODE and PDSIZE ask for.
#include <memory>
#include <vector>

#include "model/entities/VertexBase.h"

// The symbol of a point: its box and open polylines in world coordinates (a polyline of one
// point is a dot).
struct TkvPointSymbol {
  TFRect Box = BadFRect;
  std::vector<std::vector<TFPoint>> Groups;
};

class TkvDXFPoint : public TkvDXFPenLine {
  KV_ENTITY_CLASS(TkvDXFPoint)
public:
  // nullptr while the point has no symbol.
  const TkvPointSymbol* GetPoints() const { return FPoints.get(); }

  TFRect GetBox() const override;
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override;
  TkvCADEntities GetEntType() const override { return cePoint; }
  // Inside a dimension's block the point is loaded without its symbol.
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // The position stays in the coordinates it was given in.
  void ApplyExtrusion() override {}

private:
  std::unique_ptr<TkvPointSymbol> FPoints;
};
