/*
 * Makes HPGL/2 plots available as pictures: it registers the image class for its file extensions
 * and a clipboard format, loads a plot and keeps its size in hundredths of a millimetre.
 * LoadFromStream unpacks gzip data if need be and hands the bytes to ReadDocument, which runs the
 * reader against the converter and takes over the page size and any read error. The millimetre
 * size depends on the extents, FPage and FUsePSInstr, so a change to these has to be followed by
 * UpdateMillimetres. The two coordinate conversions rest on that size and on the box of the
 * current layout.
 */
#include "readers/plot/hpgl/HPGLImage.h"

#include <cmath>
#include <exception>
#include <memory>

#include "foundation/kvZip.h"
#include "model/DXFLayout.h"
#include "model/ExtensionRegistry.h"
#include "model/PlotSettings.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/ReadPlace.h"
#include "platform/Streams.h"
#include "readers/plot/hpgl/HPGLReader.h"

KV_CADIMAGE_CLASS_IMPL(TkvHPGLImage, TkvVectorImage)
KV_OBJECT_CLASS_IMPL_FACTORY(TkvHPGLConverter, TkvDXFConverter, []() -> TkvObject* {
  return TkvDXFConverter::NewOf<TkvHPGLConverter>();
})

namespace {

constexpr const char* cExtensions[] = {"pcl",   "plt", "hgl", "hg",  "hpg", "plo",
                                       "hp",    "hpp", "hp1", "hp2", "hp3", "hpgl",
                                       "hpgl2", "gl",  "gl2", "prn", "spl", "rtl"};

int32_t RoundedHundredths(double AMillimetres) {
  const double V = std::nearbyint(AMillimetres * 100);
  // The negated test also catches NaN, which must not reach the conversion to int32_t. In the
  // normal range 210.004 gives 21000.
  if (!(std::fabs(V) < 2147483647.0)) return V < 0 ? -2147483647 : 2147483647;
  return int32_t(std::fabs(V));
}

} // namespace

// ---- registration ----

uint16_t HPGLClipboardFormat() {
  // The static local registers the format on the first call; later calls return the same number.
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor HPGL Image");
  return Format;
}

void HPGLImageInitialization() {
  const uint16_t Format = HPGLClipboardFormat();
  TPicture::RegisterClipboardFormat(Format, &TkvHPGLImage::ClassInfo);
  for (const char* Ext : cExtensions)
    TPicture::RegisterFileFormat(Ext, "HPGL/2 image", &TkvHPGLImage::ClassInfo);
  for (const char* Ext : cExtensions)
    RegisterXRefFormat(Ext, &TkvHPGLImage::ImageClassInfo);
}

void HPGLImageFinalization() {
  // The extension registry keeps its entries: external references may still name them.
  TPicture::UnregisterGraphicClass(&TkvHPGLImage::ClassInfo);
}

// ---- document ----

void TkvHPGLConverter::DoInitialize() {
  TkvDXFConverter::DoInitialize();
  SetUseSHXFonts(false);
  InitializeSectionsBegin();
  for (int32_t I = 0; I < TkvHPGLReader::cLineTypeCount; ++I)
    AddLineType(TkvHPGLReader::LineTypeName(I), false, TkvHPGLReader::LineTypePattern(I));
  // A text through the load sequence makes the standard style that labels use.
  {
    // The probe itself is not kept; only the style it brings into the document matters.
    auto Probe = MakeEntity<TkvDXFText>();
    Loads(Probe.get());
  }
  if (auto* Style = dynamic_cast<TkvDXFStyle*>(StyleByName("STANDARD"))) {
    Style->SetFontName("Courier New");
    Style->SetPrimaryFont("cour.ttf");
  }
}

void TkvHPGLConverter::StopLoading() {
  if (FHPGLReader) FHPGLReader->StopLoading();
}

// ---- picture ----

void TkvHPGLImage::Init() {
  TkvVectorImage::Init();
  GetConverter()->SetUseSHXFonts(false);
  // UpdateMillimetres compares FPage with these two numbers to tell whether the file set a page of
  // its own, so both places must change together.
  FPage = {8128, 10160, 0};
  SetCBFormat(HPGLClipboardFormat());
  FMMWidth = 21000;
  FMMHeight = 29200;
}

TkvDXFConverter* TkvHPGLImage::CreateConverter() {
  return TkvDXFConverter::CreateFromFile<TkvHPGLConverter>("");
}

void TkvHPGLImage::Assign(const TGraphic& Source) {
  TkvVectorImage::Assign(Source);
  if (auto* S = dynamic_cast<const TkvHPGLImage*>(&Source); S && S != this) {
    // The size is worked out again after the base class has copied the picture, because it depends
    // on both fields copied here.
    FUsePSInstr = S->FUsePSInstr;
    FPage = S->FPage;
    UpdateMillimetres();
  }
}

void TkvHPGLImage::SetUsePSInstruction(bool AValue) {
  if (FUsePSInstr == AValue) return;
  FUsePSInstr = AValue;
  UpdateMillimetres();
}

void TkvHPGLImage::SetExtents(const TFRect& ABox, bool AIs3D) {
  TkvVectorImage::SetExtents(ABox, AIs3D);
  UpdateMillimetres();
}

void TkvHPGLImage::UpdateMillimetres() {
  // The size comes from the extents first. With FUsePSInstr on, a page width or height that is
  // neither zero nor the default replaces it, each on its own.
  const TFRect& E = GetPureExtents();
  FMMWidth = RoundedHundredths(E.Right - E.Left);
  FMMHeight = RoundedHundredths(E.Top - E.Bottom);
  if (!FUsePSInstr) return;
  // After PS the page is in inches, after PJL (and by default) in plotter units.
  auto PageMM = [](double V) { return std::fabs(V) < 1000 ? V * 25.4 : V * 0.025; };
  // A page width of 8.5 counts as inches and gives 21590; 11000 counts as plotter units and gives
  // 27500.
  if (FPage.X != 0 && FPage.X != 8128) FMMWidth = RoundedHundredths(PageMM(FPage.X));
  if (FPage.Y != 0 && FPage.Y != 10160) FMMHeight = RoundedHundredths(PageMM(FPage.Y));
}

void TkvHPGLImage::ScaleLineWeight(double& AWidth) {
  CalcIterateScaleAngle(&FDraw);
  AWidth *= FDraw.YScale * FmmToPixelX;
}

TkvMeasurement TkvHPGLImage::Measurement() const {
  return {duMM, auNone};
}

void TkvHPGLImage::SetDefaultViewModePlotSettings() {
  SetShowPlotSetting(true);
  SetShowPlotForModel(true);
  SetShowPlotMargins(true);
}

TFRect TkvHPGLImage::LayoutBox() const {
  const TkvDXFLayout* L = GetCurrentLayout();
  return L ? L->GetBox() : TFRect{};
}

TFPoint TkvHPGLImage::ConvertHPGLStepsToMM(const TFPoint& P) const {
  // Measures from the lower left corner of the layout box. In a box from 0 to 200 with a
  // GetMMWidth of 21000, X 100 gives 105 mm. An empty box counts as 1 wide and high, which avoids
  // dividing by zero.
  const TFRect B = LayoutBox();
  double W = B.Right - B.Left, H = B.Top - B.Bottom;
  if (W == 0) W = 1;
  if (H == 0) H = 1;
  return {GetMMWidth() / 100.0 * (P.X - B.Left) / W, GetMMHeight() / 100.0 * (P.Y - B.Bottom) / H,
          0};
}

TFPoint TkvHPGLImage::ConvertMMToHPGLSteps(const TFPoint& P) const {
  const TFRect B = LayoutBox();
  double W = B.Right - B.Left, H = B.Top - B.Bottom;
  if (W == 0) W = 1;
  if (H == 0) H = 1;
  // The inverse divides by the millimetre size, so a zero there is replaced by 1 as well.
  const double MW = GetMMWidth() == 0 ? 1 : GetMMWidth();
  const double MH = GetMMHeight() == 0 ? 1 : GetMMHeight();
  return {B.Left + W * P.X * 100 / MW, B.Bottom + H * P.Y * 100 / MH, 0};
}

void TkvHPGLImage::LoadFromStream(TStream& S) {
  TkvVectorImage::LoadFromStream(S);
  // The slot must be read before TScope puts this image into it. A different image found there is
  // stopped, and gets a copy of the result once the document is read.
  TkvCADImage* Other = TLoadingPictureSlot::Get();
  const bool StopOther = Other && Other != this;
  if (StopOther) Other->StopLoading();
  TLoadingPictureSlot::TScope Loading(this);
  TkvDXFConverter* C = GetConverter();
  C->SetLoading(true);
  // Clears the loading flag on leaving the method, also when reading throws.
  struct TLoadingEnd {
    TkvDXFConverter* C;
    ~TLoadingEnd() { C->SetLoading(false); }
  } LoadingEnd{C};
  TStream* Input = &S;
  std::unique_ptr<TMemoryStream> Inflated;
  const int64_t Start = S.GetPosition();
  // At least two bytes must remain, the length of the gzip signature. If unpacking fails, the
  // original stream is read instead.
  if (S.GetSize() - Start >= 2 && IsGzipStream(S)) {
    Inflated = std::make_unique<TMemoryStream>();
    std::string Name;
    if (GunzipStream(S, *Inflated, Name)) {
      Inflated->SetPosition(0);
      Input = Inflated.get();
    } else {
      Inflated.reset();
    }
  }
  // The gzip check and a failed unpacking may have moved the position, so reading goes back to
  // where the caller left it.
  if (Input == &S) S.SetPosition(Start);
  ReadDocument(*Input, ReadSourceName(S));
  if (StopOther) Other->Assign(*this);
  RotateImagesToView();
  InitPlotSettings(false);
}

void TkvHPGLImage::ReadDocument(TStream& S, const std::string& ASourceName) {
  TkvDXFConverter* C = GetConverter();
  {
    // The inner block ends the reader's life before the converter's source is cleared.
    TkvHPGLReader Reader(C, &S);
    Reader.SetUsePSInstr(FUsePSInstr);
    Reader.SetOnProgress([this](int32_t AStage, int64_t APos, int64_t ATotal) {
      // Whole percents of the bytes read, as the platform's MulDiv rounds them.
      const int64_t P = ATotal > 0 ? (APos * 100 + ATotal / 2) / ATotal : 0;
      DoProgress(TProgressStage(AStage), int32_t(P), 100);
    });
    Reader.ReadFile();
    // The page must be in place before the extents are set, because SetExtents calls
    // UpdateMillimetres, which reads it.
    FPage = Reader.GetPage();
    FLoadError.clear();
    if (!Reader.GetDroppedCommand().empty())
      FLoadError = "HPGL/2 read error: a parameter of " + Reader.GetDroppedCommand() +
                   LinePlace(ASourceName, Reader.GetDroppedPlace()) +
                   " is not a number; the command is left out";
  }
  C->SetSource(nullptr);
  ApplyViewTwist(C);
  // Skipped when another image has taken the loading slot in the meantime.
  if (TLoadingPictureSlot::Get() == this) GetExtents();
  for (int32_t I = 0; I < C->GetLayoutsCount(); ++I) {
    TkvDXFLayout* L = C->GetLayout(I);
    TkvDXFPlotSettings* PS = L ? L->GetPlotSettings() : nullptr;
    // A layout without plot settings is passed over; the others get their box as the plot window.
    if (!PS) continue;
    const TFRect B = L->GetBox();
    TkvPlotSettingsData* D = PS->GetPData();
    D->PlotWindowAreaMin = {B.Left, B.Bottom};
    D->PlotWindowAreaMax = {B.Right, B.Top};
    D->PaperImageOrigin = {std::fabs(B.Left), std::fabs(B.Bottom)};
  }
}
