#pragma once
// Output colour profiles (ICC): the colours of a printing device for the colours of the screen.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TIccOutputProfile {
public:
  // The profile in Bytes, with its table from the connection space to the device's colours
  // (8-bit, 16-bit or the multi-stage kind). Null, with the reason in Error, when the bytes are
  // no profile or have no such table for a device of four colours (CMYK).
  static std::shared_ptr<const TIccOutputProfile> Read(std::span<const uint8_t> Bytes,
                                                       std::string& Error);
  // Cyan, magenta, yellow and black inks (0 to 1) of an sRGB colour (0 to 1 each).
  std::array<double, 4> FromSRGB(double R, double G, double B) const;

  // A one-dimensional curve: a table (linear between entries), a gamma or a parametric function.
  struct TCurve {
    int Kind = 0; // 0 identity, 1 table, 2 parametric
    std::vector<double> Table;
    int Function = 0;
    double P[7] = {1, 1, 0, 0, 0, 0, 0};
    double operator()(double X) const;
  };

private:
  bool FLab = false;    // the connection space is Lab, else XYZ
  bool FLegacy = false; // 16-bit Lab of the older tables (0xFF00 is L* 100)
  // Stages in the order they apply; a stage that is absent does nothing.
  std::vector<TCurve> FB;
  bool FHasMatrix = false;
  double FMatrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::vector<TCurve> FM;
  std::vector<int> FGrid;    // points per input
  std::vector<double> FClut; // 4 outputs per grid point, 0 to 1
  std::vector<TCurve> FA;
  bool FMatrixFirst = false; // the older tables put the matrix before the curves
};
