/*
 * Presents one raster picture through a common interface, passing sizing, drawing and streaming on
 * to it. FSource is null or points at a TBitmap or TkvBitmap, either the caller's own or the one
 * FOwned holds. Where an operation needs the other class, an Ensure method builds it from the
 * current picture and TakeOwned makes it the new source. From then on a borrowed bitmap no longer
 * receives changes made through the adapter.
 */
#include "fonts/kvBitmapAdapter.h"

#include "fonts/MVFont.h"
#include "fonts/kvBitmap.h"
#include "platform/DC.h"
#include "platform/Metafile.h"

const TGraphicClassInfo TkvBMAdapter::ClassInfo{
    "TkvBMAdapter", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TkvBMAdapter>(); }};

TkvBMAdapter::TkvBMAdapter() : FBitmap(std::make_unique<TBitmap>()) {}

TkvBMAdapter::~TkvBMAdapter() = default;

void TkvBMAdapter::TakeOwned(std::unique_ptr<TGraphic> AGraphic) {
  // The pointer is read before the move empties AGraphic. The move destroys any picture owned
  // before, so callers must have finished reading it.
  FSource = AGraphic.get();
  FOwned = std::move(AGraphic);
}

TGraphic& TkvBMAdapter::GetSource() {
  if (!FSource) TakeOwned(std::make_unique<TkvBitmap>());
  return *FSource;
}

TBitmap& TkvBMAdapter::EnsurePlatformBitmap() {
  if (auto* B = dynamic_cast<TBitmap*>(FSource)) return *B;
  auto Bitmap = std::make_unique<TBitmap>();
  // The old picture is read while it still exists; if this throws, the adapter keeps its previous
  // source.
  if (FSource) Bitmap->Assign(*FSource);
  TBitmap& Result = *Bitmap;
  TakeOwned(std::move(Bitmap));
  return Result;
}

TkvBitmap& TkvBMAdapter::EnsureKvBitmap() {
  if (auto* K = dynamic_cast<TkvBitmap*>(FSource)) return *K;
  auto Bitmap = std::make_unique<TkvBitmap>();
  if (FSource) Bitmap->Assign(*FSource);
  TkvBitmap& Result = *Bitmap;
  TakeOwned(std::move(Bitmap));
  return Result;
}

void TkvBMAdapter::Assign(const TGraphic& Source) {
  if (&Source == this || &Source == FSource) return;
  if (dynamic_cast<const TkvBitmap*>(&Source) || dynamic_cast<const TBitmap*>(&Source)) {
    // The adapter presents the caller's bitmap itself, writes included.
    FSource = const_cast<TGraphic*>(&Source);
    // Source cannot be the owned picture, because the first test returned for FSource, so this
    // never destroys the new source.
    FOwned.reset();
    Changed();
    return;
  }
  if (dynamic_cast<const TkvBMAdapter*>(&Source)) {
    TGraphic::Assign(Source);
    return;
  }
  TBitmap& Target = EnsurePlatformBitmap();
  if (auto* M = dynamic_cast<const TMetafile*>(&Source)) {
    // A metafile is drawn over the bitmap, which keeps a size it has.
    AssignGraphicToBitmap(const_cast<TMetafile&>(*M), Target);
    Changed();
    return;
  }
  try {
    Target.Assign(Source);
  } catch (const std::exception&) {
    // The picture comes at its own size and in full colour, not stretched over the previous
    // picture and mapped to its colour table.
    Target.Reset(pf24bit, 0, 0);
    AssignGraphicToBitmap(const_cast<TGraphic&>(Source), Target);
  }
  Changed();
}

void TkvBMAdapter::AssignTo(TGraphic& Dest) const {
  if (!FSource) {
    TGraphic::AssignTo(Dest);
    return;
  }
  Dest.Assign(*FSource);
}

void TkvBMAdapter::Draw(TDC& DC, const TRect& Rect) {
  if (FSource) FSource->Draw(DC, Rect);
}

bool TkvBMAdapter::GetEmpty() const {
  return !FSource || FSource->GetEmpty();
}
int32_t TkvBMAdapter::GetWidth() const {
  return FSource ? FSource->GetWidth() : 0;
}
int32_t TkvBMAdapter::GetHeight() const {
  return FSource ? FSource->GetHeight() : 0;
}
void TkvBMAdapter::SetWidth(int32_t Value) {
  GetSource().SetWidth(Value);
}
void TkvBMAdapter::SetHeight(int32_t Value) {
  GetSource().SetHeight(Value);
}
void TkvBMAdapter::LoadFromStream(TStream& Stream) {
  GetSource().LoadFromStream(Stream);
}
void TkvBMAdapter::SaveToStream(TStream& Stream) {
  GetSource().SaveToStream(Stream);
}

void TkvBMAdapter::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  // TkvBitmap's clipboard methods do nothing, so both directions need a TBitmap; even saving can
  // therefore change the source's class.
  EnsurePlatformBitmap().LoadFromClipboardFormat(AFormat, AData);
}

void TkvBMAdapter::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  EnsurePlatformBitmap().SaveToClipboardFormat(AFormat, AData);
}

TBitmap& TkvBMAdapter::GetBitmap() {
  // Fills a separate member, so the source keeps its class and raster operation. Each call refills
  // the same object, including for callers still holding the reference.
  FBitmap->Assign(GetSource());
  return *FBitmap;
}

TDC& TkvBMAdapter::GetCanvas() {
  return EnsurePlatformBitmap().GetCanvas();
}

THandleType TkvBMAdapter::GetHandleType() {
  if (auto* B = dynamic_cast<TBitmap*>(FSource)) return B->GetHandleType();
  return bmDIB;
}

void TkvBMAdapter::SetHandleType(THandleType Value) {
  if (auto* B = dynamic_cast<TBitmap*>(FSource)) B->SetHandleType(Value);
}

TPixelFormat TkvBMAdapter::GetPixelFormat() {
  if (auto* B = dynamic_cast<TBitmap*>(FSource)) return B->GetPixelFormat();
  if (auto* K = dynamic_cast<TkvBitmap*>(FSource)) return K->GetPixelFormat();
  return pfCustom;
}

void TkvBMAdapter::SetPixelFormat(TPixelFormat Value) {
  if (Value == GetPixelFormat()) return;
  auto* K = dynamic_cast<TkvBitmap*>(&GetSource());
  // An empty engine bitmap takes the format directly. One with pixels would lose them in
  // SetPixelFormat, so it becomes a TBitmap first.
  if (K && K->GetEmpty()) {
    K->SetPixelFormat(Value);
    return;
  }
  EnsurePlatformBitmap().SetPixelFormat(Value);
}

uint32_t TkvBMAdapter::GetROP() {
  if (auto* K = dynamic_cast<TkvBitmap*>(FSource)) return K->GetROPCode();
  return SRCCOPY;
}

void TkvBMAdapter::SetROP(uint32_t Value) {
  // GetROP reports SRCCOPY for a TBitmap, so setting 0x008800C6 on one switches to a TkvBitmap
  // carrying that code; setting SRCCOPY afterwards switches back to a TBitmap.
  if (Value == GetROP()) return;
  if (Value == SRCCOPY)
    EnsurePlatformBitmap();
  else
    EnsureKvBitmap().SetROPCode(Value);
}

uint8_t* TkvBMAdapter::GetScanLine(int32_t ARow) {
  if (auto* B = dynamic_cast<TBitmap*>(FSource))
    return ARow >= 0 && ARow < B->GetHeight() ? B->GetScanLine(ARow) : nullptr;
  if (auto* K = dynamic_cast<TkvBitmap*>(FSource)) return K->GetScanLine(ARow);
  return nullptr;
}

int32_t TkvBMAdapter::GetColorTable(std::span<TRGBQuad> AColors) {
  if (auto* K = dynamic_cast<TkvBitmap*>(FSource)) return K->GetColors(AColors);
  if (auto* B = dynamic_cast<TBitmap*>(FSource)) {
    const std::vector<TRGBQuad>& Table = B->GetColorTable();
    const size_t N = std::min(Table.size(), AColors.size());
    std::copy_n(Table.begin(), N, AColors.begin());
    // This can exceed the number copied: a table of 256 and a span of 16 copy 16 entries and
    // answer 256.
    return int32_t(Table.size());
  }
  return 0;
}

void TkvBMAdapter::Rotate(int32_t AAngle) {
  // A TBitmap source is converted even for an angle of 0, which then leaves the pixels as they
  // are.
  EnsureKvBitmap().Rotate(AAngle);
}
