// Long draws: while a draw of the picture runs it lets the event loop run, and what arrives then
// (input, renderings, commands) waits for its end; what makes the view's own rendering obsolete
// stops it first.
#include "app/kvDrawingNavigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <utility>

#include "app/kvGuarded.h"
#include "app/kvTools.h"
#include "render/CADImage.h"

bool TkvDrawingNavigator::IsBusy() const {
  if (FRendering) return true;
  const TkvCADImage* Img = FTool ? FTool->GetImg() : nullptr;
  return Img && Img->IsDrawing();
}

void TkvDrawingNavigator::StopDraw() {
  if (TkvCADImage* Img = FTool ? FTool->GetImg() : nullptr) Img->StopDraw();
}

void TkvDrawingNavigator::RunWhenIdle(std::function<void()> ACommand, TkvWhileDrawing AWhile) {
  // Now or after a draw, which timing alone decides, a failing command is reported alike.
  if (!IsBusy()) return Guarded(ACommand);
  if (AWhile == TkvWhileDrawing::Skip) return;
  if (AWhile == TkvWhileDrawing::StopViewAndWait && FRendering) StopDraw();
  FWaiting.push_back(std::move(ACommand));
  FLastWaitingIsMove = false;
  if (!FIdleTimer->isActive()) FIdleTimer->start();
}

void TkvDrawingNavigator::RunWaiting() {
  if (IsBusy()) return;
  FIdleTimer->stop();
  std::vector<std::function<void()>> Procs = std::exchange(FWaiting, {});
  FLastWaitingIsMove = false;
  for (const std::function<void()>& P : Procs)
    Guarded(P);
}

bool TkvDrawingNavigator::WaitForDraw(QEvent* Event) {
  bool Stops = true;
  switch (Event->type()) {
  case QEvent::MouseMove:
  case QEvent::MouseButtonRelease:
  case QEvent::KeyRelease:
    Stops = false;
    break;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::ContextMenu:
  case QEvent::Resize:
    break;
  default:
    return false;
  }
  std::shared_ptr<QEvent> Copy(Event->clone());
  auto Replay = [this, Copy] { QCoreApplication::sendEvent(this, Copy.get()); };
  const bool Move = Event->type() == QEvent::MouseMove;
  // Only the last of a run of moves matters: the pointer is there now.
  if (Move && FLastWaitingIsMove && !FWaiting.empty())
    FWaiting.back() = std::move(Replay);
  else
    RunWhenIdle(std::move(Replay),
                Stops ? TkvWhileDrawing::StopViewAndWait : TkvWhileDrawing::Wait);
  FLastWaitingIsMove = Move;
  Event->accept();
  return true;
}

void TkvDrawingNavigator::PaintWhileBusy(QPainter& APainter) {
  APainter.fillRect(rect(), ToQColor(FColor));
  if (FFrame.isNull()) return;
  APainter.setCompositionMode(QPainter::CompositionMode_Source);
  APainter.drawImage(QPointF(0, 0), FFrame);
}
