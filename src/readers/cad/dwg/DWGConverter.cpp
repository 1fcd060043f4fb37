#include "readers/cad/dwg/DWGConverter.h"

#include "foundation/kvConstsTexts.h"
#include "platform/Bitmap.h"
#include "readers/cad/dwg/DWGErrors.h"

KV_OBJECT_CLASS_IMPL_FACTORY(TkvDWGConverter, TkvDXFConverter, []() -> TkvObject* {
  return TkvDXFConverter::NewOf<TkvDWGConverter>();
})

TkvDWGConverter::TkvDWGConverter() = default;

TkvDWGConverter::~TkvDWGConverter() = default;

int32_t TkvDWGConverter::CheckFileVersion(const std::string& AVersionText,
                                          TkvDWGVersion& AVersion) {
  const int32_t R = TkvDXFConverter::CheckFileVersion(AVersionText, AVersion);
  if (R == 0) return 0;
  const std::string Quoted = "\"" + AVersionText.substr(0, 6) + "\"";
  const std::string_view Text =
      R == 1 || R == 2 ? sUnsupportedOldDWGVersion : sUnsupportedNewDWGVersion;
  throw EdwgError(std::string(Text) + " " + Quoted);
}

void TkvDWGConverter::DoInitialize() {
  TkvDXFConverter::DoInitialize();
  InitializeSectionsBegin();
}

void TkvDWGConverter::StopLoading() {
  FStopped = true;
}

void TkvDWGConverter::SetPreview(std::unique_ptr<TBitmap> AImage) {
  FImage = std::move(AImage);
}
