#include <gtest/gtest.h>

#include <fstream>
#include <map>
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

// Model-space entities of the kinds read so far, as another reader of the same files counts them.
TEST(DXFCorpus, ModelSpaceHoldsTheFilesEntities) {
  struct TCase {
    const char* File;
    std::map<TkvCADEntities, int> Counts;
  } Cases[] = {
      {"3dface.dxf", {{ce3dFace, 44}, {ceLWPolyline, 5}, {ceText, 6}}},
      {"AC1003_LINE_Example.dxf", {{ceArc, 9}, {ceLine, 13}}},
      {"ASCII_R12.dxf", {{ceInsert, 1}, {ceLine, 2}}},
      {"MODEL.dxf", {{cePoint, 1}}},
      {"R12_with_trash_beyond_EOF.dxf", {{ceCircle, 1}}},
      {"bin_dxf_r12.dxf", {{ceLine, 3}}},
      {"bin_dxf_r13.dxf", {{ceLine, 3}}},
      {"bin_dxf_r14.dxf", {{ceLine, 3}}},
      {"colors.dxf", {{ceCircle, 6}, {ceInsert, 4}, {ceLWPolyline, 4}}},
      {"dimension_in_block.dxf", {{ceDimension, 1}, {ceInsert, 2}, {ceLine, 1}}},
      {"duplicate_handles.dxf", {{ceDimension, 7}, {ceEllipse, 8}, {ceLine, 111}, {ceText, 19}}},
      {"empty_handles.dxf", {{ceLine, 8}}},
      {"hatches_1.dxf", {{ceArc, 6}, {ceLWPolyline, 16}}},
      {"no_layouts.dxf", {{ceSpline, 2}}},
      {"small_r13.dxf", {{cePolyline, 16}}},
      {"text.dxf", {{ceInsert, 1}, {ceLine, 47}, {ceLWPolyline, 78}, {ceText, 62}}},
      {"text_alignments.dxf", {{ceCircle, 32}, {ceLine, 10}, {ceText, 16}}},
      {"valid_lineweights.dxf", {{ceLine, 25}, {ceText, 25}}},
      {"VP4.dxf", {{ceLWPolyline, 2}, {ceText, 4}}},
      {"bin_dxf_r2000.dxf", {{ceText, 1}}},
      {"wipeout_door.dxf",
       {{ceArc, 2}, {ceCircle, 2}, {ceInsert, 2}, {ceLine, 136}, {ceLWPolyline, 2}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile(std::string("dxf/") + C.File)));
    ASSERT_FALSE(L.Failed) << L.Error;
    std::map<TkvCADEntities, int> Got;
    for (TkvDXFEntity* E : *L.Doc->GetModelSpaceBlock())
      if (C.Counts.count(E->GetEntType())) ++Got[E->GetEntType()];
    EXPECT_EQ(Got, C.Counts);
  }
}

TEST(DXFCorpus, UnicodeLayerNameKeepsItsLetters) {
  TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile("dxf/dxf_unicode.dxf")));
  ASSERT_FALSE(L.Failed) << L.Error;
  // UTF-8 in an R2013 file, and a "\U+" escape decoded.
  EXPECT_NE(L.Doc->GetSection(csLayers)->FindEntByName("Tschüss mit ü"), nullptr);
}
