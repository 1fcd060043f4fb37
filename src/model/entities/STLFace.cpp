#include "model/entities/STLFace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"

KV_ENTITY_CLASS_IMPL(TkvSTL3dFace, TkvDXF3dFace)

namespace {

// Bit for bit, so that a signed zero never passes for the other one.
bool StlFaceSameCorner(const TFPoint& A, const TFPoint& B) {
  return std::memcmp(&A, &B, sizeof(TFPoint)) == 0;
}

} // namespace

// A mesh of a million facets asks these two for every face. A facet's fourth corner repeats its
// third, which makes the corners' folding and the first triangle's turn needless; the answers
// are those of the 3D face's own steps, which run for any other face.
void TkvSTL3dFace::UpdateShapeFlags() {
  const TFPoint A = GetPoint(), B = GetPoint1(), C = GetPoint2();
  if (!StlFaceSameCorner(GetPoint3(), C)) {
    TkvDXF3dFace::UpdateShapeFlags();
    SetInternalFlags(GetInternalFlags() & ~0x10);
    return;
  }
  // The folding leaves the corners A, B, C, C whatever it finds; the first triangle's turn
  // ($10) is never kept.
  uint8_t Flags = GetInternalFlags() & 0x02;
  if (FPointLength(CrossFPoint(SubFPoint(B, A), SubFPoint(C, A))) <= 1e-9) Flags |= 0x40;
  const TFPoint N2 = CrossFPoint(SubFPoint(C, A), SubFPoint(C, A));
  const double L2 = FPointLength(N2);
  if (L2 <= 1e-9)
    Flags |= 0x80;
  else if (std::fabs(std::acos(std::clamp(-N2.Z / L2, -1.0, 1.0))) < M_PI / 2)
    Flags |= 0x20;
  SetInternalFlags(Flags);
}

TFRect TkvSTL3dFace::GetBox() const {
  const TFPoint A = GetPoint(), C = GetPoint2();
  // With A and C apart, the folding drops at most the repeated C.
  if (GetZThick() != 0 || HasExtrusion() || !StlFaceSameCorner(GetPoint3(), C) ||
      IsEqualFPoints(A, C, 1e-9))
    return TkvDXF3dFace::GetBox();
  TFRect R = BadFRect;
  ExpandFRect(R, A);
  ExpandFRect(R, GetPoint1());
  ExpandFRect(R, C);
  return R;
}
