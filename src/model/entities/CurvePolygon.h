#pragma once
// A filled area whose outline is given as boundary paths of 2D edges in the entity's object
// coordinate system; loading turns the paths into the closed contours of the poly-polygon base.
// The hatch and the MPOLYGON derive from it.
#include "model/entities/BoundaryData.h"
#include "model/entities/GradientPolygon.h"

class TkvCADCurvePolygon : public TkvCADGradientPolygon {
  KV_ENTITY_CLASS(TkvCADCurvePolygon)
public:
  KV_ENTITY_XML_FORM
  TkvCADCurvePolygon();

  // The boundary data object; nullptr only after it was freed.
  TkvCADBoundaryData* GetBoundaryDataObject() const { return FBoundaryData.get(); }
  Tkv2DBoundaryList* AddBoundaryList(uint8_t AFlags);
  // Path AIndex (the list index error outside them).
  Tkv2DBoundaryList* GetBoundaryData(int32_t AIndex) const;
  // The number of paths; -1 without a boundary data object.
  int32_t GetBoundaryDataCount() const;
  // The last path; nullptr when there is none.
  Tkv2DBoundaryList* GetBoundaryDataLast() const;
  const TFPoint& GetElevation() const { return FElevation; }
  // Only Z is kept.
  void SetElevation(const TFPoint& Value) { FElevation = {0, 0, Value.Z}; }
  // Object coordinates to world; rebuilt by every load.
  const TFMatrix& GetMatrix() const { return FMatrix; }
  // Which nested areas are filled: 0 every other one from the outside in (islands are holes,
  // islands in them filled again), 1 the outermost area only, 2 all inside the outer boundaries.
  // Text boxes only ever keep the fill off their text.
  uint8_t GetIslandStyle() const { return FIslandStyle; }
  void SetIslandStyle(uint8_t Value) { FIslandStyle = Value <= 2 ? Value : 0; }

  TkvCADEntities GetEntType() const override { return ceCurvePolygon; }
  TFPoint GetExtrusion() const override { return FExtrusion; }
  void SetExtrusion(const TFPoint& Value) override { FExtrusion = Value; }
  // Walks with the object coordinate system composed into the record when it is needed; the
  // record is put back whole afterwards.
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  bool IsInClipArea(TkvDXFConverter* AConverter) const override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Takes a boundary data object in place of the one held (AIndex is not used); anything else is
  // refused. The object already held, handed in again, stays as it is.
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  // The corners of the box in object coordinates; answers False.
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override;
  void CalcMatrix() override;
  void ClearBoundaryData() override;
  void GetTransformedBox(TkvDXFConverter* AConverter, const TFRect& ABox,
                         TFRect& AResult) const override;
  void GenerateBoundaries(TkvDXFConverter* AConverter) override;

  // ---- the fill branch's last operations ----
  // The entity colour here.
  virtual TkvColorCAD GetFillColor() const { return GetColorCAD(); }
  virtual void SetFillColor(const TkvColorCAD& Value) {}
  // (0, 0, 0) here.
  virtual TFPoint GetOffset() const { return {}; }
  virtual void SetOffset(const TFPoint& Value) {}
  // True when the extrusion is not (0, 0, 1) or the elevation is not 0.
  virtual bool NeedsOCSMatrix() const;

protected:
  TFMatrix FMatrix = IdentityMatrix;

private:
  TkvEntityPtr<TkvCADBoundaryData> FBoundaryData;
  TFPoint FElevation{};
  TFPoint FExtrusion = DefaultExtrusion;
  uint8_t FIslandStyle = 0;
};
