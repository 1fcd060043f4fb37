#pragma once
// A polyline vertex: a child record of polylines, not drawable on its own.
#include <array>
#include <memory>

#include "model/DXFEntity.h"

// The four corner numbers of a polyface face record (1-based; negative marks an invisible edge).
using TkvPolyFaceVertexIndexes = std::array<int32_t, 4>;

class TkvDXFVertex : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvDXFVertex)
public:
  KV_ENTITY_XML_FORM
  const TFPoint& GetPoint() const { return FPoint; }
  void SetPoint(const TFPoint& Value) { FPoint = Value; }
  double GetBulge() const { return FBulge; }
  double GetStartWidth() const { return FStartWidth; }
  double GetEndWidth() const { return FEndWidth; }
  // A 3D vertex keeps zeros.
  void SetBulge(double Value);
  void SetStartWidth(double Value);
  void SetEndWidth(double Value);
  bool GetIs3DVertex() const { return (FFlags & 0x20) != 0; }
  // Setting it clears bulge and widths.
  void SetIs3DVertex(bool Value);
  bool IsSplineFrameControlPoint() const { return (FFlags & 0x10) != 0; }
  bool IsPolyfaceMeshVertex() const { return FFlags == 128; }
  bool HasBulge() const { return FBulge != 0; }
  // 0 while the vertex has no face data.
  int32_t GetPolyFaceVertexIndex(int32_t AIndex) const;
  void SetPolyFaceVertexIndex(int32_t AIndex, int32_t Value);
  int32_t GetPolyFaceVertexIndex1() const { return GetPolyFaceVertexIndex(1); }
  int32_t GetPolyFaceVertexIndex2() const { return GetPolyFaceVertexIndex(2); }
  int32_t GetPolyFaceVertexIndex3() const { return GetPolyFaceVertexIndex(3); }
  int32_t GetPolyFaceVertexIndex4() const { return GetPolyFaceVertexIndex(4); }
  // Index 1 to 4; -1 while the vertex has no face data.
  int32_t GetPolyFaceIndex(int32_t AIndex) const;
  // Ignores an index outside 1 to 4.
  void SetPolyFaceIndex(int32_t AIndex, int32_t Value);
  bool HasPolyFaceIndexes() const { return FPolyFaceVertexIndexes != nullptr; }

  bool IsHandleRequired() const override { return false; }
  // A vertex always counts as loaded.
  uint8_t GetInternalFlags() const override { return 0x01; }
  uint64_t GetHandle() const override { return FHandle; }
  void SetHandle(uint64_t Value) override { FHandle = Value; }
  int32_t GetFlags() const override { return FFlags; }
  void SetFlags(int32_t Value) override { FFlags = Value; }
  TFRect GetBox() const override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  int32_t FFlags = 0;
  uint64_t FHandle = 0;
  TFPoint FPoint;
  double FBulge = 0;
  double FEndWidth = 0;
  std::unique_ptr<TkvPolyFaceVertexIndexes> FPolyFaceVertexIndexes;
  double FStartWidth = 0;
};
