#pragma once
// The proxy-graphics decoder: objects of classes a reader does not know carry a little metafile of
// drawing commands; each command becomes an ordinary entity (line, 3D polyline, polygon, mesh,
// text) with the sub-entity properties in force when it was made.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kvConsts.h"
#include "model/DXFEntity.h"
#include "platform/SettingScope.h"

class IProxyReader;

// The properties in force for one decoded entity. Color is -1 until a colour command; an index
// colour otherwise, or, with ColorKind acRGBColor, an RGB colour (red in the low byte).
struct TkvProxyEntityProps {
  int32_t LayerIndex = -1;
  int32_t LineTypeIndex = -1;
  int32_t Color = -1;
  int32_t LineWeight = 0;
  int32_t Marker = 0;
  double LineTypeScale = 0;
  int32_t PlotStyle1 = 0;
  int32_t PlotStyle2 = 0;
  TkvActiveColor ColorKind = acIndexColor;
};

// The CAD colour of the record; False (AColor untouched) while no colour was set.
bool GetProxyColorCAD(const TkvProxyEntityProps& AProps, TkvColorCAD& AColor);

// What a text command describes; the text module makes its entity from it.
struct TkvProxyText {
  TFPoint Point;
  TFPoint Extrusion = DefaultExtrusion;
  double Rotation = 0; // degrees
  double Height = 0;
  double Scale = 1;        // width factor
  double ObliqueAngle = 0; // degrees
  std::string Text;        // UTF-8
  bool HasFontFileName = false;
  std::string FontFileName; // for SetFontByFileName
};

// A new, unbound text entity built from ATextData (the font file chosen by its name).
TkvEntityPtr<> MakeProxyText(const TkvProxyText& ATextData);

// How a text command becomes an entity; without a function texts make none.
struct TkvProxyHooks {
  TkvEntityPtr<> (*CreateText)(const TkvProxyText& ATextData) = &MakeProxyText;
};
extern TkvProxyHooks ProxyHooks;
using TkvProxyHooksScope = TSettingScope<TkvProxyHooks>;

// Decodes the whole stream that AReader holds. Every entity made is appended to AList (not bound,
// not loaded) and a copy of the properties in force to AProps at the same index. AConverter
// (may be nullptr) gives the code page of 8-bit texts. A stream that ends early or carries
// impossible counts ends the decoding; what was made so far stays. False in that case.
bool ReadProxyGraphics(std::vector<TkvEntityPtr<>>& AList, std::vector<TkvProxyEntityProps>& AProps,
                       TkvDXFConverter* AConverter, IProxyReader& AReader);

// The direction angle of (dx, dy) in degrees in [0, 360): exact on the axes, 270 for the zero
// vector.
double ProxyDirectionAngle(double ADX, double ADY);
