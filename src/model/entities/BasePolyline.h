#pragma once
// The base of every entity that reaches the renderer as one generated list of points: it owns
// the points, a flags word and a box, and runs the common load sequence.
#include <memory>

#include "foundation/kvLists.h"
#include "model/entities/VertexBase.h"

class TkvCADBasePolyline : public TkvDXFPenLine {
  KV_ENTITY_CLASS(TkvCADBasePolyline)
public:
  // Flag bits of the word.
  static constexpr int32_t cFlagClosed = 0x1;
  static constexpr int32_t cFlagPolyline3D = 0x8;
  static constexpr int32_t cFlagMesh = 0x10;
  static constexpr int32_t cFlagMeshNClosed = 0x20;
  static constexpr int32_t cFlagPolyface = 0x40;
  static constexpr int32_t cFlagPLinegen = 0x80;
  static constexpr int32_t cFlagCrossSegments = 0x200;
  static constexpr int32_t cFlagDashPairs = 0x800;

  virtual void ApplyElevation();
  virtual bool GetClosed() const { return (FFlags & cFlagClosed) != 0; }
  virtual double GetElevation() const { return 0; }
  virtual bool GetIsPolygonMesh() const { return false; }
  virtual void SetClosed(bool Value) { SetFlagBit(cFlagClosed, Value); }
  virtual void SetIsPLinegen(bool Value) { SetFlagBit(cFlagPLinegen, Value); }
  virtual void CalcPolyBox();
  virtual void GeneratePoints() {}
  virtual double GetArea() const { return 0; }
  virtual double GetLength() const { return 0; }
  virtual bool HasWidth(bool AFull) const { return false; }

  bool GetIsPLinegen() const { return (FFlags & cFlagPLinegen) != 0; }
  bool IsPolyZThickness() const { return GetZThick() != 0; }
  // Points that are cheap to make again are not kept after the load (see DropPoints): the
  // first ask makes them again, as the load made them.
  const TFPointList& GetPolyPoints() const {
    if (FPointsDropped) RestorePoints();
    return Points();
  }
  TFPointList& PolyPoints() {
    if (FPointsDropped) RestorePoints();
    return Points();
  }
  int32_t PointCount() const { return GetPolyPoints().GetCount(); }
  // PointCount, without making points that were let go where the class can count them; -1
  // where it cannot.
  virtual int32_t CountPointsToMake() const { return FPointsDropped ? -1 : PointCount(); }
  TFPoint GetPolyPoint(int32_t Index) const { return GetPolyPoints().List()[Index]; }
  // The points GetPolyPoints gives, for reading only: points that were let go are made in
  // AScratch where the class can make them without changing the entity, so that a draw neither
  // keeps them nor allocates for them.
  const TFPointList& PolyPointsIn(TFPointList& AScratch) const {
    return MakeLetGoPoints(AScratch) ? AScratch : GetPolyPoints();
  }
  // The points that were let go, made into AOut without changing the entity (safe beside other
  // readers); false, AOut undefined, where the points are kept or the class cannot make them.
  bool MakeLetGoPoints(TFPointList& AOut) const {
    return FPointsDropped && MakeDroppedPoints(AOut);
  }
  bool PointsDropped() const { return FPointsDropped; }
  // Frees the points when the class can make them again from its data alone; the box stays.
  void DropPoints();
  // Each point raised by the elevation; with a thickness a raised copy of the chain appended.
  void AddElevationAndThickness(TFPointList& AList) const;

  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  TFRect GetBox() const override { return FBox; }
  bool GetBoxPoints(const TkvBoxPointProc& AProc, bool AFull) const override;
  // GetBoxPoints of a polyline that let its points go, with what was made of them already:
  // APoints as MakeLetGoPoints made them and ACount as CountPointsToMake gave it.
  bool GetBoxPointsOfMade(const TFPointList& APoints, int32_t ACount, const TkvBoxPointProc& AProc,
                          bool AFull) const;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  // The part of Loaded that is the entity's own business (its points, their elevation and its
  // box), done ahead of it for AConverter, which must hold the entity already: the document runs
  // it for many entities at once on several threads. True when done; the next Loaded then only
  // binds the defaults. False, with nothing changed, for what must run in order: a thickness (its
  // dashes use the shared pattern), generated entities, classes whose Loaded does more.
  bool PrepareGeometry(TkvDXFConverter* AConverter);
  // Drops what PrepareGeometry made ready, so that the next Loaded makes it again.
  void DiscardPreparedGeometry() { FGeometryReady = false; }

protected:
  // Whether this object's geometry may be made by PrepareGeometry.
  virtual bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const { return false; }
  // Whether GeneratePoints and ApplyElevation make the same points again at any later time
  // (no thickness: its dashes depend on the pattern's scale at the load).
  virtual bool CanDropPoints() const { return false; }
  // Makes into AOut the very points that making them again would keep, changing nothing; false
  // where the class cannot.
  virtual bool MakeDroppedPoints(TFPointList& AOut) const { return false; }
  // For points the load would make and let go at once: widens ABox by them, and leaves the
  // rest as making them would, without keeping them even for a moment; false where the class
  // cannot tell (nothing changed).
  virtual bool BoxWithoutPoints(TFRect& ABox) { return false; }
  // What is made with the points and let go with them.
  virtual void PointsLetGo() {}
  void SetFlagBit(int32_t ABit, bool Value) { FFlags = Value ? (FFlags | ABit) : (FFlags & ~ABit); }
  // With a thickness and a dashed pattern the points become dash pairs (flag $800); ACounts
  // gives the points per vertex, nullptr runs the pattern along the whole chain.
  void ApplyDashesToPoints(const TkvIntegerList* ACounts);
  void ApplyExtrusionToPoints();
  void ExtrudePoints(TFPointList& AList) const;
  int32_t PartsInCircle() const;
  TFRect FBox = BadFRect;

private:
  void MakeGeometry();
  void RestorePoints() const;
  // The list, made on first use: entities that let their points go keep no list at all.
  TFPointList& Points() const {
    if (!FPolyPoints) FPolyPoints = std::make_unique<TFPointList>();
    return *FPolyPoints;
  }
  mutable std::unique_ptr<TFPointList> FPolyPoints;
  int32_t FFlags = 0;
  bool FGeometryReady = false;
  bool FPointsDropped = false;
};
