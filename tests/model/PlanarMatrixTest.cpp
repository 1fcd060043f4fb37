#include <gtest/gtest.h>

#include <cstring>

#include "model/entities/PlanarMatrix.h"

namespace {

bool SameBits(const TFMatrix& A, const TFMatrix& B) {
  return std::memcmp(&A, &B, sizeof(TFMatrix)) == 0;
}

} // namespace

// Every matrix comes back bit for bit, whether it was held in the plane or apart, also after
// changing between the two and through a copy.
TEST(PlanarMatrix, GivesBackEveryMatrixExactly) {
  const struct {
    const char* Name;
    TFMatrix M;
    bool Apart;
  } Cases[] = {
      {"identity", IdentityMatrix, false},
      {"turned, scaled and moved in the plane",
       {{0.8, 0.6, 0}, {-1.2, 1.6, 0}, {0, 0, 2.5}, {6274.33, -9477.08, 0}},
       false},
      {"a minus zero out of the plane", {{1, 0, -0.0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, true},
      {"raised off the plane", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 3}}, true},
      {"another extrusion", {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {2, 3, 4}}, true},
  };
  TkvPlanarMatrix Held;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Held.Set(C.M);
    EXPECT_TRUE(SameBits(Held.Get(), C.M));
    EXPECT_EQ(Held.IsApart(), C.Apart);
    const TkvPlanarMatrix Copy = Held;
    EXPECT_TRUE(SameBits(Copy.Get(), C.M));
    TkvPlanarMatrix Fresh;
    EXPECT_TRUE(SameBits(Fresh.Get(), IdentityMatrix));
    Fresh = Copy;
    EXPECT_TRUE(SameBits(Fresh.Get(), C.M));
  }
}
