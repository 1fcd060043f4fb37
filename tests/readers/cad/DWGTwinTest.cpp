// DWG drawings of R13 to R2013 against their DXF twins: the tables, the layouts, the entities of
// every block and layout, and the entity each single-kind drawing is named after.
#include <gtest/gtest.h>

#include "DWGTestSupport.h"
#include "DWGTwinCompare.h"
#include "RenderFrameSupport.h"
#include "TestSupportInk.h"
#include "readers/cad/dxf/DXFImage.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgtwin_test {

using namespace kvtest;

namespace {

struct TTwins {
  std::unique_ptr<TkvDWGImage> DWG;
  std::unique_ptr<TkvCADdxfImage> DXF;
};

TTwins LoadTwins(const std::string& AName) {
  TTwins T;
  std::string Error;
  T.DWG = LoadDWG(DWGCorpusBytes(AName + ".dwg"), &Error);
  EXPECT_EQ(Error, "") << AName;
  T.DXF = NewCADImage<TkvCADdxfImage>();
  T.DXF->LoadFromFile(CorpusFile("dwg/" + AName + ".dxf").string());
  return T;
}

std::string Joined(const std::vector<std::string>& A) {
  std::string S;
  for (const std::string& L : A)
    S += L + "\n";
  return S;
}

// Where a DWG and its twin differ for a reason outside the DWG reader. The peer's dump of each
// DWG shows what it holds:
// - The dimension styles that the twin lists without values: the DXF reader gives them its own
//   defaults (DIMGAP 0.0625, DIMLWD and DIMLWE -1), the DWG holds 0.09 and -2.
// - Entities of classes neither reader knows (an arc-length dimension 399, a multileader 640, a
//   light 75E): the DWG gives proxies with their graphics, the DXF reader drops them (R2000 and
//   later twins) or reads the insert of their graphics (R13/R14 twins).
// - example_2013 keeps its ACIS bodies in the data store: the DWG's bodies have their edges (as
//   example_2010's), the DXF reader drops the twin's ACDSDATA section and leaves them empty.
// - R13/R14 twins keep the layouts as proxy objects: the DXF reader makes one paper layout
//   "Layout1" of the header's paper block without paper, where the DWG's layouts name that block
//   "Layout2" and give "Layout1" the second paper block (viewport 84).
const std::map<std::string, std::set<std::string>>& KnownTwinDifferences() {
  static const std::map<std::string, std::set<std::string>> K = [] {
    auto Defaults = [](const std::string& AStyle) {
      return std::set<std::string>{
          "dimension style " + AStyle + " DIMGAP: dwg 0.090000, dxf 0.062500",
          "dimension style " + AStyle + " DIMLWD: dwg -2.000000, dxf -1.000000",
          "dimension style " + AStyle + " DIMLWE: dwg -2.000000, dxf -1.000000"};
    };
    const std::set<std::string> Proxies = {"layout MODEL entity 399 (PROXY) only in the DWG",
                                           "layout MODEL entity 640 (PROXY) only in the DWG",
                                           "layout MODEL entity 75E (PROXY) only in the DWG"};
    const std::set<std::string> R14 = {
        "layout LAYOUT1 paper: dwg Letter_(8.50_x_11.00_Inches), dxf ",
        "layout LAYOUT1 paper size: dwg 215.899994,279.399994, dxf 0.000000,0.000000",
        "layout MODEL paper: dwg ANSI_A_(8.50_x_11.00_Inches), dxf ",
        "layout MODEL paper size: dwg 215.899994,279.399994, dxf 0.000000,0.000000",
        "layout LAYOUT1 entity 84 (VIEWPORT) only in the DWG",
        "layout LAYOUT1 entity 88 (VIEWPORT) only in the DXF",
        "layout LAYOUT2 only in the DWG",
        "layout MODEL entity 399 kind: dwg PROXY, dxf INSERT",
        "layout MODEL entity 75E (PROXY) only in the DWG"};
    std::map<std::string, std::set<std::string>> M;
    for (const char* N : {"2007_Line", "2007_Arc", "2007_Text"})
      M[N] = Defaults("ANNOTATIVE");
    M["sample_2000"] = Defaults("STANDARD");
    for (const char* N :
         {"example_2000", "example_2004", "example_2007", "example_2010", "example_2013"})
      M[N] = Proxies;
    for (const char* Body : {"176 children: dwg 5", "2E1 children: dwg 28", "37D children: dwg 5"})
      M["example_2013"].insert(std::string("layout MODEL entity ") + Body + ", dxf 0");
    for (const char* N : {"example_r13", "example_r14"})
      M[N] = R14;
    return M;
  }();
  return K;
}

} // namespace

TEST(DWGTwins, TablesLayoutsAndEntitiesAgreeWithTheDXF) {
  const std::set<std::string> Kinds = TwinAllKinds();
  for (const auto& [Name, Known] : KnownTwinDifferences()) {
    SCOPED_TRACE(Name);
    TTwins T = LoadTwins(Name);
    const auto D =
        TTwinComparer().Compare(*T.DWG->GetConverter(), *T.DXF->GetConverter(), {true, Kinds});
    std::vector<std::string> Unexpected;
    for (const std::string& L : D)
      if (!Known.count(L)) Unexpected.push_back(L);
    EXPECT_EQ(Joined(Unexpected), "");
  }
}

TEST(DWGTwins, SingleKindDrawingsHoldTheirEntity) {
  const std::pair<const char*, const char*> Rows[] = {
      {"2000_Arc", "ARC"},       {"2000_Ellipse", "ELLIPSE"}, {"2000_Line", "LINE"},
      {"2000_Point", "POINT"},   {"2000_Spline", "SPLINE"},   {"2000_Text", "MTEXT"},
      {"2000_circle", "CIRCLE"}, {"2004_Line", "LINE"},       {"2004_Text", "MTEXT"},
      {"2010_Line", "LINE"},     {"2010_Text", "MTEXT"},      {"2013_Line", "LINE"},
      {"2013_Text", "MTEXT"}};
  for (const auto& [Name, Kind] : Rows) {
    SCOPED_TRACE(Name);
    std::string Error;
    auto P = LoadDWG(DWGCorpusBytes(std::string(Name) + ".dwg"), &Error);
    EXPECT_EQ(Error, "");
    TkvDXFEntity* M = P->GetConverter()->GetModelLayout()->GetPaperSpaceBlock();
    ASSERT_NE(M, nullptr);
    std::string Kinds;
    for (int32_t I = 0; I < M->GetCount(); ++I)
      Kinds += TkvDXFEntity::EntNameOfClass(M->GetEntity(I)->GetClass().GetClassName()) + " ";
    EXPECT_EQ(Kinds, std::string(Kind) + " ");
  }
}

// Drawn in the frames of the twins' reference pictures: what the DWG draws lies on the twin's
// ink; where the twin holds only kinds read here, the DWG draws all of it.
TEST(DWGTwins, DrawWhatTheirTwinsDraw) {
  struct TRow {
    const char* Name;
    double MinRecall;
  };
  // example_2000 is mostly inserts, polylines and hatches.
  const TRow Rows[] = {{"2007_Line", 0.99},
                       {"2007_Arc", 0.99},
                       {"2007_Text", 0.99},
                       {"sample_2000", 0.6},
                       {"example_2000", 0.0}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const auto J = CorpusFile(std::string("ref/dxf/") + R.Name + ".json");
    TFrame F;
    ASSERT_TRUE(ReadFrame(J, F));
    auto A = DrawInFrame<TkvDWGImage>(CorpusFile(std::string("dwg/") + R.Name + ".dwg"), F);
    auto B = DrawInFrame<TkvCADdxfImage>(CorpusFile(std::string("dwg/") + R.Name + ".dxf"), F);
    const TInkScore M = InkIoU(*A, *B, 1);
    EXPECT_GE(M.Precision, 0.99);
    EXPECT_GE(M.Recall, R.MinRecall);
  }
}

} // namespace dwgtwin_test
