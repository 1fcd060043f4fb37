#pragma once
// The POLYLINE entity in all its forms: 2D polyline with bulges and widths, 3D polyline, polygon
// mesh and polyface mesh, with its vertex children. The elevation is the Z of Point.
#include <memory>
#include <span>
#include <vector>

#include "foundation/kvListsNotify.h"
#include "model/entities/BasePolyline.h"

class TkvDXFVertex;
class TkvLines;

class TkvDXFPolyline : public TkvCADBasePolyline {
  KV_ENTITY_CLASS(TkvDXFPolyline)
public:
  KV_ENTITY_XML_FORM
  TkvDXFPolyline();
  ~TkvDXFPolyline() override;

  // The width outline: quads of four points, nullptr without width. Kept only for a polyline
  // with an elevation or a thickness, or once asked for here or made by CreateWidthSegments;
  // others build it when drawn (BuildWidthOutline), as it would hold most of a drawing's memory.
  const TFPointList* GetArrows() const;
  bool KeepsArrows() const { return Arrows() != nullptr; }
  TFPointList& ArrowsNeeded();
  void FreeArrows() {
    if (FRare) FRare->Arrows.reset();
  }
  TkvLines* GetArrowsLines() const { return FRare ? FRare->ArrowsLines : nullptr; }
  void SetArrowsLines(TkvLines* Value);
  int32_t GetMeshM() const { return FRare ? FRare->MeshM : 0; }
  void SetMeshM(int32_t Value);
  int32_t GetMeshN() const { return FRare ? FRare->MeshN : 0; }
  void SetMeshN(int32_t Value);
  // Four corner indexes per face record, as read; nullptr when there are none.
  const TkvIntegerList* GetPolyFaceVertexIndexes() const {
    return FRare ? FRare->PolyFaceVertexIndexes.get() : nullptr;
  }
  const std::vector<TkvEntityPtr<>>& GetPolyLineEntities() const;
  double GetStartWidth() const { return FRare ? FRare->StartW : 0; }
  void SetStartWidth(double Value);
  double GetEndWidth() const { return FRare ? FRare->EndW : 0; }
  void SetEndWidth(double Value);
  double GetGlobalWidth() const { return FGlobalW; }
  void SetGlobalWidth(double Value);
  // Points each vertex contributed: 1, k for a bulge arc, -1 spline frame point, 4 face record.
  // They belong to the points: let go with them and made again with them.
  const TkvIntegerList& GetPointsCounts() const;
  void SetPointsCounts(std::unique_ptr<TkvIntegerList> Value);
  void SetElevation(double Value) { FPoint.Z = Value; }
  bool GetPolyline3D() const { return (GetFlags() & cFlagPolyline3D) != 0; }
  void SetPolyline3D(bool Value) { SetFlagBit(cFlagPolyline3D, Value); }
  bool GetIsMeshMClosed() const { return GetClosed(); }
  bool GetIsMeshNClosed() const { return (GetFlags() & cFlagMeshNClosed) != 0; }
  bool GetIsPolyFaceMesh() const;
  int32_t VertexCount() const;
  // The vertex object (made first from the packed vertices, see SetPackedVertices).
  TkvDXFVertex* GetVertex(int32_t I) const;
  // What the geometry reads of a vertex, without making vertex objects.
  TFPoint VertexPoint(int32_t I) const;
  double VertexBulge(int32_t I) const;
  double VertexStartWidth(int32_t I) const;
  double VertexEndWidth(int32_t I) const;
  int32_t VertexFlags(int32_t I) const;
  // The vertices of a light-weight polyline as read, for a polyline without vertices: points,
  // and bulges and start and end widths when any is not zero (else empty). They stay packed,
  // a small part of the memory of vertex objects, until something asks for the vertices as
  // objects (GetVertex, GetEntity, the edits); the geometry reads them as they are.
  void SetPackedVertices(std::span<const TFPoint> APoints, std::span<const double> ABulges,
                         std::span<const double> AStartWidths, std::span<const double> AEndWidths);
  bool HasPackedVertices() const { return FPacked != nullptr; }
  // Entities are freed by Free alone; some polylines hold their packed vertices in the block
  // of the object itself.
  static void* operator new(size_t ASize);
  static void operator delete(void* P);
  // Packed vertices none of which has a bulge: the points are the vertices' own.
  bool HasStraightPackedVertices() const;
  // For a loop over packed vertices without bulges: vertex I's X and Y at AXY[I * AStride], its
  // Z next to them when AStride is 3, else AZ; false (nothing set) for other vertices.
  bool StraightPackedPoints(const double*& AXY, size_t& AStride, double& AZ) const;
  // Packed vertices made by MakeWithSharedPoints: their points' block, and in AKept how many of
  // its points (TF2DPoint items, from the first) are the vertices' with repeats left out;
  // nullptr for other vertices.
  TkvSharedItems* SharedPackedPoints(uint32_t& AKept) const;
  // The load pass went over the packed vertices: their handles are AFirstHandle for the first
  // and the others following (0: none), and vertex objects made from them are loaded.
  void PackedVerticesLoaded(uint64_t AFirstHandle);
  // The points and the counts of each vertex (GetPointsCounts) that making them again would
  // keep, into AOut and ACounts (when given), changing nothing; false where the class cannot.
  bool MakePointsAndCounts(TFPointList& AOut, TkvIntegerList* ACounts) const;
  // The points are what the vertices alone give (MakePointsAndCounts can make them).
  bool PointsFromVerticesAlone() const;
  // Rebuilds Arrows with ALines (nullptr: solid) under AMatrix (may be nullptr).
  void CreateWidthSegments(TkvLines* ALines, const TFMatrix* AMatrix);
  // The outline CreateWidthSegments makes, into AOut (emptied without width); the polyline is
  // only read, so that draws may share it.
  // APoints and ACounts, when given, are what MakePointsAndCounts gives.
  void BuildWidthOutline(TkvLines* ALines, const TFMatrix* AMatrix, TFPointList& AOut,
                         const TFPointList* APoints = nullptr,
                         const TkvIntegerList* ACounts = nullptr);
  // Walks the generated entities when the document keeps arcs as entities.
  virtual void Iterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                       const TkvCADEntityProc& FinishProc);

  double GetElevation() const override { return FPoint.Z; }
  bool GetIsPolygonMesh() const override;
  bool HasExtrusion() const override;
  bool HasWidth(bool AFull) const override;
  double GetArea() const override;
  double GetLength() const override;
  void ApplyElevation() override;
  void CalcPolyBox() override;
  void GeneratePoints() override;
  TkvCADEntities GetEntType() const override { return cePolyline; }
  int32_t CountPointsToMake() const override;
  int32_t GetCount() const override;
  TkvDXFEntity* GetEntity(int32_t AIndex) const override;
  void SetEntity(int32_t AIndex, TkvDXFEntity* AEntity) override;
  int32_t IndexOfEntity(const TkvDXFEntity* AEntity) const override;
  // Only vertices are accepted; a 3D polyline marks them 3D first.
  bool InsertEntity(int32_t AIndex, TkvEntityPtr<> AEntity) override;
  TkvDXFEntity* DeleteEntity(int32_t AIndex) override;
  void Clear(bool ADoFree) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;

protected:
  bool CanPrepareGeometry(const TkvDXFConverter* AConverter) const override;
  bool CanDropPoints() const override;
  bool MakeDroppedPoints(TFPointList& AOut) const override;
  bool BoxWithoutPoints(TFRect& ABox) override;
  void PointsLetGo() override { FPointsCounts.reset(); }
  // Not when the document keeps arcs as entities or entities made before are still held.
  bool CanPrepareOwnGeometry(const TkvDXFConverter* AConverter) const;

private:
  friend class TkvDXFLWPolyline;
  struct TPacked;
  // SetPackedVertices with their parts found (bulges, start and end widths in ALists), into
  // AAt (room for their bytes) when given.
  void PackVertices(std::span<const TFPoint> APoints, const std::span<const double> (&ALists)[3],
                    uint8_t AParts, void* AAt);
  // The vertices MakeWithSharedPoints describes, into AAt (room for their bytes).
  void PackShared(TkvSharedItems& APoints, uint32_t AKept, std::span<const uint32_t> ARepeats,
                  double AZ, void* AAt);
  struct TPackedFree {
    void operator()(TPacked* P) const;
  };
  bool UsesVertexList() const;
  // The vertex list, made on first use.
  TListNotify& Entities() const;
  // Turns the packed vertices into vertex objects.
  void UnpackVertices() const;
  // The points BuildPoints makes, or -1 for a mesh's.
  int64_t CountBuiltPoints() const;
  void BuildPoints();
  // The points of the vertices into AOut, which has room for CountBuiltPoints of them, up to
  // the end returned; AVertex hears what each vertex gave (its step, its index, its bulge arc
  // or nullptr).
  template <class F> TFPoint* WritePoints(TFPoint* AOut, F&& AVertex) const;
  TFPoint AdjustPoint(const TFPoint& P) const;
  // The arc and line entities of import mode carry the polyline's properties.
  template <class T> T* NewImportEntity();
  void FinishImportEntity(TkvDXFEntity* E);

  bool KeepsBuiltArrows() const;

  // What few polylines set, made on the first value that is not the default.
  struct TRare {
    TkvLines* ArrowsLines = nullptr;
    int32_t MeshM = 0;
    int32_t MeshN = 0;
    double StartW = 0;
    double EndW = 0;
    std::unique_ptr<TFPointList> Arrows;
    std::unique_ptr<TkvIntegerList> PolyFaceVertexIndexes;
    std::vector<TkvEntityPtr<>> PolyLineEntities;
  };
  TRare& Rare();
  TFPointList* Arrows() const { return FRare ? FRare->Arrows.get() : nullptr; }
  // Sets AField of the record, without making the record for a default value.
  template <class T> void SetRare(T TRare::*AField, T Value);
  // The four corner indexes of a face record, appended to the polyline's.
  void AddFaceRecord(const TkvDXFVertex& V);
  int32_t MeshM() const { return GetMeshM(); }
  int32_t MeshN() const { return GetMeshN(); }

  mutable std::unique_ptr<TListNotify> FEntities;
  mutable std::unique_ptr<TPacked, TPackedFree> FPacked;
  std::unique_ptr<TRare> FRare;
  // In the object, not the record: many light-weight polylines have a width of their own.
  double FGlobalW = 0;
  mutable std::unique_ptr<TkvIntegerList> FPointsCounts;
};
