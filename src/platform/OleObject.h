#pragma once
// What the platform's OLE services do here. No object server runs: an object loaded from a
// storage is the presentation the storage caches for it (a device-independent bitmap or a
// metafile, classic or enhanced, in a "\x02OlePres..." stream or the "CONTENTS" stream of a
// static object), which it draws and whose extent it reports.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Exception.h"
#include "platform/Types.h"

class TCompoundFile;
class TGraphic;
class TDC;

// A failing OLE or structured-storage service, with its result code in the message.
KV_DECLARE_EXCEPTION(EOleError, Exception);

constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr uint32_t DVASPECT_ICON = 4;
// The system's window colour, which an OLE frame is filled with before its object draws.
constexpr TColor OleWindowColor = clWhite;

class TOleObject {
public:
  ~TOleObject();
  TOleObject(const TOleObject&) = delete;
  TOleObject& operator=(const TOleObject&) = delete;

  // The object of the storage: every presentation that can be decoded; nullptr when there is
  // none.
  static std::unique_ptr<TOleObject> Load(const TCompoundFile& AStorage);

  // The size for the aspect in 0.01 mm; False when the storage gave none for it.
  bool GetExtent(uint32_t AAspect, TSize& AExtent) const;
  // Draws the presentation of the aspect stretched into ARect; False when there is none.
  bool Draw(TDC& ADC, const TRect& ARect, uint32_t AAspect) const;
  // The picture of the aspect, or nullptr.
  const TGraphic* GetGraphic(uint32_t AAspect) const;

private:
  struct TPresentation {
    uint32_t Aspect = DVASPECT_CONTENT;
    TSize Extent; // 0.01 mm; 0 x 0 when unknown
    std::unique_ptr<TGraphic> Graphic;
  };
  TOleObject() = default;
  const TPresentation* Find(uint32_t AAspect) const;
  std::vector<TPresentation> FPresentations;
};

// A presentation stream's bytes: the header of clipboard format, target device, aspect,
// extent and data size, then the data. Builds one for a device-independent bitmap (format 8) or
// a metafile (classic, format 3, or enhanced, format 14); the extent is in 0.01 mm.
std::vector<uint8_t> MakeOlePresentation(uint32_t AClipFormat, uint32_t AAspect,
                                         const TSize& AExtent, std::span<const uint8_t> AData);
