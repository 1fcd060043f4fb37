/*
 * Checks the DXF picture class from outside: its registration, loading from a stream, and copying
 * through the clipboard. The loads run through the converter the picture owns, and the tests then
 * look at its blocks, layouts and source to see what a good, repeated or failed load leaves
 * behind. The format registrations, the loading flag and the clipboard belong to the whole
 * process, so a test that changes the registrations or the clipboard has to put them back before
 * the next one runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DXFTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DXFVport.h"
#include "model/ExtensionRegistry.h"
#include "model/entities/Line.h"
#include "platform/Picture.h"
#include "platform/PictureClipboard.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// Empties the process clipboard when the test ends, also on failure.
struct TClipboardScope {
  // Runs on a fatal assertion too, since that returns from the test body and destroys the locals.
  ~TClipboardScope() { EmptyClipboard(); }
};

// Hands back the picture whether or not the load threw, so a test can look at what a failed read
// left in it. Without AError the message is dropped, and the failure shows only in the state of
// the picture.
std::unique_ptr<TkvCADdxfImage> LoadPicture(const std::string& ABytes,
                                            std::string* AError = nullptr) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S(ABytes);
  try {
    P->LoadFromStream(S);
  } catch (const std::exception& E) {
    if (AError) *AError = E.what();
  }
  return P;
}

} // namespace

TEST(DXFImage, RegisteredForTheExtensionAndTheClipboard) {
  // The lookups take the extension with or without its dot, and in capitals as well.
  EXPECT_EQ(TPicture::FindGraphicClass(".DXF"), &TkvCADdxfImage::ClassInfo);
  EXPECT_EQ(FindXRefFormat("dxf"), &TkvCADdxfImage::ImageClassInfo);
  EXPECT_EQ(GetClipboardFormatName(DXFClipboardFormat()), "Brenmoor DXF Image");
  EXPECT_EQ(TPicture::FindClipboardClass(DXFClipboardFormat()), &TkvCADdxfImage::ClassInfo);
  auto P = NewCADImage<TkvCADdxfImage>();
  EXPECT_TRUE(P->IsCADDrawing());
  // A picture of a file whose objects carry handles: its document checks them.
  EXPECT_TRUE(TkvCADdxfImage::ImageClassInfo.InheritsFrom(&TkvImageWithHandles::ImageClassInfo));
  EXPECT_TRUE(P->GetConverter()->GetMapEntities()->HasGeneratedList());
  EXPECT_EQ(P->GetCBFormat(), DXFClipboardFormat());
  // Shut-down removes the registrations; start-up enters them again.
  DXFImageFinalization();
  EXPECT_EQ(FindXRefFormat(".dxf"), nullptr);
  // The two lookups report a missing format differently: FindXRefFormat returns null,
  // FindGraphicClass throws.
  EXPECT_THROW(TPicture::FindGraphicClass("dxf"), EInvalidGraphic);
  // The clipboard tests rely on these registrations. The checks since the shut-down are EXPECTs,
  // which do not return, so this line is reached even when one of them fails.
  DXFImageInitialization();
  EXPECT_EQ(FindXRefFormat(".dxf"), &TkvCADdxfImage::ImageClassInfo);
}

TEST(DXFImage, LoadKeepsTheFileInformationAndSelectsALayout) {
  TStandInRow<TkvDXFLine> Row("LINE");
  auto P = LoadPicture(DxfText({{999, "made by a test"},
                                {0, "SECTION"},
                                {2, "ENTITIES"},
                                {0, "LINE"},
                                {0, "ENDSEC"},
                                {0, "EOF"}}));
  // The 999 comment is stored in capitals, although the file has it in lower case.
  EXPECT_EQ(P->GetFileInfo(), "MADE BY A TEST");
  EXPECT_FALSE(TkvCADImage::IsLoading());
  ASSERT_NE(P->GetCurrentLayout(), nullptr);
  EXPECT_EQ(P->GetCurrentLayout(), P->GetLayout(0));
  EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 1);
  // The converter lets go of its source once the load is done, which is why a later clipboard save
  // has nothing to give.
  EXPECT_EQ(P->GetConverter()->GetSource(), nullptr);
  // Loading again replaces the drawing.
  TStringStream S(DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}));
  P->LoadFromStream(S);
  // The second file has no 999 comment, so the text of the first load must be cleared and not
  // merely left alone.
  EXPECT_EQ(P->GetFileInfo(), "");
  EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 0);
  EXPECT_EQ(P->GetCurrentLayout(), P->GetLayout(0));
}

TEST(DXFImage, ActiveViewportTwistTurnsTheModelLayout) {
  TStandInRow<TkvDXFLine> Row("LINE");
  auto P = NewCADImage<TkvCADdxfImage>();
  // The read notification of the section makes a twisted "*ACTIVE" entry, as a VPORT would.
  bool Made = false;
  // Set before LoadFromStream, because the whole read happens inside that one call. The
  // notification comes more than once, and Made limits the change to the first.
  P->GetConverter()->OnRead() = [&](void*) {
    if (Made) return;
    Made = true;
    auto* V = dynamic_cast<TkvDXFVport*>(P->GetConverter()->TableItemByName("*ACTIVE", csVPorts));
    V->SetViewTwistAngle(90);
  };
  TStringStream S(
      DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}));
  P->LoadFromStream(S);
  const TFMatrix M = P->GetConverter()->GetModelLayout()->RotMatrix();
  EXPECT_NEAR(M.EX.X, 0, 1e-12);
  // A turn by 90 degrees takes the X axis to (0, 1) or (0, -1). The absolute value leaves the
  // direction of the turn open.
  EXPECT_NEAR(std::fabs(M.EX.Y), 1, 1e-12);
}

TEST(DXFImage, ReadErrorLeavesTheLoadedDrawingShown) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TBinDxf B;
  // The first LINE is complete when the second begins. The second has a group 10, whose value is
  // an eight-byte double, but only one byte follows, so the read fails there and one line remains.
  B.Str(0, "SECTION").Str(2, "ENTITIES").Str(0, "LINE").Dbl(10, 5).Str(0, "LINE").Code(10).Raw("x");
  std::string Error;
  auto P = LoadPicture(B.Data(), &Error);
  EXPECT_EQ(Error.rfind("DXF read error on line 0: ", 0), 0u) << Error;
  EXPECT_FALSE(TkvCADImage::IsLoading());
  ASSERT_NE(P->GetCurrentLayout(), nullptr);
  EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 1);
}

TEST(DXFImage, Clipboard) {
  TClipboardScope Scope;
  TStandInRow<TkvDXFLine> Row("LINE");
  const std::string Text =
      DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}});
  auto P = NewCADImage<TkvCADdxfImage>();
  // The DXF format reads the clipboard's text.
  SetClipboardData(CF_TEXT, std::vector<uint8_t>(Text.begin(), Text.end()));
  // The data argument is empty; the drawing comes from the CF_TEXT entry set above.
  P->LoadFromClipboardFormat(DXFClipboardFormat(), {});
  EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 1);
  // After a completed load the source is gone: nothing is handed out.
  uint16_t Format = 7;
  std::vector<uint8_t> Data{1};
  // Format and Data start out filled, so the checks below prove that the call resets both and does
  // not just return early.
  P->SaveToClipboardFormat(Format, Data);
  EXPECT_EQ(Format, 0);
  EXPECT_TRUE(Data.empty());
  // Another format, or no text on the clipboard, is refused before anything is read.
  EXPECT_THROW(P->LoadFromClipboardFormat(CF_TEXT, Data), EInvalidGraphic);
  EmptyClipboard();
  try {
    P->LoadFromClipboardFormat(DXFClipboardFormat(), {});
    ADD_FAILURE() << "no error";
  } catch (const EInvalidGraphic& E) {
    EXPECT_STREQ(E.what(), "Invalid DXF data");
  }
  // Both refusals left the earlier drawing in place.
  EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 1);
}

TEST(DXFImage, ClipboardCopyWhileTheSourceIsHeld) {
  TClipboardScope Scope;
  auto P = NewCADImage<TkvCADdxfImage>();
  TStringStream S("  0\nEOF\n");
  // Attaching a stream without loading it keeps the source held, the state in which a save has
  // bytes to hand out.
  P->GetConverter()->SetSourceStream(S);
  uint16_t Format = 0;
  std::vector<uint8_t> Data;
  P->SaveToClipboardFormat(Format, Data);
  EXPECT_EQ(Format, CF_TEXT);
  EXPECT_EQ(std::string(Data.begin(), Data.end()), "  0\nEOF\n");
  std::vector<uint8_t> Marker;
  // Besides returning the text, the save puts a four-byte entry on the clipboard under the DXF
  // format itself.
  EXPECT_TRUE(GetClipboardData(DXFClipboardFormat(), Marker));
  EXPECT_EQ(Marker.size(), 4u);
}
