// The view control on a real drawing at 1920 x 1080 (offscreen): one pan step, one wheel step and
// one exposure repaint, each with the rendering it causes.
#include <QScrollBar>
#include <QWheelEvent>

#include "ViewerBench.h"

#include <exception>
#include <memory>
#include <string>

namespace {

using viewerbench::TView;

TView& View() {
  static TView V = viewerbench::LoadView();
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

// The whole view exposed again: the drawing is fitted (as after loading) or zoomed in by 1.25,
// when the toolkit's scroll bar is shown and painted as well.
void BM_ExposureRepaint(benchmark::State& State) {
  TView& V = View();
  if (!V.Error.empty()) return State.SkipWithError(V.Error.c_str());
  V.N->FitToSize();
  if (State.range(0) != 0) V.N->AlterScale(1.25, false, V.N->Center());
  QCoreApplication::processEvents();
  V.N->repaint();
  for (auto _ : State)
    V.N->repaint();
  const bool Bars = V.N->GetHorzScrollBar()->isVisibleTo(V.N.get()) ||
                    V.N->GetVertScrollBar()->isVisibleTo(V.N.get());
  State.SetLabel(Bars ? "with a scroll bar" : "no scroll bar");
}
BENCHMARK(BM_ExposureRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return viewerbench::Main(argc, argv, [] { View().N.reset(); });
}
