// The "Structure" page's tree fill: over a real drawing and over a generated document of 300,000
// lines, each filled from an empty tree, with the window's message-pump hook in place.
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "ViewerBench.h"

#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Line.h"
#include "render/CADImage.h"

namespace {

std::unique_ptr<QTemporaryDir> ConfigDir;

std::unique_ptr<TFormMain> MakeWindow() {
  if (!ConfigDir) {
    // The window's settings file goes to a folder of its own.
    ConfigDir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", ConfigDir->path().toUtf8());
  }
  return std::make_unique<TFormMain>();
}

void Fill(benchmark::State& State, TFormMain& W) {
  if (!W.GetImg()) return State.SkipWithError("no drawing");
  for (auto _ : State) {
    State.PauseTiming();
    W.TreeView1->clear();
    State.ResumeTiming();
    W.FillStructureTree();
  }
  int Nodes = 0;
  for (QTreeWidgetItemIterator It(W.TreeView1); *It; ++It)
    ++Nodes;
  State.counters["nodes"] = Nodes;
}

void BM_TreeFillExample2000(benchmark::State& State) {
  std::unique_ptr<TFormMain> W = MakeWindow();
  try {
    W->OpenDrawingFile(viewerbench::DrawingFile);
  } catch (const std::exception& E) {
    return State.SkipWithError(E.what());
  }
  Fill(State, *W);
}
BENCHMARK(BM_TreeFillExample2000)->Unit(benchmark::kMillisecond);

void BM_TreeFill300000Lines(benchmark::State& State) {
  std::unique_ptr<TFormMain> W = MakeWindow();
  std::unique_ptr<TkvCADImage> P = NewCADImage<TkvCADImage>();
  TkvDXFConverter* Doc = P->GetConverter();
  for (int I = 0; I < 300000; ++I) {
    auto L = MakeEntity<TkvDXFLine>();
    L->SetPoint({double(I % 1000), double(I / 1000), 0});
    L->SetPoint1({double(I % 1000) + 0.5, double(I / 1000) + 0.5, 0});
    if (TkvDXFLine* Added = AddChild(Doc->GetModelSpaceBlock(), std::move(L))) Doc->Loads(Added);
  }
  P->GetExtents();
  W->GetkvPaintBox()->GetPicture()->TakeGraphic(std::move(P));
  Fill(State, *W);
}
BENCHMARK(BM_TreeFill300000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  return viewerbench::Main(argc, argv, [] { ConfigDir.reset(); });
}
