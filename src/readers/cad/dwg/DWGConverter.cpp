#include "readers/cad/dwg/DWGConverter.h"

#include <algorithm>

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
  // Every version, old or new, is "AC" and four digits: anything else is some other file.
  const bool VersionLike = AVersionText.size() >= 6 && AVersionText.starts_with("AC") &&
                           std::all_of(AVersionText.begin() + 2, AVersionText.begin() + 6,
                                       [](char C) { return C >= '0' && C <= '9'; });
  throw EdwgError(std::string(Text) + " " + Quoted +
                  (VersionLike ? "" : ": the file is not a DWG file"));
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
