#pragma once
// The drawing-route export: the base of the writers that let the renderer draw the drawing. It
// clones the caller's picture (sharing its document), and for every layout its mode selects runs
// the renderer's export walk into an integer target rectangle; every primitive arrives at one of
// the sink operations, with the current pen, brush and font kept in GetState(). Text arrives as
// filled glyph outlines, curves as polylines.
//
// Only one drawing-route export runs at a time: for its length the export adapter stands in for
// the process-wide glyph adapter (a second export started meanwhile raises).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/CADExport.h"
#include "export/CADExportSink.h"
#include "fonts/TTFGDIAdapter.h"
#include "model/kvIterate.h"

class TkvDXFLayout;
class TkvDXFEntity;
class TmvFont;

// "No colour yet": the first colour of a layout always differs from it.
inline constexpr TColor ExportNoColor = 0x1FFFFFFF;

// What the primitives are drawn with: the last state the walk reported.
struct TkvExportState {
  TColor PenColor = ExportNoColor;
  TColor FillColor = ExportNoColor; // brush or font
  double PenWidth = 0;
  uint32_t PenStyle = 0;
  float MiterLimit = 10;
  const TmvFont* Font = nullptr; // the exporter's copy; nullptr until a font came
};

class TkvSimpleExport : public TkvCADExport, public TkvExportSink {
public:
  ~TkvSimpleExport() override;
  // Clones the picture and sets the clone up for exports: glyph-outline text, no platform
  // ellipses, white background, black default colour, line-weight scale 1, line weights shown.
  // The clone takes the picture's draw budget (GetCADImage().SetDrawBudget changes it) and shares
  // its stop: StopDraw on the picture ends a running export.
  void Init(TkvCADImage* ACADImage) override;
  // BackgroundColor, DefaultColor, NullWidth, LineWeightScale, SaveLineWeight, DrawMode and the
  // layout selection of the record.
  void ApplyParams(const TkvExportParams& AExportParams) override;
  // Raises the exporter's error when no layout is selected, before anything is written.
  void SaveToStream(TStream& S) override;
  TkvDXFConverter* GetConverter() const override;
  // For the length of the caller's handler the normal glyph adapter is back.
  void DoProgress(TProgressStage Stage, uint8_t PercentDone) override;

  // ---- forwarded to the clone ----
  TkvCADImage& GetCADImage() const { return *FCADImage; }
  TColor GetBackgroundColor() const;
  void SetBackgroundColor(TColor AValue);
  TColor GetDefaultColor() const;
  void SetDefaultColor(TColor AValue);
  bool GetDimensionsVisible() const;
  void SetDimensionsVisible(bool AValue);
  TkvDXFDrawMode GetDrawMode() const;
  void SetDrawMode(TkvDXFDrawMode AValue);
  bool GetIsShowLineWeight() const;
  void SetIsShowLineWeight(bool AValue);
  bool GetIsWithoutBorder() const;
  void SetIsWithoutBorder(bool AValue);
  double GetLineWeightScale() const;
  void SetLineWeightScale(double AValue);
  bool GetTextVisible() const;
  void SetTextVisible(bool AValue);
  double GetNullWidth() const;
  void SetNullWidth(double AValue);
  TkvBorderType GetBorderType() const;
  void SetBorderType(TkvBorderType AValue);
  TkvTTFMode GetTTFMode() const;
  void SetTTFMode(TkvTTFMode AValue);
  TkvDXFLayout* GetCurrentLayout() const;
  void SetCurrentLayout(TkvDXFLayout* AValue);
  double GetBorderSize() const;
  const TFRect& GetExtents() const;
  int32_t GetLayoutsCount() const;
  double AbsHeight() const;
  double AbsWidth() const;
  // Recomputes the clone's extents.
  void RecomputeExtents();
  TPoint GetPoint(const TFPoint& P) const;
  // P through the matrix of the document's current walk record.
  TFPoint GetFPoint(const TFPoint& P) const;
  TkvDXFLayout* GetLayout(int32_t AIndex) const;

  // ---- own settings ----
  TkvLayoutExportMode GetLayoutExportMode() const { return FLayoutExportMode; }
  void SetLayoutExportMode(TkvLayoutExportMode AValue) { FLayoutExportMode = AValue; }
  const std::string& GetLayoutNameExportMode() const { return FLayoutNameExportMode; }
  void SetLayoutNameExportMode(const std::string& AValue) { FLayoutNameExportMode = AValue; }
  double GetXScale() const { return FXScale; }
  void SetXScale(double AValue) { FXScale = AValue; }
  int32_t GetXSize() const { return FXSize; }
  void SetXSize(int32_t AValue) { FXSize = AValue; }
  bool GetUsePlotSetting() const { return FUsePlotSetting; }
  void SetUsePlotSetting(bool AValue) { FUsePlotSetting = AValue; }
  int32_t GetLayoutsExportCount() const { return FLayoutsExportCount; }
  double GetPenWidth() const { return FState.PenWidth; }
  const TkvExportState& GetState() const { return FState; }
  // The entity visits counted for progress (0 until the first save).
  int32_t GetEntityCount() const { return FCount; }

  // The layouts the settings select, in document order.
  std::vector<TkvDXFLayout*> SelectedLayouts() const;
  // AProc for each selected layout with its index in the selection; the document's walk record
  // is lent one of the exporter's own when it has none, and put back afterwards.
  void ForEachExportLayout(const std::function<void(int32_t, TkvDXFLayout*)>& AProc);

  // ---- sink operations with behaviour of their own ----
  // A two-point polyline of the point twice, drawn in the pixel's colour with the null width (as
  // the renderer draws a point); the pen's colour and width are put back afterwards.
  void ExpPixel(const TPoint& APoint, TColor AColor) override;
  // The smallest rectangle holding the four points, then ExpImage.
  void ExpImageUV(const TPoint& APoint1, const TPoint& APoint2, const TPoint& APoint3,
                  const TPoint& APoint4, TGraphic& AImage) override;
  void ExpProgress() override;
  // Pen colours are reported to PenColorChanged only when they change, brush and font colours to
  // FillColorChanged every time, the clear brush never.
  void ExpSetColor(TColor AColor, TkvColorType AColorType) override;
  void ExpSetPenWidth(double AWidth) override;
  void ExpSetFont(const TmvFont& AFont) override;
  void ExpSetPenMiterLimit(float ANewLimit) override;
  void ExpSetPenGeometric(uint32_t AStyle) override;

  // ---- for writers ----
  virtual void ExportLayout(int32_t AIndex, TkvDXFLayout* ALayout);
  // Finish procedure of the counting walk.
  virtual int32_t FinishEntity(TkvDXFEntity* AEntity) { return 0; }
  // The drawing rectangle to export: the clone's extents, or its clipping rectangle (mirrored in
  // Y for writers whose IsFlipY answers True).
  virtual void GetSourceRect(TFRect& ARect) const;
  // (0, 0, floor(k w), floor(k h)) for the source rectangle's w and h, k = XSize over the longer
  // side (1 without XSize) times XScale.
  virtual void GetExportRect(TRect& ARect) const;
  virtual TColor GetFillColor() const { return FState.FillColor; }
  virtual TColor GetPenColor() const { return FState.PenColor; }
  virtual double GetLineWeightFactor() const;
  // The clone's millimetre-to-pixel factor, taken at Init.
  virtual double GetMMToPixel() const { return 1.0; }
  virtual bool IsFlipY() const { return false; }
  virtual void BeginLayout(int32_t AIndex) {}
  virtual void EndLayout(int32_t AIndex) {}
  // Turns an engine bitmap by AAngle degrees (True); other graphics are left (False).
  virtual bool RotateImage(TGraphic& AImage, int32_t AAngle);
  virtual void FillColorChanged(TColor AColor) {}
  virtual void PenColorChanged(TColor AColor) {}
  // A metafile of more than 25,000,000 pixels.
  virtual bool IsTooBig(const TGraphic& AImage) const;
  // The exporter's own walk record, zeroed, with identity matrices.
  virtual PkvCADIterate CreateIterateParams();

protected:
  TkvSimpleExport();
  // Counts (at the first save), then walks every selected layout between psStarting and
  // psEnding, all as one stoppable walk; the clone's print mode, plot-settings use, clipping
  // rectangle and iterator flag and the glyph adapter are put back on every path.
  void DoExport(TStream& S) override;

private:
  int32_t CountEntity(TkvDXFEntity* AEntity);
  void CountLayoutEntities(int32_t AIndex, TkvDXFLayout* ALayout);
  bool IsLayoutSelected(TkvDXFLayout* ALayout, int32_t AIndex) const;

  std::unique_ptr<TkvCADImage> FCADImage;
  TkvCADIterate FParams;
  int32_t FCount = 0;
  int32_t FCurrent = 0;
  int32_t FStep = 0;
  int32_t FCurrentStep = 0;
  TkvGDIAdapter* FGDI = nullptr;
  TkvLayoutExportMode FLayoutExportMode = lemCurrentLayout;
  std::string FLayoutNameExportMode;
  double FXScale = 1.0;
  int32_t FXSize = 0;
  bool FUsePlotSetting = false;
  int32_t FLayoutsExportCount = 0;
  TkvExportState FState;
  std::unique_ptr<TmvFont> FFont;
};

// True when the figure has points and all of them are one point: a stroke of no length, which a
// writer draws as a dot of its line's width (a zero-length stroke with the usual flat ends shows
// nothing in most readers). Only a whole figure counts: a repeated point inside a longer path
// adds no dot.
bool IsDotFigure(const TPoint* Points, int32_t Count);
// The total of the counts of a poly-figure, negative counts as 0.
int32_t FigurePointCount(const int32_t* Counts, int32_t Count);
// The end of a dot drawn as a stroke of ALength units to the right of P (to the left where the
// right would pass the largest coordinate), for formats without round line ends.
TPoint DotEnd(const TPoint& P, int32_t ALength);

// Stands in for the process-wide glyph adapter while a drawing-route export runs, so that glyphs
// drawn through the adapter reach the exporter.
class TkvExportAdapter : public TkvGDIAdapter {
public:
  TkvSimpleExport* GetExport() const { return FExport; }
  void SetExport(TkvSimpleExport* AValue) { FExport = AValue; }
  // Nothing for Count 0; else FillColorChanged with the fill colour, then ExpPolyPolygon.
  void PolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void PolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) override;
  void Polyline(const TPoint* Points, int32_t Count) override;
  void SetPolyFillMode(int32_t Mode) override {}

private:
  TkvSimpleExport* FExport = nullptr;
};

// The one export adapter of the process.
TkvExportAdapter& GetExportAdapter();
