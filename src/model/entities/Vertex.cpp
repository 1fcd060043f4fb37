/*
 * Stores one polyline vertex and keeps its bulge and widths in step with its flag word. The 3D
 * bit, 0x20, decides whether the bulge and width setters take effect, so it has to be settled
 * before they are called. Face corner numbers live in a separately owned array made on the first
 * valid write, so a plain vertex carries only a null pointer.
 */
#include "model/entities/Vertex.h"

KV_ENTITY_CLASS_IMPL(TkvDXFVertex, TkvDXFEntity)

void TkvDXFVertex::SetBulge(double Value) {
  if (!GetIs3DVertex()) FBulge = Value;
}

void TkvDXFVertex::SetStartWidth(double Value) {
  if (!GetIs3DVertex()) FStartWidth = Value;
}

void TkvDXFVertex::SetEndWidth(double Value) {
  if (!GetIs3DVertex()) FEndWidth = Value;
}

void TkvDXFVertex::SetIs3DVertex(bool Value) {
  FFlags = Value ? (FFlags | 0x20) : (FFlags & ~0x20);
  if (Value) FBulge = FEndWidth = FStartWidth = 0;
}

int32_t TkvDXFVertex::GetPolyFaceVertexIndex(int32_t AIndex) const {
  if (!FPolyFaceVertexIndexes || AIndex < 1 || AIndex > 4) return 0;
  return (*FPolyFaceVertexIndexes)[size_t(AIndex - 1)];
}

void TkvDXFVertex::SetPolyFaceVertexIndex(int32_t AIndex, int32_t Value) {
  SetPolyFaceIndex(AIndex, Value);
}

int32_t TkvDXFVertex::GetPolyFaceIndex(int32_t AIndex) const {
  // Here -1 also answers an index outside 1 to 4, which keeps both failures apart from a stored 0;
  // GetPolyFaceVertexIndex answers 0 for them.
  if (!FPolyFaceVertexIndexes || AIndex < 1 || AIndex > 4) return -1;
  return (*FPolyFaceVertexIndexes)[size_t(AIndex - 1)];
}

void TkvDXFVertex::SetPolyFaceIndex(int32_t AIndex, int32_t Value) {
  if (AIndex < 1 || AIndex > 4) return;
  if (!FPolyFaceVertexIndexes)
    FPolyFaceVertexIndexes = std::make_unique<TkvPolyFaceVertexIndexes>();
  (*FPolyFaceVertexIndexes)[size_t(AIndex - 1)] = Value;
}

TFRect TkvDXFVertex::GetBox() const {
  return {FPoint.X, FPoint.Y, FPoint.Z, FPoint.X, FPoint.Y, FPoint.Z};
}

void TkvDXFVertex::FreeOwnedData() {
  TkvDXFEntity::FreeOwnedData();
  FPolyFaceVertexIndexes.reset();
}

void TkvDXFVertex::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFEntity::AssignEntity(Source);
  auto S = dynamic_cast<const TkvDXFVertex*>(Source);
  if (!S || S == this) return;
  // The fields are copied directly, not through the setters, so a 3D bit already set in the target
  // cannot block the bulge and widths.
  FPoint = S->FPoint;
  FPolyFaceVertexIndexes =
      S->FPolyFaceVertexIndexes
          ? std::make_unique<TkvPolyFaceVertexIndexes>(*S->FPolyFaceVertexIndexes)
          : nullptr;
  FBulge = S->FBulge;
  FEndWidth = S->FEndWidth;
  FFlags = S->FFlags;
  FStartWidth = S->FStartWidth;
}
