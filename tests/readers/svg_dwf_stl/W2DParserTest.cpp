// W2D streams: opcodes into entities, colours, relative points across compressed blocks, the
// LZ and zlib blocks with and without the dictionary, strings, and the bounds on hostile counts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvConsts.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "platform/Bitmap.h"
#include "platform/Deflate.h"
#include "platform/Exception.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/W2DImage.h"
#include "readers/svg_dwf_stl/W2DParser.h"

namespace {

std::string Le16(int32_t V) {
  return {char(V & 0xFF), char((V >> 8) & 0xFF)};
}
std::string Le32(int32_t V) {
  return Le16(V & 0xFFFF) + Le16(int32_t(uint32_t(V) >> 16));
}
// A 32-bit relative point.
std::string Rel32(int32_t DX, int32_t DY) {
  return Le32(DX) + Le32(DY);
}
std::string Rel16(int32_t DX, int32_t DY) {
  return Le16(DX) + Le16(DY);
}
// A stream: the header, the opcodes, and the two closing bytes that are never opcodes.
std::string W2D(const std::string& ABody) {
  return "(W2D V06.00)" + ABody + "\r\n";
}
// A braced binary record of opcode AOp around AData.
std::string W2DRecord(int32_t AOp, const std::string& AData) {
  return "{" + Le32(int32_t(2 + AData.size() + 1)) + Le16(AOp) + AData + "}";
}
std::string ByteString(const std::vector<uint8_t>& V) {
  return std::string(V.begin(), V.end());
}
std::string ZlibRecord(const std::string& AInner, const std::vector<uint8_t>& ADictionary = {}) {
  const std::vector<uint8_t> In(AInner.begin(), AInner.end());
  return W2DRecord(0x11, ByteString(ZlibCompress(In, ADictionary)));
}

struct TParsed {
  std::unique_ptr<TkvW2DImage> Picture = NewCADImage<TkvW2DImage>();
  Tw2dParser Parser;
  std::string Error;
  std::string ErrorClass;
  int64_t ErrorAt = -1; // a command error's offset

  std::vector<TkvEntityPtr<>>& Entities() { return Parser.Entities(); }
  template <class T> T* At(size_t I) {
    return I < Entities().size() ? EntityCast<T>(Entities()[I].get()) : nullptr;
  }
};

std::unique_ptr<TParsed> ParseW2D(const std::string& AStream) {
  auto R = std::make_unique<TParsed>();
  TMemoryStream S(std::vector<uint8_t>(AStream.begin(), AStream.end()));
  try {
    R->Parser.LoadFromStream(R->Picture->GetConverter(), S);
  } catch (const Exception& E) {
    R->Error = E.GetMessage();
    R->ErrorClass = E.ClassName();
    if (const auto* C = dynamic_cast<const ECmndError*>(&E)) R->ErrorAt = C->Addr;
  }
  return R;
}

void ExpectLine(TParsed& P, size_t I, TFPoint A, TFPoint B) {
  auto* L = P.At<TkvDXFLine>(I);
  ASSERT_NE(L, nullptr) << "entity " << I;
  EXPECT_EQ(L->GetPoint().X, A.X) << I;
  EXPECT_EQ(L->GetPoint().Y, A.Y) << I;
  EXPECT_EQ(L->GetPoint1().X, B.X) << I;
  EXPECT_EQ(L->GetPoint1().Y, B.Y) << I;
}

// A synthetic dictionary: a line opcode with known points at ALineAt, the rest spaces.
std::vector<uint8_t> SyntheticDictionary(size_t ALineAt) {
  std::vector<uint8_t> D(cW2DDictionarySize, ' ');
  const std::string Line = "l" + Rel32(7, 8) + Rel32(1, 1);
  std::memcpy(D.data() + ALineAt, Line.data(), Line.size());
  return D;
}

} // namespace

TEST(W2DParser, DecompressedBufferStartsAtByteZeroAndRelativePointsChainThroughIt) {
  // Inside the block a line from (100,100)+(5,5); after it a line from the last point inside.
  const std::string Inner = "l" + Rel32(5, 5) + Rel32(1, 0) + "  ";
  auto P = ParseW2D(W2D("l" + Rel32(100, 100) + Rel32(10, 0) + ZlibRecord(Inner) + "l" +
                        Rel32(0, 0) + Rel32(0, 3)));
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 3u);
  ExpectLine(*P, 0, {100, 100}, {110, 100});
  ExpectLine(*P, 1, {115, 105}, {116, 105});
  ExpectLine(*P, 2, {116, 105}, {116, 108});
}

TEST(W2DParser, ColorsByIndexRGBAndBlack) {
  // Index 3 of the default map is 808000; black in either form is by layer; an index beyond a
  // stream's own map leaves the colour.
  auto P = ParseW2D(W2D("(Color 3)L1,1 2,2 (Color 0,0,255,255)L1,1 2,2 (Color 0,0,0,255)L1,1 2,2"
                        "(Color 0)L1,1 2,2 \x03\x10\x20\x30\xFFL1,1 2,2 "
                        "(ColorMap 2 1,2,3,255 4,5,6,255)(Color 7)L1,1 2,2 c\x01L1,1 2,2 "
                        "(Background 0,0,0,255)"));
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 7u);
  const TColor Expected[] = {
      0x008080, 0xFF0000, ColorSentinelByLayer, ColorSentinelByLayer, 0x302010, 0x302010, 0x060504};
  for (size_t I = 0; I < 7; ++I)
    EXPECT_EQ(P->Entities()[I]->GetColor(), Expected[I]) << I;
  EXPECT_EQ(P->Entities()[2]->GetColorCAD().Color, 256u);
  // The background keeps black.
  EXPECT_EQ(P->Parser.BackgroundColor(), 0);
}

TEST(W2DParser, OpcodeNamesAreCaseSensitiveAndNestedOpcodesRunInsideUnknownOnes) {
  auto P = ParseW2D(W2D("(color 0,0,255,255)L1,1 2,2 (Unknown 'a b' (Color 0,255,0,255) x)L1,1 2,2"
                        "(Circle 5,6 7)FfL0,0 1,1"));
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 4u);
  EXPECT_EQ(P->Entities()[0]->GetColorCAD().Color, 256u);
  EXPECT_EQ(P->Entities()[1]->GetColor(), TColor(0x00FF00));
  auto* C = P->At<TkvDXFCircle>(2);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetRadius(), 7);
  EXPECT_EQ(C->GetPoint().X, 5);
  ExpectLine(*P, 3, {0, 0}, {1, 1});
}

TEST(W2DParser, ArcsLineSetsStripsAndPolylines) {
  const std::string Body =
      // $92: centre (10,10), radius 5, both angles a quarter turn: a full arc.
      "\x92" + Rel32(10, 10) + Le32(5) + Le16(16384) + Le16(16384) +
      // $0B: counts 3 and 2: two lines, then one.
      "\x0B\x02\x03\x02" + Rel16(0, 0) + Rel16(1, 0) + Rel16(0, 1) + Rel16(5, 5) + Rel16(1, 1) +
      // $14: a strip of four points: four outline lines.
      "\x14\x04" + Rel16(0, 0) + Rel16(1, 0) + Rel16(0, 1) + Rel16(1, 0) +
      // $10: a polyline of three points.
      std::string("\x10\x03", 2) + Rel16(1, 1) + Rel16(1, 1) + Rel16(1, 1) +
      // An unknown binary record is skipped by its size.
      W2DRecord(0x0777, "(((\x0B\x0B") + "}";
  auto P = ParseW2D(W2D(Body));
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 9u);
  auto* A = P->At<TkvDXFArc>(0);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetStartAngle(), 90);
  EXPECT_EQ(A->GetEndAngle(), 450);
  EXPECT_EQ(A->GetRadius(), 5);
  // Relative points continue from the arc's centre.
  ExpectLine(*P, 1, {10, 10}, {11, 10});
  ExpectLine(*P, 2, {11, 10}, {11, 11});
  ExpectLine(*P, 3, {16, 16}, {17, 17});
  // Strip P0..P3 = (17,17) (18,17) (18,18) (19,18): P0-P1, P0-P2, P1-P3, P2-P3.
  ExpectLine(*P, 4, {17, 17}, {18, 17});
  ExpectLine(*P, 5, {17, 17}, {18, 18});
  ExpectLine(*P, 6, {18, 17}, {19, 18});
  ExpectLine(*P, 7, {18, 18}, {19, 18});
  auto* Poly = P->At<TkvDXFPolyline>(8);
  ASSERT_NE(Poly, nullptr);
  EXPECT_TRUE(Poly->GetPolyline3D());
  ASSERT_EQ(Poly->VertexCount(), 3);
  EXPECT_EQ(Poly->GetVertex(2)->GetPoint().X, 22);
}

TEST(W2DParser, TextsFromBinaryAndHexadecimalStrings) {
  const std::string Body = std::string("\x06\x21\x00", 3) + "'My Font'" + Le32(100) + "x" +
                           Rel32(1, 2) + "{" + Le32(0) + "}" + "x" + Rel32(1, 0) + "\"00410042\"" +
                           "x" + Rel32(0, 0) + "{" + Le32(2) + Le16(0x00E9) + Le16(0x4E2D) + "}" +
                           "x" + Rel32(0, 0) + "'a b\\'c)'";
  auto P = ParseW2D(W2D(Body));
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 4u);
  const char* Texts[] = {"", "AB", "\xC3\xA9\xE4\xB8\xAD", "a b'c)"};
  for (size_t I = 0; I < 4; ++I) {
    auto* T = P->At<TkvDXFText>(I);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetText(), Texts[I]) << I;
    EXPECT_DOUBLE_EQ(T->GetHeight(), 64);
  }
  EXPECT_EQ(P->At<TkvDXFText>(1)->GetPoint().X, 2);
  EXPECT_EQ(static_cast<TkvDXFEntity*>(P->At<TkvDXFText>(0)->GetStyle()),
            P->Picture->GetConverter()->StyleByName("My Font"));
}

TEST(W2DParser, LZBlockDecodesMatchesFromTheDictionaryAndOverlappingMatches) {
  constexpr size_t LineAt = 1000;
  TW2DDictionaryScope Dictionary(SyntheticDictionary(LineAt));
  // Match of 17 bytes (code 14) reaching the line in the dictionary; then a text whose string
  // "ababab" comes from an overlapping match (offset 2, length 4); then the end token.
  const std::string Lz =
      std::string(1, char(14 << 4)) + Le16(int32_t(cW2DDictionarySize - LineAt - 1)) + char(0x1C) +
      "x" + std::string(8, '\0') + "'ab" + Le16(1) + char(0x03) + "'  " + std::string(1, '\0');
  auto P = ParseW2D(W2D("l" + Rel32(100, 0) + Rel32(1, 0) + W2DRecord(0x10, Lz + "   ")));
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 3u);
  ExpectLine(*P, 1, {108, 8}, {109, 9});
  auto* T = P->At<TkvDXFText>(2);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), "ababab");
}

TEST(W2DParser, CompressedBlocksNeedingTheDictionaryFailWithoutOneKeepingEarlierEntities) {
  const std::vector<uint8_t> Dict = SyntheticDictionary(500);
  const std::vector<uint8_t> ZlibDict(Dict.begin(), Dict.begin() + cW2DZlibDictionarySize);
  const std::string Lead = "l" + Rel32(1, 1) + Rel32(1, 1);
  const std::string Lz = std::string(1, char(14 << 4)) + Le16(int32_t(cW2DDictionarySize - 501)) +
                         std::string(1, '\0');
  const std::string Zlib = ZlibRecord("l" + Rel32(0, 0) + Rel32(3, 3) + "  ", ZlibDict);
  for (const std::string& Block : {W2DRecord(0x10, Lz), W2DRecord(0x0123, Lz), Zlib}) {
    {
      TW2DDictionaryScope None(std::vector<uint8_t>{});
      auto P = ParseW2D(W2D(Lead + Block));
      EXPECT_EQ(P->Error, cW2DNeedsDictionary);
      EXPECT_EQ(P->ErrorClass, "ECmndError");
      EXPECT_EQ(P->Entities().size(), 1u);
    }
    TW2DDictionaryScope Installed(Dict);
    auto P = ParseW2D(W2D(Lead + Block));
    EXPECT_EQ(P->Error, "");
    EXPECT_EQ(P->Entities().size(), 2u);
  }
}

TEST(W2DParser, HostileInputRaisesOrIsBounded) {
  std::string Nested;
  for (int I = 0; I < 300; ++I)
    Nested += "(a ";
  const std::string Deep = [] {
    std::string S = "  ";
    for (int I = 0; I <= Tw2dParser::cMaxBlockDepth; ++I)
      S = ZlibRecord(S + "  ");
    return S;
  }();
  const std::string Line = "l" + Rel32(0, 0) + Rel32(1, 1); // 17 bytes
  struct TCase {
    const char* Name;
    std::string Body;
    const char* Error; // empty: parses
    size_t Entities;
    int64_t At = 12; // where the command at fault starts (the header takes 12 bytes)
  } Cases[] = {
      {"count beyond the data", Line + "p\xC8" + Rel32(1, 1),
       "Corrupt File Error: a count beyond the data", 1, 29},
      {"word count does not wrap", std::string("\x10\x00\xFF\xFF", 4) + Rel16(1, 1),
       "Corrupt File Error: a count beyond the data", 0},
      {"binary record beyond the data", "{" + Le32(1000) + Le16(0x0777) + "abc",
       "ExtBinary comand format error", 0},
      {"colour map record without its brace", W2DRecord(1, std::string("\x01", 1) + "abcd" + "x"),
       "ExtBinary comand format error", 0},
      {"broken ASCII colour", "  \r\n(Color 1,2 3)", "ExtASCII error code", 0, 16},
      {"index in a colour map", "(ColorMap 1 5          )", "ExtASCII error code", 0},
      {"opcodes nested too deeply", Nested, "Corrupt File Error: opcodes nested too deeply", 0},
      {"token too long", "(" + std::string(5000, 'A') + ")", "Corrupt File Error", 0},
      {"text without its brace", "x" + Rel32(0, 0) + "{" + Le32(3) + "abcdef",
       "Corrupt File Error: no final } for text.", 1},
      {"hexadecimal text of odd length", "x" + Rel32(0, 0) + "\"004\"", "Corrupt File Error", 1},
      {"compressed blocks nested too deeply", Deep,
       "Corrupt File Error: compressed blocks nested too deeply", 0},
      // Offsets inside inflated data are no offsets of the file: the block's own is given.
      {"broken command in a compressed block", Line + ZlibRecord(Line + "(Color 1,2 3)"),
       "ExtASCII error code", 2, 29},
      {"ellipse without a major axis",
       "E 1,1 0,5e" + Rel32(0, 0) + Le32(0) + Le32(3) + Le32(0) + Le16(0), "", 0},
      {"a zero radius leaves the default", "R 1,1 0", "", 1},
  };
  TW2DDictionaryScope None(std::vector<uint8_t>{});
  for (const TCase& C : Cases) {
    auto P = ParseW2D(W2D(C.Body));
    EXPECT_EQ(P->Error, C.Error) << C.Name;
    EXPECT_EQ(P->Entities().size(), C.Entities) << C.Name;
    EXPECT_EQ(P->ErrorAt, *C.Error ? C.At : -1) << C.Name;
  }
}

TEST(W2DParser, BadHeaderIsAFormatError) {
  for (const std::string& S :
       {std::string("(W3D V06.00)LLLL"), std::string("(W2D V0"), std::string("")}) {
    auto P = ParseW2D(S);
    EXPECT_EQ(P->Error, "File Format Error");
    EXPECT_EQ(P->ErrorClass, "EFormatError");
  }
  // A classic header is a W2D header too.
  auto P = ParseW2D("(DWF V00.55)L1,2 3,4  ");
  EXPECT_EQ(P->Error, "");
  EXPECT_EQ(P->Entities().size(), 1u);
}

namespace {

// The bytes of a PNG of AWidth x AHeight pixels, its top left pixel red, the rest white.
std::string SmallPNG(int32_t AWidth, int32_t AHeight) {
  TBitmap B(AWidth, AHeight, pf24bit);
  for (int32_t Y = 0; Y < AHeight; ++Y)
    for (int32_t X = 0; X < AWidth; ++X)
      B.SetPixelColor(X, Y, X == 0 && Y == 0 ? TColor(0x0000FF) : TColor(0xFFFFFF));
  TPngImage P;
  P.Assign(B);
  TMemoryStream S;
  P.SaveToStream(S);
  const auto& D = S.GetData();
  return std::string(D.begin(), D.end());
}

// An image record: pixel counts, corners from the running position, identifier, data.
std::string ImageRecord(int32_t AOp, const std::string& AData, int32_t AColumns = 4,
                        int32_t ARows = 2) {
  return W2DRecord(AOp, Le16(AColumns) + Le16(ARows) + Rel32(100, 200) + Rel32(40, 20) + Le32(7) +
                            Le32(int32_t(AData.size())) + AData);
}

} // namespace

// A PNG image record becomes an image entity over its corners; records of other image kinds and
// PNG data that does not decode are left out and named among the warnings. Either way the
// running position moves by the corners, and the stream goes on behind the record.
TEST(W2DParser, PNGImagesBecomeImageEntitiesAndOtherImagesAreReported) {
  const std::string Png = SmallPNG(4, 2);
  std::string Huge = Png;
  // The header says 60000 x 60000 pixels: far more than the record's bytes may unpack to.
  for (size_t I : {16u, 20u}) {
    Huge[I] = 0, Huge[I + 1] = 0, Huge[I + 2] = char(0xEA), Huge[I + 3] = 0x60;
  }
  struct TCase {
    const char* Name;
    std::string Record;
    bool Image;
    const char* Warning; // empty: none
  } Cases[] = {
      {"PNG", ImageRecord(12, Png), true, ""},
      {"PNG whose pixel counts differ", ImageRecord(12, Png, 9, 9), true, ""},
      {"RGB image", ImageRecord(5, std::string(24, 'x')), false,
       "1 raster image(s) of the W2D stream were not drawn: only PNG images are read"},
      {"PNG of broken data", ImageRecord(12, Png.substr(0, 40) + std::string(30, 'x')), false,
       "1 PNG image(s) of the W2D stream do not decode and were not drawn"},
      {"image record without its data",
       W2DRecord(12, Le16(4) + Le16(2) + Rel32(100, 200) + Rel32(40, 20)), false,
       "1 PNG image(s) of the W2D stream do not decode and were not drawn"},
      {"PNG too large for its bytes", ImageRecord(12, Huge), false,
       "1 PNG image(s) of the W2D stream do not decode and were not drawn"},
      {"PNG longer than its record",
       W2DRecord(12, Le16(4) + Le16(2) + Rel32(100, 200) + Rel32(40, 20) + Le32(7) +
                         Le32(int32_t(Png.size()) + 100) + Png),
       false, "1 PNG image(s) of the W2D stream do not decode and were not drawn"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto P = ParseW2D(W2D(C.Record + "l" + Rel32(1, 1) + Rel32(1, 1)));
    EXPECT_EQ(P->Error, "");
    ASSERT_EQ(P->Entities().size(), C.Image ? 2u : 1u);
    std::string Warnings;
    for (const std::string& W : P->Parser.Warnings())
      Warnings += W;
    EXPECT_EQ(Warnings, C.Warning);
    // The line starts one unit past the image's far corner.
    auto* L = P->At<TkvDXFLine>(C.Image ? 1 : 0);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->GetPoint().X, 141);
    EXPECT_EQ(L->GetPoint().Y, 221);
    if (!C.Image) continue;
    auto* I = P->At<TkvDXFImageEnt>(0);
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->GetPoint().X, 100);
    EXPECT_EQ(I->GetPoint().Y, 200);
    EXPECT_DOUBLE_EQ(I->GetUVector().X * I->GetSize().X, 40);
    EXPECT_DOUBLE_EQ(I->GetVVector().Y * I->GetSize().Y, 20);
    EXPECT_EQ(I->GetSize().X, 4);
    EXPECT_EQ(I->GetSize().Y, 2);
  }
}
