#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"

namespace {

std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream F(APath, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

} // namespace

// Every DXF of the corpus loads; copies cut short fail with the read error and keep what loaded.
TEST(DXFCorpus, EveryFileLoadsAndCopiesCutShortFailCleanly) {
  for (const auto& Path : kvtest::CorpusFiles("dxf", {".dxf"})) {
    SCOPED_TRACE(Path.filename().string());
    const std::string Bytes = ReadFile(Path);
    TDxfLoad L = LoadDxf(Bytes);
    EXPECT_FALSE(L.Failed) << L.Error;
    EXPECT_GE(L.Doc->GetLayoutsCount(), 1);
    for (size_t Cut : {Bytes.size() / 3, Bytes.size() * 2 / 3, Bytes.size() - 7}) {
      if (Cut >= Bytes.size()) continue;
      TDxfLoad T = LoadDxf(Bytes.substr(0, Cut));
      if (T.Failed) {
        EXPECT_EQ(T.Error.rfind("DXF read error on line ", 0), 0u) << T.Error;
      }
      EXPECT_GE(T.Doc->GetLayoutsCount(), 1);
    }
  }
}
