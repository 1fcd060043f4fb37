/*
 * Connects the DXF reader to the picture framework: registration by extension and clipboard
 * format, loading from a stream or the clipboard, and saving to the clipboard. Clipboard loading
 * ends in LoadFromStream, which does the reading and then prepares the view.
 */
#include "readers/cad/dxf/DXFImage.h"

#include <exception>

#include "model/ExtensionRegistry.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/Streams.h"
#include "readers/cad/common/LoadNotices.h"
#include "readers/cad/dxf/DXFReader.h"

KV_CADIMAGE_CLASS_IMPL(TkvCADdxfImage, TkvImageWithHandles)

uint16_t DXFClipboardFormat() {
  // Registered on the first call only; later calls return the same number.
  static const uint16_t Format = RegisterClipboardFormat("Brenmoor DXF Image");
  return Format;
}

void DXFImageInitialization() {
  const uint16_t Format = DXFClipboardFormat();
  TPicture::RegisterFileFormat("dxf", "AutoCAD DXF", &TkvCADdxfImage::ClassInfo);
  TPicture::RegisterClipboardFormat(Format, &TkvCADdxfImage::ClassInfo);
  RegisterXRefFormat("dxf", &TkvCADdxfImage::ImageClassInfo);
}

void DXFImageFinalization() {
  TPicture::UnregisterGraphicClass(&TkvCADdxfImage::ClassInfo);
  UnregisterXRefFormat(&TkvCADdxfImage::ImageClassInfo);
}

void TkvCADdxfImage::Init() {
  TkvImageWithHandles::Init();
  SetCBFormat(DXFClipboardFormat());
}

void TkvCADdxfImage::LoadFromStream(TStream& AStream) {
  TkvImageWithHandles::LoadFromStream(AStream);
  TkvDXFConverter* C = GetConverter();
  // The layout shown before belongs to the document that the read empties.
  SetCurrentLayout(nullptr);
  // Has to precede the read, as AddHatchLimitWarning reports on this count at the end.
  StartHatchLimitCount(C);
  std::exception_ptr Failure;
  {
    // The scope covers the read alone and is left on failure too, since the exception is caught
    // inside it.
    TLoadingPictureSlot::TScope Loading(this);
    std::string Info;
    try {
      LoadDXFDocument(C, AStream, Info);
    } catch (...) {
      Failure = std::current_exception();
    }
    SetFileInfo(Info);
  }
  // What was read is shown also after a read error.
  ApplyViewTwist(C);
  if (Failure)
    GetExtents();
  else
    GetExtentsAfterRead();
  AddHatchLimitWarning(*this);
  // Raised last, so the file info, view twist, extents and hatch warning are in place when the
  // caller sees the error.
  if (Failure) std::rethrow_exception(Failure);
}

void TkvCADdxfImage::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  std::vector<uint8_t> Text;
  const std::vector<uint8_t>* Data = &AData;
  // AData is not used for this format: SaveToClipboardFormat puts only a four-byte marker there
  // and the drawing itself under CF_TEXT.
  if (AFormat == DXFClipboardFormat()) {
    GetClipboardData(CF_TEXT, Text);
    Data = &Text;
  }
  if (AFormat != GetCBFormat() || Data->empty()) throw EInvalidGraphic("Invalid DXF data");
  TMemoryStream S(*Data);
  LoadFromStream(S);
}

void TkvCADdxfImage::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  AFormat = 0;
  AData.clear();
  // Without source bytes the caller gets format 0 and empty data.
  if (!GetConverter() || !GetConverter()->GetSource()) return;
  AFormat = GetCBFormat();
  TMemoryStream S;
  SaveToStream(S);
  AData = S.GetData();
  if (AFormat == DXFClipboardFormat()) {
    AFormat = CF_TEXT;
    SetClipboardData(DXFClipboardFormat(), std::vector<uint8_t>(4, 0));
  }
}
