#pragma once
// Raster images as OLE frames: a picture without a file of its own is cut into tiles of under
// 7 MiB, and each tile becomes an OLE2FRAME entity whose data is a compound file holding a
// static OLE object of the tile. No object server runs here: the static object stores the
// presentation the platform's data object would hand out (a device-independent bitmap for
// format 2, a classic metafile for format 3, an enhanced metafile for format 14), which the
// platform's object loader reads back.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/DXFEntity.h"

class TBitmap;
class TGraphic;
class TkvCADImage;
class TkvDXFImageEnt;
class TkvDXFOle2Frame;
class TkvDWGExportDataClass;

// Writes one frame; its result becomes the conversion's.
using TkvOleFrameCallback =
    std::function<bool(TkvDXFOle2Frame* AFrame, TkvDWGExportDataClass* AData)>;
using TkvOleFrameList = std::vector<TkvEntityPtr<TkvDXFOle2Frame>>;

// The frames of one image: the picture (drawn through the vector-graphics layer when it is no
// metafile) cut into tiles of under 7 MiB, each an OLE2FRAME over its part of the image's box.
// AList, when given, receives every frame (the caller owns them); otherwise each is freed after
// ACallback wrote it. With ASetHandles a frame takes the handle of the image (or of its group's
// member at AData's group index). The result is the last callback's; True without a picture or
// callback.
bool ConvertImageToOleFrames(TkvDXFImageEnt* AImage, TkvCADImage* APicture,
                             TkvDWGExportDataClass* AData, TkvOleFrameList* AList, bool ASetHandles,
                             const TkvOleFrameCallback& ACallback);
// The same with the picture given: an enhanced metafile under 7 MiB is one frame of format 14,
// a larger one tiles as format 14; bitmaps tile as format 2; other pictures as format 3.
bool ConvertGraphicToOleFrames(TkvDXFImageEnt* AImage, const TGraphic& ASource,
                               TkvDWGExportDataClass* AData, TkvOleFrameList* AList,
                               bool ASetHandles, const TkvOleFrameCallback& ACallback);
// The image's picture drawn on white through the vector-graphics layer (its transparent colour
// keyed out); nullptr for metafiles or when drawing fails.
std::unique_ptr<TBitmap> RenderImageWithGDIPlus(TkvDXFImageEnt* AImage);
// The bytes of a compound file holding a static OLE object of the graphic in clipboard format
// AFormat (2 bitmap, 3 classic metafile, 14 enhanced metafile).
void MakeStaticOleData(const TGraphic& AGraphic, uint16_t AFormat, std::string& AData);
// The 128-byte header that precedes the object bytes in an OLE2FRAME record.
using TkvOleFrameHeader = std::array<uint8_t, 128>;
void FillOleFrameHeader(const TkvDXFOle2Frame& AFrame, uint32_t AFrameId,
                        TkvOleFrameHeader& AHeader);
