#pragma once
// The abstract picture: something that draws into a rectangle of a device context, knows its size
// and reads and writes itself as bytes. Bitmaps, PNG and JPEG pictures and the drawing pictures of
// the engine derive from it.
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TDC;
class TGraphic;

// Called with the graphic that changed.
using TGraphicNotifyEvent = std::function<void(TGraphic* Sender)>;
// A long operation of a graphic (a load) reports how far it is; R is the part of the picture that
// may be redrawn, Msg a text for the user.
using TGraphicProgressEvent =
    std::function<void(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                       const TRect& R, const std::string& Msg)>;

// Run-time class of a graphic: its name and a factory, so that registries can create a class
// they only know by extension or clipboard format.
struct TGraphicClassInfo {
  std::string_view Name;
  std::unique_ptr<TGraphic> (*Create)();
};
using TGraphicClass = const TGraphicClassInfo*;

// Largest picture any decoder or setter accepts; declared sizes above it are refused before
// anything is allocated.
constexpr int64_t MaxGraphicPixels = int64_t(1) << 28;
constexpr int32_t MaxGraphicSide = 1 << 20;

// Raises EInvalidGraphic when Width x Height is negative or beyond the limits above.
void CheckGraphicSize(int64_t Width, int64_t Height);

class TGraphic {
public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  virtual ~TGraphic() = default;

  virtual TGraphicClass GetClass() const = 0;
  std::string_view ClassName() const { return GetClass()->Name; }

  // Copies Source into this graphic. The default asks Source to AssignTo this one and raises
  // EConvertError when neither side knows how.
  virtual void Assign(const TGraphic& Source);
  // Copies this graphic into Dest; the default raises EConvertError.
  virtual void AssignTo(TGraphic& Dest) const;

  // Draws the picture stretched into Rect of the device context.
  virtual void Draw(TDC& DC, const TRect& Rect) = 0;

  virtual bool GetEmpty() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  virtual void SetSize(int32_t AWidth, int32_t AHeight);

  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);

  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName);

  // Clipboard data is a block of bytes tagged with a registered format number. The default
  // supports no format: loading raises EInvalidGraphic, saving gives format 0 and no data.
  virtual void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData);
  virtual void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData);

  bool GetModified() const { return FModified; }
  void SetModified(bool Value);
  const TGraphicNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(TGraphicNotifyEvent Value) { FOnChange = std::move(Value); }
  const TGraphicProgressEvent& GetOnProgress() const { return FOnProgress; }
  void SetOnProgress(TGraphicProgressEvent Value) { FOnProgress = std::move(Value); }

  // Raises OnProgress when it is set.
  virtual void Progress(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg);

protected:
  // Marks the graphic modified and tells the listener.
  virtual void Changed();

private:
  bool FTransparent = false;
  bool FModified = false;
  TGraphicNotifyEvent FOnChange;
  TGraphicProgressEvent FOnProgress;
};

// The bytes from the stream's position to its end: a view when the stream lies in memory, else a
// copy held in Storage. Start receives the position.
std::span<const uint8_t> RemainingStreamBytes(TStream& Stream, std::vector<uint8_t>& Storage,
                                              int64_t& Start);

// Makes a new graphic of Source's class holding a copy of Source.
std::unique_ptr<TGraphic> CloneGraphicOfClass(const TGraphic& Source);
