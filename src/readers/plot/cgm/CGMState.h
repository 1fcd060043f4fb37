#pragma once
// The CGM reading state: precisions, colour model and VDC extent (TkvPrecisions), the attribute
// bundles of line, marker, edge, text and fill (TkvCgmContext), the colour table, all held by one
// TkvContainer per reader; and the user hatch styles. Every class copies deeply with Assign,
// since METAFILE DEFAULTS REPLACEMENT and the raster elements copy the whole state.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvConsts.h"
#include "foundation/kvRecords.h"
#include "readers/plot/cgm/CGMTypes.h"

class TkvContainer;
class TkvCADHatch;
class TkvDXFConverter;

enum TkvPropertyValue : uint8_t { pvColour = 1, pvBundleIndex = 2 };

class TkvProperty {
public:
  virtual ~TkvProperty() = default;
  virtual TkvCgmGroupElements GetGroupElement() const { return geNone; }
  // The base's fields, then those of every class both objects share.
  virtual void Assign(const TkvProperty& ASource);
  virtual void Reset();

  const TkvCgmColor& GetColour() const { return FColour; }
  // Marks the colour as set explicitly.
  void SetColour(const TkvCgmColor& AColour);
  // Without the mark (the colour a selection-mode change gives).
  void SetDefaultColour(const TkvCgmColor& AColour) { FColour = AColour; }
  int32_t GetBundleIndex() const { return FBundleIndex; }
  void SetBundleIndex(int32_t AIndex);
  // Whether the value was set explicitly.
  bool IsInitValue(TkvPropertyValue AValue) const { return (FFlags & AValue) != 0; }

private:
  TkvCgmColor FColour;
  int32_t FBundleIndex = 0;
  uint8_t FFlags = 0;
};

class TkvPropertySpecMode : public TkvProperty {
public:
  void Assign(const TkvProperty& ASource) override;
  void Reset() override;
  TkvCgmWidthSpecMode GetSpecMode() const { return FSpecMode; }
  void SetSpecMode(TkvCgmWidthSpecMode AMode) { FSpecMode = AMode; }

private:
  TkvCgmWidthSpecMode FSpecMode = wsmAbsolute;
};

class TkvMarkerPropery : public TkvPropertySpecMode {
public:
  TkvCgmGroupElements GetGroupElement() const override { return geMarker; }
  void Assign(const TkvProperty& ASource) override;
  void Reset() override;
  virtual double GetDefaultScaleFactor() const { return 0.001; }
  virtual double GetDefaultWidthMM() const { return 2.5; }

  int32_t ClippingMode = 0;
  int32_t EType = 3;
  double Width = 1.0; // width or size
};

class TkvLineProperty : public TkvMarkerPropery {
public:
  TkvCgmGroupElements GetGroupElement() const override { return geLine; }
  void Assign(const TkvProperty& ASource) override;
  void Reset() override;
  double GetDefaultScaleFactor() const override { return 0.0001; }
  double GetDefaultWidthMM() const override { return 0.35; }

  // End-cap flags in bits 8..11, join flags in bits 12..15.
  uint16_t PenStyle = 0;
  int32_t TypeContinuation = 0;
  int32_t TypeInitialOffset = 0;
};

class TkvEdgeProperty : public TkvLineProperty {
public:
  TkvCgmGroupElements GetGroupElement() const override { return geEdge; }
  void Assign(const TkvProperty& ASource) override;
  void Reset() override;

  bool Visibility = false;
};

class TkvTextProperty : public TkvProperty {
public:
  TkvCgmGroupElements GetGroupElement() const override { return geText; }
  void Assign(const TkvProperty& ASource) override;
  void Reset() override;

  int32_t TextFontIndex = 1;
  TkvTextPrecision TextPrecision = tpString;
  double CharacterExpansionFactor = 1.0;
  int32_t CharacterSpacing = 0;
  double CharacterHeight = 0.001;
  TFPoint CharacterOrientationBase{1, 0, 0};
  TFPoint CharacterOrientationUp{0, 1, 0};
  int32_t TextPath = 0; // 0 right, 1 left, 2 up, 3 down
  TkvCgmTextHorizontalAlignment HorizontalAlignment = thaNormal;
  TkvCgmTextVerticalAlignment VerticalAlignment = tvaNormal;
  double ContinuousHorizontalAlignment = 0;
  double ContinuousVerticalAlignment = 0;
  int32_t CharacterSetIndex = 1;
  int32_t AlternateCharacterSetIndex = 1;
  int32_t RestrictedTextType = 0;
  int32_t TextScoreType = 1;
  TkvCgmColor SymbolColour;
  double SymbolSize = 0.01;
  TFPoint SymbolOrientationBase{1, 0, 0};
  TFPoint SymbolOrientationUp{0, 1, 0};
};

class TkvHatchProperty : public TkvPropertySpecMode {
public:
  void Assign(const TkvProperty& ASource) override;
  void Reset() override;

  TkvCgmInteriorStyle InteriorStyle = isHollow;
  int32_t HatchIndex = 1;
  int32_t PatternIndex = 1;
  int32_t InterpolatedInterior = 0;
  int32_t PatternSize = 0;
  int32_t PickIdentifier = 0;
  TFPoint FillReferencePoint;
};

// The attribute context (named apart from the mesh builder's context of the model).
class TkvCgmContext {
public:
  TkvCgmContext();
  void Reset(TkvCGMReaderType AReaderType);
  void Assign(const TkvCgmContext& AContext);

  TkvLineProperty& Line() { return FLine; }
  TkvEdgeProperty& Edge() { return FEdge; }
  TkvMarkerPropery& Marker() { return FMarker; }
  TkvTextProperty& Text() { return FText; }
  TkvHatchProperty& Hatch() { return FHatch; }
  const TkvLineProperty& Line() const { return FLine; }
  const TkvEdgeProperty& Edge() const { return FEdge; }
  const TkvMarkerPropery& Marker() const { return FMarker; }
  const TkvTextProperty& Text() const { return FText; }
  const TkvHatchProperty& Hatch() const { return FHatch; }

  bool GetClipIndicator() const { return FClipIndicator; }
  void SetClipIndicator(bool AValue) { FClipIndicator = AValue; }
  const TFRect& GetClipRectangle() const { return FClipRectangle; }
  void SetClipRectangle(const TFRect& AValue) { FClipRectangle = AValue; }

private:
  TkvLineProperty FLine;
  TkvEdgeProperty FEdge;
  TkvMarkerPropery FMarker;
  TkvTextProperty FText;
  TkvHatchProperty FHatch;
  bool FClipIndicator = true;
  TFRect FClipRectangle{0, 0, 0, 32767, 32767, 0};
  // No element changes these: state for copies only.
  int32_t FMitreLimit = 32767;
  TkvCgmColor FAuxiliaryColour = TkvCgmColor::Index(1);
  bool FTransparency = true;
  int32_t FProtectionRegionIndicator = 1;
  int32_t FAspectSourceFlags = 0;
  int32_t FSymbolLibraryIndex = -1;
};

// One entry of the character set list: its designation and the code page of its set type.
struct TkvCgmCharacterSet {
  std::string Designation;
  uint32_t CodePage = 0;
};

class TkvPrecisions {
public:
  explicit TkvPrecisions(TkvContainer* AOwner) : FOwner(AOwner) {}
  TkvPrecisions(const TkvPrecisions&) = delete;
  TkvPrecisions& operator=(const TkvPrecisions&) = delete;
  // The defaults, the real precision only for the binary reader.
  void Reset(TkvCGMReaderType AReaderType);
  // Every value; the owner stays.
  void Assign(const TkvPrecisions& ASource);

  TkvCgmCharacterCodingAnnouncer CharacterCodingAnnouncer = ccaBasic7;
  std::vector<TkvCgmCharacterSet> CharacterSetList;
  TkvCgmColorScaledComponent ColourComponents[3];
  int32_t ColourIndexPrecision = 8;
  int32_t ColourMaximumIndex = 63;
  int32_t ColourPrecision = 8;
  TkvCgmColor ColourValueMax;
  TkvCgmColor ColourValueMin;
  TkvCgmIntPrecision IndexPrecision = ipSmallInt;
  TkvCgmIntPrecision IntegerPrecision = ipSmallInt;
  TkvCgmIntPrecision NamePrecision = ipWord;
  TkvCgmRealPrecision RealPrecision = rpFixed;
  TkvCgmScalingMode ScalingMode = smAbstract;
  double ScalingModeFactor = 0;
  TkvCgmIntPrecision VDCIntPrecision = ipSmallInt;
  TkvCgmRealPrecision VDCRealPrecision = rpFixed;

  TkvCgmColorModel GetColourModel() const { return FColourModel; }
  // RGB and CMYK: the colour value extent derived from the colour precision; other models zero
  // the scaled components.
  void SetColourModel(TkvCgmColorModel AModel);
  TkvCgmColorMode GetColourSelectionMode() const { return FColourSelectionMode; }
  // Bundles whose colour was never set take index colour 1.
  void SetColourSelectionMode(TkvCgmColorMode AMode);
  TkvCgmVDCType GetVDCType() const { return FVDCType; }
  // Also sets the type's default VDC extent.
  void SetVDCType(TkvCgmVDCType AType);
  const TFRect& GetVDCExtents() const { return FVDCExtents; }
  // Absolute widths are computed again; the fill's reference point becomes the first corner.
  void SetVDCExtents(const TFRect& AValue);
  // (0, 0)-(32767, 32767) for integer VDC, (0, 0)-(1, 1) for real.
  TFRect GetDefaultVDCExtents() const;
  // The colour value extent: RGB (0, 0, 0)-(L, L, L) for L = 2^precision - 1.
  void SetColourValueExtentByPrecision();
  // Indexed mode: the maximum index from the index precision; direct mode: the value extent.
  void SetRangeColourByPrecision();

  TkvCgmWidthSpecMode GetLineWidthSpecMode() const;
  TkvCgmWidthSpecMode GetMarkerWidthSpecMode() const;
  TkvCgmWidthSpecMode GetEdgeWidthSpecMode() const;
  TkvCgmWidthSpecMode GetInteriorStyleSpecMode() const;
  // Each stores the mode and gives the bundle its default width in it.
  void SetLineWidthSpecMode(TkvCgmWidthSpecMode AMode);
  void SetMarkerWidthSpecMode(TkvCgmWidthSpecMode AMode);
  void SetEdgeWidthSpecMode(TkvCgmWidthSpecMode AMode);
  void SetInteriorStyleSpecMode(TkvCgmWidthSpecMode AMode);
  // The default width of the bundle in its spec mode (the line bundle when nullptr).
  double GetDefaultWidth(const TkvMarkerPropery* AProperty) const;
  double CalcDefaultWidth(const TkvMarkerPropery& AProperty) const;

private:
  void SetWidthSpecMode(TkvMarkerPropery& AProperty, TkvCgmWidthSpecMode AMode);

  TkvContainer* FOwner;
  TkvCgmColorModel FColourModel = cmlRGB;
  TkvCgmColorMode FColourSelectionMode = cmIndexed;
  TkvCgmVDCType FVDCType = vdcInteger;
  TFRect FVDCExtents{0, 0, 0, 32767, 32767, 0};
};

class TkvContainer {
public:
  TkvContainer();
  TkvContainer(const TkvContainer&) = delete;
  TkvContainer& operator=(const TkvContainer&) = delete;
  // The defaults of a reader of that type, a one-entry colour table, a white background.
  void Reset(TkvCGMReaderType AReaderType);
  void Assign(const TkvContainer& ASource);

  TkvCgmContext& Context() { return FContext; }
  const TkvCgmContext& Context() const { return FContext; }
  TkvPrecisions& Precision() { return FPrecision; }
  const TkvPrecisions& Precision() const { return FPrecision; }
  // 24-bit RGB values (red in the low byte); entry 0 is the background.
  std::vector<uint32_t>& TableColor() { return FTableColor; }
  const std::vector<uint32_t>& TableColor() const { return FTableColor; }

  // The RGB colour of entry 0.
  TkvColorCAD GetBackgroundColour() const;
  // Entry 0 := the colour's RGB value (a white entry is added first to an empty table).
  void SetBackgroundColour(const TkvColorCAD& AColour);
  // The background with every bit of its 24-bit value inverted.
  TkvColorCAD GetForegroundColour() const;
  // The table entry, or the foreground colour outside the table.
  uint32_t GetColorByIndex(int64_t AIndex) const;

private:
  TkvCgmContext FContext;
  TkvPrecisions FPrecision{this};
  std::vector<uint32_t> FTableColor;
};

// A user hatch style of HATCH STYLE DEFINITION.
struct TcgmHatchStyle {
  int32_t Index = 0;
  int32_t Indicator = 0;
  TFPoint BasePoint;
  TFPoint OffsetPoint;
  double Length = 0;
  std::vector<int32_t> GapWidths;
  std::vector<int32_t> LineTypes;

  // The hatch's pattern becomes one family of lines at the direction of OffsetPoint.
  void Apply(TkvCADHatch* AHatch, TkvDXFConverter* AConverter) const;
};
