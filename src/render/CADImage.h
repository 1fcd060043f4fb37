#pragma once
// The drawing picture: a graphic that holds one drawing document and draws its current layout.
// Every reader's picture class derives from it; copies made with Assign share the document.
//
// Every primitive of a draw leaves through the output layer declared here: to an export sink
// when one is set (an exporter's backend), otherwise into the picking bitmap of an attached
// selection matrix and onto the canvas of the running draw.
//
// Lifetime: make pictures with NewCADImage<T>() (or a class record's factory): construction is
// followed by the virtual Init step, which creates the document through CreateConverter.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvConsts.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvLists.h"
#include "foundation/kvSet.h"
#include "model/DXFConv.h"
#include "model/ExtensionRegistry.h"
#include "model/kvIterate.h"
#include "platform/DC.h"
#include "platform/Graphic.h"
#include "platform/Region.h"
#include "platform/ThreadSlot.h"
#include "render/CADImageTypes.h"
#include "render/DrawStop.h"
#include "render/kvCanvasStyles.h"

class TkvDXFLayout;
class TkvDXFEntity;
class TkvDXFViewport;
class TkvDXFVport;
class TkvCADBasePolyline;
class TkvCADGradientPolygon;
class TkvDXFImageEnt;
class TkvDXFGroup;
class TkvCADFill;
class TkvCADStyleGradient;
class TkvCADStylePattern;
class TkvDXFText;
class TmvExtFont;
class TkvGDIPlusGraphics;
class TkvGDIPlusImage;
class TkvGDIPlusImageAttributes;
struct TkvGPointF;
class TBitmap;
class TkvCADClipInsert;
class TkvDXFCircle;
class TkvDXFInsert;
class TkvDXFPolyline;
class TkvDrawAhead;
class TkvBlockPoints;
struct TkvMadePoints;
struct TkvAheadGeometry;
struct TkvDrawKey;
struct TkvKeptDraw;
class TkvLines;
class TkvSelectionMatrix;
class TkvSnapMatrix;
class TkvStringList;
class TkvTextGlyph;
class TMemoryStream;
class TMetafile;
class TmvFont;

// Copies of the canvas tools kept across a draw.
struct TkvCanvasParams {
  TPenSpec Pen;
  TBrushSpec Brush;
  TFontSpec Font;
  TColor FontColor = clBlack;
};

struct TkvViewPortCanvasParams {
  int32_t HDC = 0; // the saved output state
  TkvCanvasParams CanvasParams;
};

// The picture being loaded on this thread (nullptr when none is).
using TLoadingPictureSlot = TThreadSlot<TkvCADImage*, struct TLoadingPictureSlotTag>;

// Constructs T and runs its Init: the way to make any picture.
template <class T> std::unique_ptr<T> NewCADImage() {
  std::unique_ptr<T> P(new T());
  P->Init();
  return P;
}

// Declares the two class records of a picture class; KV_CADIMAGE_CLASS_IMPL defines them in
// one source file with the parent class.
#define KV_CADIMAGE_CLASS(T)                                                                       \
public:                                                                                            \
  static const TGraphicClassInfo ClassInfo;                                                        \
  static const TkvCADImageClassInfo ImageClassInfo;                                                \
  TGraphicClass GetClass() const override {                                                        \
    return &ClassInfo;                                                                             \
  }                                                                                                \
  TkvCADImageClass GetImageClass() const override {                                                \
    return &ImageClassInfo;                                                                        \
  }                                                                                                \
                                                                                                   \
private:
#define KV_CADIMAGE_CLASS_IMPL(T, Parent)                                                          \
  const TGraphicClassInfo T::ClassInfo{                                                            \
      #T, []() -> std::unique_ptr<TGraphic> { return NewCADImage<T>(); }};                         \
  const TkvCADImageClassInfo T::ImageClassInfo{                                                    \
      #T, &Parent::ImageClassInfo, []() -> TkvCADImage* { return NewCADImage<T>().release(); }};

class TkvCADImage : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  static const TkvCADImageClassInfo ImageClassInfo;
  TGraphicClass GetClass() const override { return &ClassInfo; }
  virtual TkvCADImageClass GetImageClass() const { return &ImageClassInfo; }

  TkvCADImage();
  ~TkvCADImage() override;
  // The construction steps that need virtual dispatch; NewCADImage runs it once.
  virtual void Init();

  // ---- graphic ----
  // From another drawing picture: shares its document and takes its extents and view settings.
  void Assign(const TGraphic& Source) override;
  // Into a bitmap or a metafile, stretch-drawn at the picture's own size.
  void AssignTo(TGraphic& Dest) const override;
  // Draws the current layout fitted into Rect (nothing without one). A recording context makes
  // it a conversion (nothing is culled by the rectangle). A stopped walk (StopDraw, the budget)
  // raises EkvDrawStopped, with what it drew until then painted on DC.
  void Draw(TDC& DC, const TRect& Rect) override;
  // A draw of an unchanged document and view onto the same pixels puts back what the last one
  // painted. Changes through the document's operations (Loads, removals ...) and the picture's
  // are seen; after changing entities behind their back, call this before drawing again.
  void ForgetKeptDraw();
  bool GetEmpty() const override { return false; }
  // The bordered extents times the zoom, rounded; at least 1.
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void SetWidth(int32_t Value) override {}
  void SetHeight(int32_t Value) override {}
  // Opens the file, makes its folder the current folder and the first SHX search folder for the
  // read, and hands the bytes to LoadFromStream; the current folder comes back afterwards, and a
  // failing read first lets the document drop its source.
  void LoadFromFile(const std::string& FileName) override;
  // With the keep-source flag set, keeps a copy of the bytes; otherwise nothing.
  void LoadFromStream(TStream& S) override;
  // Writes the loaded file's bytes back unchanged (nothing without a source).
  void SaveToStream(TStream& S) override;
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) override {}
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) override {}
  const TkvLogPalette& GetPalette() const { return GetRenderPalette(); }

  // ---- own virtual operations ----
  // Multiplies by the line-weight factor; at most MaxLineWeight.
  virtual void ScaleLineWeight(double& AWidth);
  virtual TkvDXFConverter* CreateConverter();
  virtual bool IsCADDrawing() const { return false; }
  virtual void GetConverterParams(TkvConverterParams& AParams) { AParams = {}; }
  virtual bool IsSolidModel() const { return false; }
  virtual bool GetMillimetres();
  virtual TPolyFillMode GetPolyFillMode() const { return ALTERNATE; }
  virtual double GetLineWeightFactor() const { return FIsPlotting ? 1.0 : LineWeightFactor; }
  virtual TkvDXFViewDirection GetDefaultView() const { return vdSEIsometric; }
  virtual void SetCurrentLayout(TkvDXFLayout* ALayout);
  virtual void InitPlotSettings(bool AOnlyEmpty) {}
  virtual void SetExtents(const TFRect& ABox, bool AIs3D);
  virtual void SetMillimetres(bool AValue) { FMillimetres = AValue ? 1 : 0; }
  // Makes ARegion (device units, moved by the canvas origin) the clip of the canvas and of the
  // picking bitmap, within the present canvas clip. Answers the previous canvas clip when
  // ACombine is False (none: no clip), else nothing.
  virtual std::optional<Region> ApplyClipRegion(TkvDXFEntity* AInsert, Region ARegion,
                                                bool ACombine);
  virtual TFPoint CommonToInternalUnits(const TFPoint& Pt) { return Pt; }
  virtual TFPoint InternalToCommonUnits(const TFPoint& Pt) { return Pt; }
  virtual TkvMeasurement Measurement() const;
  virtual void SetDefaultViewModePlotSettings();
  virtual void StopLoading();
  // What the last load could not read, for the user; empty when it read everything. Readers
  // that keep what they read past an error, without raising it, answer it here.
  virtual std::string GetLoadError() const { return {}; }
  // Progress in percent of ADone over ATotal (the readers' own counts).
  virtual void DoProgress(TProgressStage AStage, int32_t ADone, int32_t ATotal);
  // Keeps the user interface alive: pumps the platform's messages at most once per 256 ms
  // while running (always at the start and the end), then raises OnProgress. Nothing at all
  // while IsProcessMessages is False.
  void Progress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                const TRect& R, const std::string& Msg) override;

  // ---- the draw walk ----
  // The export walk: every primitive goes to the export sinks. APrecision -1 keeps the view
  // fitted into Rect; any other value sends drawing units rounded, and nothing is culled. A
  // stopped walk raises EkvDrawStopped.
  void DrawRectInt(const TRect& Rect, double APrecision);
  // Draws the part SourceRect of the drawing (drawing units, corners in any order) into
  // DestRect of DC.
  void DrawRect(TDC& DC, const TFRect& SourceRect, const TRect& DestRect);
  // The walk's visitor: line type, culling, visibility, colour and weight, then DoDraw; its
  // answer 1 lets the walk descend into an insert's block.
  int32_t DrawEntity(TkvDXFEntity* AEntity);
  // Dispatch on the entity kind to the draw procedures.
  virtual int32_t DoDraw(TkvDXFEntity* AEntity);
  // After a composite entity's contents.
  virtual int32_t DoFinish(TkvDXFEntity* AEntity);
  // Visible, on a layer that is on (inserts are walked on a layer that is off unless AStrict),
  // plotted while plotting, not frozen; points as the point display mode says.
  bool IsEntityVisible(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert, bool AStrict) const;
  // Bodies, regions and solids: their parts are drawn as one entity.
  int32_t DrawBrepEntity(TkvDXFEntity* AEntity);
  // The parts of AEntity count as one entity for picking until it is finished; 0 when another
  // complex entity is being drawn.
  int32_t BeginComplexEntity(TkvDXFEntity* AEntity);
  int32_t EndComplexEntity(TkvDXFEntity* AEntity);
  // The referenced picture's SHX fonts and selection mode serve while its drawing is walked.
  int32_t BeginXRef(TkvDXFEntity* AXRef);
  int32_t EndXRef(TkvDXFEntity* AXRef);
  void DrawOle2Frame(TkvDXFEntity* AOle2Frame);
  // Clips to the insert's box, one pixel outward.
  void ApplyInsertClip(TkvCADClipInsert* AInsert);
  // Registers the insert for picking and applies a clip insert's clip; True when the block
  // exists (the walk descends).
  int32_t BeginInsert(TkvDXFEntity* AEntity);
  int32_t EndInsert(TkvDXFEntity* AEntity);
  void Draw3DAxes();

  // ---- stopping long walks ----
  // Ends the running walk of this picture, or of a copy Assign made of it or it of (an exporter's
  // clone), at the walk's next check, which raises EkvDrawStopped; nothing when none runs.
  void StopDraw();
  // A stoppable walk of this picture or of such a copy is running. Its checks let the event loop
  // run (ProcessMessages): whatever runs from there must not draw or change these pictures.
  bool IsDrawing() const { return FDrawStop->Walks > 0; }
  // The limit of every walk of this picture (copies take it; none by default): past it the walk
  // stops as if StopDraw had been called, and says what limit it met.
  const TkvDrawBudget& GetDrawBudget() const { return FDrawBudget; }
  void SetDrawBudget(const TkvDrawBudget& AValue) { FDrawBudget = AValue; }
  // One step of a walk (DrawEntity takes one per entity). Every WalkStepsPerCheck steps of a
  // stoppable walk it reads the clock, lets the event loop run every DrawPumpInterval ms, and
  // raises EkvDrawStopped for a stop or a budget met.
  void StepWalk() {
    if (--FStepsToCheck <= 0) CheckWalk();
  }
  // The clock is read only now and then: the step itself must cost the walk nothing.
  static constexpr int32_t WalkStepsPerCheck = 64;
  // The event loop runs this often while a walk goes on: keys, clicks and the window's timers are
  // served within a frame or two, a stop ends the walk well inside a second, and an idle turn of
  // the loop costs microseconds against 30 ms of drawing. Loads pump in 256 ms buckets; a draw is
  // watched while it runs and must answer sooner.
  static constexpr uint32_t DrawPumpInterval = 30;

  // ---- object snap ----
  // Stores the mask and, once the picture has been drawn, walks it again to collect the snap
  // points (only those while no canvas is live); a stopped walk keeps those it found.
  void SetObjectSnapMask(TObjectSnapState AValue);
  bool IsSnapDisabled() const;
  // Only for modes in the mask and screen points inside the snap matrix.
  void AddSnapPoint(const TFPoint& AWorld, const TPoint& AScreen, TObjectSnapMode AMode);
  void AddSnapPointWorld(const TFPoint& AWorld, TObjectSnapMode AMode);
  void AddSnapPoints(TkvDXFEntity* AEntity);
  // The snap record of the pixel; nullptr when it has none.
  TSnapData* GetSnapData(const TPoint& P) const;

  // ---- colours and line weights ----
  // dmBlack: the default colour; else the real colour, and the contrast colour for index
  // colours 250 to 255 that equal the background (not while printing).
  virtual TColor GetEntityColor(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert);
  // An ARGB colour for vector-graphics fills under the draw mode (the top byte of AColor is a
  // transparency).
  uint32_t GetDrawModeColor(uint32_t AColor) const;
  void ApplyDrawModeTextColors();
  virtual void ApplyLineWeight(TkvDXFEntity* AEntity);
  double GetEntityLineWeightPixels(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert);
  // For pictures whose units are not millimetres; answers the pen width set (at least 1).
  int32_t ApplyScaledLineWeight(TkvDXFEntity* AEntity, bool AUseXScale, double AScale);

  // ---- polyline streaming ----
  bool CanAddOnePixel() const;
  // Ends a device polyline of two points or more: a closed one at its first point again (an
  // export sink gets no path to close), an open one with the tail that paints its last pixel.
  void EndDevicePolyline(TkvIntegerList& APoints, bool AClosed) const;
  // The last point again one pixel lower, counted in the last polyline.
  void AddOnePixelTail(TkvIntegerList& APoints, TkvIntegerList& ACounts);
  void AddF2DPointsToPoly(const TF2DPointList& AList);
  // One polyline, thinned to half a pixel (corners kept).
  void OutPolylinePoints(TkvDXFEntity* AEntity, const TFPointList& APoints, bool AClosed);
  // Dash pairs merged into polylines where they touch.
  void OutPolyPoints(TkvDXFEntity* AEntity, const TFPointList& APoints, bool AClosed);
  // Scales the pattern for the entity; True when its dashes are worth drawing at this zoom.
  bool PrepareEntityLineType(TkvDXFEntity* AEntity);
  double GetLTScale() const;
  bool InInsertOfCADDrawing() const;
  // The dash pairs of the entity's geometry appended to AList.
  void ApplyLineType(TkvDXFEntity* AEntity, TkvLines* ALines, TFPointList& AList,
                     const TFMatrix& AMatrix);
  void ApplyPolylineWidths(TkvDXFEntity* APolyline, TkvLines* ALines, const TFMatrix* AMatrix);
  // The width outline to draw for APolyline: the one ApplyPolylineWidths made in this draw, the
  // polyline's kept one, or one built now; nullptr without width.
  const TFPointList* PolylineOutline(TkvDXFPolyline* APolyline);

  // ---- draw procedures ----
  void DrawPoint(TkvDXFEntity* AEntity);
  void DrawLine(TkvDXFEntity* AEntity);
  void DrawSolid(TkvDXFEntity* AEntity);
  void DrawFace(TkvDXFEntity* AEntity);
  void DrawCircle(TkvDXFEntity* AEntity);
  void DrawArc(TkvDXFEntity* AEntity);
  void DrawPolyline(TkvDXFEntity* AEntity);
  void DrawSpline(TkvDXFEntity* AEntity);
  // A spline path as a spline, a straight one as a polyline through its vertices.
  void DrawLeader(TkvDXFEntity* AEntity);
  void DrawFlatPoly(TkvDXFEntity* AEntity);
  void DrawFlatHatch(TkvDXFEntity* AEntity);
  // Poly-polygons, curve polygons, hatches and gradient polygons: one region of all boundaries
  // (nested ones make holes), filled, hatched or shaded.
  void DrawPolyPolygon(TkvDXFEntity* AEntity);
  // Filled in its fill colour, then its boundaries outlined in its own colour.
  void DrawMPolygon(TkvDXFEntity* AEntity);
  // The area in the background colour, then the frame unless the document hides it.
  void DrawWipeout(TkvDXFEntity* AEntity);
  // Texts (and shapes, whose box must be usable): SHX strokes, device text or glyph outlines by
  // the TrueType mode; nothing while texts are hidden.
  void DrawText(TkvDXFEntity* AEntity);
  void DrawShape(TkvDXFEntity* AEntity);
  // True (walk the block) when dimensions are shown and the block exists.
  int32_t BeginDimension(TkvDXFEntity* AEntity);
  // The frame and picking area of a viewport; its area becomes the clip of the model walk that
  // follows, until EndViewport. False when the viewport is not drawn.
  bool DrawViewport(TkvDXFEntity* AEntity);
  void EndViewport(TkvDXFEntity* AEntity);
  // The loops of a region boundary (a child of kind ceEntity ends one) combined into the
  // viewport's region by exclusive or; drawn when AVisible.
  void AddRegionLoops(TkvDXFGroup& ARegion, bool AVisible);
  // The paper, the plot window and the margins under a paper layout (or the model layout with
  // ShowPlotForModel).
  void DrawPlotSheet();
  // The image within its clip boundary, then its frame when the document shows image frames.
  void DrawImageEnt(TkvDXFEntity* AEntity);
  void DrawImagePicture(TkvDXFEntity* AEntity);
  // The graphic an image draws: its reduced display bitmap when the screen shows the picture at
  // a quarter (or an eighth) of its size or less and caching allows, else its picture's graphic.
  // ACorners: the screen origin, U end, opposite corner and V end. False when the image draws
  // through its vector-graphics image or its picture is a metafile.
  bool GetRasterForImage(TkvDXFImageEnt& AImage, TGraphic*& AGraphic, const TPoint (&ACorners)[4]);
  // Stretches the graphic into the entity's screen box; a monochrome image on a black background
  // is then inverted.
  virtual void DrawRasterGraphic(TkvDXFEntity* AEntity, TGraphic& AGraphic);
  // The graphic onto the parallelogram of the image's screen corners (exports: the image sink).
  void DrawImageGDIPlus(TkvDXFEntity* AEntity, TGraphic& AGraphic, const TPoint& AOrigin,
                        const TPoint& AUEnd, const TPoint& AVEnd, const TPoint& AOpposite);
  // The bitmap cut into tiles of at most about 555 pixels a side, each drawn on its own part of
  // the parallelogram (top-left, top-right, bottom-left).
  void DrawImageTiles(TkvGDIPlusGraphics& G, TBitmap& ABitmap, const TkvGPointF (&ADest)[3],
                      TkvGDIPlusImageAttributes* AAttr);

  // ---- loading helpers and metafiles ----
  bool DropDegenerateActiveVPort();
  // The drawing recorded as a metafile of AWidth x AHeight hundredths of a millimetre (sizes
  // beyond what the screen's pixels can number are reduced in proportion).
  std::unique_ptr<TMetafile> ExportToMetafile(int32_t AWidth, int32_t AHeight);
  // The same with the longer side MaxDim (at most 3276700).
  std::unique_ptr<TMetafile> ExportToMetafile(int32_t MaxDim);
  // For conversions: whole units of UnitSize (a power of ten) with the drawing box's corner at
  // (OffsetX, OffsetY) units; borders, transparency and SHX text are off for the export.
  std::unique_ptr<TMetafile> ExportToMetafile(double& OffsetX, double& OffsetY, double& UnitSize);
  bool GetExportToDXFMode() const { return FExportToDXFMode; }
  bool GetConverting() const { return FConverting; }
  const std::string& GetProgressMessage() const { return FMsg; }

  // ---- document ----
  TkvDXFConverter* GetConverter() const { return FConverter; }
  TkvDXFLayout* GetCurrentLayout() const { return FCurrentLayout; }
  TkvDXFEntity* GetBlock(int32_t I) const;
  TkvDXFEntity* GetEntity(int32_t I) const;
  TkvDXFLayout* GetLayout(int32_t I) const;
  int32_t GetLayoutsCount() const;
  TkvSHXFontList* GetSHXFonts() const;
  bool GetOwnSource() const;
  void SetOwnSource(bool AValue);
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& AValue) { FFileName = AValue; }
  const std::string& GetFileInfo() const { return FFileInfo; }
  void SetFileInfo(const std::string& AValue) { FFileInfo = AValue; }
  // What the last load read but left out of the drawing, one message each, for the user.
  const std::vector<std::string>& GetLoadWarnings() const { return FLoadWarnings; }
  void AddLoadWarning(const std::string& AValue) { FLoadWarnings.push_back(AValue); }
  const TGUID& GetGuid() const { return FGuid; }
  uint16_t GetCBFormat() const { return FCBFormat; }
  void SetCBFormat(uint16_t AValue) { FCBFormat = AValue; }
  // Another picture's document is being loaded on this thread.
  static bool IsLoading() { return TLoadingPictureSlot::Get() != nullptr; }
  // Some element of the 3x3 part of the current layout's rotation differs from the identity.
  bool IsDrawingRotated() const;
  bool IsCurLayoutShowPlot() const;

  // The file names the drawing depends on (external references, image definitions), each once
  // in any letter case, walked recursively through the referenced drawings; appended to AList
  // in sorted order. True when there was any.
  bool GetExternalFiles(TkvStringList* AList, TkvExternalFilesModes AMode);
  // Attaches another drawing picture as an external reference at APos; the reference takes the
  // picture when the document attaches it, otherwise it is freed here.
  void AddScaledDXF(std::unique_ptr<TGraphic> ACADFile, const std::string& AName,
                    const TFPoint& APos, const TFPoint& AScale, float ARotation);
  // The same into the current layout; answers the insert that the document made.
  TkvDXFEntity* AddScaledDXFEx(std::unique_ptr<TGraphic> ACADFile, const std::string& AName,
                               const TFPoint& APos, const TFPoint& AScale, float ARotation,
                               bool AddXrefLayers);

  // ---- colours and modes ----
  TColor GetBackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor AValue);
  TColor GetChangeBackgroundColor() const { return FChangeBackgroundColor; }
  TColor GetDefaultColor() const { return FDefaultColor; }
  void SetDefaultColor(TColor AValue) { SetChanging(FDefaultColor, AValue); }
  TColor GetPlotWindowAreaColor() const { return FPlotWindowAreaColor; }
  void SetPlotWindowAreaColor(TColor AValue) { SetChanging(FPlotWindowAreaColor, AValue); }
  TkvDXFDrawMode GetDrawMode() const { return FDrawMode; }
  void SetDrawMode(TkvDXFDrawMode AValue) { SetChanging(FDrawMode, AValue); }
  TkvPrintMode GetPrinting() const { return FPrinting; }
  void SetPrinting(TkvPrintMode AValue) { FPrinting = AValue; }
  // Black when printing on paper, else the background.
  TColor GetEffectiveBackgroundColor() const;
  // White when printing on paper, else the default colour.
  TColor GetEffectiveDefaultColor() const;

  // ---- extents, border and view ----
  // The Extents property: the bordered extents (GetExtents below recomputes them).
  const TFRect& Extents() const { return FExtents; }
  const TFRect& GetPureExtents() const { return FPureExtents; }
  const TFPoint& GetCenter() const { return FCenter; }
  double GetZoom() const { return FZoom; }
  double GetBorderSize() const { return FBorderSize; }
  void SetBorderSize(double AValue) { FBorderSize = AValue; }
  TkvBorderType GetBorderType() const { return FBorderType; }
  void SetBorderType(TkvBorderType AValue) { FBorderType = AValue; }
  bool GetIsWithoutBorder() const { return FIsWithoutBorder; }
  void SetIsWithoutBorder(bool AValue);
  bool GetResizeDisproportionateDrawing() const { return FResizeDisproportionateDrawing; }
  void SetResizeDisproportionateDrawing(bool AValue) { FResizeDisproportionateDrawing = AValue; }
  double GetXDisproportionateShift() const { return FXDisproportionateShift; }
  double GetYDisproportionateShift() const { return FYDisproportionateShift; }
  const TFRect& GetDrawingBox() const { return FDrawingBox; }
  void SetDrawingBox(const TFRect& ABox);
  void ResetDrawingBox() { SetDrawingBox(BadFRect); }
  const TFRect& GetViewRectangle() const { return FViewRectangle; }
  void SetViewRectangle(const TFRect& AValue) { FViewRectangle = AValue; }
  // The window of the drawing, relative to the extents in flipped orientation; nullptr when none.
  const TFRect* GetClippingRect() const { return FClippingRect.get(); }
  const TFRect* GetClipRect() const { return FClippingRect.get(); }
  void SetClippingRect(const TFRect* AValue);
  // Builds the window from a box in drawing units (fits the draw matrix to the extents first).
  void SetClippingRectExt(const TFRect& AValue);
  TkvClipping GetClipping() const;
  void SetClipping(const TkvClipping& AValue);
  const TFPoint& GetOffset() const { return FOffset; }
  void SetOffset(const TFPoint& AValue) { FOffset = AValue; }
  const TPoint& GetVisibleArea() const { return FVisibleArea; }
  // Resets the snap matrix first when both sides change.
  void SetVisibleArea(const TPoint& AValue);
  void ResetSnapMatrix();
  // Size of the bordered extents, the plot paper, or the clipping window.
  TF2DPoint AbsSize() const;
  double AbsWidth() const { return AbsSize().X; }
  double AbsHeight() const { return AbsSize().Y; }
  // Recomputes the document's extents and selects the current layout again (layout 0 when none
  // is current).
  void GetExtents();
  // GetExtents right after a read of the document: the boxes its load pass built are kept.
  void GetExtentsAfterRead();
  void RefreshCurrentLayout();
  // The plot paper with UsePlotSetting, else the bordered extents.
  TFRect GetDrawingExtents() const;
  void UpdateExtentsAndZoom();
  // The screen rectangle around the box's eight corners.
  void GetBoxScreenRect(const TFRect& ABox, TRect& R) const;
  // The screen region of the plot area with UsePlotSetting; nothing otherwise.
  std::optional<Region> GetPlotAreaRegion() const;

  // ---- draw matrix ----
  const TFMatrix& GetDrawMatrix() const { return FDraw.Matrix; }
  void SetDrawMatrix(const TFMatrix& AMatrix);
  // Raises OnMatrixChanged.
  virtual void MatrixChanged();
  void ScaleDrawMatrix(double ASx, double ASy, double ASz);
  void TranslateDrawMatrix(double ADx, double ADy, double ADz);
  // The draw matrix that shows the drawing in the rectangle, FOffset at its centre.
  void FitToRect(double ALeft, double ATop, double ARight, double ABottom);
  void FitToRect(const TRect& R) { FitToRect(R.Left, R.Top, R.Right, R.Bottom); }
  // Through the draw matrix, rounded; coordinates beyond the integer range are clamped with
  // their sign kept.
  TPoint GetPoint(const TFPoint& P) const { return TransformFPointToTPoint(P, FDraw.Matrix); }
  TFPoint GetPointF(const TFPoint& P) const;
  TFPoint GetScale() const;
  // The current layout's 3D view rotation (the identity without a layout).
  TFMatrix GetRotMatrix() const;
  // GetPoint: whether the point should first be taken into the UCS is open.
  TPoint GetPointUCS(const TFPoint& P) const { return GetPoint(P); }
  // World coordinates into the UCS of the current layout.
  void ApplyUCS(TFPoint& P) const;
  // P through the current layout's rotation.
  TFPoint GetRealImagePoint(const TFPoint& P) const;
  // A position on the displayed picture to drawing coordinates on the view's coordinate plane:
  // AXScaled from the left edge (0) to the right (1), AYScaled from the bottom edge (0) to the
  // top (1). (0, 0, 0) when the layout has no usable box.
  TFPoint GetCADCoords(double AXScaled, double AYScaled);
  // The same, and the point in the UCS.
  TFPoint GetCADCoords(double AXScaled, double AYScaled, TFPoint& CoordsInUCS);
  // The current layout's box arranged for a view plane: 0 (Left, Top, Z1, Right, Bottom, Z2),
  // 1 (Z1, Top, Left, Z2, Bottom, Right), 2 (Left, Z2, Bottom, Right, Z1, Top).
  virtual void GetBoxCorners(int32_t AMode, double (&ABox)[6]) const;

  // ---- rotation and 3D views ----
  // Turns the current layout's view about an axis (degrees; whole turns dropped).
  void Rotate(TkvAxes Axis, double Angle);
  void RotToView(TkvDXFViewDirection A3DView);
  void RotDefault() { RotToView(vdDefault); }
  // The model layout takes ADocument's view twist (readers call it after loading).
  void ApplyViewTwist(TkvDXFConverter* ADocument);
  // Turns raster images lying on quarter turns upright (plot pictures after loading).
  void RotateImagesToView();
  // AFlat when both Z values of ABox are 0; a box that is not flat gets the default view.
  virtual void ApplyDefaultView(const TFRect& ABox, bool& AFlat);
  // The bracket around rotations; it nests, and only its outermost level raises the events
  // (and refreshes the extents at its end).
  virtual void BeginRotate();
  virtual void EndRotate();
  // False once the view left the quarter turns about Z; else whether AAngle is one.
  bool IsRightAngleRotation(double AAngle) const;
  bool GetBadRotation() const { return FBadRotation; }
  double GetZRotate() const { return FZRotate; }
  void SetZRotate(double AValue) { FZRotate = AValue; }
  int32_t GetRotCount() const { return FRotCount; }
  bool GetRotToView() const { return FRotToView; }
  // Upside-down, backward or mirrored text, which plain device text cannot draw.
  virtual bool IsTextReversed(const TkvTextOrientation& AText, const TFMatrix& AMatrix) const;
  // The current view as a viewport entity and as the "*ACTIVE" VPORT entry.
  TkvEntityPtr<TkvDXFViewport> CreateViewportOfView(uint64_t AHandle);
  TkvEntityPtr<TkvDXFVport> CreateActiveVPort(uint64_t AHandle);
  // A winding polygon region of the device points of the polyline's points.
  Region CreateEntityRegion(const TkvCADBasePolyline& APolyline);
  // The region of device polygons under AMode in the rows this draw can show (the draw
  // rectangle's, within an export's clip): a polygon far off the device costs no rows.
  Region DeviceRegion(const TPoint* APoints, const int32_t* ACounts, size_t APolyCount,
                      TPolyFillMode AMode) const;

  // ---- draw settings ----
  bool GetCustomDraw() const { return FCustomDraw; }
  void SetCustomDraw(bool AValue) { FCustomDraw = AValue; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool AValue) { SetChanging(FStretch, AValue); }
  bool GetIsShowBackground() const { return FIsShowBackground; }
  void SetIsShowBackground(bool AValue) { FIsShowBackground = AValue; }
  bool GetIsShowLineWeight() const { return FIsShowLineWeight; }
  void SetIsShowLineWeight(bool AValue) { SetChanging(FIsShowLineWeight, AValue); }
  bool GetLineScaled() const { return FIsShowLineWeight; }
  void SetLineScaled(bool AValue) { SetIsShowLineWeight(AValue); }
  bool GetUseWinEllipse() const { return FUseWinEllipse; }
  void SetUseWinEllipse(bool AValue) { SetChanging(FUseWinEllipse, AValue); }
  // From how many top-level entities a draw makes their points ahead on helper threads (below
  // 1: never), and on how many (below 1: as the cores and the load's thread setting allow). The
  // pixels are the same either way.
  int32_t GetDrawAheadFrom() const { return FDrawAheadFrom; }
  int32_t GetDrawAheadHelpers() const { return FDrawAheadHelpers; }
  void SetDrawAhead(int32_t AFrom, int32_t AHelpers = 0) {
    FDrawAheadFrom = AFrom;
    FDrawAheadHelpers = AHelpers;
  }
  // A walk with helpers waits for the points of each entity they make, so that it draws every one
  // of them from points made ahead whatever the machine's schedule (for tests: the walk never
  // waits for a helper otherwise).
  bool GetDrawAheadAwaited() const { return FDrawAheadAwaited; }
  void SetDrawAheadAwaited(bool AValue) { FDrawAheadAwaited = AValue; }
  // How many entities the last walk drew from points made ahead.
  int32_t GetDrawnAhead() const { return FDrawnAhead; }
  // How many points of the curves of blocks a walk keeps, made once for all the inserts of their
  // block (below 1: none). The pixels are the same either way.
  int32_t GetBlockPointsRoom() const { return FBlockPointsRoom; }
  void SetBlockPointsRoom(int32_t APoints) { FBlockPointsRoom = APoints; }
  bool GetShowImages() const { return FShowImages; }
  void SetShowImages(bool AValue) { SetChanging(FShowImages, AValue); }
  bool GetDimensionsVisible() const { return FDimensionsVisible; }
  // Also for the pictures of every external reference; then the extents are taken again.
  void SetDimensionsVisible(bool AValue);
  bool GetTextVisible() const { return FTextVisible; }
  void SetTextVisible(bool AValue);
  bool GetIsDraw3DAxes() const { return FIsDraw3DAxes; }
  void SetIsDraw3DAxes(bool AValue) { FIsDraw3DAxes = AValue; }
  bool GetIsPlotting() const { return FIsPlotting; }
  void SetIsPlotting(bool AValue) { FIsPlotting = AValue; }
  bool GetIsProcessMessages() const { return FIsProcessMessages; }
  void SetIsProcessMessages(bool AValue) { FIsProcessMessages = AValue; }
  bool GetIsIterator() const { return FIsIterator; }
  void SetIsIterator(bool AValue) { FIsIterator = AValue; }
  bool GetAddOnePixel() const { return FAddOnePixel; }
  void SetAddOnePixel(bool AValue) { FAddOnePixel = AValue; }
  TkvTTFMode GetTTFMode() const { return FTTFMode; }
  void SetTTFMode(TkvTTFMode AValue) { FTTFMode = AValue; }
  TkvCachingRasterMode GetCachingRasterMode() const { return FCachingRasterMode; }
  void SetCachingRasterMode(TkvCachingRasterMode AValue) { FCachingRasterMode = AValue; }
  bool GetUsePlotSetting() const { return FUsePlotSetting; }
  void SetUsePlotSetting(bool AValue) { FUsePlotSetting = AValue; }
  bool GetShowPlotSetting() const { return FShowPlotSetting; }
  void SetShowPlotSetting(bool AValue) { FShowPlotSetting = AValue; }
  bool GetShowPlotMargins() const { return FShowPlotMargins; }
  void SetShowPlotMargins(bool AValue) { FShowPlotMargins = AValue; }
  bool GetShowPlotFrame() const { return FShowPlotFrame; }
  void SetShowPlotFrame(bool AValue) { FShowPlotFrame = AValue; }
  bool GetShowPlotForModel() const { return FShowPlotForModel; }
  void SetShowPlotForModel(bool AValue) { FShowPlotForModel = AValue; }
  bool GetLibraryGDIPlusExists() const { return FLibraryGDIPlusExists; }
  void SetLibraryGDIPlusExists(bool AValue) { FLibraryGDIPlusExists = AValue; }
  double GetLineWeightScale() const { return FLineWeightScale; }
  void SetLineWeightScale(double AValue) { FLineWeightScale = AValue; }
  // Rounded halves to even.
  int32_t GetNullWidth() const;
  void SetNullWidth(int32_t AValue) { FNullWidth = AValue; }
  double GetNullWidthExt() const { return FNullWidth; }
  void SetNullWidthExt(double AValue) { FNullWidth = AValue; }
  TkvStringList& GetColorToLineWeight() const { return *FColorToLineWeight; }
  const TPoint& GetDeviceDPI() const { return FDeviceDPI; }
  void SetDeviceDPI(const TPoint& AValue) { FDeviceDPI = AValue; }
  int32_t GetPixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t AValue) { FPixelsPerInch = AValue; }
  double GetmmToPixelX() const { return FmmToPixelX; }
  void SetmmToPixelX(double AValue) { FmmToPixelX = AValue; }
  // The canvas of the running draw (not owned); the viewer may assign one for snap walks.
  TDC* GetCanvas() const { return FCanvas; }
  void SetCanvas(TDC* ACanvas) { FCanvas = ACanvas; }
  const TRect& GetDrawRect() const { return FDrawRect; }
  void SetDrawRect(const TRect& AValue) { FDrawRect = AValue; }
  TkvCADIterate& GetDrawParams() { return FDraw; }

  // ---- selection and snap ----
  TkvSelectionMatrix* GetSelectionMatrix() const { return FSelectionMatrix.get(); }
  // The picture owns the matrix from then on (a previous one is freed).
  void SetSelectionMatrix(std::unique_ptr<TkvSelectionMatrix> AValue);
  TkvSnapMatrix& GetSnapMatrix() const { return *FSnapMatrix; }
  TkvSelectionMode GetSelectionMatrixMode() const { return FSelectionMatrixMode; }
  void SetSelectionMatrixMode(TkvSelectionMode AMode) { FSelectionMatrixMode = AMode; }
  // The selection-mode accessors in use: the picture's own, or a referenced picture's while its
  // drawing is walked.
  const TkvSelectionModeGetter& GetMatrixMode() const { return FGetSelectionMatrixModeProc; }
  const TkvSelectionModeSetter& SetMatrixMode() const { return FSetSelectionMatrixModeProc; }
  TObjectSnapState GetObjectSnapMask() const { return FObjectSnapMask; }
  // Stores the mask without recording the snap points again.
  void StoreObjectSnapMask(TObjectSnapState AValue) { FObjectSnapMask = AValue; }

  // ---- events ----
  void SetOnBeforeRotate(TkvImageNotifyEvent A) { FOnBeforeRotate = std::move(A); }
  void SetOnAfterRotate(TkvImageNotifyEvent A) { FOnAfterRotate = std::move(A); }
  void SetOnLayoutChange(TkvImageNotifyEvent A) { FOnLayoutChange = std::move(A); }
  void SetOnAfterDraw(TkvImageNotifyEvent A) { FOnAfterDraw = std::move(A); }
  void SetOnMatrixChanged(TkvImageNotifyEvent A) { FOnMatrixChanged = std::move(A); }
  void SetOnGetBox(TkvGetBox A) { FOnGetBox = std::move(A); }
  const TkvImageNotifyEvent& GetOnLayoutChange() const { return FOnLayoutChange; }

  // ---- export sinks (a sink is set when it holds a function) ----
  // ExpFillRgn, ExpClipRgn, ExpImage, ExpSaveDC, ExpRestoreDC and ExpProgress act only while
  // IsIterator; the others whenever they are set.
  const TkvExpPixel& GetExpPixel() const { return FkvExpPixel; }
  void SetExpPixel(TkvExpPixel A) { FkvExpPixel = std::move(A); }
  const TkvExpArc& GetExpArc() const { return FkvExpArc; }
  void SetExpArc(TkvExpArc A) { FkvExpArc = std::move(A); }
  const TkvExpPolyline& GetExpPolyline() const { return FkvExpPolyline; }
  void SetExpPolyline(TkvExpPolyline A) { FkvExpPolyline = std::move(A); }
  const TkvExpPolygon& GetExpPolygon() const { return FkvExpPolygon; }
  void SetExpPolygon(TkvExpPolygon A) { FkvExpPolygon = std::move(A); }
  const TkvExpPolyPolyline& GetExpPolyPolyline() const { return FkvExpPolyPolyline; }
  void SetExpPolyPolyline(TkvExpPolyPolyline A) { FkvExpPolyPolyline = std::move(A); }
  const TkvExpPolyPolygon& GetExpPolyPolygon() const { return FkvExpPolyPolygon; }
  void SetExpPolyPolygon(TkvExpPolyPolygon A) { FkvExpPolyPolygon = std::move(A); }
  const TkvExpText& GetExpText() const { return FkvExpText; }
  void SetExpText(TkvExpText A) { FkvExpText = std::move(A); }
  const TkvExpSetFont& GetExpSetFont() const { return FkvExpSetFont; }
  void SetExpSetFont(TkvExpSetFont A) { FkvExpSetFont = std::move(A); }
  const TkvExpSetStyle& GetExpSetStyle() const { return FkvExpSetStyle; }
  void SetExpSetStyle(TkvExpSetStyle A) { FkvExpSetStyle = std::move(A); }
  const TkvExpFillRgn& GetExpFillRgn() const { return FkvExpFillRgn; }
  void SetExpFillRgn(TkvExpFillRgn A) { FkvExpFillRgn = std::move(A); }
  const TkvExpClipRgn& GetExpClipRgn() const { return FkvExpClipRgn; }
  void SetExpClipRgn(TkvExpClipRgn A) { FkvExpClipRgn = std::move(A); }
  const TkvExpCloseFigure& GetExpCloseFigure() const { return FkvExpCloseFigure; }
  void SetExpCloseFigure(TkvExpCloseFigure A) { FkvExpCloseFigure = std::move(A); }
  const TkvExpImage& GetExpImage() const { return FkvExpImage; }
  void SetExpImage(TkvExpImage A) { FkvExpImage = std::move(A); }
  const TkvExpImageUV& GetExpImageUV() const { return FkvExpImageUV; }
  void SetExpImageUV(TkvExpImageUV A) { FkvExpImageUV = std::move(A); }
  const TkvExpSaveDC& GetExpSaveDC() const { return FkvExpSaveDC; }
  void SetExpSaveDC(TkvExpSaveDC A) { FkvExpSaveDC = std::move(A); }
  const TkvExpRestoreDC& GetExpRestoreDC() const { return FkvExpRestoreDC; }
  void SetExpRestoreDC(TkvExpRestoreDC A) { FkvExpRestoreDC = std::move(A); }
  const TkvExpProgress& GetExpProgress() const { return FkvExpProgress; }
  void SetExpProgress(TkvExpProgress A) { FkvExpProgress = std::move(A); }
  const TkvExpSetColor& GetExpSetColor() const { return FkvExpSetColor; }
  void SetExpSetColor(TkvExpSetColor A) { FkvExpSetColor = std::move(A); }
  const TkvExpSetPenWidth& GetExpSetPenWidth() const { return FkvExpSetPenWidth; }
  void SetExpSetPenWidth(TkvExpSetPenWidth A) { FkvExpSetPenWidth = std::move(A); }
  const TkvExpSetPenMiterLimit& GetExpSetPenMiterLimit() const { return FkvExpSetPenMiterLimit; }
  void SetExpSetPenMiterLimit(TkvExpSetPenMiterLimit A) { FkvExpSetPenMiterLimit = std::move(A); }
  const TkvExpSetPenGeometric& GetExpSetPenGeometric() const { return FkvExpSetPenGeometric; }
  void SetExpSetPenGeometric(TkvExpSetPenGeometric A) { FkvExpSetPenGeometric = std::move(A); }

  // ---- output layer: primitives (device coordinates) ----
  void OutPolyline(TkvDXFEntity* AEntity, const TPoint* Points, int32_t Count);
  // APoints holds X, Y pairs. With 2000 points or more the polylines go out one by one.
  void OutPolyPolyline(TkvDXFEntity* AEntity, const TkvIntegerList& APoints, bool AToMatrix,
                       int32_t ACount, const int32_t* ACounts);
  void OutPolygon(TkvDXFEntity* AEntity, const TPoint* Points, int32_t Count);
  void OutPolyPolygon(TkvDXFEntity* AEntity, const TPoint* Points, int32_t ACount,
                      const int32_t* ACounts);
  void OutSolid(TkvDXFEntity* AEntity, const TkvSolidOutline& AOutline);
  // Quadrilaterals of 4 points each; with thickness the second half holds the tops.
  void OutFaces(TkvDXFEntity* AEntity, const TkvIntegerList& APoints, bool AWithThickness);
  void OutPixel(TkvDXFEntity* AEntity, TPoint P, TColor AColor);
  void OutArc(TkvDXFEntity* AEntity, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3,
              int32_t Y3, int32_t X4, int32_t Y4);
  void OutText(TkvTextType ATextType, int32_t X, int32_t Y, int32_t Options, const TRect* Rect,
               const char16_t* StrWideChar, const char* StrChar, int32_t Count, const int32_t* Dx);
  // TrueType text as glyph outlines in AFont's style, filled or not; AMatrix maps glyph units to
  // the device.
  void OutTextGlyphs(const TmvFont& AFont, TkvTextGlyph& AGlyph, const TFMatrix& AMatrix,
                     std::u16string_view ATextW, std::string_view AText, bool AFill = true);
  void OutFillRegion(TkvDXFEntity* AEntity, const Region& ARegion);
  // Stretches the picture over the entity's screen box.
  void OutStretchBitmap(TkvDXFEntity* AEntity, TGraphic& ABitmap);
  // ABox in device units with Top < Bottom; without a drawable object, the window-colour box.
  void OutOleObject(TkvDXFEntity* AOle2Frame, const TF2DRect& ABox);

  // ---- output layer: state ----
  // The third argument has no effect; $1FFFFFFF stands for the effective default colour.
  void SetOutputColor(TColor AColor, TkvColorType AType, bool AUnused = false);
  void SetOutputFont(const TmvFont& AFont);
  void SetOutputStyle(int32_t AStyle, TkvColorType AType);
  // The sink gets the exact width on every call, the canvas the ceiling on a change.
  void SetPenWidth(double AWidth);
  void SetPenGeometric(uint32_t AStyle);
  void ApplyPenStyle(uint32_t AStyle, float AMiterLimit);
  // APixels in drawing units of the current (AUseMatrix) or the view matrix; AY := AX.
  void PixelsToUnits(double& AX, double& AY, bool AUseMatrix, double APixels) const;
  int32_t SaveOutputState(TkvDXFEntity* AEntity);
  void RestoreOutputState(TkvDXFEntity* AEntity, int32_t ASavedDC);
  // The region is copied, never taken over. The answer tells a caller that used to hand its
  // region over whether it still owns it (True) or the picture keeps it (False).
  bool ClipByRegion(TkvDXFEntity* AEntity, const Region& ARegion);
  void SelectCanvasClipRegion(const Region* ARegion);
  bool CanUseSelectionMatrix() const;
  bool CanDrawOnCanvas() const;
  void AddToSelectionMatrix(TkvDXFEntity* AEntity);
  // Appends 2 to the pair-count list until it holds ACount + 1 entries.
  void EnsurePairCounts(int32_t ACount);
  // The work lists: emptied; with ALarge a capacity of 100000, else at most 1000000 kept.
  void ResetWorkLists(bool ALarge);
  TkvIntegerList& GetPoly() { return FPoly; }
  TkvIntegerList& GetIntPoints() { return FIntPoints; }
  TkvIntegerList& GetCounts() { return FCounts; }
  TFPointList& GetDottedSingPts() { return FDottedSingPts; }
  const TRect& GetIRect() const { return FIRect; }
  void SetIRect(const TRect& R) { FIRect = R; }
  bool IsExportClipped() const { return FClipRgn.has_value(); }
  const std::optional<Region>& GetExportClipRegion() const { return FClipRgn; }

protected:
  void Changed() override;
  // Stores and raises Changed when the value differs.
  template <class T> void SetChanging(T& AField, T AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
  // The canvas when drawing on it is allowed.
  TDC* DrawCanvas() const { return FCanvas && CanDrawOnCanvas() ? FCanvas : nullptr; }
  // The bordered limits from a box.
  void SetLimits(const TFRect& B);
  // The document's read events report this picture's load progress.
  void BindReadEvents();
  void ReportLoad(TProgressStage AStage);
  // Lets go of the document (unbinding the read events of the one this picture made).
  void ReleaseConverter();
  TkvSelectionMode CurrentSelectionMode() const;
  void WalkCurrentLayout();
  // The walk of Draw, or the replay of the kept one when the key and the device match.
  void WalkOrReplay(TDC& DC, const TRect& Rect, TkvSelectionMode Mode);
  bool CanKeepDraw() const;
  void MakeDrawKey(const TRect& Rect, TkvDrawKey& AKey) const;
  bool IsKindShown(TkvDXFEntity* AEntity) const;
  void AddBoxPoint(const TFPoint& P);
  // IsEntityVisible past the entity's own visibility and box, with its layer as drawn.
  bool IsShownOnLayer(TkvDXFEntity* AEntity, TkvDXFInsert* AInsert, TkvDXFLayer* ARealLayer,
                      bool AStrict) const;
  // Helpers for the walk about to start, or nullptr where it takes no geometry made ahead.
  std::unique_ptr<TkvDrawAhead> StartDrawAhead();
  void BindSelectionModes(TkvCADImage* APicture);
  void AddCurveSnapPoints(TkvDXFCircle& ACurve, const TFPoint& ACenter);
  void AddPolylineSnapPoints(TkvDXFPolyline& APolyline);
  bool IsSolidLines() const;
  // The check of StepWalk.
  void CheckWalk();
  // AFont: the draw's copy of the text's font, set for this draw.
  void DrawTrueTypeText(const TkvDXFText& AText, TmvExtFont& AFont, const TFPoint& AStart,
                        int32_t AFontHeight);
  // Device text whose characters advance by the glyphs' widths in whole pixels.
  void DrawSpacedText(const TkvDXFText& AText, TmvExtFont& AFont, TkvTextGlyph& AGlyphs,
                      const TFMatrix& AMatrix, const TPoint& AStart);
  // The platform's ellipse may draw the curve: a solid line type, no export, a view straight
  // down and no rotation (circles: a flat drawing too).
  bool CanUseWinEllipse(bool ACircle);
  // A style fill over the device box of the fill's box; the caller made the area the clip.
  void DrawStyleFill(TkvCADFill& AFill);
  // ABox: the fill's box in its own units; the rest its device box.
  void DrawStyleGradient(TkvCADStyleGradient& AStyle, const TFRect& ABox, double ALeft, double ATop,
                         double ARight, double ABottom);
  void DrawStylePattern(TkvCADFill& AFill, TkvCADStylePattern& AStyle, const TFRect& ABox,
                        double ALeft, double ATop, double ARight, double ABottom);
  // ABitmap onto a parallelogram (top-left, top-right, bottom-left), the fills' background
  // colour transparent.
  void DrawKeyedBitmap(TDC& DC, TBitmap& ABitmap, const TkvGPointF (&ADest)[3]);
  // The gradient of AEntity over ABox (device units) on DC, whose clip holds the area.
  void DrawGradientPolygonFill(TDC& DC, const TkvCADGradientPolygon& AEntity, const TRect& ABox);
  // One image onto a parallelogram; answers the vector-graphics layer's status (out of memory
  // makes the caller draw tiles).
  virtual int32_t DrawImageOnParallelogram(TkvGDIPlusGraphics& G, TkvGDIPlusImage& AImage,
                                           const TkvGPointF (&ADest)[3], int32_t AWidth,
                                           int32_t AHeight, TkvGDIPlusImageAttributes* AAttr);
  void OutMeshGrid(TkvDXFEntity* AEntity, const TFPointList& APoints, int32_t M, int32_t N,
                   bool ACloseRows, bool ACloseColumns);
  TkvSelectionMatrix* UsableMatrix() const {
    return CanUseSelectionMatrix() ? FSelectionMatrix.get() : nullptr;
  }
  TColor EffectiveColor(TColor AColor) const {
    return AColor == ColorSentinelDefault ? GetEffectiveDefaultColor() : AColor;
  }

  // 1. Document and source.
  TkvDXFConverter* FConverter = nullptr;   // one counted reference
  TkvDXFConverter* FEventsBound = nullptr; // the document whose read events report here
  TkvDXFLayout* FCurrentLayout = nullptr;
  std::string FFileName;
  std::string FFileInfo;
  std::vector<std::string> FLoadWarnings;
  std::unique_ptr<TMemoryStream> FStream;
  uint16_t FCBFormat = 0;
  // 2. Colours and modes.
  TColor FBackgroundColor = 0xFFFFFF;
  TColor FChangeBackgroundColor = 0;
  TColor FDefaultColor = 0;
  TColor FPlotWindowAreaColor = 0xE1E1E1;
  TkvDXFDrawMode FDrawMode = dmNormal;
  TkvPrintMode FPrinting = pntNone;
  // 3. Extents, borders and view.
  TFRect FExtents{0, 0, 0, 0, 0, 0};
  TFRect FPureExtents{0, 0, 0, 0, 0, 0};
  TFPoint FCenter;
  double FXMin = 0, FXMax = 0, FYMin = 0, FYMax = 0, FZMin = 0, FZMax = 0;
  double FZoom = 0;
  double FXDisproportionateShift = 0, FYDisproportionateShift = 0;
  double FBorderSize = DefaultBorderSize;
  TkvBorderType FBorderType = DefaultBorderType;
  bool FIsWithoutBorder = false;
  bool FResizeDisproportionateDrawing = false;
  TFRect FDrawingBox = BadFRect;
  TFRect FViewRectangle = BadFRect;
  std::unique_ptr<TFRect> FClippingRect;
  TFPoint FOffset;
  TPoint FVisibleArea;
  double FZRotate = 0;
  bool FBadRotation = false;
  int32_t FRotCount = 0;
  bool FRotToView = false;
  // 4. Draw state.
  TkvCADIterate FDraw;
  // Work lists of OutFaces, kept between entities.
  std::vector<TPoint> FFaceQuads;
  std::vector<int32_t> FFaceCounts;
  // Patterns whose tiles are being walked (a pattern never draws itself again inside).
  std::vector<TkvCADStylePattern*> FPatternsDrawn;
  TDC* FCanvas = nullptr;
  TkvCanvasParams FCanvasParams;
  TColor FColorPen = 0, FColorBrush = 0, FColorFont = 0;
  int32_t FPenWidth = 0;
  int32_t FPixelsPerInch = 96;
  double FmmToPixelX = 0;
  TPoint FDeviceDPI;
  TRect FDrawRect;
  double FLineWeightScale = 1.0;
  double FNullWidth = 0;
  bool FIsShowLineWeight = true;
  std::unique_ptr<TkvStringList> FColorToLineWeight;
  uint64_t FEntityHandle = 0;
  TkvLines* FEntityLines = nullptr;
  // While a walk runs: the last line type met and whether its name is BYBLOCK (1), BYLAYER (2)
  // or another (0); names do not change during a walk.
  const void* FLastLineType = nullptr;
  uint8_t FLastLineTypeKind = 0;
  bool FWalking = false;
  TRect FIRect;
  TPoint FIPoints[8];
  int32_t FIndex = 0;
  bool FReady = false;
  // The helpers of the running walk, and what they made for the entity being drawn.
  TkvDrawAhead* FAhead = nullptr;
  const TkvAheadGeometry* FAheadNow = nullptr;
  int32_t FDrawAheadFrom = 2048;
  int32_t FDrawAheadHelpers = 0;
  bool FDrawAheadAwaited = false;
  int32_t FDrawnAhead = 0;
  // The outermost walk's points of block curves, and those of the entity being drawn.
  std::unique_ptr<TkvBlockPoints> FBlockPoints;
  int32_t FBlockPointsRoom = 1 << 16;
  const TkvDXFEntity* FKeptFor = nullptr;
  const TkvMadePoints* FKeptNow = nullptr;
  // The real layer of the entity being drawn in its insert, once looked up.
  struct TRealLayerOf {
    const TkvDXFEntity* Entity = nullptr;
    const TkvDXFInsert* Insert = nullptr;
    TkvDXFLayer* Layer = nullptr;
  };
  TRealLayerOf FRealLayerOf;
  TPoint FPixel;
  TColor FPixelColor = 0;
  std::optional<Region> FClipRegion;
  std::optional<Region> FClipRgn;
  std::vector<std::optional<Region>> FSaveDC;
  std::unique_ptr<TkvViewPortCanvasParams> FViewPortCanvasParams;
  std::optional<Region> FViewPortRegion;
  bool FConverting = false;
  bool FExportToDXFMode = false;
  bool FIsPlotting = false;
  bool FIsIterator = false;
  bool FAddOnePixel = true;
  bool FCustomDraw = true;
  TkvDXFEntity* FOnComplexEntity = nullptr;
  // 5. Work lists.
  TkvIntegerList FPoly, FIntPoints, FDotsPoints, FCounts, F2Counts, F3Counts;
  TFPointList FDottedSingPts;
  // The width outline of the polyline being drawn, when it keeps none of its own.
  TFPointList FWidthOutline;
  const TkvDXFEntity* FWidthOutlineOf = nullptr;
  // The points and counts per vertex the polyline being drawn let go, made once for its draw
  // and its outline.
  struct TWidthSource {
    const TkvDXFEntity* Of = nullptr;
    const TFPointList* Points = nullptr;
    const TkvIntegerList* Counts = nullptr;
  } FWidthSource;
  // 6. Selection and snap.
  std::unique_ptr<TkvSelectionMatrix> FSelectionMatrix;
  TkvSelectionMode FSelectionMatrixMode = smDisabled;
  TkvSelectionModeGetter FGetSelectionMatrixModeProc;
  TkvSelectionModeSetter FSetSelectionMatrixModeProc;
  std::unique_ptr<TkvSnapMatrix> FSnapMatrix;
  TObjectSnapState FObjectSnapMask;
  TkvDXFEntity* FSnapEntity = nullptr;
  bool FSnapOnlyIterate = false;
  // The last draw's walk, kept; FDrawStamp grows with every change of the picture, and the walk
  // clears FWalkKeepable when it draws what lives outside the document (images, references).
  std::unique_ptr<TkvKeptDraw> FKept;
  uint64_t FDrawStamp = 0;
  bool FWalkKeepable = false;
  bool FInWalk = false;
  // 7. View flags.
  bool FStretch = true;
  bool FIsShowBackground = true;
  bool FShowImages = true;
  bool FDimensionsVisible = true;
  bool FTextVisible = true;
  bool FUseWinEllipse = false;
  bool FIsDraw3DAxes = false;
  TkvTTFMode FTTFMode = ttfAuto;
  bool FUsePlotSetting = false;
  bool FShowPlotSetting = false;
  bool FShowPlotMargins = false;
  bool FShowPlotFrame = false;
  bool FShowPlotForModel = false;
  int32_t FMillimetres = -1;
  TkvCachingRasterMode FCachingRasterMode = DefaultCachingRasterMode;
  bool FLibraryGDIPlusExists = true;
  // 8. Progress.
  bool FIsProcessMessages = true;
  uint32_t FLast = 0;
  std::string FMsg;
  // 9. Events.
  TkvImageNotifyEvent FOnBeforeRotate, FOnAfterRotate, FOnLayoutChange, FOnAfterDraw,
      FOnMatrixChanged;
  TkvGetBox FOnGetBox;
  TkvSHXFontsProc FSHXFontsProc;
  // 10.
  TGUID FGuid = FallbackPictureGuid;
  bool FGlyphsReferenced = false;
  // 10b. Stopping long walks: the stop shared with copies, this picture's stoppable walks (nested
  // ones count once), the steps until the next check, and the counts of the outermost walk.
  std::shared_ptr<TkvDrawStop> FDrawStop = std::make_shared<TkvDrawStop>();
  TkvDrawBudget FDrawBudget;
  int32_t FStoppableWalks = 0;
  int32_t FStepsToCheck = WalkStepsPerCheck;
  int64_t FWalkSteps = 0;
  uint64_t FWalkStart = 0, FWalkPumped = 0;
  friend class TkvStoppableWalkScope;
  // 11. Export sinks.
  TkvExpPixel FkvExpPixel;
  TkvExpArc FkvExpArc;
  TkvExpPolyline FkvExpPolyline;
  TkvExpPolygon FkvExpPolygon;
  TkvExpPolyPolyline FkvExpPolyPolyline;
  TkvExpPolyPolygon FkvExpPolyPolygon;
  TkvExpText FkvExpText;
  TkvExpSetFont FkvExpSetFont;
  TkvExpSetStyle FkvExpSetStyle;
  TkvExpFillRgn FkvExpFillRgn;
  TkvExpClipRgn FkvExpClipRgn;
  TkvExpCloseFigure FkvExpCloseFigure;
  TkvExpImage FkvExpImage;
  TkvExpImageUV FkvExpImageUV;
  TkvExpSaveDC FkvExpSaveDC;
  TkvExpRestoreDC FkvExpRestoreDC;
  TkvExpProgress FkvExpProgress;
  TkvExpSetColor FkvExpSetColor;
  TkvExpSetPenWidth FkvExpSetPenWidth;
  TkvExpSetPenMiterLimit FkvExpSetPenMiterLimit;
  TkvExpSetPenGeometric FkvExpSetPenGeometric;
};

// One stoppable walk of APicture for the scope's life: the walks inside it count as one (its
// stop and its budget), and a stop asked for between them still ends it. Draw, DrawRectInt and the
// snap walk hold one; an export holds one over its counting and all its layouts. One entered from
// the event-loop turn of a running walk is reported (SetWalkInWalkHook).
class TkvStoppableWalkScope {
public:
  explicit TkvStoppableWalkScope(TkvCADImage& APicture);
  ~TkvStoppableWalkScope();
  TkvStoppableWalkScope(const TkvStoppableWalkScope&) = delete;
  TkvStoppableWalkScope& operator=(const TkvStoppableWalkScope&) = delete;

private:
  TkvCADImage& FPicture;
  std::shared_ptr<TkvDrawStop> FStop; // the outermost scope's: a later Assign changes nothing
  int32_t FTurnsOutside;              // the event-loop turns of walks around this one
};

// X, Y pairs of the list as GDI polyline points.
void PolylineFromIntegerList(TDC& DC, const TkvIntegerList& AList);
// Appends X and Y when the list exists.
void AddTPointToList(TkvIntegerList* AList, const TPoint& P);
void AddSegmentToList(TkvIntegerList* AList, const TPoint& P1, const TPoint& P2);
void ExpandRectBy4Points(TRect& R, const TPoint (&P)[4]);
// R := B plus the vector from B to A turned by AAngle degrees, rounded.
void RotateTPoint(const TPoint& A, const TPoint& B, TPoint& R, double AAngle);
// A within 1e-9 of 0 becomes 0, B within 1e-9 of 90 becomes 90; True when then A = 0, B = 90.
bool SnapZeroAndRightAngle(double& A, double& B);
void TransposeMatrix3x3(TFMatrix& M);
// A toolkit colour name ("clRed", system colours too) or a number (decimal, or hexadecimal
// after "$"); 0 when it is neither.
TColor ColorIdentToColor(std::string_view AText);
// The power of ten above AUnit, 10^(floor(log10 AUnit) + 1), the unit of a metafile for
// conversions; 1 for a unit that is not positive.
double MetafileUnitSize(double AUnit);
// A new GUID, or the fallback when the platform gives none.
TGUID NewPictureGuid();
// Maps Rect so that the clipping window AClip (relative to AExtents) fills it; Rect without one.
void MapExtentsToRect(const TRect& Rect, const TFRect& AExtents, const TFRect* AClip, TRect& R);
