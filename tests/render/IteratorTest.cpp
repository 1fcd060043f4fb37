/*
 * Checks the walk that hands a picture's entities to a visitor, and the turning of images that lie
 * on quarter turns. TkvIteratorBase owns its visitor and goes through the layouts, giving the
 * visitor a record through GetIterateParams. The tests watch this from a recording visitor, which
 * also spoils the record or throws on purpose. The image tests use a two-pixel picture whose
 * colours show whether the pixels moved along with the vectors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "fonts/kvBitmap.h"
#include "model/DXFLayout.h"
#include "model/entities/ImageEnt.h"
#include "platform/Bitmap.h"
#include "platform/Picture.h"
#include "render/kvIterator.h"

namespace {

// Notes the entities it sees and what the record held at the time.
class TRecorder : public TkvIteratorProc {
public:
  // Grows over successive walks, so a test clears it before it looks at the next one.
  std::vector<TkvDXFEntity*> Seen;
  std::vector<int32_t> Additional;
  bool Raise = false;
  int32_t BeginProc(TkvDXFEntity* E) override {
    // Thrown before anything is noted, to break off a walk in the middle.
    if (Raise) throw std::runtime_error("visitor");
    Seen.push_back(E);
    Additional.push_back(GetIterateParams()->Additional);
    GetIterateParams()->Additional = 99; // must not leak into the next layout
    return 1;
  }
};

// An image of 2 x 1 pixels, red then blue, whose U vector points at AAngle degrees.
TkvDXFImageEnt* AddImage(TkvCADImage& P, double AAngle) {
  auto Img = MakeEntity<TkvDXFImageEnt>();
  TBitmap B(2, 1, pf24bit);
  B.SetPixelColor(0, 0, clRed);
  B.SetPixelColor(1, 0, clBlue);
  Img->SetImage(&B);
  Img->SetSize({2, 1, 0});
  const double R = AAngle * 3.14159265358979323846 / 180;
  // V is U turned by a further 90 degrees, so the image is rotated and not mirrored. At 90 degrees
  // U is (0, 1) and V is (-1, 0): from 10, 10 the image covers X 9 to 10 and Y 10 to 12.
  Img->SetUVector({std::cos(R), std::sin(R), 0});
  Img->SetVVector({-std::sin(R), std::cos(R), 0});
  Img->SetPoint({10, 10, 0});
  return AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(Img));
}

// The middle between the image's two corner points. It stays put in a turn, while the insertion
// point moves to another corner.
TFPoint Centre(const TkvDXFImageEnt& I) {
  TFPoint A = I.GetPoint1(), B = I.GetPoint2();
  return {(A.X + B.X) / 2, (A.Y + B.Y) / 2, 0};
}

} // namespace

TEST(Iterator, WalksEveryLayoutWithAFreshRecord) {
  TPicturePtr P = NewPicture();
  TkvDXFLine* InModel = AddLine(*P, {0, 0, 0}, {1, 1, 0});
  // The iterator takes ownership below; the raw pointer is kept for reading the notes and is valid
  // as long as It lives.
  auto* Rec = new TRecorder;
  TkvIteratorBase It{std::unique_ptr<TkvIteratorProc>(Rec)};
  EXPECT_TRUE(It.Iterate(P.get()));
  EXPECT_EQ(Rec->Seen, std::vector<TkvDXFEntity*>{InModel}); // "Layout1" is empty
  // With only the model layout it is walked once; an entity in a paper layout is seen too.
  TkvDXFLine* InPaper = AddChild(P->GetLayout(1)->GetPaperSpaceBlock(), MakeEntity<TkvDXFLine>());
  Rec->Seen.clear();
  Rec->Additional.clear();
  It.Iterate(P.get());
  EXPECT_EQ(Rec->Seen, (std::vector<TkvDXFEntity*>{InModel, InPaper}));
  // The visitor wrote 99 while in the first layout, so the second 0 proves that the next layout
  // started with a new record.
  EXPECT_EQ(Rec->Additional, (std::vector<int32_t>{0, 0}));
  TkvDXFLayout* Paper = P->GetLayout(1);
  // DeleteLayout takes the layout out of the document without freeing it, which is why the test
  // kept the pointer and frees it itself.
  ASSERT_TRUE(P->GetConverter()->DeleteLayout(Paper));
  Paper->Free();
  Rec->Seen.clear();
  It.Iterate(P.get());
  EXPECT_EQ(Rec->Seen.size(), 1u);
}

TEST(Iterator, OnlyPicturesAreWalked) {
  TkvIteratorBase It{std::make_unique<TRecorder>()};
  TBitmap NotAPicture(1, 1, pf24bit);
  EXPECT_FALSE(It.Iterate(&NotAPicture));
  EXPECT_FALSE(It.Iterate(nullptr));
  // Without a visitor even a proper picture is refused.
  TkvIteratorBase Empty{nullptr};
  TPicturePtr P = NewPicture();
  EXPECT_FALSE(Empty.Iterate(P.get()));
}

TEST(Iterator, TheDocumentRecordComesBackWhenTheVisitorRaises) {
  TPicturePtr P = NewPicture();
  AddLine(*P, {0, 0, 0}, {1, 1, 0});
  // Stands for a record the document already had before the walk. The walk has to put it back and
  // let go of the converter even when it ends by an exception.
  TkvCADIterate Own;
  P->GetConverter()->SetParams(&Own);
  auto* Rec = new TRecorder;
  Rec->Raise = true;
  TkvIteratorBase It{std::unique_ptr<TkvIteratorProc>(Rec)};
  EXPECT_THROW(It.Iterate(P.get()), std::runtime_error);
  EXPECT_EQ(P->GetConverter()->GetParams(), &Own);
  EXPECT_EQ(It.GetConverter(), nullptr);
  // Own is declared after P and is destroyed first, so the document must drop the pointer before
  // the test ends.
  P->GetConverter()->SetParams(nullptr);
}

TEST(Iterator, ImagesOnQuarterTurnsAreTurnedUpright) {
  struct TCase {
    double Angle;
    bool Turned;
  };
  for (const TCase& C :
       {TCase{90, true}, TCase{180, true}, TCase{270, true}, TCase{45, false}, TCase{0, false}}) {
    SCOPED_TRACE(C.Angle);
    TPicturePtr P = NewPicture();
    TkvDXFImageEnt* I = AddImage(*P, C.Angle);
    // Taken before the turn, since the call changes the image in place.
    const TFPoint C0 = Centre(*I);
    const TFPoint U0 = I->GetUVector();
    P->RotateImagesToView();
    if (!C.Turned) {
      EXPECT_NEAR(I->GetUVector().X, U0.X, 1e-12);
      EXPECT_NEAR(I->GetUVector().Y, U0.Y, 1e-12);
      continue;
    }
    // The cosine of 90 degrees computed from a rounded pi is not exactly 0, so quarter turns have
    // to be recognised, and compared here, with a tolerance.
    EXPECT_NEAR(I->GetUVector().X, 1, 1e-9);
    EXPECT_NEAR(I->GetUVector().Y, 0, 1e-9);
    EXPECT_NEAR(I->GetVVector().X, 0, 1e-9);
    EXPECT_NEAR(I->GetVVector().Y, 1, 1e-9);
    EXPECT_NEAR(Centre(*I).X, C0.X, 1e-9); // it keeps its place
    EXPECT_NEAR(Centre(*I).Y, C0.Y, 1e-9);
    // The pixels turned with it: the red pixel sits where it did.
    TGraphic* G = I->GetPicture()->GetGraphic();
    TBitmap B;
    B.Assign(*G);
    // A turn by 90 or 270 degrees swaps the sides, 2 x 1 to 1 x 2; a half turn keeps them.
    const bool Quarter = C.Angle != 180;
    EXPECT_EQ(I->GetSize().X, Quarter ? 1 : 2);
    EXPECT_EQ(B.GetWidth(), Quarter ? 1 : 2);
    // Red lay at the origin and blue one pixel along U.
    const double R = C.Angle * 3.14159265358979323846 / 180;
    // Takes an offset from the old insertion point 10, 10 and reads the colour now lying there.
    // Example at 90 degrees: the origin is now 9, 10, and the red offset (-0.5, 0.5) gives WX 0.5
    // and WY 0.5, so column 0 and row 2 - 1 - 0 = 1, the lower pixel.
    auto ColourAt = [&](double DX, double DY) {
      // From the world offset to the pixel: U = (1, 0), V = (0, 1) now; rows run down from V.
      const TFPoint Origin = I->GetPoint();
      const double WX = 10 + DX - Origin.X, WY = 10 + DY - Origin.Y;
      const int32_t Col = int32_t(std::floor(WX)),
                    Row = B.GetHeight() - 1 - int32_t(std::floor(WY));
      return B.GetPixelColor(Col, Row);
    };
    // The offsets are half of V plus 0.5 of U for red and 1.5 of U for blue. Aiming at pixel
    // centres keeps rounding errors from pushing floor into a neighbouring pixel.
    EXPECT_EQ(
        ColourAt(0.5 * std::cos(R) - 0.5 * std::sin(R), 0.5 * std::sin(R) + 0.5 * std::cos(R)),
        clRed);
    EXPECT_EQ(
        ColourAt(1.5 * std::cos(R) - 0.5 * std::sin(R), 1.5 * std::sin(R) + 0.5 * std::cos(R)),
        clBlue);
  }
}

TEST(Iterator, QuarterTurnsOfAnImageEntity) {
  TPicturePtr P = NewPicture();
  TkvDXFImageEnt* I = AddImage(*P, 0);
  // Angles other than a real quarter turn are refused: 45 is no multiple of 90, and 360 would
  // change nothing.
  EXPECT_FALSE(RotateImageEnt90(I, nullptr, 45));
  EXPECT_FALSE(RotateImageEnt90(I, nullptr, 360));
  const TFPoint C0 = Centre(*I);
  // One quarter turn swaps the 2 x 1 size and moves the insertion point so that the centre stays.
  EXPECT_TRUE(RotateImageEnt90(I, nullptr, 90));
  EXPECT_EQ(I->GetSize().X, 1);
  EXPECT_EQ(I->GetSize().Y, 2);
  EXPECT_NEAR(Centre(*I).X, C0.X, 1e-9);
  EXPECT_NEAR(Centre(*I).Y, C0.Y, 1e-9);
}
