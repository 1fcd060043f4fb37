#pragma once
// What the XML forms of the model's classes share: the ids of the property table, a writer that
// follows the write modes, and readers that check a value before anything is changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/Properties.h"
#include "foundation/kvConsts.h"
#include "foundation/kvHeadVars.h"

class TkvNode;
class TkvNodeSample;
class TkvData;
class TkvDXFConverter;
class TkvDXFEntity;
class TkvDXFDimensionStyle;

// The ids of the XML property table ("Area" is there twice: the second is xiAreaBrep).
enum TkvXMLId : uint8_t {
  xiLineWeight = 1,
  xiFlags,
  xiLineTypeScale,
  xiLayer,
  xiLineType,
  xiName,
  xiHandle,
  xiSubEntities,
  xiColor,
  xiVisible,
  xiLocked,
  xiPoint,
  xiBasePoint,
  xiBulge,
  xiStartWidth,
  xiEndWidth,
  xiPoint1,
  xiLength,
  xiBlockName,
  xiExtrusion,
  xiAngle,
  xiScale,
  xiAttribs,
  xiHeight,
  xiRotation,
  xiObliqueAngle,
  xiText,
  xiStyleName,
  xiTag,
  xiValue,
  xiArrowSize,
  xiPoint2,
  xiPoint3,
  xiControlPoints,
  xiCount,
  xiKnotsPoints,
  xiWeights,
  xiFitPoints,
  xiStartTangentVector,
  xiEndTangentVector,
  xiDegree,
  xiKnot,
  xiWeight,
  xiRadius,
  xiCircleLength,
  xiArea,
  xiEndAngle,
  xiStartAngle,
  xiRadPt,
  xiRatio,
  xiLineAngle,
  xiOffset,
  xiIsSolid,
  xiLines,
  xiDash,
  xiStartPoint,
  xiEndPoint,
  xiCenterPoint,
  xiEndParam,
  xiStartParam,
  xiMajorPoint,
  xiColumnCount,
  xiRowCount,
  xiColSpacing,
  xiRowSpacing,
  xiRectWidth,
  xiTextValue,
  xiHatchName,
  xiSolidFill,
  xiWidth,
  xiElevation,
  xiPatternAngle,
  xiPatternScale,
  xiFileName,
  xiDimScaleOverall,
  xiJustify,
  xiStart,
  xiTurns,
  xiTurnHeight,
  xiClockwise,
  xiACADVer,
  xiCodePage,
  xiTextStyle,
  xiCLayer,
  xiCELType,
  xiCEColor,
  xiCELTScale,
  xiCELWeight,
  xiDimStyle,
  xiDIMTXSTY,
  xiDimBlk,
  xiDimBlk1,
  xiDimBlk2,
  xiDimRBlk,
  xiDimAlt,
  xiDimAltF,
  xiDimAPost,
  xiDimAsz,
  xiDimSah,
  xiDimCen,
  xiDimClrD,
  xiDimClrE,
  xiDimClrT,
  xiDimSD1,
  xiDimSD2,
  xiDimSE1,
  xiDimSE2,
  xiDimDec,
  xiDimExe,
  xiDimExo,
  xiDimGap,
  xiDimLFac,
  xiDimLwD,
  xiDimLwE,
  xiDimPost,
  xiDimScale,
  xiDimTad,
  xiDimTih,
  xiDimTix,
  xiDimToh,
  xiDimTxt,
  xiEXTMIN,
  xiExtMax,
  xiFILLETRAD,
  xiInsUnits,
  xiLTScale,
  xiMeasurement,
  xiPDMODE,
  xiPDSIZE,
  xiTextSize,
  xiTileMode,
  xiUCSORG,
  xiUCSXDir,
  xiUCSYDir,
  xiInsBase,
  xiAttmode,
  xiHEADER,
  xiTABLES,
  xiBLOCKS,
  xiENTITIES,
  xiOBJECTS,
  xiPattren,
  xiPattrens,
  xiBoundary,
  xiBoundaries,
  xiPSpaceCenter,
  xiMSpaceCenter,
  xiViewDirection,
  xiViewTarget,
  xiPSpaceWidth,
  xiPSpaceHeight,
  xiFrontClipPlane,
  xiBackClipPlane,
  xiMSpaceHeight,
  xiViewTwistAngle,
  xiStatusField,
  xiThisID,
  xiClippingBoundaryHandle,
  xiExtData,
  xiHandleSave,
  xiCircleZoomPercent,
  xiUCSOrigin,
  xiUCSVP,
  xiViewAspectRatio,
  xiViewCenterPoint,
  xiViewHeight,
  xiImageDef,
  xiVertex,
  xiVertexes,
  xiClosed,
  xiPeriodic,
  xiRational,
  xiPaperSpaceBlock,
  xiUVector,
  xiVVector,
  xiSize,
  xiCalc,
  xiMode,
  xiArrowhead,
  xiLeaderPathType,
  xiProperties,
  xiDictValue,
  xiPScale,
  xiThickness,
  xiFrozen,
  xiFrozenByNewViewPort,
  xiXrefLink,
  xiIsPlotting,
  xiBigFont,
  xiFixedHeight,
  xiFontName,
  xiFontStyle,
  xiLastHeightUsed,
  xiPrimaryFont,
  xiTextGenFlags,
  xiWidthFactor,
  xiGlobalWidth,
  xiArrowType,
  xiArcDefPoint,
  xiDefPoint,
  xiLinDefPoint1,
  xiLinDefPoint2,
  xiMiddlePoint,
  xiRadDefPoint,
  xiTransparency,
  xiTransparentColor,
  xiDescription,
  xiLayoutScale,
  xiModelScale,
  xiVolume,
  xiAreaBrep,
  xiCenterMass,
  xiOriginalName
};

// Error codes of the result nodes.
constexpr uint8_t cXMLErrUnsupported = 0;
constexpr uint8_t cXMLErrLineWeight = 1;
constexpr uint8_t cXMLErrValue = 4;
constexpr uint8_t cXMLErrName = 6;
constexpr uint8_t cXMLErrGlobalWidth = 197;

std::string_view XMLIdName(TkvXMLId AId);

// Adds the attributes of one object to its element. In the help form (xmCallHelp) every
// attribute is listed without a value.
class TkvXMLWriter {
public:
  TkvXMLWriter(TkvNode* ANode, TkvXMLModes AMode);
  TkvNode* Node() const { return FNode; }
  TkvXMLModes Mode() const { return FMode; }
  bool Help() const { return FHelp; }
  bool Defaults() const { return FMode.Contains(xmlGetDefaultValue); }
  // The help form or the one with defaults.
  bool Full() const { return FHelp || Defaults(); }

  void Double(TkvXMLId AId, double AValue);
  void Int(TkvXMLId AId, int64_t AValue);
  void Bool(TkvXMLId AId, bool AValue);
  void Point(TkvXMLId AId, const TFPoint& AValue);
  void Str(TkvXMLId AId, std::string_view AValue);
  void Color(TkvXMLId AId, const TkvColorCAD& AValue);
  // "$" and the hexadecimal digits.
  void Handle(TkvXMLId AId, uint64_t AValue);
  // Takes back an attribute that an inherited writer added.
  void Remove(TkvXMLId AId);
  // A child element named after the id.
  TkvNode* Child(TkvXMLId AId);

private:
  // A new attribute; its value, or nullptr in the help form.
  TkvData* Attribute(TkvXMLId AId);
  TkvNode* FNode;
  TkvXMLModes FMode;
  bool FHelp;
};

// Checked text forms, shared by the readers: False (nothing set) when the text is not one.
bool XMLTextToDouble(std::string_view AText, double& AValue);
bool XMLTextToInt(std::string_view AText, int64_t& AValue);
bool XMLTextToBool(std::string_view AText, bool& AValue);
// Up to three comma-separated numbers; missing coordinates are 0.
bool XMLTextToPoint(std::string_view AText, TFPoint& AValue);
bool XMLTextToColorCAD(std::string_view AText, TkvColorCAD& AValue);
// "$" and hexadecimal digits, "@" and an extended-handle slot of ADocument, or decimal digits.
bool XMLTextToHandle(TkvDXFConverter* ADocument, std::string_view AText, uint64_t& AValue);

// One attribute or child node being read. The typed readers check the value first: a good one
// is handed to AApply and the answer is 0; a bad one adds an "Error" node (value error) and the
// answer is 1, nothing changed.
class TkvXMLValue {
public:
  TkvXMLValue(TkvNodeSample* ANode, IkvResultNode* AResult) : FNode(ANode), FResult(AResult) {}
  TkvNodeSample* Node() const { return FNode; }
  std::string Text() const;
  // Adds an "Error" node with the message of ACode; answers 1.
  int32_t Refuse(uint8_t ACode) const;

  template <class F> int32_t Double(F&& AApply) const {
    double V;
    if (!XMLTextToDouble(Text(), V)) return Refuse(cXMLErrValue);
    AApply(V);
    return 0;
  }
  // Also refused outside AMin..AMax.
  template <class F> int32_t DoubleIn(double AMin, double AMax, F&& AApply) const {
    double V;
    if (!XMLTextToDouble(Text(), V) || V < AMin || V > AMax) return Refuse(cXMLErrValue);
    AApply(V);
    return 0;
  }
  template <class F> int32_t Int(int64_t AMin, int64_t AMax, F&& AApply) const {
    int64_t V;
    if (!XMLTextToInt(Text(), V) || V < AMin || V > AMax) return Refuse(cXMLErrValue);
    AApply(V);
    return 0;
  }
  template <class F> int32_t Bool(F&& AApply) const {
    bool V;
    if (!XMLTextToBool(Text(), V)) return Refuse(cXMLErrValue);
    AApply(V);
    return 0;
  }
  template <class F> int32_t Point(F&& AApply) const {
    TFPoint V;
    if (!XMLTextToPoint(Text(), V)) return Refuse(cXMLErrValue);
    AApply(V);
    return 0;
  }
  template <class F> int32_t Color(F&& AApply) const {
    TkvColorCAD V;
    if (!XMLTextToColorCAD(Text(), V)) return Refuse(cXMLErrValue);
    AApply(V);
    return 0;
  }
  template <class F> int32_t Str(F&& AApply) const {
    AApply(Text());
    return 0;
  }

private:
  TkvNodeSample* FNode;
  IkvResultNode* FResult;
};

// The dimension variables "DimAlt" .. "DimTxt" of a record, as the header and the dimension
// styles write them.
void PutXMLDimVars(TkvXMLWriter& W, const TkvDimStyle& AVars);
// One of them read into the record: -1 for any other id, 0 taken, 1 refused.
int32_t ReadXMLDimVar(TkvXMLId AId, const TkvXMLValue& AValue, TkvDimStyle& AVars);
// Gives a dimension style the variable AId of the record through its setters (which mark it on
// an override object); the variables without a setter are written into its record.
void ApplyXMLDimVar(TkvDXFDimensionStyle* AStyle, TkvXMLId AId, const TkvDimStyle& AVars);

// Adds an "Updated" or "Created" node with the object's handle (and the source's position).
void AddXMLResultNode(IkvResultNode* AResult, std::string_view AKind, const TkvDXFEntity* AEntity,
                      const TkvNodeSample* ASource);
// The attribute of a node named after the id (letter case ignored), or nullptr.
TkvNodeSample* FindXMLAttribute(const TkvNodeSample* ANode, TkvXMLId AId);
// The child element of a node named after the id, or nullptr.
TkvNodeSample* XMLChildById(const TkvNodeSample* ANode, TkvXMLId AId);
