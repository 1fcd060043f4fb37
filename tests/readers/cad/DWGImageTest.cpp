// The DWG picture and its reader driver: registration, version checks, the file header and its
// locators, the preview, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "DWGTestFiles.h"
#include "DWGTestSupport.h"
#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/ExtensionRegistry.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "platform/SettingScope.h"
#include "readers/cad/dwg/DWGConverter.h"
#include "readers/cad/dwg/DWGErrors.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgimage_test {

using namespace kvtest;

namespace {

// A reader that, once its objects are read, remembers a failure as the object guard would.
class TFailingReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  static inline std::exception_ptr Error;
  static inline uint64_t Handle = 0;
  void ReadObjects() override {
    TdwgReader::ReadObjects();
    RememberObjectError(Error, Handle);
    // Only the first failure counts.
    RememberObjectError(std::make_exception_ptr(EConvertError("later")), 0x99);
  }
};

class TFailingImage : public TkvDWGImage {
protected:
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream) override {
    return std::make_unique<TFailingReader>(GetConverter(), AStream);
  }
};

} // namespace

TEST(DWGImage, RegisteredForItsExtensionsAndTheClipboard) {
  for (const char* Ext : {".dwg", ".DWT", "gp2"}) {
    SCOPED_TRACE(Ext);
    EXPECT_EQ(TPicture::FindGraphicClass(Ext), &TkvDWGImage::ClassInfo);
    EXPECT_EQ(FindXRefFormat(Ext), &TkvDWGImage::ImageClassInfo);
  }
  EXPECT_EQ(GetClipboardFormatName(DWGClipboardFormat()), "Brenmoor DWG Image");
  auto P = NewCADImage<TkvDWGImage>();
  EXPECT_TRUE(P->IsCADDrawing());
  EXPECT_EQ(P->GetCBFormat(), DWGClipboardFormat());
  EXPECT_NE(dynamic_cast<TkvDWGConverter*>(P->GetConverter()), nullptr);
  DWGImageFinalization();
  EXPECT_EQ(FindXRefFormat(".dwg"), nullptr);
  EXPECT_THROW(TPicture::FindGraphicClass("dwt"), EInvalidGraphic);
  DWGImageInitialization();
  EXPECT_EQ(FindXRefFormat(".dwt"), &TkvDWGImage::ImageClassInfo);
}

TEST(DWGImage, AnEmptyStreamGivesAnEmptyPicture) {
  std::string Error;
  auto P = LoadDWG({}, &Error);
  EXPECT_EQ(Error, "");
  EXPECT_FALSE(TkvCADImage::IsLoading());
  EXPECT_EQ(P->GetPreview(), nullptr);
}

TEST(DWGImage, VersionsItDoesNotRead) {
  struct TRow {
    const char* Text;
    const char* Error;
  } Rows[] = {
      {"AC1032", "Unsupported new DWG version ID: \"AC1032\""},
      {"AC1011", "Unsupported new DWG version ID: \"AC1011\""},
      {"XY1015", "Unsupported old DWG version ID: \"XY1015\": the file is not a DWG file"},
      {"# kvdraw", "Unsupported old DWG version ID: \"# kvdr\": the file is not a DWG file"},
      {"AC10", "Unsupported old DWG version ID: \"AC10\""},
      // Bytes that are not text are shown as numbers; what the file is instead is named.
      {"\x89PNG\r\n\x1A\n",
       "Unsupported old DWG version ID: bytes 89 50 4E 47 0D 0A: the file is a "
       "PNG picture, not a DWG file"},
      {"AC\xFF\x01\x02\x03",
       "Unsupported old DWG version ID: bytes 41 43 FF 01 02 03: the file is not a DWG file"},
      {"  0\r\nSECTION\r\n", "Unsupported old DWG version ID: bytes 20 20 30 0D 0A 53: the file "
                             "is a DXF drawing, not a DWG file"},
      {"%PDF-1.4\n",
       "Unsupported old DWG version ID: \"%PDF-1\": the file is a PDF document, not a "
       "DWG file"},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Text);
    std::vector<uint8_t> Bytes(R.Text, R.Text + std::strlen(R.Text));
    Bytes.resize(Bytes.size() + (std::strlen(R.Text) >= 6 ? 64 : 0), 0);
    std::string Error;
    LoadDWG(Bytes, &Error);
    EXPECT_EQ(Error, R.Error);
  }
  // R9 to R12 files go to their own reader: a file shorter than its 356-byte header fails with
  // the read error of that reader.
  for (const char* Text : {"AC1009", "AC1006", "AC1004", "AC2.10"}) {
    std::vector<uint8_t> Bytes(Text, Text + 6);
    Bytes.resize(64, 0);
    auto P = NewCADImage<TkvDWGImage>();
    TMemoryStream S(Bytes);
    EXPECT_THROW(P->LoadFromStream(S), EReadError) << Text;
  }
}

TEST(DWGImage, FileHeaderFailures) {
  {
    std::vector<uint8_t> F = DWGCorpusBytes("2004_Line.dwg");
    ASSERT_FALSE(F.empty());
    F[0x18] = 1;
    std::string Error;
    LoadDWG(F, &Error);
    EXPECT_EQ(Error, "Encrypted by password");
  }
  {
    std::vector<uint8_t> F = DWGCorpusBytes("2000_Line.dwg");
    ASSERT_FALSE(F.empty());
    // The first locator's section runs one byte past the end of the file.
    PutLE(F, 25 + 5, F.size() - GetLE32(F, 25 + 1) + 1, 4);
    std::string Error;
    auto P = LoadDWG(F, &Error);
    EXPECT_EQ(Error, "DWG file header is corrupted: the file is cut short (it ends at byte " +
                         std::to_string(F.size()) + ", before the end of its header variables at " +
                         "byte " + std::to_string(F.size() + 1) + ")");
    EXPECT_FALSE(TkvCADImage::IsLoading());
    EXPECT_EQ(P->GetConverter()->GetStatus(), stDefault);
  }
  {
    // Shorter than the file header.
    std::vector<uint8_t> F = DWGCorpusBytes("2000_Line.dwg");
    F.resize(20);
    std::string Error;
    LoadDWG(F, &Error);
    EXPECT_EQ(Error, "DWG file header is corrupted: the file is cut short (it ends at byte 20, "
                     "before the end of its file header at byte 25)");
  }
}

// A copy cut short says so and names the part it ends in, for every container; where only data
// pages are lost and every object read is whole, the picture says what it left out.
TEST(DWGImage, CopiesCutShortSayWhereTheyEnd) {
  const struct {
    const char* File;
    double Part; // of the file's bytes kept
    const char* Error;
  } Cases[] = {
      {"2000_Line.dwg", 30.0,
       "DWG file header is corrupted: the file is cut short (it ends at "
       "byte 30, before the end of its list of sections at byte 79)"},
      {"sample_2000.dwg", 0.9,
       "DWG file header is corrupted: the file is cut short (it ends at "
       "byte 19824, before the end of its object map at byte 21880)"},
      {"example_r13.dwg", 0.5,
       "DWG file header is corrupted: the file is cut short (it ends at "
       "byte 259997, before the end of its object map at byte 519794)"},
      {"example_2004.dwg", 0.5,
       "DWG file header is corrupted: the file is cut short (it ends at "
       "byte 93945, before the end of its page map at byte 187572)"},
      {"2013_Line.dwg", 0.8,
       "DWG file header is corrupted: the file is cut short (it ends at "
       "byte 30368, before the end of its section map at byte 30900)"},
      {"2013_Line.dwg", 0.9,
       "EReadError: Entity handle = $18A. Its data could not be read: the "
       "file is cut short (2 data pages lie past its end)."},
      {"2007_Line.dwg", 512.0,
       "Error in DWG 2007 header: the file is cut short (it ends at byte "
       "512, before the end of its file header at byte 893)"},
      {"2007_Line.dwg", 0.5,
       "DWG file header is corrupted: the file is cut short (it ends at "
       "byte 37440, before the end of its section map at byte 68208)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.File) + " " + std::to_string(C.Part));
    std::vector<uint8_t> F = DWGCorpusBytes(C.File);
    ASSERT_FALSE(F.empty());
    F.resize(C.Part > 1 ? size_t(C.Part) : size_t(double(F.size()) * C.Part));
    std::string Error;
    LoadDWG(F, &Error);
    EXPECT_EQ(Error, C.Error);
  }
  // The second page of the objects loses its signature: the objects it held are not there.
  std::vector<uint8_t> F = DWGCorpusBytes("2004_Line.dwg");
  const auto Pages = DataPages2004(F);
  const auto Second = std::find_if(Pages.begin(), Pages.end(),
                                   [](const auto& P) { return P.StartOffset == 0x7400; });
  ASSERT_NE(Second, Pages.end());
  F[Second->At] ^= 0xFF;
  std::string Error;
  auto P = LoadDWG(F, &Error);
  EXPECT_EQ(Error, "");
  EXPECT_EQ(P->GetLoadWarnings(),
            std::vector<std::string>{"1 data page is damaged; what it holds is not shown"});
  EXPECT_TRUE(LoadDWG(DWGCorpusBytes("2004_Line.dwg"))->GetLoadWarnings().empty());
}

TEST(DWGImage, PreviewOnlyLoads) {
  TSettingScope<bool> PreviewOnly(LoadPreviewOnly, true);
  {
    // A BMP preview: nothing else is read, and the picture is the bitmap.
    auto P = LoadDWG(DWGCorpusBytes("2000_Line.dwg"));
    ASSERT_NE(P->GetPreview(), nullptr);
    EXPECT_FALSE(P->GetEmpty());
    EXPECT_EQ(P->GetWidth(), 256);
    EXPECT_EQ(P->GetHeight(), 102);
    // Neither the sections nor the objects were read.
    EXPECT_EQ(P->GetConverter()->GetSource(), nullptr);
    EXPECT_NE(P->GetConverter()->GetHeadVarStruct().TextSize, 0.2);
    TBitmap Out(256, 102, pf32bit);
    TBitmap& Preview = *P->GetPreview();
    P->Draw(Out.GetCanvas(), TRect{0, 0, 256, 102});
    int32_t Same = 0, Differ = 0;
    for (int32_t Y = 0; Y < 102; Y += 7)
      for (int32_t X = 0; X < 256; X += 7)
        (Out.GetPixelColor(X, Y) == Preview.GetPixelColor(X, Y) ? Same : Differ)++;
    EXPECT_GT(Same, 20 * Differ);
    // A copy takes the preview.
    auto Q = NewCADImage<TkvDWGImage>();
    Q->Assign(*P);
    ASSERT_NE(Q->GetPreview(), nullptr);
    EXPECT_NE(Q->GetPreview(), P->GetPreview());
    EXPECT_EQ(Q->GetWidth(), 256);
  }
  for (const char* Name : {"2013_Line.dwg", "2000_PolyLine2D.dwg"}) {
    // Without a BMP the whole drawing is read.
    SCOPED_TRACE(Name);
    auto P = LoadDWG(DWGCorpusBytes(Name));
    EXPECT_EQ(P->GetPreview(), nullptr);
    EXPECT_NE(P->GetConverter()->GetSource(), nullptr);
  }
  {
    // An entry that points outside the file gives no preview either.
    std::vector<uint8_t> F = DWGCorpusBytes("2000_Line.dwg");
    const size_t Entry = GetLE32(F, 0x0D) + 21 + 9;
    ASSERT_EQ(F[Entry], 2);
    PutLE(F, Entry + 1, F.size() - 100, 4);
    auto P = LoadDWG(F);
    EXPECT_EQ(P->GetPreview(), nullptr);
  }
}

TEST(DWGImage, AnObjectFailureIsRaisedAfterThePasses) {
  struct TRow {
    std::exception_ptr Error;
    uint64_t Handle;
    const char* Class;
    const char* Message;
  } Rows[] = {
      {std::make_exception_ptr(EkvIncorrectNameLayer("bad name")), 0x1F, "EkvIncorrectNameLayer",
       "EkvIncorrectNameLayer: Entity handle = $1F. Its data could not be read."},
      {std::make_exception_ptr(EReadError("past the end")), 0xABC12, "EReadError",
       "EReadError: Entity handle = $ABC12. Its data could not be read."},
      {std::make_exception_ptr(EdwgError("x")), 0, "EdwgError",
       "EdwgError. Its data could not be read."},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Message);
    TFailingReader::Error = R.Error;
    TFailingReader::Handle = R.Handle;
    auto P = NewCADImage<TFailingImage>();
    TMemoryStream S(DWGCorpusBytes("2000_Line.dwg"));
    std::string Message, Class;
    try {
      P->LoadFromStream(S);
    } catch (const Exception& E) {
      Message = E.what();
      Class = E.ClassName();
    }
    EXPECT_EQ(Message, R.Message);
    EXPECT_EQ(Class, R.Class);
    // What was read stays, and the picture shows it.
    TkvDXFConverter* C = P->GetConverter();
    EXPECT_EQ(C->GetStatus(), stDefault);
    EXPECT_FALSE(TkvCADImage::IsLoading());
    EXPECT_EQ(C->GetLayoutsCount(), 1);
    EXPECT_NE(P->GetCurrentLayout(), nullptr);
    EXPECT_DOUBLE_EQ(C->GetHeadVarStruct().TextSize, 0.2);
  }
  TFailingReader::Error = nullptr;
}

} // namespace dwgimage_test
