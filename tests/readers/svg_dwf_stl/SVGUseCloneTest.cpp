// Uses of groups that use groups: each level cloned once, the clones of a file bounded by its
// size, and a stopped load cloning nothing more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/SVGReader.h"
#include "readers/svg_dwf_stl/SVGShapes.h"

namespace {

std::unique_ptr<TkvSVGImage> LoadText(const std::string& AText, std::string& AError) {
  auto P = NewCADImage<TkvSVGImage>();
  TMemoryStream S(std::vector<uint8_t>(AText.begin(), AText.end()));
  try {
    P->LoadFromStream(S);
  } catch (const Exception& E) {
    AError = E.GetMessage();
  }
  return P;
}

struct TCounts {
  int64_t Rects = 0, Uses = 0;
};

// The elements under ABlock, through groups and the clones in uses' blocks.
void Count(TkvDXFBlock* ABlock, TCounts& ACounts) {
  for (int32_t I = 0; ABlock && I < ABlock->GetCount(); ++I) {
    auto* E = dynamic_cast<TkvSVGContainer*>(ABlock->GetEntity(I));
    if (!E) continue;
    ACounts.Rects += E->GetSVGType() == svgRect;
    ACounts.Uses += E->GetSVGType() == svgUse;
    if (E->GetSVGType() == svgGroup || E->GetSVGType() == svgGroupDim || E->GetSVGType() == svgUse)
      Count(E->GetBlock(), ACounts);
  }
}

TkvDXFBlock* ModelBlock(TkvSVGImage& P) {
  return P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
}

// The uses of the root (its top-level elements).
std::vector<TkvSVGUse*> TopUses(TkvSVGImage& P) {
  std::vector<TkvSVGUse*> R;
  TkvDXFBlock* M = ModelBlock(P);
  auto* Root = M && M->GetCount() > 0 ? dynamic_cast<TkvSVGContainer*>(M->GetEntity(0)) : nullptr;
  TkvDXFBlock* B = Root ? Root->GetBlock() : nullptr;
  for (int32_t I = 0; B && I < B->GetCount(); ++I)
    if (auto* U = dynamic_cast<TkvSVGUse*>(B->GetEntity(I))) R.push_back(U);
  return R;
}

// Groups g0 .. gN-1 in defs, each using the next AFan times; gN holds one rect; the drawing
// uses g0 once.
std::string UseTree(int ALevels, int AFan) {
  std::string S = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><defs>"
                  "<g id=\"g" +
                  std::to_string(ALevels) + "\"><rect width=\"2\" height=\"2\"/></g>";
  for (int L = ALevels - 1; L >= 0; --L) {
    S += "<g id=\"g" + std::to_string(L) + "\">";
    for (int F = 0; F < AFan; ++F)
      S += "<use href=\"#g" + std::to_string(L + 1) + "\" x=\"" + std::to_string(F) + "\"/>";
    S += "</g>";
  }
  return S + "</defs><use href=\"#g0\"/></svg>";
}

int64_t Power(int64_t A, int B) {
  int64_t R = 1;
  while (B-- > 0)
    R *= A;
  return R;
}

TEST(SVGUseClones, DeepChainsAndFanOutsCloneEachLevelOnce) {
  // Cloned twice a level, the chain of 40 makes 2^40 elements; the fan-outs make exactly
  // fan^levels rects.
  struct TCase {
    int Levels, Fan;
  };
  for (const TCase C : {TCase{40, 1}, TCase{6, 3}, TCase{3, 9}}) {
    SCOPED_TRACE(std::to_string(C.Levels) + " levels of " + std::to_string(C.Fan));
    std::string Error;
    auto P = LoadText(UseTree(C.Levels, C.Fan), Error);
    EXPECT_EQ(Error, "");
    const std::vector<TkvSVGUse*> Uses = TopUses(*P);
    ASSERT_EQ(Uses.size(), 1u);
    TCounts N;
    Count(Uses[0]->GetBlock(), N);
    EXPECT_EQ(N.Rects, Power(C.Fan, C.Levels));
    // Every level's uses: fan + fan^2 + ... + fan^levels.
    int64_t Expected = 0;
    for (int L = 1; L <= C.Levels; ++L)
      Expected += Power(C.Fan, L);
    EXPECT_EQ(N.Uses, Expected);
  }
}

TEST(SVGUseClones, ABombEndsWithTheLoadErrorAndKeepsTheDrawing) {
  // The uses of a few KB would clone 2^25 rects: the load ends with its error, the rect before
  // them stays, and the clones stay within the file's bound.
  std::ifstream In(std::filesystem::path(KV_TEST_DATA_DIR) / "fuzz/fuzz_svg/use_nest25.svg");
  std::stringstream Text;
  Text << In.rdbuf();
  std::string Bomb = Text.str();
  ASSERT_FALSE(Bomb.empty());
  const std::string Marker = "<rect id=\"kept\" width=\"50\" height=\"50\" fill=\"blue\"/>";
  Bomb.insert(Bomb.find("<defs>"), Marker);
  std::string Error;
  auto P = LoadText(Bomb, Error);
  // The reader's own message, with what went wrong.
  EXPECT_EQ(Error.rfind("Loading error: the file's uses copy more than ", 0), 0u) << Error;
  TCounts N;
  Count(ModelBlock(*P), N);
  EXPECT_GE(N.Rects, 1);
  EXPECT_LE(N.Rects, 100000);
  const std::vector<TkvSVGUse*> Uses = TopUses(*P);
  ASSERT_EQ(Uses.size(), 1u);
  EXPECT_TRUE(dynamic_cast<TkvSVGConverter*>(P->GetConverter())->UseClonesCut());
  // The drawing is whole: the kept rect is drawn.
  TDC DC(100, 100);
  P->Draw(DC, {0, 0, 100, 100});
  EXPECT_FALSE(IsBadFRect(P->GetConverter()->GetExtents()));
}

TEST(SVGUseClones, AStoppedLoadClonesNothingMore) {
  std::string Error;
  auto P = LoadText(UseTree(4, 2), Error);
  ASSERT_EQ(Error, "");
  TkvSVGUse* Use = TopUses(*P).at(0);
  auto* Doc = dynamic_cast<TkvSVGConverter*>(P->GetConverter());
  ASSERT_NE(Doc, nullptr);
  TCounts Before;
  Count(Use->GetBlock(), Before);
  EXPECT_EQ(Before.Rects, 16);
  // Built again, the use gives back what it cloned before: the count stays.
  const int64_t Taken = Doc->UseClonesTaken();
  Doc->Loads(Use);
  EXPECT_EQ(Doc->UseClonesTaken(), Taken);
  Doc->SetStopped(true);
  Doc->Loads(Use);
  Doc->SetStopped(false);
  TCounts After;
  Count(Use->GetBlock(), After);
  EXPECT_EQ(After.Rects, 0);
}

} // namespace
