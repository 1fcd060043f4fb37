/*
 * Lets the renderer draw a private copy of a picture and passes what it draws on to a writer
 * derived from this class. Init makes the copy, SaveToStream checks that a layout is selected, and
 * DoExport counts the entities, then walks the selected layouts. During the walk the bound hooks
 * and the export adapter feed the Exp operations, which keep the pen, brush and font in FState for
 * the writer to read. Init has to come before nearly everything else, because the settings live in
 * the copy. What DoExport changes on the copy is undone by scope guards, so an exception leaves no
 * hooks or adapter behind.
 */
#include "export/CADExportSimple.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fonts/MVFont.h"
#include "fonts/kvBitmap.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/Insert.h"
#include "platform/Metafile.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "render/CADImage.h"

namespace {

constexpr int64_t MaxMetafileArea = 25000000;

} // namespace

TkvSimpleExport::TkvSimpleExport() = default;

// The hooks are emptied while the copy is still alive. The test covers an exporter that is
// destroyed without Init having run.
TkvSimpleExport::~TkvSimpleExport() {
  if (FCADImage) ClearExportHooks(*FCADImage);
}

void TkvSimpleExport::Init(TkvCADImage* ACADImage) {
  TkvCADExport::Init(ACADImage);
  // The copy is created through the picture's own class object, so a derived picture gets a copy
  // of its own kind. The setters below act on the copy and leave the caller's settings alone.
  FCADImage.reset(ACADImage->GetImageClass()->Create());
  FCADImage->Assign(*ACADImage);
  FCADImage->SetTTFMode(ttfPolyPolygon);
  // A virtual call: made from Init and not from the constructor, it reaches the writer's override.
  FCADImage->SetmmToPixelX(GetMMToPixel());
  FCADImage->SetBackgroundColor(0xFFFFFF);
  FCADImage->SetDefaultColor(0);
  FCADImage->SetLineWeightScale(1.0);
  FCADImage->SetBorderType(btRatio);
  FCADImage->SetIsShowLineWeight(true);
  FCADImage->SetShowImages(true);
  FCADImage->SetUseWinEllipse(false);
  FCADImage->SetNullWidthExt(DefaultExportParams.NullWidth);
  FXScale = 1.0;
  FLayoutExportMode = lemCurrentLayout;
  FLayoutsExportCount = 0;
}

// Init must have run, since the setters used here write straight into the copy.
void TkvSimpleExport::ApplyParams(const TkvExportParams& AExportParams) {
  TkvCADExport::ApplyParams(AExportParams);
  SetBackgroundColor(TColor(AExportParams.BackgroundColor));
  SetDefaultColor(TColor(AExportParams.DefaultColor));
  SetNullWidth(AExportParams.NullWidth);
  SetLineWeightScale(AExportParams.LineWeightScale);
  SetIsShowLineWeight(AExportParams.SaveLineWeight);
  // Clamped before the cast so that the copy gets a mode within range: -3 becomes 0, and a number
  // above dmGray becomes dmGray.
  SetDrawMode(TkvDXFDrawMode(std::clamp(AExportParams.DrawMode, 0, int32_t(dmGray))));
  // A value outside the enumeration selects nothing; it is kept as it came.
  FLayoutExportMode = TkvLayoutExportMode(uint8_t(AExportParams.LayoutExportMode));
  FLayoutNameExportMode = AExportParams.LayoutNameExportMode;
}

// ---- layout selection ----

bool TkvSimpleExport::IsLayoutSelected(TkvDXFLayout* ALayout, int32_t AIndex) const {
  // The choice goes by position, with index 0 as the model. For three layouts lemModel takes 0,
  // lemAllLayouts takes 1 and 2, and lemAllPaperSpaces takes 0, 1 and 2.
  switch (FLayoutExportMode) {
  case lemModel:
    return AIndex == 0;
  case lemAllLayouts:
    return AIndex != 0;
  case lemLayoutByName:
    return Utf8SameText(ALayout->GetName(), FLayoutNameExportMode);
  case lemAllPaperSpaces:
    return true;
  case lemCurrentLayout:
    return ALayout == FCADImage->GetCurrentLayout();
  }
  // Reached by a mode outside the enumeration. Without a clipping rectangle the selection is then
  // empty and SaveToStream raises.
  return false;
}

std::vector<TkvDXFLayout*> TkvSimpleExport::SelectedLayouts() const {
  std::vector<TkvDXFLayout*> R;
  // A clipping rectangle overrides the layout mode: it belongs to what is shown now, so the
  // current layout is the sole candidate.
  if (FCADImage->GetClippingRect()) {
    if (TkvDXFLayout* L = FCADImage->GetCurrentLayout()) R.push_back(L);
    return R;
  }
  const TkvDXFConverter* Conv = FCADImage->GetConverter();
  if (!Conv) return R;
  for (int32_t I = 0, N = Conv->GetLayoutsCount(); I < N; ++I)
    if (TkvDXFLayout* L = Conv->GetLayout(I); L && IsLayoutSelected(L, I)) R.push_back(L);
  return R;
}

void TkvSimpleExport::ForEachExportLayout(
    const std::function<void(int32_t, TkvDXFLayout*)>& AProc) {
  // The selection is fixed before the loop because AProc may switch the current layout, as
  // ExportLayout does, and lemCurrentLayout is judged by it.
  TkvDXFConverter* Conv = FCADImage->GetConverter();
  const std::vector<TkvDXFLayout*> Layouts = SelectedLayouts();
  for (int32_t I = 0; I < int32_t(Layouts.size()); ++I) {
    // Read and put back once per layout, also when AProc throws, so a lent record does not stay in
    // the shared document after the exporter is gone.
    const PkvCADIterate Kept = Conv->GetParams();
    TScopeExit Back([Conv, Kept] { Conv->SetParams(Kept); });
    if (!Kept) Conv->SetParams(CreateIterateParams());
    AProc(I, Layouts[size_t(I)]);
  }
}

PkvCADIterate TkvSimpleExport::CreateIterateParams() {
  // The record is a member, reset in place, so the pointer handed out stays valid as long as the
  // exporter, but a second call wipes what the first one's user stored.
  FParams = TkvCADIterate{};
  FParams.Color = 0;
  FParams.Matrix = IdentityMatrix;
  FParams.DrawMatrix = IdentityMatrix;
  return &FParams;
}

// ---- the save ----

void TkvSimpleExport::SaveToStream(TStream& S) {
  FLayoutsExportCount = int32_t(SelectedLayouts().size());
  RaiseIf(FLayoutsExportCount == 0, "No layout to export");
  TkvCADExport::SaveToStream(S);
}

int32_t TkvSimpleExport::CountEntity(TkvDXFEntity* AEntity) {
  // The count visits every entity the walk will: it stops as the walk does.
  FCADImage->StepWalk();
  // Stops at the largest int32_t instead of overflowing.
  if (FCount < std::numeric_limits<int32_t>::max()) ++FCount;
  // The answer is 1 just for an insert whose block is present; an insert without a block counts as
  // one visit like a plain entity.
  if (AEntity->GetEntType() != ceInsert) return 0;
  auto* Insert = dynamic_cast<TkvDXFInsert*>(AEntity);
  return Insert && Insert->GetBlock() ? 1 : 0;
}

void TkvSimpleExport::CountLayoutEntities(int32_t AIndex, TkvDXFLayout* ALayout) {
  ALayout->Iterate(
      FCADImage->GetConverter(), [this](TkvDXFEntity* E) { return CountEntity(E); },
      [this](TkvDXFEntity* E) { return FinishEntity(E); });
}

void TkvSimpleExport::DoExport(TStream& S) {
  TkvExportAdapter& Adapter = GetExportAdapter();
  // Checked before anything is altered and before the guards exist, so a refused export leaves the
  // running one undisturbed.
  RaiseIf(Adapter.GetExport() != nullptr, "Another drawing export is running");
  TkvCADImage& P = *FCADImage;
  TkvDXFConverter* Conv = P.GetConverter();
  const TkvPrintMode Printing = P.GetPrinting();
  const bool UsePlot = P.GetUsePlotSetting();
  std::unique_ptr<TFRect> Clip;
  // A copy of the rectangle, since the one held by the picture is replaced further down.
  if (const TFRect* C = P.GetClippingRect()) Clip = std::make_unique<TFRect>(*C);
  const bool AutoInsert = Conv->GetAutoInsert();
  // Guards unwind in reverse order: the glyph adapter goes back first, then the stoppable walk and
  // the hooks end, and these settings are restored last.
  TScopeExit Restore([&] {
    P.SetPrinting(Printing);
    P.SetUsePlotSetting(UsePlot);
    if (Clip) P.SetClippingRect(Clip.get());
    P.SetIsIterator(false);
    Conv->SetAutoInsert(AutoInsert);
  });
  TkvExportSinkBinding Binding(P, *this);
  // The count and every layout are one walk: a stop between two of them ends the export too.
  TkvStoppableWalkScope Stoppable(P);
  P.SetPrinting(pntDirectColor);
  // For a writer with a flipped Y axis GetSourceRect mirrors the rectangle, and the walk must clip
  // to the mirrored one. Its size is unchanged, so GetExportRect still gets the right target
  // although it mirrors again.
  if (Clip) {
    TFRect R;
    GetSourceRect(R);
    P.SetClippingRect(&R);
  }
  P.SetUsePlotSetting(FUsePlotSetting);
  // A later save of the same exporter reuses the first count. It serves progress alone, and
  // ExpProgress caps the percentage at 100.
  if (FCount == 0) {
    Conv->SetAutoInsert(false);
    ForEachExportLayout([this](int32_t I, TkvDXFLayout* L) { CountLayoutEntities(I, L); });
  }
  Adapter.SetExport(this);
  // The previous adapter is kept in FGDI, both for the guard below and for DoProgress, which
  // brings it back around the caller's handler.
  FGDI = SetGDIAdapter(&Adapter);
  TScopeExit AdapterBack([&] {
    SetGDIAdapter(FGDI);
    Adapter.SetExport(nullptr);
  });
  FCurrent = 0;
  FCurrentStep = 0;
  // Five percent of the count, multiplied in 64 bits: 1000 entities give a step of 50, while fewer
  // than 20 give 0, which makes ExpProgress report at each call.
  FStep = int32_t(int64_t(FCount) * 5 / 100);
  DoProgress(psStarting, 0);
  ForEachExportLayout([this](int32_t I, TkvDXFLayout* L) { ExportLayout(I, L); });
  // Skipped when a layout throws, so a handler cannot count on psEnding.
  DoProgress(psEnding, 100);
}

void TkvSimpleExport::ExportLayout(int32_t AIndex, TkvDXFLayout* ALayout) {
  // Without this reset a layout that starts with the colour the last one ended on would not report
  // it, and a writer that has begun a new page would miss its pen.
  FState.PenColor = ExportNoColor;
  FState.FillColor = ExportNoColor;
  // Comes before BeginLayout, so that the writer's overrides already see this layout as the
  // current one.
  FCADImage->SetCurrentLayout(ALayout);
  BeginLayout(AIndex);
  {
    // The inner block limits the iterator flag to the drawing: it is off again before EndLayout,
    // also on an exception.
    FCADImage->SetIsIterator(true);
    TScopeExit Off([this] { FCADImage->SetIsIterator(false); });
    TRect R;
    GetExportRect(R);
    FCADImage->DrawRectInt(R, -1);
  }
  EndLayout(AIndex);
}

void TkvSimpleExport::DoProgress(TProgressStage Stage, uint8_t PercentDone) {
  TkvExportAdapter& Adapter = GetExportAdapter();
  // When this exporter is not the one holding the adapter, there is nothing to swap and the base
  // class reports directly.
  if (Adapter.GetExport() != this) return TkvCADExport::DoProgress(Stage, PercentDone);
  // A handler may repaint a window; with the export adapter still in place its glyphs would land
  // in the file being written.
  SetGDIAdapter(FGDI);
  TScopeExit Back([&Adapter] { SetGDIAdapter(&Adapter); });
  TkvCADExport::DoProgress(Stage, PercentDone);
}

// ---- rectangles ----

void TkvSimpleExport::GetSourceRect(TFRect& ARect) const {
  const TFRect& E = FCADImage->Extents();
  const TFRect* C = FCADImage->GetClippingRect();
  if (!C) {
    ARect = E;
    return;
  }
  ARect = *C;
  // With extents 100 high, a clip from Top 80 to Bottom 30 becomes Top 70 to Bottom 20: still 50
  // high, but measured from the other edge.
  if (IsFlipY()) {
    const double H = E.Top - E.Bottom;
    ARect.Top = H - C->Bottom;
    ARect.Bottom = H - C->Top;
  }
}

void TkvSimpleExport::GetExportRect(TRect& ARect) const {
  TFRect R;
  GetSourceRect(R);
  const double W = R.Right - R.Left;
  const double H = std::fabs(R.Top - R.Bottom);
  const double M = W >= H ? W : H;
  // A source of 200 by 100 with FXSize 1000 and FXScale 1 gives K = 5 and a target of 1000 by 500.
  // An empty source keeps K at 1 and avoids a division by zero.
  double K = FXSize > 0 && M != 0 ? double(FXSize) / M : 1.0;
  K *= FXScale;
  auto Side = [](double V) -> int32_t {
    if (!(V > 0)) return 0; // NaN and negative sizes give an empty side
    // Converting a double beyond the int32_t range is undefined in C++, so large sides are held at
    // the maximum.
    return V >= 2147483647.0 ? 2147483647 : int32_t(std::floor(V));
  };
  ARect = {0, 0, Side(K * W), Side(K * H)};
}

// ---- primitives and state ----

void TkvSimpleExport::ExpPixel(const TPoint& APoint, TColor AColor) {
  // The walk sends no pen for an entity it draws as one pixel: the pen of the entity before it
  // would colour the dot and size it.
  const TColor Color = FState.PenColor;
  const double Width = FState.PenWidth;
  ExpSetColor(AColor, ctPen);
  ExpSetPenWidth(GetNullWidth());
  // The same point twice is what IsDotFigure recognises, so a writer using that test can draw it
  // as a dot.
  const TPoint P[2] = {APoint, APoint};
  ExpPolyline(P, 2);
  ExpSetPenWidth(Width);
  // If no pen had been set, the pixel's colour stays in FState, which matches what the writer was
  // last told.
  if (Color != ExportNoColor) ExpSetColor(Color, ctPen);
}

void TkvSimpleExport::ExpImageUV(const TPoint& APoint1, const TPoint& APoint2,
                                 const TPoint& APoint3, const TPoint& APoint4, TGraphic& AImage) {
  // Corners (0,5), (10,0), (15,10) and (5,15) give the box 0, 0, 15, 15. The turn or skew itself
  // is lost; a writer that can place such images overrides this method.
  TRect R{APoint1.X, APoint1.Y, APoint1.X, APoint1.Y};
  for (const TPoint& Q : {APoint2, APoint3, APoint4}) {
    R.Left = std::min(R.Left, Q.X);
    R.Top = std::min(R.Top, Q.Y);
    R.Right = std::max(R.Right, Q.X);
    R.Bottom = std::max(R.Bottom, Q.Y);
  }
  ExpImage(R, AImage);
}

void TkvSimpleExport::ExpProgress() {
  ++FCurrent;
  // With a count of 1000 and a step of 50, call 50 reports 5 percent and call 100 reports 10; the
  // calls between cost no handler call.
  if (FCurrent - FCurrentStep < FStep) return;
  FCurrentStep = FCurrent;
  const int64_t Percent =
      FCount > 0 ? std::min<int64_t>(int64_t(FCurrent) * 100 / FCount, 100) : 100;
  DoProgress(psRunning, uint8_t(Percent));
}

void TkvSimpleExport::ExpSetColor(TColor AColor, TkvColorType AColorType) {
  switch (AColorType) {
  case ctPen:
    if (AColor == FState.PenColor) return;
    FState.PenColor = AColor;
    PenColorChanged(AColor);
    return;
  case ctBrush:
  // Brush and font share one slot because glyphs arrive as filled outlines, so the text colour is
  // a fill colour.
  case ctFont:
    FState.FillColor = AColor;
    FillColorChanged(AColor);
    return;
  case ctBrushClear:
    return;
  }
}

// Like the miter limit and pen style below, the width is just recorded without a notification; a
// writer reads it from GetState() when a primitive arrives.
void TkvSimpleExport::ExpSetPenWidth(double AWidth) {
  FState.PenWidth = AWidth;
}

void TkvSimpleExport::ExpSetFont(const TmvFont& AFont) {
  // Allocated once and then overwritten, so FState.Font keeps its address and does not depend on
  // the lifetime of AFont. A writer that compares fonts must compare contents, not pointers.
  if (!FFont) FFont = std::make_unique<TmvFont>();
  *FFont = AFont;
  FState.Font = FFont.get();
}

void TkvSimpleExport::ExpSetPenMiterLimit(float ANewLimit) {
  FState.MiterLimit = ANewLimit;
}

void TkvSimpleExport::ExpSetPenGeometric(uint32_t AStyle) {
  FState.PenStyle = AStyle;
}

double TkvSimpleExport::GetLineWeightFactor() const {
  return LineWeightFactor;
}

bool TkvSimpleExport::RotateImage(TGraphic& AImage, int32_t AAngle) {
  // The turn is applied to the object passed in, not to a copy, so the caller's bitmap is changed.
  auto* B = dynamic_cast<TkvBitmap*>(&AImage);
  if (!B) return false;
  B->Rotate(AAngle);
  return true;
}

bool TkvSimpleExport::IsTooBig(const TGraphic& AImage) const {
  if (!dynamic_cast<const TMetafile*>(&AImage)) return false;
  // Widened before multiplying, as 50000 by 50000 would overflow 32 bits. Exactly 5000 by 5000
  // still passes.
  return int64_t(AImage.GetWidth()) * int64_t(AImage.GetHeight()) > MaxMetafileArea;
}

// ---- forwarding ----

TkvDXFConverter* TkvSimpleExport::GetConverter() const {
  // The forwarder that may be called before Init; those below use the copy without a test.
  return FCADImage ? FCADImage->GetConverter() : nullptr;
}
TColor TkvSimpleExport::GetBackgroundColor() const {
  return FCADImage->GetBackgroundColor();
}
void TkvSimpleExport::SetBackgroundColor(TColor AValue) {
  FCADImage->SetBackgroundColor(AValue);
}
TColor TkvSimpleExport::GetDefaultColor() const {
  return FCADImage->GetDefaultColor();
}
void TkvSimpleExport::SetDefaultColor(TColor AValue) {
  FCADImage->SetDefaultColor(AValue);
}
bool TkvSimpleExport::GetDimensionsVisible() const {
  return FCADImage->GetDimensionsVisible();
}
void TkvSimpleExport::SetDimensionsVisible(bool AValue) {
  FCADImage->SetDimensionsVisible(AValue);
}
TkvDXFDrawMode TkvSimpleExport::GetDrawMode() const {
  return FCADImage->GetDrawMode();
}
void TkvSimpleExport::SetDrawMode(TkvDXFDrawMode AValue) {
  FCADImage->SetDrawMode(AValue);
}
bool TkvSimpleExport::GetIsShowLineWeight() const {
  return FCADImage->GetIsShowLineWeight();
}
void TkvSimpleExport::SetIsShowLineWeight(bool AValue) {
  FCADImage->SetIsShowLineWeight(AValue);
}
bool TkvSimpleExport::GetIsWithoutBorder() const {
  return FCADImage->GetIsWithoutBorder();
}
void TkvSimpleExport::SetIsWithoutBorder(bool AValue) {
  FCADImage->SetIsWithoutBorder(AValue);
}
double TkvSimpleExport::GetLineWeightScale() const {
  return FCADImage->GetLineWeightScale();
}
void TkvSimpleExport::SetLineWeightScale(double AValue) {
  FCADImage->SetLineWeightScale(AValue);
}
bool TkvSimpleExport::GetTextVisible() const {
  return FCADImage->GetTextVisible();
}
void TkvSimpleExport::SetTextVisible(bool AValue) {
  FCADImage->SetTextVisible(AValue);
}
double TkvSimpleExport::GetNullWidth() const {
  return FCADImage->GetNullWidthExt();
}
void TkvSimpleExport::SetNullWidth(double AValue) {
  FCADImage->SetNullWidthExt(AValue);
}
TkvBorderType TkvSimpleExport::GetBorderType() const {
  return FCADImage->GetBorderType();
}
void TkvSimpleExport::SetBorderType(TkvBorderType AValue) {
  FCADImage->SetBorderType(AValue);
}
TkvTTFMode TkvSimpleExport::GetTTFMode() const {
  return FCADImage->GetTTFMode();
}
void TkvSimpleExport::SetTTFMode(TkvTTFMode AValue) {
  FCADImage->SetTTFMode(AValue);
}
TkvDXFLayout* TkvSimpleExport::GetCurrentLayout() const {
  return FCADImage->GetCurrentLayout();
}
// Also steers the selection, as lemCurrentLayout and a clipping rectangle both go by the copy's
// current layout.
void TkvSimpleExport::SetCurrentLayout(TkvDXFLayout* AValue) {
  FCADImage->SetCurrentLayout(AValue);
}
double TkvSimpleExport::GetBorderSize() const {
  return FCADImage->GetBorderSize();
}
const TFRect& TkvSimpleExport::GetExtents() const {
  return FCADImage->Extents();
}
int32_t TkvSimpleExport::GetLayoutsCount() const {
  const TkvDXFConverter* C = FCADImage->GetConverter();
  return C ? C->GetLayoutsCount() : 0;
}
double TkvSimpleExport::AbsHeight() const {
  return FCADImage->AbsHeight();
}
double TkvSimpleExport::AbsWidth() const {
  return FCADImage->AbsWidth();
}
void TkvSimpleExport::RecomputeExtents() {
  FCADImage->GetExtents();
}
TPoint TkvSimpleExport::GetPoint(const TFPoint& P) const {
  return FCADImage->GetPoint(P);
}
TFPoint TkvSimpleExport::GetFPoint(const TFPoint& P) const {
  const TkvDXFConverter* C = FCADImage->GetConverter();
  // Outside a walk there may be no record, and the point then comes back untransformed.
  const PkvCADIterate It = C ? C->GetParams() : nullptr;
  return It ? TransformFPoint(P, It->Matrix) : P;
}
TkvDXFLayout* TkvSimpleExport::GetLayout(int32_t AIndex) const {
  return FCADImage->GetLayout(AIndex);
}

// ---- dots ----

bool IsDotFigure(const TPoint* Points, int32_t Count) {
  // A single point counts as a dot too, since the loop has nothing to compare; an empty figure
  // does not.
  if (Count <= 0) return false;
  for (int32_t I = 1; I < Count; ++I)
    if (Points[I] != Points[0]) return false;
  return true;
}

int32_t FigurePointCount(const int32_t* Counts, int32_t Count) {
  // Summed in 64 bits and capped, so counts 3, -1 and 2 give 5 and huge ones cannot wrap negative.
  int64_t N = 0;
  for (int32_t I = 0; I < Count; ++I)
    N += std::max(Counts[I], 0);
  return int32_t(std::min<int64_t>(N, std::numeric_limits<int32_t>::max()));
}

TPoint DotEnd(const TPoint& P, int32_t ALength) {
  // From X 2147483640 a length of 10 would end at 2147483650, past the maximum, so the end becomes
  // 2147483630.
  const int64_t X = int64_t(P.X) + ALength;
  return {X <= std::numeric_limits<int32_t>::max() ? int32_t(X) : P.X - ALength, P.Y};
}

// ---- the export adapter ----

void TkvExportAdapter::PolyPolygon(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (Count == 0 || !FExport) return;
  // Sent again for each glyph figure, through the virtual GetFillColor, so a writer's own colour
  // mapping applies to text.
  FExport->FillColorChanged(FExport->GetFillColor());
  FExport->ExpPolyPolygon(Points, Counts, Count);
}

void TkvExportAdapter::PolyPolyline(const TPoint* Points, const int32_t* Counts, int32_t Count) {
  if (Count == 0 || !FExport) return;
  FExport->ExpPolyPolyline(Points, Counts, Count);
}

void TkvExportAdapter::Polyline(const TPoint* Points, int32_t Count) {
  // Underlines and strike-outs of glyph text come as single lines.
  if (Count == 0 || !FExport) return;
  FExport->ExpPolyline(Points, Count);
}

TkvExportAdapter& GetExportAdapter() {
  // Built at the first call and shared by all exporters, which is how DoExport can tell that
  // another export is running.
  static TkvExportAdapter Adapter;
  return Adapter;
}
