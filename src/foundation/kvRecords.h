#pragma once
// The value records in which all geometry of the engine travels, and the CAD colour record.
#include <cstdint>
#include <string>

struct TF2DPoint {
  double X = 0;
  double Y = 0;
  double& operator[](int i) { return i == 0 ? X : Y; }
  double operator[](int i) const { return i == 0 ? X : Y; }
  friend bool operator==(const TF2DPoint&, const TF2DPoint&) = default;
};
using PF2DPoint = TF2DPoint*;

struct TFPoint {
  double X = 0;
  double Y = 0;
  double Z = 0;
  double& operator[](int i) { return i == 0 ? X : i == 1 ? Y : Z; }
  double operator[](int i) const { return i == 0 ? X : i == 1 ? Y : Z; }
  TF2DPoint Point2D() const { return {X, Y}; }
  double Elevation() const { return Z; }
  friend bool operator==(const TFPoint&, const TFPoint&) = default;
};
using PFPoint = TFPoint*;

// Top is the largest Y and Bottom the smallest.
struct TF2DRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  TF2DPoint TopLeft() const { return {Left, Top}; }
  TF2DPoint BottomRight() const { return {Right, Bottom}; }
  void SetTopLeft(const TF2DPoint& P) {
    Left = P.X;
    Top = P.Y;
  }
  void SetBottomRight(const TF2DPoint& P) {
    Right = P.X;
    Bottom = P.Y;
  }
  double& operator[](int i) { return i == 0 ? Left : i == 1 ? Top : i == 2 ? Right : Bottom; }
  double operator[](int i) const { return i == 0 ? Left : i == 1 ? Top : i == 2 ? Right : Bottom; }
  friend bool operator==(const TF2DRect&, const TF2DRect&) = default;
};
using PF2DRect = TF2DRect*;

struct TFRect {
  double Left = 0;
  double Top = 0;
  double Z1 = 0;
  double Right = 0;
  double Bottom = 0;
  double Z2 = 0;
  TFPoint TopLeft() const { return {Left, Top, Z1}; }
  TFPoint BottomRight() const { return {Right, Bottom, Z2}; }
  void SetTopLeft(const TFPoint& P) {
    Left = P.X;
    Top = P.Y;
    Z1 = P.Z;
  }
  void SetBottomRight(const TFPoint& P) {
    Right = P.X;
    Bottom = P.Y;
    Z2 = P.Z;
  }
  // V/D: the six values in field order.
  double& operator[](int i) {
    switch (i) {
    case 0:
      return Left;
    case 1:
      return Top;
    case 2:
      return Z1;
    case 3:
      return Right;
    case 4:
      return Bottom;
    default:
      return Z2;
    }
  }
  double operator[](int i) const { return const_cast<TFRect&>(*this)[i]; }
  friend bool operator==(const TFRect&, const TFRect&) = default;
};
using PFRect = TFRect*;

// Affine transform in the row-vector convention: P' = P.X*EX + P.Y*EY + P.Z*EZ + E0.
struct TFMatrix {
  TFPoint EX{1, 0, 0};
  TFPoint EY{0, 1, 0};
  TFPoint EZ{0, 0, 1};
  TFPoint E0{0, 0, 0};
  // Rows V1..V4.
  TFPoint& V(int Row) { return Row == 0 ? EX : Row == 1 ? EY : Row == 2 ? EZ : E0; }
  const TFPoint& V(int Row) const { return const_cast<TFMatrix&>(*this).V(Row); }
  // M[Row][Col] of the 4x3 array.
  double& M(int Row, int Col) { return V(Row)[Col]; }
  double M(int Row, int Col) const { return V(Row)[Col]; }
  friend bool operator==(const TFMatrix&, const TFMatrix&) = default;
};
using PFMatrix = TFMatrix*;

struct TkvLine {
  TFPoint Point1;
  TFPoint Point2;
  friend bool operator==(const TkvLine&, const TkvLine&) = default;
};

enum TkvActiveColor : uint8_t { acIndexColor, acRGBColor };

// A CAD colour: an index (0 ByBlock, 256 ByLayer, 7 white/black) or an RGB value.
struct TkvColorCAD {
  TkvActiveColor Active = acIndexColor;
  uint32_t Color = 0;
  std::string AlbumString;
  friend bool operator==(const TkvColorCAD&, const TkvColorCAD&) = default;
};
using PkvColorCAD = TkvColorCAD*;
