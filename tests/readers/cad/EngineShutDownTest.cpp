// The engine's shut-down: run at exit (or called), last started first, once each, after the
// drawings that the program still holds are gone. Each case runs in a child process that exits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "TestSupport.h"
#include "foundation/kvInitialize.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/ExtensionRegistry.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvModelInitialize.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"

namespace {

std::unique_ptr<TkvCADdxfImage> LoadCorpusDrawing(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TFileStream S(AFile.string(), TFileMode::fmOpenRead);
  P->LoadFromStream(S);
  return P;
}

TEST(EngineShutDown, ExitFreesHeldDrawingsBeforeTheEngine) {
  const auto File = kvtest::CorpusFile("dxf/multi_insert_with_attribs.dxf");
  ASSERT_FALSE(File.empty());
  EXPECT_EXIT(
      {
        // Made after the start-up: freed at exit before the shut-downs run, while the registries
        // its entities leave are still there (the sanitizers report anything else).
        static std::unique_ptr<TkvCADdxfImage> Held = LoadCorpusDrawing(File);
        std::exit(IsDXFEntityObject(Held->GetConverter()->GetLayer(0)) ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EngineShutDown, RunsOnceInReverseOrderOfStartUp) {
  const auto File = kvtest::CorpusFile("dxf/multi_insert_with_attribs.dxf");
  ASSERT_FALSE(File.empty());
  EXPECT_EXIT(
      {
        auto P = LoadCorpusDrawing(File);
        const TkvDXFEntity* Layer = P->GetConverter()->GetLayer(0);
        const bool LiveBefore = IsDXFEntityObject(Layer);
        kvReadersFinalize();
        // The readers' registrations, the model's state and the registry of live entities are
        // gone; a drawing freed after the shut-down is freed soundly all the same.
        const int Code = !LiveBefore                ? 3
                         : FindXRefFormat("dxf")    ? 4
                         : GetDefaultLines()        ? 5
                         : IsDXFEntityObject(Layer) ? 6
                                                    : 0;
        kvReadersFinalize();
        kvModelFinalize();
        kvFinalize();
        P.reset();
        std::exit(Code);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
