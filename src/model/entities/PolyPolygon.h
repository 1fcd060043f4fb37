#pragma once
// The filled multi-contour polygon, root of the fill branch: a list of closed 2D contours drawn
// as one area. Its Loaded fixes the order in which the fill classes build their geometry.
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvLists.h"
#include "model/DXFObjectEntity.h"

class TkvCADPolyPolygon : public TkvDXFObjectEntityLineType {
  KV_ENTITY_CLASS(TkvCADPolyPolygon)
public:
  KV_ENTITY_XML_FORM
  // A slot may hold nullptr (skipped wherever contours are read).
  using TBoundaries = std::vector<std::unique_ptr<TF2DPointList>>;

  const TBoundaries& GetBoundaries() const { return FBoundaryPolylines; }
  TBoundaries& Boundaries() {
    SetClassBit(cBoxReady, false);
    return FBoundaryPolylines;
  }
  // Appends a new empty contour and answers it.
  TF2DPointList& AddBoundary();
  // The same with room for ACapacity points in the contour's own block.
  TF2DPointList& AddBoundary(int32_t ACapacity);
  // A contour of APoints' points (TF2DPoint items), held with their other holders, not copied.
  TF2DPointList& AddBoundary(TkvSharedItems& APoints);
  // Closes the contours and makes the box ahead of the next Loaded, which then keeps them: the
  // plain polygon only (the fill classes make their contours in Loaded); nothing may change the
  // contours in between. Touches nothing but the polygon, so it may run on any thread.
  void PrepareBox();

  bool IsGraphicEntity() const override { return true; }
  TFRect GetBox() const override;
  TkvCADEntities GetEntType() const override { return cePolyPolygon; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

  // ---- the polygon branch's operations; the fill classes override them ----
  virtual bool RotatePattern(double AAngle) { return false; }
  virtual bool ScalePattern(double AScale) { return false; }
  virtual void CalcMatrix() {}
  virtual void ClearBoundaryData() {}
  // Every non-empty contour whose last point is not its first gets the first appended.
  virtual void CloseBoundaries();
  virtual void GetTransformedBox(TkvDXFConverter* AConverter, const TFRect& ABox,
                                 TFRect& AResult) const {
    AResult = ABox;
  }
  virtual std::string GetHatchName() const { return "SOLID"; }
  virtual bool GetSolidFill() const { return true; }
  virtual void GenerateBoundaries(TkvDXFConverter* AConverter) {}
  virtual void GenerateFill() {}
  virtual void SetHatchName(const std::string& Value) {}
  virtual void SetSolidFill(bool Value) {}

protected:
  TFRect FBox = BadFRect;

private:
  void BoxOfBoundaries();

  TBoundaries FBoundaryPolylines;
  // The box is made and the contours closed (PrepareBox).
  static constexpr uint8_t cBoxReady = 0x01;
};

// Enters the fill (hatches and their boundary edges too), image and flat entity classes in the
// global type registry and makes image definitions the entries the document creates in its image
// definition section.
void RegisterFillImageAndFlatClasses();
