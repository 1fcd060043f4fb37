/*
 * Checks the picture layer: finding a graphic class by extension, clipboard format or leading
 * bytes, loading and saving through TPicture, and copying between graphic classes. A class is
 * identified by the address of its ClassInfo, which GetClass returns and the registry hands back.
 * Two small classes defined here stand in for formats from elsewhere, one registered for a while
 * and one that can do nothing but draw. The registry is shared by the tests in the process, so the
 * temporary entries are removed again.
 */
#include "platform/Picture.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/JPEGImage.h"
#include "platform/PictureClipboard.h"
#include "platform/PictureFixtures.h"
#include "platform/PngImage.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixtures;

namespace {

// A graphic class of a reader, as readers register theirs.
class TTestGraphic : public TBitmap {
public:
  static const TGraphicClassInfo ClassInfo;
  TGraphicClass GetClass() const override { return &ClassInfo; }
};
// The function makes an empty object of the class, so code holding just the class info can create
// one.
const TGraphicClassInfo TTestGraphic::ClassInfo{
    "TTestGraphic", [] { return std::unique_ptr<TGraphic>(std::make_unique<TTestGraphic>()); }};

// A graphic that only knows how to draw itself: a red square with a one-pixel white margin.
class TDrawOnly : public TGraphic {
public:
  static const TGraphicClassInfo ClassInfo;
  TGraphicClass GetClass() const override { return &ClassInfo; }
  void Draw(TDC& DC, const TRect& R) override {
    // The right and bottom edges are exclusive. At 6 by 4 the fill covers x 1 to 4 and y 1 to 2,
    // which leaves the margin untouched.
    DC.FillRect(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1), TBrushSpec::Solid(clRed));
  }
  bool GetEmpty() const override { return false; }
  int32_t GetWidth() const override { return 6; }
  int32_t GetHeight() const override { return 4; }
  // The size is fixed and there is no file form, so these overrides deliberately change nothing.
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
};
const TGraphicClassInfo TDrawOnly::ClassInfo{
    "TDrawOnly", [] { return std::unique_ptr<TGraphic>(std::make_unique<TDrawOnly>()); }};

} // namespace

TEST(Picture, RegistryFindsExtensionsInAnyLetterCase) {
  struct Case {
    const char* Extension;
    TGraphicClass Class;
  } Cases[] = {{"PNG", &TPngImage::ClassInfo},   {"png", &TPngImage::ClassInfo},
               {".Png", &TPngImage::ClassInfo},  {"jpg", &TJPEGImage::ClassInfo},
               {"JPEG", &TJPEGImage::ClassInfo}, {"bmp", &TBitmap::ClassInfo}};
  for (const Case& C : Cases)
    EXPECT_EQ(TPicture::FindGraphicClass(C.Extension), C.Class);
  // An unknown extension raises instead of returning null. "pn" shows that a mere prefix of a
  // known extension does not match.
  for (const char* Unknown : {"xyz", "", ".", "pn"})
    EXPECT_THROW(TPicture::FindGraphicClass(Unknown), EInvalidGraphic) << Unknown;

  TPicture::RegisterFileFormat("TGX", "Test pictures", &TTestGraphic::ClassInfo);
  TPicture::RegisterClipboardFormat(RegisterClipboardFormat("Test Image"),
                                    &TTestGraphic::ClassInfo);
  EXPECT_EQ(TPicture::FindGraphicClass("tgx"), &TTestGraphic::ClassInfo);
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(RegisterClipboardFormat("TEST IMAGE")));
  // One call drops both the extension and the clipboard format of the class, and the last check
  // shows that other classes stay registered.
  TPicture::UnregisterGraphicClass(&TTestGraphic::ClassInfo);
  EXPECT_THROW(TPicture::FindGraphicClass("tgx"), EInvalidGraphic);
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(RegisterClipboardFormat("Test Image")));
  EXPECT_EQ(TPicture::FindGraphicClass("png"), &TPngImage::ClassInfo);
}

TEST(Picture, ClipboardFormatNumbersAreStable) {
  uint16_t A = RegisterClipboardFormat("Kv Test A");
  uint16_t B = RegisterClipboardFormat("Kv Test B");
  // Windows numbers registered formats from 0xC000 up, which keeps them apart from predefined ones
  // such as CF_DIB.
  EXPECT_GE(A, 0xC000);
  EXPECT_NE(A, B);
  EXPECT_EQ(RegisterClipboardFormat("Kv Test A"), A);
  // Names are compared without regard to case, and the first spelling is the one reported back.
  EXPECT_EQ(RegisterClipboardFormat("KV TEST a"), A);
  EXPECT_EQ(GetClipboardFormatName(A), "Kv Test A");
  EXPECT_EQ(GetClipboardFormatName(CF_DIB), "");
  EXPECT_THROW(RegisterClipboardFormat(""), EInvalidGraphic);
}

TEST(Picture, LoadsByExtensionAndBySignature) {
  namespace fs = std::filesystem;
  // The extension decides, in any letter case.
  std::string Upper = OutputPath("Picture Upper.PNG");
  fs::copy_file(Path("rgba.png"), Upper, fs::copy_options::overwrite_existing);
  TPicture P;
  int Changes = 0;
  // The counter shows that one load reports one change, not one for each step inside it.
  P.SetOnChange([&](TGraphic*) { ++Changes; });
  P.LoadFromFile(Upper);
  ASSERT_NE(dynamic_cast<TPngImage*>(P.GetGraphic()), nullptr);
  EXPECT_EQ(P.GetWidth(), W);
  EXPECT_EQ(Changes, 1);

  // A failing load (unknown extension, bad bytes) leaves the picture as it was.
  EXPECT_THROW(P.LoadFromFile(OutputPath("nothing.xyz")), EInvalidGraphic);
  // The file holds PNG data under a JPEG name. Loading a file trusts its extension, so the JPEG
  // reader gets the bytes and refuses them; there is no second attempt by content.
  std::string Wrong = OutputPath("wrong.jpg");
  fs::copy_file(Path("rgba.png"), Wrong, fs::copy_options::overwrite_existing);
  EXPECT_THROW(P.LoadFromFile(Wrong), EInvalidGraphic);
  EXPECT_NE(dynamic_cast<TPngImage*>(P.GetGraphic()), nullptr);

  // Streams are recognised by their first bytes.
  struct Case {
    const char* Name;
    TGraphicClass Class;
  } Cases[] = {{"grey.jpg", &TJPEGImage::ClassInfo},
               {"index8.bmp", &TBitmap::ClassInfo},
               {"palette2.png", &TPngImage::ClassInfo}};
  for (const Case& C : Cases) {
    TMemoryStream S(Bytes(C.Name));
    P.LoadFromStream(S);
    EXPECT_EQ(P.GetGraphic()->GetClass(), C.Class) << C.Name;
  }
  // These bytes match no registered class, so recognition itself fails.
  TMemoryStream Garbage(std::vector<uint8_t>{'G', 'I', 'F', '8'});
  EXPECT_THROW(P.LoadFromStream(Garbage), EInvalidGraphic);

  // The bitmap view converts; saving writes the graphic's own format.
  P.LoadFromFile(Path("palette2.png"));
  TBitmap& B = P.GetBitmap();
  // Index(1, 0) is 1, which makes the expected colour red.
  EXPECT_EQ(B.GetPixelColor(1, 0), Palette(Index(1, 0)));
  std::string Saved = OutputPath("picture-saved.bmp");
  // Asking for the bitmap has turned the picture's graphic into one, so BMP data is written and
  // the .bmp name fits when Q loads it.
  P.SaveToFile(Saved);
  TPicture Q;
  Q.LoadFromFile(Saved);
  // The cast to a reference throws if the loaded graphic is not a bitmap, so the class is checked
  // here as well.
  EXPECT_EQ(dynamic_cast<TBitmap&>(*Q.GetGraphic()).GetPixelColor(1, 0), Palette(Index(1, 0)));

  // Clipboard data goes through the class registered for its format.
  uint16_t Format = 0;
  std::vector<uint8_t> Data;
  Q.SaveToClipboardFormat(Format, Data);
  TPicture R;
  R.LoadFromClipboardFormat(Format, Data);
  EXPECT_EQ(R.GetWidth(), W);
  EXPECT_THROW(R.LoadFromClipboardFormat(CF_TEXT, Data), EInvalidGraphic);
}

TEST(Picture, GraphicsCopyAcrossClasses) {
  TPngImage Png;
  Png.LoadFromFile(Path("rgba.png"));
  TBitmap B;
  B.Assign(Png);
  // The formula gives red 120, green 100 and blue 100 at this position.
  EXPECT_EQ(B.GetPixelColor(2, 1), Rgb(2, 1));
  TJPEGImage J;
  J.Assign(B);
  // JPEG compression is lossy, so the size is compared and the pixels are not.
  EXPECT_EQ(J.GetWidth(), W);
  std::unique_ptr<TGraphic> Clone = CloneGraphicOfClass(Png);
  EXPECT_EQ(Clone->GetClass(), &TPngImage::ClassInfo);
  EXPECT_TRUE(Clone->GetTransparent());
  TPicture P;
  P.SetGraphic(&Png);
  // SetGraphic stores a copy. Png is a local object, so the picture must not keep a pointer to it.
  EXPECT_NE(P.GetGraphic(), &Png);
  EXPECT_EQ(P.GetHeight(), H);
  // Copying between classes that do not know each other raises.
  EXPECT_THROW(Png.Assign(J), EConvertError);
  TDrawOnly Drawing;
  EXPECT_THROW(B.Assign(Drawing), EConvertError);
  // ... but the picture's bitmap view draws such a graphic.
  P.TakeGraphic(std::make_unique<TDrawOnly>());
  // The picture makes a bitmap of the graphic's size and lets the graphic draw on white: (0, 0)
  // lies in the margin, (3, 2) in the red area.
  TBitmap& Drawn = P.GetBitmap();
  EXPECT_EQ(Drawn.GetWidth(), 6);
  EXPECT_EQ(Drawn.GetPixelColor(0, 0), clWhite);
  EXPECT_EQ(Drawn.GetPixelColor(3, 2), clRed);
}
