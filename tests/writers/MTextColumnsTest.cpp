// Texts in linked columns as files before R2018 keep them (tests/data/writers/
// make_mtext_columns.py), written as DXF and DWG: each text keeps the parts of its column data it
// was read with, and names its further columns by the handles they are written with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "TestSupport.h"
#include "WritersTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "platform/Clock.h"
#include "readers/cad/dwg/DWGImage.h"

namespace {

namespace fs = std::filesystem;

const char* const ColumnFixtures[] = {"mtext_columns_linked.dxf", "mtext_columns_framed.dxf",
                                      "mtext_columns_r2018.dxf"};

fs::path ColumnFixture(const char* AName) {
  return fs::path(KV_TEST_DATA_DIR) / "writers" / AName;
}

// The column data of the model space's texts in their order, with the further columns and the
// frames they name by their place in the model space (-1: not in the drawing).
std::vector<std::string> ColumnsOf(TkvCADImage& P) {
  TkvDXFBlock* B = P.GetConverter()->GetModelSpaceBlock();
  std::unordered_map<uint64_t, int> Place;
  for (int32_t I = 0; I < B->GetCount(); ++I)
    Place.emplace(B->GetEntity(I)->GetHandle(), I);
  auto Named = [&Place](uint64_t AHandle) {
    const auto It = Place.find(AHandle);
    return " " + std::to_string(It == Place.end() ? -1 : It->second);
  };
  std::vector<std::string> R;
  for (int32_t I = 0; I < B->GetCount(); ++I) {
    auto* M = dynamic_cast<TkvDXFMText*>(B->GetEntity(I));
    if (!M) continue;
    const TkvMTextColumns* C = M->GetColumns();
    if (!C) {
      R.push_back("none");
      continue;
    }
    char Buf[160];
    std::snprintf(Buf, sizeof Buf,
                  "parts %d type %d count %d width %g gutter %g height %g of %d:", C->Parts,
                  C->Type, C->Count, C->Width, C->Gutter, C->DefinedHeight, C->LinkedCount);
    std::string S = Buf;
    for (const uint64_t H : C->Linked)
      S += Named(H);
    if (!C->Borders.empty()) S += " frames:";
    for (const TkvMTextBorderGroup& G : C->Borders)
      S += G.Code == 1005 ? Named(uint64_t(G.Int)) : " (" + std::to_string(G.Code) + ")";
    R.push_back(S);
  }
  return R;
}

std::unique_ptr<TkvCADImage> WrittenAndRead(TkvCADImage& P, bool ADwg) {
  if (ADwg) return kvtest::DWGWrittenAndRead(&P);
  return kvtest::ReadDrawing(kvtest::SaveDXF(&P));
}

} // namespace

// The first column keeps its info, its further columns, its defined height and the frames it
// names; the further columns keep only their defined height (no info of their own, which readers
// take for columns of a text of its own); the same texts and frames are named after the writers'
// handles. A text of a newer file gets the info and the defined height, with the count of the
// columns its text fills where the file left the count to the text.
TEST(MTextColumns, WrittenAsReadByBothWriters) {
  struct TCase {
    std::vector<std::string> Read, Written;
  };
  const std::vector<std::string> Linked = {
      "parts 7 type 1 count 3 width 40 gutter 5 height 30 of 3: 1 2",
      "parts 4 type 1 count 1 width 40 gutter 5 height 30 of 0:",
      "parts 4 type 1 count 1 width 40 gutter 5 height 30 of 0:"};
  const std::vector<std::string> Framed = {
      "parts 15 type 1 count 2 width 40 gutter 5 height 30 of 2: 1 frames: 2 3",
      "parts 4 type 1 count 1 width 40 gutter 5 height 30 of 0:"};
  const TCase Cases[] = {{Linked, Linked},
                         {Framed, Framed},
                         {{"parts 0 type 2 count 0 width 40 gutter 5 height 30 of 0:"},
                          {"parts 5 type 2 count 3 width 40 gutter 5 height 30 of 0:"}}};
  static_assert(std::size(Cases) == std::size(ColumnFixtures));
  for (size_t F = 0; F < std::size(ColumnFixtures); ++F) {
    SCOPED_TRACE(ColumnFixtures[F]);
    auto P = kvtest::OpenDrawing(ColumnFixture(ColumnFixtures[F]));
    ASSERT_EQ(ColumnsOf(*P), Cases[F].Read);
    for (const bool Dwg : {false, true}) {
      SCOPED_TRACE(Dwg ? "DWG" : "DXF");
      EXPECT_EQ(ColumnsOf(*WrittenAndRead(*P, Dwg)), Cases[F].Written);
    }
  }
}

// A further column that shares its handle with an object written before it goes out under a
// new handle: the first column names that one.
TEST(MTextColumns, DWGNamesAFurtherColumnByItsNewHandle) {
  auto P = kvtest::OpenDrawing(ColumnFixture("mtext_columns_linked.dxf"));
  TkvDXFBlock* B = P->GetConverter()->GetModelSpaceBlock();
  ASSERT_EQ(B->GetCount(), 3);
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({10, 10, 0});
  L->SetHandle(B->GetEntity(2)->GetHandle());
  B->InsertEntity(0, std::move(L));
  P->GetConverter()->Loads(B->GetEntity(0));
  // The texts now follow the line.
  const std::vector<std::string> Back = ColumnsOf(*kvtest::DWGWrittenAndRead(P.get()));
  ASSERT_EQ(Back.size(), 3u);
  EXPECT_EQ(Back[0], "parts 7 type 1 count 3 width 40 gutter 5 height 30 of 3: 2 3");
}

// ezdxf's drawing add-on draws the written DXF, and the peer's DXF of the written DWG, as it
// draws the source; the peer DWG tools read the written DWG without an error.
TEST(MTextColumns, PeersDrawTheWrittenFilesLikeTheSource) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "mtext_columns";
  fs::remove_all(Out);
  fs::create_directories(Out / "peer");
  const std::string Frame = (Out / "frame.json").string();
  std::ofstream(Frame) << R"({"box": [-5, -5, 135, 35], "width": 560, "height": 160})";
  std::vector<std::string> Dwgs;
  for (const char* Name : ColumnFixtures) {
    auto P = kvtest::OpenDrawing(ColumnFixture(Name));
    const std::string Stem = fs::path(Name).stem().string();
    kvtest::WriteFileBytes(Out / (Stem + ".dxf"), kvtest::SaveDXF(P.get()));
    TWallClockScope Clock([] { return 46082.5; });
    const std::vector<uint8_t> Dwg = kvtest::DWGBytes(P.get());
    kvtest::WriteFileBytes(Out / (Stem + "_dwg.dwg"), std::string(Dwg.begin(), Dwg.end()));
    Dwgs.push_back((Out / (Stem + "_dwg.dwg")).string());
  }
  {
    kvtest::TEnvironmentScope Keep("KV_PEER_DXF_DIR", (Out / "peer").c_str());
    const std::vector<std::string> Lines =
        kvtest::RunPeerInParallel(KV_TEST_DATA_DIR "/../writers/dwg_peer_check.py", Dwgs,
                                  kvtest::CorpusRoot().parent_path().string() + "/tools/peers");
    EXPECT_EQ(Lines.size(), Dwgs.size());
    for (const std::string& Line : Lines) {
      EXPECT_EQ(kvtest::JsonField(Line, "errors"), "[]") << Line;
      EXPECT_EQ(kvtest::JsonField(Line, "dangling"), "[]") << Line;
      EXPECT_EQ(kvtest::JsonField(Line, "rc"), "0") << Line;
    }
  }
  // The source, our DXF and the peer's DXF of our DWG, each drawn in the frame.
  const char* const Kinds[] = {"source", "dxf", "dwg"};
  std::vector<std::string> Args;
  for (const char* Name : ColumnFixtures) {
    const std::string Stem = fs::path(Name).stem().string();
    const fs::path Drawn[] = {ColumnFixture(Name), Out / (Stem + ".dxf"),
                              Out / "peer" / (Stem + "_dwg.dxf")};
    for (size_t K = 0; K < std::size(Kinds); ++K)
      for (const std::string& A :
           {Frame, (Out / (Stem + "_" + Kinds[K] + ".png")).string(), Drawn[K].string()})
        Args.push_back(A);
  }
  for (const std::string& Line :
       kvtest::RunPeerInParallel(KV_TEST_DATA_DIR "/../writers/dxf_peer_draw.py", Args, "", 3))
    EXPECT_EQ(kvtest::JsonField(Line, "error"), "null") << Line;
  for (const char* Name : ColumnFixtures) {
    const std::string Stem = fs::path(Name).stem().string();
    SCOPED_TRACE(Stem);
    const std::string Source = (Out / (Stem + "_source.png")).string();
    for (const char* Kind : {"dxf", "dwg"}) {
      const double IoU =
          kvtest::InkIoUOfFiles((Out / (Stem + "_" + Kind + ".png")).string(), Source);
      std::printf("ezdxf draws %s written as %s at IoU %.3f\n", Stem.c_str(), Kind, IoU);
      EXPECT_GE(IoU, 0.9) << Kind;
    }
  }
}
