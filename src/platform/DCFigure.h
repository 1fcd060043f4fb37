#pragma once
// A path in logical coordinates, kept by the device context until it is painted (internal).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_matrix cairo_matrix_t;

// How far outside the device paths go to cairo: it holds device coordinates in fixed point within
// 2^23 pixels, and draws lines that run beyond in the wrong place.
constexpr double kPathRange = 4194304;

// The two halves of the cubic (X[0..3], Y[0..3]): L[0]/L[1] hold the first's x and y, R the
// second's.
void HalveCubic(const double (&X)[4], const double (&Y)[4], double (&L)[2][4], double (&R)[2][4]);
// Liang-Barsky: the part [T0, T1] of the segment A-B inside the box X0..X1, Y0..Y1; false when
// none is (or it is not a number).
bool ClipToBox(double AX, double AY, double BX, double BY, double X0, double Y0, double X1,
               double Y1, double& T0, double& T1);
// Adds the cubic from the current point (X[0], Y[0]) in user space to the path of Cr as lines
// that stay within Tolerance device pixels of it, or within Relative times its extent when that is
// more. Cairo keeps a path in fixed point on the device, so a path is flattened here, not there.
void AddFlatCubic(cairo_t* Cr, const double (&X)[4], const double (&Y)[4], double Tolerance,
                  double Relative = 0);

struct TFigure {
  enum TOp : uint8_t { opMove, opLine, opCurve, opClose };
  std::vector<TOp> Ops;
  std::vector<double> Pts; // x, y pairs: one for move and line, three for a curve

  bool Empty() const { return Ops.empty(); }
  void Clear() {
    Ops.clear();
    Pts.clear();
  }
  // Room for Count moves and lines more (at least doubling, so that a path grown call by call
  // is copied a bounded number of times).
  void Reserve(size_t Count) {
    if (Ops.capacity() < Ops.size() + Count)
      Ops.reserve(std::max(Ops.size() + Count, 2 * Ops.size()));
    if (Pts.capacity() < Pts.size() + 2 * Count)
      Pts.reserve(std::max(Pts.size() + 2 * Count, 2 * Pts.size()));
  }
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  void Close();
  void Append(const TFigure& Other);
  // Part of the ellipse (centre, radii) from angle A0 to A1 in radians; angles grow clockwise on a
  // y-down device. Starts a new sub-path when Move is set, else continues with a line.
  void AddEllipseArc(double CX, double CY, double RX, double RY, double A0, double A1, bool Move);
  void AddPolygon(const double* XY, size_t Count);
  // Adds the figure to the current path of Cr. Curves whose control points lie more than Margin
  // device pixels outside the W x H device become lines: huge curves far off the device cost
  // their flattening only where they can show. With Flatten, curves come as lines within that
  // many device pixels.
  void Replay(cairo_t* Cr, int32_t W, int32_t H, double Margin, double Flatten = 0) const;
  // The same for a dashed stroke whose pattern repeats every Period (device pixels when
  // DeviceDash, else the units of DashMatrix, the matrix the stroke will be drawn with): stretches
  // that stay more than the pen's Reach outside the device are drawn as a short way round that
  // keeps the dash phase, so the device shows the same dashes. Elements whose dashes are finer
  // than the device can show go to Solid instead.
  void ReplayDashed(cairo_t* Cr, int32_t W, int32_t H, double Reach, double Period, bool DeviceDash,
                    const cairo_matrix_t& DashMatrix, TFigure& Solid, double Flatten = 0) const;

  // The corners of a surface, in the figure's units.
  struct TCorners {
    double X[4], Y[4];
  };
  // True when a stroke of the figure with a pen of Radius (its units) covers the whole surface:
  // the stroke runs on within Radius of every corner for longer than Gap, the longest stretch of
  // it without a point that holds the pen's full disc (0 for a round pen drawing solid; for
  // dashes, the longest gap or two periods). Curves are halved where they leave the reach, a
  // bounded number of times.
  bool StrokeCovers(const TCorners& Corners, double Radius, double Gap) const;
};
