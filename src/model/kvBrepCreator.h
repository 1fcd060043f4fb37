#pragma once
// Places what the mesh builder (and the SAT parser's wireframes) produce into the drawing:
// nested generated blocks "kvBrepBlock_..." referenced by inserts, index faces for the faces of
// the face map, topology objects whose mass properties become invisible attributes, 3D polylines
// for wires, fit-point splines for isolines and 3D faces for triangles.
#include <string>
#include <vector>

#include "model/entities/BrepEntity.h"
#include "model/entities/Spline.h"

class TkvDXFBlock;
class TkvDXFInsert;
class TkvSATParser;

// Only a tag: entities asked for with it are made as splines drawn through their fit points.
class TkvPolyline3D : public TkvDXFSpline {
  KV_ENTITY_CLASS(TkvPolyline3D)
};

class TkvCreatorEntityBase {
public:
  TkvCreatorEntityBase(TkvDXFConverter* AConv, TkvDXFEntity* ABase);
  virtual ~TkvCreatorEntityBase() = default;
  TkvCreatorEntityBase(const TkvCreatorEntityBase&) = delete;
  TkvCreatorEntityBase& operator=(const TkvCreatorEntityBase&) = delete;

  TkvDXFConverter* GetConverter() const { return FConverter; }
  TkvDXFEntity* GetBase() const { return FBase; }
  // The current face inside a current block, else the current block, else the base.
  TkvDXFEntity* GetCurrentParent() const;
  // Hands AEntity to the current parent; answers that parent (nullptr when it refused, and the
  // entity is freed).
  virtual TkvDXFEntity* AddEntity(TkvEntityPtr<> AEntity);
  // Extends the current parent's last child of the same kind when AFirstPoint continues it
  // (IsCreated False), else makes a new entity (IsCreated True) that the caller adds.
  TkvDXFEntity* CreateEntity(TkvDXFEntityClass AClass, const TFPoint* AFirstPoint,
                             const TFPoint* ALastPoint, bool& IsCreated);
  void BeginSegment(const TkvColorCAD& AColor, int32_t AIndexFaceMap, const std::string& AName);
  void EndSegment();

  // Library callbacks; AMeshParam is a cell holding the builder.
  static void SegmentBegin(void* AMeshParam, int32_t AIndex, const TkvSegmentInfo* AInfo);
  static void SegmentEnd(void* AMeshParam);
  static void WireSegment(const TkvWireSegment* ASegment);
  static void IsoSegment(const TkvWireSegment* ASegment);
  // AMeshParam is a cell holding the receiving group.
  static void Triangles(const TkvTriangleBatch* ABatch, void* AMeshParam);

protected:
  virtual TkvDXFEntity* DoAddEntity(TkvEntityPtr<> AEntity);
  virtual TkvEntityPtr<> CreateIndexFace(int32_t AIndex);
  virtual TkvEntityPtr<TkvBrepObjectTopology> CreateTopology(const TFPoint& ACenterMass,
                                                             const std::string& AName, double AArea,
                                                             double AVolume);
  virtual void SetFaceArea(double AArea);
  // A new entity of AClass with the base's layer, line type and scale; the base's colour when
  // the current parent is the base, else by block.
  TkvEntityPtr<> NewDefaultEntity(TkvDXFEntityClass AClass) const;
  TkvDXFEntity* CurrentFace() const { return FCurrentFace; }

private:
  void AddSegment(TkvDXFEntityClass AClass, const TkvWireSegment& ASegment);
  void FinishBlock(TkvDXFBlock* ABlock);
  void AddAttrib(TkvDXFInsert* AInsert, const std::string& ATag, const std::string& AText);

  TkvDXFConverter* FConverter;
  TkvDXFEntity* FBase;
  TkvStackObject FStackBlock, FStackTopology, FStackInsert;
  TkvDXFBlock* FCurrentBlock = nullptr;
  TkvDXFEntity* FCurrentFace = nullptr;
  TkvBrepObjectTopology* FCurrentTopology = nullptr;
  TkvDXFInsert* FCurrentInsert = nullptr;
  // Per open library segment: whether its begin opened a block (topology records do not).
  std::vector<bool> FSegmentOpened;
};

class TkvSatCreatorEntity : public TkvCreatorEntityBase {
public:
  TkvSatCreatorEntity(TkvSATParser* AOwner, TkvDXFEntity* ABase);
  TkvDXFEntity* AddEntity(TkvEntityPtr<> AEntity) override;

protected:
  TkvEntityPtr<> CreateIndexFace(int32_t AIndex) override;
  void SetFaceArea(double AArea) override;

private:
  TkvSATParser* FOwner;
};

// The colour "by block": index 0.
TkvColorCAD BrepColorByBlock();
