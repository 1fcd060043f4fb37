#pragma once
// A matrix kept in 64 bytes instead of 96: what a matrix of the plane holds (with its Z scale) in
// place, the whole matrix apart only when it has any other part out of the plane. Nearly every
// block reference of a drawing is placed in the plane.
#include <bit>
#include <cstdint>
#include <memory>

#include "foundation/kvConsts.h"

class TkvPlanarMatrix {
public:
  TkvPlanarMatrix() = default;
  TkvPlanarMatrix(const TkvPlanarMatrix& A) { *this = A; }
  TkvPlanarMatrix& operator=(const TkvPlanarMatrix& A) {
    if (this != &A) Set(A.Get());
    return *this;
  }

  TFMatrix Get() const {
    if (FFull) return *FFull;
    return {{FXX, FXY, 0}, {FYX, FYY, 0}, {0, 0, FZZ}, {FOX, FOY, 0}};
  }
  void Set(const TFMatrix& M) {
    // Only an exact +0 may be left out: a -0 would come back with the other sign.
    if (!IsPlusZero(M.EX.Z) || !IsPlusZero(M.EY.Z) || !IsPlusZero(M.EZ.X) || !IsPlusZero(M.EZ.Y) ||
        !IsPlusZero(M.E0.Z)) {
      if (FFull)
        *FFull = M;
      else
        FFull = std::make_unique<TFMatrix>(M);
      return;
    }
    FFull.reset();
    FXX = M.EX.X;
    FXY = M.EX.Y;
    FYX = M.EY.X;
    FYY = M.EY.Y;
    FZZ = M.EZ.Z;
    FOX = M.E0.X;
    FOY = M.E0.Y;
  }
  // True while the whole matrix lies apart.
  bool IsApart() const { return FFull != nullptr; }

private:
  static bool IsPlusZero(double V) { return std::bit_cast<uint64_t>(V) == 0; }

  double FXX = 1, FXY = 0, FYX = 0, FYY = 1, FZZ = 1, FOX = 0, FOY = 0;
  std::unique_ptr<TFMatrix> FFull;
};
