/*
 * Holds one graphic of whichever class suits the data, and keeps the process-wide tables that map
 * file extensions and clipboard formats to graphic classes. Loading picks a class by extension,
 * leading bytes or clipboard format, fills a fresh graphic, and hands it to Install, which swaps
 * it in, connects the picture's handlers and reports the change. Because the swap comes last, a
 * load that throws leaves the previous graphic in place. The tables are guarded by one mutex,
 * while the picture itself has no lock.
 */
#include "platform/Picture.h"

#include "platform/Bitmap.h"
#include "platform/BmpCodec.h"
#include "platform/DC.h"
#include "platform/JPEGImage.h"
#include "platform/Metafile.h"
#include "platform/PngImage.h"

#include <algorithm>
#include <mutex>

namespace {

// Makes the key under which extensions are stored and looked up: ".JPG" and "jpg" both become
// "jpg". One leading dot is dropped and only ASCII letters are folded, whatever the locale.
std::string LowerExtension(const std::string& Extension) {
  std::string R = Extension;
  if (!R.empty() && R[0] == '.') R.erase(0, 1);
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return R;
}

// Lock guards both lists. Registering replaces an entry with the same key, so each extension and
// each format has at most one class.
struct TRegistry {
  std::mutex Lock;
  std::vector<TPictureFormat> Files; // few entries: a linear search is fastest
  std::vector<std::pair<uint16_t, TGraphicClass>> Clipboard;

  TRegistry() {
    Files.push_back({"bmp", "Bitmaps", &TBitmap::ClassInfo});
    Files.push_back({"png", "Portable Network Graphics", &TPngImage::ClassInfo});
    Files.push_back({"jpg", "JPEG Image File", &TJPEGImage::ClassInfo});
    Files.push_back({"jpeg", "JPEG Image File", &TJPEGImage::ClassInfo});
    Files.push_back({"jpe", "JPEG Image File", &TJPEGImage::ClassInfo});
    Files.push_back({"jfif", "JPEG Image File", &TJPEGImage::ClassInfo});
    Clipboard.push_back({8 /* CF_DIB */, &TBitmap::ClassInfo});
  }
};

TRegistry& Registry() {
  // Built at the first call, so code that registers formats during static initialisation finds the
  // built-in entries already there.
  static TRegistry Instance;
  return Instance;
}

std::string ExtensionOf(const std::string& FileName) {
  size_t Slash = FileName.find_last_of("/\\");
  size_t Dot = FileName.find_last_of('.');
  // The dot must follow the last slash: "a.b/c" has no extension, while "x.tar.gz" gives "gz".
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return {};
  return FileName.substr(Dot + 1);
}

} // namespace

void TPicture::RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                  TGraphicClass AGraphicClass) {
  std::string Key = LowerExtension(AExtension);
  if (Key.empty() || !AGraphicClass) throw EInvalidGraphic("Invalid picture format registration");
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  auto It = std::find_if(R.Files.begin(), R.Files.end(),
                         [&](const TPictureFormat& F) { return F.Extension == Key; });
  // Replacing in place keeps the entry's position in the list that GetFileFormats returns.
  if (It != R.Files.end())
    *It = {Key, ADescription, AGraphicClass};
  else
    R.Files.push_back({Key, ADescription, AGraphicClass});
}

void TPicture::RegisterClipboardFormat(uint16_t AFormat, TGraphicClass AGraphicClass) {
  if (!AGraphicClass) throw EInvalidGraphic("Invalid clipboard format registration");
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  auto It = std::find_if(R.Clipboard.begin(), R.Clipboard.end(),
                         [&](const auto& E) { return E.first == AFormat; });
  if (It != R.Clipboard.end())
    It->second = AGraphicClass;
  else
    R.Clipboard.emplace_back(AFormat, AGraphicClass);
}

// Removes every entry that points to the class, built-in ones included; for TJPEGImage that is
// four extensions at once.
void TPicture::UnregisterGraphicClass(TGraphicClass AClass) {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  std::erase_if(R.Files, [&](const TPictureFormat& F) { return F.GraphicClass == AClass; });
  std::erase_if(R.Clipboard, [&](const auto& E) { return E.second == AClass; });
}

TGraphicClass TPicture::FindGraphicClass(const std::string& AExtension) {
  std::string Key = LowerExtension(AExtension);
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  for (const TPictureFormat& F : R.Files)
    if (F.Extension == Key) return F.GraphicClass;
  throw EInvalidGraphic("Unknown picture file extension (." + Key + ")");
}

TGraphicClass TPicture::FindClipboardClass(uint16_t AFormat) {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  for (const auto& E : R.Clipboard)
    if (E.first == AFormat) return E.second;
  return nullptr;
}

bool TPicture::SupportsClipboardFormat(uint16_t AFormat) {
  // The lookup takes the lock itself. The mutex is not recursive, so this must not be called while
  // holding it.
  return FindClipboardClass(AFormat) != nullptr;
}

std::vector<TPictureFormat> TPicture::GetFileFormats() {
  TRegistry& R = Registry();
  std::lock_guard Guard(R.Lock);
  // The copy is made before the guard releases the lock, so callers can iterate without it.
  return R.Files;
}

// Works from signatures alone and ignores the registry, so registering or unregistering a class
// does not change the answer.
TGraphicClass TPicture::SniffGraphicClass(std::span<const uint8_t> Bytes) {
  if (IsPngSignature(Bytes)) return &TPngImage::ClassInfo;
  if (IsJpegSignature(Bytes)) return &TJPEGImage::ClassInfo;
  if (IsBmpSignature(Bytes)) return &TBitmap::ClassInfo;
  if (IsEmfSignature(Bytes)) return &TMetafile::ClassInfo;
  return nullptr;
}

TPicture::~TPicture() = default;

void TPicture::Install(std::unique_ptr<TGraphic> AGraphic) {
  // Destroys the old graphic, so pointers and references obtained from it end here, including the
  // one from GetBitmap.
  FGraphic = std::move(AGraphic);
  if (FGraphic) {
    // The handler captures this and reads FOnChange at call time, so a change handler set later is
    // still honoured. It also ties the graphic to this picture's address.
    FGraphic->SetOnChange([this](TGraphic*) {
      if (FOnChange) FOnChange(FGraphic.get());
    });
    // A graphic keeps a handler of its own unless the picture has one.
    if (FOnProgress) FGraphic->SetOnProgress(FOnProgress);
  }
  // Also reports a null graphic, so listeners learn that the picture was cleared.
  if (FOnChange) FOnChange(FGraphic.get());
}

void TPicture::SetGraphic(const TGraphic* AGraphic) {
  // Setting the graphic already held does nothing and reports no change. A null argument passes on
  // to Install and is reported even if the picture was empty.
  if (AGraphic == FGraphic.get() && AGraphic) return;
  Install(AGraphic ? CloneGraphicOfClass(*AGraphic) : nullptr);
}

void TPicture::TakeGraphic(std::unique_ptr<TGraphic> AGraphic) {
  Install(std::move(AGraphic));
}

// Converts the picture in place: after the call it holds a bitmap, and any other kind of graphic
// is gone. An empty picture gets an empty bitmap. The reference lasts until the next graphic is
// installed.
TBitmap& TPicture::GetBitmap() {
  if (auto* B = dynamic_cast<TBitmap*>(FGraphic.get())) return *B;
  auto B = std::make_unique<TBitmap>();
  if (FGraphic) {
    try {
      B->Assign(*FGraphic);
    } catch (const EConvertError&) {
      // A graphic that cannot copy itself into a bitmap is drawn onto a white one of its size.
      B->Reset(pf24bit, FGraphic->GetWidth(), FGraphic->GetHeight());
      // Without a size there is nothing to draw on. The white fill comes first because drawing may
      // leave pixels uncovered.
      if (!B->GetEmpty()) {
        B->GetCanvas().FillRect(Rect(0, 0, B->GetWidth(), B->GetHeight()),
                                TBrushSpec::Solid(clWhite));
        FGraphic->Draw(B->GetCanvas(), Rect(0, 0, B->GetWidth(), B->GetHeight()));
      }
    }
  }
  // Bound before the move, which empties B; the bitmap itself stays at the same address.
  TBitmap& Result = *B;
  Install(std::move(B));
  return Result;
}

void TPicture::LoadFromFile(const std::string& FileName) {
  TGraphicClass Class = FindGraphicClass(ExtensionOf(FileName));
  std::unique_ptr<TGraphic> G = Class->Create();
  // Set before loading, since Install runs too late for the load to report its progress.
  G->SetOnProgress(FOnProgress);
  G->LoadFromFile(FileName);
  Install(std::move(G));
}

void TPicture::SetOnProgress(TGraphicProgressEvent Value) {
  FOnProgress = std::move(Value);
  // An empty Value is passed on too and clears the graphic's handler, whereas Install leaves that
  // handler alone when the picture has none.
  if (FGraphic) FGraphic->SetOnProgress(FOnProgress);
}

void TPicture::SaveToFile(const std::string& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromStream(TStream& Stream) {
  uint8_t Head[44] = {}; // the metafile's signature lies at offset 40
  int64_t Start = Stream.GetPosition();
  int64_t Got = Stream.Read(Head, sizeof Head);
  // The peek must be undone so that the decoder starts at the signature; the stream therefore has
  // to support seeking.
  Stream.SetPosition(Start);
  // Only the bytes really read are examined, not the zero padding; a negative count is taken as 0.
  TGraphicClass Class = SniffGraphicClass({Head, size_t(std::max<int64_t>(Got, 0))});
  if (!Class) throw EInvalidGraphic("Unknown picture format");
  std::unique_ptr<TGraphic> G = Class->Create();
  G->SetOnProgress(FOnProgress);
  G->LoadFromStream(Stream);
  Install(std::move(G));
}

void TPicture::SaveToStream(TStream& Stream) {
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

void TPicture::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  TGraphicClass Class = FindClipboardClass(AFormat);
  if (!Class) throw EInvalidGraphic("Unsupported clipboard format " + std::to_string(AFormat));
  std::unique_ptr<TGraphic> G = Class->Create();
  G->SetOnProgress(FOnProgress);
  G->LoadFromClipboardFormat(AFormat, AData);
  Install(std::move(G));
}

void TPicture::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  // Cleared first, so an empty picture answers format 0 and no data instead of the caller's old
  // values.
  AFormat = 0;
  AData.clear();
  if (FGraphic) FGraphic->SaveToClipboardFormat(AFormat, AData);
}
