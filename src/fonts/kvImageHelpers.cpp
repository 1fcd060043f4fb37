/*
 * Turns graphics of varied classes into bitmaps, decodes pictures held in memory and computes
 * sizes that keep proportions. Conversion passes through a TBitmap: an existing one is copied,
 * anything else is drawn, and a TkvBitmap is loaded from the result if wanted. Cloning falls back
 * on the same conversion. Standard exceptions from conversion or decoding end in a null result, so
 * callers must test for it.
 */
#include "fonts/kvImageHelpers.h"

#include "fonts/kvBitmap.h"
#include "platform/DC.h"
#include "platform/Numbers.h"
#include "platform/Picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A white 24-bit bitmap with the graphic stretched over it.
std::unique_ptr<TBitmap> DrawIntoBitmap(const TGraphic& AGraphic, int32_t W, int32_t H) {
  auto Result = std::make_unique<TBitmap>(W, H, pf24bit);
  TDC& Canvas = Result->GetCanvas();
  const TRect Area{0, 0, W, H};
  // Parts the graphic does not paint stay white.
  Canvas.FillRect(Area, TBrushSpec::Solid(clWhite));
  // Drawing does not change a graphic's content; the interface only lacks the const.
  const_cast<TGraphic&>(AGraphic).Draw(Canvas, Area);
  Result->FreeCanvas();
  return Result;
}

std::unique_ptr<TBitmap> ToPlatformBitmap(const TGraphic& AGraphic) {
  if (auto* B = dynamic_cast<const TBitmap*>(&AGraphic)) {
    auto Result = std::make_unique<TBitmap>();
    Result->Assign(*B);
    return Result;
  }
  int64_t W = std::max(AGraphic.GetWidth(), 0), H = std::max(AGraphic.GetHeight(), 0);
  const int64_t Larger = std::max(W, H);
  if (Larger > kvMaxConvertedSide) {
    // The product can pass 32 bits, hence int64_t. 10000 x 5000 becomes 4096 x 2048; 100000 x 10
    // gives a height of 0, which is raised to 1 below.
    W = W * kvMaxConvertedSide / Larger;
    H = H * kvMaxConvertedSide / Larger;
  }
  return DrawIntoBitmap(AGraphic, int32_t(std::max<int64_t>(W, 1)),
                        int32_t(std::max<int64_t>(H, 1)));
}

} // namespace

std::unique_ptr<TGraphic> ConvertGraphicToBitmap(const TGraphic& AGraphic,
                                                 bool AKeepPlatformBitmap) {
  try {
    std::unique_ptr<TBitmap> Bitmap = ToPlatformBitmap(AGraphic);
    if (AKeepPlatformBitmap) return Bitmap;
    auto Result = std::make_unique<TkvBitmap>();
    Result->LoadFromBitmap(*Bitmap);
    return Result;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TGraphic> CloneGraphic(const TGraphic& AGraphic) {
  try {
    return CloneGraphicOfClass(AGraphic);
  } catch (const std::exception&) {
    return ConvertGraphicToBitmap(AGraphic, true);
  }
}

std::unique_ptr<TGraphic> LoadGraphicViaTempFile(TMemoryStream& AStream, const std::string&,
                                                 const std::string& AExt) {
  // Every registered class reads from memory, so the bytes never go through a file.
  const std::vector<uint8_t>& Bytes = AStream.GetData();
  TGraphicClass Class = nullptr;
  try {
    Class = TPicture::FindGraphicClass(AExt);
  } catch (const std::exception&) {
    // Reached only when the lookup throws. A class found by extension is final: if it cannot read
    // the bytes, the content is not examined for another.
    Class = TPicture::SniffGraphicClass(Bytes);
  }
  if (!Class) return nullptr;
  const int64_t Position = AStream.GetPosition();
  std::unique_ptr<TGraphic> Result;
  try {
    Result = Class->Create();
    AStream.SetPosition(0);
    Result->LoadFromStream(AStream);
    // A load that finishes without a picture is reported like one that throws.
    if (Result->GetEmpty()) Result.reset();
  } catch (const std::exception&) {
    Result.reset();
  }
  AStream.SetPosition(Position);
  return Result;
}

TPixelFormat GetGraphicPixelFormat(const TGraphic& AGraphic) {
  if (auto* B = dynamic_cast<const TBitmap*>(&AGraphic)) return B->GetPixelFormat();
  if (auto* K = dynamic_cast<const TkvBitmap*>(&AGraphic)) return K->GetPixelFormat();
  return pfCustom;
}

void SetGraphicSize(TGraphic& AGraphic, int32_t AWidth, int32_t AHeight) {
  AGraphic.SetSize(AWidth, AHeight);
}

void SetBitmapSize(TBitmap& ABitmap, int32_t AWidth, int32_t AHeight) {
  SetGraphicSize(ABitmap, AWidth, AHeight);
}

void SetBitmapSizeLike(TBitmap& ABitmap, const TGraphic& ASource) {
  SetGraphicSize(ABitmap, ASource.GetWidth(), ASource.GetHeight());
}

void FitImageSize(int32_t& AWidth, int32_t& AHeight, int32_t ALimit, double AWidthF,
                  double AHeightF) {
  const double Limit = ALimit <= 0 ? 100000.0 : double(ALimit);
  // Keeps zero sides out of the divisions: 0 x 50 at limit 100 is treated as 1 x 50 and gives 2 x
  // 100. Rounding can still produce 0, as 1 x 1000 at limit 100 does for its width.
  if (AWidthF == 0) AWidthF = 1;
  if (AHeightF == 0) AHeightF = 1;
  FitSizeToLimit(AWidthF, AHeightF, Limit);
  AWidth = RoundToInt(AWidthF);
  AHeight = RoundToInt(AHeightF);
}

void FitSizeToLimit(double& A, double& B, double ALimit) {
  if (A > B) {
    // The smaller side comes first because it needs the old larger one: 200 x 100 at limit 50
    // gives B = 25, then A = 50. Sizes below the limit are enlarged the same way.
    B = ALimit * B / A;
    A = ALimit;
  } else if (B != 0) {
    // Equal sides also come here, and both become ALimit.
    A = ALimit * A / B;
    B = ALimit;
  } else {
    // Both zero (or A negative against zero): no shape to keep.
    A = A == 0 ? ALimit : 0;
    B = ALimit;
  }
}
