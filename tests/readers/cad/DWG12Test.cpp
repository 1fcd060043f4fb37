#include <gtest/gtest.h>

#include "DWG12TestSupport.h"
#include "DWGTestSupport.h"
#include "TestSupport.h"
#include "readers/cad/dxf/DXFImage.h"

using namespace kvtest;

TEST(DWG12Corpus, Explore) {
  for (const char* Name : {"r9_entities", "r10_entities", "r11_entities-2d", "r2.10_entities"}) {
    std::string Error;
    auto P = LoadDWG(DWGCorpusBytes(std::string(Name) + ".dwg"), &Error);
    std::printf("== %s error='%s' layouts=%d\n", Name, Error.c_str(),
                P->GetConverter()->GetLayoutsCount());
    TkvDXFConverter* C = P->GetConverter();
    for (int32_t I = 0; I < C->GetLayoutsCount(); ++I) {
      TkvDXFLayout* L = C->GetLayout(I);
      std::printf(" layout %s block %s\n", L->GetName().c_str(),
                  L->GetPaperSpaceBlock() ? L->GetPaperSpaceBlock()->GetName().c_str() : "-");
      for (const std::string& S : BlockLines(L->GetPaperSpaceBlock()))
        std::printf("   %s\n", S.c_str());
    }
    if (TkvDXFGroup* B = C->GetSection(csBlocks))
      for (int32_t I = 0; I < B->GetCount(); ++I)
        std::printf(" block %s n=%d\n", B->GetEntity(I)->GetName().c_str(), B->GetEntity(I)->GetCount());
    if (TkvDXFGroup* B = C->GetSection(csLayers))
      for (int32_t I = 0; I < B->GetCount(); ++I)
        std::printf(" layer %s\n", B->GetEntity(I)->GetName().c_str());
    std::filesystem::path Twin = CorpusFile("dwg/" + std::string(Name) + ".dxf");
    if (std::filesystem::exists(Twin)) {
      auto X = NewCADImage<TkvCADdxfImage>();
      X->LoadFromFile(Twin.string());
      std::printf("twin layouts %d\n", X->GetConverter()->GetLayoutsCount());
      std::printf("twin diff:\n%s\n",
                  LinesDiff(BlockLines(C->GetModelSpaceBlock()),
                            BlockLines(X->GetConverter()->GetModelSpaceBlock()))
                      .c_str());
    }
  }
}
