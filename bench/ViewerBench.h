#pragma once
// What the viewer's benchmarks share: the view control at 1920 x 1080 (offscreen) with a corpus
// drawing loaded and fitted, and a main that starts Qt and the readers.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/kvDrawingNavigator.h"
#include "readers/cad/kvReadersInitialize.h"

namespace viewerbench {

inline const std::string DrawingFile = std::string(KV_CORPUS_DIR) + "/dwg/example_2000.dxf";

// The control with the drawing loaded; the reason when it could not be loaded.
struct TView {
  std::unique_ptr<TkvDrawingNavigator> N;
  std::string Error;
};

// A control loaded with DrawingFile and fitted; ASetUp runs on it after the fit.
inline TView LoadView(const std::function<void(TkvDrawingNavigator&)>& ASetUp = {}) {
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
    if (ASetUp) ASetUp(*R.N);
  } catch (const std::exception& E) {
    R.N->EndUpdate();
    R.Error = E.what();
  }
  QCoreApplication::processEvents();
  return R;
}

// Runs the registered benchmarks under an offscreen Qt; AFinish runs before Qt goes.
inline int Main(int argc, char** argv, const std::function<void()>& AFinish = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  kvReadersInitialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (AFinish) AFinish();
  benchmark::Shutdown();
  return 0;
}

} // namespace viewerbench
