// Loading, progress, saving and metafile export of the drawing picture.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fonts/SHXFontList.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFLayout.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/Metafile.h"
#include "platform/Paths.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "render/CADImage.h"

namespace {

// A x B / C rounded, 0 when C is 0, within 0 .. 100 (a percentage).
uint8_t Percent(int64_t A, int64_t B, int64_t C) {
  // Checked first, so that a document with a zero count reports no progress instead of dividing by
  // zero.
  if (C == 0) return 0;
  // The product is formed in doubles, so large 64-bit counts can't overflow it. Halves round to
  // the even neighbour: 1 of 8 gives 12.5 and is shown as 12.
  const double V = std::nearbyint(double(A) * double(B) / double(C));
  return uint8_t(std::clamp(V, 0.0, 100.0));
}

// NaN and the infinities give 0. Finite values are clamped before the cast, because converting a
// double outside the integer range is undefined.
int32_t RoundFinite(double V) {
  if (!std::isfinite(V)) return 0;
  return int32_t(std::nearbyint(std::clamp(V, -2147483647.0, 2147483647.0)));
}

// The metafile and its recording context for a draw of W x H screen pixels.
struct TRecording {
  std::unique_ptr<TMetafile> Metafile = std::make_unique<TMetafile>();
  // Declared after Metafile so that it is destroyed first: the context records into the metafile
  // and must not outlive it.
  std::unique_ptr<TDC> Canvas;
  TRecording(int32_t AMMWidth, int32_t AMMHeight, int32_t W, int32_t H,
             const TDeviceMetrics& Screen) {
    Metafile->SetMMWidth(std::max(1, AMMWidth));
    Metafile->SetMMHeight(std::max(1, AMMHeight));
    Canvas = std::make_unique<TDC>(*Metafile, std::max(1, W), std::max(1, H), Screen);
  }
  // Ends the recording and drops the context before the metafile is handed over. Both members are
  // null afterwards, so call it once.
  std::unique_ptr<TMetafile> Finish() {
    Canvas->FinishRecording();
    Canvas.reset();
    return std::move(Metafile);
  }
};

} // namespace

// ---- document events ----

void TkvCADImage::BindReadEvents() {
  // Remembers which document carries the handlers, so that ReleaseConverter clears them on that
  // one alone. FConverter must be set before this call.
  FEventsBound = FConverter;
  FConverter->BeforeRead() = [this](void*) { ReportLoad(psStarting); };
  FConverter->OnRead() = [this](void*) { ReportLoad(psRunning); };
  FConverter->AfterRead() = [this](void*) {
    if (!GetOnProgress()) return;
    ReportLoad(psEnding);
    // Set after the ending report, which therefore still carries the previous text; later reports
    // carry this one.
    FMsg = "Loading entities...";
  };
}

void TkvCADImage::ReportLoad(TProgressStage AStage) {
  if (!GetOnProgress() || !FConverter) return;
  Progress(this, AStage, Percent(FConverter->Pos(), 100, FConverter->Count()), false, TRect{},
           FMsg);
}

// May be called again without harm, since the pointer is cleared after the reference is given up.
void TkvCADImage::ReleaseConverter() {
  if (!FConverter) return;
  if (FConverter == FEventsBound) {
    // Copies may keep the document: its events must not come back to this picture.
    FConverter->BeforeRead() = nullptr;
    FConverter->OnRead() = nullptr;
    FConverter->AfterRead() = nullptr;
    FEventsBound = nullptr;
  }
  FConverter->Release();
  FConverter = nullptr;
}

// ---- loading ----

void TkvCADImage::LoadFromFile(const std::string& FileName) {
  TCurrentFolderScope Folder;
  TFileStream Stream(FileName, TFileMode::fmOpenRead);
  // The stream is opened and the name expanded before the current folder changes; a relative name
  // would otherwise resolve against the new folder.
  const std::string Dir = ExtractFileDir(ExpandFileName(FileName));
  SetCurrentFolder(Dir);
  FFileName = FileName;
  FConverter->SetFileName(ExtractFileName(FileName));
  if (TkvSHXFontList* Fonts = FConverter->GetSHXFonts()) {
    auto& Path = Fonts->SearchPath();
    // The drawing's own folder goes ahead of the entries already in the font path.
    Path.insert(Path.begin(), Dir);
  }
  try {
    LoadFromStream(Stream);
  } catch (...) {
    SetOwnSource(false);
    throw;
  }
}

void TkvCADImage::DoProgress(TProgressStage AStage, int32_t ADone, int32_t ATotal) {
  Progress(this, AStage, Percent(ADone, 100, ATotal), false, TRect{}, "");
}

void TkvCADImage::Progress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone,
                           bool RedrawNow, const TRect& R, const std::string& Msg) {
  // Ticks are cut to steps of 256: 1000 and 1020 both become 768, so the second running report is
  // dropped, while 1024 starts a new step. Starting and ending reports skip this test.
  const uint32_t T = GetTickCount() & ~uint32_t(0xFF);
  if (!FIsProcessMessages) return;
  if (Stage == psRunning && T == FLast) return;
  // Stored before messages are pumped, so a running report raised from inside the pump in the same
  // step returns early.
  FLast = T;
  ProcessMessages();
  TGraphic::Progress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

bool TkvCADImage::DropDegenerateActiveVPort() {
  return FConverter && FConverter->DropDegenerateActiveVPort(AbsHeight());
}

// ---- metafiles ----

std::unique_ptr<TMetafile> TkvCADImage::ExportToMetafile(int32_t AWidth, int32_t AHeight) {
  const TDeviceMetrics Screen = GetScreenMetrics();
  const double MX = Screen.MmPerPixelX(), MY = Screen.MmPerPixelY();
  AWidth = std::max(AWidth, 1);
  AHeight = std::max(AHeight, 1);
  const double Ratio = double(AWidth) / AHeight;
  // Sizes are in hundredths of a millimetre and the limit stands for 32765 pixels on the finer
  // axis. At 0.25 mm per pixel it is 819125; a request of 1638250 x 819125 then becomes 819125 x
  // 409562.
  const int32_t Limit = RoundFinite(std::min(MX, MY) * 3276500);
  if (AWidth > Limit || AHeight > Limit) {
    if (Ratio <= 1) {
      AHeight = Limit;
      AWidth = std::max(1, RoundFinite(Ratio * Limit));
    } else {
      AWidth = Limit;
      AHeight = std::max(1, RoundFinite(Limit / Ratio));
    }
  }
  const TRect R{0, 0, RoundFinite(AWidth / (MX * 100)), RoundFinite(AHeight / (MY * 100))};
  TRecording Rec(AWidth, AHeight, R.Right, R.Bottom, Screen);
  const bool Converting = FConverting;
  FConverting = true;
  try {
    Draw(*Rec.Canvas, R);
  } catch (...) {
    FConverting = Converting;
    throw;
  }
  FConverting = false;
  return Rec.Finish();
}

std::unique_ptr<TMetafile> TkvCADImage::ExportToMetafile(int32_t MaxDim) {
  MaxDim = std::clamp(MaxDim, 1, 3276700);
  const int32_t W = GetWidth(), H = GetHeight();
  // The longer side gets MaxDim: a 400 x 200 picture with MaxDim 1000 gives 1000 x 500. A zero
  // height counts as square.
  const double Ratio = H != 0 ? double(W) / H : 1;
  if (Ratio <= 1) return ExportToMetafile(RoundFinite(Ratio * MaxDim), MaxDim);
  return ExportToMetafile(MaxDim, RoundFinite(MaxDim / Ratio));
}

double MetafileUnitSize(double AUnit) {
  if (!std::isfinite(AUnit) || AUnit <= 0) return 1;
  // The next power of ten strictly above the value: 0.03 gives 0.1, and 1 gives 10.
  return std::pow(10.0, std::floor(std::log10(AUnit)) + 1);
}

std::unique_ptr<TMetafile> TkvCADImage::ExportToMetafile(double& OffsetX, double& OffsetY,
                                                         double& UnitSize) {
  FExportToDXFMode = true;
  const TFRect B = IsBadFRect(FDrawingBox) ? FPureExtents : FDrawingBox;
  const bool Transparent = GetTransparent(), WithoutBorder = FIsWithoutBorder;
  const bool SHX = FConverter->GetUseSHXFonts();
  TkvDXFLayout* Layout = FCurrentLayout;
  const TFMatrix Rotation = Layout ? Layout->RotMatrix() : IdentityMatrix;
  // Runs on every way out, an exception from Draw included. The rotation goes back before
  // GetExtents is called.
  TScopeExit Restore([this, Transparent, WithoutBorder, SHX, Layout, Rotation] {
    SetTransparent(Transparent);
    SetIsWithoutBorder(WithoutBorder);
    FConverter->SetUseSHXFonts(SHX);
    if (Layout) Layout->SetRotMatrix(Rotation);
    GetExtents();
    FExportToDXFMode = false;
    FConverting = false;
  });
  SetTransparent(true);
  SetIsWithoutBorder(true);
  FConverter->SetUseSHXFonts(false);

  const double AW = AbsWidth(), AH = AbsHeight();
  const double Ratio = AH != 0 ? AW / AH : 1;
  // Rounding the unit up keeps the longer side within 32765 pixels. A side of 1000 needs at least
  // 0.0305 per pixel, so the unit is 0.1 and the side takes 10000 pixels.
  const double U = MetafileUnitSize((Ratio <= 1 ? AH : AW) / 32765);
  UnitSize = U;
  const double K = 1 / U;
  double W, H;
  if (Ratio <= 1) {
    H = AH * K;
    W = H * Ratio;
  } else {
    W = AW * K;
    H = Ratio != 0 ? W / Ratio : W;
  }
  // The corner of the box in metafile units: a left edge of 25 with a unit of 0.1 gives 250.
  // Multiplying by UnitSize leads back to the drawing, up to rounding.
  OffsetX = std::nearbyint(K * B.Left);
  OffsetY = std::nearbyint(K * B.Top);
  const TDeviceMetrics Screen = GetScreenMetrics();
  const TRect R{0, 0, RoundFinite(W), RoundFinite(H)};
  TRecording Rec(RoundFinite(R.Right * Screen.MmPerPixelX() * 100),
                 RoundFinite(R.Bottom * Screen.MmPerPixelY() * 100), R.Right, R.Bottom, Screen);
  FConverting = true;
  Draw(*Rec.Canvas, R);
  FConverting = false;
  return Rec.Finish();
}
