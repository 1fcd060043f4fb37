// The drawing picture: construction, copying, properties and the small operations that only read
// or forward.
#include "render/CADImage.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "fonts/MVFont.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryMatrix.h"
#include "foundation/kvStringLists.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/entities/ImageDef.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"
#include "render/BlockPoints.h"
#include "render/CADImageDrawKept.h"
#include "render/kvSelection.h"

const TGraphicClassInfo TkvCADImage::ClassInfo{
    "TkvCADImage", []() -> std::unique_ptr<TGraphic> { return NewCADImage<TkvCADImage>(); }};
// This factory gives up its unique_ptr, so whoever calls it owns the raw pointer.
const TkvCADImageClassInfo TkvCADImage::ImageClassInfo{
    "TkvCADImage", nullptr, []() -> TkvCADImage* { return NewCADImage<TkvCADImage>().release(); }};

// Makes only the helper objects and the iteration record. The converter, the colours and the glyph
// reference come with Init, so a picture is not usable between the two.
TkvCADImage::TkvCADImage()
    : FStream(std::make_unique<TMemoryStream>()),
      FColorToLineWeight(std::make_unique<TkvStringList>()),
      FSnapMatrix(std::make_unique<TkvSnapMatrix>()) {
  // The iteration record starts zero but for its matrix; its walks draw to pixels.
  FDraw.DrawMatrix = TFMatrix{};
  FDraw.ConvertMatrixCurrentIndertToWCS = TFMatrix{};
  FDraw.Color = 0;
  FDraw.PixelTarget = true;
}

void TkvCADImage::Init() {
  FGuid = NewPictureGuid();
  FAddOnePixel = true;
  FCustomDraw = true;
  FLibraryGDIPlusExists = true; // the platform's vector-graphics layer is always there
  FDraw.Matrix = IdentityMatrix;
  FFileName.clear();
  FLineWeightScale = 1.0;
  FViewRectangle = BadFRect;
  FConverter = CreateConverter();
  FConverter->SetOnCreate([](TkvDXFEntity*) {});
  BindReadEvents();
  FStretch = FIsShowBackground = FIsShowLineWeight = FShowImages = true;
  FDrawMode = dmNormal;
  FBackgroundColor = 0xFFFFFF;
  FChangeBackgroundColor = GetShadedGray(FBackgroundColor);
  FDefaultColor = 0;
  FPlotWindowAreaColor = 0xE1E1E1;
  // Below zero means not known yet; GetMillimetres asks the document at the first call that finds
  // a converter.
  FMillimetres = -1;
  FCounts.SetCapacity(100);
  FIsProcessMessages = true;
  FDrawingBox = BadFRect;
  FDimensionsVisible = FTextVisible = true;
  FBorderSize = DefaultBorderSize;
  FBorderType = DefaultBorderType;
  // Paired with the Release in the destructor. The flag records that the reference was taken, so a
  // picture destroyed without having run Init does not give back one it never had.
  GetTextGlyphs().Reference();
  FGlyphsReferenced = true;
  // Reads FConverter when called, not now, so it follows the picture to another document after
  // Assign swaps the converter.
  FSHXFontsProc = [this] { return FConverter ? FConverter->GetSHXFonts() : nullptr; };
  FGetSelectionMatrixModeProc = [this] { return GetSelectionMatrixMode(); };
  FSetSelectionMatrixModeProc = [this](TkvSelectionMode M) { SetSelectionMatrixMode(M); };
  FVisibleArea = {0, 0};
  FSelectionMatrixMode = smDisabled;
  FCachingRasterMode = DefaultCachingRasterMode;
  ResetWorkLists(true);
}

TkvCADImage::~TkvCADImage() {
  FSelectionMatrix.reset();
  ReleaseConverter();
  if (FGlyphsReferenced) GetTextGlyphs().Release();
}

TkvDXFConverter* TkvCADImage::CreateConverter() {
  TkvConverterParams P;
  GetConverterParams(P);
  return TkvDXFConverter::NewEx(P);
}

// The stamp goes up before the base's Changed runs, so whatever that call sets off already reads
// the new number.
void TkvCADImage::Changed() {
  ++FDrawStamp;
  TGraphic::Changed();
}

// ---- copying ----

void TkvCADImage::Assign(const TGraphic& Source) {
  const auto* S = dynamic_cast<const TkvCADImage*>(&Source);
  if (!S) return TGraphic::Assign(Source);
  if (S == this) return;
  // The copy shares the source's document through its reference count instead of duplicating it.
  // The new converter is referenced before the old one is released, and nothing is counted when
  // both pictures already share one.
  if (S->FConverter != FConverter) {
    S->FConverter->Reference();
    ReleaseConverter();
    FConverter = S->FConverter;
  }
  FXMin = S->FXMin;
  FXMax = S->FXMax;
  FYMin = S->FYMin;
  FYMax = S->FYMax;
  FZMin = S->FZMin;
  FZMax = S->FZMax;
  FCenter = S->FCenter;
  FColorToLineWeight->Assign(*S->FColorToLineWeight);
  // Points into the document, so it is right only once FConverter is the source's too.
  FCurrentLayout = S->FCurrentLayout;
  FBackgroundColor = S->FBackgroundColor;
  FChangeBackgroundColor = S->FChangeBackgroundColor;
  FDefaultColor = S->FDefaultColor;
  // From here on setters are used where a change has to reach further: this one also passes the
  // flag to the pictures of external references and calls GetExtents. They must follow the
  // converter and layout assignments above, so that they act on the new document.
  SetDimensionsVisible(S->FDimensionsVisible);
  SetDrawingBox(S->FDrawingBox);
  SetDrawMode(S->FDrawMode);
  SetClippingRect(S->FClippingRect.get());
  SetUsePlotSetting(S->FUsePlotSetting);
  SetPlotWindowAreaColor(S->FPlotWindowAreaColor);
  SetTextVisible(S->FTextVisible);
  SetUseWinEllipse(S->FUseWinEllipse);
  // Set before SetIsWithoutBorder, which refreshes the current layout and should find the new
  // border there.
  FBorderSize = S->FBorderSize;
  FBorderType = S->FBorderType;
  SetIsWithoutBorder(S->FIsWithoutBorder);
  FFileInfo = S->FFileInfo;
  FLoadWarnings = S->FLoadWarnings;
  // A stop of the source's walks reaches this copy's (an exporter's clone) and back.
  FDrawStop = S->FDrawStop;
  FDrawBudget = S->FDrawBudget;
  if (KeepSourceStream) {
    TMemoryStream& Src = *S->FStream;
    // Copying moves the source's position, so it is noted and put back; the copy itself starts at
    // 0.
    int64_t Pos = Src.GetPosition();
    FStream->Clear();
    FStream->CopyFrom(Src, 0);
    Src.SetPosition(Pos);
    FStream->SetPosition(0);
  }
  UpdateExtentsAndZoom();
  Changed();
}

void TkvCADImage::AssignTo(TGraphic& Dest) const {
  // The bitmap and metafile helpers take a picture they may change, hence the cast from this const
  // method.
  auto& Self = const_cast<TkvCADImage&>(*this);
  if (auto* B = dynamic_cast<TBitmap*>(&Dest))
    AssignGraphicToBitmap(Self, *B);
  else if (auto* M = dynamic_cast<TMetafile*>(&Dest))
    AssignGraphicToMetafile(Self, *M);
  else
    TGraphic::AssignTo(Dest);
}

void TkvCADImage::LoadFromStream(TStream& S) {
  FLoadWarnings.clear();
  if (!KeepSourceStream) return;
  // Keeps the bytes from the current position to the end, then goes back so that the caller can
  // still read them. With a stream of 1000 bytes standing at 200, 800 bytes are kept and the
  // position is 200 again. The old warnings are cleared even if nothing is kept.
  int64_t Pos = S.GetPosition();
  FStream->Clear();
  FStream->CopyFrom(S, S.GetSize() - Pos);
  S.SetPosition(Pos);
  FStream->SetPosition(0);
}

// Writes the kept source bytes whole, wherever their stream stands. When sources are not kept it
// falls back on the document's own copy, and writes nothing if that is absent or empty.
void TkvCADImage::SaveToStream(TStream& S) {
  if (KeepSourceStream) {
    const auto& D = FStream->GetData();
    if (!D.empty()) S.WriteBuffer(D.data(), int64_t(D.size()));
    return;
  }
  TCustomMemoryStream* Src = FConverter ? FConverter->GetSource() : nullptr;
  if (!Src || Src->GetSize() == 0) return;
  // The document's copy ends with a terminator behind its limit: the file's bytes end there.
  const uint8_t* Begin = Src->GetMemoryView();
  const uint8_t* Limit = FConverter->GetLimit();
  // The limit counts only if it lies inside the source. With 101 bytes and a limit 100 bytes in,
  // 100 are written; with a null or outside limit, all 101.
  int64_t N =
      (Limit && Limit >= Begin && Limit <= Begin + Src->GetSize()) ? Limit - Begin : Src->GetSize();
  S.WriteBuffer(Begin, N);
}

// ---- small virtual operations ----

void TkvCADImage::ScaleLineWeight(double& AWidth) {
  AWidth *= GetLineWeightFactor();
  if (AWidth > MaxLineWeight) AWidth = MaxLineWeight;
}

// The answer is cached after the first call with a converter. Without one it is false, but the
// field stays negative, so a later call asks again.
bool TkvCADImage::GetMillimetres() {
  if (FMillimetres < 0 && FConverter)
    FMillimetres = FConverter->GetHeadVarStruct().Measurement ? 1 : 0;
  return FMillimetres > 0;
}

TkvMeasurement TkvCADImage::Measurement() const {
  TkvMeasurement M;
  M.DistanceUnits = FConverter && FConverter->GetHeadVarStruct().Measurement ? duMM : duInch;
  M.AngularUnits = auNone;
  return M;
}

void TkvCADImage::SetDefaultViewModePlotSettings() {
  FShowPlotSetting = true;
  FShowPlotMargins = true;
  FShowPlotForModel = false;
}

void TkvCADImage::StopLoading() {
  if (FConverter) FConverter->StopLoading();
}

// ---- document ----

TkvDXFEntity* TkvCADImage::GetBlock(int32_t I) const {
  return FConverter ? FConverter->GetBlock(I) : nullptr;
}

TkvDXFEntity* TkvCADImage::GetEntity(int32_t I) const {
  return FConverter ? FConverter->GetEntity(I) : nullptr;
}

TkvDXFLayout* TkvCADImage::GetLayout(int32_t I) const {
  return FConverter ? FConverter->GetLayout(I) : nullptr;
}

int32_t TkvCADImage::GetLayoutsCount() const {
  return FConverter ? FConverter->GetLayoutsCount() : 0;
}

TkvSHXFontList* TkvCADImage::GetSHXFonts() const {
  return FSHXFontsProc ? FSHXFontsProc() : nullptr;
}

bool TkvCADImage::GetOwnSource() const {
  return FConverter && FConverter->GetOwnSource();
}

void TkvCADImage::SetOwnSource(bool AValue) {
  if (FConverter) FConverter->SetOwnSource(AValue);
}

// Compares the layout's three axis rows with the identity, allowing 1e-6 for rounding. A quarter
// turn puts 0 where the diagonal has 1, a difference of 1, so it counts as rotated. A scale of 2
// on an axis would count as well.
bool TkvCADImage::IsDrawingRotated() const {
  if (!FCurrentLayout) return false;
  const TFMatrix M = FCurrentLayout->RotMatrix();
  const TFPoint* Rows[3] = {&M.EX, &M.EY, &M.EZ};
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C)
      if (std::fabs((*Rows[R])[C] - (R == C ? 1.0 : 0.0)) > 1e-6) return true;
  return false;
}

bool TkvCADImage::IsCurLayoutShowPlot() const {
  if (!FShowPlotSetting) return false;
  // With no current layout the picture is treated like model space: only FShowPlotForModel
  // decides.
  return (FCurrentLayout && !FCurrentLayout->IsModel()) || FShowPlotForModel;
}

// ---- colours ----

void TkvCADImage::SetBackgroundColor(TColor AValue) {
  // The same colour again is no change: the stamp stays as it is.
  if (AValue == FBackgroundColor) return;
  FBackgroundColor = AValue;
  FChangeBackgroundColor = GetShadedGray(AValue);
  Changed();
}

TColor TkvCADImage::GetEffectiveBackgroundColor() const {
  return FPrinting == pntPrint ? TColor(0x000000) : FBackgroundColor;
}

TColor TkvCADImage::GetEffectiveDefaultColor() const {
  return FPrinting == pntPrint ? TColor(0xFFFFFF) : FDefaultColor;
}

// ---- view flags ----

namespace {

// The drawing pictures of the document's external references (those of its blocks).
template <class F> void ForEachXRefPicture(TkvDXFConverter* C, F Visit) {
  // Gathers the pictures first and visits them afterwards, so the loop over the blocks is finished
  // before a visit can alter them. References whose graphic is not a TkvCADImage are passed over.
  TkvDXFGroup* Blocks = C ? C->GetSection(csBlocks) : nullptr;
  if (!Blocks) return;
  std::vector<TkvCADImage*> Pictures; // a visit may change the blocks
  for (int32_t I = 0; I < Blocks->GetCount(); ++I)
    if (auto* B = dynamic_cast<TkvDXFBlock*>(Blocks->GetEntity(I)))
      if (TkvDXFXrefBase* X = B->GetXref())
        if (auto* P = dynamic_cast<TkvCADImage*>(X->GetCADImage())) Pictures.push_back(P);
  for (TkvCADImage* P : Pictures)
    Visit(P);
}

} // namespace

void TkvCADImage::SetDimensionsVisible(bool AValue) {
  if (AValue == FDimensionsVisible) return;
  // Set before the references are visited: should they lead back to this picture, the test above
  // finds the value equal and the recursion ends. GetExtents comes last, when the references have
  // the new flag too.
  FDimensionsVisible = AValue;
  ForEachXRefPicture(FConverter, [AValue](TkvCADImage* P) { P->SetDimensionsVisible(AValue); });
  GetExtents();
}

void TkvCADImage::SetTextVisible(bool AValue) {
  if (AValue == FTextVisible) return;
  FTextVisible = AValue;
  ForEachXRefPicture(FConverter, [AValue](TkvCADImage* P) { P->SetTextVisible(AValue); });
  GetExtents();
}

// Has no test for an equal value, so the layout is refreshed at every call.
void TkvCADImage::SetIsWithoutBorder(bool AValue) {
  FIsWithoutBorder = AValue;
  if (FCurrentLayout) RefreshCurrentLayout();
}

int32_t TkvCADImage::GetNullWidth() const {
  double V = FNullWidth;
  if (std::isnan(V)) return 0;
  // A conversion to int32_t is undefined outside its range, hence the clamp first and the separate
  // answer for NaN. Under the default rounding mode halves go to the even number: 2.5 gives 2 and
  // 3.5 gives 4.
  V = std::clamp(V, -2147483648.0, 2147483647.0);
  return int32_t(std::nearbyint(V));
}

TkvClipping TkvCADImage::GetClipping() const {
  TkvClipping R;
  if (FClippingRect) {
    R.ClipMode = 1;
    R.ClipRect = *FClippingRect;
  } else {
    R.ClipRect = TFRect{0, 0, 0, 0, 0, 0};
  }
  return R;
}

// Modes 2 and 3 are handled alike, and a mode other than 1 to 3 removes the clipping. GetClipping
// reports a held rectangle as mode 1, however it was set.
void TkvCADImage::SetClipping(const TkvClipping& AValue) {
  switch (AValue.ClipMode) {
  case 1:
    SetClippingRect(&AValue.ClipRect);
    break;
  case 2:
  case 3:
    SetClippingRectExt(AValue.ClipRect);
    break;
  default:
    SetClippingRect(nullptr);
  }
}

TFPoint TkvCADImage::GetScale() const {
  return GetMatrixScale(FDraw.Matrix, 1e-100);
}

TFMatrix TkvCADImage::GetRotMatrix() const {
  return FCurrentLayout ? FCurrentLayout->RotMatrix() : IdentityMatrix;
}

void TkvCADImage::SetSelectionMatrix(std::unique_ptr<TkvSelectionMatrix> AValue) {
  FSelectionMatrix = std::move(AValue);
}

// ---- external files ----

namespace {

// Collects file names from a document and, unless efNoIterateChildren is set, from the documents
// it refers to, depth first. Names are gathered in one list shared by the whole recursion.
struct TExternalFilesWalk {
  TkvExternalFilesModes Mode;
  TkvStringList Names;
  std::vector<const TkvDXFConverter*> Path; // documents on the recursion path

  void Add(const std::string& AName) {
    if (!AName.empty()) Names.Add(AName);
  }

  void Walk(TkvDXFConverter* C) {
    // Stops only at a document still being walked: with A referring to B and B to A, the second A
    // is skipped. One reached by two separate branches is walked twice, and the list's dupIgnore
    // setting takes care of the repeated names.
    if (!C || std::find(Path.begin(), Path.end(), C) != Path.end()) return;
    Path.push_back(C);
    if (TkvDXFGroup* Blocks = C->GetSection(csBlocks))
      for (int32_t I = 0; I < Blocks->GetCount(); ++I) {
        auto* B = dynamic_cast<TkvDXFBlock*>(Blocks->GetEntity(I));
        TkvDXFXrefBase* X = B ? B->GetXref() : nullptr;
        if (!X) continue;
        auto* Picture = dynamic_cast<TkvCADImage*>(X->GetCADImage());
        if (Mode.Contains(efAddXRef)) {
          if (!Mode.Contains(efConvertXrefInFullPath)) {
            std::string P = X->GetPath();
            // The reference's own path comes first, the path stored in its block second. In
            // full-path mode the loaded picture's file name is used instead, and a reference
            // without such a picture adds nothing.
            Add(P.empty() ? B->GetXrefPath() : P);
          } else if (Picture) {
            Add(Picture->GetFileName());
          }
        }
        if (Picture && !Mode.Contains(efNoIterateChildren)) Walk(Picture->GetConverter());
      }
    if (Mode.Contains(efAddImageDef))
      if (TkvDXFGroup* Defs = C->GetSection(csImageDefs))
        for (int32_t I = 0; I < Defs->GetCount(); ++I)
          if (auto* D = dynamic_cast<TkvDXFImageDef*>(Defs->GetEntity(I))) Add(D->GetFileName());
    Path.pop_back();
  }
};

// True when a block of the document holds a reference that owns APicture.
bool XRefHoldsPicture(TkvDXFConverter* C, const TGraphic* APicture) {
  if (TkvDXFGroup* Blocks = C ? C->GetSection(csBlocks) : nullptr)
    for (int32_t I = 0; I < Blocks->GetCount(); ++I)
      if (auto* B = dynamic_cast<TkvDXFBlock*>(Blocks->GetEntity(I)))
        if (B->GetXref() && B->GetXref()->GetCADImage() == APicture) return true;
  return false;
}

} // namespace

bool TkvCADImage::GetExternalFiles(TkvStringList* AList, TkvExternalFilesModes AMode) {
  TExternalFilesWalk W{AMode, {}, {}};
  // File names that differ only in case count as one, so "Plan.dwg" and "PLAN.DWG" give a single
  // entry.
  W.Names.SetCaseSensitive(false);
  W.Names.SetDuplicates(dupIgnore);
  W.Names.SetSorted(true);
  W.Walk(FConverter);
  // Names are appended to what AList already holds. It may be null for a caller who only wants to
  // know whether there are external files.
  if (AList)
    for (int32_t I = 0; I < W.Names.Count(); ++I)
      AList->Add(W.Names[I]);
  return W.Names.Count() > 0;
}

void TkvCADImage::AddScaledDXF(std::unique_ptr<TGraphic> ACADFile, const std::string& AName,
                               const TFPoint& APos, const TFPoint& AScale, float ARotation) {
  if (auto* P = dynamic_cast<TkvCADImage*>(ACADFile.get())) {
    // The new picture takes this one's visibility flags before it joins the document, as the
    // setters here pass a change on only to references already present.
    P->SetTextVisible(FTextVisible);
    P->SetDimensionsVisible(FDimensionsVisible);
  }
  FConverter->AddXRef(ACADFile.get(), AName, APos, AScale, ARotation, nullptr);
  // AddXRef gets a bare pointer, so ownership is settled afterwards. If a block's reference now
  // holds the picture, the unique_ptr lets go of it, as otherwise it would be destroyed while
  // still in use; if none does, it is freed on return.
  if (XRefHoldsPicture(FConverter, ACADFile.get())) (void)ACADFile.release();
  GetExtents();
}

TkvDXFEntity* TkvCADImage::AddScaledDXFEx(std::unique_ptr<TGraphic> ACADFile,
                                          const std::string& AName, const TFPoint& APos,
                                          const TFPoint& AScale, float ARotation,
                                          bool AddXrefLayers) {
  if (auto* P = dynamic_cast<TkvCADImage*>(ACADFile.get())) {
    P->SetTextVisible(FTextVisible);
    P->SetDimensionsVisible(FDimensionsVisible);
  }
  // Unlike AddScaledDXF, passes the current layout along and hands back the entity AddXRefEx made.
  // Ownership of the picture is settled in the same way.
  TkvDXFEntity* Ins = FConverter->AddXRefEx(ACADFile.get(), AName, APos, AScale, ARotation,
                                            FCurrentLayout, AddXrefLayers);
  if (XRefHoldsPicture(FConverter, ACADFile.get())) (void)ACADFile.release();
  GetExtents();
  return Ins;
}
