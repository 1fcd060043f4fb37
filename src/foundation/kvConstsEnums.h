/*
 * Gives numbered names to the drawing entity kinds, file versions, data types, plot options and
 * drawing modes that the rest of the engine passes around. Each enumeration is one byte wide, so a
 * raw byte can be cast to it, but the cast does not check that an enumerator with that number
 * exists. The enumerations are unscoped: their names share one namespace, which is why each
 * carries a prefix, and they convert silently to integers, so they can index tables. Enumerations
 * whose values combine also get a TkvSet alias beside them.
 */
#pragma once
// The enumerations and sets shared by every subsystem. Their values are written to files and
// streams by number: never reorder or insert values.
#include <cstdint>

#include "foundation/kvRecords.h"
#include "foundation/kvSet.h"

// Runs from ceEntity = 0 to ceFlatPoly3D = 49 without gaps, so a table by kind needs ceLastKind +
// 1 = 50 rows. A kind appended at the end must also become ceLastKind, or the checks on those
// tables would miss it.
enum TkvCADEntities : uint8_t {
  ceEntity,
  cePoint,
  ceLine,
  ceSolid,
  ceTrace,
  ceCircle,
  ceArc,
  ceEllipse,
  cePolyline,
  ceLWPolyline,
  ceSpline,
  ceHelix,
  ceLeader,
  ceInsert,
  ceDimension,
  ceTolerance,
  ceMText,
  ceShape,
  ceText,
  ceAttdef,
  ceAttrib,
  ce3dFace,
  ceImageEnt,
  ceViewport,
  ceRegion,
  ceBody,
  ce3DSolid,
  cePattern,
  ceGradient,
  ceOle2Frame,
  cePolyPolygon,
  ceGradientPolygon,
  ceCurvePolygon,
  ceHatch,
  ceACADTable,
  ceFlatPoly,
  ceFlatHatch,
  ceXRef,
  ceProxy,
  cePath,
  ceWipeOut,
  ceMLine,
  ceMPolygon,
  ceSurface,
  ceSeqEnd,
  ceSolidObject,
  ceIges,
  ceStep,
  ceBrep,
  ceFlatPoly3D
};
// The last kind: tables by kind check that they have a row for each.
inline constexpr TkvCADEntities ceLastKind = ceFlatPoly3D;

// The group decides how the kind byte beside it is read. The prefix gt is shared with
// TkvGradientType, so a new name here must not clash with one there.
enum TkvGroupType : uint8_t { gtCAD, gtBTI, gtSVG };

enum TbtiEntity : uint8_t {
  btiUndefined,
  btiConstruction,
  btiDimConstruction,
  btiComplex,
  btiComplexBroad,
  btiComplexLinear,
  btiElement,
  btiElementBroad,
  btiElementLinear,
  btiElementCarved,
  btiElementModifier,
  btiArea,
  btiComplexArea,
  btiLabel,
  btiDimLabel,
  btiBlockPattern
};

enum TsvgEntity : uint8_t {
  svgUndefined,
  svgContainer,
  svgGroup,
  svgGroupDim,
  svgEntity,
  svgPoint,
  svgCircle,
  svgEllipse,
  svgLine,
  svgLink,
  svgPolyline,
  svgRect,
  svgPath,
  svgText,
  svgTextPath,
  svgUse,
  svgImage
};

// One byte read as the entity kind of the group its TkvGroupType names.
struct TkvEntityTypeEx {
  // The byte carries no group of its own: 6 reads as ceArc, btiElement or svgCircle depending on
  // the accessor called.
  uint8_t Val = 0;
  constexpr TkvCADEntities CAD() const { return TkvCADEntities(Val); }
  constexpr TbtiEntity BTI() const { return TbtiEntity(Val); }
  constexpr TsvgEntity SVG() const { return TsvgEntity(Val); }
  // Compares the byte only, so kinds from two different groups can be equal. Compare TkvEntClass
  // values where the group matters.
  friend constexpr bool operator==(TkvEntityTypeEx, TkvEntityTypeEx) = default;
};

enum TkvBrepEntities : uint8_t {
  seBrepEntity,
  sBrepEntityTopology,
  seBrepEntityGeometry,
  seConeSurface,
  sePlaneSurface,
  seSphereSurface,
  seTorusSurface,
  seExactSplineSurface,
  seEllipsCurve,
  seExactCurve,
  seBs3Curve,
  seStraightCurve,
  seHelixCurve
};

// TkvActiveColor lives with TkvColorCAD in kvRecords.h.

enum TkvDWGVersion : uint8_t {
  // Oldest to newest, so versions can be compared with < and >, for example acR14 < acR2000.
  acR09,
  acR10,
  acR11,
  acR12,
  acR13,
  acR14,
  acR2000,
  acR2004,
  acR2007,
  acR2010,
  acR2013
};

enum TkvListType : uint8_t {
  ltNil,
  ltList,
  ltFPoint,
  ltF2DPoint,
  ltDouble,
  ltSingle,
  ltFloat,
  ltInt64,
  ltInteger,
  ltPointer,
  ltHashItem
};

enum TkvDataType : uint8_t {
  dtUndefined,
  dtBool,
  dtByte,
  dtWord,
  dtInteger,
  dtInt64,
  dtColor,
  dtHandle,
  dtSingle,
  dtDouble,
  dtPointer,
  dtString,
  dtPoint,
  dtTF2DPoint,
  dtTFPoint,
  dtRect,
  dtTF2DRect,
  dtTFRect,
  dtVersion,
  dtColorCAD,
  dtEntHandle,
  dtEntName,
  dtList,
  dtListItem,
  dtStringInternal,
  dtBase64,
  dtSingles,
  dtFPoints2DOr3D,
  dtProcedure,
  dtParameters,
  dtGuid
};

enum TkvXMLMode : uint8_t {
  xmAddSubEntities,
  xmAddSectionEntities,
  xmNoSubEntitiesNode,
  xmCallHelp,
  xmOnlyChildNodes,
  xmlGetDefaultValue
};
using TkvXMLModes = TkvSet<TkvXMLMode>;

enum TkvPropertyType : uint8_t {
  prtNone,
  prtArrowSize,
  prtArrowType,
  prtArrowType1,
  prtArrowType2,
  prtArrowTypeL,
  prtBackGroundImage,
  prtColor,
  prtDimExtLineExt,
  prtDimExtLineExo,
  prtDimMeasurementsScale,
  prtDimPrecision,
  prtDimScale,
  prtDimStyle,
  prtDimTextAlign,
  prtDimTextForce,
  prtDimTextSize,
  prtDimTextColor,
  prtDimTextOffset,
  prtDimTextPosVert,
  prtFilletRadius,
  prtLayer,
  prtLineType,
  prtLineTypeScale,
  prtLineWeight,
  prtPointDisplayMode,
  prtPointDisplaySize,
  prtTextFontName,
  prtTextSize,
  prtTextStyle,
  prtTextRotation
};

// Named after the drawing's dimension variables, but the ordinals are this program's own and are
// not DXF group codes.
enum TkvDimNameVal : uint8_t {
  vnDIMASZ,
  vnDIMBLK,
  vnDIMBLK1,
  vnDIMBLK2,
  vnDIMLRBLK,
  vnDIMSD1,
  vnDIMSD2,
  vnDIMSE1,
  vnDIMSE2,
  vnDIMCLRD,
  vnDIMCLRE,
  vnDIMCLRT,
  vnDIMLWD,
  vnDIMLWE,
  vnDIMTIX,
  vnDIMLFAC,
  vnDIMDEC,
  vnDIMTXT,
  vnDIMTAD,
  vnDIMCEN,
  vnDIMTXSTY,
  vnDIMGAP,
  vnDIMEXE,
  vnDIMEXO,
  vnDIMTIH,
  vnDIMTOH,
  vnDIMSCALE,
  vnDIMENBL,
  vnDIMTXTALIGN,
  vnDIMSAH,
  vnDIMDSEP
};
using TkvDimNameVals = TkvSet<TkvDimNameVal>;

// The ordinals 0 to 6 equal the dimension types stored in DXF group 70 once its flag bits are
// masked off; dmtUndefined = 7 has no counterpart there.
enum TkvDimensionType : uint8_t {
  dmtRotHorVert,
  dmtAligned,
  dmtAngular,
  dmtDiameter,
  dmtRadius,
  dmtAngular3Point,
  dmtOrdinate,
  dmtUndefined
};

enum TkvAttributeMode : uint8_t { attDisable, attNormal, attEnable };

// Each ordinal is the bit position of the DXF plot layout flag: plfPlotCentered = 2 is bit value
// 4, plfModelType = 10 is 1024. plf256bit keeps the place of bit 8, without which every later flag
// would shift.
enum TkvPlotLayoutFlag : uint8_t {
  plfPlotViewportBorders,
  plfShowPlotStyles,
  plfPlotCentered,
  plfPlotHidden,
  plfUseStandardScale,
  plfPlotPlotStyles,
  plfScaleLineweights,
  plfPrintLineweights,
  plf256bit,
  plfDrawViewportsFirst,
  plfModelType,
  plfUpdatePaper,
  plfZoomToPaperOnUpdate,
  plfInitializing,
  plfPrevPlotInit
};
using TkvPlotLayoutFlags = TkvSet<TkvPlotLayoutFlag>;

enum TkvPlotType : uint8_t {
  ptLastScreenDisplay,
  ptDrawingExtents,
  ptDrawingLimits,
  ptViewSpecified,
  ptWindowSpecified,
  ptLayoutInformation
};

enum TkvPlotPaperUnits : uint8_t { ppuInches, ppuMM, ppuPixels };

// The ordinal times 90 is the counter-clockwise turn in degrees: pr90DegreesCW = 3 gives 270, the
// same as 90 clockwise.
enum TkvPlotRotation : uint8_t { prNoRotation, pr90DegreesCounterCW, prUpsideDown, pr90DegreesCW };

enum TkvPrintMode : uint8_t { pntNone, pntDirectColor, pntPrint };

enum TkvExternalFilesMode : uint8_t {
  efNoIterateChildren,
  efAddXRef,
  efAddImageDef,
  efConvertXrefInFullPath
};

enum TkvLangugeID : uint8_t { lgAny, lgRussian, lgChina, lgJapanise, lgKorean };

// CopyTList tests for cmCopy alone and appends for any other value.
enum TkvCopyMode : uint8_t { cmCopy, cmAppend };

enum TkvEntityMode : uint8_t { emCustomDraw, emAskOnDelete, emReadOnly };
using TkvEntityModes = TkvSet<TkvEntityMode>;

// Zero is osInsert, a real mode, so a zeroed value does not mean that there is no snap.
enum TObjectSnapMode : uint8_t {
  osInsert,
  osEndPt,
  osCenter,
  osNode,
  osMiddle,
  osNormal,
  osNearest,
  osIntersection,
  osExtension,
  osDisabled,
  osGrid,
  osOrtho,
  osPolar,
  osAngle,
  osDinamic,
  osTrace,
  osParallel,
  osQuadrant,
  osTangent
};

enum TkvAxes : uint8_t { axisX, axisY, axisZ };

enum TkvBorderType : uint8_t { btGlobal, btRatio };

enum TkvCachingRasterMode : uint8_t { crmNone, crmCache, crmDoubleCache };

// csUndefined is last, so a zeroed value reads as cs2D and an unknown space has to be set
// explicitly.
enum TkvCADSpace : uint8_t { cs2D, cs3D, csUndefined };

enum TkvDistUnitsMode : uint8_t { umDrawing, umUser, umAltUser };

enum TkvGradientType : uint8_t {
  gtNone,
  gtCurved,
  gtCylinder,
  gtHemiSpherical,
  gtLinear,
  gtSpherical,
  gtInvCurved,
  gtInvCylinder,
  gtInvHemiSpherical,
  gtInvSpherical,
  gtOther
};

enum TkvHatchStyle : uint8_t {
  hsSolid,
  hsPatternData,
  hsHorizontal,
  hsVertical,
  hsFDiagonal,
  hsBDiagonal,
  hsCross,
  hsDiagCross
};

// Ordinals 2 to 7 match TkvHatchStyle, from horizontal to diagonal cross. Ordinal 1 differs
// (fsClear against hsPatternData) and fsCAD = 8 has no partner, so a plain cast between the two is
// right only for part of the range.
enum TkvFillStyle : uint8_t {
  fsSolid,
  fsClear,
  fsHorizontal,
  fsVertical,
  fsFDiagonal,
  fsBDiagonal,
  fsCross,
  fsDiagCross,
  fsCAD
};

enum TkvImportMode : uint8_t { imView, imImport };

enum TkvInternalTextFlag : uint8_t {
  itfWinFont,
  itfInsideMText,
  itfUseDefaultFont,
  itfSetFontName
};

enum TkvExternalPenMode : uint8_t { epmNone, epmInternal, epmExternal };

enum TkvLogOperation : uint8_t {
  loOtherAction,
  loOpen,
  loSave,
  loClose,
  loException,
  loClipboardCopy,
  loClipboardPaste,
  loCreateNew
};
