// The view control on a real drawing at 1920 x 1080 (offscreen): one pan step, one wheel step and
// one exposure repaint, each with the rendering it causes.
#include <QApplication>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <string>

#include "app/kvDrawingNavigator.h"
#include "readers/cad/kvReadersInitialize.h"

namespace {

const std::string DrawingFile = std::string(KV_CORPUS_DIR) + "/dwg/example_2000.dxf";

// The control with the drawing loaded and fitted; the reason when it could not be loaded.
struct TView {
  std::unique_ptr<TkvDrawingNavigator> N;
  std::string Error;
};

TView& View() {
  static TView V = [] {
    TView R;
    R.N.reset(TkvDrawingNavigator::Create());
    R.N->SetColor(clWhite);
    R.N->resize(1920, 1080);
    R.N->show();
    try {
      R.N->BeginUpdate();
      R.N->LoadFromFile(DrawingFile);
      R.N->FitToSize();
      R.N->EndUpdate();
    } catch (const std::exception& E) {
      R.N->EndUpdate();
      R.Error = E.what();
    }
    QCoreApplication::processEvents();
    return R;
  }();
  return V;
}

void BM_PanStep(benchmark::State& State) {
  TView& V = View();
  if (!V.Error.empty()) return State.SkipWithError(V.Error.c_str());
  int Sign = 1;
  for (auto _ : State) {
    V.N->MovePictureRect(40 * Sign, 25 * Sign);
    QCoreApplication::processEvents(); // the pan's rendering
    V.N->repaint();
    Sign = -Sign;
  }
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

void BM_WheelStep(benchmark::State& State) {
  TView& V = View();
  if (!V.Error.empty()) return State.SkipWithError(V.Error.c_str());
  int Delta = 120;
  for (auto _ : State) {
    const QPointF At(700, 400);
    QWheelEvent E(At, V.N->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(V.N.get(), &E);
    V.N->repaint();
    Delta = -Delta;
  }
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

void BM_ExposureRepaint(benchmark::State& State) {
  TView& V = View();
  if (!V.Error.empty()) return State.SkipWithError(V.Error.c_str());
  for (auto _ : State)
    V.N->repaint();
}
BENCHMARK(BM_ExposureRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  kvReadersInitialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  View().N.reset();
  benchmark::Shutdown();
  return 0;
}
