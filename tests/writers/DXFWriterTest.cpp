// The DXF writer's output machinery: the first lines, group lines and their numbers and text,
// the version switches, handles and the handle seed, and a target that stops taking bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "TestSupport.h"
#include "WritersTestSupport.h"
#include "foundation/kvDXFGroups.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/Circle.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Text.h"
#include "platform/Numbers.h"
#include "platform/Streams.h"
#include "writers/CADtoDXF.h"
#include "writers/kvBufferedStream.h"

namespace {

using kvtest::TGroups;

// Ownership of the entity moves into the model space block; the raw pointer stays usable as long
// as the block holds it. Loads runs after the insertion, on the entity already in its place.
template <class T> T* AddLoaded(TkvCADImage& P, TkvEntityPtr<T> E) {
  T* Raw = AddChild(P.GetConverter()->GetModelSpaceBlock(), std::move(E));
  P.GetConverter()->Loads(Raw);
  return Raw;
}

// A drawing of a line, a circle of radius 0.1 and a text, on a layer of their own.
std::unique_ptr<TkvCADImage> SmallDrawing() {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  // The circle and the text are given no layer here; the line is put on Walls so that the version
  // test can look for that name in its group 8.
  TkvDXFLayer* Layer = Doc->LayerByName("Walls");
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({0, 0, 0});
  // The end point is picked for its text: 1/3 has no finite decimal form and 1e20 needs an
  // exponent. NumbersAndTextInEveryLocale expects them as 0.333333333333333 and 1E20.
  L->SetPoint1({1.0 / 3, 1e20, 0});
  L->SetLayer(Layer);
  // The handle is given through L before the move on the next line, which leaves L empty.
  Doc->AssignHandle(L.get());
  AddLoaded(*P, std::move(L));
  auto C = MakeEntity<TkvDXFCircle>();
  C->SetPoint({5, 5, 0});
  C->SetRadius(0.1);
  Doc->AssignHandle(C.get());
  AddLoaded(*P, std::move(C));
  auto T = MakeEntity<TkvDXFText>();
  T->SetText("Hello");
  T->SetHeight(2.5);
  Doc->AssignHandle(T.get());
  AddLoaded(*P, std::move(T));
  return P;
}

// A section shows as a group 0 SECTION with its name in the group right after. The bound I + 1 <
// size keeps G[I + 1] in range and also holds for an empty list, where size - 1 would wrap round.
bool HasSection(const TGroups& G, const std::string& AName) {
  for (size_t I = 0; I + 1 < G.size(); ++I)
    if (G[I].Code == 0 && G[I].Value == "SECTION" && G[I + 1].Value == AName) return true;
  return false;
}

// Accepts bytes until the limit, then takes fewer than asked.
class TFullDisk : public TMemoryStream {
public:
  // ALimit is the total size the stream may reach, not a limit for one write.
  explicit TFullDisk(int64_t ALimit) : FLimit(ALimit) {}
  // A short write is reported by the returned count alone, with no exception, so the caller has to
  // compare it with Count. With a limit of 10 and an empty stream, a write of 16 stores 10 bytes;
  // the next one stores 0, since max keeps the room from going negative.
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t N = std::min(Count, std::max<int64_t>(0, FLimit - GetSize()));
    return TMemoryStream::Write(Buffer, N);
  }

private:
  int64_t FLimit;
};

} // namespace

TEST(DXFWriter, TheFileBeginsWithItsCommentsAndTheHeader) {
  auto P = SmallDrawing();
  const std::string Text = kvtest::SaveDXF(P.get());
  // rfind with position 0 can match only at the start of the text, so this is a "begins with" test
  // that doesn't search the whole file.
  EXPECT_EQ(Text.rfind("999\r\nCreated by Brenmoor Ltd.", 0), 0u);
  const TGroups G = kvtest::ParseGroups(Text);
  ASSERT_GT(G.size(), 7u);
  EXPECT_EQ(G[1].Code, 999);
  // Two comment groups take indices 0 and 1, so the header is compared from index 2 to 6. The size
  // check above keeps that range, and the index used for it, inside the list.
  const TGroups Head{
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}};
  EXPECT_TRUE(std::equal(Head.begin(), Head.end(), G.begin() + 2));
  EXPECT_EQ(G.back(), (kvtest::TGroup{0, "EOF"}));
  // Without the file information the header comes first.
  auto W = NewExport<TkvCADtoDXF>(P.get());
  W->SetOutFileInfo(false);
  TMemoryStream S;
  W->SaveToStream(S);
  // 25 bytes are the two groups without the last line end: 5 for the padded code 0 line, 9 for
  // SECTION, 5 for the code 2 line and 6 for HEADER. Group codes are right-aligned to three
  // places.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.GetMemory()), 25),
            "  0\r\nSECTION\r\n  2\r\nHEADER");
}

TEST(DXFWriter, WhatEachVersionWrites) {
  auto P = SmallDrawing();
  // Each flag says whether that version's file must hold the item; false is checked just as
  // strictly as true, because the tests below compare with EXPECT_EQ.
  struct TRow {
    TkvDWGVersion Version;
    const char* Code;
    bool Classes, Handles, Subclasses, Objects, Records, InstanceCounts, AttrApp;
  };
  const TRow Rows[] = {
      // R12 has no objects section: readers of its version refuse one.
      {acR12, "AC1009", false, false, false, false, false, false, true},
      {acR14, "AC1014", true, true, true, true, true, false, true},
      {acR2000, "AC1015", true, true, true, true, true, false, true},
      {acR2004, "AC1018", true, true, true, true, true, true, true},
      {acR2007, "AC1021", true, true, true, true, true, true, false},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Code);
    const TGroups G = kvtest::ParseGroups(kvtest::SaveDXF(P.get(), R.Version));
    // Index 5 is the value of $ACADVER: two comments, SECTION, HEADER and the variable's name come
    // before it.
    EXPECT_EQ(G[5], (kvtest::TGroup{1, R.Code}));
    EXPECT_EQ(HasSection(G, "CLASSES"), R.Classes);
    EXPECT_EQ(HasSection(G, "OBJECTS"), R.Objects);
    const TGroups Line = kvtest::FindRecord(G, "ENTITIES", "LINE");
    ASSERT_FALSE(Line.empty());
    EXPECT_EQ(!kvtest::Values(Line, 5).empty(), R.Handles);
    EXPECT_EQ(kvtest::Has(Line, 100, "AcDbLine"), R.Subclasses);
    EXPECT_EQ(kvtest::Has(Line, 8, "Walls"), true);
    const TGroups Layer = kvtest::FindRecord(G, "TABLES", "LAYER", 1);
    EXPECT_EQ(!kvtest::Values(Layer, 5).empty(), R.Handles);
    EXPECT_EQ(!kvtest::FindRecord(G, "TABLES", "BLOCK_RECORD").empty(), R.Records);
    EXPECT_EQ(!kvtest::FindRecord(G, "TABLES", "DIMSTYLE").empty(), R.Records);
    bool HandSeed = false;
    for (const auto& Group : G)
      HandSeed = HandSeed || (Group.Code == 9 && Group.Value == "$HANDSEED");
    // The seed has no column of its own: it is expected in exactly the versions that write a
    // CLASSES section, so R12 has neither.
    EXPECT_EQ(HandSeed, R.Classes);
    // Group 91 is looked up only where there is a class record to hold it; of the versions with
    // classes, R2004 and R2007 are the ones expected to write it.
    if (R.Classes) {
      EXPECT_EQ(!kvtest::Values(kvtest::FindRecord(G, "CLASSES", "CLASS"), 91).empty(),
                R.InstanceCounts);
    }
    bool AttrApp = false;
    for (const TGroups& A : kvtest::Records(G, "TABLES"))
      AttrApp = AttrApp || (A[0].Value == "APPID" && kvtest::Has(A, 2, "AcDbAttr"));
    EXPECT_EQ(AttrApp, R.AttrApp);
  }
}

TEST(DXFWriter, TheHandleSeedPassesEveryHandleAndHandlesAreUnique) {
  auto P = SmallDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  // Two entities of one handle (a reader keeps a file's duplicates).
  TkvDXFEntity* First = Doc->GetModelSpaceBlock()->GetEntity(0);
  // The save has to give one of the two a different handle in the file, or the insert into Seen
  // below fails.
  Doc->GetModelSpaceBlock()->GetEntity(1)->SetHandle(First->GetHandle());
  const std::string Text = kvtest::SaveDXF(P.get());
  const TGroups G = kvtest::ParseGroups(Text);
  std::string Seed;
  for (size_t I = 0; I + 1 < G.size(); ++I)
    if (G[I].Code == 9 && G[I].Value == "$HANDSEED") Seed = G[I + 1].Value;
  ASSERT_EQ(Seed.size(), 16u);
  EXPECT_EQ(Seed.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  const uint64_t SeedValue = std::stoull(Seed, nullptr, 16);
  std::set<uint64_t> Seen;
  // (The seed itself is a group 5 of the header.)
  const auto Tables = std::find(G.begin(), G.end(), kvtest::TGroup{2, "CLASSES"});
  // Dimension style records keep their handle in group 105 instead of 5, so both codes are
  // collected. If CLASSES were not found, the range would be empty and the count check at the end
  // would fail.
  for (const auto& Group : std::vector<kvtest::TGroup>(Tables, G.end()))
    if (Group.Code == 5 || Group.Code == 105) {
      const uint64_t H = std::stoull(Group.Value, nullptr, 16);
      EXPECT_TRUE(Seen.insert(H).second) << "handle " << Group.Value << " written twice";
      // The seed is the next handle free for use, so it must be strictly greater than each one
      // written, not equal to the greatest.
      EXPECT_LT(H, SeedValue);
    }
  EXPECT_GT(Seen.size(), 20u);
}

TEST(DXFWriter, NumbersAndTextInEveryLocale) {
  auto P = SmallDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  Doc->SetCodePage(1252);
  // Greek capital lambda is not in code page 1252, e acute is.
  Doc->LayerByName("\xCE\x9B\xC3\xA9");
  std::string Text;
  {
    // The scope makes the comma the decimal separator during the save. The file must still have
    // "0.1", not "0,1", and the check after the save shows that the writer leaves the caller's
    // separator as it was.
    TDecimalSeparatorScope Comma(',');
    Text = kvtest::SaveDXF(P.get());
    EXPECT_EQ(GetFormatDecimalSeparator(), ',');
  }
  const TGroups G = kvtest::ParseGroups(Text);
  const TGroups Circle = kvtest::FindRecord(G, "ENTITIES", "CIRCLE");
  EXPECT_EQ(kvtest::Values(Circle, 40), std::vector<std::string>{"0.1"});
  const TGroups Line = kvtest::FindRecord(G, "ENTITIES", "LINE");
  EXPECT_EQ(kvtest::Values(Line, 11), std::vector<std::string>{"0.333333333333333"});
  EXPECT_EQ(kvtest::Values(Line, 21), std::vector<std::string>{"1E20"});
  EXPECT_TRUE(kvtest::Has(G, 3, "ANSI_1252"));
  // The default save is R2000, with text in the drawing's code page: e acute becomes the single
  // byte E9, while lambda, which the page lacks, becomes the escape \U+039B. R2007 writes the same
  // name as UTF-8, CE 9B C3 A9.
  EXPECT_NE(Text.find("\r\n\\U+039B\xE9\r\n"), std::string::npos);
  const std::string Utf8 = kvtest::SaveDXF(P.get(), acR2007);
  EXPECT_NE(Utf8.find("\r\n\xCE\x9B\xC3\xA9\r\n"), std::string::npos);
  // Both read back as the layer's name.
  for (const std::string* T : {static_cast<const std::string*>(&Text), &Utf8})
    EXPECT_NE(kvtest::ReadDrawing(*T)->GetConverter()->GetSection(csLayers)->FindEntByName(
                  "\xCE\x9B\xC3\xA9"),
              nullptr);
}

TEST(DXFWriter, AShortWriteIsAnError) {
  auto P = SmallDrawing();
  // Kept to show that a save broken off by an exception also puts the document's handle counter
  // back.
  const uint64_t Handles = P->GetConverter()->GetMaxHandle();
  auto W = NewExport<TkvCADtoDXF>(P.get());
  TFullDisk Disk(1000);
  EXPECT_THROW(W->SaveToStream(Disk), EWriteError);
  EXPECT_EQ(P->GetConverter()->GetMaxHandle(), Handles);
  // The buffered stream on its own: writes gather, a short flush raises.
  TFullDisk Small(10);
  // A requested size of 0 gives a buffer of 4096 bytes, and 5000 is raised to 8192.
  TBufferedStream B(Small, 0);
  EXPECT_EQ(B.GetBufSize(), 4096);
  // All 16 bytes count as written although the target has room for 10, because they only reach the
  // buffer. The shortage shows at Flush, when the target takes 10 of 16.
  EXPECT_EQ(B.Write("0123456789ABCDEF", 16), 16);
  EXPECT_EQ(Small.GetSize(), 0);
  EXPECT_THROW(B.Flush(), EWriteError);
  EXPECT_EQ(TBufferedStream(Small, 5000).GetBufSize(), 8192);
}

namespace {

// Light-weight polylines as a file holds them: per vertex x, y, start and end width, bulge.
struct TLWVertex {
  double X, Y, StartWidth, EndWidth, Bulge;
};
// Flags holds the closed bit, 1, and a GlobalWidth of 0 means that the drawing text has no group
// 43.
struct TLWRow {
  const char* What;
  int Flags;
  double GlobalWidth;
  std::vector<TLWVertex> Vertices;
};
// A bulge is the tangent of a quarter of the arc's angle, its sign giving the direction: 1 is a
// half circle, and -0.4142135623731 is tan(22.5°) turned the other way, a quarter circle. The
// numbers have at most 15 significant digits, so they survive the trip through text exactly.
const TLWRow LWRows[] = {
    {"open, no bulge, no width",
     0,
     0,
     {{0, 0, 0, 0, 0}, {12.345678901234, -1e-7, 0, 0, 0}, {3, 4, 0, 0, 0}}},
    {"closed with bulges both ways",
     1,
     0,
     {{0, 0, 0, 0, 1}, {2, 0, 0, 0, -0.4142135623731}, {2, 2, 0, 0, 0}}},
    {"widths on some vertices, global width",
     0,
     0.25,
     {{0, 0, 0.5, 0, 0}, {1, 0, 0, 0.75, 0.5}, {1, 1, 0, 0, 0}, {0, 1, 1, 1, 0}}},
    {"one vertex", 0, 0, {{7, 8, 0, 0, 0}}},
};

// Zero widths and bulges are left out, so the reader has to supply them. The vertex {0, 0, 0.5, 0,
// 0} gives groups 10, 20 and 40 only. Groups 40 to 42 belong to the vertex whose 10 and 20 came
// last, which fixes the order here.
std::string LWDrawingText() {
  std::string S;
  TDXFGroupEmitter<TDXFStringLines> G(TDXFStringLines{&S});
  G.Str(0, "SECTION");
  G.Str(2, "ENTITIES");
  for (const TLWRow& R : LWRows) {
    G.Str(0, "LWPOLYLINE");
    G.Int(90, int64_t(R.Vertices.size()));
    G.Int(70, R.Flags);
    if (R.GlobalWidth != 0) G.Real(43, R.GlobalWidth);
    for (const TLWVertex& V : R.Vertices) {
      G.Real(10, V.X);
      G.Real(20, V.Y);
      if (V.StartWidth != 0) G.Real(40, V.StartWidth);
      if (V.EndWidth != 0) G.Real(41, V.EndWidth);
      if (V.Bulge != 0) G.Real(42, V.Bulge);
    }
  }
  G.Str(0, "ENDSEC");
  G.Str(0, "EOF");
  return S;
}

// The pointers belong to the drawing, so P must outlive the list. They come in the block's order,
// which lets the test match them with LWRows by index.
std::vector<TkvDXFPolyline*> LWPolylines(TkvCADImage& P) {
  std::vector<TkvDXFPolyline*> L;
  for (TkvDXFEntity* E : *P.GetConverter()->GetModelSpaceBlock())
    if (auto* Poly = dynamic_cast<TkvDXFLWPolyline*>(E)) L.push_back(Poly);
  return L;
}

} // namespace

// The writer takes the vertices of a light-weight polyline from where the reader keeps them,
// without making vertex objects; the file reads back, by our reader and by python3-ezdxf, with
// the vertices, widths and bulges read, and says the same as when the vertices are objects.
TEST(DXFWriter, LightWeightPolylinesKeepTheirVerticesAsRead) {
  const auto P = kvtest::ReadDrawing(LWDrawingText());
  const std::vector<TkvDXFPolyline*> Read = LWPolylines(*P);
  ASSERT_EQ(Read.size(), std::size(LWRows));
  // Checked before the save as well, since otherwise the same check after it couldn't tell who had
  // made the vertex objects.
  for (TkvDXFPolyline* Poly : Read)
    ASSERT_TRUE(Poly->HasPackedVertices());
  const std::string Text = kvtest::SaveDXF(P.get());
  for (TkvDXFPolyline* Poly : Read)
    EXPECT_TRUE(Poly->HasPackedVertices()) << "the save made vertex objects";

  // Our reader.
  const auto Back = kvtest::ReadDrawing(Text);
  const std::vector<TkvDXFPolyline*> Again = LWPolylines(*Back);
  ASSERT_EQ(Again.size(), std::size(LWRows));
  for (size_t K = 0; K < Again.size(); ++K) {
    const TLWRow& R = LWRows[K];
    SCOPED_TRACE(R.What);
    const TkvDXFPolyline* Poly = Again[K];
    EXPECT_EQ(Poly->GetFlags() & 1, R.Flags);
    EXPECT_EQ(Poly->GetGlobalWidth(), R.GlobalWidth);
    ASSERT_EQ(Poly->VertexCount(), int32_t(R.Vertices.size()));
    for (int32_t I = 0; I < Poly->VertexCount(); ++I) {
      const TLWVertex& V = R.Vertices[size_t(I)];
      EXPECT_EQ(Poly->VertexPoint(I), (TFPoint{V.X, V.Y, 0})) << I;
      EXPECT_EQ(Poly->VertexStartWidth(I), V.StartWidth) << I;
      EXPECT_EQ(Poly->VertexEndWidth(I), V.EndWidth) << I;
      EXPECT_EQ(Poly->VertexBulge(I), V.Bulge) << I;
    }
  }

  // The same file when the vertices were made objects first.
  const auto Unpacked = kvtest::ReadDrawing(LWDrawingText());
  // GetVertex is called for its effect: asking for one vertex object turns the packed vertices
  // into objects.
  for (TkvDXFPolyline* Poly : LWPolylines(*Unpacked))
    ASSERT_NE(Poly->GetVertex(0), nullptr);
  const std::vector<kvtest::TGroups> Written =
      kvtest::Records(kvtest::ParseGroups(Text), "ENTITIES");
  EXPECT_EQ(kvtest::Records(kvtest::ParseGroups(kvtest::SaveDXF(Unpacked.get())), "ENTITIES"),
            Written);

  // The peer: one line per polyline, "flags width: x y start end bulge; ..." as it reads them.
  const std::filesystem::path Out =
      std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_lwpolylines.dxf";
  std::filesystem::create_directories(Out.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Python opens it. Binary mode keeps the line ends as the writer made them.
  std::ofstream(Out, std::ios::binary) << Text;
  // The first line printed is the auditor's error count. The values go out through repr, whose
  // digits read back to the same double, so the comparisons below can be exact.
  const std::string Command =
      "/usr/bin/python3 -c \"import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "print(len(doc.audit().errors))\n"
      "for e in doc.modelspace().query('LWPOLYLINE'):\n"
      "  print(e.dxf.flags & 1, repr(e.dxf.const_width), '; '.join(' '.join(repr(v) for v in p)"
      " for p in e.get_points('xyseb')))\n\" '" +
      Out.string() + "'";
  const kvtest::TCommandOutput Report = kvtest::RunCommand(Command);
  ASSERT_EQ(Report.Status, 0) << "python3-ezdxf did not run";
  std::istringstream Lines(Report.Text);
  std::string Line;
  ASSERT_TRUE(std::getline(Lines, Line));
  EXPECT_EQ(Line, "0") << "the auditor's errors";
  for (const TLWRow& R : LWRows) {
    SCOPED_TRACE(R.What);
    ASSERT_TRUE(std::getline(Lines, Line));
    std::istringstream Fields(Line);
    int Flags = -1;
    double Width = -1;
    Fields >> Flags >> Width;
    EXPECT_EQ(Flags, R.Flags);
    EXPECT_EQ(Width, R.GlobalWidth);
    for (const TLWVertex& V : R.Vertices) {
      TLWVertex Peer{};
      std::string Separator;
      // The order follows the 'xyseb' format asked of get_points. Reading the bulge stops at the
      // semicolon, which is left for Separator.
      Fields >> Peer.X >> Peer.Y >> Peer.StartWidth >> Peer.EndWidth >> Peer.Bulge;
      ASSERT_TRUE(Fields) << Line;
      EXPECT_EQ(Peer.X, V.X);
      EXPECT_EQ(Peer.Y, V.Y);
      EXPECT_EQ(Peer.StartWidth, V.StartWidth);
      EXPECT_EQ(Peer.EndWidth, V.EndWidth);
      EXPECT_EQ(Peer.Bulge, V.Bulge);
      // After the last vertex there is no semicolon and this read fails, which does no harm: the
      // loop ends and Fields is made anew for the next polyline.
      Fields >> Separator;
    }
  }
}
