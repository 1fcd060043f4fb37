// The view control's life cycle, properties, picture changes, extents and clients.
#include "app/kvDrawingNavigator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "app/kvCursors.h"
#include "app/kvRectangle.h"
#include "app/kvTools.h"
#include "app/kvToolsSnap.h"
#include "app/kvToolsViewHelpers.h"
#include "app/kvViewGeometry.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/View.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

// Raster pictures stay within the 16-bit coordinates of old displays; vector pictures may grow
// as far as the 32-bit one allows (this platform counts as the NT family).
constexpr int32_t MaxDimRaster = 32767;
constexpr int32_t MaxDimVector = 551550975; // $20DFFFFF

TColor ToTColor(const QColor& C) {
  return RGB(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()));
}

} // namespace

// Tells whether a drawing has something to show, in model space or in the paper space of some
// layout. LoadFromFile asks this to decide whether a drawing whose read failed still replaces the
// current picture.
bool HoldsEntities(const TkvCADImage& AImg) {
  const TkvDXFConverter* C = AImg.GetConverter();
  if (!C) return false;
  if (const TkvDXFBlock* M = C->GetModelSpaceBlock(); M && M->GetCount() > 0) return true;
  for (int32_t I = 0; I < AImg.GetLayoutsCount(); ++I)
    if (const TkvDXFLayout* L = AImg.GetLayout(I))
      if (const TkvDXFBlock* P = L->PeekPaperSpaceBlock(); P && P->GetCount() > 0) return true;
  return false;
}

// Builds the parts but binds no picture events; InitControl has to follow before picture changes
// can reach the control.
TkvDrawingNavigator::TkvDrawingNavigator(QWidget* AParent) : TkvCustomControl(AParent) {
  // Qt no longer clears the background before a paint event, so painting has to cover the whole
  // control.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FColor = ToTColor(palette().color(QPalette::Window));
  FAppActive = true;
  if (auto* App = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(App, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState S) { SetAppActive(S == Qt::ApplicationActive); });
  for (bool Horizontal : {true, false}) {
    auto* Bar = new QScrollBar(Horizontal ? Qt::Horizontal : Qt::Vertical, this);
    Bar->hide();
    // A click on a bar must not take the keyboard focus from the view.
    Bar->setFocusPolicy(Qt::NoFocus);
    Bar->setSingleStep(4);
    // Without a cursor of its own the bar would inherit the view's cross-hair.
    Bar->setCursor(Qt::ArrowCursor);
    // actionTriggered reports the user's actions and not setValue, so a bar moved by the program
    // does not come back as a scroll. Horizontal is captured by value because the loop variable is
    // gone when the signal arrives.
    connect(Bar, &QAbstractSlider::actionTriggered, this,
            [this, Horizontal](int Action) { ScrollBarAction(Horizontal, Action); });
    (Horizontal ? FHorzScrollBar : FVertScrollBar) = Bar;
  }
  setCursor(GetNavigatorCursor(crCross));
  FExtents = BadFRect;
  FPicture = std::make_unique<TkvPicture>(this);
  FTool = std::make_unique<TkvControlTool>(this);
  FRectangle = std::make_unique<TkvRectangle>(this);
  FSnapControl = std::make_unique<TSnapControl>();
  FMaxDim = MaxDimVector;
  // Fires at every turn of the event loop while something waits: also within a draw's turns,
  // where it finds the draw still running and waits on.
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(0);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { RunWaiting(); });
}

void TkvDrawingNavigator::InitControl() {
  // Bound only now, so that no change reaches a control still being made.
  FPicture->SetOnChange([this](TGraphic*) { PictureChanged(); });
  // The lambda drops the redraw flag and rectangle; only stage, percentage and message go on to
  // OnProgress.
  FPicture->SetOnProgress(
      [this](TGraphic*, TProgressStage Stage, uint8_t PercentDone, bool, const TRect&,
             const std::string& Msg) { PictureProgress(Stage, PercentDone, Msg); });
  FSnapControl->SetControl(this);
  FOrbit3D = CreateOrbit3D();
  FOrbit3D->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

// Replaces the snap control by a fresh one, so a pointer to the old one must not be kept across
// this call.
void TkvDrawingNavigator::UpdateSnap() {
  FSnapControl.reset();
  FSnapControl = std::make_unique<TSnapControl>();
  FSnapControl->SetControl(this);
  FSnapControl->Update();
}

TkvDrawingNavigator::~TkvDrawingNavigator() {
  // The picture's graphic goes with the control; its change must not come back here.
  FPicture->SetOnChange(nullptr);
  FPicture->SetOnProgress(nullptr);
  // The list holds plain pointers: the clients are forgotten here, not deleted.
  FClients.clear();
  FActualGraphic.reset();
  FRectangle.reset();
  FSysMenuIcons.reset();
  FOrbit3D.reset();
  FSnapControl.reset();
  // The tool works on the picture's image, so it goes before the picture.
  FTool.reset();
  FPicture.reset();
}

// --- Picture ---

void TkvDrawingNavigator::SetPicture(const TPicture* Value) {
  FPicture->SetGraphic(Value ? Value->GetGraphic() : nullptr);
}

TGraphic* TkvDrawingNavigator::GetGraphic() const {
  return FPicture->GetGraphic();
}

bool TkvDrawingNavigator::Empty() const {
  const TGraphic* G = GetGraphic();
  return !G || G->GetEmpty();
}

// Resets only the mark of a converter load. The graphic stays, which is why a load that yields
// nothing leaves the old picture in place.
void TkvDrawingNavigator::Clear() {
  FLoadedFromConverter = false;
}

// Reads into a separate graphic, chosen by the file's extension, and hands it to the picture only
// after the read. A full read is taken silently; a failed or incomplete one is taken if it is a
// drawing that holds entities, and the error is raised either way. Otherwise the old picture
// stays.
void TkvDrawingNavigator::LoadFromFile(const std::string& AFileName) {
  BeginUpdate();
  try {
    Clear();
    FLoadedFromConverter = false;
    std::unique_ptr<TGraphic> G = TPicture::FindGraphicClass(ExtractFileExt(AFileName))->Create();
    // The new graphic is not yet part of FPicture, so it borrows the picture's handler to report
    // its progress while it reads.
    G->SetOnProgress(FPicture->GetOnProgress());
    std::exception_ptr Failure;
    try {
      G->LoadFromFile(AFileName);
    } catch (...) {
      // Kept rather than thrown on at once, since unwinding here would destroy G along with
      // whatever it had read.
      Failure = std::current_exception();
    }
    // A drawing whose read failed keeps what it read: that is shown, and the error raised. A
    // reader that records its error in place of raising it fails the same way.
    const auto* Img = dynamic_cast<const TkvCADImage*>(G.get());
    // The first cause wins: a thrown error, then a recorded one, then the skipped parts.
    if (!Failure && Img && !Img->GetLoadError().empty())
      Failure = std::make_exception_ptr(EReadError(Img->GetLoadError()));
    // What a reader skipped is a part of the drawing the user does not see: the same report.
    if (!Failure && Img && !Img->GetLoadWarnings().empty()) {
      std::string Skipped;
      for (const std::string& W : Img->GetLoadWarnings())
        Skipped += (Skipped.empty() ? "" : "\n") + W;
      Failure = std::make_exception_ptr(EReadError(Skipped));
    }
    // Img is null for graphics that are not CAD images, so those are discarded after any failure.
    if (!Failure || (Img && HoldsEntities(*Img))) FPicture->TakeGraphic(std::move(G));
    // Raised only after the graphic is handed over, and within the outer try, so that EndUpdate
    // still balances BeginUpdate.
    if (Failure) std::rethrow_exception(Failure);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TkvDrawingNavigator::LoadFromConverter(TkvDXFConverter* AConverter, TkvCADImage*) {
  if (!AConverter) return;
  AConverter->SetAutoInsert(true);
  AConverter->Iterate([this](TkvDXFEntity* E) { return IterateProc(E); },
                      [this](TkvDXFEntity* E) { return IterateFinishProc(E); }, *GetIterateParam());
  // Reached only when the whole walk succeeded; an exception leaves the mark as it was.
  FLoadedFromConverter = true;
}

// Resets the one parameter block for every walk, so nothing carries over from the last. The
// pointer is to a member, and the next call overwrites what it shows.
PkvCADIterate TkvDrawingNavigator::GetIterateParam() {
  FIterateParam = TkvCADIterate{};
  FIterateParam.Color = 0;
  return &FIterateParam;
}

void TkvDrawingNavigator::PictureProgress(TProgressStage Stage, int32_t PercentDone,
                                          const std::string& Msg) {
  if (OnProgress) OnProgress(this, Stage, PercentDone, Msg);
}

bool TkvDrawingNavigator::IsDrawingBound() const {
  return FTool->GetImg() != nullptr;
}

// In this mode the tool's draw matrix places the drawing, and FPictureRect2D is read back from the
// tool after the matrix changes.
bool TkvDrawingNavigator::IsMatrixMode() const {
  return FTool->IsNotCustomDraw();
}

// Brings the control in line with its picture after a change. Clients hear of it first, then
// OnPictureChange, and only then are tool, snap and geometry updated, so listeners still find the
// old geometry. A CAD drawing continues in DrawingChanged; other graphics are handled here.
void TkvDrawingNavigator::PictureChanged() {
  // Changes set off by the clients, the event or the updates below are dropped, which prevents
  // recursion. The guard clears the flag on an exception too.
  if (FState.Contains(dnsPictureChanging)) return;
  FState.Include(dnsPictureChanging);
  TScopeExit Guard([this] { FState.Exclude(dnsPictureChanging); });
  const TGraphic* Previous = FTmpGraphic;
  BroadcastToClients([&](TkvNavigatorClient& C) { return C.PictureChanged(*this, Previous); });
  if (OnPictureChange) OnPictureChange(this);
  FPictureChanged = true;
  BeginUpdate();
  try {
    TGraphic* G = GetGraphic();
    const bool N = G != FTmpGraphic;
    // Must come before IsDrawingBound is asked, since that looks at the image the tool holds.
    FTool->UpdateImg();
    // A new picture hides the orbit.
    if (N && FOrbit3D) FOrbit3D->SetVisible(false);
    if (N)
      if (TkvCADImage* Img = FTool->GetImg()) {
        Img->SetOnBeforeRotate([this](TkvCADImage*) { BeforeImageRotate(); });
        Img->SetOnAfterRotate([this](TkvCADImage*) { AfterImageRotate(); });
      }
    FSnapControl->Update();
    if (IsDrawingBound())
      DrawingChanged(N);
    else {
      FTmpLayout = nullptr;
      // The picture rectangle keeps the aspect of these extents: the graphic's own, never the
      // empty box (whose aspect is 1:1).
      FExtents = GetPictureExtents();
      // Only a different graphic is fitted; one that changed in place keeps its zoom and position.
      if (N) {
        UpdateWidthInPixels();
        ResetMaxDim();
        ChangePictureRect(GetFitRect(ClientWidth(), ClientHeight()));
        FFitted = true;
      }
    }
    // Set last: if a step above throws, the next change still counts the graphic as new.
    FTmpGraphic = G;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Works in three steps: fit a new graphic, follow a switch of layout, correct the rectangle when
// the extents moved. The first step stores the current layout and extents, so for a new graphic
// the other two normally find nothing to do.
void TkvDrawingNavigator::DrawingChanged(bool ANewGraphic) {
  if (ANewGraphic) {
    ResetMaxDim();
    FTmpLayout = FTool->GetCurrentLayout();
    FExtents = FTool->GetExtents();
    FPictureRect2D = GetFitRect(ClientWidth(), ClientHeight());
    FTool->ApplyScale(FPictureRect2D);
    UpdateWidthInPixels();
    SetPictureRectChanged(true);
    FFitted = true;
  }
  TkvDXFLayout* Layout = FTool->GetCurrentLayout();
  if (Layout != FTmpLayout) {
    if (FOrbit3D) FOrbit3D->SetVisible(false);
    // Another layout: its own last view, or a fit when it has none.
    TkvView* View = FTool->GetLayoutView(-1);
    if (View && View->HasDrawMatrix()) {
      // The saved buffer still shows the layout before.
      FBufferSaved = false;
      UpdateWidthInPixels();
      FExtents = GetPictureExtents();
      // In matrix mode the view's matrix is restored as it was and the rectangle follows from it.
      // Otherwise the stored view becomes the rectangle, or the layout is fitted when there is
      // none. A restored matrix is not a fit, so FFitted is cleared.
      if (IsMatrixMode()) {
        FTool->SetDrawMatrix(View->GetDrawMatrix());
        FPictureRect2D = FTool->GetPictureRect2D();
        FFitted = false;
      } else if (View->HasView() || View->HasBaseView())
        SetPictureRect(View->GetActiveView());
      else
        FitToSize();
    } else {
      // The fit is of the new layout's box: a later correction from the old layout's extents
      // would stretch it.
      FExtents = GetPictureExtents();
      if (IsMatrixMode()) {
        FTool->ApplyScale(GetFitRect(ClientWidth(), ClientHeight()));
        FPictureRect2D = FTool->GetPictureRect2D();
      }
      FitToSize();
    }
    FTmpLayout = Layout;
  }
  const TFRect E = FTool->GetExtents();
  // Differences up to 1e-9 count as rounding noise and do not move the picture.
  const auto Differs = [](double A, double B) { return std::fabs(A - B) > 1e-9; };
  if (Differs(FExtents.Left, E.Left) || Differs(FExtents.Top, E.Top) ||
      Differs(FExtents.Z1, E.Z1) || Differs(FExtents.Right, E.Right) ||
      Differs(FExtents.Bottom, E.Bottom) || Differs(FExtents.Z2, E.Z2)) {
    // The correction needs the old extents, so FExtents is replaced only after it.
    CorrectPictureRectByExtents();
    FExtents = GetPictureExtents();
  }
}

// A CAD drawing or a metafile may grow to the vector limit; everything else, no graphic included,
// gets the raster one.
void TkvDrawingNavigator::ResetMaxDim() {
  FMaxDim = MaxDimRaster;
  if (IsDrawingBound() || dynamic_cast<const TMetafile*>(GetGraphic())) FMaxDim = MaxDimVector;
}

// Device pixels per inch: 96 logical dots at a ratio of 2 give 192. No screen, or a value that is
// zero, negative or not finite, gives 96.
double ScreenDotsPerInch(const QScreen* AScreen) {
  const double D = AScreen ? AScreen->logicalDotsPerInch() * AScreen->devicePixelRatio() : 96;
  return std::isfinite(D) && D > 0 ? D : 96;
}

TDeviceMetrics ScreenMetricsOf(const QScreen* AScreen) {
  TDeviceMetrics M;
  if (!AScreen) return M;
  const double Ratio = AScreen->devicePixelRatio(), Dpi = ScreenDotsPerInch(AScreen);
  const TSize Pixels{RoundToInt(AScreen->geometry().width() * Ratio),
                     RoundToInt(AScreen->geometry().height() * Ratio)};
  if (Pixels.cx <= 0 || Pixels.cy <= 0) return M;
  M.Pixels = Pixels;
  // The size follows from the logical resolution, not the physical screen: 1920 pixels at 96 dpi
  // give 1920 * 25.4 / 96 = 508 mm. The minimum of 1 keeps a tiny screen from having no size.
  M.Millimetres = {std::max(1, RoundToInt(Pixels.cx * 25.4 / Dpi)),
                   std::max(1, RoundToInt(Pixels.cy * 25.4 / Dpi))};
  return M;
}

double TkvDrawingNavigator::GetScreenDotsPerInch() const {
  const QScreen* S = screen();
  // The ratio is the control's own, the one ClientWidth and ClientHeight use.
  const double D = (S ? S->logicalDotsPerInch() : 96) * GetDevicePixelRatio();
  return std::isfinite(D) && D > 0 ? D : 96;
}

double TkvDrawingNavigator::ScreenMillimetresPerPixel() const {
  // A screen that does not know its size (offscreen, some virtual displays) counts as 96 dpi.
  constexpr double Default = 25.4 / 96;
  const QScreen* S = screen();
  if (!S) return Default;
  // Here the physical size counts: 1920 device pixels on 480 mm give 0.25 mm per pixel.
  const double Pixels = S->geometry().width() * S->devicePixelRatio();
  const double Millimetres = S->physicalSize().width();
  return Pixels > 0 && Millimetres > 0 ? Millimetres / Pixels : Default;
}

// Sets the picture's width in pixels at scale 1, the divisor in GetScale. It depends on the
// layout's units, so it is computed again when the layout changes.
void TkvDrawingNavigator::UpdateWidthInPixels() {
  if (IsDrawingBound()) {
    const TFRect E = FTool->GetExtents();
    const double W = FTool->ConvertUnits(E.BottomRight()).X - FTool->ConvertUnits(E.TopLeft()).X;
    std::string Name, AltName;
    double AltFactor = 1, Factor = 1;
    const TkvDistanceUnits Units = GetLayoutUnits(FTool->GetImg(), FTool->GetCurrentLayout(), Name,
                                                  AltFactor, AltName, Factor);
    const double MM = ScreenMillimetresPerPixel();
    // At 0.25 mm per pixel a width of 10 gives 1016 pixels in inches and 40 in millimetres; in
    // other units one unit counts as one pixel.
    FWidthInPixels = Units == duInch ? W * 25.4 / MM : Units == duMM ? W / MM : W;
    return;
  }
  const TGraphic* G = GetGraphic();
  FWidthInPixels = Empty() ? 0 : G->GetWidth();
}

// --- Extents ---

TFRect TkvDrawingNavigator::GetPictureExtents() {
  // Stays the bad box without a graphic. A raster's box has y growing upwards: 200 by 100 pixels
  // give Top 100, Bottom 0 and Right 200.
  TFRect E = BadFRect;
  if (IsDrawingBound())
    E = FTool->GetExtents();
  else if (const TGraphic* G = GetGraphic())
    E = {0, double(G->GetHeight()), 0, double(G->GetWidth()), 0, 0};
  // Clients never see this question; the event may change the answer.
  if (OnGetImageExtents) OnGetImageExtents(E.Left, E.Top, E.Z1, E.Right, E.Bottom, E.Z2);
  return E;
}

// Unlike GetPictureExtents this does not ask OnGetImageExtents. A drawing without a current layout
// falls back to the graphic's own size.
TFRect TkvDrawingNavigator::GetLayoutBox() {
  if (IsDrawingBound())
    if (const TkvDXFLayout* L = FTool->GetCurrentLayout()) return L->GetBox();
  if (const TGraphic* G = GetGraphic())
    return {0, double(G->GetHeight()), 0, double(G->GetWidth()), 0, 0};
  return BadFRect;
}

// --- Properties ---

TRect TkvDrawingNavigator::GetPictureRect() const {
  // Position and size are rounded apart, so the size does not flicker by a pixel while panning:
  // 0.4 to 10.6 gives 0 to 10, where rounding both edges would give 0 to 11. The sums are made in
  // double to keep them from overflowing 32 bits.
  const TF2DRect& R = FPictureRect2D;
  const int32_t L = RoundToInt(R.Left), T = RoundToInt(R.Top);
  return {L, T, RoundToInt(double(L) + RoundToInt(R.Right - R.Left)),
          RoundToInt(double(T) + RoundToInt(R.Bottom - R.Top))};
}

void TkvDrawingNavigator::SetPictureRect(const TRect& Value) {
  ChangePictureRect(ToF2DRect(Value));
}

int32_t TkvDrawingNavigator::GetPictureWidth() const {
  return RoundToInt(GetPictureRectWidth());
}

int32_t TkvDrawingNavigator::GetPictureHeight() const {
  return RoundToInt(GetPictureRectHeight());
}

TF2DPoint TkvDrawingNavigator::GetPictureRectCenter2D() const {
  return {(FPictureRect2D.Left + FPictureRect2D.Right) * 0.5,
          (FPictureRect2D.Top + FPictureRect2D.Bottom) * 0.5};
}

TPoint TkvDrawingNavigator::GetPictureRectCenter() const {
  const TF2DPoint C = GetPictureRectCenter2D();
  return {RoundToInt(C.X), RoundToInt(C.Y)};
}

double TkvDrawingNavigator::GetScale() const {
  // The neutral 1.0 also avoids a division by zero while no width is known.
  if (Empty() || FWidthInPixels == 0) return 1.0;
  return (FPictureRect2D.Right - FPictureRect2D.Left) / FWidthInPixels;
}

void TkvDrawingNavigator::SetScale(double Value) {
  AlterScale(Value, true, Center());
}

// Asks whether one more step would stay below the limit: with a limit of 32767 and a factor of 2,
// a width of 20000 is refused. Absolute values let a mirrored rectangle count the same.
bool TkvDrawingNavigator::GetZoomInEnable() const {
  const double W = std::fabs(GetPictureRectWidth()), H = std::fabs(GetPictureRectHeight());
  return FMaxDim > W * FZoomInChange && FMaxDim > H * FZoomInChange;
}

bool TkvDrawingNavigator::GetZoomOutEnable() const {
  return std::fabs(GetPictureRectWidth()) > 2 && std::fabs(GetPictureRectHeight()) > 2;
}

void TkvDrawingNavigator::SetDrawOnEveryMouseWheel(bool Value) {
  // Ignored while an update is open.
  if (FUpdateCount == 0) FDrawOnEveryMouseWheel = Value;
}

void TkvDrawingNavigator::SetHorzScrollBarVisibility(bool Value) {
  FHorzScrollBarVisibility = Value;
  UpdateScrollBars();
}

void TkvDrawingNavigator::SetVertScrollBarVisibility(bool Value) {
  FVertScrollBarVisibility = Value;
  UpdateScrollBars();
}

void TkvDrawingNavigator::SetLinearDimensionsScale(double Value) {
  // Zero, negative and NaN values are ignored and the scale before stays.
  if (Value > 0) FLinearDimensionsScale = Value;
}

void TkvDrawingNavigator::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  FitToSize();
}

void TkvDrawingNavigator::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // The buffer was painted on the old background, so a repaint must not reuse it.
  FBufferSaved = false;
  Invalidate();
}

// --- Client area ---

double TkvDrawingNavigator::GetDevicePixelRatio() const {
  return devicePixelRatioF();
}

// Device pixels, as the picture rectangle is: 800 logical pixels at a ratio of 1.25 give 1000.
int32_t TkvDrawingNavigator::ClientWidth() const {
  return RoundToInt(width() * GetDevicePixelRatio());
}

int32_t TkvDrawingNavigator::ClientHeight() const {
  return RoundToInt(height() * GetDevicePixelRatio());
}

TRect TkvDrawingNavigator::GetAvailableClientRect() const {
  TRect R = GetClientRect();
  // isVisibleTo also counts a bar as shown while the control itself is still hidden, so the area
  // is right before the first show. The horizontal bar costs height, the vertical one width.
  if (FHorzScrollBar->isVisibleTo(this)) R.Bottom -= ScrollBarThickness();
  if (FVertScrollBar->isVisibleTo(this)) R.Right -= ScrollBarThickness();
  return R;
}

TPoint TkvDrawingNavigator::Center() const {
  return {RoundToInt(ClientWidth() * 0.5), RoundToInt(ClientHeight() * 0.5)};
}

// --- Clients ---

int32_t TkvDrawingNavigator::AddClient(TkvNavigatorClient* AClient) {
  auto It = std::find(FClients.begin(), FClients.end(), AClient);
  // Adding a client twice gives its existing place. The index holds only until an earlier client
  // is removed.
  if (It != FClients.end()) return int32_t(It - FClients.begin());
  FClients.push_back(AClient);
  return int32_t(FClients.size() - 1);
}

// Answers the index the client had, or -1 for null or an unknown one.
int32_t TkvDrawingNavigator::RemoveClient(TkvNavigatorClient* AClient) {
  auto It = std::find(FClients.begin(), FClients.end(), AClient);
  if (It == FClients.end() || !AClient) return -1;
  const int32_t Index = int32_t(It - FClients.begin());
  // A broadcast in progress walks the list by index: leave a hole and close it afterwards.
  if (FBroadcastDepth > 0) {
    *It = nullptr;
    FClientsRemoved = true;
  } else
    FClients.erase(It);
  return Index;
}

// Calls the clients in the order they were added until one answers true; those after it are not
// asked. The size is read at every turn, so a client added during the call is still reached.
bool TkvDrawingNavigator::BroadcastToClients(const std::function<bool(TkvNavigatorClient&)>& Call) {
  ++FBroadcastDepth;
  bool Handled = false;
  for (size_t i = 0; i < FClients.size() && !Handled; ++i) {
    TkvNavigatorClient* C = FClients[i];
    if (!C) continue;
    try {
      Handled = Call(*C);
    } catch (...) {
      // A failing client costs only its own overlay.
    }
  }
  // Only the outermost broadcast closes the holes: erasing in a nested one would shift the entries
  // under the outer loop's index, and it would skip a client.
  if (--FBroadcastDepth == 0 && FClientsRemoved) {
    std::erase(FClients, nullptr);
    FClientsRemoved = false;
  }
  return Handled;
}
