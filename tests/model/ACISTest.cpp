// ACIS bodies: SAB to SAT, the SAT parser's model and wireframes, and the mesh-builder boundary
// driven by a fake builder that records what the engine asks of it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "DocTestSupport.h"
#include "TestSupport.h"
#include "TestSupportACIS.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/Viewport.h"
#include "model/entities/Attrib.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/entities/Spline.h"
#include "model/kvBrepConverter.h"
#include "model/kvBrepCreator.h"
#include "model/kvBrepModel.h"
#include "model/kvSATBinToTextConv.h"
#include "platform/Streams.h"

namespace {

// Checks how ACIS bodies become drawing entities, from raw bytes to geometry. TSab builds small
// binary bodies for the converter tests, while the ACISTest fixture loads text bodies into a new
// document, where Loads parses them and adds lines, ellipses or blocks as children. The later
// tests put TFakeBuilder behind the mesh-builder calls through TkvMeshBuilderScope. They share its
// static Last and Made, so a test that counts resets Made first, and Last is read only once the
// engine has asked for a builder. A data file that cannot be opened reads as an empty string.
std::string DataFile(const std::string& AName) {
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/acis/" + AName, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// ---- SAB bytes ----
struct TSab {
  // The bytes in file order. Each method appends here and returns the object, so a record is
  // written as one chain of calls.
  std::vector<uint8_t> B;
  TSab& Byte(uint8_t V) {
    B.push_back(V);
    return *this;
  }
  TSab& Int(int32_t V) {
    // Lowest byte first, whatever the host's byte order. The cast to unsigned keeps the shift of a
    // negative value plain: -7 becomes F9 FF FF FF.
    for (int I = 0; I < 4; ++I)
      B.push_back(uint8_t(uint32_t(V) >> (8 * I)));
    return *this;
  }
  // Tag, one length byte, then the characters, so a name may have 255 characters at most; a longer
  // text needs a tag with a wider length.
  TSab& Ident(std::string_view S, uint8_t ATag = 13) {
    Byte(ATag).Byte(uint8_t(S.size()));
    B.insert(B.end(), S.begin(), S.end());
    return *this;
  }
  TSab& Ptr(int32_t V) { return Byte(12).Int(V); }
  TSab& End() { return Byte(17); }
};

// The signature is followed directly by AJunk digits, 0 to 6 over and over. From four digits on
// they contain "0123", which a test can search for in the converted text.
TSab SabHeader(size_t AJunk) {
  TSab S;
  const std::string_view Sig = "ACIS BinaryFile";
  S.B.assign(Sig.begin(), Sig.end());
  for (size_t I = 0; I < AJunk; ++I)
    S.B.push_back(uint8_t('0' + I % 7)); // header values that must not show up
  return S;
}

TkvSATBinToTxtConv Converted(const TSab& S) {
  TkvSATBinToTxtConv C;
  C.Init(S.B.data(), int32_t(S.B.size()));
  // The two characters are the separator written after a token and the mark that ends a record.
  // The result of Convert is dropped here, so a test that expects a refusal calls Convert itself.
  C.Convert(' ', '#');
  return C;
}

TEST(SATBinToText, SkipsHeaderAndWritesOneLinePerRecord) {
  TSab S = SabHeader(200);
  S.Ident("body").Ptr(-1).Ptr(1).End().Ident("lump").Ptr(-1).Ptr(0).End();
  const TkvSATBinToTxtConv C = Converted(S);
  // Two records give three strings, because the converter puts a header line of its own in front.
  ASSERT_EQ(C.GetSatStringCount(), 3);
  EXPECT_EQ(C.GetSatString(0), "ACIS File Header");
  EXPECT_EQ(C.GetSatString(1), "body $-1 $1 # ");
  // The data's very last tag is not converted: the last record keeps no end mark.
  EXPECT_EQ(C.GetSatString(2), "lump $-1 $0 ");
  // An index below zero or past the last string answers an empty string, so callers need no range
  // check of their own.
  EXPECT_EQ(C.GetSatString(-1), "");
  EXPECT_EQ(C.GetSatString(3), "");
  EXPECT_EQ(C.GetSatText().find("0123"), std::string::npos);
}

TEST(SATBinToText, TokensOfTheTable) {
  TSab S = SabHeader(4);
  S.Ident("body").End();
  // A name under tag 14 is joined to the next name with a hyphen, which makes one word,
  // "intcurve-curve", out of two identifiers.
  S.Ident("intcurve", 14).Ident("curve").Ptr(-1).End();
  // Within an intcurve record the first closure 0 is "full", the next "open".
  S.Ident("intcurve", 14).Ident("curve").Byte(21).Int(0).Byte(21).Int(0).Byte(21).Int(2).End();
  // Tags 10, 11, 15 and 16 stand alone and give a word or a brace. Tag 4 takes four bytes, here
  // -7, and tag 2 takes one byte that is read unsigned, so 200 stays 200.
  S.Ident("point").Byte(10).Byte(11).Byte(15).Byte(16).Byte(4).Int(-7).Byte(2).Byte(200).End();
  std::string Long(300, 'x');
  // Tag 8 carries a two-byte length, low byte first: 300 is 0x012C, so 0x2C and then 0x01. Reading
  // only the low byte would take 44 characters and treat the rest as tags.
  S.Ident("text").Byte(8).Byte(uint8_t(300 & 0xFF)).Byte(uint8_t(300 >> 8));
  S.B.insert(S.B.end(), Long.begin(), Long.end());
  // The closing identifier is now the very last tag, so the text record before it keeps its end
  // mark.
  S.Ptr(5).End().Ident("End-of-ACIS-data");
  const TkvSATBinToTxtConv C = Converted(S);
  ASSERT_EQ(C.GetSatStringCount(), 7);
  EXPECT_EQ(C.GetSatString(2), "intcurve-curve $-1 # ");
  EXPECT_EQ(C.GetSatString(3), "intcurve-curve full open periodic # ");
  EXPECT_EQ(C.GetSatString(4), "point reversed forward { } -7 200 # ");
  // A 300-byte text stays in step with what follows.
  EXPECT_EQ(C.GetSatString(5), "text " + Long + " $5 # ");
}

TEST(SATBinToText, RefusesWhatItCannotConvert) {
  // Without a body record there is no place to start from, so Convert answers false and leaves no
  // strings, not even the header line.
  TSab NoBody = SabHeader(10);
  NoBody.Ident("lump").End();
  TkvSATBinToTxtConv C;
  C.Init(NoBody.B.data(), int32_t(NoBody.B.size()));
  EXPECT_FALSE(C.Convert(' ', '#'));
  EXPECT_EQ(C.GetSatStringCount(), 0);
  const std::string Text = "700 0 1 0\nbody $-1 $1 #";
  C.Init(Text.data(), int32_t(Text.size())); // not binary: nothing copied
  EXPECT_FALSE(C.Convert(' ', '#'));
  // A count far past the end reads what is there and stops.
  TSab Cut = SabHeader(0);
  // The count is the largest int32_t, so adding a read position to it in 32 bits would overflow.
  // Two characters follow, and exactly those two come out.
  Cut.Ident("body").Byte(9).Int(0x7FFFFFFF).Byte('a').Byte('b');
  const TkvSATBinToTxtConv D = Converted(Cut);
  ASSERT_EQ(D.GetSatStringCount(), 2);
  EXPECT_EQ(D.GetSatString(1), "body ab ");
}

// ---- the parser without a mesh builder ----

class ACISTest : public ::testing::Test {
protected:
  // Every test gets its own document. Entities added to its model space live as long as it does,
  // so the raw pointers that LoadBody returns are valid until Doc is reset.
  void SetUp() override { Doc = NewDoc(); }
  // An ACIS entity of class T over ALines, loaded into the document.
  template <class T = TkvDXF3dSolid>
  T* LoadBody(const std::vector<std::string>& ALines, bool ADecoded = true, bool ADirect = true) {
    // Data and both flags are set before Loads, because Loads is what parses them. ADecoded false
    // means the lines are still in the encoded form a drawing stores. Ownership goes to the model
    // space block and the caller keeps a plain pointer.
    auto E = MakeEntity<T>();
    E->SetProprietaryData(ALines);
    E->SetProprietaryDataDecoded(ADecoded);
    E->SetSATDirect(ADirect);
    T* P = AddChild(Doc->GetModelSpaceBlock(), std::move(E));
    Doc->Loads(P);
    return P;
  }
  // A newline at the end of the text adds no empty last line. Only '\n' is removed, so a '\r'
  // before it would stay in the line.
  static std::vector<std::string> Lines(const std::string& AText) {
    std::vector<std::string> L;
    std::istringstream S(AText);
    for (std::string Line; std::getline(S, Line);)
      L.push_back(Line);
    return L;
  }
  template <class T> static std::vector<T*> ChildrenOf(const TkvDXFEntity* E) {
    // Looks at direct children only and wants the exact class: the cast alone would also accept
    // derived classes. That is why asking for TkvDXFEntity finds the bare marks and not the lines
    // beside them.
    std::vector<T*> R;
    for (int32_t I = 0; I < E->GetCount(); ++I)
      if (auto* C = dynamic_cast<T*>(E->GetEntity(I)); C && &C->GetClass() == &T::StaticClass())
        R.push_back(C);
    return R;
  }
  TDocPtr Doc;
};

TEST_F(ACISTest, CubeParsesIntoTopologyAndTwelveEdges) {
  TkvDXF3dSolid* S = LoadBody(Lines(DataFile("cube.sat")));
  const TkvBrepRoot* Root = S->GetBrep();
  ASSERT_TRUE(Root);
  ASSERT_EQ(Root->Body().size(), 1u);
  const auto& Lumps = Root->Body()[0]->Children();
  ASSERT_EQ(Lumps.size(), 1u);
  const auto& Shells = Lumps[0]->Children();
  ASSERT_EQ(Shells.size(), 1u);
  const auto& Faces = Shells[0]->Children();
  ASSERT_EQ(Faces.size(), 6u);
  for (const auto& F : Faces) {
    auto* Face = BrepChild<TkvBrepFace>(F);
    ASSERT_TRUE(Face->GetSufface());
    EXPECT_EQ(Face->GetSufface()->BrepEntType(), sePlaneSurface);
    ASSERT_EQ(Face->Children().size(), 1u);
    const auto& CoEdges = Face->Children()[0]->Children();
    ASSERT_EQ(CoEdges.size(), 4u);
    for (const auto& C : CoEdges) {
      ASSERT_EQ(C->Children().size(), 1u);
      auto* E = BrepChild<TkvBrepEdge>(C->Children()[0]);
      ASSERT_TRUE(E->GetCurve());
      EXPECT_EQ(E->GetCurve()->BrepEntType(), seStraightCurve);
      // The end points are compared by their distance, so the check holds for an edge in any
      // direction and for either order of its ends.
      EXPECT_NEAR(std::sqrt(SquaredDistanceFPoint(E->FPointA, E->FPointB)), 10, 1e-9);
      EXPECT_EQ(E->FEndParam, 10);
    }
  }
  // Every edge is shared by two faces and drawn once.
  const auto Wire = ChildrenOf<TkvDXFLine>(S);
  // Six faces with four coedges each make 24 uses of an edge; two uses per edge leave 12 lines.
  EXPECT_EQ(Wire.size(), 12u);
  EXPECT_EQ(ChildrenOf<TkvDXFEntity>(S).size(), 6u); // an empty mark per loop
  EXPECT_NEAR(S->GetBox().Right, 10, 1e-9);
  EXPECT_NEAR(S->GetBox().Z2, 10, 1e-9);
  EXPECT_TRUE(S->GetLayer()); // layer "0" when it had none
}

// Each rim belongs to the side face and to a cap, yet only two ellipses may appear. Ratio 1 makes
// them circles, and the angle check takes the difference because the start angle may be anything.
// The box gives radius 5 and height 10.
TEST_F(ACISTest, CylinderGivesTwoFullCircles) {
  TkvDXF3dSolid* S = LoadBody(Lines(DataFile("cylinder.sat")));
  const auto& Faces = S->GetBrep()->Body()[0]->Children()[0]->Children()[0]->Children();
  ASSERT_EQ(Faces.size(), 3u);
  EXPECT_EQ(BrepChild<TkvBrepFace>(Faces[0])->GetSufface()->BrepEntType(), seConeSurface);
  EXPECT_EQ(Faces[0]->Children().size(), 2u); // side face: two single-coedge loops
  const auto Circles = ChildrenOf<TkvDXFEllipse>(S);
  ASSERT_EQ(Circles.size(), 2u);
  for (TkvDXFEllipse* E : Circles) {
    EXPECT_NEAR(E->GetEndAngle() - E->GetStartAngle(), 360, 1e-9);
    EXPECT_NEAR(E->GetRatio(), 1, 1e-12);
  }
  EXPECT_NEAR(S->GetBox().Left, -5, 1e-6);
  EXPECT_NEAR(S->GetBox().Z2, 10, 1e-6);
}

TEST_F(ACISTest, DrawingEncodedTextDecodes) {
  // What a drawing stores: 159 - c per character, spaces kept; "^ " stands for "A".
  auto Encode = [](std::string_view S) {
    std::string R;
    for (char C : S) {
      if (C == ' ') {
        R += ' ';
      } else {
        // The mapping undoes itself, since 159 - (159 - c) is c, and it turns the range '!' to '~'
        // onto itself. For example 'A' is 65 and becomes 94, '^', which then gets its extra space;
        // 'b' is 98 and becomes 61, '='.
        R += char(uint8_t(159 - uint8_t(C)));
        if (C == 'A') R += ' ';
      }
    }
    return R;
  };
  std::vector<std::string> L;
  for (const std::string& Line : Lines(DataFile("cube.sat")))
    L.push_back(Encode(Line));
  // A closing line that is no record of the body. The line count below shows that it adds nothing
  // to the geometry.
  L.push_back(Encode("@6 ACIS A"));
  // Both flags are false, so the entity has to decode the lines itself before it parses them.
  TkvDXF3dSolid* S = LoadBody(L, false, false);
  EXPECT_EQ(ChildrenOf<TkvDXFLine>(S).size(), 12u);
}

TEST_F(ACISTest, VersionFollowsTheBodyRecord) {
  // The version in the header does not settle the result alone. Here a body with six pointers
  // turns 106 into 200, one with four pointers turns 700 into 199, and the body with a bare -1 in
  // second place leaves 21800 as it is.
  struct TCase {
    std::string Header, Body;
    int32_t Version;
  } Cases[] = {{"106 0 1 0", "body $-1 $-1 $-1 $1 $-1 $-1 #", 200},
               {"700 0 1 0", "body $-1 $1 $-1 $-1 #", 199},
               {"21800 0 1 0", "body $-1 -1 $-1 $1 $-1 $-1 #", 21800}};
  for (const TCase& C : Cases) {
    auto E = MakeEntity<TkvDXFBody>();
    E->SetProprietaryData({C.Header, C.Body, "lump $-1 $-1 $-1 $0 #"});
    E->SetProprietaryDataDecoded(true);
    E->SetSATDirect(true);
    // The parser is run directly on an entity outside the document, because only the header it
    // worked out is of interest.
    TkvSATParser P(Doc.get());
    P.Parse(E.get());
    EXPECT_EQ(P.GetHeader().Version, C.Version) << C.Header;
  }
}

TEST_F(ACISTest, MalformedRecordsEndWithFailureAndNoHang) {
  const std::vector<std::string> Cube = Lines(DataFile("cube.sat"));
  // A loop whose coedges never come back to the first: the walk stops at the repeat.
  std::vector<std::string> Cycle = Cube;
  // The file has three header lines, so record N stands at index N + 3: record 0, the body, at 3,
  // and this coedge, record 5, at 8.
  Cycle[3 + 5] = "coedge $-1 $6 $8 $36 $45 forward $4 $-1 #"; // unchanged first coedge
  // The walk now goes from 5 to 6 and then to 6 again. A loop that only waited to meet record 5
  // once more would never end.
  Cycle[3 + 6] = "coedge $-1 $6 $5 $29 $46 forward $4 $-1 #"; // points to itself, not back
  TkvDXF3dSolid* S = LoadBody(Cycle);
  EXPECT_TRUE(S->GetBrep());
  // Pointers outside the table and self references fail without reading anything.
  std::vector<std::string> Bad = {"700 0 1 0", "body $-1 $1 $-1 $-1 #", "lump $-1 $-1 $999 $0 #",
                                  "shell $-1 $-1 $-1 $3 $-1 $1 #"};
  // With one header line the table holds records 0 to 2. So $999 lies far outside, and $3 is the
  // first number past the end. The model is still built and keeps its one body.
  TkvDXF3dSolid* B = LoadBody(Bad);
  ASSERT_TRUE(B->GetBrep());
  EXPECT_EQ(B->GetBrep()->Body().size(), 1u);
  std::vector<std::string> Self = {"700 0 1 0", "body $-1 $0 $-1 $-1 #"};
  TkvSATParser P(Doc.get());
  auto E = MakeEntity<TkvDXFBody>();
  E->SetProprietaryData(Self);
  E->SetProprietaryDataDecoded(true);
  E->SetSATDirect(true);
  // The body names itself as its own lump. Loading must come back, and the entity must be left
  // without children.
  E->BindAndLoad(Doc.get());
  EXPECT_EQ(E->GetCount(), 0);
  // Every prefix of the cube loads.
  for (size_t N = 1; N < Cube.size(); N += 7) {
    // N runs 1, 8, 15 and so on. The last line kept is halved so that the cut falls inside a
    // record and not only between two. Nothing is asserted about the result: the loads just have
    // to return.
    std::vector<std::string> Cut(Cube.begin(), Cube.begin() + ptrdiff_t(N));
    if (!Cut.empty()) Cut.back().resize(Cut.back().size() / 2);
    LoadBody(Cut);
  }
}

TEST_F(ACISTest, KindCheckMendsAPointerOnePastItsRecord) {
  std::vector<std::string> L = Lines(DataFile("cube.sat"));
  ASSERT_EQ(L[4], "lump $-1 $-1 $2 $0 #");
  L[4] = "lump $-1 $-1 $3 $0 #"; // names the face after the shell
  TkvDXF3dSolid* S = LoadBody(L);
  // Record 2 is the shell and record 3 a face. Taken literally, the pointer would name a record of
  // the wrong kind; six faces show that the parser went back by one and found the shell.
  EXPECT_EQ(S->GetBrep()->Body()[0]->Children()[0]->Children()[0]->Children().size(), 6u);
  EXPECT_EQ(ChildrenOf<TkvDXFLine>(S).size(), 12u);
}

TEST_F(ACISTest, HelixEdgeKeepsItsFaceWithoutSurface) {
  std::vector<std::string> L = Lines(DataFile("cube.sat"));
  for (std::string& S : L)
    if (S.rfind("straight-curve", 0) == 0) {
      // Only the first straight curve is replaced, so a single edge of the cube changes.
      S = "helix-curve $-1 0 0 0 1 0 0 I I #";
      break;
    }
  TkvDXF3dSolid* S = LoadBody(L);
  int Bare = 0;
  for (const auto& F : S->GetBrep()->Body()[0]->Children()[0]->Children()[0]->Children())
    if (!BrepChild<TkvBrepFace>(F)->GetSufface()) ++Bare;
  // The edge borders two faces. Both stay in the shell and only their surface is missing, so code
  // that walks the faces must expect GetSufface to give null.
  EXPECT_EQ(Bare, 2); // the two faces that share the edge
}

TEST_F(ACISTest, ReloadsParseOnlyForNewData) {
  TkvDXF3dSolid* S = LoadBody(Lines(DataFile("cube.sat")));
  const TkvBrepRoot* First = S->GetBrep();
  Doc->Loads(S);
  // The same pointer after a second Loads shows that the model was kept and not parsed again.
  EXPECT_EQ(S->GetBrep(), First);
  S->SetProprietaryData(Lines(DataFile("cylinder.sat")));
  // New data drops the old model at once, before the next Loads, so between the two calls GetBrep
  // gives null.
  EXPECT_FALSE(S->GetBrep());
  Doc->Loads(S);
  EXPECT_EQ(ChildrenOf<TkvDXFEllipse>(S).size(), 2u);
  // The cube's lines must be gone: a load with new data replaces the children and does not add to
  // them.
  EXPECT_TRUE(ChildrenOf<TkvDXFLine>(S).empty());
  // The sign is dropped when the scale is set, so -2 reads back as 2.
  S->SetLineTypeScale(-2);
  EXPECT_EQ(S->GetLineTypeScale(), 2);
}

TEST_F(ACISTest, SabStreamLoadsAndKeepsItsPosition) {
  // The body, lump, shell of a minimal SAB; the rest is irrelevant to the stream handling.
  TSab S = SabHeader(30);
  S.Ident("body").Ptr(-1).Ptr(-1).Ptr(1).Ptr(-1).Ptr(-1).End();
  S.Ident("lump").Ptr(-1).Ptr(-1).Ptr(-1).Ptr(-1).Ptr(0).End();
  TMemoryStream M(S.B);
  // Position 7 lies inside the signature. The load must still see the stream from its start, and
  // must put the position back afterwards.
  M.SetPosition(7);
  auto E = MakeEntity<TkvDXFBody>();
  E->LoadFromStream(M, false);
  EXPECT_EQ(M.GetPosition(), 7);
  // The header line, the body and the lump. The stream load leaves text lines in the entity and
  // marks them as decoded, so a later Loads can parse them like SAT.
  ASSERT_EQ(E->GetProprietaryData().size(), 3u);
  EXPECT_EQ(E->GetProprietaryData()[1], "body $-1 $-1 $1 $-1 $-1 # ");
  EXPECT_TRUE(E->GetProprietaryDataDecoded());
}

TEST_F(ACISTest, SabCubeGivesTheSameBody) {
  const std::string Sab = DataFile("cube.sab");
  ASSERT_FALSE(Sab.empty());
  auto E = MakeEntity<TkvDXF3dSolid>();
  E->LoadFromMemory(Sab.data(), int32_t(Sab.size()), false);
  ASSERT_FALSE(E->GetProprietaryData().empty());
  // Binary data has become text before the entity joins the document, and from there it takes the
  // same way as cube.sat, with the same faces, lines and box.
  EXPECT_EQ(E->GetProprietaryData()[0], "ACIS File Header");
  TkvDXF3dSolid* S = AddChild(Doc->GetModelSpaceBlock(), std::move(E));
  Doc->Loads(S);
  ASSERT_TRUE(S->GetBrep());
  EXPECT_EQ(S->GetBrep()->Body()[0]->Children()[0]->Children()[0]->Children().size(), 6u);
  EXPECT_EQ(ChildrenOf<TkvDXFLine>(S).size(), 12u);
  EXPECT_NEAR(S->GetBox().Z2, 10, 1e-9);
}

TEST_F(ACISTest, CorpusSolidsAndRegionsParse) {
  int Bodies = 0;
  for (const auto& File : kvtest::CorpusFiles("dwg", {".dxf"})) {
    std::ifstream F(File, std::ios::binary);
    std::stringstream Text;
    Text << F.rdbuf();
    for (const auto& [Name, L] : kvtest::ACISOfDXF(Text.str())) {
      if (L.empty()) continue;
      // The cast gives both branches a common pointer type; pointers to two different derived
      // classes would not combine in a conditional expression.
      TkvDXFACISEntity* E =
          Name == "REGION" ? static_cast<TkvDXFACISEntity*>(LoadBody<TkvDXFRegion>(L, false, false))
                           : LoadBody<TkvDXF3dSolid>(L, false, false);
      ASSERT_TRUE(E->GetBrep()) << File;
      ASSERT_FALSE(E->GetBrep()->Body().empty()) << File << " " << Name;
      EXPECT_GT(E->GetCount(), 0) << File << " " << Name;
      EXPECT_FALSE(IsBadFRect(E->GetBox())) << File << " " << Name;
      ++Bodies;
    }
  }
  // A lower bound, so that a corpus that is missing or yields no bodies fails the test instead of
  // passing with an empty loop.
  EXPECT_GE(Bodies, 10);
}

TEST(BrepModel, ChildrenAndParents) {
  auto Lump = MakeEntity<TkvBrepLump>();
  TkvBrepShell* Shell = Lump->AddShell();
  EXPECT_EQ(Shell->GetOwned(), Lump.get());
  TkvBrepWire* W = Shell->AddWire();
  TkvBrepSubShell* Sub = Shell->AddSubShell();
  // Unlike a shell added to a lump, wires and subshells get no owner. Each goes into a list of its
  // own beside Children, so a walk over Children alone does not meet them.
  EXPECT_EQ(W->GetOwned(), nullptr);
  EXPECT_EQ(Sub->GetOwned(), nullptr);
  EXPECT_EQ(Shell->ChildrenTwo().size(), 1u);
  EXPECT_EQ(Shell->ChildrenThree().size(), 1u);
  TkvStackObject St;
  // Popping an empty stack gives null, which lets a loop run until the stack is used up.
  EXPECT_EQ(St.Pop(), nullptr);
}

// ---- the mesh-builder boundary ----

// Records the calls; answers and delivers what the test sets.
class TFakeBuilder : public IkvMeshBuilder {
public:
  // The newest fake, without ownership. The engine creates the builder through a plain factory
  // function, so a static is how a test gets at the object.
  static inline TFakeBuilder* Last = nullptr;
  static inline int Made = 0;
  std::vector<std::string> Calls;
  bool HasInitParser = true;
  // Counted down by each surface call, so it must be set after the fake exists and before the body
  // is loaded.
  int RefuseSurfaces = 0; // the first N surfaces answer 1
  int FreedContexts = 0;
  // Counts shape ends that came without a parameter cell, which is how a refused face is closed.
  int ZeroShapeEnds = 0;
  // A copy of what InitParser received last. EndMakeShape takes the creator and the wire callback
  // from it, so InitParser has to come first.
  TkvMeshParserParams Params;
  int NextContext = 1;

  bool ProvidesEntry(TkvMeshEntry E) const override { return E != meInitParser || HasInitParser; }
  int32_t InitContext(PkvContext C) override {
    Calls.push_back("InitContext");
    // A made-up handle that is never dereferenced here. Counting from 1 makes every handle
    // different and none of them null.
    C->Context = reinterpret_cast<void*>(intptr_t(NextContext++));
    return 0;
  }
  int32_t FreeContext(PkvContext) override {
    Calls.push_back("FreeContext");
    ++FreedContexts;
    return 0;
  }
  int32_t EndMakeShape(PkvContext, const TkvMeshShapeEnd* E) override {
    Calls.push_back("EndMakeShape");
    // Three cases: no cell means the face was refused, a triangle callback asks for triangles, and
    // otherwise the face's wires are delivered.
    if (!E->MeshParamCell) {
      ++ZeroShapeEnds;
      return 0;
    }
    void* Param = *E->MeshParamCell;
    if (E->TriangleFunc) {
      // Two triangles that together cover the unit square, sharing the side from (1,0,0) to
      // (0,1,0). The array and the batch live on the stack, so the callback has to copy what it
      // wants to keep.
      TkvMeshTriangle T[2];
      T[0].V[1] = {1, 0, 0};
      T[0].V[2] = {0, 1, 0};
      T[1].V[0] = {1, 0, 0};
      T[1].V[1] = {1, 1, 0};
      T[1].V[2] = {0, 1, 0};
      const TkvTriangleBatch B{2, T};
      E->TriangleFunc(&B, Param);
      return 0;
    }
    // A face: its area, then two wire pieces that join, inside a segment of the library's own.
    TkvSegmentInfo Area;
    Area.TopologyKind = 1;
    Area.Area = 100;
    E->BeginSegment(Param, -4, &Area);
    E->EndSegment(Param);
    // The first two pieces meet at (1,0,0) and give one part of three points. The piece from 5 to
    // 6 touches neither and starts a part of two, which makes five points in all. The last piece
    // has a NaN coordinate and must not change that.
    TkvWireSegment W;
    W.Creator = Params.Creator;
    W.First = {0, 0, 0};
    W.Last = {1, 0, 0};
    Params.DrawWireFunc(&W);
    W.First = {1, 0, 0};
    W.Last = {2, 0, 0};
    Params.DrawWireFunc(&W);
    W.First = {5, 0, 0};
    W.Last = {6, 0, 0};
    Params.DrawWireFunc(&W);
    W.Last = {NAN, 0, 0};
    Params.DrawWireFunc(&W); // dropped
    return 0;
  }
  int32_t File3DVectFile(PkvContext, const TkvMesh3DFileJob*, const TkvMeshShapeEnd*) override {
    Calls.push_back("File3DVectFile");
    return 0;
  }
  int32_t BeginMakeShape(PkvContext, const TkvMeshShapeStart*) override {
    Calls.push_back("BeginMakeShape");
    return 0;
  }
  int32_t EndWire(PkvContext, const TkvMeshWireEnd*) override {
    Calls.push_back("EndWire");
    return 0;
  }
  int32_t BeginWire(PkvContext) override {
    Calls.push_back("BeginWire");
    return 0;
  }
  int32_t AddConeSurface(PkvContext, const TkvMeshCone*) override { return Surface("Cone"); }
  int32_t AddPlaneSurface(PkvContext, const TkvMeshPlane*) override { return Surface("Plane"); }
  int32_t AddTorusSurface(PkvContext, const TkvMeshTorus*) override { return Surface("Torus"); }
  int32_t AddSphereSurface(PkvContext, const TkvMeshSphere*) override { return Surface("Sphere"); }
  int32_t AddSplineSurface(PkvContext, const TkvMeshSplineSurface*) override {
    return Surface("Spline");
  }
  int32_t AddEllipse(PkvContext, const TkvMeshEllipse*) override {
    Calls.push_back("AddEllipse");
    return 0;
  }
  int32_t AddStraight(PkvContext, const TkvMeshStraight*) override {
    Calls.push_back("AddStraight");
    return 0;
  }
  int32_t AddBSpline(PkvContext, const TkvMeshBSpline*) override {
    Calls.push_back("AddBSpline");
    return 0;
  }
  int32_t InitParser(PkvContext, const TkvMeshParserParams* P) override {
    Calls.push_back("InitParser");
    Params = *P;
    return 0;
  }

private:
  int32_t Surface(const char* AKind) {
    Calls.push_back(std::string("Add") + AKind + "Surface");
    // Tests first and subtracts afterwards. With 1 set, the first call sees 1 and answers 1, the
    // second sees 0 and answers 0, and later calls see negative numbers and go on answering 0.
    return RefuseSurfaces-- > 0 ? 1 : 0;
  }
};

IkvMeshBuilder* MakeFake(const std::string&) {
  ++TFakeBuilder::Made;
  TFakeBuilder::Last = new TFakeBuilder;
  return TFakeBuilder::Last;
}
// Stands for a library that cannot be loaded: the attempt is counted, but there is no builder.
IkvMeshBuilder* MakeNone(const std::string&) {
  ++TFakeBuilder::Made;
  return nullptr;
}

TEST(MeshBuilder, AbsentLibraryIsTriedOnce) {
  TFakeBuilder::Made = 0;
  TkvMeshBuilderScope Scope(&MakeNone);
  EXPECT_FALSE(IsMeshBuilderAvailable());
  EXPECT_FALSE(IsMeshBuilderAvailable());
  // The failed attempt is remembered, so the second question does not call the factory again.
  EXPECT_EQ(TFakeBuilder::Made, 1);
  TkvContext C;
  // Without a builder the entry functions answer -1, so a caller can tell that from the 0 of a
  // call that worked.
  EXPECT_EQ(MeshInitContext(&C), -1);
  EXPECT_EQ(MeshInitParser(&C, nullptr), -1);
  EXPECT_EQ(MeshEndMakeShape(&C, nullptr), -1);
}

TEST(MeshBuilder, SwitchesAndMissingEntries) {
  {
    TFakeBuilder::Made = 0;
    TkvMeshBuilderScope Scope(&MakeFake);
    SetMeshBuilderGloballyDisabled(true);
    EXPECT_FALSE(IsMeshBuilderAvailable());
    // The global switch is looked at before the factory, so a disabled builder is not even
    // created.
    EXPECT_EQ(TFakeBuilder::Made, 0);
  }
  EXPECT_FALSE(GetMeshBuilderGloballyDisabled()); // the scope put it back
  {
    TkvMeshBuilderScope Scope(&MakeFake);
    EXPECT_TRUE(IsMeshBuilderAvailable());
    {
      TkvMeshBuilderThreadDisable Off;
      EXPECT_FALSE(IsMeshBuilderAvailable());
      bool Other = false;
      // The disable object works for its own thread only; a second thread running at the same time
      // still has the builder.
      std::thread T([&] { Other = IsMeshBuilderAvailable(); });
      T.join();
      EXPECT_TRUE(Other);
    }
    EXPECT_TRUE(IsMeshBuilderAvailable());
  }
  {
    TkvMeshBuilderScope Scope(&MakeFake);
    // Forces the fake into being, so that Last is the fake of this scope when its entry is taken
    // away. One missing entry makes the whole builder count as unavailable.
    LoadMeshBuilder("");
    TFakeBuilder::Last->HasInitParser = false;
    EXPECT_FALSE(IsMeshBuilderAvailable());
  }
}

TEST_F(ACISTest, BuilderReceivesTheCallOrderAndBuildsBlocks) {
  TkvMeshBuilderScope Scope(&MakeFake);
  ASSERT_TRUE(IsMeshBuilderAvailable());
  TFakeBuilder* F = TFakeBuilder::Last;
  // Set after the availability question above has created the fake, and before the load uses it
  // up.
  F->RefuseSurfaces = 1;
  TkvDXF3dSolid* S = LoadBody(Lines(DataFile("cube.sat")));
  // Refused first face: zeroed shape end, no wires. Then five accepted faces.
  const std::vector<std::string> FirstFace = {"InitContext", "InitParser", "BeginMakeShape",
                                              "AddPlaneSurface", "EndMakeShape"};
  ASSERT_GE(F->Calls.size(), FirstFace.size());
  EXPECT_EQ(std::vector<std::string>(F->Calls.begin(), F->Calls.begin() + 5), FirstFace);
  EXPECT_EQ(F->ZeroShapeEnds, 1);
  const std::vector<std::string> Face = {"InitContext",     "InitParser",  "BeginMakeShape",
                                         "AddPlaneSurface", "BeginWire",   "AddStraight",
                                         "AddStraight",     "AddStraight", "AddStraight",
                                         "EndWire",         "EndMakeShape"};
  EXPECT_EQ(std::vector<std::string>(F->Calls.begin() + 5, F->Calls.begin() + 16), Face);
  // The refused face takes 5 calls and each of the five others takes 11, so 5 + 55 = 60. Any call
  // added to or left out of the sequence shows here.
  EXPECT_EQ(F->Calls.size(), 5u + 5 * 11);
  EXPECT_EQ(F->Params.Deviation, 0.001);
  EXPECT_EQ(F->Params.MassProperties, 1);
  ASSERT_EQ(S->GetIndexFaceMap().size(), 5u);
  // The body's segment, a shell segment inside it, a face segment per accepted face.
  ASSERT_EQ(S->GetCount(), 1);
  auto* Body = dynamic_cast<TkvDXFInsert*>(S->GetEntity(0));
  ASSERT_TRUE(Body && Body->GetBlock());
  EXPECT_EQ(Body->GetBlock()->GetName().rfind("kvBrepBlock__", 0), 0u);
  ASSERT_EQ(Body->GetBlock()->GetCount(), 1);
  auto* Shell = dynamic_cast<TkvDXFInsert*>(Body->GetBlock()->GetEntity(0));
  ASSERT_TRUE(Shell && Shell->GetBlock());
  ASSERT_EQ(Shell->GetBlock()->GetCount(), 5);
  auto* FaceInsert = dynamic_cast<TkvDXFInsert*>(Shell->GetBlock()->GetEntity(0));
  ASSERT_TRUE(FaceInsert && FaceInsert->GetBlock());
  auto* IndexFace = dynamic_cast<TkvDXFACISIndexFace*>(FaceInsert->GetBlock()->GetEntity(0));
  ASSERT_TRUE(IndexFace);
  EXPECT_EQ(IndexFace->GetArea(), 100);
  EXPECT_EQ(IndexFace->GetOwnerBody(), S);
  // Joined wire pieces: one polyline, a part of three points and one of two.
  ASSERT_EQ(IndexFace->GetCount(), 1);
  auto* Poly = dynamic_cast<TkvFlatPoly3D*>(IndexFace->GetEntity(0));
  ASSERT_TRUE(Poly);
  EXPECT_EQ(Poly->PCount(), 5);
  ASSERT_EQ(Poly->GetCounts().GetCount(), 2);
  EXPECT_EQ(Poly->GetCounts()[0], 3);
  TFPoint P;
  const TkvDXFAttrib* A = FaceInsert->Attrib("Area", P);
  ASSERT_TRUE(A);
  EXPECT_EQ(A->GetValue(), "100");
  // Triangles on request, into the face's substitute group.
  ASSERT_TRUE(IndexFace->CreateGroup(Doc.get()));
  const TkvDXFGroup* G = IndexFace->GetGroup();
  ASSERT_EQ(ChildrenOf<TkvDXF3dFace>(G).size(), 2u);
  EXPECT_EQ(ChildrenOf<TkvDXF3dFace>(G)[0]->GetFlags(), 15);
  IndexFace->ClearGroup();
  // Faces free their library contexts once, when the document frees them.
  const int Before = F->FreedContexts;
  // The fixture would free the document only after the local Scope has ended. Resetting it here
  // lets the faces release their contexts while the fake is still there to count them. S and the
  // pointers below it are invalid from here on.
  Doc.reset();
  EXPECT_EQ(F->FreedContexts - Before, 6); // the refused face kept its context too
}

TEST_F(ACISTest, RegionIsParsedButNeverMeshed) {
  TkvMeshBuilderScope Scope(&MakeFake);
  ASSERT_TRUE(IsMeshBuilderAvailable());
  TkvDXFRegion* R = LoadBody<TkvDXFRegion>(Lines(DataFile("cube.sat")));
  EXPECT_TRUE(TFakeBuilder::Last->Calls.empty());
  // Six loops of four edges give 24 lines: a shared edge is drawn for each of its faces, unlike in
  // the solid, where the same cube gives 12.
  EXPECT_EQ(ChildrenOf<TkvDXFLine>(R).size(), 24u); // every loop whole
  EXPECT_TRUE(IsMeshBuilderAvailable());            // the thread's switch is back
}

TEST_F(ACISTest, ViewportClipsToARegionsOutline) {
  TkvDXFRegion* R = LoadBody<TkvDXFRegion>(Lines(DataFile("cube.sat")));
  auto V = MakeEntity<TkvDXFViewport>();
  V->SetBoundary(R);
  const auto Loops = V->GetBoundariesAsPoints(Doc.get());
  ASSERT_EQ(Loops.size(), 6u); // one closed square per face
  for (const auto& L : Loops) {
    // Four corners and the first one once more, so the outline is closed by an exactly equal
    // point.
    ASSERT_EQ(L.size(), 5u);
    EXPECT_EQ(L.front(), L.back());
  }
}

TEST_F(ACISTest, CreatorNamesAndTopologyAttributes) {
  auto Base = MakeEntity<TkvDXFBody>();
  Base->SetConverter(Doc.get());
  TkvCreatorEntityBase C(Doc.get(), Base.get());
  // The callbacks take the address of this pointer, not the creator itself, so the variable has to
  // live until the last SegmentEnd.
  TkvCreatorEntityBase* Cell = &C;
  TkvSegmentInfo Info;
  // Characters that do not suit a block name are written as '$' and their hexadecimal code: '#' is
  // 0x23 and the space 0x20, so the name starts with A$23B$20C.
  Info.Name = "A#B C";
  TkvCreatorEntityBase::SegmentBegin(&Cell, -1, &Info);
  TkvSegmentInfo Topo;
  Topo.TopologyKind = 1;
  Topo.Name = "Part";
  Topo.Area = 2.5;
  Topo.CenterMass = {1, 2, 3};
  // A segment with a topology kind opens no block. Its values become attributes of the insert that
  // is open, but it still needs its own SegmentEnd.
  TkvCreatorEntityBase::SegmentBegin(&Cell, -3, &Topo);
  TkvCreatorEntityBase::SegmentEnd(&Cell); // ends the topology record, not the block
  TkvCreatorEntityBase::SegmentEnd(&Cell);
  ASSERT_EQ(Base->GetCount(), 1);
  auto* I = dynamic_cast<TkvDXFInsert*>(Base->GetEntity(0));
  ASSERT_TRUE(I && I->GetBlock());
  EXPECT_EQ(I->GetBlock()->GetName().rfind("kvBrepBlock_A$23B$20C_", 0), 0u);
  TFPoint P;
  ASSERT_TRUE(I->Attrib("CenterMass", P));
  EXPECT_TRUE(I->Attrib("Area", P));
  EXPECT_TRUE(I->Attrib("OriginalName", P));
  EXPECT_FALSE(I->Attrib("Volume", P)); // volume 0
  // The number is written with a decimal comma. A value of zero, like the volume, gets no
  // attribute at all.
  EXPECT_EQ(I->Attrib("Area", P)->GetValue(), "2,5");
}

TEST_F(ACISTest, CreatorTidiesFaceSegments) {
  auto Base = MakeEntity<TkvDXFBody>();
  Base->SetConverter(Doc.get());
  TkvCreatorEntityBase C(Doc.get(), Base.get());
  TkvCreatorEntityBase* Cell = &C;
  TkvSegmentInfo None;
  TkvCreatorEntityBase::SegmentBegin(&Cell, -1, &None);
  TkvCreatorEntityBase::SegmentBegin(&Cell, 0, &None); // a face that receives one isoline
  TkvWireSegment W;
  W.Creator = &C;
  W.First = W.Last = {4, 4, 4};
  // The wire callback finds its creator through W.Creator, not through the cell, and adds to the
  // segment opened last.
  TkvCreatorEntityBase::IsoSegment(&W);
  TkvCreatorEntityBase::SegmentEnd(&Cell);
  TkvCreatorEntityBase::SegmentBegin(&Cell, 1, &None); // a face that receives nothing
  TkvCreatorEntityBase::SegmentEnd(&Cell);
  TkvCreatorEntityBase::SegmentEnd(&Cell);
  ASSERT_EQ(Base->GetCount(), 1);
  auto* Outer = dynamic_cast<TkvDXFInsert*>(Base->GetEntity(0));
  ASSERT_TRUE(Outer && Outer->GetBlock());
  // The empty face went with its block and insert.
  ASSERT_EQ(Outer->GetBlock()->GetCount(), 1);
  auto* FaceInsert = dynamic_cast<TkvDXFInsert*>(Outer->GetBlock()->GetEntity(0));
  ASSERT_TRUE(FaceInsert && FaceInsert->GetBlock());
  auto* Face = dynamic_cast<TkvBrepIndexFace*>(FaceInsert->GetBlock()->GetEntity(0));
  ASSERT_TRUE(Face);
  ASSERT_EQ(Face->GetCount(), 1);
  // The zero-length isoline became a zero-length line.
  auto* L = dynamic_cast<TkvDXFLine*>(Face->GetEntity(0));
  ASSERT_TRUE(L);
  // Both ends equal the given point: an isoline shrunk to a point is kept and not dropped.
  EXPECT_EQ(L->GetPoint(), (TFPoint{4, 4, 4}));
  EXPECT_EQ(L->GetPoint1(), (TFPoint{4, 4, 4}));
}

} // namespace
