/*
 * Checks the decoding of proxy graphics, a byte stream of sized commands, into drawing entities
 * with their layer, line type and colour. A builder writes streams in the layout the reader
 * expects, and Decode runs them through the reader and returns the entities, the properties and
 * whether the stream was complete. Properties and transforms set by one command act on the drawing
 * commands after it, so the order in which a test writes its commands is part of the test. Further
 * tests cover the aligned reader by itself, damaged streams, and the proxy entity that holds
 * children.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "DocTestSupport.h"
#include "TestSupportGeometry.h"
#include "foundation/kvConsts.h"
#include "foundation/kvGeometryBox.h"
#include "model/entities/Line.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Polyline.h"
#include "model/entities/Proxy.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"
#include "model/kvProxyGraphics.h"
#include "model/kvProxyReader.h"
#include "platform/Exception.h"

namespace {

// Builds proxy-graphics bytes: a header, then commands with their sizes filled in.
class TProxyBytes {
public:
  TProxyBytes& Long(int32_t V) {
    // Low byte first. The cast to unsigned makes the shift well defined for negative values.
    for (int I = 0; I < 4; ++I)
      FBytes.push_back(uint8_t(uint32_t(V) >> (8 * I)));
    return *this;
  }
  TProxyBytes& Short(int16_t V) {
    FBytes.push_back(uint8_t(V));
    FBytes.push_back(uint8_t(uint16_t(V) >> 8));
    return *this;
  }
  TProxyBytes& Byte(uint8_t V) {
    FBytes.push_back(V);
    return *this;
  }
  TProxyBytes& Double(double V) {
    // The bit pattern is written unchanged, low byte first, so values come back exactly.
    const auto U = std::bit_cast<uint64_t>(V);
    for (int I = 0; I < 8; ++I)
      FBytes.push_back(uint8_t(U >> (8 * I)));
    return *this;
  }
  TProxyBytes& Point(double X, double Y, double Z = 0) { return Double(X).Double(Y).Double(Z); }
  TProxyBytes& Zeros(size_t N) {
    FBytes.insert(FBytes.end(), N, 0);
    return *this;
  }
  // An aligned 8-bit string.
  TProxyBytes& Aligned(const std::string& S) {
    const size_t Start = FBytes.size();
    for (char C : S)
      FBytes.push_back(uint8_t(C));
    FBytes.push_back(0);
    // Padding counts from the start of the string, not of the stream, and includes the closing
    // zero: "ABC" takes 4 bytes, "ABCD" takes 8.
    while ((FBytes.size() - Start) % 4 != 0)
      FBytes.push_back(0);
    return *this;
  }
  TProxyBytes& Wide(const std::u16string& S) {
    for (char16_t C : S)
      Short(int16_t(C));
    // Closed by a two-byte zero and not padded; a caller that needs padding adds it.
    return Short(0);
  }
  // Starts a command: its size is filled in by End.
  TProxyBytes& Begin(int32_t AOpcode) {
    // One start position is kept, so commands cannot be nested: End has to come before the next
    // Begin.
    FStart = FBytes.size();
    Long(0).Long(AOpcode);
    ++FCount;
    return *this;
  }
  TProxyBytes& End() {
    // The size counts the command's own 8 bytes of size and opcode, so an empty command has size
    // 8.
    const auto Size = uint32_t(FBytes.size() - FStart);
    std::memcpy(&FBytes[FStart], &Size, 4);
    return *this;
  }
  // The whole stream with its header.
  std::vector<uint8_t> Bytes() const {
    TProxyBytes H;
    // The header holds the total length, its own 8 bytes included, and then the number of
    // commands. It is built anew on each call, so a stream can still be extended afterwards.
    H.Long(int32_t(FBytes.size() + 8)).Long(FCount);
    std::vector<uint8_t> R = H.FBytes;
    R.insert(R.end(), FBytes.begin(), FBytes.end());
    return R;
  }
  // Public so that the reader tests can use the bytes without the stream header.
  std::vector<uint8_t> FBytes;

private:
  size_t FStart = 0;
  int32_t FCount = 0;
};

// List and Props run in parallel: Props[I] belongs to List[I].
struct TDecoded {
  std::vector<TkvEntityPtr<>> List;
  std::vector<TkvProxyEntityProps> Props;
  bool Complete = false;
};

TDecoded Decode(const std::vector<uint8_t>& ABytes) {
  TDecoded D;
  TCustomAlignedDataReader R(ABytes, 0, acR2000);
  D.Complete = ReadProxyGraphics(D.List, D.Props, nullptr, R);
  // Checked on each decode, broken streams included, because a mismatch would give entities the
  // properties of their neighbours.
  EXPECT_EQ(D.List.size(), D.Props.size());
  return D;
}

TProxyBytes& Polyline(TProxyBytes& S, std::vector<TFPoint> APoints, int32_t AOpcode = 6) {
  S.Begin(AOpcode).Long(int32_t(APoints.size()));
  for (const TFPoint& P : APoints)
    S.Point(P.X, P.Y, P.Z);
  // Opcode 32 has the same layout as 6 with a normal after the points.
  if (AOpcode == 32) S.Point(0, 0, 1); // the normal
  return S.End();
}

// A model transform: the first three rows of a 4 x 4 matrix, the translation last in each.
TProxyBytes& PushTransform(TProxyBytes& S, const std::array<double, 12>& ARows) {
  S.Begin(29);
  for (double V : ARows)
    S.Double(V);
  // The 32 zero bytes stand in the place of the fourth row. An affine matrix has 0 0 0 1 there, so
  // the expected positions show that the row is not needed.
  return S.Zeros(32).End();
}

// A text entity of the tests' own, standing for the text module's.
class TTestText : public TkvDXFPenEntity {
  KV_ENTITY_CLASS(TTestText)
public:
  TkvProxyText Data;
};
KV_ENTITY_CLASS_IMPL(TTestText, TkvDXFPenEntity)

TkvEntityPtr<> MakeTestText(const TkvProxyText& T) {
  auto E = MakeEntity<TTestText>();
  E->Data = T;
  return E;
}

const TkvProxyText& TextOf(const TkvEntityPtr<>& E) {
  // The unchecked cast holds just for entities made by MakeTestText, so a test must install that
  // hook before it decodes.
  return static_cast<TTestText*>(E.get())->Data;
}

} // namespace

TEST(AlignedReader, StringsEndOnFourByteBoundaries) {
  struct Case {
    std::string Text;
    // The closing zero counts before rounding up to four: "AB" needs 3 bytes and takes 4, "ABCD"
    // needs 5 and takes 8, and the empty string still takes 4.
    size_t Consumed;
  } Cases[] = {{"AB", 4}, {"ABC", 4}, {"ABCD", 8}, {"", 4}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::vector<uint8_t> B(C.Text.begin(), C.Text.end());
    B.resize(12, 0);
    // A marker right behind the padding: reading it next proves that the reader stopped at the
    // right byte.
    B[C.Consumed] = 0x5A; // the next field
    TCustomAlignedDataReader R(B, 0, acR2000);
    std::string S;
    R.ReadAlignedString(S);
    EXPECT_EQ(S, C.Text);
    EXPECT_EQ(R.GetPos(), C.Consumed);
    EXPECT_EQ(R.ReadByte(), 0x5A);
  }
}

TEST(AlignedReader, OnePositionIsSavedAndReadsStayInsideTheData) {
  TProxyBytes S;
  // The fields start at bytes 0, 4, 6, 8 and 16, and the data ends at 20. The reader below starts
  // at 4 and so passes over the first field.
  S.Long(1).Short(-2).Short(-3).Double(2.5).Long(7);
  TCustomAlignedDataReader R(S.FBytes, 4, acR2000);
  R.SavePos();
  EXPECT_EQ(R.ReadShort(), -2);
  EXPECT_EQ(R.ReadWord(), -3); // read as signed, as ReadShort
  EXPECT_EQ(R.ReadDouble(), 2.5);
  R.RestorePos();
  EXPECT_EQ(R.GetPos(), 4u);
  // From 4 to 16, the start of the last field.
  R.Skip(12);
  R.SavePos();
  R.SavePos(); // only one position: the latest
  EXPECT_EQ(R.ReadLong(), 7);
  R.RestorePos();
  EXPECT_EQ(R.GetPos(), 16u);
  // Four bytes are left and eight are needed. The failed read leaves the position alone, as the
  // checks below depend on those four bytes.
  EXPECT_THROW(R.ReadInt64(), EReadError);
  EXPECT_THROW(R.Skip(-1), EReadError);
  // Two items of 4 bytes need 8 with 4 left; one item fits exactly.
  EXPECT_THROW(R.CheckCount(2, 4), EReadError);
  EXPECT_EQ(R.CheckCount(1, 4), 1u);
  std::string Never;
  // Now at the end of the data, where a string has no closing zero to find.
  R.Skip(4);
  EXPECT_THROW(R.ReadAlignedString(Never), EReadError);
}

TEST(AlignedReader, CountedStringsByVersion) {
  TProxyBytes Old;
  // The count 3 covers the characters and not the code page byte.
  Old.Short(3).Byte(30).Byte('a').Byte(0xE9).Byte('b'); // index 30: code page 1252
  TCustomAlignedDataReader R1(Old.FBytes, 0, acR2000);
  std::string S;
  R1.ReadString(S);
  // The text comes out as UTF-8, where 0xE9 becomes C3 A9. The literal is split because the b
  // would otherwise be read as part of the hex escape.
  EXPECT_EQ(S, "a\xC3\xA9"
               "b");
  TProxyBytes New;
  // From this version on the count is in 16-bit units and no code page precedes them; 0x416
  // becomes D0 96.
  New.Short(2).Short(0x41).Short(0x416);
  TCustomAlignedDataReader R2(New.FBytes, 0, acR2007);
  R2.ReadString(S);
  EXPECT_EQ(S, "A\xD0\x96");
  TProxyBytes Long;
  // Claims 32767 units where one follows.
  Long.Short(0x7FFF).Short(0x41);
  TCustomAlignedDataReader R3(Long.FBytes, 0, acR2010);
  EXPECT_THROW(R3.ReadString(S), EReadError);
}

TEST(ProxyGraphics, CommandsBecomeEntities) {
  {
    SCOPED_TRACE("two points give one line with unset properties");
    TProxyBytes S;
    Polyline(S, {{0, 0, 0}, {1, 2, 0}});
    TDecoded D = Decode(S.Bytes());
    EXPECT_TRUE(D.Complete);
    ASSERT_EQ(D.List.size(), 1u);
    auto* L = dynamic_cast<TkvDXFLine*>(D.List[0].get());
    ASSERT_NE(L, nullptr);
    ExpectNear(L->GetPoint1(), {1, 2, 0});
    // -1 marks a property that no command has set.
    EXPECT_EQ(D.Props[0].LayerIndex, -1);
    EXPECT_EQ(D.Props[0].LineTypeIndex, -1);
    EXPECT_EQ(D.Props[0].Color, -1);
  }
  {
    SCOPED_TRACE("one colour shared by two entities as copies; line types by layer and block");
    TProxyBytes S;
    S.Begin(14).Long(5).End();
    // Line type 32767 is stored as -1, the same as unset, and 32766 further down as -2.
    S.Begin(18).Long(32767).End();
    Polyline(S, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    S.Begin(18).Long(32766).End();
    // Sent after the first polyline, so the layer reaches just the second entity.
    S.Begin(16).Long(3).End();
    Polyline(S, {{0, 0, 0}, {1, 0, 0}}, 32);
    TDecoded D = Decode(S.Bytes());
    ASSERT_EQ(D.List.size(), 2u);
    EXPECT_EQ(D.Props[0].Color, 5);
    EXPECT_EQ(D.Props[1].Color, 5);
    EXPECT_EQ(D.Props[0].LineTypeIndex, -1);
    EXPECT_EQ(D.Props[1].LineTypeIndex, -2);
    EXPECT_EQ(D.Props[0].LayerIndex, -1);
    EXPECT_EQ(D.Props[1].LayerIndex, 3);
    auto* P = dynamic_cast<TkvDXFPolyline*>(D.List[0].get());
    ASSERT_NE(P, nullptr);
    // Three points make an open 3D polyline, where two points make a plain line.
    EXPECT_TRUE(P->GetPolyline3D());
    EXPECT_FALSE(P->GetClosed());
    EXPECT_EQ(P->VertexCount(), 3);
  }
  {
    SCOPED_TRACE("polygon with fill on and off");
    TProxyBytes S;
    S.Begin(20).Long(1).End();
    S.Begin(7).Long(3).Point(0, 0).Point(4, 0).Point(4, 3).End();
    S.Begin(20).Long(0).End();
    S.Begin(7).Long(3).Point(0, 0).Point(4, 0).Point(4, 3).End();
    TDecoded D = Decode(S.Bytes());
    ASSERT_EQ(D.List.size(), 2u);
    auto* PP = dynamic_cast<TkvCADPolyPolygon*>(D.List[0].get());
    ASSERT_NE(PP, nullptr);
    ASSERT_EQ(PP->GetBoundaries().size(), 1u);
    // Still three points: closing the contour is done by the load, which has not run here.
    EXPECT_EQ(PP->GetBoundaries()[0]->GetCount(), 3);
    auto* P = dynamic_cast<TkvDXFPolyline*>(D.List[1].get());
    ASSERT_NE(P, nullptr);
    // With fill off, the same polygon command gives a closed outline.
    EXPECT_TRUE(P->GetClosed());
    EXPECT_TRUE(P->GetPolyline3D());
  }
  {
    SCOPED_TRACE("push and pop of a model transform; unknown opcode skipped");
    TProxyBytes S;
    // The 10 in the fourth place of the first row is the move along X, so the line runs from 10 to
    // 11.
    PushTransform(S, {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0});
    Polyline(S, {{0, 0, 0}, {1, 0, 0}});
    S.Begin(31).End();
    S.Begin(31).End(); // a pop on an empty stack does nothing
    // The command's size tells the reader how far to jump, so an unknown opcode neither ends the
    // stream nor makes it incomplete.
    S.Begin(99).Long(1).Long(2).Double(3).End();
    Polyline(S, {{0, 0, 0}, {1, 0, 0}});
    TDecoded D = Decode(S.Bytes());
    EXPECT_TRUE(D.Complete);
    ASSERT_EQ(D.List.size(), 2u);
    auto* L1 = static_cast<TkvDXFLine*>(D.List[0].get());
    auto* L2 = static_cast<TkvDXFLine*>(D.List[1].get());
    ExpectNear(L1->GetPoint(), {10, 0, 0});
    ExpectNear(L1->GetPoint1(), {11, 0, 0});
    ExpectNear(L2->GetPoint(), {0, 0, 0});
    ExpectNear(L2->GetPoint1(), {1, 0, 0});
  }
  {
    SCOPED_TRACE("true colour: index, RGB, by block, by layer");
    TProxyBytes S;
    // The top byte selects the kind: C3 an index, C2 an RGB value, C1 by block. The zero value
    // comes out as by layer.
    const uint32_t Colors[] = {0xC3000007, 0xC2112233, 0xC1000000, 0x00000000};
    for (uint32_t C : Colors) {
      S.Begin(22).Long(int32_t(C)).End();
      Polyline(S, {{0, 0, 0}, {1, 0, 0}});
    }
    TDecoded D = Decode(S.Bytes());
    ASSERT_EQ(D.List.size(), 4u);
    TkvColorCAD C;
    ASSERT_TRUE(GetProxyColorCAD(D.Props[0], C));
    EXPECT_EQ(C.Active, acIndexColor);
    EXPECT_EQ(C.Color, 7u);
    ASSERT_TRUE(GetProxyColorCAD(D.Props[1], C));
    EXPECT_EQ(C.Active, acRGBColor);
    // Red and blue change places: 0x112233 is held as 0x332211.
    EXPECT_EQ(C.Color, 0x332211u);
    // By block is stored as colour 0 and by layer as 256.
    EXPECT_EQ(D.Props[2].Color, 0);
    EXPECT_EQ(D.Props[3].Color, 256);
    // Fresh properties carry no colour, and the call reports that by returning false.
    EXPECT_FALSE(GetProxyColorCAD(TkvProxyEntityProps{}, C));
  }
}

TEST(ProxyGraphics, CirclesArcsMeshesAndShells) {
  const int32_t N = GetDefaultNumberOfPartsInCircle();
  TProxyBytes S;
  // Centre, radius and normal.
  S.Begin(2).Point(1, 1, 0).Double(2).Point(0, 0, 1).End();
  S.Begin(4)
      .Point(0, 0, 0)
      .Double(1)
      .Point(0, 0, 1)
      .Point(2, 0, 0)
      .Double(std::numbers::pi / 2)
      .Zeros(4)
      .End();
  // Three points on the unit circle around the origin; opcode 3 makes the full circle through
  // them, and opcode 5 the arc from the first to the last.
  S.Begin(3).Point(1, 0).Point(0, 1).Point(-1, 0).End();
  S.Begin(5).Point(1, 0).Point(0, 1).Point(-1, 0).Zeros(4).End();
  S.Begin(8).Long(2).Long(2).Point(0, 0).Point(1, 0).Point(0, 1).Point(1, 1).Zeros(8).End();
  // Shell: a hole entry (-3 and three numbers), a quad, an entry beyond the vertices.
  S.Begin(9).Long(4).Point(0, 0).Point(1, 0).Point(1, 1).Point(0, 1);
  // The length 13 counts all the numbers of the face list: 4 for the hole, 5 for the quad and 4
  // for the triangle.
  S.Long(13).Long(-3).Long(0).Long(1).Long(2).Long(4).Long(0).Long(1).Long(2).Long(3);
  // Index 9 lies beyond the four vertices, so this face must be dropped without ending the
  // command.
  S.Long(3).Long(0).Long(1).Long(9).Zeros(4).End();
  TDecoded D = Decode(S.Bytes());
  EXPECT_TRUE(D.Complete);
  ASSERT_EQ(D.List.size(), 6u);

  auto* Circle = dynamic_cast<TkvDXFPolyline*>(D.List[0].get());
  ASSERT_NE(Circle, nullptr);
  // N parts need N + 1 vertices, as the last one closes the circle on the first.
  ASSERT_EQ(Circle->VertexCount(), N + 1);
  for (int32_t I = 0; I <= N; ++I) {
    const TFPoint P = Circle->GetVertex(I)->GetPoint();
    EXPECT_NEAR(std::hypot(P.X - 1, P.Y - 1), 2, 1e-9);
  }
  auto* Arc = static_cast<TkvDXFPolyline*>(D.List[1].get());
  // A quarter arc is cut into as many parts as a full circle.
  ASSERT_EQ(Arc->VertexCount(), N + 1);
  ExpectNear(Arc->GetVertex(0)->GetPoint(), {1, 0, 0}); // the start direction is normalised
  ExpectNear(Arc->GetVertex(N)->GetPoint(), {0, 1, 0});
  auto* Full = static_cast<TkvDXFPolyline*>(D.List[2].get());
  EXPECT_EQ(Full->VertexCount(), N + 1);
  auto* Open = static_cast<TkvDXFPolyline*>(D.List[3].get());
  // The number of parts is left open here; what counts is that the arc starts and ends on the
  // given points.
  ASSERT_GT(Open->VertexCount(), 2);
  ExpectNear(Open->GetVertex(0)->GetPoint(), {1, 0, 0});
  ExpectNear(Open->GetVertex(Open->VertexCount() - 1)->GetPoint(), {-1, 0, 0});

  auto* Mesh = static_cast<TkvDXFPolyline*>(D.List[4].get());
  EXPECT_EQ(Mesh->GetMeshM(), 2);
  EXPECT_EQ(Mesh->GetMeshN(), 2);
  EXPECT_EQ(Mesh->VertexCount(), 4);

  auto* Shell = static_cast<TkvDXFPolyline*>(D.List[5].get());
  // 64 is the DXF flag of a polyface mesh, and 128 below that of its vertices. M then holds the
  // number of points and N the number of faces.
  EXPECT_EQ(Shell->GetFlags(), 64);
  EXPECT_EQ(Shell->GetMeshM(), 4);
  EXPECT_EQ(Shell->GetMeshN(), 1);
  ASSERT_EQ(Shell->VertexCount(), 5); // four points and the one face; the hole and the bad face
  const TkvDXFVertex* Face = Shell->GetVertex(4);
  EXPECT_EQ(Face->GetFlags(), 128);
  for (int32_t K = 1; K <= 4; ++K)
    EXPECT_EQ(Face->GetPolyFaceVertexIndex(K), K);
}

// Three texts: 8-bit under a scale of 2 (cut to "ABC", height 2.5, SHX font file), Unicode,
// and the second Unicode form (TrueType font file).
std::vector<uint8_t> ThreeTexts() {
  TProxyBytes S;
  // Scales by 2 without a move. It is popped after the first text, so the other two keep their own
  // sizes.
  PushTransform(S, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0});
  // 8-bit text, cut to three characters; the 24 bytes after the angle are no rotation.
  S.Begin(11).Point(1, 1).Point(0, 0, 1).Point(0, 1).Aligned("ABCDE").Long(3).Zeros(4);
  // Height, width factor and oblique angle; pi / 6 is expected back as 30 degrees.
  S.Double(2.5).Double(0.8).Double(std::numbers::pi / 6).Point(1, -1, 0).Zeros(4);
  S.Aligned("romans.shx").Zeros(4).End();
  S.Begin(31).End();
  S.Begin(36).Point(0, 0).Point(0, 0, 1).Point(-1, 0).Double(1).Double(1).Double(0);
  // Four characters and the closing zero take 10 bytes; the two more make it 12.
  S.Wide(u"caf\u00e9").Zeros(2).End();
  S.Begin(38).Point(0, 0).Point(0, 0, 1).Point(0, 0).Wide(u"x").Zeros(4).Long(2).Zeros(2);
  S.Double(3).Double(1).Double(0).Zeros(48).Wide(u"txt.ttf").End();
  return S.Bytes();
}

TEST(ProxyGraphics, TextsThroughTheTextHook) {
  // The scope is opened before the global hook is changed. The tests after this one expect real
  // text entities, so the change must not outlive this test.
  TkvProxyHooksScope Scope(ProxyHooks);
  ProxyHooks.CreateText = &MakeTestText;
  TDecoded D = Decode(ThreeTexts());
  EXPECT_TRUE(D.Complete);
  ASSERT_EQ(D.List.size(), 3u);
  const TkvProxyText& T = TextOf(D.List[0]);
  EXPECT_EQ(T.Text, "ABC");
  EXPECT_DOUBLE_EQ(T.Height, 5); // 2.5 under the pushed scale of 2
  ExpectNear(T.Point, {2, 2, 0});
  // The direction (0, 1) points straight up.
  EXPECT_DOUBLE_EQ(T.Rotation, 90);
  EXPECT_DOUBLE_EQ(T.Scale, 0.8);
  EXPECT_NEAR(T.ObliqueAngle, 30, 1e-9);
  EXPECT_TRUE(T.HasFontFileName);
  EXPECT_EQ(T.FontFileName, "romans.shx");
  const TkvProxyText& U = TextOf(D.List[1]);
  // The character outside ASCII is kept as an escape, not as UTF-8 as in the counted strings.
  EXPECT_EQ(U.Text, "caf\\U+00E9");
  EXPECT_DOUBLE_EQ(U.Height, 1); // popped: no scale
  EXPECT_DOUBLE_EQ(U.Rotation, 180);
  EXPECT_FALSE(U.HasFontFileName);
  const TkvProxyText& V = TextOf(D.List[2]);
  EXPECT_EQ(V.Text, "x");
  EXPECT_DOUBLE_EQ(V.Height, 3);
  EXPECT_DOUBLE_EQ(V.Rotation, 270); // the zero vector
  EXPECT_EQ(V.FontFileName, "txt.ttf");
}

TEST(ProxyGraphics, TextsBecomeTextEntities) {
  // The same stream with the hook left alone, so the decoded fields have to reach real text
  // entities.
  TDecoded D = Decode(ThreeTexts());
  EXPECT_TRUE(D.Complete);
  ASSERT_EQ(D.List.size(), 3u);
  auto* T = dynamic_cast<TkvDXFText*>(D.List[0].get());
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetText(), "ABC");
  EXPECT_DOUBLE_EQ(T->GetHeight(), 5);
  ExpectNear(T->GetPoint(), {2, 2, 0});
  EXPECT_FLOAT_EQ(T->GetRotation(), 90);
  EXPECT_NEAR(T->GetScale(), 0.8, 1e-6);
  EXPECT_NEAR(T->GetObliqueAngle(), 30, 1e-4);
  EXPECT_FALSE(T->GetWinFont()); // an SHX font file
  auto* U = dynamic_cast<TkvDXFText*>(D.List[1].get());
  ASSERT_NE(U, nullptr);
  EXPECT_EQ(U->GetText(), "caf\\U+00E9");
  EXPECT_FLOAT_EQ(U->GetRotation(), 180);
  auto* V = dynamic_cast<TkvDXFText*>(D.List[2].get());
  ASSERT_NE(V, nullptr);
  EXPECT_TRUE(V->GetWinFont()); // a TrueType font file
}

TEST(ProxyGraphics, WithoutTheTextHookTextsAreSkipped) {
  // A null hook drops the text but not the stream: the line after it is still decoded and the
  // result is complete.
  TkvProxyHooksScope Scope(ProxyHooks, TkvProxyHooks{nullptr});
  TProxyBytes S;
  S.Begin(36).Point(0, 0).Point(0, 0, 1).Point(1, 0).Double(1).Double(1).Double(0).Wide(u"a").End();
  Polyline(S, {{0, 0, 0}, {1, 0, 0}});
  TDecoded D = Decode(S.Bytes());
  EXPECT_TRUE(D.Complete);
  ASSERT_EQ(D.List.size(), 1u);
  EXPECT_NE(dynamic_cast<TkvDXFLine*>(D.List[0].get()), nullptr);
}

TEST(ProxyGraphics, DirectionAngles) {
  struct Case {
    double DX, DY, Angle;
  } Cases[] = {{1, 0, 0},  {0, 1, 90},   {-1, 0, 180},  {0, -1, 270}, {0, 0, 270},
               {1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}};
  for (const Case& C : Cases)
    EXPECT_NEAR(ProxyDirectionAngle(C.DX, C.DY), C.Angle, 1e-9) << C.DX << "," << C.DY;
}

TEST(ProxyGraphics, BrokenStreamsEndWithWhatWasDecoded) {
  TProxyBytes Good;
  // One valid line in front of the damage. Most cases expect it to be kept, which is why they
  // count one entity.
  Polyline(Good, {{0, 0, 0}, {1, 0, 0}});
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    size_t Entities;
  };
  std::vector<Case> Cases;
  {
    TProxyBytes S = Good;
    // At 24 bytes a point this count would need about 51 GB, so it has to be checked against the
    // data left before memory is reserved.
    S.Begin(6).Long(0x7FFFFFFF).Point(0, 0).End();
    Cases.push_back({"huge point count", S.Bytes(), 1});
  }
  {
    TProxyBytes S = Good;
    S.Begin(9).Long(1).Point(0, 0).Long(0x7FFFFFFF).End();
    Cases.push_back({"huge face-list length", S.Bytes(), 1});
  }
  {
    TProxyBytes S = Good;
    // Each number fits 32 bits but their product does not, so the check must not multiply them in
    // 32 bits.
    S.Begin(8).Long(0x7FFFFFFF).Long(0x7FFFFFFF).End();
    Cases.push_back({"huge mesh", S.Bytes(), 1});
  }
  {
    TProxyBytes S = Good;
    S.Begin(8).Long(-1).Long(5).End();
    Cases.push_back({"negative mesh rows", S.Bytes(), 1});
  }
  {
    TProxyBytes S = Good;
    S.Begin(99).End();
    std::vector<uint8_t> B = S.Bytes();
    uint32_t Size = 4; // shorter than its own header
    // An empty command is 8 bytes long, so its size field starts 8 bytes before the end. Moving on
    // by 4 would land inside the command's own header.
    std::memcpy(&B[B.size() - 8], &Size, 4);
    Cases.push_back({"command size below its header", B, 1});
  }
  {
    TProxyBytes S = Good;
    S.Begin(99).End();
    std::vector<uint8_t> B = S.Bytes();
    uint32_t Size = 0x7FFFFFFF;
    std::memcpy(&B[B.size() - 8], &Size, 4);
    Cases.push_back({"command size beyond the data", B, 1});
  }
  {
    std::vector<uint8_t> B = Good.Bytes();
    uint32_t Count = 0x7FFFFFFF;
    // Byte 4 of the header holds the command count. It is refused before the first command is
    // read, so even the valid line is missing.
    std::memcpy(&B[4], &Count, 4);
    Cases.push_back({"huge command count", B, 0});
  }
  {
    TProxyBytes S = Good;
    Polyline(S, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    std::vector<uint8_t> B = S.Bytes();
    // Cuts into the last coordinate. The header now claims more bytes than there are, yet the
    // first line is still decoded.
    B.resize(B.size() - 5);
    Cases.push_back({"truncated in the last point", B, 1});
  }
  Cases.push_back({"empty", {}, 0});
  // The total length is there, but the command count is cut off.
  Cases.push_back({"header only", {8, 0, 0, 0}, 0});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDecoded D = Decode(C.Bytes);
    // Damage is reported through the result and not by an exception, which would end the test
    // here.
    EXPECT_FALSE(D.Complete);
    EXPECT_EQ(D.List.size(), C.Entities);
  }
  // Every prefix of a stream of all commands ends cleanly.
  TProxyBytes All = Good;
  All.Begin(2).Point(0, 0).Double(1).Point(0, 0, 1).End();
  All.Begin(9)
      .Long(3)
      .Point(0, 0)
      .Point(1, 0)
      .Point(0, 1)
      .Long(4)
      .Long(3)
      .Long(0)
      .Long(1)
      .Long(2)
      .End();
  All.Begin(36)
      .Point(0, 0)
      .Point(0, 0, 1)
      .Point(1, 0)
      .Double(1)
      .Double(1)
      .Double(0)
      .Wide(u"ab")
      .End();
  const std::vector<uint8_t> B = All.Bytes();
  // Stops one byte short of the full stream, which is complete and would fail the check.
  for (size_t L = 0; L < B.size(); ++L) {
    std::vector<uint8_t> Prefix(B.begin(), B.begin() + std::ptrdiff_t(L));
    TDecoded D = Decode(Prefix);
    EXPECT_FALSE(D.Complete) << L;
  }
}

TEST(ProxyEntity, ChildrenBoxWalkAndClear) {
  auto P = MakeEntity<TkvDXFProxy>();
  EXPECT_EQ(P->GetEntType(), ceProxy);
  EXPECT_TRUE(P->IsGroupNeeded());
  P->Loaded(nullptr);
  EXPECT_TRUE(IsBadFRect(P->GetBox()));
  auto* Hidden = AddBoxAt(P.get(), 0, 1);
  // Larger than the boxes of the visible children, so a hidden child that was counted would show
  // on all four sides.
  Hidden->Box = {-5, 5, 0, 5, -5, 0};
  Hidden->SetVisibility(false);
  P->Loaded(nullptr);
  EXPECT_TRUE(IsBadFRect(P->GetBox())); // no visible child
  AddBoxAt(P.get(), 0, 2)->Box = {0, 1, 0, 1, 0, 0};
  AddBoxAt(P.get(), 0, 3)->Box = {2, 3, 1, 4, 2, 1};
  P->Loaded(nullptr);
  // The box spans both visible children: X from 0 to 4 and Y from 0 to 3. It is computed by the
  // load, so Loaded must run again after children are added.
  EXPECT_EQ(P->GetBox().Left, 0);
  EXPECT_EQ(P->GetBox().Right, 4);
  EXPECT_EQ(P->GetBox().Top, 3);
  EXPECT_EQ(P->GetBox().Bottom, 0);

  std::vector<std::string> Order;
  auto Name = [](TkvDXFEntity* E) {
    auto* B = dynamic_cast<TTestBoxEntity*>(E);
    return B ? std::to_string(B->Tag) : std::string("proxy");
  };
  TkvCADEntityProc Proc = [&](TkvDXFEntity* E) {
    Order.push_back("visit " + Name(E));
    return 1;
  };
  TkvCADEntityProc Finish = [&](TkvDXFEntity* E) {
    Order.push_back("finish " + Name(E));
    return 1;
  };
  P->DoIterate(nullptr, Proc, Finish);
  // The hidden child 1 is visited too; visibility matters for the box and not for the walk. The
  // finish call comes for the proxy alone, after its children.
  const std::vector<std::string> Want{"visit proxy", "visit 1", "visit 2", "visit 3",
                                      "finish proxy"};
  EXPECT_EQ(Order, Want);
  // A child that raises still lets the proxy finish.
  Order.clear();
  TkvCADEntityProc Raise = [&](TkvDXFEntity* E) -> int32_t {
    // The proxy is visited before its children, so its own visit succeeds and the first child
    // raises.
    if (E != P.get()) throw std::runtime_error("child");
    Order.push_back("visit proxy");
    return 1;
  };
  EXPECT_THROW(P->DoIterate(nullptr, Raise, Finish), std::runtime_error);
  EXPECT_EQ(Order, (std::vector<std::string>{"visit proxy", "finish proxy"}));

  // Clearing without freeing leaves the children alive for their new owner.
  std::vector<TkvDXFEntity*> Kids;
  // The pointers are collected first, because the proxy no longer lists the children after Clear.
  for (int32_t I = 0; I < P->GetCount(); ++I)
    Kids.push_back(P->GetEntity(I));
  P->Clear(false);
  EXPECT_EQ(P->GetCount(), 0);
  for (TkvDXFEntity* K : Kids)
    K->Free();
  auto Surface = MakeEntity<TkvDXFSurface>();
  EXPECT_EQ(Surface->GetEntType(), ceSurface);
}
