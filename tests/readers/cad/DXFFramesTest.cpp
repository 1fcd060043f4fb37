// Readers of viewports, wipeouts, raster images, OLE frames, proxies and meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "TestSupportACIS.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Face3D.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Line.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Proxy.h"
#include "model/entities/VertexBase.h"

namespace {

// Little-endian bytes of proxy graphics, written as hexadecimal text.
class TProxyBytes {
public:
  TProxyBytes& Long(int32_t V) { return Raw(&V, 4); }
  TProxyBytes& Double(double V) { return Raw(&V, 8); }
  // One command: its size, its opcode, then what AArgs writes.
  template <class F> TProxyBytes& Command(int32_t AOpcode, F AArgs) {
    // The arguments go to a builder of their own first, because the size stands ahead of them and
    // covers them. The size also counts its own four bytes and the four of the opcode, hence the
    // 8.
    TProxyBytes Args;
    AArgs(Args);
    Long(int32_t(8 + Args.FBytes.size())).Long(AOpcode);
    FBytes += Args.FBytes;
    ++FCount;
    return *this;
  }
  TProxyBytes& Line(double X1, double Y1, double X2, double Y2) {
    return Command(6, [&](TProxyBytes& A) {
      // The 2 is the number of points, each of three doubles. With 4 + 48 bytes of arguments the
      // command is 60 bytes long.
      A.Long(2).Double(X1).Double(Y1).Double(0).Double(X2).Double(Y2).Double(0);
    });
  }
  TProxyBytes& Set(int32_t AOpcode, int32_t AValue) {
    return Command(AOpcode, [&](TProxyBytes& A) { A.Long(AValue); });
  }
  // The whole stream (size, command count, commands) in hexadecimal.
  std::string Hex() const {
    // The header is put together in a second builder, so FBytes stays as it is and Hex can be
    // called again. The total size includes the header's own 8 bytes: one Set command of 12 bytes
    // gives a stream of 20.
    TProxyBytes All;
    All.Long(int32_t(8 + FBytes.size())).Long(FCount);
    All.FBytes += FBytes;
    static const char* Digits = "0123456789ABCDEF";
    std::string S;
    // The bytes are taken as unsigned, since a negative char would give an index outside Digits.
    // 0xD0 becomes D and 0.
    for (unsigned char C : All.FBytes) {
      S.push_back(Digits[C >> 4]);
      S.push_back(Digits[C & 15]);
    }
    return S;
  }

private:
  // Appends the bytes as the host stores them in memory; this gives the byte order of the stream
  // on a little-endian host.
  TProxyBytes& Raw(const void* P, size_t N) {
    FBytes.append(static_cast<const char*>(P), N);
    return *this;
  }
  std::string FBytes;
  int32_t FCount = 0;
};

std::string HexOf(const std::string& ABytes) {
  static const char* Digits = "0123456789ABCDEF";
  std::string S;
  for (unsigned char C : ABytes) {
    S.push_back(Digits[C >> 4]);
    S.push_back(Digits[C & 15]);
  }
  return S;
}

} // namespace

TEST(DXFFrames, ViewportTakesTheViewOfItsAcadData) {
  // The order gives the values their meaning: the first 1010 to 1030 is the view target, the
  // second the view direction, and the 1040 values are the twist, the height and the centre's x
  // and y. The names in 1003 are the frozen layers.
  const TGroups Old{{1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"},      {1070, "16"}, {1010, "1"},
                    {1020, "2"},    {1030, "3"},     {1010, "0"},      {1020, "-1"}, {1030, "1"},
                    {1010, "9"},    {1040, "30"},    {1040, "50"},     {1040, "7"},  {1040, "8"},
                    {1040, "99"},   {1002, "{"},     {1003, "Hidden"}, {1002, "}"},  {1002, "}"}};
  TGroups Acad{{0, "VIEWPORT"}, {67, "1"},  {5, "C1"},  {10, "5"},
               {20, "6"},       {40, "20"}, {41, "10"}, {69, "2"}};
  Acad.insert(Acad.end(), Old.begin(), Old.end());
  TGroups Other{{0, "VIEWPORT"}, {67, "1"}, {5, "C2"}, {90, "32"}, {331, "1F"}};
  // The second viewport gets the same data with only the application name changed, so a difference
  // between the two views comes from that name.
  for (TGroups::value_type G : Old)
    Other.push_back(G.first == 1001 ? TGroups::value_type{1001, "OTHER"} : G);
  Acad.insert(Acad.end(), Other.begin(), Other.end());
  TModel M(Acad);
  TkvDXFBlock* Paper = M.L.Doc->BlockByName("*PAPER_SPACE");
  ASSERT_NE(Paper, nullptr);
  // Group 67 set to 1 puts both viewports into paper space, where they keep the order of the file.
  ASSERT_EQ(Paper->GetCount(), 2);
  auto* V = dynamic_cast<TkvDXFViewport*>(Paper->GetEntity(0));
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->GetPSpaceCenter(), (TFPoint{5, 6, 0}));
  EXPECT_DOUBLE_EQ(V->GetPSpaceWidth(), 20);
  EXPECT_DOUBLE_EQ(V->GetPSpaceHeight(), 10);
  EXPECT_EQ(V->GetThisID(), 2);
  EXPECT_EQ(V->GetStatusField(), 1);
  EXPECT_EQ(V->GetViewTarget(), (TFPoint{1, 2, 3}));
  EXPECT_EQ(V->GetViewDirection(), (TFPoint{0, -1, 1}));
  EXPECT_FLOAT_EQ(V->GetViewTwistAngle(), 30);
  EXPECT_DOUBLE_EQ(V->GetMSpaceHeight(), 50);
  EXPECT_EQ(V->GetMSpaceCenter(), (TFPoint{7, 8, 0}));
  EXPECT_EQ(V->GetXDataAppName(), "ACAD");
  // The layer named by 1003 is made and frozen here.
  auto* Hidden = dynamic_cast<TkvDXFLayer*>(M.L.Doc->GetSection(csLayers)->FindEntByName("Hidden"));
  ASSERT_NE(Hidden, nullptr);
  ASSERT_EQ(V->GetFrozenLayers().GetCount(), 1);
  // The frozen list holds handles and not names, so the layer made for Hidden must have a handle
  // by now.
  EXPECT_EQ(uint64_t(V->GetFrozenLayers().GetItem(0)), Hidden->GetHandle());
  // Another application's data leave the view alone.
  auto* W = dynamic_cast<TkvDXFViewport*>(Paper->GetEntity(1));
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->GetFlags(), 32);
  // The view stays at its defaults, looking along z at the origin without twist, although the same
  // numbers stand under OTHER.
  EXPECT_EQ(W->GetViewDirection(), (TFPoint{0, 0, 1}));
  EXPECT_EQ(W->GetViewTarget(), (TFPoint{0, 0, 0}));
  EXPECT_FLOAT_EQ(W->GetViewTwistAngle(), 0);
  ASSERT_EQ(W->GetFrozenLayers().GetCount(), 1);
  // The one entry is the handle of group 331, read as hexadecimal. The 1003 under OTHER adds no
  // second one.
  EXPECT_EQ(W->GetFrozenLayers().GetItem(0), 0x1F);
}

TEST(DXFFrames, WipeoutAndImageFrames) {
  // Each 14 opens a clip point and the 24 after it gives its y. The wipeout states three points in
  // group 91, while the image has no 91 and still has to get its two.
  TModel M({{0, "WIPEOUT"}, {10, "1"},    {20, "2"},    {11, "0.5"}, {21, "0"},     {12, "0"},
            {22, "0.5"},    {13, "10"},   {23, "20"},   {70, "7"},   {71, "2"},     {280, "1"},
            {91, "3"},      {14, "-0.5"}, {24, "-0.5"}, {14, "9.5"}, {24, "-0.5"},  {14, "4"},
            {24, "19.5"},   {0, "IMAGE"}, {10, "3"},    {340, "2A"}, {310, "00FF"}, {13, "4"},
            {23, "5"},      {71, "1"},    {14, "0"},    {24, "0"},   {14, "4"},     {24, "5"}});
  auto* W = M.At<TkvCADWipeout>(0);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->GetPoint(), (TFPoint{1, 2, 0}));
  EXPECT_EQ(W->GetUVector(), (TFPoint{0.5, 0, 0}));
  EXPECT_EQ(W->GetVVector(), (TFPoint{0, 0.5, 0}));
  EXPECT_EQ(W->GetSize(), (TFPoint{10, 20, 0}));
  EXPECT_EQ(W->GetFlags(), 7);
  EXPECT_EQ(W->GetClippingBoundaryType(), 2);
  EXPECT_TRUE(W->GetUseClipping());
  ASSERT_EQ(W->GetClipPointsCount(), 3);
  // Clip points are returned as the file has them, not scaled by the U and V vectors of 0.5.
  EXPECT_DOUBLE_EQ(W->GetClipPoint(1).X, 9.5);
  EXPECT_DOUBLE_EQ(W->GetClipPoint(2).Y, 19.5);
  auto* I = M.At<TkvDXFImageEnt>(0);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetPoint(), (TFPoint{3, 0, 0}));
  EXPECT_EQ(I->GetSize(), (TFPoint{4, 5, 0}));
  EXPECT_EQ(I->GetClipPointsCount(), 2);
}

TEST(DXFFrames, OleFramesSplitHeaderAndStorage) {
  const std::string Storage = HexOf("\xD0\xCF\x11\xE0 storage");
  // An older frame: corners, tile mode and aspect in the header.
  std::string Header(121, '\0');
  const double C1[3] = {1, 2, 3}, C2[3] = {4, 5, 6};
  std::memcpy(&Header[2], C1, 24);
  std::memcpy(&Header[50], C2, 24);
  const int32_t Tile = 0;
  std::memcpy(&Header[102], &Tile, 4);
  Header[120] = 3;
  const std::string H = HexOf(Header);
  // The data of a frame may be split over several groups 310. The first 200 digits of the header
  // are 100 bytes, so the tile mode and the aspect arrive in the second piece, and the storage
  // follows in a third.
  TModel M({{0, "OLE2FRAME"},
            {5, "A1"},
            {70, "2"},
            {10, "1"},
            {11, "9"},
            {71, "3"},
            {72, "1"},
            {310, Storage.substr(0, 8)},
            {310, Storage.substr(8)},
            {0, "OLEFRAME"},
            {5, "A2"},
            {70, "1"},
            {310, H.substr(0, 200)},
            {310, H.substr(200)},
            {310, Storage},
            // A header too short for the corners keeps the frame's own values.
            {0, "OLEFRAME"},
            {5, "A3"},
            {70, "1"},
            {10, "7"},
            {310, "0102"},
            {310, Storage}});
  // The frames are fetched by handle, which does not depend on their order in model space. The A1
  // of group 5 is 0xA1.
  auto Frame = [&M](uint64_t AHandle) {
    return dynamic_cast<TkvDXFOle2Frame*>(M.L.Doc->GetModelSpaceBlock()->FindEntByHandle(AHandle));
  };
  auto* A = Frame(0xA1);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->GetBinaryData(), "\xD0\xCF\x11\xE0 storage");
  EXPECT_EQ(A->GetPoint(), (TFPoint{1, 0, 0}));
  EXPECT_EQ(A->GetPoint1(), (TFPoint{9, 0, 0}));
  EXPECT_EQ(A->GetOLEObjectType(), 3);
  EXPECT_EQ(A->GetTileModeDescriptor(), 1);
  EXPECT_EQ(A->GetAspect(), 1);
  auto* B = Frame(0xA2);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetBinaryData(), "\xD0\xCF\x11\xE0 storage");
  EXPECT_EQ(B->GetPoint(), (TFPoint{1, 2, 3}));
  EXPECT_EQ(B->GetPoint1(), (TFPoint{4, 5, 6}));
  // The header holds 0 for the tile mode and the getter returns 1.
  EXPECT_EQ(B->GetTileModeDescriptor(), 1);
  EXPECT_EQ(B->GetAspect(), 3);
  auto* C = Frame(0xA3);
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetBinaryData(), "\xD0\xCF\x11\xE0 storage");
  // Two bytes of header do not reach the aspect, so it is 1, as in the first frame, which has no
  // such header.
  EXPECT_EQ(C->GetAspect(), 1);
}

TEST(DXFFrames, ProxyGraphicsBecomeChildrenWithTheirProperties) {
  const TGroups Tables{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},  {2, "LAYER"},  {0, "LAYER"},
                       {2, "0"},       {0, "LAYER"},  {2, "Walls"},  {0, "ENDTAB"}, {0, "TABLE"},
                       {2, "LTYPE"},   {0, "LTYPE"},  {2, "DASHED"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  // A Set command holds for the lines after it until the next one with the same opcode: 16 sets
  // the layer, 18 the line type and 14 the colour. Six Set commands of 12 bytes, two lines of 60
  // and the header of 8 make 200 bytes, or 400 digits. The cut at 40 digits below falls after the
  // first command.
  const std::string G = TProxyBytes()
                            .Set(16, 500) // beyond the layer table
                            .Set(18, 0)
                            .Set(14, 3)
                            .Line(0, 0, 1, 1)
                            .Set(16, 1)
                            .Set(18, 32767) // BYLAYER
                            .Set(14, 0)
                            .Line(1, 1, 2, 0)
                            .Hex();
  TModel M({{0, "ACAD_PROXY_ENTITY"},
            {8, "Walls"},
            {62, "5"},
            {310, G.substr(0, 40)},
            {310, G.substr(40)},
            {0, "ACAD_PROXY_ENTITY"},
            {8, "0"}},
           Tables);
  auto* P = M.At<TkvDXFProxy>(0);
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->GetCount(), 2);
  TkvDXFConverter* Doc = M.L.Doc.get();
  auto* L0 = dynamic_cast<TkvDXFLine*>(P->GetEntity(0));
  auto* L1 = dynamic_cast<TkvDXFLine*>(P->GetEntity(1));
  ASSERT_NE(L0, nullptr);
  ASSERT_NE(L1, nullptr);
  ASSERT_NE(L0->GetLayer(), nullptr);
  // Layer index 500 cannot be resolved, so the line takes the layer of the proxy.
  EXPECT_EQ(L0->GetLayer()->GetName(), "Walls");
  EXPECT_EQ(L0->GetColorCAD().Color, 3u);
  // Line type 0 is the third of the table, the first after BYBLOCK and BYLAYER.
  EXPECT_EQ(L0->GetLineType(), Doc->GetLType(2));
  // The indexes count from 0, so 1 is the second layer of the document.
  EXPECT_EQ(L1->GetLayer(), Doc->GetLayer(1));
  EXPECT_EQ(L1->GetLineType(), Doc->GetLType(1));
  EXPECT_EQ(L1->GetColorCAD().Color, 5u); // the proxy's
  EXPECT_EQ(L1->GetPoint1(), (TFPoint{2, 0, 0}));
  // Without graphics the proxy is kept empty.
  auto* E = M.At<TkvDXFProxy>(1);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetCount(), 0);
}

TEST(DXFFrames, MeshFacesAndBoundedCounts) {
  TGroups Mesh{{0, "MESH"}, {5, "B1"}, {71, "2"}, {72, "0"}, {91, "0"}, {92, "8"}};
  // I % 4 goes round the unit square, (0, 0), (1, 0), (1, 1), (0, 1), and I / 4 is the height, so
  // the eight points are one square at z = 0 and one at z = 1.
  for (int I = 0; I < 8; ++I)
    Mesh.insert(Mesh.end(), {{10, std::to_string(I % 4 == 1 || I % 4 == 2 ? 1 : 0)},
                             {20, std::to_string(I % 4 >= 2 ? 1 : 0)},
                             {30, std::to_string(I / 4)}});
  // Items past the counts are dropped.
  Mesh.insert(Mesh.end(), {{10, "9"}, {20, "9"}, {30, "9"}, {93, "10"}});
  // Each face is a corner count followed by that many vertex indexes. The two faces use up the ten
  // values that 93 announces, and the last four, 4, 0, 1, 2, are past that count.
  for (int V : {4, 0, 1, 2, 3, 4, 4, 5, 6, 7, 4, 0, 1, 2})
    Mesh.push_back({90, std::to_string(V)});
  Mesh.insert(Mesh.end(), {{94, "1"}, {90, "0"}, {90, "1"}});
  // Counts far beyond the data left allocate nothing.
  Mesh.insert(Mesh.end(),
              {{0, "MESH"}, {5, "B2"}, {92, "2000000000"}, {93, "2000000000"}, {90, "3"}});
  TModel M(Mesh);
  auto ById = [&M](uint64_t AHandle) {
    return dynamic_cast<TkvDXFProxy*>(M.L.Doc->GetModelSpaceBlock()->FindEntByHandle(AHandle));
  };
  auto* A = ById(0xB1);
  ASSERT_NE(A, nullptr);
  ASSERT_EQ(A->GetCount(), 2);
  auto* F = dynamic_cast<TkvDXF3dFace*>(A->GetEntity(1));
  ASSERT_NE(F, nullptr);
  // Face 1 has the indexes 4 to 7. Its first corner is vertex 4, and its third, read by GetPoint2,
  // is vertex 6.
  EXPECT_EQ(F->GetPoint(), (TFPoint{0, 0, 1}));
  EXPECT_EQ(F->GetPoint2(), (TFPoint{1, 1, 1}));
  auto* B = ById(0xB2);
  ASSERT_NE(B, nullptr);
  EXPECT_LE(B->GetCount(), 1);
}

// ACIS bodies keep their text lines as stored: a group 3 continues the line before it, unless
// that line is empty or ends with "|".
TEST(DXFFrames, AcisLinesAsStored) {
  // Lines holds the groups as they stand in the file and Want the joined lines. A group 3 that
  // comes before any line has nothing to continue and starts one itself.
  struct TCase {
    const char* What;
    TGroups Lines;
    std::vector<std::string> Want;
  } Cases[] = {
      {"two continuations", {{1, "body $-1"}, {3, " -1 $2"}, {3, " #"}}, {"body $-1 -1 $2 #"}},
      {"leading spaces kept", {{1, "  a"}, {1, "b "}}, {"  a", "b "}},
      {"closed by a bar", {{1, "x |"}, {3, "y"}}, {"x |", "y"}},
      {"after an empty line", {{1, ""}, {3, "z"}}, {"", "z"}},
      {"before any line", {{3, "w"}, {1, "v"}}, {"w", "v"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TGroups G{{0, "3DSOLID"}, {100, "AcDbModelerGeometry"}, {70, "1"}};
    G.insert(G.end(), C.Lines.begin(), C.Lines.end());
    TModel M(G);
    auto* B = M.At<TkvDXF3dSolid>(0);
    ASSERT_NE(B, nullptr);
    // The vectors are compared whole, so blanks and order count. The three pieces of the first
    // case are joined with nothing in between, since the continuations bring their own leading
    // blanks.
    EXPECT_EQ(B->GetProprietaryData(), C.Want);
  }
}

// Every ACIS kind is read into its body class; the pen groups go to the body's pen, whose layer
// and line type are resolved, and the body takes the handle.
TEST(DXFFrames, AcisBodiesAndTheirPen) {
  const TGroups Tables{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},  {2, "LTYPE"},
                       {0, "LTYPE"},   {2, "DASHED"}, {72, "65"},    {0, "ENDTAB"},
                       {0, "TABLE"},   {2, "LAYER"},  {0, "LAYER"},  {2, "Solids"},
                       {62, "7"},      {6, "DASHED"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
  TGroups G;
  const char* Kinds[] = {"REGION", "3DSOLID", "BODY", "PLANESURFACE", "SURFACE"};
  for (int I = 0; I < 5; ++I)
    G.insert(G.end(), {{0, Kinds[I]},
                       {5, std::to_string(40 + I)},
                       {8, "Solids"},
                       {6, "DASHED"},
                       {62, "3"},
                       {370, "25"},
                       {60, I == 4 ? "1" : "0"},
                       {70, "1"},
                       {1, "x"}});
  TModel M(G, Tables);
  ASSERT_EQ(M.Count(), 5);
  // Both surface kinds are read as regions, so their type alone does not tell them from a REGION.
  const TkvCADEntities Types[] = {ceRegion, ce3DSolid, ceBody, ceRegion, ceRegion};
  for (int I = 0; I < 5; ++I) {
    SCOPED_TRACE(Kinds[I]);
    auto* B = dynamic_cast<TkvDXFACISEntity*>(M.L.Doc->GetModelSpaceBlock()->GetEntity(I));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetEntType(), Types[I]);
    EXPECT_EQ(B->GetHandle(), uint64_t(0x40 + I));
    EXPECT_EQ(B->GetPen()->GetHandle(), B->GetHandle());
    EXPECT_EQ(B->GetColorCAD().Color, 3u);
    // Group 370 counts in hundredths, so 25 is a line weight of 0.25.
    EXPECT_DOUBLE_EQ(B->GetPen()->GetLineWeight(), 0.25);
    // Group 60 is 1 for the last body only, and 1 means hidden.
    EXPECT_EQ(B->GetVisibility(), I != 4);
    ASSERT_NE(B->GetLayer(), nullptr);
    EXPECT_EQ(B->GetLayer()->GetName(), "Solids");
    ASSERT_NE(B->GetLineType(), nullptr);
    EXPECT_EQ(B->GetLineType()->GetName(), "DASHED");
  }
}

// The bodies of the corpus files are read with the lines another reader finds, and parse.
TEST(DXFFrames, CorpusAcisBodies) {
  int Bodies = 0;
  for (const auto& File : kvtest::CorpusFiles("dwg", {".dxf"})) {
    SCOPED_TRACE(File.filename().string());
    // Binary mode keeps the line ends as they are in the file, and both readers get the same text.
    std::ifstream F(File, std::ios::binary);
    std::stringstream Text;
    Text << F.rdbuf();
    const auto Want = kvtest::ACISOfDXF(Text.str());
    // A file in which the other reader finds no bodies is not loaded at all.
    if (Want.empty()) continue;
    TDxfLoad L = LoadDxf(Text.str());
    ASSERT_FALSE(L.Failed) << L.Error;
    // Model space is in drawing order: the bodies compare as a set.
    std::vector<std::vector<std::string>> GotLines, WantLines;
    for (TkvDXFEntity* E : *L.Doc->GetModelSpaceBlock())
      if (auto* B = dynamic_cast<TkvDXFACISEntity*>(E)) {
        // The lines are added before the check for empty data, so a body without text still counts
        // in the comparison and needs an empty entry in Want.
        GotLines.push_back(B->GetProprietaryData());
        // Newer files keep the data of their bodies in a section of their own.
        if (B->GetProprietaryData().empty()) continue;
        ASSERT_NE(B->GetBrep(), nullptr);
        EXPECT_GT(B->GetCount(), 0);
        ++Bodies;
      }
    for (const auto& [Name, Lines] : Want)
      WantLines.push_back(Lines);
    std::sort(GotLines.begin(), GotLines.end());
    std::sort(WantLines.begin(), WantLines.end());
    // EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print the text of the bodies.
    EXPECT_TRUE(GotLines == WantLines);
  }
  // Without this lower bound the test would pass even if no body had been parsed.
  EXPECT_GE(Bodies, 10);
}
