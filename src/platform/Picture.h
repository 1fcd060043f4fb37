#pragma once
// A holder of one graphic of any registered class, and the registry of picture formats: file
// extensions (any letter case) and clipboard formats mapped to graphic classes. BMP, PNG and JPEG
// are registered from the start; readers add their own classes.
#include "platform/Graphic.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class TBitmap;

struct TPictureFormat {
  std::string Extension; // without the dot, lower case
  std::string Description;
  TGraphicClass GraphicClass = nullptr;
};

class TPicture {
public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture();

  // --- Registry (process wide) ---
  // A later registration of the same extension replaces the earlier one.
  static void RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                 TGraphicClass AGraphicClass);
  static void RegisterClipboardFormat(uint16_t AFormat, TGraphicClass AGraphicClass);
  // Removes every file and clipboard format of the class.
  static void UnregisterGraphicClass(TGraphicClass AClass);
  // The class registered for an extension (with or without the leading dot, any letter case);
  // raises EInvalidGraphic when there is none.
  static TGraphicClass FindGraphicClass(const std::string& AExtension);
  static TGraphicClass FindClipboardClass(uint16_t AFormat);
  static bool SupportsClipboardFormat(uint16_t AFormat);
  // Registered formats in registration order.
  static std::vector<TPictureFormat> GetFileFormats();
  // The class whose signature starts Bytes (BMP, PNG, JPEG, EMF), or nullptr.
  static TGraphicClass SniffGraphicClass(std::span<const uint8_t> Bytes);

  // --- The held graphic ---
  TGraphic* GetGraphic() const { return FGraphic.get(); }
  // Takes a copy of AGraphic (of its own class); nullptr clears the picture.
  void SetGraphic(const TGraphic* AGraphic);
  // Takes ownership of AGraphic.
  void TakeGraphic(std::unique_ptr<TGraphic> AGraphic);
  // The graphic as a bitmap; a picture holding something else is first converted to one (drawn
  // onto a white bitmap of its size when it cannot copy itself into one).
  TBitmap& GetBitmap();
  int32_t GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
  int32_t GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }
  void Assign(const TPicture& Source) { SetGraphic(Source.FGraphic.get()); }

  // Picks the class by the file's extension; an unknown one raises EInvalidGraphic. A failing
  // load leaves the picture as it was.
  void LoadFromFile(const std::string& FileName);
  // The graphic's own format; an empty picture writes nothing.
  void SaveToFile(const std::string& FileName);
  // Picks the class by the signature of the bytes; unknown bytes raise EInvalidGraphic.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData);
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData);

  const TGraphicNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(TGraphicNotifyEvent Value) { FOnChange = std::move(Value); }
  // Handed to the held graphic and to every graphic while it loads, so a load reports progress.
  const TGraphicProgressEvent& GetOnProgress() const { return FOnProgress; }
  void SetOnProgress(TGraphicProgressEvent Value);

private:
  void Install(std::unique_ptr<TGraphic> AGraphic);
  std::unique_ptr<TGraphic> FGraphic;
  TGraphicNotifyEvent FOnChange;
  TGraphicProgressEvent FOnProgress;
};
