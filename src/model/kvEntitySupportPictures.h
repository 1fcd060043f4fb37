#pragma once
// Raster pictures of image entities: loading from files and from the web, and the reduced
// preview bitmaps.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

class TPicture;
class TGraphic;
class TBitmap;
class TkvBitmap;
class TkvDXFImageEnt;

// The proxy through which pictures are fetched from the web (no proxy when the host is empty).
TkvHTTPProxyInfo& GetWebProxySettings();

// Loads a picture file; a missing file is looked for by its bare name in the working folder.
// Never raises: answers whether the picture holds a graphic afterwards.
bool LoadPictureFile(TPicture& APicture, const std::string& AFileName);
// Fetches the address through the URL loader and decodes the bytes in memory (by their signature,
// else by the extension of the server's file name). Never raises; on failure the picture is left
// as it was and the answer is False.
bool LoadPictureFromWeb(TPicture& APicture, const std::string& AAddress);

// Size of a preview: the graphic's size divided by ADivisor (at least 1 pixel), scaled down so
// that the larger side is at most 4096.
TPoint GetReducedBitmapSize(int32_t AWidth, int32_t AHeight, int32_t ADivisor);
// The graphic drawn with half-tone stretching into a bitmap of the reduced size (ADivisor 4 or 8)
// and of the graphic's pixel format (32-bit for graphics that are no bitmaps). nullptr for an
// empty graphic.
std::unique_ptr<TBitmap> CreateReducedPlatformBitmap(TGraphic& AGraphic, int32_t ADivisor);
// The same as an engine bitmap (the image entity's preview levels use the divisors 4 and 8).
// nullptr for an empty graphic.
std::unique_ptr<TkvBitmap> CreateReducedBitmap(TGraphic& AGraphic, int32_t ADivisor);

// How an image entity is exported: 0 with an image definition; 1 without a file (AFileIndex -1)
// or, when AConvertToOLE, when both edges (APoint to APoint1 and to APoint2) run along whole
// multiples of 90 degrees; else 2.
int32_t GetImageExportModeOf(bool AHasImageDef, int32_t AFileIndex, const TFPoint& APoint,
                             const TFPoint& APoint1, const TFPoint& APoint2, bool AConvertToOLE);
// The same for an image entity (a definition placeholder counts as a definition); 1 for nullptr,
// which has no file either.
int32_t GetImageExportMode(const TkvDXFImageEnt* AImage, int32_t AFileIndex, bool AConvertToOLE);

// HIMETRIC (hundredths of a millimetre) to screen pixels at AScreenPPI, rounded as MulDiv does.
TPoint HimetricToPixels(int32_t AWidthHM, int32_t AHeightHM, int32_t AScreenPPI);
