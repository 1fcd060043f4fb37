#pragma once
// Flat entities: many short pieces of one colour held compactly as one list of points and one
// list of segment lengths (the plot-file readers collect strokes into them).
#include <span>

#include "foundation/kvLists.h"
#include "model/DXFObjectEntity.h"

class TkvCADBasePolyline;
class TkvCADPolyPolygon;
class TkvDXFLine;

class TkvFlatEntity : public TkvDXFObjectEntityColor {
  KV_ENTITY_CLASS(TkvFlatEntity)
public:
  // ---- point storage, chosen by the kind ----
  virtual void AddXY(double X, double Y, double Z) = 0;
  virtual TFPoint GetXY(int32_t AIndex) const = 0;
  // The 2D single list (X, Y pairs); nullptr for a kind that stores full points.
  virtual const TkvSingleList* GetPoints() const { return nullptr; }
  // Refused (no change) while the storage is sorted.
  virtual void SetXY(int32_t AIndex, const TFPoint& P) = 0;
  // Same colour as AEntity.
  virtual bool Accepts(const TkvDXFEntity* AEntity) const;
  virtual int32_t PCount() const { return 0; }

  const TkvIntegerList& GetCounts() const { return FCounts; }
  // For readers that build the counts themselves (seismic fills).
  TkvIntegerList& Counts() { return FCounts; }
  // The last point; BadFPoint when there is none.
  TFPoint GetXYLast() const;
  void SetBox(const TFRect& ABox) { FBox = ABox; }

  // Appends a polyline, a poly-polygon or a line; False (nothing added) for any other entity.
  bool Add(const TkvDXFEntity* AEntity);
  // With AMerge, when the first of APoints equals the last stored point within 1e-9, the rest
  // extends the last segment (True); otherwise APoints becomes a new open segment (False).
  bool AddSegment(std::span<const TFPoint> APoints, bool AMerge);
  // Appends APoint to the last segment (a new one when asked or when there is none); answers
  // the last segment's point count.
  int32_t AddSegmentPoint(const TFPoint& APoint, bool ACreateNewSegment);

  bool IsGraphicEntity() const override { return true; }
  // Flat entities never get handles.
  bool IsHandleRequired() const override { return false; }
  void SetHandle(uint64_t Value) override {}
  TFRect GetBox() const override { return FBox; }
  // Writers cannot store the lists: they take the generated ordinary entities.
  bool IsGroupNeeded() const override { return true; }
  bool IsGroupOwner() const override { return true; }
  bool FillGroup(TkvDXFConverter* AConverter) override { return false; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  virtual void ClearPoints() = 0;
  // One segment: ABox (when valid) merged, else every point grows the box; with AClose the first
  // point once more. An empty list adds nothing.
  void AddPoints(std::span<const TFPoint> APoints, const TFRect* ABox, bool AClose);
  void AddPolyPolygon(const TkvCADPolyPolygon* APolygon);
  void AddLine(const TkvDXFLine* ALine);
  void TakeAttributes(const TkvDXFEntity* AEntity);

  TFRect FBox = BadFRect;
  TkvIntegerList FCounts;
};

// 2D kinds: X and Y as single-precision pairs; Z reads as 0.
class TkvFlatEntity2D : public TkvFlatEntity {
  KV_ENTITY_CLASS(TkvFlatEntity2D)
public:
  void AddXY(double X, double Y, double Z) override;
  TFPoint GetXY(int32_t AIndex) const override;
  const TkvSingleList* GetPoints() const override { return &FPoints; }
  void SetXY(int32_t AIndex, const TFPoint& P) override;
  int32_t PCount() const override { return FPoints.GetCount() / 2; }
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  void ClearPoints() override { FPoints.Clear(); }

private:
  TkvSingleList FPoints;
};

class TkvFlatPoly : public TkvFlatEntity2D {
  KV_ENTITY_CLASS(TkvFlatPoly)
public:
  // Largest number of points one flat polyline takes.
  static constexpr int32_t cMaxPoints = 0x4000;

  TkvCADEntities GetEntType() const override { return ceFlatPoly; }
  double GetLineWeight() const override { return FLineWeight; }
  void SetLineWeight(double Value) override { FLineWeight = Value; }
  double GetThickness() const override { return FLineWeight; }
  void AssignEntity(const TkvDXFEntity* Source) override;
  // Same colour, a polyline, room for its points, and (once filled) exactly the same weight.
  bool Accepts(const TkvDXFEntity* AEntity) const override;
  // Per segment: more than two points a polyline (3D when any Z is not 0, else lightweight),
  // two a line, fewer nothing.
  bool FillGroup(TkvDXFConverter* AConverter) override;

private:
  double FLineWeight = 0;
};

// Filled 2D polygons with holes. Counts per polygon: its number n of contours, n point counts,
// then the polygon's total; a count of 0 ends the list.
class TkvFlatHatch : public TkvFlatEntity2D {
  KV_ENTITY_CLASS(TkvFlatHatch)
public:
  // Largest number of count entries one flat hatch takes.
  static constexpr int32_t cMaxCounts = 4097;

  TkvCADEntities GetEntType() const override { return ceFlatHatch; }
  // Same colour, a poly-polygon, and room for its contours in the counts.
  bool Accepts(const TkvDXFEntity* AEntity) const override;
  // One solid MPOLYGON per polygon, its contours as closed runs of lines.
  bool FillGroup(TkvDXFConverter* AConverter) override;
};

// 3D polylines: full points (the 2D single list stays unused).
class TkvFlatPoly3D : public TkvFlatPoly {
  KV_ENTITY_CLASS(TkvFlatPoly3D)
public:
  TkvCADEntities GetEntType() const override { return ceFlatPoly3D; }
  void AddXY(double X, double Y, double Z) override { F3DPoints.Add(TFPoint{X, Y, Z}); }
  TFPoint GetXY(int32_t AIndex) const override { return F3DPoints.GetItem(AIndex); }
  const TkvSingleList* GetPoints() const override { return nullptr; }
  void SetXY(int32_t AIndex, const TFPoint& P) override { F3DPoints.SetItem(AIndex, P); }
  int32_t PCount() const override { return F3DPoints.GetCount(); }
  void AssignEntity(const TkvDXFEntity* Source) override;

protected:
  void ClearPoints() override { F3DPoints.Clear(); }

private:
  TFPointList F3DPoints;
};
