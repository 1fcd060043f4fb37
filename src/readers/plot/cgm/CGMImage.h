#pragma once
// The CGM picture: opens binary and clear-text metafiles ("cgm"). The encoding is detected, the
// element loop hands every element to its handler, each picture becomes a layout, the picture
// body a scaled and clipped insert holding the body's entities.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvRecords.h"
#include "readers/plot/cgm/CGMReader.h"
#include "readers/plot/cgm/CGMSism.h"
#include "readers/plot/kvTileDecompressor.h"
#include "render/CADImageBases.h"

class TkvCADClipInsert;
class TkvCADCurvePolygon;
class TkvCADHatch;
class TkvDXFBlock;
class TkvDXFEntity;
class TkvDXFInsert;
class TkvDXFLayout;
class TkvDXFLWPolyline;
class TkvDXFStyle;
class TkvDXFText;
class TkvDXFArc;
class TkvDXFEllipse;

// The kind of primitive being built.
enum TkvCgmTypeEntity : uint8_t {
  cgmNone,
  cgmArc3Point,
  cgmArc3PointClose,
  cgmCircle,
  cgmCircularArcCenter,
  cgmCircularArcCenterReversed,
  cgmCircularArcCenterClose,
  cgmEllipse,
  cgmEllipticalArc,
  cgmEllipticalArcClose,
  cgmPolygone,
  cgmPolyline,
  cgmRectangle,
  cgmText,
  cgmRestrictedText,
  cgmAppendText,
  cgmPolyBezier,
  cgmDisjtPolyline,
  cgmMarker,
  cgmConnectingEdge,
  cgmHyperbolicArc,
  cgmParabolicArc,
  cgmNonUniformBSpline,
  cgmNonUniformRationalBSpline,
  cgmPolyMarker,
  cgmPolygonSet
};

// Figure bookkeeping between BEGIN FIGURE and END FIGURE.
struct TkvRegionParametrs {
  TFPoint ConnectionPoint;
  TFPoint FirstPointElement;
  TFPoint LastPointElement;
  TFPoint StartPointRegion;
  bool IsCloseRegion = false;
  bool IsConnectionEdge = false;
  bool IsInitStartPoint = false;
};

// The tile array of BEGIN TILE ARRAY.
struct TkvCgmTileArray {
  TFPoint Position;
  int32_t PathDirection = 0; // 0..3: 0, 90, 180, 270 degrees
  int32_t LineDirection = 0; // 0: 90 degrees, 1: 270 degrees
  int32_t TilesInPath = 0, TilesInLine = 0;
  int32_t CellsPerTileInPath = 0, CellsPerTileInLine = 0;
  double CellSizeInPath = 0, CellSizeInLine = 0;
  int32_t ImageOffsetInPath = 0, ImageOffsetInLine = 0;
  int32_t CellsInPath = 0, CellsInLine = 0;
  int32_t RowPadding = 0;
  std::unique_ptr<TkvDecompressor> Decompressor;
  int32_t TileCounter = 0;
};

// One CGM element: the reader's stream holds the element header and its data.
class TkvCGMImage : public TkvVectorImage {
  KV_CADIMAGE_CLASS(TkvCGMImage)
public:
  TkvCGMImage();
  ~TkvCGMImage() override;
  void Init() override;
  // Reads the whole metafile; never raises: a failure sets Error and keeps what was built, with
  // its text in GetErrorMessage.
  void LoadFromStream(TStream& AStream) override;
  // Ends the element loop before the next element.
  void StopLoading() override;
  // Pens wider than one pixel become geometric with the entity's end caps and joins.
  void ApplyLineWeight(TkvDXFEntity* AEntity) override;
  // Small colour bitmaps stretch without blending.
  void DrawRasterGraphic(TkvDXFEntity* AEntity, TGraphic& AGraphic) override;

  bool GetError() const { return FError; }
  const std::string& GetErrorMessage() const { return FErrorMessage; }
  std::string GetLoadError() const override {
    return !FError ? std::string() : FErrorMessage.empty() ? "CGM read error" : FErrorMessage;
  }
  // The name of BEGIN METAFILE.
  const std::string& GetMetaFileName() const { return FMetaFileName; }
  int32_t GetMetafileVersion() const { return FMetafileVersion; }
  // The reading state as the last load left it (precisions, bundles, colour table); nullptr
  // before a load.
  const TkvContainer* GetLastState() const { return FLastState.get(); }

  // ---- for the element handlers ----
  TkvCGMReader& Reader() { return *FReader; }
  // The block that receives new entities: the clip insert's, the picture body's, or the current
  // layout's paper-space block.
  TkvDXFBlock* GetCurrentBlock();
  // Appends AEntity to the current block and announces it; answers it (nullptr when refused).
  TkvDXFEntity* AddToCurrentBlock(TkvEntityPtr<> AEntity);
  TkvDXFInsert* GetInsertVDC() const;
  TkvDXFInsert* GetInsertClip() const;

  // Line-type name of a CGM line type index.
  static std::string LineTypeIndexToName(int32_t AIndex);

private:
  friend class TkvSism;
  using THandler = void (TkvCGMImage::*)();

  // ---- load driver ----
  std::unique_ptr<TkvCGMReader> CreateReader(TStream& AStream);
  void InitLoading();
  void ReadElements();
  void DispatchElement(int32_t ARow);
  void UpdateProgress();
  void ReaderError(TkvCGMReader* Sender);
  // Records the error of the element being read: "CGM read error", the file, where the element
  // stands and its name, then ": " and ADetail unless it is empty.
  void ElementError(std::string_view ADetail);
  void FinishLoading();

  // ---- pictures, bodies and clipping ----
  void CreateBlockInsert(bool AIsVDC, const TFPoint& AScale, const TFRect& ARect);
  void FinishInserts(bool AWithVDC);
  static bool BlockHoldsOnlyInserts(TkvDXFBlock* ABlock, int32_t ADepth = 0);
  void DoBeginMetafile();
  void DoBeginPicture();
  void DoBeginPictureBody();
  void DoClipIndicator();
  void DoClipRectangle();

  // ---- descriptor, control and attribute elements ----
  void DoMetafileVersion();
  void DoMetafileDescription();
  void DoVDCType();
  void DoIntegerPrecision();
  void DoRealPrecision();
  void DoIndexPrecision();
  void DoColourPrecision();
  void DoColourIndexPrecision();
  void DoMaximumColourIndex();
  void DoColourValueExtent();
  void DoMetafileElementList();
  void DoMetafileDefaultsReplacement();
  void DoCharacterSetList();
  void DoCharacterCodingAnnouncer();
  void DoNamePrecision();
  void DoColourModel();
  void DoScalingMode();
  void DoColourSelectionMode();
  void DoLineWidthSpecMode();
  void DoMarkerSizeSpecMode();
  void DoEdgeWidthSpecMode();
  void DoVDCExtent();
  void DoBackgroundColour();
  void DoLineAndEdgeTypeDefinition();
  void DoHatchStyleDefinition();
  void DoVDCIntegerPrecision();
  void DoVDCRealPrecision();
  void DoLineType();
  void DoLineWidth();
  void DoLineColour();
  void DoMarkerType();
  void DoMarkerColour();
  void DoInteriorStyle();
  void DoFillColour();
  void DoHatchIndex();
  void DoEdgeType();
  void DoEdgeWidth();
  void DoEdgeColour();
  void DoEdgeVisibility();
  void DoColourTable();
  void DoLineCap();
  void DoLineJoin();
  void DoNothing() {}

  // ---- attribute application, fills and figures ----
  void SetTypeEntity(TkvCgmTypeEntity AType);
  void SetRegionEnds(const TFPoint& AFirst, const TFPoint& ALast);
  void AddEntities(std::vector<TkvEntityPtr<>> AList);
  void AddEntities(TkvEntityPtr<> AEntity);
  void ApplyAttributes(TkvDXFEntity* AEntity, TkvCgmGroupElements AGroup);
  void AddToFillPolygon(const std::vector<TkvDXFEntity*>& AList);
  void StartFillPolygon(const TFPoint* AOffset);
  void FinishFillPolygon(const TFPoint* AOffset);
  void ApplyHatchIndex(TkvCADHatch* AHatch, const TFPoint* AOffset);
  void CloseRegionBoundary(bool AStartNew);
  void AddBoundaryEdges(TkvDXFEntity* AEntity);
  void FixClearHatches();
  bool IsFilledInterior() const;
  double GetPatternScale() const;
  void AddConnectingLine(const TFPoint& AP1, const TFPoint& AP2);
  void AddClosingEdge(const TFPoint& AP1, const TFPoint& AP2);
  TkvCgmGroupElements GetBundleGroup() const;
  void DoBeginFigure();
  void DoEndFigure();
  void DoNewRegion();
  void DoConnectingEdge();

  // ---- geometric primitives ----
  void DoPolyline();
  void DoPolygon();
  void DoPolyOrPolygon(bool AClosed);
  void DoDisjointPolyline();
  void DoPolygonSet();
  void DoRectangle();
  void DoPolymarker();
  void DoCircle();
  void DoArc3Point();
  void DoArc3PointClose();
  void DoArc3PointWith(bool AClose);
  void DoArcCentre();
  void DoArcCentreClose();
  void DoArcCentreWith(bool AClose);
  void DoEllipse();
  void DoEllipseArc();
  void DoEllipseArcClose();
  void DoEllipseArcWith(bool AClose);
  void DoPolyBezier();
  TkvEntityPtr<> CreateCircleOrArc(const TFPoint* APoints, int32_t ACount, double ARadius,
                                   const TFPoint& ACenter);
  TkvEntityPtr<TkvDXFEllipse> CreateEllipseFromPoints(const TFPoint* APoints, int32_t ACount);
  TkvEntityPtr<TkvDXFEllipse> CreateEllipseByThreePoints(const TFPoint& AM, const TFPoint& AA,
                                                         const TFPoint& AB, const TFPoint* AS,
                                                         const TFPoint* AT);
  TkvEntityPtr<> MakeArcClosure(TkvDXFEntity* AArc, int32_t ACloseType);
  TkvEntityPtr<TkvDXFLWPolyline> AddRectangle(const TFPoint& AP1, const TFPoint& AP2);

  // ---- text ----
  void DoFontList();
  void DoText();
  void DoRestrictedText();
  void DoTextWith(bool ARestricted);
  void DoAppendText();
  void DoTextFontIndex();
  void DoTextPrecision();
  void DoCharacterExpansionFraction();
  void DoTextColour();
  void DoCharacterHeight();
  void DoCharacterOrientation();
  void DoTextPath();
  void DoTextAlignment();
  void DoCharacterSetIndex();
  void DoAlternateCharacterSetIndex();
  TkvDXFStyle* AddFontStyle(const std::string& AName);
  TkvDXFStyle* GetFontStyle(int32_t AIndex) const;
  double GetCharacterHeight();
  std::string GetTextFormatPrefix();
  void FlushPendingText(TkvCgmTypeEntity AType);
  void AppendPendingText(const std::string& APiece);
  void PendingTextToMText();
  void ApplyTextOrientation(TkvDXFText* AText);
  TFPoint GetTextBoxOffset() const;

  // ---- raster elements and generalized drawing primitives ----
  void DoCellArray();
  void DoBeginTileArray();
  void DoEndTileArray();
  void DoBitonalTile();
  void DoTile();
  void DoGDP();
  void NewTileArray();
  void FreeTileArray();
  int32_t ReadCompressionType();
  // The tile offset of the next tile of the array (the counter advances).
  TPoint NextTileOffset();
  // Whether a raster of that size may be made: within a picture's limits and in proportion to the
  // size of the metafile.
  bool RasterFits(int64_t AWidth, int64_t AHeight) const;

  std::unique_ptr<TkvCGMReader> FReader;
  bool FError = false;
  std::string FErrorMessage;
  bool FStopLoading = false;
  std::string FMetaFileName;
  int32_t FMetafileVersion = 0;
  int32_t FIndexFunction = -1;
  int64_t FElementStart = 0;
  // The name of the file read, for the messages.
  std::string FSourceName;
  bool FInDefaultsReplacement = false;
  TkvCgmTypeEntity FTypeEntity = cgmNone;
  std::vector<TkvDXFStyle*> FFontStyles;
  std::vector<TcgmHatchStyle> FHatchStyles;
  std::vector<TkvCADHatch*> FClearHatches;
  TkvCADCurvePolygon* FCADCurvePolygon = nullptr;
  TFRect FBoxByCurvePolygon = BadFRect;
  std::unique_ptr<TkvRegionParametrs> FRegionParametrs;
  TkvEntityPtr<> FRestText;
  double FDeltaWidth = 0, FDeltaHeight = 0;
  TkvCADClipInsert* FInsertVDC = nullptr;
  TkvCADClipInsert* FInsertClip = nullptr;
  std::unique_ptr<TkvCgmTileArray> FTileArray;
  std::unique_ptr<TkvSism> FSism;
  int64_t FUpdateProgress = 0, FUpdateProgressCount = 0;
  uint32_t FBlockCounter = 0;
  std::unique_ptr<TkvContainer> FLastState;
};

// The process's CGM clipboard format ("Brenmoor CGM Image").
uint16_t CGMClipboardFormat();
// Start-up: the clipboard format, the picture registry ("cgm", "CGM image") and the engine's
// extension registry. Shut-down unregisters the picture class.
void CGMImageInitialization();
void CGMImageFinalization();
