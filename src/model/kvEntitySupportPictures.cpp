// Raster pictures of image entities: loading from files and from the web, and preview bitmaps.
#include "model/kvEntitySupportPictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "fonts/kvBitmap.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvSupportPaths.h"
#include "model/entities/ImageEnt.h"
#include "model/kvEntitySupportText.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace {

// Web pictures may be large; the loader waits at most this long (milliseconds).
constexpr uint32_t cWebLoadLimit = 120000;
// Bounds the memory of a preview: a square one at this limit with 32-bit pixels takes 4096 x 4096
// x 4 bytes, 64 MiB.
constexpr int32_t cMaxReducedSide = 4096;

// The picture file as found on disk: as written, then ignoring letter case, then its bare name
// in the working folder; "" when none exists.
std::string FindPictureFile(const std::string& AFileName) {
  if (AFileName.empty()) return {};
  if (FileExists(AFileName)) return AFileName;
  std::string found = ResolvePathCaseInsensitive(AFileName);
  if (!found.empty() && FileExists(found)) return found;
  const std::string bare = ExtractFileName(AFileName);
  if (bare.empty()) return {};
  if (FileExists(bare)) return bare;
  found = ResolvePathCaseInsensitive(bare);
  return !found.empty() && FileExists(found) ? found : std::string();
}

// The extension of a name given by a server, kept only when it is plain letters and digits.
std::string SafeExtension(const std::string& AName) {
  // Position 0 is taken to be the dot, so a length of 2 to 8 means one to seven characters after
  // it: ".jpeg" passes, a lone "." does not.
  std::string ext = ExtractFileExt(AName);
  if (ext.size() < 2 || ext.size() > 8) return {};
  for (size_t i = 1; i < ext.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(ext[i]))) return {};
  return ext;
}

// The product is formed in double, so it cannot overflow an integer. A zero divisor gives -1, and
// the clamp comes before the cast because converting a double outside the int32_t range is
// undefined.
int32_t MulDiv(int64_t A, int64_t B, int64_t C) {
  if (C == 0) return -1;
  const double r = std::nearbyint(double(A) * double(B) / double(C));
  return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}

} // namespace

// One instance serves the whole process and is handed out by reference, so what a caller stores in
// it is what the next LoadPictureFromWeb uses.
TkvHTTPProxyInfo& GetWebProxySettings() {
  static TkvHTTPProxyInfo Settings;
  return Settings;
}

// The answer is read from the picture, not from the outcome of this load: when no file is found, a
// graphic the picture held before the call still counts.
bool LoadPictureFile(TPicture& APicture, const std::string& AFileName) {
  const std::string path = FindPictureFile(AFileName);
  if (!path.empty()) {
    try {
      APicture.LoadFromFile(path);
    } catch (const std::exception&) {
      // A file that cannot be read leaves the picture as it was.
    }
  }
  return APicture.GetGraphic() != nullptr && !APicture.GetGraphic()->GetEmpty();
}

// Everything is decoded into a local picture, and APicture is assigned only once that one holds a
// non-empty graphic. Keep this order: each earlier return or exception relies on APicture not
// having been touched yet.
bool LoadPictureFromWeb(TPicture& APicture, const std::string& AAddress) {
  try {
    std::string url = AAddress;
    if (url.find("://") == std::string::npos) url = "http://" + url;
    TMemoryStream data;
    std::string name;
    const TkvHTTPProxyInfo& proxy = GetWebProxySettings();
    if (!LoadFromURL(url, data, name, cWebLoadLimit, proxy.ProxyHost.empty() ? nullptr : &proxy))
      return false;
    if (data.GetSize() <= 0) return false;
    data.SetPosition(0);
    TPicture loaded;
    uint8_t head[8] = {};
    const int64_t got = data.Read(head, sizeof head);
    // The signature test has consumed up to eight bytes, and the decoder in either branch must
    // start again at the first.
    data.SetPosition(0);
    // Only the bytes really read are examined, since the data may be shorter than eight bytes. A
    // negative count is raised to 0, as it would otherwise become a huge size_t.
    if (TPicture::SniffGraphicClass({head, size_t(std::max<int64_t>(got, 0))})) {
      loaded.LoadFromStream(data);
    } else {
      // Without a known signature the extension alone selects the decoder, so a name without a
      // usable one ends the load.
      const std::string ext = SafeExtension(name);
      if (ext.empty()) return false;
      std::unique_ptr<TGraphic> graphic = TPicture::FindGraphicClass(ext)->Create();
      graphic->LoadFromStream(data);
      loaded.TakeGraphic(std::move(graphic));
    }
    if (!loaded.GetGraphic() || loaded.GetGraphic()->GetEmpty()) return false;
    APicture.Assign(loaded);
    return APicture.GetGraphic() != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// A 10000 x 5000 graphic with divisor 4 gives 2500 x 1250 and stays below the cap; with divisor 1
// it is scaled by 4096 / 10000 to 4096 x 2048.
TPoint GetReducedBitmapSize(int32_t AWidth, int32_t AHeight, int32_t ADivisor) {
  if (ADivisor < 1) ADivisor = 1;
  int32_t w = std::max(AWidth / ADivisor, 1);
  int32_t h = std::max(AHeight / ADivisor, 1);
  const int32_t larger = std::max(w, h);
  if (larger > cMaxReducedSide) {
    // The 64-bit product is needed because a side of 524288 times 4096 already exceeds int32_t.
    // Both sides are scaled by the value of larger taken beforehand, which keeps the proportions;
    // the minimum of 1 saves very thin graphics, as 100000 x 10 would otherwise get height 0.
    w = std::max(int32_t(int64_t(w) * cMaxReducedSide / larger), 1);
    h = std::max(int32_t(int64_t(h) * cMaxReducedSide / larger), 1);
  }
  return {w, h};
}

std::unique_ptr<TBitmap> CreateReducedPlatformBitmap(TGraphic& AGraphic, int32_t ADivisor) {
  if (AGraphic.GetEmpty()) return nullptr;
  const TPoint size = GetReducedBitmapSize(AGraphic.GetWidth(), AGraphic.GetHeight(), ADivisor);
  const auto* source = dynamic_cast<const TBitmap*>(&AGraphic);
  TPixelFormat format = source ? source->GetPixelFormat() : pf32bit;
  // These two formats name no definite pixel layout for a new bitmap, so 32 bits are used instead.
  if (format == pfDevice || format == pfCustom) format = pf32bit;
  auto result = std::make_unique<TBitmap>(size.X, size.Y, format);
  // The source's colour table must be in place before drawing, so that the pixels are matched to
  // the source's colours and not to the table the new bitmap started with.
  if (!result->GetColorTable().empty() && source) result->SetColorTable(source->GetColorTable());
  TDC& dc = result->GetCanvas();
  dc.SetStretchBltMode(HALFTONE);
  AGraphic.Draw(dc, TRect{0, 0, size.X, size.Y});
  result->FreeCanvas();
  return result;
}

std::unique_ptr<TkvBitmap> CreateReducedBitmap(TGraphic& AGraphic, int32_t ADivisor) {
  std::unique_ptr<TBitmap> Reduced = CreateReducedPlatformBitmap(AGraphic, ADivisor);
  if (!Reduced) return nullptr;
  auto Result = std::make_unique<TkvBitmap>();
  Result->Assign(*Reduced);
  return Result;
}

// An inch is 2540 hundredths of a millimetre, so 2540 at 96 PPI gives 96 pixels, and 21000 gives
// 793.7, rounded to 794.
TPoint HimetricToPixels(int32_t AWidthHM, int32_t AHeightHM, int32_t AScreenPPI) {
  return {MulDiv(AWidthHM, AScreenPPI, 2540), MulDiv(AHeightHM, AScreenPPI, 2540)};
}

int32_t GetImageExportModeOf(bool AHasImageDef, int32_t AFileIndex, const TFPoint& APoint,
                             const TFPoint& APoint1, const TFPoint& APoint2, bool AConvertToOLE) {
  if (AHasImageDef) return 0;
  if (AFileIndex == -1) return 1;
  // The remainder is compared exactly: 0, 90, 180 and 270 pass, while 90.001 does not.
  const auto isQuarter = [](double A) { return std::fmod(A, 90.0) == 0; };
  if (AConvertToOLE && isQuarter(GetAngleOfVector(APoint, APoint1, 0, 1e-9)) &&
      isQuarter(GetAngleOfVector(APoint, APoint2, 0, 1e-9)))
    return 1;
  return 2;
}

int32_t GetImageExportMode(const TkvDXFImageEnt* AImage, int32_t AFileIndex, bool AConvertToOLE) {
  if (!AImage) return 1;
  return GetImageExportModeOf(AImage->GetImageDefRef() != nullptr, AFileIndex, AImage->GetPoint(),
                              AImage->GetPoint1(), AImage->GetPoint2(), AConvertToOLE);
}
