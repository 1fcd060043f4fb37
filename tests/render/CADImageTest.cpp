/*
 * Exercises the picture class through its public calls: the state of a new picture, documents
 * shared by reference count, change notifications, clipping, saving and external references. Tests
 * build their own pictures, change them and read back state, bytes or pixels. Two helpers support
 * them: one counts change callbacks, the other puts a picture inside a block of another picture's
 * document. Tests with nested or shared pictures also depend on who owns what, so the order in
 * which objects are moved, detached and freed matters there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fonts/TTFGlyphCache.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvStringLists.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/entities/ImageDef.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "render/kvSelection.h"

namespace {

// Counts change notifications of a picture.
struct TChangeCounter {
  int Count = 0;
  explicit TChangeCounter(TkvCADImage& P) {
    // The callback keeps this counter's address, so the counter must not be copied or moved and
    // must stay alive while the picture can still notify.
    P.SetOnChange([this](TGraphic*) { ++Count; });
  }
};

// Takes over the picture: it moves into a reference entity, which then moves into the new block as
// its first entity. The path is stored on the block, apart from the picture's own file name, so
// the two can differ, as "B.DWG" and "/d/b.dwg" do below.
TkvDXFBlock* AddXRefBlock(TkvDXFConverter* C, const std::string& AName,
                          std::unique_ptr<TGraphic> APicture, const std::string& APath) {
  auto* B = static_cast<TkvDXFBlock*>(
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
  auto X = MakeEntity<TkvDXFXrefBase>();
  X->SetCADImage(std::move(APicture));
  B->AddEntity(std::move(X));
  B->SetXrefPath(APath);
  return B;
}

} // namespace

TEST(CADImage, NewPictureAnswers) {
  TPicturePtr P = NewPicture();
  EXPECT_EQ(P->GetWidth(), 1);
  EXPECT_EQ(P->GetHeight(), 1);
  EXPECT_FALSE(P->GetEmpty());
  EXPECT_EQ(P->GetLayoutsCount(), 2);
  EXPECT_EQ(P->GetCurrentLayout(), nullptr);
  // The unit follows the document's header variable, so this test accepts metric or imperial and
  // only requires that the answers agree.
  EXPECT_EQ(P->GetMillimetres(), P->GetConverter()->GetHeadVarStruct().Measurement);
  EXPECT_EQ(P->GetBackgroundColor(), 0xFFFFFFu);
  EXPECT_EQ(P->GetChangeBackgroundColor(), GetShadedGray(0xFFFFFF));
  EXPECT_EQ(P->GetPlotWindowAreaColor(), 0xE1E1E1u);
  EXPECT_EQ(P->GetBorderSize(), 0.125);
  EXPECT_EQ(P->GetBorderType(), btRatio);
  EXPECT_EQ(P->GetSelectionMatrixMode(), smDisabled);
  EXPECT_EQ(P->GetSelectionMatrix(), nullptr);
  EXPECT_EQ(P->GetDefaultView(), vdSEIsometric);
  // The drawing box is still invalid at this point, although width and height already answer 1
  // rather than zero.
  EXPECT_TRUE(IsBadFRect(P->GetDrawingBox()));
  EXPECT_TRUE(P->GetStretch() && P->GetTextVisible() && P->GetDimensionsVisible());
  EXPECT_EQ(P->GetDrawMatrix().EX.X, 1);
  EXPECT_EQ(P->GetPoly().GetCapacity(), 100000);
  EXPECT_EQ(P->GetClass()->Name, "TkvCADImage");
  EXPECT_EQ(P->Measurement().DistanceUnits, P->GetMillimetres() ? duMM : duInch);
  // Two pictures, two GUIDs.
  TPicturePtr Q = NewPicture();
  EXPECT_NE(P->GetGuid(), Q->GetGuid());
}

TEST(CADImage, ClassRecordsMakePictures) {
  // These pictures are made without NewPicture, so the test starts the renderer itself before it
  // uses the class records and hooks.
  kvRenderInitialize();
  std::unique_ptr<TGraphic> G = TkvCADImage::ClassInfo.Create();
  // Stops the test on a wrong type, because the static_cast below relies on this check.
  ASSERT_NE(dynamic_cast<TkvCADImage*>(G.get()), nullptr);
  EXPECT_NE(static_cast<TkvCADImage*>(G.get())->GetConverter(), nullptr);
  std::unique_ptr<TkvCADImage> I(TkvCADImage::ImageClassInfo.Create());
  EXPECT_TRUE(I->GetImageClass()->InheritsFrom(CADImageHooks.BaseClass));
  EXPECT_EQ(CADImageHooks.AsGraphic(I.get()), I.get());
}

TEST(CADImage, PicturesHoldTheGlyphCache) {
  // Counts are compared with this starting value, since other holders of the cache may already
  // exist.
  const int32_t Before = GetTextGlyphs().GetRefs();
  {
    TPicturePtr P = NewPicture();
    EXPECT_EQ(GetTextGlyphs().GetRefs(), Before + 1);
  }
  EXPECT_EQ(GetTextGlyphs().GetRefs(), Before);
}

TEST(CADImage, AssignSharesTheDocument) {
  // Freed in both orders; ASan reports a document freed twice or never.
  for (bool FreeSourceFirst : {true, false}) {
    SCOPED_TRACE(FreeSourceFirst);
    TPicturePtr Source = NewPicture();
    Source->GetExtents();
    Source->SetBackgroundColor(0x102030);
    Source->SetDrawMode(dmGray);
    Source->SetTextVisible(false);
    Source->GetColorToLineWeight().Add("clRed=0.5");
    TPicturePtr Copy = NewPicture();
    Copy->Assign(*Source);
    EXPECT_EQ(Copy->GetConverter(), Source->GetConverter());
    // One reference for each picture: the copy has let go of the document it was created with and
    // now holds the source's.
    EXPECT_EQ(Copy->GetConverter()->GetRefs(), 2);
    EXPECT_EQ(Copy->GetCurrentLayout(), Source->GetCurrentLayout());
    EXPECT_EQ(Copy->GetBackgroundColor(), 0x102030u);
    EXPECT_EQ(Copy->GetChangeBackgroundColor(), Source->GetChangeBackgroundColor());
    EXPECT_EQ(Copy->GetDrawMode(), dmGray);
    EXPECT_FALSE(Copy->GetTextVisible());
    EXPECT_EQ(Copy->GetColorToLineWeight().Count(), 1);
    // Whichever picture goes first, the count drops from 2 to 1 and the survivor must still reach
    // the document.
    if (FreeSourceFirst) {
      Source.reset();
      EXPECT_EQ(Copy->GetConverter()->GetRefs(), 1);
      EXPECT_EQ(Copy->GetLayoutsCount(), 2);
    } else {
      Copy.reset();
      EXPECT_EQ(Source->GetConverter()->GetRefs(), 1);
    }
  }
}

TEST(CADImage, AssignToBitmapAtOwnSize) {
  TPicturePtr P = NewPicture();
  P->GetExtents();
  TBitmap B;
  P->AssignTo(B);
  EXPECT_EQ(B.GetWidth(), P->GetWidth());
  EXPECT_EQ(B.GetHeight(), P->GetHeight());
}

TEST(CADImage, BackgroundContrastColour) {
  TPicturePtr P = NewPicture();
  P->SetBackgroundColor(0x000000);
  EXPECT_EQ(P->GetChangeBackgroundColor(), 0xFFFFFFu);
  P->SetBackgroundColor(0x00FF00);
  const TColor G = P->GetChangeBackgroundColor();
  // Equal channels mean the contrast colour is a gray, even for a saturated green background.
  EXPECT_EQ(GetRValue(G), GetGValue(G));
  EXPECT_EQ(GetGValue(G), GetBValue(G));
  EXPECT_EQ(G, GetShadedGray(0x00FF00));
}

TEST(CADImage, SettersNotifyOnlyOnChange) {
  TPicturePtr P = NewPicture();
  TChangeCounter N(*P);
  P->SetDrawMode(dmNormal);
  P->SetDefaultColor(0);
  P->SetStretch(true);
  P->SetIsShowBackground(false);
  // At least one of these two opposite calls changes the flag, yet no notification is expected:
  // this setter stays silent, unlike the ones counted below.
  P->SetIsShowBackground(true);
  P->SetBackgroundColor(0xFFFFFF);
  EXPECT_EQ(N.Count, 0);
  P->SetDrawMode(dmBlack);
  P->SetDefaultColor(0x0000FF);
  P->SetStretch(false);
  P->SetShowImages(false);
  P->SetLineScaled(false);
  // Five real changes give exactly one notification apiece.
  EXPECT_EQ(N.Count, 5);
  EXPECT_FALSE(P->GetIsShowLineWeight());
}

TEST(CADImage, NullWidthRoundsHalvesToEven) {
  TPicturePtr P = NewPicture();
  // The whole and the fractional width are two views of one setting, so a value set through either
  // is read back through the other.
  P->SetNullWidth(2);
  EXPECT_EQ(P->GetNullWidthExt(), 2.0);
  // 2.5 lies midway between 2 and 3 and goes to the even 2, while 3.5 goes to the even 4. Rounding
  // halves up would give 3 here, and truncating would give 3 for the next value.
  P->SetNullWidthExt(2.5);
  EXPECT_EQ(P->GetNullWidth(), 2);
  P->SetNullWidthExt(3.5);
  EXPECT_EQ(P->GetNullWidth(), 4);
}

TEST(CADImage, ClippingPropertyModes) {
  TPicturePtr P = NewPicture();
  P->GetExtents();
  TkvClipping C;
  C.ClipMode = 1;
  C.ClipRect = {1, 2, 0, 3, 4, 0};
  P->SetClipping(C);
  EXPECT_EQ(P->GetClipping().ClipMode, 1);
  EXPECT_EQ(P->GetClipping().ClipRect.Right, 3);
  // An unknown mode does not leave the earlier clipping in force: the rectangle is gone and the
  // mode reads back as 0.
  C.ClipMode = 7;
  P->SetClipping(C);
  EXPECT_EQ(P->GetClipRect(), nullptr);
  EXPECT_EQ(P->GetClipping().ClipMode, 0);
}

TEST(CADImage, SaveWithoutSourceWritesNothing) {
  TPicturePtr P = NewPicture();
  TMemoryStream S;
  // With no source stream set, saving leaves the target empty, so the three bytes compared below
  // can only come from the second save.
  P->SaveToStream(S);
  EXPECT_EQ(S.GetSize(), 0);
  // A document source is written back without the readers' terminator.
  TMemoryStream In(std::vector<uint8_t>{'a', 'b', 'c'});
  P->GetConverter()->SetSourceStream(In);
  P->SaveToStream(S);
  EXPECT_EQ(S.GetData(), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST(CADImage, PaletteAndFlatGradient) {
  const TkvLogPalette& Pal = GetRenderPalette();
  EXPECT_EQ(Pal.Version, 0x300);
  // 216 is 6 x 6 x 6: six levels per channel in steps of 51, with blue changing slowest. Entry 7
  // is 1 + 6 * 1 + 36 * 0, hence 51, 51, 0; entry 215 is 5 + 6 * 5 + 36 * 5, hence 255 in blue.
  EXPECT_EQ(Pal.NumEntries, 216);
  EXPECT_EQ(Pal.Entries[7].Red, 51);
  EXPECT_EQ(Pal.Entries[7].Green, 51);
  EXPECT_EQ(Pal.Entries[7].Blue, 0);
  EXPECT_EQ(Pal.Entries[215].Blue, 255);
  auto C = NewCanvas(10, 10);
  // Vertex channels are 16 bits wide and the high byte is what shows: 0xFF00 becomes 0xFF and
  // 0x1000 becomes 0x10.
  TTriVertex V[2] = {{1, 1, 0xFF00, 0, 0x1000, 0}, {5, 5, 0, 0, 0, 0}};
  // A single vertex spans no rectangle, so the call returns false and leaves the canvas untouched.
  EXPECT_FALSE(FlatGradientFill(*C, V, 1, nullptr, 0, 0));
  EXPECT_EQ(CountInked(*C), 0);
  EXPECT_TRUE(FlatGradientFill(*C, V, 2, nullptr, 0, 0));
  // The fill takes the first vertex's colour unblended, although the second vertex is black. Pixel
  // (6, 6) lies outside the rectangle and stays white.
  EXPECT_EQ(C->GetPixel(2, 2) & 0xFFFFFF, RGB(0xFF, 0, 0x10));
  EXPECT_EQ(C->GetPixel(6, 6) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CADImage, ExternalFilesOfACircularReference) {
  TPicturePtr A = NewPicture();
  TPicturePtr B = NewPicture();
  A->SetFileName("/d/a.dwg");
  B->SetFileName("/d/b.dwg");
  // A refers to B, B refers back to A (each through a picture sharing the other's document).
  auto CopyOf = [](TkvCADImage& P) {
    auto C = NewCADImage<TkvCADImage>();
    C->Assign(P);
    C->SetFileName(P.GetFileName());
    return C;
  };
  AddXRefBlock(A->GetConverter(), "b", CopyOf(*B), "B.DWG");
  TkvDXFBlock* BackRef = AddXRefBlock(B->GetConverter(), "a", CopyOf(*A), "a.dwg");
  auto Def = MakeEntity<TkvDXFImageDef>();
  Def->SetFileName("pic.png");
  ASSERT_NE(A->GetConverter()->GetSection(csImageDefs), nullptr);
  A->GetConverter()->GetSection(csImageDefs)->AddEntity(std::move(Def));

  struct TCase {
    TkvExternalFilesModes Mode;
    std::vector<std::string> Expected;
  };
  // A's own reference is B.DWG; a.dwg is reached through B's document, and the walk ends there
  // despite the circle. efNoIterateChildren keeps only A's own entry. Image definitions are listed
  // only on request, and an empty mode lists nothing and makes the call return false.
  const std::vector<TCase> Cases = {
      {{efAddXRef}, {"a.dwg", "B.DWG"}},
      {{efAddXRef, efNoIterateChildren}, {"B.DWG"}},
      {{efAddXRef, efConvertXrefInFullPath}, {"/d/a.dwg", "/d/b.dwg"}},
      {{efAddImageDef}, {"pic.png"}},
      {{}, {}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Expected.size());
    TkvStringList L;
    EXPECT_EQ(A->GetExternalFiles(&L, T.Mode), !T.Expected.empty());
    std::vector<std::string> Got;
    for (int32_t I = 0; I < L.Count(); ++I)
      Got.push_back(L[I]);
    EXPECT_EQ(Got, T.Expected);
  }
  // The cycle of shared documents is broken before the pictures go.
  TkvDXFEntity* X = BackRef->GetEntity(0);
  BackRef->RemoveEntity(X);
  // The detached entity is no longer freed by its block, so it is freed here together with its
  // copy of A. Otherwise each document would keep the other referenced and neither count could
  // reach zero.
  X->Free();
}

TEST(CADImage, VisibilityReachesReferencedPictures) {
  TPicturePtr A = NewPicture();
  A->GetExtents();
  auto Inner = NewCADImage<TkvCADImage>();
  // Taken before the move below empties Inner; it stays usable because the picture itself lives on
  // inside the reference.
  TkvCADImage* InnerRaw = Inner.get();
  A->AddScaledDXF(std::move(Inner), "inner.dxf", {0, 0, 0}, {1, 1, 1}, 0);
  // The block is named after the file without its extension.
  TkvDXFBlock* B = A->GetConverter()->BlockByName("inner");
  ASSERT_NE(B, nullptr);
  ASSERT_NE(B->GetXref(), nullptr);
  EXPECT_EQ(B->GetXref()->GetCADImage(), InnerRaw); // the reference owns the picture
  // Set on the outer picture only; the checks below read the inner one.
  A->SetTextVisible(false);
  A->SetDimensionsVisible(false);
  EXPECT_FALSE(InnerRaw->GetTextVisible());
  EXPECT_FALSE(InnerRaw->GetDimensionsVisible());
  EXPECT_EQ(InnerRaw->GetConverter()->GetOwnerConverter(), A->GetConverter());
}
