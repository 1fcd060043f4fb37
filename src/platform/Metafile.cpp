/*
 * Holds an enhanced metafile as one block of bytes and checks it before use. Streams and the
 * clipboard both lead to SetData, which walks the record chain through ValidateEmf, cuts off what
 * follows the end record and takes the size from the header's frame. Drawing and saving then work
 * from the stored bytes, while the size in 0.01 mm is kept beside them and can be changed without
 * touching them.
 */
#include "platform/Metafile.h"

#include "platform/MetafileRecords.h"
#include "platform/Picture.h"

#include <climits>
#include <cmath>
#include <mutex>

using namespace emf;

namespace {

constexpr int32_t PixelsPerInch = 96;
constexpr int32_t HundredthsPerInch = 2540;

// Rounds to the nearest integer, halves away from zero: 1 pixel is 2540 / 96 = 26.46, kept as 26,
// and 26 * 96 / 2540 = 0.98 gives 1 pixel again.
int32_t MulDivRound(int64_t V, int64_t Mul, int64_t Div) {
  return int32_t(std::llround(double(V) * double(Mul) / double(Div)));
}

} // namespace

bool IsEmfSignature(std::span<const uint8_t> Bytes) {
  return Bytes.size() >= HeaderSignature + 4 && U32(Bytes, 0) == HEADER &&
         U32(Bytes, HeaderSignature) == Signature;
}

size_t ValidateEmf(std::span<const uint8_t> Bytes) {
  if (!IsEmfSignature(Bytes)) throw EInvalidGraphic("Not an enhanced metafile");
  if (Bytes.size() > size_t(MaxMetafileBytes)) throw EInvalidGraphic("Metafile too large");
  size_t Pos = 0;
  for (;;) {
    // Pos never passes the end, so the subtraction cannot wrap. A chain that runs out before an
    // end record fails here.
    if (Bytes.size() - Pos < 8) throw EInvalidGraphic("Metafile truncated");
    const uint32_t Type = U32(Bytes, Pos), Size = U32(Bytes, Pos + 4);
    // The minimum of 8 also makes each pass move forward.
    if (Size < 8 || Size % 4 != 0 || Size > Bytes.size() - Pos)
      throw EInvalidGraphic("Invalid metafile record size");
    if (Pos == 0 && Size < HeaderMinSize) throw EInvalidGraphic("Invalid metafile header");
    Pos += Size;
    if (Type == EOF_) return Pos;
  }
}

void EnumerateEmfRecords(std::span<const uint8_t> Bytes, const TEmfEnumProc& Proc) {
  // The whole chain is checked before the first call, so the loop can read sizes unchecked and
  // Proc sees no part of a broken file.
  const size_t End = ValidateEmf(Bytes);
  for (size_t Pos = 0; Pos < End;) {
    const uint32_t Type = U32(Bytes, Pos), Size = U32(Bytes, Pos + 4);
    if (!Proc(Type, Bytes.subspan(Pos, Size))) return;
    Pos += Size;
  }
}

const TGraphicClassInfo TMetafile::ClassInfo{
    "TMetafile", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TMetafile>(); }};

void RegisterMetafileFormat() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", &TMetafile::ClassInfo);
    TPicture::RegisterClipboardFormat(CF_ENHMETAFILE, &TMetafile::ClassInfo);
  });
}

namespace {
// Any program that links the metafile knows the format.
const bool Registered = (RegisterMetafileFormat(), true);
} // namespace

TMetafile::TMetafile() {
  (void)Registered;
  // A TMetafile built during static initialisation of another source file may come before
  // Registered; the once flag makes the repeated call harmless.
  RegisterMetafileFormat();
}

void TMetafile::Assign(const TGraphic& Source) {
  if (auto* M = dynamic_cast<const TMetafile*>(&Source)) {
    if (M == this) return;
    FData = M->FData;
    FMMWidth = M->FMMWidth;
    FMMHeight = M->FMMHeight;
    FEnhanced = M->FEnhanced;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TMetafile::Clear() {
  FData.clear();
  FMMWidth = FMMHeight = 0;
  Changed();
}

void TMetafile::Draw(TDC& DC, const TRect& Rect) {
  if (!FData.empty()) PlayEnhMetafile(DC, FData, Rect);
}

int32_t TMetafile::GetWidth() const {
  return MulDivRound(FMMWidth, PixelsPerInch, HundredthsPerInch);
}
int32_t TMetafile::GetHeight() const {
  return MulDivRound(FMMHeight, PixelsPerInch, HundredthsPerInch);
}
void TMetafile::SetWidth(int32_t Value) {
  SetMMWidth(MulDivRound(Value, HundredthsPerInch, PixelsPerInch));
}
void TMetafile::SetHeight(int32_t Value) {
  SetMMHeight(MulDivRound(Value, HundredthsPerInch, PixelsPerInch));
}

void TMetafile::SetMMWidth(int32_t Value) {
  // Only the sign is handed on, as the value is in 0.01 mm and not in pixels.
  CheckGraphicSize(Value < 0 ? -1 : 0, 0);
  if (Value == FMMWidth) return;
  FMMWidth = Value;
  Changed();
}
void TMetafile::SetMMHeight(int32_t Value) {
  CheckGraphicSize(0, Value < 0 ? -1 : 0);
  if (Value == FMMHeight) return;
  FMMHeight = Value;
  Changed();
}

TRect TMetafile::GetFrame() const {
  // Read from the header, so it does not follow SetMMWidth or SetMMHeight.
  return FData.empty() ? TRect{} : RectAt(FData, HeaderFrame);
}
TRect TMetafile::GetBounds() const {
  return FData.empty() ? TRect{} : RectAt(FData, HeaderBounds);
}

void TMetafile::SetData(std::vector<uint8_t> Bytes) {
  const size_t Length = ValidateEmf(Bytes);
  Bytes.resize(Length);
  const TRect Frame = RectAt(Bytes, HeaderFrame);
  // Taken in 64 bits, since the difference of two 32-bit edges can overflow.
  const int64_t W = int64_t(Frame.Right) - Frame.Left, H = int64_t(Frame.Bottom) - Frame.Top;
  if (W < 0 || H < 0 || W > INT32_MAX || H > INT32_MAX)
    throw EInvalidGraphic("Invalid metafile frame");
  // A vector picture allocates nothing of its nominal size: only each side is bounded (a big
  // metafile of a drawing spans tens of metres).
  CheckGraphicSize(MulDivRound(W, PixelsPerInch, HundredthsPerInch), 0);
  CheckGraphicSize(0, MulDivRound(H, PixelsPerInch, HundredthsPerInch));
  // Members change only after the checks above; rejected bytes leave the old picture in place.
  FData = std::move(Bytes);
  FMMWidth = int32_t(W);
  FMMHeight = int32_t(H);
  FEnhanced = true;
  Changed();
}

void TMetafile::LoadFromStream(TStream& Stream) {
  std::vector<uint8_t> Storage;
  int64_t Start = 0;
  std::span<const uint8_t> Bytes = RemainingStreamBytes(Stream, Storage, Start);
  if (Bytes.size() >= HeaderMinSize && IsEmfSignature(Bytes)) {
    // Only the metafile's own bytes are taken; whatever follows it stays in the stream.
    const uint32_t Declared = U32(Bytes, HeaderBytes);
    // Without this cut, data after the metafile would count towards MaxMetafileBytes.
    if (Declared >= HeaderMinSize && Declared < Bytes.size()) Bytes = Bytes.first(Declared);
  }
  std::vector<uint8_t> Copy(Bytes.begin(), Bytes.end());
  const size_t Length = ValidateEmf(Copy);
  SetData(std::move(Copy));
  // Counted from Start to the end record: a 400-byte metafile at 100 leaves the stream at 500. Not
  // reached when SetData raises.
  Stream.SetPosition(Start + int64_t(Length));
}

void TMetafile::SaveToStream(TStream& Stream) {
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMetafile::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  if (AFormat != CF_ENHMETAFILE) throw EInvalidGraphic("Unsupported clipboard format");
  SetData(AData);
}

void TMetafile::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  AFormat = CF_ENHMETAFILE;
  AData = FData;
}
