// The CGM picture: encodings, pictures and layouts, picture bodies, clipping, and the
// descriptor, control and attribute elements, over clear-text fixtures and their binary twins.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "CGMImageSupport.h"
#include "CGMTestSupport.h"
#include "TestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/Solid.h"
#include "model/kvLines.h"
#include "readers/plot/cgm/CGMImage.h"
#include "readers/plot/cgm/CGMReaderBin.h"
#include "readers/plot/cgm/CGMReaderStr.h"

using cgmtest::BodyOf;
using cgmtest::Fixture;
using cgmtest::Pts;
using cgmtest::TBytes;
using cgmtest::TParams;
using cgmtest::TWriter;

namespace {

// Loads the bytes into a new picture. A failed load shows in GetError and GetErrorMessage of the
// result, so callers check those; the stream exists only for the length of this call.
std::unique_ptr<TkvCGMImage> Load(const TBytes& ABytes) {
  auto P = NewCADImage<TkvCGMImage>();
  TMemoryStream S(ABytes);
  P->LoadFromStream(S);
  return P;
}

// An element list with a point pair (16-bit VDC).
TParams Points(std::initializer_list<int> AValues) {
  TParams P;
  for (int V : AValues)
    P.I16(V);
  return P;
}

// Everything of a loaded picture that both encodings must agree on, as text.
std::string Summary(TkvCGMImage& APicture) {
  // What is not written here can differ between the encodings without failing the comparison: of
  // an entity other than a clip insert only the class name goes in, so the corners of a background
  // solid are not compared.
  std::ostringstream S;
  TkvDXFConverter* C = APicture.GetConverter();
  S << "error " << APicture.GetError() << "\n";
  // A std::function, since the lambda has to call itself for the block of a clip insert. A null
  // block ends the loop at once, so blocks are passed in without a check.
  std::function<void(TkvDXFEntity*, int)> Walk = [&](TkvDXFEntity* B, int Depth) {
    for (int32_t I = 0; B && I < B->GetCount(); ++I) {
      TkvDXFEntity* E = B->GetEntity(I);
      S << std::string(size_t(Depth) * 2, ' ') << EntityClassName(E);
      if (auto* Ins = EntityCast<TkvCADClipInsert>(E)) {
        const TFRect R = Ins->GetClipBox();
        const TFPoint Sc = Ins->GetScale();
        S << " scale " << Sc.X << " " << Sc.Y << " clip " << R.Left << " " << R.Top << " "
          << R.Right << " " << R.Bottom << " colour " << Ins->GetColorCAD().Color;
        S << "\n";
        Walk(Ins->GetBlock(), Depth + 1);
        continue;
      }
      S << "\n";
    }
  };
  for (int32_t L = 0; L < C->GetLayoutsCount(); ++L) {
    TkvDXFLayout* Layout = C->GetLayout(L);
    S << "layout " << Layout->GetName() << "\n";
    Walk(Layout->GetPaperSpaceBlock(), 1);
  }
  for (int32_t I = 0; I < C->GetCount(csLTypes); ++I) {
    TkvDXFEntity* T = C->GetLType(I);
    S << "ltype " << T->GetName();
    // The dash lengths are part of the comparison; a line type without lines is listed by its name
    // alone.
    if (TkvLines* Lines = T->GetLines())
      for (int32_t K = 0; K < Lines->ElementsCount(); ++K)
        S << " " << Lines->GetElement(K)->Dash;
    S << "\n";
  }
  // The state may be null, and then the colours line is missing from the text.
  if (const TkvContainer* St = APicture.GetLastState()) {
    S << "colours";
    for (uint32_t V : St->TableColor())
      S << " " << std::hex << V << std::dec;
    S << "\n";
  }
  return S.str();
}

// The binary twins of the clear-text fixtures.
TBytes PicturesTwin() {
  // Elements are given by class and id, followed by their parameters. The metafile descriptor
  // comes first: version 1, integer VDC, 16-bit integers and 8-bit colour components, which fix
  // how numbers further down are encoded.
  TWriter W;
  W.Element(0, 1, TParams().Str("pictures"));
  W.Element(1, 1, TParams().I16(1));
  W.Element(1, 2, TParams().Str("pictures of one name"));
  W.Element(1, 11, TParams().I16(1).I16(-1).I16(1));
  W.Element(1, 3, TParams().U16(0));
  W.Element(1, 4, TParams().I16(16));
  W.Element(1, 7, TParams().I16(8));
  // First picture: extent 0,0 to 1000,500, a yellow background, and in its body a colour table
  // that starts at index 1 with red and blue.
  W.Element(0, 3, TParams().Str("Sheet"));
  W.Element(2, 6, Points({0, 0, 1000, 500}));
  W.Element(2, 7, TParams().U8(255).U8(255).U8(0));
  W.Element(0, 4);
  W.Element(5, 34, TParams().U8(1).U8(255).U8(0).U8(0).U8(0).U8(0).U8(255));
  W.Element(0, 5);
  // The same name again. The extent runs from X 1000 to 0, which mirrors the picture, and the clip
  // indicator is switched on and then off after the rectangle.
  W.Element(0, 3, TParams().Str("Sheet"));
  W.Element(2, 6, Points({1000, 0, 0, 500}));
  W.Element(0, 4);
  W.Element(3, 5, Points({100, 50, 900, 450}));
  W.Element(3, 6, TParams().U16(1));
  W.Element(3, 6, TParams().U16(0));
  W.Element(0, 5);
  // A third picture of that name, with a body but no extent of its own.
  W.Element(0, 3, TParams().Str("Sheet"));
  W.Element(0, 4);
  W.Element(0, 5);
  // This picture ends without a body, so its layout stays free for the next one.
  W.Element(0, 3, TParams().Str("Empty"));
  W.Element(0, 5);
  W.Element(0, 3, TParams().Str("Last"));
  // The extent runs from Y 500 down to 0. The metric scaling factor 0.5 is exact in a 32-bit
  // float, so the resulting scales can be compared with EXPECT_EQ.
  W.Element(2, 6, Points({0, 500, 1000, 0}));
  W.Element(2, 1, TParams().U16(1).F32(0.5f));
  W.Element(0, 4);
  W.Element(0, 5);
  W.Element(0, 2);
  return W.B;
}

TBytes AttributesTwin() {
  TWriter W;
  // In clear text a semicolon ends a statement unless it lies in quotes; this name takes the
  // reader through that case.
  W.Element(0, 1, TParams().Str("attributes; with a semicolon"));
  W.Element(1, 1, TParams().I16(3));
  W.Element(1, 7, TParams().I16(8));
  W.Element(1, 8, TParams().I16(8));
  W.Element(1, 9, TParams().U8(255));
  W.Element(0, 3, TParams().Str("attributes"));
  W.Element(2, 6, Points({0, 0, 400, 400}));
  // Line widths are scaled and edge widths absolute. Hence the line width below is written as a
  // real, 2.5, and the edge width as a VDC integer, 7.
  W.Element(2, 3, TParams().U16(1));
  W.Element(2, 5, TParams().U16(0));
  W.Element(0, 4);
  W.Element(5, 34, TParams().U8(5).U8(10).U8(20).U8(30).U8(40).U8(50).U8(60));
  // Line type -3 with the repeat length 12 and the dash, gap and dash 4, 2, 4. The two definitions
  // after it, -3 again and the positive index 2, must add no line type.
  W.Element(2, 17, TParams().I16(-3).Fixed(12).I16(4).I16(2).I16(4));
  W.Element(2, 17, TParams().I16(-3).Fixed(5).I16(1).I16(1));
  W.Element(2, 17, TParams().I16(2).Fixed(8).I16(1).I16(1));
  W.Element(5, 2, TParams().I16(-3));
  W.Element(5, 3, TParams().Fixed(2.5));
  W.Element(5, 4, TParams().U8(6));
  // Line cap 3 with dash cap 2, then line join 4: in clear text ROUND, BUTT and BEVEL.
  W.Element(5, 37, TParams().I16(3).I16(2));
  W.Element(5, 38, TParams().I16(4));
  W.Element(5, 6, TParams().I16(130));
  W.Element(5, 30, TParams().U16(1));
  W.Element(5, 27, TParams().I16(2));
  W.Element(5, 28, TParams().I16(7));
  W.Element(5, 22, TParams().U16(3));
  W.Element(5, 24, TParams().I16(-2));
  // Hatch style for index -2: parallel lines, two direction vectors, cycle length 20, then the
  // count 2, followed by two gap widths, 3 and 4, and two line types. The count has to match both
  // lists.
  W.Element(2, 18,
            TParams()
                .I16(-2)
                .U16(0)
                .I16(0)
                .I16(0)
                .I16(10)
                .I16(10)
                .I16(20)
                .I16(2)
                .I16(3)
                .I16(4)
                .I16(1)
                .I16(1));
  W.Element(3, 5, Points({20, 30, 300, 310}));
  W.Element(0, 5);
  W.Element(0, 2);
  return W.B;
}

TBytes DefaultsTwin() {
  // The replacement element carries whole elements, headers included, as its parameter bytes, so a
  // writer of their own builds them: real VDC and direct colour selection.
  TWriter Embedded;
  Embedded.Element(1, 3, TParams().U16(1));
  Embedded.Element(2, 2, TParams().U16(1));
  TWriter W;
  W.Element(0, 1, TParams().Str("defaults replaced"));
  W.Element(1, 12, Embedded.B);
  // The picture sets neither VDC type, extent nor colour selection mode, so what the tests see of
  // them comes from the defaults.
  W.Element(0, 3, TParams().Str("defaults"));
  W.Element(2, 7, TParams().U8(0).U8(0).U8(0));
  W.Element(0, 4);
  W.Element(0, 5);
  W.Element(0, 2);
  return W.B;
}

TkvCADClipInsert* InsertOf(TkvDXFLayout* ALayout, int32_t AIndex = 0) {
  // Null for a missing layout, an index past the end and an entity of another class alike, so one
  // ASSERT_TRUE on the result covers them. AIndex must not be negative.
  TkvDXFBlock* B = ALayout ? ALayout->GetPaperSpaceBlock() : nullptr;
  return B && AIndex < B->GetCount() ? EntityCast<TkvCADClipInsert>(B->GetEntity(AIndex)) : nullptr;
}

} // namespace

TEST(CGMPicture, ClearTextFixturesAndTheirBinaryTwinsLoadAlike) {
  const std::pair<const char*, TBytes> Twins[] = {{"pictures.cgm", PicturesTwin()},
                                                  {"attributes.cgm", AttributesTwin()},
                                                  {"defaults.cgm", DefaultsTwin()}};
  for (const auto& [Name, Binary] : Twins) {
    SCOPED_TRACE(Name);
    auto Text = Load(Fixture(Name));
    auto Bin = Load(Binary);
    EXPECT_FALSE(Text->GetError()) << Text->GetErrorMessage();
    EXPECT_FALSE(Bin->GetError()) << Bin->GetErrorMessage();
    EXPECT_EQ(Summary(*Text), Summary(*Bin));
    // The summary holds the error flag and the layouts but not the metafile name, so that is
    // compared on its own.
    EXPECT_EQ(Text->GetMetaFileName(), Bin->GetMetaFileName());
  }
}

TEST(CGMPicture, PicturesBecomeLayouts) {
  auto P = Load(PicturesTwin());
  ASSERT_FALSE(P->GetError()) << P->GetErrorMessage();
  TkvDXFConverter* C = P->GetConverter();
  EXPECT_EQ(P->GetMetaFileName(), "pictures");
  EXPECT_EQ(P->GetMetafileVersion(), 1);
  // The first picture draws into the model layout, with its background and mirroring.
  TkvCADClipInsert* First = InsertOf(C->GetLayout(0));
  ASSERT_TRUE(First);
  EXPECT_EQ(First->GetScale(), (TFPoint{1, 1, 1}));
  // Yellow, 255,255,0, reads 0x00FFFF because red is kept in the lowest byte.
  EXPECT_EQ(First->GetColorCAD().Color, 0x00FFFFu);
  // The values are left, top and a Z, then right, bottom and a Z. Y points up, so the top is 500.
  EXPECT_EQ(First->GetClipBox(), (TFRect{0, 500, 0, 1000, 0, 0}));
  TkvDXFBlock* Body = First->GetBlock();
  ASSERT_TRUE(Body && Body->GetCount() == 1);
  // The insert carries the yellow itself, while the solid in its block carries colour index 0 and
  // so refers to the first entry of the table.
  auto* Background = EntityCast<TkvDXFSolid>(Body->GetEntity(0));
  ASSERT_TRUE(Background);
  EXPECT_EQ(Background->GetColorCAD().Active, acIndexColor);
  EXPECT_EQ(Background->GetColorCAD().Color, 0u);
  EXPECT_EQ(Background->GetPoint1(), (TFPoint{1000, 0, 0}));
  EXPECT_EQ(Background->GetPoint2(), (TFPoint{0, 500, 0}));
  EXPECT_EQ(Body->GetName().substr(0, 3), "CGM");
  // The second and third pictures of the same name, then one that reused its predecessor's
  // layout, mirrored in Y and scaled.
  TkvDXFLayout* Second = C->LayoutByName("Sheet");
  // Plain "Sheet" finds the second picture, because the first bears that name too but went into
  // the model layout. The third got a number added.
  TkvDXFLayout* Third = C->LayoutByName("Sheet(3)");
  TkvDXFLayout* Last = C->LayoutByName("Empty");
  ASSERT_TRUE(Second && Third && Last);
  EXPECT_FALSE(C->LayoutByName("Last"));
  // Five pictures make four layouts: the model, Sheet, Sheet(3) and Empty, which the pictures
  // Empty and Last share.
  EXPECT_EQ(C->GetLayoutsCount(), 4);
  ASSERT_TRUE(InsertOf(Second));
  EXPECT_EQ(InsertOf(Second)->GetScale(), (TFPoint{-1, 1, 1}));
  ASSERT_TRUE(InsertOf(Last));
  EXPECT_EQ(InsertOf(Last)->GetScale(), (TFPoint{0.5, -0.5, 0.5}));
  // The extent of 1000 by 500 times 0.5 and -0.5 gives 500 and -250, so the top is 0 and the
  // bottom is negative.
  EXPECT_EQ(InsertOf(Last)->GetClipBox(), (TFRect{0, 0, 0, 500, -250, 0}));
  EXPECT_EQ(Last->GetPaperSpaceBlock()->GetCount(), 1);
  // CLIP RECTANGLE with clipping on clips at once; CLIP ON closes and opens a clip; CLIP OFF
  // closes it.
  TkvDXFBlock* SecondBody = InsertOf(Second)->GetBlock();
  // The background is at index 0 and the two clips follow, which is why the loop starts at 1.
  ASSERT_EQ(SecondBody->GetCount(), 3);
  for (int32_t I = 1; I <= 2; ++I) {
    auto* Clip = EntityCast<TkvCADClipInsert>(SecondBody->GetEntity(I));
    ASSERT_TRUE(Clip);
    EXPECT_EQ(Clip->GetClipBox(), (TFRect{100, 450, 0, 900, 50, 0}));
    EXPECT_EQ(Clip->GetScale(), (TFPoint{1, 1, 1}));
  }
  // Index 0 took the yellow background of the first picture, 1 and 2 the red and blue of its
  // table. The later pictures set none of these, and the values last to the end of the metafile.
  EXPECT_EQ(P->GetLastState()->TableColor(), (std::vector<uint32_t>{0x00FFFF, 0x0000FF, 0xFF0000}));
}

TEST(CGMPicture, DescriptorAndAttributeElements) {
  auto P = Load(AttributesTwin());
  ASSERT_FALSE(P->GetError()) << P->GetErrorMessage();
  TkvDXFConverter* C = P->GetConverter();
  const TkvContainer& S = *P->GetLastState();
  // COLOUR TABLE from index 5: entries 1 to 4 in the foreground colour.
  EXPECT_EQ(S.TableColor(), (std::vector<uint32_t>{0xFFFFFF, 0, 0, 0, 0, 0x1E140A, 0x3C3228}));
  // One line type for index -3, from its first definition; index 2 made none.
  TkvDXFEntity* LT = C->LTypeByName("CGM Line Type 3");
  ASSERT_TRUE(LT && LT->GetLines());
  ASSERT_EQ(LT->GetLines()->ElementsCount(), 3);
  // The lengths 4 and 2 keep their ratio but come out as 1.0 and -0.5: a gap is negative.
  EXPECT_EQ(LT->GetLines()->GetElement(0)->Dash, 1.0);
  EXPECT_EQ(LT->GetLines()->GetElement(1)->Dash, -0.5);
  EXPECT_TRUE(LT->GetLines()->GetIsUniform());
  // No definition in this metafile bears this name, and its different prefix keeps it out of the
  // count below.
  EXPECT_TRUE(C->LTypeByName("CGM ISO dash"));
  int32_t CGMTypes = 0;
  for (int32_t I = 0; I < C->GetCount(csLTypes); ++I)
    if (C->GetLType(I)->GetName().rfind("CGM Line Type", 0) == 0) ++CGMTypes;
  EXPECT_EQ(CGMTypes, 1);
  const TkvCgmContext& X = S.Context();
  EXPECT_EQ(X.Line().EType, -3);
  EXPECT_EQ(X.Line().Width, 2.5);
  EXPECT_EQ(X.Line().GetColour(), TkvCgmColor::Index(6));
  // The round cap is 0 and the bevel join 4096, as in the Windows pen styles PS_ENDCAP_ROUND and
  // PS_JOIN_BEVEL.
  EXPECT_EQ(X.Line().PenStyle, 0 | 4096);
  // The metafile asked for marker type 130; the context holds 2.
  EXPECT_EQ(X.Marker().EType, 2);
  EXPECT_TRUE(X.Edge().Visibility);
  EXPECT_EQ(X.Edge().EType, 2);
  EXPECT_EQ(X.Edge().Width, 7);
  EXPECT_EQ(X.Hatch().InteriorStyle, isHatch);
  EXPECT_EQ(X.Hatch().HatchIndex, -2);
  EXPECT_EQ(S.Precision().ColourMaximumIndex, 255);
  // The clip rectangle: first corner from the second point.
  EXPECT_EQ(X.GetClipRectangle(), (TFRect{300, 310, 0, 20, 30, 0}));
}

TEST(CGMPicture, DefaultsReplacementStaysInForce) {
  // The temporary list lives until the loop ends, so the reference to its elements stays valid.
  for (const TBytes& Bytes : {Fixture("defaults.cgm"), DefaultsTwin()}) {
    auto P = Load(Bytes);
    ASSERT_FALSE(P->GetError()) << P->GetErrorMessage();
    // Both values were set in the metafile's defaults and must still be there in the state left
    // after the picture.
    const TkvPrecisions& Pr = P->GetLastState()->Precision();
    EXPECT_EQ(Pr.GetVDCType(), vdcReal);
    EXPECT_EQ(Pr.GetColourSelectionMode(), cmDirect);
    TkvCADClipInsert* I = InsertOf(P->GetConverter()->GetLayout(0));
    ASSERT_TRUE(I);
    EXPECT_EQ(I->GetClipBox(), (TFRect{0, 1, 0, 1, 0, 0})); // the real VDC's default extent
    EXPECT_EQ(I->GetColorCAD().Color, 0u);
  }
}

TEST(CGMPicture, EncodingDetectionAndEmptyInput) {
  {
    // No bytes at all make an empty drawing and no error, unlike white space alone, which is
    // reported as no metafile.
    auto P = Load({});
    EXPECT_FALSE(P->GetError());
    EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 0);
  }
  {
    // No-ops before BEGIN METAFILE keep the binary encoding.
    TWriter W;
    W.Element(0, 0);
    // This no-op brings two parameter bytes, which must be skipped by its length for BEGIN
    // METAFILE to be found.
    W.Element(0, 0, TBytes{1, 2});
    W.Element(0, 1, TParams().Str("after no-ops"));
    // No BEGIN PICTURE comes before this body; it still gets its insert in the first layout.
    W.Element(0, 4);
    W.Element(0, 2);
    auto P = Load(W.B);
    EXPECT_EQ(P->GetMetaFileName(), "after no-ops");
    EXPECT_TRUE(InsertOf(P->GetConverter()->GetLayout(0)));
  }
  // Clear text: its first keyword, after white space, comments and a byte-order mark, is BEGMF
  // in any case, with the characters that keywords may hold anywhere.
  for (const char* Text : {"BEGMF 'text';ENDMF;", " \r\n\t% a comment; % begmf 'text'; ENDMF;",
                           "\xEF\xBB\xBF%%Beg_Mf$'text';ENDMF;"}) {
    // In the last text %% is an empty comment, and the _ and $ in the keyword are dropped.
    SCOPED_TRACE(Text);
    const std::string T(Text);
    auto P = Load(TBytes(T.begin(), T.end()));
    EXPECT_FALSE(P->GetError()) << P->GetErrorMessage();
    EXPECT_EQ(P->GetMetaFileName(), "text");
  }
}

TEST(CGMPicture, WhatIsNoMetafileIsReported) {
  TWriter Picture; // binary, but starting with BEGIN PICTURE
  Picture.Element(0, 3, TParams().Str("P"));
  Picture.Element(0, 4);
  Picture.Element(0, 2);
  TWriter Begin; // binary BEGIN METAFILE cut after its header
  Begin.Element(0, 1, TParams().Str("cut"));
  const auto Text = [](std::string_view T) { return TBytes(T.begin(), T.end()); };
  const struct {
    const char* Case;
    TBytes Bytes;
  } Cases[] = {
      {"binary from BEGIN PICTURE", Picture.B},
      {"binary header cut", TBytes(Begin.B.begin(), Begin.B.begin() + 2)},
      {"a text file", Text("Dear reader;\nthis is no metafile.\n")},
      {"clear text from BEGPIC", Text("BEGPIC 'p'; BEGPICBODY; ENDPIC; ENDMF;")},
      {"a longer keyword", Text("BEGMFX 'x';")},
      {"white space only", Text(" \n\t ")},
      {"an unclosed comment", Text("% BEGMF 'x';")},
  };
  // A rejected input must leave the drawing as it was: one layout, with nothing in the model
  // space.
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Case);
    auto P = Load(K.Bytes);
    EXPECT_TRUE(P->GetError());
    EXPECT_EQ(P->GetErrorMessage(), "not a CGM file");
    EXPECT_EQ(P->GetConverter()->GetModelSpaceBlock()->GetCount(), 0);
    EXPECT_EQ(P->GetConverter()->GetLayoutsCount(), 1);
  }
}

TEST(CGMPicture, StopLoadingKeepsWhatWasRead) {
  auto P = NewCADImage<TkvCGMImage>();
  TkvCGMImage* Picture = P.get();
  // Runs for an entity as it is made, in the middle of LoadFromStream, so the stop takes effect
  // before the colour table and the later pictures are read.
  P->GetConverter()->SetOnCreate([&](TkvDXFEntity* E) {
    if (EntityCast<TkvDXFSolid>(E)) Picture->StopLoading(); // the first body's background
  });
  TMemoryStream S(PicturesTwin());
  P->LoadFromStream(S);
  // Stopping is no error, and the insert made by then stays.
  EXPECT_FALSE(P->GetError());
  EXPECT_TRUE(InsertOf(P->GetConverter()->GetLayout(0)));
  EXPECT_FALSE(P->GetConverter()->LayoutByName("Sheet"));
  EXPECT_EQ(P->GetLastState()->TableColor().size(), 1u); // COLOUR TABLE came later
}

TEST(CGMPicture, CutAndFlippedCopiesLoadOrEndWithAnError) {
  const TBytes Good = PicturesTwin();
  // A damaged copy may load or fail, but the load must return, and a failure has to carry a
  // message. Cut 0 is the empty input.
  for (size_t Cut = 0; Cut < Good.size(); Cut += 7) {
    SCOPED_TRACE(Cut);
    auto P = Load(TBytes(Good.begin(), Good.begin() + long(Cut)));
    if (P->GetError()) {
      EXPECT_FALSE(P->GetErrorMessage().empty());
    }
  }
  for (size_t At = 0; At < Good.size(); At += 5) {
    TBytes Bad = Good;
    // Turns one bit over. At grows by 5, so At % 8 runs 0, 5, 2, 7, 4, 1, 6, 3 and each bit
    // position gets its turn.
    Bad[At] ^= uint8_t(1 << (At % 8));
    auto P = Load(Bad);
    if (P->GetError()) {
      EXPECT_FALSE(P->GetErrorMessage().empty());
    }
  }
}

// ---- the clear-text encoding ----

namespace {

std::unique_ptr<TkvCGMReaderStr> TextReader(const std::string& AText) {
  auto R = TkvCGMReader::New<TkvCGMReaderStr>();
  R->InitInternalParams(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(AText.data()), AText.size()));
  return R;
}

std::vector<std::string> TokensOf(const std::string& AText) {
  auto R = TextReader(AText);
  // Reads the first statement only; token 0 is its keyword and the rest are its parameters.
  R->ReadTagHeader();
  return R->GetTokens();
}

} // namespace

TEST(CGMReaderStr, Statements) {
  using TTokens = std::vector<std::string>;
  // White space, commas and brackets, nested ones too, only separate tokens. Quotes keep a
  // semicolon as text and can yield an empty token.
  EXPECT_EQ(TokensOf("LINE (0,0) (10,10);"), (TTokens{"LINE", "0", "0", "10", "10"}));
  EXPECT_EQ(TokensOf("LINE ( 10 , 20 );"), (TTokens{"LINE", "10", "20"}));
  EXPECT_EQ(TokensOf("TEXT (1,2) final 'a;b' \"\";"),
            (TTokens{"TEXT", "1", "2", "final", "a;b", ""}));
  EXPECT_EQ(TokensOf("%comment; here% BEG_MF $x;"), (TTokens{"BEGMF", "x"}));
  EXPECT_EQ(TokensOf("A (12 34) ((5));"), (TTokens{"A", "12", "34", "5"}));
  // The end of the text ends a statement just as a semicolon does.
  EXPECT_EQ(TokensOf("no end"), (TTokens{"no", "end"}));
  auto R = TextReader("begmf 'x'; ;ENDMFDEFAULTS; LINE 1,2;");
  EXPECT_EQ(R->ReadTagHeader(), erBEGMF);
  // The empty statement and ENDMFDEFAULTS, which has no row, both give -1. It does not mean the
  // end of the text, as LINE is still read after them.
  EXPECT_EQ(R->ReadTagHeader(), -1);
  EXPECT_EQ(R->ReadTagHeader(), -1);
  EXPECT_EQ(R->ReadTagHeader(), erLINE);
  // Once a statement is read, the reader already stands where the next one begins.
  EXPECT_EQ(R->GetNextTagPosition(), R->GetPosition());
}

// A message about an element gives the line and column of its keyword, past the white space,
// comments and ignored characters before it (and the byte-order mark, which is no column).
TEST(CGMReaderStr, ElementPlaceIsTheKeywordsLineAndColumn) {
  // The literal is split after the byte-order mark because a hex escape takes in all hex digits
  // that follow: joined up, the B and E of BEGMF would become part of \xBF.
  const std::string Text = "\xEF\xBB\xBF"
                           "BEGMF 'x';\n  % a note; %\n\t$LINE 0,0 1,1;";
  auto R = TextReader(Text);
  EXPECT_EQ(R->ElementPlace("a.cgm", 0), " in \"a.cgm\" at line 1, column 1");
  EXPECT_EQ(R->ElementPlace("", int64_t(Text.find(';')) + 1), " at line 3, column 3");
  // The binary encoding gives the offset.
  EXPECT_EQ(TkvCGMReader::New<TkvCGMReaderBin>()->ElementPlace("a.cgm", 8),
            " in \"a.cgm\" at offset 8");
}

TEST(CGMReaderStr, ValuesOfStatements) {
  struct TCase {
    const char* Text;
    // Runs one reader method and turns its result into an int64_t, so that enums, numbers and
    // points fit one table.
    std::function<int64_t(TkvCGMReaderStr&)> Read;
    int64_t Expected;
  };
  // COLRPREC gives the largest colour value and the method returns its bits: 255 needs 8, 16777215
  // needs 24. Reals are multiplied by 10 to keep one decimal, 12.5 becoming 125. ReadI gives 0 for
  // a token that is not wholly an integer, so 1.5 yields 0 and not 1.
  const TCase Cases[] = {
      {"INTEGERPREC -32768, 32767;",
       [](auto& R) {
         // The result goes into Precision() and is not returned, so it is fetched from there.
         R.ReadI_Precision();
         return int64_t(R.Precision().IntegerPrecision);
       },
       ipSmallInt},
      {"INTEGERPREC 0, 100;",
       [](auto& R) {
         R.ReadI_Precision();
         return int64_t(R.Precision().IntegerPrecision);
       },
       ip0},
      {"COLRPREC 255;", [](auto& R) { return int64_t(R.ReadColourPrecisionValue()); }, 8},
      {"COLRPREC 16777215;", [](auto& R) { return int64_t(R.ReadColourPrecisionValue()); }, 24},
      {"COLRMODEL RGB;",
       [](auto& R) {
         R.ReadColorModel();
         return int64_t(R.Precision().GetColourModel());
       },
       cmlRGB},
      {"COLRMODEL cmyk;",
       [](auto& R) {
         R.ReadColorModel();
         return int64_t(R.Precision().GetColourModel());
       },
       cmlCMYK},
      {"EDGEVIS ON;", [](auto& R) { return int64_t(R.ReadVisibility()); }, 1},
      {"EDGEVIS VIS;", [](auto& R) { return int64_t(R.ReadVisibility()); }, 1},
      {"EDGEVIS CLOSEINVIS;", [](auto& R) { return int64_t(R.ReadVisibility()); }, 2},
      {"LINECAP ROUND, BUTT;", [](auto& R) { return int64_t(R.ReadLineCap()); }, 3},
      {"LINEJOIN BEVEL;", [](auto& R) { return int64_t(R.ReadLineJoin()); }, 4},
      {"X 12.5;", [](auto& R) { return int64_t(R.ReadR() * 10); }, 125},
      {"X .5;", [](auto& R) { return int64_t(R.ReadR() * 10); }, 5},
      {"X -3;", [](auto& R) { return int64_t(R.ReadI()); }, -3},
      {"X abc;", [](auto& R) { return int64_t(R.ReadI()); }, 0},
      {"X 1.5;", [](auto& R) { return int64_t(R.ReadI()); }, 0},
      {"X 90 270;",
       [](auto& R) {
         // Both components go into one number: X 1 and Y 1 give 1 * 10 + 1 = 11.
         const TPoint D = R.ReadDirection();
         return int64_t(D.X * 10 + D.Y);
       },
       11},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    auto R = TextReader(C.Text);
    // Fills the tokens that the value methods then read from, so it has to come first. The keyword
    // itself does not matter to them, and X will do.
    R->ReadTagHeader();
    EXPECT_EQ(C.Read(*R), C.Expected);
  }
}

TEST(CGMReaderStr, PackedCellsAreHexadecimalBytes) {
  auto R = TextReader("CELLARRAY 0F0F 00FF;");
  R->ReadTagHeader();
  // Splits the packed tokens into two-digit bytes, 0F0F becoming 0F and 0F; ReadBits then works on
  // these.
  R->BeginReadBits();
  EXPECT_EQ(R->GetTokens(), (std::vector<std::string>{"CELLARRAY", "0F", "0F", "00", "FF"}));
  // Bits are taken from the high end and across byte borders: 0F 0F 00 FF gives 0, then F0 out of
  // two bytes, then F, then 00FF. That is 4 + 8 + 4 + 16 = 32 bits, so the parameters end exactly
  // there.
  EXPECT_EQ(R->ReadBits(4), 0u);
  EXPECT_EQ(R->ReadBits(8), 0xF0u);
  EXPECT_EQ(R->ReadBits(4), 0xFu);
  EXPECT_EQ(R->ReadBits(16), 0x00FFu);
  EXPECT_TRUE(R->IsTagEOF());
}
