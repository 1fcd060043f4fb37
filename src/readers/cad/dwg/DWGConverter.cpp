/*
 * Adapts the DXF converter to DWG files: a version the base check refuses becomes an exception
 * with a readable message, and the converter also keeps a stop flag and the preview image.
 */
#include "readers/cad/dwg/DWGConverter.h"

#include <algorithm>

#include "foundation/kvConstsTexts.h"
#include "platform/Bitmap.h"
#include "readers/cad/common/FileKind.h"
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
  // Results 1 and 2 select the text for old versions, any other nonzero result the one for new
  // versions.
  const std::string_view Text =
      R == 1 || R == 2 ? sUnsupportedOldDWGVersion : sUnsupportedNewDWGVersion;
  // Every version, old or new, is "AC" and digits (a cut file may hold fewer than six
  // characters): anything else is some other file.
  const std::string_view Head = std::string_view(AVersionText).substr(0, 6);
  // The prefix test comes first so that stepping two characters in is valid on short text. "AC10"
  // passes, "AC10x" gets the extra note.
  const bool VersionLike = Head.starts_with("AC") &&
                           std::all_of(Head.begin() + 2, Head.end(),
                                       [](char C) { return (C >= '0' && C <= '9') || C == '.'; });
  throw EdwgError(std::string(Text) + " " + QuotedOrHexBytes(Head) +
                  (VersionLike ? "" : ": " + NotAFileOf(AVersionText, "DWG")));
}

void TkvDWGConverter::DoInitialize() {
  TkvDXFConverter::DoInitialize();
  InitializeSectionsBegin();
}

void TkvDWGConverter::StopLoading() {
  FStopped = true;
}

void TkvDWGConverter::SetPreview(std::unique_ptr<TBitmap> AImage) {
  // Takes ownership; an image set earlier is freed.
  FImage = std::move(AImage);
}
