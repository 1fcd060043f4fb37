// An STL facet answers its box and shape flags by a short way when its fourth corner repeats
// the third: every answer must be the 3D face's own (less the first triangle's turn).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "model/entities/Face3D.h"
#include "model/entities/STLFace.h"

namespace {

bool SameBoxBits(const TFRect& A, const TFRect& B) {
  return std::memcmp(&A, &B, sizeof(TFRect)) == 0;
}

std::string BoxText(const TFRect& R) {
  char S[160];
  std::snprintf(S, sizeof S, "%.17g %.17g %.17g / %.17g %.17g %.17g", R.Left, R.Bottom, R.Z1,
                R.Right, R.Top, R.Z2);
  return S;
}

} // namespace

TEST(STLFace, BoxAndShapeFlagsAreTheThreeDFaceOnes) {
  const double Near = 1e-10;
  struct TCase {
    const char* Name;
    TFPoint A, B, C;
    std::optional<TFPoint> D = {}; // the fourth corner when it is not C
    double ZThick = 0;
    std::optional<TFPoint> Extrusion = {};
  } Cases[] = {
      {"facing up", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"facing down", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {"tilted", {-3, 2, 5}, {1, -4, 2}, {7, 8, -9.5}},
      {"on a line", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {"one point", {4, 4, 4}, {4, 4, 4}, {4, 4, 4}},
      {"B next to C", {0, 0, 0}, {1, 1, 0}, {1, 1 + Near, 0}},
      // The folding drops C: the box must not take it.
      {"A next to C", {0, 0, 0}, {5, 5, 5}, {-Near, Near, -Near}},
      {"A on C", {0, 0, 0}, {5, 5, 5}, {0, 0, 0}},
      {"a quad", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, TFPoint{0, 1, 1}},
      // B next to C swaps C for the fourth corner: only its bits tell -0 from 0 in the box.
      {"a signed zero apart", {1, 1, 1}, {Near, Near, Near}, {0, 0, 0}, TFPoint{-0.0, -0.0, -0.0}},
      {"thick", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::nullopt, 2.5},
      {"extruded", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::nullopt, 0, TFPoint{0, 1, 0}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    auto Stl = MakeEntity<TkvSTL3dFace>();
    auto Face = MakeEntity<TkvDXF3dFace>();
    for (TkvDXFSolid* E :
         {static_cast<TkvDXFSolid*>(Stl.get()), static_cast<TkvDXFSolid*>(Face.get())}) {
      E->SetPoint(T.A);
      E->SetPoint1(T.B);
      E->SetPoint2(T.C);
      E->SetPoint3(T.D.value_or(T.C));
      E->SetZThick(T.ZThick);
      if (T.Extrusion) E->SetExtrusion(*T.Extrusion);
      // Bit $02 is kept, every other bit is made anew.
      E->SetInternalFlags(0xFF);
      E->Loaded(nullptr);
    }
    EXPECT_EQ(Stl->GetInternalFlags(), Face->GetInternalFlags() & ~0x10);
    EXPECT_TRUE(SameBoxBits(Stl->GetBox(), Face->GetBox()))
        << BoxText(Stl->GetBox()) << " against " << BoxText(Face->GetBox());
  }
}
