#pragma once
// LEADER: a path of vertices (the spline's control points), straight or a spline, with an
// arrowhead at its first vertex drawn by an insert of the arrow block. Like a dimension it has a
// dimension style and a private override object for the variables that differ from it.
#include <cstdint>
#include <memory>

#include "model/entities/DimStyle.h"
#include "model/entities/Spline.h"

class TkvDXFInsert;

class TkvDXFLeader : public TkvDXFSpline {
  KV_ENTITY_CLASS(TkvDXFLeader)
public:
  KV_ENTITY_XML_FORM
  // ---- overrides ----
  void Init() override;
  bool BeginExtData(TkvCADExtendedData* AData) override;
  void EndExtData(TkvCADExtendedData* AData) override;
  TkvStyleItem* GetDimStyleItem() const override { return FStyles.GetStyleItem(); }
  TkvCADEntities GetEntType() const override { return ceLeader; }
  // The path, then the arrowhead when both are visible.
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void SetColorCAD(const TkvColorCAD& Value) override;
  void SetConverter(TkvDXFConverter* AConverter) override;
  void SetVisibility(bool Value) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Always DIMSCALE and DIMASZ, and the arrow block's record when there is one.
  bool GetExtData(TkvCADExtendedData* AData) override;

  // ---- the leader ----
  // Completes the path of a leader with an annotation: the DXF reader passes AHookIncluded
  // True, the DWG reader False; ATextPosVert is the style's TextPosVert when the file gives none.
  void AddHookLine(bool AHookIncluded, int32_t ADirection, double AWidth, double AGap,
                   int32_t ATextPosVert, const TFPoint& AHookVector);

  // The arrowhead's insert; owned by the leader.
  TkvDXFInsert* GetInsert() const { return FInsert; }
  bool GetIsSpline() const { return FIsSpline; }
  void SetIsSpline(bool Value) { FIsSpline = Value; }
  // What the leader points at: 0 a multi-line text, 1 a tolerance, 2 a block reference, 3 none;
  // and the handle of that annotation (0 for none).
  int32_t GetAnnotationType() const { return FAnnotationType; }
  void SetAnnotationType(int32_t Value) { FAnnotationType = Value; }
  uint64_t GetAnnotationHandle() const { return FAnnotationHandle; }
  void SetAnnotationHandle(uint64_t Value) { FAnnotationHandle = Value; }
  bool GetArrowhead() const { return FArrowhead; }
  void SetArrowhead(bool Value) { FArrowhead = Value; }
  // Set by Loaded: the first and the last vertex, and the direction (degrees) towards the tip.
  const TFPoint& GetArrowPoint() const { return FArrowPoint; }
  const TFPoint& GetTextPoint() const { return FTextPoint; }
  double GetArrowAngle() const { return FArrowAngle; }

  TkvDXFDimensionStyle* GetDimStyle() const { return FStyles.GetStyle(); }
  TkvDXFEntity* GetDimStyleRef() const { return FStyles.GetStyleRef(); }
  // An existing override object takes the style and forgets its overrides.
  void SetDimStyle(TkvDXFEntity* Value) { FStyles.SetStyle(Value); }
  // The override object, created (and given the style) on first use.
  TkvDXFDimensionProperties* GetProperties() { return FStyles.GetProperties(GetConverter()); }
  TkvDXFDimensionProperties* GetPropertiesIfAny() const { return FStyles.GetPropertiesIfAny(); }

  // ---- variables, through the override object ----
  double GetArrowSize();
  // A negative size is ignored; otherwise ArrowScale becomes 1.
  void SetArrowSize(double Value);
  double GetArrowScale();
  void SetArrowScale(double Value);
  // The leader arrow's type (255 reads as the common type).
  uint8_t GetArrowType();
  void SetArrowType(uint8_t Value);
  TkvDXFEntity* GetDIMLDRBLK();
  // Also empties the arrowhead's block, so that the next load takes the new one.
  void SetDIMLDRBLK(TkvDXFEntity* Value);
  TkvDXFEntity* GetDIMBLK();
  void SetDIMBLK(TkvDXFEntity* Value);
  TkvDXFEntity* GetDimBlk1();
  void SetDimBlk1(TkvDXFEntity* Value);
  TkvDXFEntity* GetDimBlk2();
  void SetDimBlk2(TkvDXFEntity* Value);
  TkvDXFStyle* GetTextStyle();
  void SetTextStyle(TkvDXFEntity* Value);

private:
  void LoadArrowhead(TkvDXFConverter* AConverter, int32_t AIndexB);

  bool FArrowhead = true;
  int32_t FAnnotationType = 3;
  uint64_t FAnnotationHandle = 0;
  TFPoint FArrowPoint;
  double FArrowAngle = 0;
  TkvDimStyleHolder FStyles;       // the style and the override object
  TkvDXFInsert* FInsert = nullptr; // owned
  bool FIsSpline = false;
  TFPoint FTextPoint;
};
