/*
 * Makes DWG files loadable as pictures and as external references, and runs the load.
 * LoadFromStream finds the version, picks a reader for it, lets it fill the converter and then
 * finishes the drawing with sorting, viewports and extents. A load may instead leave only a
 * preview bitmap in the converter; drawing, size and emptiness then answer from that bitmap.
 * Failures during the load are held back until the finishing steps have run.
 */
#include "readers/cad/dwg/DWGImage.h"

#include <exception>
#include <string>

#include "foundation/kvConsts.h"
#include "model/ExtensionRegistry.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/SettingScope.h"
#include "platform/Streams.h"
#include "readers/cad/common/LoadNotices.h"
#include "readers/cad/dwg/DWG12Reader.h"
#include "readers/cad/dwg/DWGConverter.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGReader.h"

KV_CADIMAGE_CLASS_IMPL(TkvDWGImage, TkvImageWithHandles)

uint16_t DWGClipboardFormat() {
  // Registered at the first call and kept for later ones, so the registration and the converter
  // use the same number.
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor DWG Image");
  return Format;
}

void DWGImageInitialization() {
  TPicture::RegisterClipboardFormat(DWGClipboardFormat(), &TkvDWGImage::ClassInfo);
  TPicture::RegisterFileFormat("dwg", "AutoCAD DWG", &TkvDWGImage::ClassInfo);
  TPicture::RegisterFileFormat("dwt", "AutoCAD DWT", &TkvDWGImage::ClassInfo);
  TPicture::RegisterFileFormat("gp2", "AutoCAD DWG", &TkvDWGImage::ClassInfo);
  // The same three extensions are registered again for external references, which have a registry
  // of their own.
  for (const char* Ext : {"dwg", "dwt", "gp2"})
    RegisterXRefFormat(Ext, &TkvDWGImage::ImageClassInfo);
}

void DWGImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvDWGImage::ClassInfo);
  UnregisterXRefFormat(&TkvDWGImage::ImageClassInfo);
}

TkvDXFConverter* TkvDWGImage::CreateConverter() {
  SetCBFormat(DWGClipboardFormat());
  TkvConverterParams P;
  GetConverterParams(P);
  return TkvDXFConverter::NewOf<TkvDWGConverter>(P);
}

// Null also when the converter is of another class, so callers need just the one test.
TBitmap* TkvDWGImage::GetPreview() const {
  auto* C = dynamic_cast<TkvDWGConverter*>(GetConverter());
  return C ? C->GetPreview() : nullptr;
}

// Relies on the versions being ordered: R12 has its own reader, anything before it another, and
// everything later goes to the general one.
std::unique_ptr<TdwgReader> TkvDWGImage::CreateReader(TkvDWGVersion AVersion, TStream& AStream) {
  if (AVersion == acR12) return std::make_unique<Tdwg12Reader>(GetConverter(), AStream);
  if (AVersion < acR12) return std::make_unique<Tdwg11Reader>(GetConverter(), AStream);
  return std::make_unique<TdwgReader>(GetConverter(), AStream);
}

void TkvDWGImage::LoadFromStream(TStream& AStream) {
  TkvCADImage::LoadFromStream(AStream);
  TLoadingPictureSlot::TScope Loading(this);
  TkvDXFConverter* C = GetConverter();
  // The layout shown before belongs to the drawing that the read replaces.
  SetCurrentLayout(nullptr);
  auto* D = dynamic_cast<TkvDWGConverter*>(C);
  if (D) {
    // A stop or a preview left by the previous load would otherwise carry over into this one.
    D->SetStopped(false);
    D->SetPreview(nullptr);
  }
  const int64_t Start = AStream.GetPosition();
  // Nothing is left to read, so the load ends without a reader and without an error.
  if (AStream.GetSize() <= Start) {
    GetExtents();
    return;
  }
  // The version, and enough of the file to say what it is when it is no DWG file.
  char Text[512] = {};
  const int64_t Got = AStream.Read(Text, sizeof(Text));
  // Steps back over what was just read, so that the reader starts at the same position.
  AStream.Seek(-Got, TSeekOrigin::soCurrent);
  TkvDWGVersion Version = acR2000;
  C->CheckFileVersion(std::string(Text, size_t(std::max<int64_t>(Got, 0))), Version);
  C->ResetHeadVarStruct();
  // Set after the reset, which would otherwise wipe it.
  C->GetPHeadVarStruct()->Version = Version;
  std::unique_ptr<TdwgReader> R = CreateReader(Version, AStream);
  R->SetVersion(Version);
  R->SetOnProgress([this](TProgressStage AStage, int32_t ADone, int32_t ACount) {
    DoProgress(AStage, ADone, ACount);
  });
  std::exception_ptr Failure;
  // Runs a step and keeps only the first exception, so later steps still run and the cause
  // reported is the original one.
  auto Guarded = [&Failure](auto&& AStep) {
    try {
      AStep();
    } catch (...) {
      if (!Failure) Failure = std::current_exception();
    }
  };
  StartHatchLimitCount(C);
  C->SetLoading(true);
  Guarded([&] { R->ReadFile(); });
  SetMillimetres(R->GetUnits() != 0);
  // Ends the loading state even when the read failed.
  Guarded([&] { C->SetLoading(false); });
  // Asked only after the read, which may have produced the preview; sorting, viewports and extents
  // are then skipped.
  const bool Preview = GetPreview() != nullptr;
  if (!Preview) {
    Guarded([&] { C->SortEntities(); });
    Guarded([&] { R->NumberViewports(); });
  }
  Guarded([&] { ApplyViewTwist(C); });
  // Releases the objects put aside while reading, such as hatches replaced by their solid copies.
  Guarded([&] { C->FreeDeferred(); });
  if (!Preview) Guarded([&] { Failure ? GetExtents() : GetExtentsAfterRead(); });
  AddHatchLimitWarning(*this);
  if (Failure) std::rethrow_exception(Failure);
  // Pages that could not be read leave their data out, though every object read may be whole.
  if (std::string Lost = R->LostPagesText(); !Lost.empty() && !R->HasObjectError()) {
    if (Lost[0] == 't') Lost[0] = 'T';
    const TdwgLostPages& L = R->GetLostPages();
    AddLoadWarning(Lost + (L.PastEnd + L.Damaged == 1 ? "; what it holds is not shown"
                                                      : "; what they hold is not shown"));
  }
  // Comes last, so the drawing is already complete with what could be read when this raises.
  R->RaiseObjectError();
}

void TkvDWGImage::LoadPreviewFromFile(const std::string& AFileName) {
  // The setting holds for this load only.
  TSettingScope<bool> PreviewOnly(LoadPreviewOnly, true);
  LoadFromFile(AFileName);
}

void TkvDWGImage::Assign(const TGraphic& Source) {
  const auto* S = dynamic_cast<const TkvDWGImage*>(&Source);
  TBitmap* Preview = S ? S->GetPreview() : nullptr;
  auto* C = dynamic_cast<TkvDWGConverter*>(GetConverter());
  // Only a source with a preview is copied here, as a bitmap of its own; self-assignment and full
  // drawings go to the inherited method.
  if (!Preview || !C || S == this) return TkvImageWithHandles::Assign(Source);
  auto B = std::make_unique<TBitmap>();
  B->Assign(*Preview);
  C->SetPreview(std::move(B));
  Changed();
}

void TkvDWGImage::Draw(TDC& DC, const TRect& Rect) {
  if (TBitmap* P = GetPreview()) return P->Draw(DC, Rect);
  TkvImageWithHandles::Draw(DC, Rect);
}

int32_t TkvDWGImage::GetWidth() const {
  if (TBitmap* P = GetPreview()) return P->GetWidth();
  return TkvImageWithHandles::GetWidth();
}

int32_t TkvDWGImage::GetHeight() const {
  if (TBitmap* P = GetPreview()) return P->GetHeight();
  return TkvImageWithHandles::GetHeight();
}

// A preview counts as content even though no drawing was loaded.
bool TkvDWGImage::GetEmpty() const {
  if (GetPreview()) return false;
  return TkvImageWithHandles::GetEmpty();
}
