#pragma once
// The pictures of the main window's toolbar buttons, drawn in code.
#include <QIcon>

enum class TkvToolIcon {
  Open,
  Save,
  Print,
  Print1,
  ZoomIn,
  ZoomOut,
  RealSize,
  Fit,
  Border,
  AllColor,
  BlackWhite,
  WhiteBackground,
  BlackBackground,
  ShowLineWeight,
  HideLineWeight,
  SplittedArc,
  ArcNormal,
  Axes3D,
  Grid,
  Layers,
  Fonts,
  Orbit3D
};

QIcon MakeToolIcon(TkvToolIcon AIcon);
