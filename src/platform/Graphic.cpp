/*
 * Supplies the shared behaviour of pictures on top of the size, class and stream methods that
 * derived classes provide. File methods wrap the stream methods, and assignment is handed to the
 * source through AssignTo. Changes pass through Changed, which sets the modified flag before
 * calling the listener.
 */
#include "platform/Graphic.h"

void CheckGraphicSize(int64_t Width, int64_t Height) {
  // The sides are tested first, so the product is at most 2^40 and cannot overflow. A 20000 x
  // 20000 picture passes the side test but fails on its 400,000,000 pixels.
  if (Width < 0 || Height < 0 || Width > MaxGraphicSide || Height > MaxGraphicSide ||
      Width * Height > MaxGraphicPixels)
    throw EInvalidGraphic("Picture size " + std::to_string(Width) + " x " + std::to_string(Height) +
                          " is out of range");
}

void TGraphic::Assign(const TGraphic& Source) {
  if (&Source == this) return;
  Source.AssignTo(*this);
}

void TGraphic::AssignTo(TGraphic& Dest) const {
  throw EConvertError("Cannot assign a " + std::string(ClassName()) + " to a " +
                      std::string(Dest.ClassName()));
}

void TGraphic::SetSize(int32_t AWidth, int32_t AHeight) {
  // The height setter runs on a graphic that already has its new width.
  SetWidth(AWidth);
  SetHeight(AHeight);
}

void TGraphic::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, TFileMode::fmOpenRead);
  LoadFromStream(Stream);
}

void TGraphic::Progress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg) {
  if (FOnProgress) FOnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  // Encode first so that a failing encoder leaves an existing file alone.
  TMemoryStream Buffer;
  SaveToStream(Buffer);
  TFileStream Stream(FileName, TFileMode::fmCreate);
  Stream.WriteBuffer(Buffer.GetMemory(), Buffer.GetSize());
}

void TGraphic::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>&) {
  throw EInvalidGraphic("Unsupported clipboard format " + std::to_string(AFormat) + " for " +
                        std::string(ClassName()));
}

void TGraphic::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  AFormat = 0;
  AData.clear();
}

void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed();
  else
    FModified = false;
}

void TGraphic::Changed() {
  FModified = true;
  if (FOnChange) FOnChange(this);
}

// Assign may throw; the unique_ptr then frees the half-made copy.
std::unique_ptr<TGraphic> CloneGraphicOfClass(const TGraphic& Source) {
  std::unique_ptr<TGraphic> Result = Source.GetClass()->Create();
  Result->Assign(Source);
  return Result;
}

std::span<const uint8_t> RemainingStreamBytes(TStream& Stream, std::vector<uint8_t>& Storage,
                                              int64_t& Start) {
  Start = Stream.GetPosition();
  if (const uint8_t* Memory = Stream.GetMemoryView()) {
    int64_t Size = Stream.GetSize();
    // A position at or past the end gives an empty span; the subtraction below would otherwise
    // wrap to a huge size.
    if (Start >= Size) return {};
    return {Memory + Start, size_t(Size - Start)};
  }
  // The span points into Storage, so the caller must keep it alive and unchanged.
  Storage = ReadRemainingBytes(Stream);
  return Storage;
}
