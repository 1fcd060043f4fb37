/*
 * Walks a view's settings in one fixed sequence and hands each field, with a name and a group
 * code, to the IO policy, which decides what is done with the bits. Later releases insert fields
 * in three places, so the policy's version tests steer the walk. Start from a freshly built
 * struct: a field that the version lacks is not touched and keeps its initial value.
 */
#pragma once
// A VPORT table entry of a DWG file after its head (formats/dwg/DWGTableEntryRecord.h); angles in
// radians, as stored.
#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvRecords.h"

struct TdwgVPortFields {
  double ViewHeight = 0, ViewWidth = 0;
  TFPoint Center, Target, Direction{0, 0, 1};
  double Twist = 0;
  double LensLength = 50, FrontClip = 0, BackClip = 0;
  bool Perspective = false, FrontClipOn = false, BackClipOn = false, FrontClipAtEye = false;
  int32_t RenderMode = 0;
  bool DefaultLights = false;
  int32_t LightingType = 0;
  double Brightness = 0, Contrast = 0;
  TkvColorCAD Ambient;
  TFPoint LowerLeft, UpperRight{1, 1, 0};
  bool UCSFollow = false;
  int32_t CircleZoom = 100;
  bool FastZoom = true;
  int32_t UCSIcon = 2;
  bool GridOn = false;
  TFPoint GridSpacing{1, 1, 0};
  bool SnapOn = false, SnapStyle = false;
  int32_t SnapIsoPair = 0;
  double SnapRotation = 0;
  TFPoint SnapBase, SnapSpacing{1, 1, 0};
  bool Unknown = false;
  bool UCSPerViewport = false;
  TFPoint UCSOrigin, UCSXDir{1, 0, 0}, UCSYDir{0, 1, 0};
  double UCSElevation = 0;
  int32_t OrthoType = 0;
  int32_t GridFlags = 0, GridMajor = 0;
};

// The calls are the layout itself. No field carries a marker, so adding, dropping or moving one
// call shifts the bits of all the fields after it.
template <class IO> void DescribeVPort(IO& io, TdwgVPortFields& F) {
  io.BD("ViewHeight", 40, F.ViewHeight);
  io.BD("ViewWidth", 41, F.ViewWidth);
  io.RD2("Center", 12, F.Center);
  io.BD3("Target", 17, F.Target);
  io.BD3("Direction", 16, F.Direction);
  io.BD("Twist", 51, F.Twist);
  io.BD("LensLength", 42, F.LensLength);
  io.BD("FrontClip", 43, F.FrontClip);
  io.BD("BackClip", 44, F.BackClip);
  // Code 71 is shared by these four flags and two later ones, so only the name and the position
  // tell them apart.
  io.B("Perspective", 71, F.Perspective);
  io.B("FrontClipOn", 71, F.FrontClipOn);
  io.B("BackClipOn", 71, F.BackClipOn);
  io.B("FrontClipAtEye", 71, F.FrontClipAtEye);
  if (io.From(acR2000)) io.RC("RenderMode", 281, F.RenderMode);
  if (io.From(acR2007)) {
    io.B("DefaultLights", 292, F.DefaultLights);
    io.RC("LightingType", 282, F.LightingType);
    io.BD("Brightness", 141, F.Brightness);
    io.BD("Contrast", 142, F.Contrast);
    io.CMC("Ambient", 63, F.Ambient);
  }
  io.RD2("LowerLeft", 10, F.LowerLeft);
  io.RD2("UpperRight", 11, F.UpperRight);
  io.B("UCSFollow", 71, F.UCSFollow);
  io.BS("CircleZoom", 72, F.CircleZoom);
  io.B("FastZoom", 73, F.FastZoom);
  // Two bits, so the value must lie in 0 to 3.
  io.BB("UCSIcon", 74, F.UCSIcon);
  io.B("GridOn", 76, F.GridOn);
  io.RD2("GridSpacing", 15, F.GridSpacing);
  io.B("SnapOn", 75, F.SnapOn);
  io.B("SnapStyle", 77, F.SnapStyle);
  io.BS("SnapIsoPair", 78, F.SnapIsoPair);
  io.BD("SnapRotation", 50, F.SnapRotation);
  io.RD2("SnapBase", 13, F.SnapBase);
  io.RD2("SnapSpacing", 14, F.SnapSpacing);
  // An R2004 entry, for example, has this block and RenderMode but neither the lighting fields nor
  // the two grid fields at the tail.
  if (io.From(acR2000)) {
    io.B("Unknown", 0, F.Unknown);
    io.B("UCSPerViewport", 71, F.UCSPerViewport);
    io.BD3("UCSOrigin", 110, F.UCSOrigin);
    io.BD3("UCSXDir", 111, F.UCSXDir);
    io.BD3("UCSYDir", 112, F.UCSYDir);
    io.BD("UCSElevation", 146, F.UCSElevation);
    io.BS("OrthoType", 79, F.OrthoType);
    if (io.From(acR2007)) {
      io.BS("GridFlags", 60, F.GridFlags);
      io.BS("GridMajor", 61, F.GridMajor);
    }
  }
}
