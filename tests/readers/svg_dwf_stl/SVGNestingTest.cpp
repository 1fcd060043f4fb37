// Elements inside one another past the deepest level a document holds: nested in the file, made
// by uses of uses, chained through definitions named before they are defined, and files read as
// images of files. Each load keeps what it built and says what it left out; nothing overflows
// the stack of the read or of the draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SVGTestSupport.h"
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

constexpr int32_t cMaxLevels = TkvSVGConverter::MaxNesting;

const std::string cCutMessage = "Loading error: the file's elements nest deeper than " +
                                std::to_string(cMaxLevels) + " levels; those deeper are left out";

std::string NestingDoc(const std::string& ABody) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"40\" height=\"40\">" +
         ABody + "</svg>";
}

// AInner inside ACount groups.
std::string InGroups(int32_t ACount, const std::string& AInner) {
  std::string S;
  S.reserve(size_t(ACount) * 7 + AInner.size());
  for (int32_t I = 0; I < ACount; ++I)
    S += "<g>";
  S += AInner;
  for (int32_t I = 0; I < ACount; ++I)
    S += "</g>";
  return S;
}

struct TNestLoad {
  std::unique_ptr<TkvSVGImage> Picture;
  std::string Error;
};

TNestLoad LoadNesting(const std::string& AText, int32_t AThreads = 1) {
  TNestLoad R{NewCADImage<TkvSVGImage>(), {}};
  R.Picture->GetConverter()->SetLoadThreads(AThreads);
  TMemoryStream S(std::vector<uint8_t>(AText.begin(), AText.end()));
  try {
    R.Picture->LoadFromStream(S);
  } catch (const Exception& E) {
    R.Error = E.GetMessage();
  }
  return R;
}

// The most elements inside one another in model space (the outermost svg is level 1), and the
// image elements met.
int32_t ModelNesting(const TkvSVGImage& P, std::vector<TkvSVGImageEnt*>* AImages = nullptr) {
  int32_t Deepest = 0;
  std::vector<std::pair<const TkvDXFBlock*, int32_t>> Open{
      {P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock(), 0}};
  while (!Open.empty()) {
    const auto [B, Level] = Open.back();
    Open.pop_back();
    for (int32_t I = 0; B && I < B->GetCount(); ++I)
      if (auto* C = dynamic_cast<TkvSVGContainer*>(B->GetEntity(I))) {
        Deepest = std::max(Deepest, Level + 1);
        if (auto* Image = dynamic_cast<TkvSVGImageEnt*>(C); Image && AImages)
          AImages->push_back(Image);
        Open.emplace_back(C->GetBlock(), Level + 1);
      }
  }
  return Deepest;
}

} // namespace

// The deepest elements are left out, with the message; what comes before them (and after, where
// the parse reached it) is built and drawn, on the reading thread as with the parse on a helper.
TEST(SVGNesting, ElementsPastTheDeepestLevelAreLeftOut) {
  struct TCase {
    int32_t Levels; // of the innermost element, the outermost svg being level 1
    bool AfterKept; // an element nested deeper than the parse goes stops it
  } Cases[] = {{cMaxLevels, true},
               {cMaxLevels + 1, true},
               // Once built whole: in a sanitizer build its draw took 7.7 MiB of an 8 MiB stack.
               {1500, false},
               {100000, false}};
  for (const TCase& C : Cases) {
    // The outermost svg fits its content into its size: a white square keeps the scale 1.
    const std::string Text =
        NestingDoc("<rect width=\"40\" height=\"40\" fill=\"#ffffff\"/>"
                   "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>" +
                   // Two shapes: a run that threads would make.
                   InGroups(C.Levels - 2, "<rect x=\"20\" width=\"10\" height=\"5\" "
                                          "fill=\"#0000ff\"/><rect x=\"20\" y=\"5\" "
                                          "width=\"10\" height=\"5\" fill=\"#0000ff\"/>") +
                   "<rect x=\"20\" y=\"20\" width=\"10\" height=\"10\" fill=\"#00ff00\"/>");
    for (int32_t Threads : {1, 2}) {
      SCOPED_TRACE(std::to_string(C.Levels) + " levels, " + std::to_string(Threads) + " threads");
      const TNestLoad L = LoadNesting(Text, Threads);
      const bool Cut = C.Levels > cMaxLevels;
      EXPECT_EQ(L.Error, Cut ? cCutMessage : "");
      EXPECT_EQ(ModelNesting(*L.Picture), std::min(C.Levels, cMaxLevels));
      const auto DC = kvtest::DrawAtUnitScale(*L.Picture, 40, 40);
      EXPECT_EQ(DC->GetPixel(5, 5), TColor(0x0000FF));
      EXPECT_EQ(DC->GetPixel(25, 2), Cut ? TColor(0xFFFFFF) : TColor(0xFF0000));
      EXPECT_EQ(DC->GetPixel(25, 7), Cut ? TColor(0xFFFFFF) : TColor(0xFF0000));
      EXPECT_EQ(DC->GetPixel(25, 25), C.AfterKept ? TColor(0x00FF00) : TColor(0xFFFFFF));
    }
  }
}

// A use clones its target inside itself: uses of deep targets, and uses of uses, stop at the
// deepest level.
TEST(SVGNesting, UsesCloneNoDeeperThanTheDeepestLevel) {
  // Each group of the chain uses the next: flat in the file, the chain nests two levels a link.
  std::string Chain;
  for (int32_t I = 0; I < 30; ++I)
    Chain += "<g id=\"c" + std::to_string(I) + "\"><use xlink:href=\"#c" + std::to_string(I + 1) +
             "\"/></g>";
  const struct {
    const char* Case;
    std::string Body;
  } Cases[] = {
      {"a deep target", "<defs><g id=\"d\">" + InGroups(200, "<rect width=\"4\" height=\"4\"/>") +
                            "</g></defs>" + InGroups(100, "<use xlink:href=\"#d\"/>")},
      {"a chain of uses", "<defs>" + Chain + "<rect id=\"c30\" width=\"4\" height=\"4\"/></defs>" +
                              InGroups(cMaxLevels - 50, "<use xlink:href=\"#c0\"/>")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    const TNestLoad L = LoadNesting(NestingDoc(C.Body));
    EXPECT_EQ(L.Error, cCutMessage);
    EXPECT_EQ(ModelNesting(*L.Picture), cMaxLevels);
    kvtest::DrawAtUnitScale(*L.Picture, 40, 40);
  }
}

// A paint server that names one defined later is built at once, inside the first: a long chain
// of them stops at the deepest level, and those left are built in their turn.
TEST(SVGNesting, DefinitionsNamedAheadChainNoDeeperThanTheDeepestLevel) {
  std::string Body = "<rect width=\"10\" height=\"10\" fill=\"url(#p0)\"/>";
  constexpr int32_t cLinks = 3000;
  for (int32_t I = 0; I < cLinks; ++I)
    Body += "<linearGradient id=\"p" + std::to_string(I) + "\" xlink:href=\"#p" +
            std::to_string(I + 1) + "\"/>";
  Body += "<linearGradient id=\"p" + std::to_string(cLinks) +
          "\"><stop offset=\"0\" stop-color=\"#ff0000\"/></linearGradient>";
  const TNestLoad L = LoadNesting(NestingDoc(Body));
  EXPECT_EQ(L.Error, cCutMessage);
  const auto& Styles = dynamic_cast<TkvSVGConverter*>(L.Picture->GetConverter())->GetFillStyles();
  EXPECT_EQ(
      std::count_if(Styles.begin(), Styles.end(), [](const auto& S) { return S.Style != nullptr; }),
      cLinks + 1);
}

// A file read as an image while another is built reads no image files of its own (files that show
// each other would be read without end), and has the levels left below its image element.
TEST(SVGNesting, FilesReadAsImages) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "svg_nesting";
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  const auto Write = [&Dir](const char* AName, const std::string& ABody) {
    std::ofstream((Dir / AName).string()) << NestingDoc(ABody);
    return (Dir / AName).string();
  };
  const std::string Image = "<image width=\"20\" height=\"20\" xlink:href=\"%\"/>";
  const auto ImageOf = [&Image](const std::string& AName) {
    std::string S = Image;
    return S.replace(S.find('%'), 1, AName);
  };
  const struct {
    const char* Case;
    std::string File;
    bool Picture; // the outer image element has one
  } Cases[] = {
      {"itself", Write("self.svg", ImageOf("self.svg") + "<rect width=\"4\" height=\"4\"/>"), true},
      {"a small file at the top", Write("top.svg", ImageOf("small.svg")), true},
      {"a small file near the deepest level",
       Write("deep.svg", InGroups(cMaxLevels - 6, ImageOf("small.svg"))), false},
  };
  Write("small.svg", InGroups(10, "<rect width=\"4\" height=\"4\"/>"));
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    auto P = NewCADImage<TkvSVGImage>();
    P->LoadFromFile(C.File);
    std::vector<TkvSVGImageEnt*> Images;
    ModelNesting(*P, &Images);
    ASSERT_EQ(Images.size(), 1u);
    auto* Inner = dynamic_cast<TkvSVGImage*>(Images[0]->GetImg());
    ASSERT_EQ(Inner != nullptr, C.Picture);
    if (Inner) {
      std::vector<TkvSVGImageEnt*> InnerImages;
      ModelNesting(*Inner, &InnerImages);
      for (TkvSVGImageEnt* I : InnerImages)
        EXPECT_EQ(I->GetImg(), nullptr);
    }
    kvtest::DrawAtUnitScale(*P, 40, 40);
  }
}
