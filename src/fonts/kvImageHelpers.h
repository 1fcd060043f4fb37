#pragma once
// Turning pictures of any class into bitmaps, loading a picture held in memory by its extension,
// and sizing bitmaps.
#include "platform/Bitmap.h"
#include "platform/Graphic.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <string>

// Largest side of a bitmap that a non-bitmap graphic is drawn into.
constexpr int32_t kvMaxConvertedSide = 4096;

// AGraphic as a new bitmap: a TBitmap when AKeepPlatformBitmap, else a TkvBitmap. Bitmaps are
// copied; other graphics are drawn onto a white 24-bit bitmap of their size (the larger side at
// most 4096, at least 1 x 1). nullptr when the conversion fails.
std::unique_ptr<TGraphic> ConvertGraphicToBitmap(const TGraphic& AGraphic,
                                                 bool AKeepPlatformBitmap);
// A copy of AGraphic's own class, or a TBitmap of it when that class cannot copy it; nullptr
// when neither works.
std::unique_ptr<TGraphic> CloneGraphic(const TGraphic& AGraphic);
// Decodes the whole of AStream as a picture of the class registered for the extension AExt (with
// or without its dot); unregistered extensions are recognised by their first bytes. nullptr when
// nothing can read it. The stream's position is kept. AName names the picture in messages only.
std::unique_ptr<TGraphic> LoadGraphicViaTempFile(TMemoryStream& AStream, const std::string& AName,
                                                 const std::string& AExt);
// A TBitmap's or a TkvBitmap's pixel format; pfCustom for any other graphic.
TPixelFormat GetGraphicPixelFormat(const TGraphic& AGraphic);

void SetGraphicSize(TGraphic& AGraphic, int32_t AWidth, int32_t AHeight);
void SetBitmapSize(TBitmap& ABitmap, int32_t AWidth, int32_t AHeight);
void SetBitmapSizeLike(TBitmap& ABitmap, const TGraphic& ASource);

// Scales AWidthF x AHeightF so that its larger side is ALimit (0 or less: 100000; a zero side
// counts as 1) and rounds, halves to even.
void FitImageSize(int32_t& AWidth, int32_t& AHeight, int32_t ALimit, double AWidthF,
                  double AHeightF);
// Scales A and B so that the larger becomes ALimit.
void FitSizeToLimit(double& A, double& B, double ALimit);
