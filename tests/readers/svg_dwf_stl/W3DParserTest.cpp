// W3D streams built in code: the header and version, entities and their colour and weight,
// segments as blocks and inserts, the view, skipped records staying in step, shells plain and
// compressed, the Edgebreaker decoder and its stack, and the bounds on hostile counts.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvConsts.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFVport.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "platform/Deflate.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/W2DImage.h"
#include "readers/svg_dwf_stl/W3DEdgebreaker.h"
#include "readers/svg_dwf_stl/W3DParser.h"
#include "readers/svg_dwf_stl/kvEasyStack.h"

namespace {

// The operands of a W3D stream, little-endian.
struct TW3D {
  // The buffer is a byte string, so zero bytes are ordinary content. Tests read it directly to
  // hand the stream to ParseW3D or to embed it in another record.
  std::string B;
  // Tests that need an older record layout pass their own version, such as "6.00". With a
  // five-character version the header takes 15 bytes, which counts towards the offsets that errors
  // report.
  explicit TW3D(const std::string& AVersion = "16.50") { B = ";; HSF V" + AVersion + " \n"; }
  // Operands without the header.
  static TW3D Body() {
    // Builds the default stream and then drops its header, because a record placed inside a block,
    // inside compressed data or after another stream must start with its own first byte.
    TW3D T;
    T.B.clear();
    return T;
  }
  // Like the other writers, this appends and returns the builder, so one chain of calls spells a
  // record in byte order.
  TW3D& Op(char C) {
    B.push_back(C);
    return *this;
  }
  // Only the low eight bits are kept, so Word can pass the value and its shifted form without
  // masking them first.
  TW3D& Byte(int32_t V) {
    B.push_back(char(V & 0xFF));
    return *this;
  }
  TW3D& Word(int32_t V) { return Byte(V).Byte(V >> 8); }
  // The upper half is shifted as unsigned so that the sign of a negative value is not smeared into
  // it. For example, -2 is written as FE FF FF FF.
  TW3D& Int(int32_t V) { return Word(V & 0xFFFF).Word(int32_t(uint32_t(V) >> 16)); }
  // The bit pattern is written, not a converted number: 1.0f becomes 00 00 80 3F.
  TW3D& Float(float F) { return Int(std::bit_cast<int32_t>(F)); }
  TW3D& Pt(float X, float Y, float Z) { return Float(X).Float(Y).Float(Z); }
  // The length takes one byte, so this suits strings of up to 255 bytes. Tests of the longer
  // length forms write the length themselves and add the characters with Raw.
  TW3D& Str(const std::string& S) {
    Byte(int32_t(S.size()));
    B += S;
    return *this;
  }
  TW3D& Raw(const std::string& S) {
    B += S;
    return *this;
  }
  TW3D& Matrix(const std::array<float, 12>& M) {
    for (const float F : M)
      Float(F);
    return *this;
  }
};

// Copies by iterator range, so the string keeps zero bytes that a C string constructor would stop
// at.
std::string W3DBytes(const std::vector<uint8_t>& V) {
  return std::string(V.begin(), V.end());
}

// Keeps everything a test inspects after parsing. Members are destroyed in reverse order, so the
// parser and its entities go before the picture that supplies the converter.
struct TW3DParsed {
  std::unique_ptr<TkvW2DImage> Picture = NewCADImage<TkvW2DImage>();
  Tw3dParser Parser;
  std::string Error;
  // Stays -1 when parsing succeeds or when the exception carries no command address.
  int64_t ErrorAt = -1; // a command error's offset
  TkvDXFConverter* Conv() { return Picture->GetConverter(); }
  std::vector<TkvEntityPtr<>>& Entities() { return Parser.Entities(); }
  // Returns null for an index past the end instead of reading outside the vector, so a test can
  // assert on the pointer when fewer entities arrive than expected.
  template <class T> T* At(size_t I) {
    return I < Entities().size() ? EntityCast<T>(Entities()[I].get()) : nullptr;
  }
};

// Parses a whole stream and turns a raised Exception into text. The result is created outside the
// try block, so entities added before the failure can still be counted. Exceptions of other types
// pass through and fail the test.
std::unique_ptr<TW3DParsed> ParseW3D(const std::string& AStream) {
  auto R = std::make_unique<TW3DParsed>();
  // The converter's sections are set up before loading, since the parser is given this converter
  // and the tests later look up styles and blocks in it.
  R->Conv()->InitializeSectionsBegin();
  TMemoryStream S(std::vector<uint8_t>(AStream.begin(), AStream.end()));
  try {
    R->Parser.LoadFromStream(R->Conv(), S);
  } catch (const Exception& E) {
    R->Error = E.GetMessage();
    // The pointer form of dynamic_cast gives null for other exception types, so the offset is
    // filled in only for command errors.
    if (const auto* C = dynamic_cast<const ECmndError*>(&E)) R->ErrorAt = C->Addr;
  }
  return R;
}

// "v1,v2,v3,v4;" per face record, "x,y,z;" per point vertex.
std::string DescribeW3DMesh(const TkvDXFPolyline* P) {
  std::string S;
  // A missing mesh gives a text that matches none of the expected meshes, so a failed cast shows
  // up as a readable mismatch instead of a crash.
  if (!P) return "no mesh";
  for (int32_t I = 0; I < P->VertexCount(); ++I) {
    const TkvDXFVertex* V = P->GetVertex(I);
    // Flag value 128 marks a face record, which holds vertex numbers; other vertices are described
    // by their position.
    if (V->GetFlags() == 128) {
      for (int32_t K = 1; K <= 4; ++K)
        S += std::to_string(V->GetPolyFaceIndex(K)) + (K < 4 ? "," : ";");
    } else {
      // Coordinates are cut to whole numbers to keep the expected strings short, so the shells
      // compared through this text use whole-number points.
      const TFPoint& Q = V->GetPoint();
      S += "(" + std::to_string(int(Q.X)) + "," + std::to_string(int(Q.Y)) + "," +
           std::to_string(int(Q.Z)) + ")";
    }
  }
  return S;
}

// An Edgebreaker block of scheme 2: the header, the operations, the M-table integers.
std::string EbBlock(const std::vector<uint8_t>& AOps, int32_t APoints,
                    const std::vector<int32_t>& AMTable = {}, uint8_t APointScheme = 0,
                    int32_t AScheme = 2) {
  // The fixed part is four bytes and four integers, 20 bytes in all, and a scheme other than 0
  // adds one more integer. With scheme 2 the operations therefore start at byte 24.
  TW3D B = TW3D::Body();
  B.Byte(AScheme).Byte(0).Byte(APointScheme).Byte(0);
  // The M-table size is given in bytes, so three integers are announced as 12. APoints is written
  // as passed, which lets a case announce fewer or more points than its operations use.
  B.Int(int32_t(AOps.size())).Int(int32_t(AMTable.size() * 4)).Int(0).Int(APoints);
  if (AScheme != 0) B.Int(0);
  B.Raw(W3DBytes(AOps));
  // Pads the operations so that the M-table starts on a multiple of four. Three operations after
  // the 24-byte header end at 27, so one zero is added and the table starts at 28.
  while (B.B.size() % 4)
    B.Byte(0);
  for (const int32_t V : AMTable)
    B.Int(V);
  return B.B;
}

using TEbTriangles = std::vector<std::array<int32_t, 3>>;

// Passes the string's own bytes as a view and keeps only the triangles, so the block has to live
// until the call returns, which a reference parameter ensures here.
TEbTriangles EbDecode(const std::string& ABlock) {
  return DecodeW3DEdgebreaker({reinterpret_cast<const uint8_t*>(ABlock.data()), ABlock.size()})
      .Triangles;
}

// A plain shell of APoints (x, y, 0) and a packed face list.
TW3D& PlainShell(TW3D& S, const std::vector<std::array<float, 2>>& APoints,
                 const std::string& AFaces, uint8_t AExtraFlags = 0) {
  // Bit 1 of the flags goes with the plain point list written below. AExtraFlags adds further
  // bits, such as 0x08 when a caller appends attribute records after the faces.
  S.Op('S').Byte(0x02 | AExtraFlags).Int(0).Byte(0).Int(int32_t(APoints.size()));
  for (const auto& P : APoints)
    S.Pt(P[0], P[1], 0);
  // The face list is preceded by its size in bytes, not by a number of faces. Its first byte is
  // the index width in bits; each face then gives its number of corners and its zero-based
  // indices.
  return S.Byte(0).Int(int32_t(AFaces.size())).Raw(AFaces);
}

// The corners run anticlockwise, so the index lists 0,1,2 and 0,2,3 split the square into two
// triangles.
const std::vector<std::array<float, 2>> cW3DSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

// Checks both growth and removal below the top, using values equal to their push order so that
// each position is easy to follow.
TEST(W3DEasyStack, GrowsByDoublingAndPopInternalKeepsTheTop) {
  TkvEasyStack S;
  EXPECT_EQ(S.Allocated(), 6);
  std::vector<int32_t> Capacities;
  for (int32_t I = 1; I <= 13; ++I) {
    S.Push(I);
    // Capacities[I - 1] is the capacity after pushing I. The sixth push still fits in 6, the
    // seventh doubles it to 12 and the thirteenth doubles it to 24.
    Capacities.push_back(S.Allocated());
  }
  EXPECT_EQ(Capacities[5], 6);
  EXPECT_EQ(Capacities[6], 12);
  EXPECT_EQ(Capacities[12], 24);
  int32_t Out = 0;
  // The first argument is a depth counted from the top, with 0 as the top itself. With 13 on top,
  // depth 1 takes out 12 and leaves 13 in place, so the next two pops give 13 and 11.
  EXPECT_EQ(S.PopInternal(1, Out), 1);
  EXPECT_EQ(Out, 12);
  EXPECT_EQ(S.Used(), 12);
  EXPECT_EQ(S.Pop(), 13);
  EXPECT_EQ(S.Pop(), 11);
  // Ten values, 1 to 10, are left, so depth 11 is outside the stack and 0 is returned. Depth 9 is
  // the deepest valid one and reaches the 1 at the bottom.
  EXPECT_EQ(S.PopInternal(11, Out), 0);
  EXPECT_EQ(S.PopInternal(9, Out), 1);
  EXPECT_EQ(Out, 1);
  S.Clear();
  EXPECT_EQ(S.Used(), 0);
}

// As the case names show, codes 0, 2, 3, 4 and 5 are the operations C, E, R, S and M. C R E yields
// (0,1,3), (3,1,2) and (3,2,0), and the later cases build on it. With vertex 1 a dummy only
// (3,2,0) survives and is renumbered to (2,1,0). With 3 patched to 0 the triangles become (0,1,0),
// (0,1,2) and (0,2,0).
TEST(W3DEdgebreaker, OperationsDecodeIntoTriangles) {
  struct TCase {
    const char* Name;
    std::string Block;
    // Order matters, both of the triangles and of the corners in each, since the vectors are
    // compared exactly. An empty list means that the block gives no faces; the decoder is not
    // expected to raise.
    TEbTriangles Expected;
  } Cases[] = {
      {"E alone: a loop of three", EbBlock({2}, 3), {{0, 1, 2}}},
      {"C R E", EbBlock({0, 3, 2}, 4), {{0, 1, 3}, {3, 1, 2}, {3, 2, 0}}},
      // The split pentagon: S offset 1, the second loop's gate from the gate stack.
      {"S E E", EbBlock({4, 2, 2}, 5), {{0, 1, 3}, {3, 1, 2}, {0, 3, 4}}},
      {"two components", EbBlock({2, 2}, 6), {{0, 1, 2}, {3, 4, 5}}},
      {"other values are ignored", EbBlock({9, 2}, 3), {{0, 1, 2}}},
      // One dummy vertex (number 1): its triangles go and 2, 3 become 1, 2.
      {"dummy vertex", EbBlock({0, 3, 2}, 3, {8, 1, 1}), {{2, 1, 0}}},
      // A patch: vertex 3 stands for vertex 0.
      {"patch", EbBlock({0, 3, 2}, 4, {16, 2, 3, 0}), {{0, 1, 0}, {0, 1, 2}, {0, 2, 0}}},
      // Corrupt sequences end the decoding with the triangles so far.
      {"vertex beyond the count", EbBlock({2, 2}, 3), {{0, 1, 2}}},
      {"loop too short", EbBlock({2, 0, 0, 2}, 9), {{0, 1, 2}}},
      {"M handle", EbBlock({2, 5, 2}, 9), {{0, 1, 2}}},
      {"no final E", EbBlock({0, 3}, 9), {}},
      {"S offset past its loop", EbBlock({4, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 2}, 20), {}},
      // Blocks that give no faces.
      {"unknown scheme", EbBlock({2}, 3, {}, 0, 3), {}},
      {"scheme 0", EbBlock({2}, 3, {}, 0, 0), {}},
      {"point data without a box", EbBlock({2}, 3, {}, 1), {}},
      {"point data with a box", EbBlock({2}, 3, {32, 0, 0, 0, 0, 0, 0}, 1), {{0, 1, 2}}},
      {"no operations", EbBlock({}, 3), {}},
      {"cut header", EbBlock({2}, 3).substr(0, 19), {}},
      {"operations past the block", EbBlock({2}, 3).substr(0, 24), {}},
  };
  // Several corrupt cases start with a complete E so that a partial result can be told from none:
  // the triangle (0,1,2) stays while the broken part adds nothing. C and R without a closing E
  // give no triangles at all.
  for (const TCase& C : Cases)
    EXPECT_EQ(EbDecode(C.Block), C.Expected) << C.Name;
  // A view with no bytes at all has to give an empty result, not a read of the header.
  EXPECT_EQ(DecodeW3DEdgebreaker({}).PointCount, 0);
}

// The first header decides the version, as major times 100 plus minor, so 16.50 reads as 1650. The
// second header line inside the data must not change it, and the three unknown bytes must be
// passed over one by one for the line to be found.
TEST(W3DParser, HeaderVersionAndUnknownOpcodes) {
  auto P =
      ParseW3D(TW3D().Raw(";; HSF V09.99 \n").Raw("\x01:\xff").Op('l').Pt(1, 2, 3).Pt(4, 5, 6).B);
  EXPECT_EQ(P->Error, "");
  EXPECT_EQ(P->Parser.VersionW3D(), 1650);
  auto* L = P->At<TkvDXFLine>(0);
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetPoint1().Z, 6);
  // A single semicolon is not the signature and raises, whereas a proper signature without digits
  // still loads and gives version 0.
  EXPECT_EQ(ParseW3D("; HSF V16.50")->Error, "File Format Error");
  EXPECT_EQ(ParseW3D(";; HSF V")->Parser.VersionW3D(), 0);
}

// Colour and weight are parser state that applies to entities read afterwards. The first line
// therefore stays by layer although a colour follows it.
TEST(W3DParser, EntitiesTakeTheCurrentColourAndWeight) {
  TW3D S;
  S.Op('l').Pt(0, 0, 0).Pt(1, 0, 0);
  S.Op('~').Byte(0).Byte(10).Byte(20).Byte(30);
  // The weight operand is negative, yet the polyline is expected to have the weight 0.5.
  S.Op('=').Float(-0.5f).Byte(7);
  // The point count is negative too: -2 still stands for two points, and both must be read for the
  // next record to start in the right place.
  S.Op('L').Int(-2).Pt(0, 0, 1).Pt(1, 1, 1);
  // The channel colour: a mask of two bytes, channels 0 (RGB) and 5 (a float).
  S.Op('"').Byte(0x80).Byte(0).Byte(0x21).Byte(0).Byte(1).Byte(2).Byte(3).Float(1);
  // Comes after the channel colour, so it shows that this record replaces the current colour and
  // that its trailing float is consumed.
  S.Op('l').Pt(0, 0, 0).Pt(1, 0, 0);
  auto P = ParseW3D(S.B);
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 3u);
  EXPECT_EQ(P->Entities()[0]->GetColor(), TColor(ColorSentinelByLayer));
  auto* Poly = P->At<TkvDXFPolyline>(1);
  ASSERT_NE(Poly, nullptr);
  // Red sits in the lowest byte, then green, then blue, so 10, 20, 30 make 0x1E140A.
  EXPECT_EQ(Poly->GetColor(), TColor(10 | 20 << 8 | 30 << 16));
  EXPECT_EQ(Poly->GetLineWeight(), 0.5);
  EXPECT_EQ(Poly->VertexCount(), 2);
  EXPECT_EQ(Poly->GetVertex(1)->GetPoint().Z, 1);
  EXPECT_EQ(P->Entities()[2]->GetColor(), TColor(1 | 2 << 8 | 3 << 16));
}

// Circles and arcs are given by three points and become polylines, while each bounding box becomes
// two lines of zero length at its corners. That makes 3 polylines and 4 lines, the seven entities
// expected below.
TEST(W3DParser, CirclesArcsAndTheBoundingBox) {
  TW3D S;
  S.Op('C').Pt(1, 0, 0).Pt(0, 1, 0).Pt(-1, 0, 0).Byte(0);
  // The three points lie on one straight line, so no circle passes through them; the entity is
  // still added, but without vertices. The byte 1 announces one more point, which has to be read
  // to stay in step.
  S.Op('C').Pt(0, 0, 0).Pt(1, 0, 0).Pt(2, 0, 0).Byte(1).Pt(9, 9, 9);
  // The arc runs from (1,0) through (0,1) to (-1,0), the upper half of the unit circle, so none of
  // its vertices may have a negative Y beyond rounding.
  S.Op('c').Pt(1, 0, 0).Pt(0, 1, 0).Pt(-1, 0, 0).Byte(0);
  // The box measures 2 by 1 by 1. Its centre is (1, 0.5, 0.5) and half its longest side is 1,
  // which gives the corners (0, -0.5, -0.5) and (2, 1.5, 1.5): a cube around the box.
  S.Op('B').Byte(0).Pt(0, 0, 0).Pt(2, 1, 1);
  // This form gives a centre and a radius: 1 minus 1 and 1 plus 1 give the corners (0,0,0) and
  // (2,2,2).
  S.Op('B').Byte(1).Pt(1, 1, 1).Float(1);
  auto P = ParseW3D(S.B);
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 7u);
  auto* Circle = P->At<TkvDXFPolyline>(0);
  ASSERT_NE(Circle, nullptr);
  ASSERT_EQ(Circle->VertexCount(), 101);
  // Starts at the top of the circle and falls as vertices are visited. It shows that the polyline
  // goes all the way round and not just over the half that the three points span.
  double MinY = 1;
  for (int32_t I = 0; I < Circle->VertexCount(); ++I) {
    const TFPoint& Q = Circle->GetVertex(I)->GetPoint();
    EXPECT_NEAR(Q.X * Q.X + Q.Y * Q.Y, 1, 1e-9);
    MinY = std::min(MinY, Q.Y);
  }
  // Evenly spread, 101 vertices are at most 3.6 degrees apart, so one lies within 1.8 degrees of
  // the bottom, where Y is about -0.9995. Hence the wider tolerance.
  EXPECT_NEAR(MinY, -1, 1e-3);
  EXPECT_EQ(P->At<TkvDXFPolyline>(1)->VertexCount(), 0);
  auto* Arc = P->At<TkvDXFPolyline>(2);
  for (int32_t I = 0; I < Arc->VertexCount(); ++I)
    EXPECT_GE(Arc->GetVertex(I)->GetPoint().Y, -1e-9);
  const TFPoint Corners[4] = {{0, -0.5, -0.5}, {2, 1.5, 1.5}, {0, 0, 0}, {2, 2, 2}};
  for (int32_t K = 0; K < 4; ++K) {
    auto* L = P->At<TkvDXFLine>(size_t(3 + K));
    ASSERT_NE(L, nullptr);
    // Both ends are compared with the same corner, since the lines have no length and serve only
    // to stretch the extents.
    EXPECT_EQ(L->GetPoint(), Corners[K]) << K;
    EXPECT_EQ(L->GetPoint1(), Corners[K]) << K;
  }
}

TEST(W3DParser, FontAndTexts) {
  TW3D S;
  // Comes before the font record, so this text takes the STANDARD style.
  S.Op('x').Pt(1, 2, 3).Byte(0).Str("plain");
  // Name, height and rotation, with the second mask byte.
  S.Op('F').Byte(0x93).Byte(0x13).Byte(0).Byte(0).Str("Arial").Float(2).Byte(0).Float(45);
  // This text holds 16-bit characters, low byte first: 41 00 is U+0041 and 3A 04 is U+043A. The
  // zero unit ends the text, but all seven bytes, including the odd last one, must be consumed.
  S.Op('x').Pt(0, 0, 0).Byte(4).Byte(0).Byte(7).Raw(std::string("A\0\x3A\x04\0\0Z", 7));
  // A length byte of 254 means that the real length follows in two bytes. Each byte E9 comes out
  // as the two UTF-8 bytes C3 A9.
  S.Op('x').Pt(0, 0, 0).Byte(0).Byte(254).Word(3).Raw("\xE9t\xE9");
  auto P = ParseW3D(S.B);
  EXPECT_EQ(P->Error, "");
  auto* T0 = P->At<TkvDXFText>(0);
  auto* T1 = P->At<TkvDXFText>(1);
  auto* T2 = P->At<TkvDXFText>(2);
  // One assertion covers all three pointers, because they are dereferenced below.
  ASSERT_TRUE(T0 && T1 && T2);
  EXPECT_EQ(T0->GetText(), "plain");
  EXPECT_EQ(T0->GetStyle(), P->Conv()->StyleByName("STANDARD"));
  EXPECT_EQ(T1->GetText(), "\\U+0041\\U+043A");
  EXPECT_EQ(T1->GetHeight(), 2);
  EXPECT_EQ(T1->GetRotation(), 45);
  EXPECT_EQ(T1->GetStyle(), P->Conv()->StyleByName("Arial"));
  EXPECT_EQ(T2->GetText(), "\xC3\xA9t\xC3\xA9");
}

TEST(W3DParser, SegmentsBecomeBlocksWithInserts) {
  // The twelve floats are four rows of three: the images of the X, Y and Z axes, then the shift.
  // Move only shifts by (5, 6, 7); Turn sends X to Y, a turn of 90 degrees about Z, and shifts X
  // by 1.
  const std::array<float, 12> Move = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};
  const std::array<float, 12> Turn = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0, 0};
  TW3D S;
  // Opening a named segment makes a block and places an insert of it. The name holds characters
  // that are replaced in block names by "$" and their hexadecimal code, so a space becomes "$20".
  S.Op('(').Str("a b#c/d?e");
  S.Op('%').Matrix(Move).Op('%').Matrix(Turn);
  S.Op('l').Pt(0, 0, 0).Pt(1, 0, 0);
  S.Op('(').Str("a b#c/d?e"); // the same block inside itself: no insert
  S.Op('<').Str("a b#c/d?e"); // an include of an open segment
  // The first closes the repeated inner segment and the second the outer one. Opening a segment
  // must count as a level even when it adds no insert, or the records after this would land in the
  // wrong block.
  S.Op(')').Op(')');
  // Including a closed segment adds a second insert of its block; including a name that was not
  // defined adds nothing.
  S.Op('<').Str("a b#c/d?e").Op('<').Str("missing");
  // At top level there is no insert to transform, so the matrix opens a block of its own, and the
  // ")" closes it again.
  S.Op('%').Matrix(Move).Op('l').Pt(0, 0, 0).Pt(1, 1, 1).Op(')');
  S.Op(')'); // without an open segment
  S.Op('l').Pt(0, 0, 0).Pt(2, 2, 2);
  auto P = ParseW3D(S.B);
  EXPECT_EQ(P->Error, "");
  TkvDXFBlock* Block = P->Conv()->BlockByName("a$20b$23c$2Fd$3Fe");
  ASSERT_NE(Block, nullptr);
  // Only the line counts: neither the repeated segment nor the include may place the block inside
  // itself, which would make it recursive.
  ASSERT_EQ(Block->GetCount(), 1);
  EXPECT_NE(EntityCast<TkvDXFLine>(Block->GetEntity(0)), nullptr);
  // Two inserts of the named block, the insert of the text block and the last line.
  ASSERT_EQ(P->Entities().size(), 4u);
  // The second "%" transformed the same insert again.
  auto* Insert = P->At<TkvDXFInsert>(0);
  ASSERT_NE(Insert, nullptr);
  EXPECT_EQ(Insert->GetBlock(), Block);
  EXPECT_NEAR(Insert->GetAngle(), 90, 1e-6);
  // X is 1, the shift of Turn alone. Multiplying the two matrices would give -5 or 6, depending on
  // the order, so the later matrix replaces the earlier one.
  EXPECT_NEAR(Insert->GetPoint().X, 1, 1e-9);
  EXPECT_EQ(P->At<TkvDXFInsert>(1)->GetBlock(), Block);
  // A top-level "%" makes a "DWFText_" block with an insert at top level.
  auto* Text = P->At<TkvDXFInsert>(2);
  ASSERT_NE(Text, nullptr);
  ASSERT_NE(Text->GetBlock(), nullptr);
  EXPECT_EQ(Text->GetBlock()->GetName(), "DWFText_00000001");
  EXPECT_EQ(Text->GetBlock()->GetCount(), 1);
  EXPECT_EQ(Text->GetPoint(), (TFPoint{5, 6, 7}));
  EXPECT_NE(P->At<TkvDXFLine>(3), nullptr);
  // The drawing's extents see the block's line moved by the insert.
  P->Conv()->Loads(Text);
  // The line ends at X = 1 in the block and the insert shifts it by 5.
  EXPECT_NEAR(Text->GetBox().Right, 6, 1e-9);
}

// A matrix inside an unnamed segment has to move that whole segment, including what was read
// before it. The entities of the segment go into a shadow block, and the insert of that block
// carries the matrix.
TEST(W3DParser, ShadowBlocksTakeTheEntitiesOfTheirUnnamedSegment) {
  const std::array<float, 12> Move = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 9};
  TW3D S;
  // "?Include Library" makes a block without an insert, so "%" inside it finds no insert.
  S.Op('(').Str("?Include Library/x");
  S.Op('l').Pt(0, 0, 0).Pt(1, 0, 0);
  S.Op('(').Str("");
  // Comes before the matrix and must still end up in the shadow block, ahead of the line with X =
  // 3.
  S.Op('l').Pt(0, 0, 0).Pt(2, 0, 0);
  S.Op('%').Matrix(Move);
  S.Op('l').Pt(0, 0, 0).Pt(3, 0, 0);
  S.Op(')').Op(')');
  auto P = ParseW3D(S.B);
  EXPECT_EQ(P->Error, "");
  // Nothing places the library block, so there are no entities at top level.
  EXPECT_TRUE(P->Entities().empty());
  TkvDXFBlock* Owner = P->Conv()->BlockByName("$3FInclude$20Library$2Fx");
  ASSERT_NE(Owner, nullptr);
  // The owner keeps its own first line and gets the insert of the shadow block in place of the
  // lines of the unnamed segment.
  ASSERT_EQ(Owner->GetCount(), 2);
  EXPECT_NE(EntityCast<TkvDXFLine>(Owner->GetEntity(0)), nullptr);
  auto* Insert = EntityCast<TkvDXFInsert>(Owner->GetEntity(1));
  ASSERT_NE(Insert, nullptr);
  TkvDXFBlock* Shadow = Insert->GetBlock();
  ASSERT_NE(Shadow, nullptr);
  EXPECT_EQ(Shadow->GetName(), "DWFSHADOW_$3FInclude$20Library$2Fx00000001");
  ASSERT_EQ(Shadow->GetCount(), 2);
  EXPECT_EQ(EntityCast<TkvDXFLine>(Shadow->GetEntity(0))->GetPoint1().X, 2);
  EXPECT_EQ(EntityCast<TkvDXFLine>(Shadow->GetEntity(1))->GetPoint1().X, 3);
  EXPECT_EQ(Insert->GetPoint().Z, 9);
}

// Each case is a record whose content is dropped but whose length must be worked out exactly from
// its flags and counts. In the float lists, for example, a count byte of 3 is followed by 12
// bytes. Reading too little or too much would misplace the line that follows.
TEST(W3DParser, SkippedRecordsStayInStep) {
  // Set in both leading masks of the rendering options, where it leads to the further masks and
  // lists of those cases.
  const int32_t Bit26 = 1 << 26;
  struct TCase {
    const char* Name;
    // Held by value: the chained writers return a reference to a temporary, which is copied here
    // before the temporary is destroyed.
    TW3D Record;
  } Cases[] = {
      {"rendering options: counted float lists", TW3D()
                                                     .Op('R')
                                                     .Int(Bit26)
                                                     .Int(Bit26)
                                                     .Int(1 << 16 | 1 << 9)
                                                     .Int(1 << 16 | 1 << 9)
                                                     .Byte(3)
                                                     .Float(1)
                                                     .Float(2)
                                                     .Float(3)
                                                     .Byte(2)
                                                     .Float(1)
                                                     .Float(2)
                                                     .Byte(0)},
      {"rendering options of old versions",
       TW3D("9.00").Op('R').Int(Bit26).Int(Bit26).Int(1 << 9).Int(1 << 9).Byte(1).Float(1)},
      {"rendering options: hidden lines", TW3D()
                                              .Op('R')
                                              .Int(1 << 20)
                                              .Int(1 << 20)
                                              .Int(4)
                                              .Int(4)
                                              .Int(0)
                                              .Int(0x1001 | 1 << 20)
                                              .Int(0)
                                              .Int(0)},
      {"rendering options: negative a reads b and d",
       TW3D().Op('R').Int(-1).Int(0).Int(0).Int(0).Byte(0).Byte(0).Byte(0).Byte(0)},
      {"heuristics", TW3D()
                         .Op('H')
                         .Word(0x80C0)
                         .Word(1 << 5 | 1 << 0)
                         .Word(0x00C0)
                         .Word(1 << 0)
                         .Int(0)
                         .Int(0)
                         .Byte(0x06)
                         .Int(0)
                         .Int(0)
                         .Byte(0x01)
                         .Float(1)},
      {"text attributes", TW3D()
                              .Op('t')
                              .Byte(2)
                              .Raw("ab")
                              .Byte(255)
                              .Int(1)
                              .Raw("c")
                              .Word(0x8C01)
                              .Word(0x0001)
                              .Byte(0)
                              .Float(1)
                              .Float(2)
                              .Str("font")
                              .Byte(0)},
      {"curve", TW3D()
                    .Op('N')
                    .Byte(3)
                    .Byte(2)
                    .Int(2)
                    .Pt(0, 0, 0)
                    .Pt(1, 1, 1)
                    .Float(1)
                    .Float(1)
                    .Float(0)
                    .Float(0)
                    .Float(0)
                    .Float(1)
                    .Float(1)},
      {"channel colour names",
       TW3D().Op('"').Byte(0).Byte(0x03).Byte(255).Byte(2).Raw("ab").Byte(0).Byte(1).Byte(2).Byte(
           3)},
      {"short records", TW3D()
                            .Op('#')
                            .Byte(1)
                            .Op('*')
                            .Byte(1)
                            .Op('-')
                            .Byte(0)
                            .Str("x")
                            .Op('0')
                            .Int(0)
                            .Op('K')
                            .Int(0)
                            .Op('k')
                            .Int(0)
                            .Op('I')
                            .Int(0)
                            .Op('E')
                            .Raw(std::string(36, 'l'))
                            .Op('e')
                            .Raw(std::string(44, 'l'))
                            .Op('J')
                            .Str("a")
                            .Word(0xFFFF)
                            .Int(1)
                            .Raw("b")
                            .Op('U')
                            .Word(1)
                            .Raw("l")
                            .Op('V')
                            .Byte(0x80)
                            .Byte(0)
                            .Word(0x8000)
                            .Word(0)
                            .Byte(0)
                            .Byte(0)
                            .Op('W')
                            .Float(0)
                            .Float(0)
                            .Float(0)
                            .Float(0)
                            .Op('a')
                            .Int(1)
                            .Pt(0, 0, 0)
                            .Byte(0)
                            .Op('d')
                            .Pt(0, 0, 0)
                            .Byte(0)
                            .Op('g')
                            .Byte(0)
                            .Pt(0, 0, 0)
                            .Pt(0, 0, 0)
                            .Pt(0, 0, 0)
                            .Int(0)
                            .Int(0)
                            .Op('r')
                            .Int(0)
                            .Str("l")
                            .Op('{')
                            .Byte(0)
                            .Byte(2)
                            .Raw("ll")
                            .Str("l")
                            .Op('$')
                            .Matrix({})
                            .Op('G')
                            .Int(0)
                            .Pt(0, 0, 0)
                            .Op(char(0xE0))
                            .Str("l")
                            .Int(0)
                            .Int(0)
                            .Byte(0)
                            .Op('\0')},
  };
  // The reference is not const because the test line is appended to the record itself.
  for (TCase& C : Cases) {
    C.Record.Op('l').Pt(0, 0, 0).Pt(7, 0, 0);
    auto P = ParseW3D(C.Record.B);
    EXPECT_EQ(P->Error, "") << C.Name;
    // Exactly one entity is required, not at least one. Much of the filler is the letter l, the
    // opcode of a line, so filler left unread would be taken for another line or raise an error.
    ASSERT_EQ(P->Entities().size(), 1u) << C.Name;
    auto* L = P->At<TkvDXFLine>(0);
    ASSERT_NE(L, nullptr) << C.Name;
    // The 7 shows that the line was read from its own first byte; a shifted start would give other
    // coordinates.
    EXPECT_EQ(L->GetPoint1().X, 7) << C.Name;
  }
}

// Faces use zero-based indices in the stream and one-based numbers in the mesh, and a triangle
// repeats its last number to fill the fourth place: 0,1,2 becomes 1,2,3,3. Larger faces are cut
// into a fan from the first corner, so the pentagon gives three triangles.
TEST(W3DParser, PlainShellsBecomePolyfaceMeshes) {
  // The explicit length is needed because the list holds zero bytes. It reads as width 8, then a
  // triangle 0,1,2 and a triangle 0,2,3.
  const std::string W8 = std::string("\x08\x03\x00\x01\x02\x03\x00\x02\x03", 9);
  // With width 16 the corner count takes two bytes as well: 03 00 is 3, followed by the indices 0,
  // 1 and 2.
  const std::string W16 = std::string("\x10\x03\x00\x00\x00\x01\x00\x02\x00", 9);
  struct TCase {
    const char* Name;
    std::vector<std::array<float, 2>> Points;
    std::string Faces;
    const char* Mesh;
  } Cases[] = {
      {"width 8", cW3DSquare, W8, "(0,0,0)(1,0,0)(1,1,0)(0,1,0)1,2,3,3;1,3,4,4;"},
      {"width 16", cW3DSquare, W16, "(0,0,0)(1,0,0)(1,1,0)(0,1,0)1,2,3,3;"},
      {"a quad", cW3DSquare, std::string("\x08\x04\x00\x01\x02\x03", 6),
       "(0,0,0)(1,0,0)(1,1,0)(0,1,0)1,2,3,4;"},
      {"a pentagon becomes a fan",
       {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}},
       std::string("\x08\x05\x00\x01\x02\x03\x04", 7),
       "(0,0,0)(2,0,0)(3,1,0)(1,2,0)(-1,1,0)1,2,3,3;1,3,4,4;1,4,5,5;"},
      {"an index outside the points drops its face", cW3DSquare,
       std::string("\x08\x03\x00\x01\x09\x03\x00\x02\x03", 9),
       "(0,0,0)(1,0,0)(1,1,0)(0,1,0)1,3,4,4;"},
      {"a list ending inside a face", cW3DSquare, std::string("\x08\x03\x00\x01\x02\x03\x00", 7),
       "(0,0,0)(1,0,0)(1,1,0)(0,1,0)1,2,3,3;"},
      {"width 12 gives no faces", cW3DSquare, std::string("\x0C\x03\x00\x01\x02", 5),
       "(0,0,0)(1,0,0)(1,1,0)(0,1,0)"},
  };
  for (const TCase& C : Cases) {
    TW3D S;
    // The line after the shell shows that the face bytes are skipped as a whole, even when a face
    // is incomplete or the index width gives no faces.
    PlainShell(S, C.Points, C.Faces).Op('l').Pt(0, 0, 0).Pt(7, 0, 0);
    auto P = ParseW3D(S.B);
    EXPECT_EQ(P->Error, "") << C.Name;
    auto* Mesh = P->At<TkvDXFPolyline>(0);
    EXPECT_EQ(DescribeW3DMesh(Mesh), C.Mesh) << C.Name;
    // 64 is the DXF flag of a polyface mesh. It is expected even in the case without faces.
    EXPECT_TRUE(Mesh && Mesh->GetFlags() == 64) << C.Name;
    EXPECT_NE(P->At<TkvDXFLine>(1), nullptr) << C.Name;
  }
  // The mesh loads as a polyface mesh of its two faces.
  TW3D S;
  auto P = ParseW3D(PlainShell(S, cW3DSquare, W8).B);
  auto* Mesh = P->At<TkvDXFPolyline>(0);
  ASSERT_NE(Mesh, nullptr);
  // Loading is what works out the box, so it has to come before the checks on the mesh.
  P->Conv()->Loads(Mesh);
  EXPECT_TRUE(Mesh->GetIsPolyFaceMesh());
  EXPECT_EQ(Mesh->GetBox().Right, 1);
}

// Attribute records follow the faces when bit 3 of the flags is set. They are dropped, but each
// kind has its own length, so the line after the shell tells whether all of them were read
// exactly.
TEST(W3DParser, ShellVariantsAndAttributes) {
  // Bit 0 without bit 1: no points, no entity; only the attribute records are read.
  TW3D Bare;
  // 0x09 sets bits 0 and 3, so the records follow directly without points or faces.
  Bare.Op('S').Byte(0x09).Int(0).Byte(0);
  Bare.Byte(1).Byte(0).Byte(0).Int(2).Raw("ll").Byte(28).Byte(0).Byte(99).Byte(0);
  // A shell with attributes of every kind, on three points.
  TW3D Full;
  PlainShell(Full, {{0, 0}, {1, 0}, {0, 1}}, std::string("\x08\x03\x00\x01\x02", 5), 0x08);
  Full.Byte(2).Byte(0).Byte(0).Byte(2).Byte(0).Byte(1).Int(1).Raw("l");
  Full.Byte(3).Byte(0).Byte(2).Float(0).Float(0).Float(0).Float(0).Byte(0).Int(0);
  Full.Byte(28).Byte(1).Float(0).Float(0).Float(0);
  Full.Byte(33).Byte(0).Byte(0).Int(1).Raw("l");
  Full.Byte(77).Byte(0).Raw("lll").Byte(0);
  // An older stream: attribute 1 counts its bytes from the points, 33 reads nothing.
  TW3D Old("6.00");
  // The same shell as in the newer stream, so the difference in reading comes from the version
  // alone.
  PlainShell(Old, {{0, 0}, {1, 0}, {0, 1}}, std::string("\x08\x03\x00\x01\x02", 5), 0x08);
  Old.Byte(1).Byte(1).Byte(0).Raw("lllllllll").Byte(33).Byte(0);
  // Variants without a reader read only their flags.
  TW3D Variant;
  // A line follows the flag byte directly, so reading any operand here would swallow its opcode.
  Variant.Op('S').Byte(0x20);
  TW3D Extended;
  // Bit 7 means that a further word of flags follows, which has to be read before the next record.
  Extended.Op('S').Byte(0x80).Word(2);
  struct TCase {
    const char* Name;
    // The table points at streams built above, so the loop can append the test line to them
    // although the case itself is const.
    TW3D* Stream;
    size_t Meshes;
  } Cases[] = {{"bare", &Bare, 0},
               {"full", &Full, 1},
               {"old", &Old, 1},
               {"variant", &Variant, 0},
               {"extended", &Extended, 0}};
  for (const TCase& C : Cases) {
    C.Stream->Op('l').Pt(0, 0, 0).Pt(7, 0, 0);
    auto P = ParseW3D(C.Stream->B);
    EXPECT_EQ(P->Error, "") << C.Name;
    ASSERT_EQ(P->Entities().size(), C.Meshes + 1) << C.Name;
    // The number of meshes is also the index of the line, because the mesh, if there is one, comes
    // first.
    auto* L = P->At<TkvDXFLine>(C.Meshes);
    ASSERT_NE(L, nullptr) << C.Name;
    EXPECT_EQ(L->GetPoint1().X, 7) << C.Name;
  }
}

// Faces come from an Edgebreaker block, while the points follow it as plain floats. Without such
// points there is nothing to place the faces on, so no mesh is made.
TEST(W3DParser, CompressedShells) {
  // Bit 6 selects the compressed form and AFlags adds others. The block is preceded by its length
  // in bytes, so the reader can step over it whatever it decodes to.
  auto Shell = [](const std::string& AVersion, uint8_t AFlags, const std::string& ABlock) {
    TW3D S(AVersion);
    S.Op('S').Byte(0x40 | AFlags).Int(0).Byte(0).Byte(0).Int(int32_t(ABlock.size())).Raw(ABlock);
    return S;
  };
  TW3D One = Shell("16.50", 0, EbBlock({2}, 3));
  One.Pt(0, 0, 0).Pt(1, 0, 0).Pt(0, 1, 0);
  // The operations use four vertices, but the header announces three points since the dummy has
  // none, so just three follow. The remaining triangle (2,1,0) becomes 3,2,1,1 in the mesh.
  TW3D Dummy = Shell("16.50", 0, EbBlock({0, 3, 2}, 3, {8, 1, 1}));
  Dummy.Pt(0, 0, 0).Pt(1, 0, 0).Pt(0, 1, 0);
  // No points are written after the block, and none may be read for this version, or the line
  // after it would be lost.
  TW3D Old = Shell("6.50", 0, EbBlock({2}, 3));
  TW3D NoPoints = Shell("16.50", 1, EbBlock({2}, 3));
  struct TCase {
    const char* Name;
    TW3D* Stream;
    // Null means that no entity is expected from the shell, which then puts the line at index 0.
    const char* Mesh;
  } Cases[] = {{"E alone", &One, "(0,0,0)(1,0,0)(0,1,0)1,2,3,3;"},
               {"a dummy vertex", &Dummy, "(0,0,0)(1,0,0)(0,1,0)3,2,1,1;"},
               {"version 650", &Old, nullptr},
               {"no plain points", &NoPoints, nullptr}};
  for (const TCase& C : Cases) {
    C.Stream->Op('l').Pt(0, 0, 0).Pt(7, 0, 0);
    auto P = ParseW3D(C.Stream->B);
    EXPECT_EQ(P->Error, "") << C.Name;
    ASSERT_EQ(P->Entities().size(), C.Mesh ? 2u : 1u) << C.Name;
    if (C.Mesh) {
      EXPECT_EQ(DescribeW3DMesh(P->At<TkvDXFPolyline>(0)), C.Mesh) << C.Name;
    }
    EXPECT_NE(P->At<TkvDXFLine>(C.Mesh ? 1 : 0), nullptr) << C.Name;
  }
}

TEST(W3DParser, CompressedTail) {
  // The compressed data continues the stream, so it holds records without a header.
  TW3D Inner = TW3D::Body();
  Inner.Op('l').Pt(0, 0, 0).Pt(5, 0, 0);
  const std::vector<uint8_t> In(Inner.B.begin(), Inner.B.end());
  TW3D S;
  S.Op('l').Pt(0, 0, 0).Pt(1, 0, 0).Op('Z').Raw(W3DBytes(ZlibCompress(In)));
  // These bytes lie directly behind the compressed ones. The parser has to resume exactly where
  // the compressed data ends, so the entities come out in the order 1, 5, 9.
  S.Op('l').Pt(0, 0, 0).Pt(9, 0, 0);
  auto P = ParseW3D(S.B);
  EXPECT_EQ(P->Error, "");
  ASSERT_EQ(P->Entities().size(), 3u);
  EXPECT_EQ(P->At<TkvDXFLine>(1)->GetPoint1().X, 5);
  EXPECT_EQ(P->At<TkvDXFLine>(2)->GetPoint1().X, 9);

  // Tails inside tails nest only so deep; corrupt data raises after what it gave.
  std::string Nested = "l" + std::string(24, '\0');
  // Wraps the record in one layer more than the limit allows, each layer starting with its own
  // "Z".
  for (int32_t I = 0; I < Tw3dParser::cMaxCompressedDepth + 1; ++I) {
    const std::vector<uint8_t> Bytes(Nested.begin(), Nested.end());
    Nested = "Z" + W3DBytes(ZlibCompress(Bytes));
  }
  auto Deep = ParseW3D(TW3D().Raw(Nested).B);
  EXPECT_EQ(Deep->Error, "Corrupt File Error: compressed data nested too deeply");
  std::string Broken = W3DBytes(ZlibCompress(In));
  // Changes two neighbouring bytes in the middle, so the start of the data is still intact and the
  // damage is met while unpacking.
  Broken[Broken.size() / 2] ^= 0x55;
  Broken[Broken.size() / 2 + 1] ^= 0x55;
  auto Bad = ParseW3D(TW3D().Op('Z').Raw(Broken + std::string(8, '\x55')).B);
  // Only the presence of an error is checked, because its text depends on where the damage is
  // noticed.
  EXPECT_NE(Bad->Error, "");
}

// Every count is bounded by the bytes left: a clear error, the entities before it kept.
TEST(W3DParser, CountsBeyondTheDataRaise) {
  // Close to the largest 32-bit value: at 12 bytes a point, the size would no longer fit in 32
  // bits. The count therefore has to be checked against the remaining bytes before it is used to
  // compute or reserve memory.
  const std::string Huge = TW3D::Body().Int(0x7FFFFFF0).B;
  struct TCase {
    const char* Name;
    std::string Record;
  } Cases[] = {
      {"L points", "L" + Huge},
      {"G points", "G" + Huge},
      {"a points", "a" + Huge},
      {"N points", "N\x01\x01" + Huge},
      {"shell points", TW3D::Body().Op('S').Byte(0).Int(0).Byte(0).Int(0x7FFFFFF0).B},
      {"shell face bytes", TW3D::Body().Op('S').Byte(3).Int(0).Byte(0).Byte(0).Int(0x7FFFFFF0).B},
      {"Edgebreaker length", TW3D::Body().Op('S').Byte(0x40).Int(0).Word(0).Int(0x7FFFFFF0).B},
      {"Edgebreaker points", TW3D::Body()
                                 .Op('S')
                                 .Byte(0x40)
                                 .Int(0)
                                 .Word(0)
                                 .Int(int32_t(EbBlock({2}, 0x7FFFFF).size()))
                                 .Raw(EbBlock({2}, 0x7FFFFF))
                                 .B},
      {"text", TW3D::Body().Op('x').Pt(0, 0, 0).Byte(0).Byte(255).Int(0x7FFFFFF0).B},
      {"word string", TW3D::Body().Op('U').Word(0xFFFF).Int(-5).B},
      {"counted float list",
       TW3D::Body().Op('R').Int(1 << 26).Int(1 << 26).Int(1 << 16).Int(1 << 16).Byte(200).B},
      {"attribute bytes",
       TW3D::Body().Op('S').Byte(0x09).Int(0).Byte(0).Byte(1).Byte(0).Byte(0).Int(0x7FFFFFF0).B},
  };
  // A complete header and line in front of each faulty record show that earlier entities survive
  // the error.
  const std::string Before = TW3D().Op('l').Pt(0, 0, 0).Pt(1, 0, 0).B;
  for (const TCase& C : Cases) {
    auto P = ParseW3D(Before + C.Record);
    EXPECT_EQ(P->Error, "Corrupt File Error: a count beyond the data") << C.Name;
    EXPECT_EQ(P->Entities().size(), 1u) << C.Name;
    // The record at fault starts where the line ends.
    EXPECT_EQ(P->ErrorAt, int64_t(Before.size())) << C.Name;
  }
  // Segments nest only so deep.
  TW3D Deep;
  // The comparison includes the limit, so one segment more than cMaxSegmentDepth is opened and
  // none is closed.
  for (int32_t I = 0; I <= Tw3dParser::cMaxSegmentDepth; ++I)
    Deep.Op('(').Str("");
  EXPECT_EQ(ParseW3D(Deep.B)->Error, "Corrupt File Error: segments nested too deeply");
}

// The fixture stream (every entity kind, half of it in a compressed tail), cut and flipped: what
// is intact loads or the parse raises, under the sanitizers.
TEST(W3DParser, CutAndFlippedFixtureLoadsOrRaises) {
  std::ifstream In(std::filesystem::path(KV_TEST_DATA_DIR) / "readers" / "dwf" / "model.w3d",
                   std::ios::binary);
  const std::string Bytes(std::istreambuf_iterator<char>(In), {});
  // A file that cannot be opened reads as an empty string; this stops the test there instead of
  // letting the loop pass over nothing.
  ASSERT_GT(Bytes.size(), 100u);
  auto Whole = ParseW3D(Bytes);
  EXPECT_EQ(Whole->Error, "");
  EXPECT_EQ(Whole->Entities().size(), 6u);
  size_t Kept = 0, Copies = 0;
  // Stepping by three bytes keeps the run short while still reaching every part of the stream.
  for (size_t Cut = 0; Cut < Bytes.size(); Cut += 3) {
    ++Copies;
    for (int Flip = 0; Flip < 2; ++Flip) {
      // One position serves two copies: the first ends just before it, the second keeps the full
      // length and has all bits of that byte inverted.
      std::string Copy = Bytes.substr(0, Flip ? Bytes.size() : Cut);
      if (Flip) Copy[Cut] = char(~Copy[Cut]);
      auto P = ParseW3D(Copy);
      Kept += P->Entities().size();
    }
  }
  // Cut after the segment, the copies keep its insert at least.
  EXPECT_GT(Kept, Copies);
}
