// Painting: the update lock, the back buffer that keeps the last rendering of the picture, the
// frame on which clients and OnPaint draw their overlays, and the notifications of the view. The
// picture is rendered outside paint events, which show the buffer.
#include "app/kvDrawingNavigator.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/kvTools.h"
#include "app/kvViewGeometry.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "render/DrawStop.h"

namespace {

// A device context over the pixels of an image of ADpi pixels per inch (the screen's, so that
// line weights keep their width); the image must not be shared meanwhile.
std::unique_ptr<TDC> MakeImageDC(QImage& Image, double ADpi) {
  auto DC = std::make_unique<TDC>(Image.bits(), Image.width(), Image.height(),
                                  int32_t(Image.bytesPerLine()));
  DC->SetResolution(ADpi, ADpi);
  return DC;
}

// Copies the pixels of ARect from one image to another of the same size and format.
void CopyPixels(const QImage& AFrom, QImage& ATo, const QRect& ARect) {
  if (ARect.isEmpty()) return;
  const size_t Offset = size_t(ARect.left()) * 4, Bytes = size_t(ARect.width()) * 4;
  for (int Y = ARect.top(); Y <= ARect.bottom(); ++Y)
    std::memcpy(ATo.scanLine(Y) + Offset, AFrom.constScanLine(Y) + Offset, Bytes);
}

} // namespace

// --- Update lock ---

int32_t TkvDrawingNavigator::BeginUpdate() {
  return ++FUpdateCount;
}

int32_t TkvDrawingNavigator::EndUpdate() {
  if (FUpdateCount <= 0) {
    FUpdateCount = 0;
    return 0;
  }
  if (--FUpdateCount == 0) {
    RenderNow();
    update();
    FPictureRectChanged = false;
    FPictureChanged = false;
  }
  return FUpdateCount;
}

void TkvDrawingNavigator::ImgLock() {
  ++FUpdateCount;
}

void TkvDrawingNavigator::ImgUnLock() {
  if (FUpdateCount > 0) --FUpdateCount;
}

void TkvDrawingNavigator::Invalidate() {
  if (FUpdateCount == 0) update();
}

void TkvDrawingNavigator::InvalidateRect(const TRect& ARect) {
  if (FUpdateCount != 0) return;
  // Only the part on the control counts: far off it the sizes would not fit the toolkit's.
  const TRect C = GetClientRect();
  const TRect Part{std::max(ARect.Left, C.Left), std::max(ARect.Top, C.Top),
                   std::min(ARect.Right, C.Right), std::min(ARect.Bottom, C.Bottom)};
  if (Part.Right < Part.Left || Part.Bottom < Part.Top) return;
  const double R = GetDevicePixelRatio();
  update(QRect(int(std::floor(Part.Left / R)), int(std::floor(Part.Top / R)),
               int(std::ceil(Part.Width() / R)) + 1, int(std::ceil(Part.Height() / R)) + 1));
}

bool TkvDrawingNavigator::GetCursorClientPos(TPoint& APos) const {
  const QPoint P = mapFromGlobal(QCursor::pos());
  const double R = GetDevicePixelRatio();
  APos = {int32_t(std::lround(P.x() * R)), int32_t(std::lround(P.y() * R))};
  return true;
}

void TkvDrawingNavigator::Repaint() {
  FPictureChanged = true;
  if (FUpdateCount == 0) update();
}

// --- Notifications ---

void TkvDrawingNavigator::DoChangeScale() {
  if (FUpdateCount == 0) {
    RenderNow();
    update();
  }
  FExtents = GetPictureExtents();
  BroadcastToClients([](TkvNavigatorClient& C) { return C.ScaleChanged(); });
  if (OnChangeScale) OnChangeScale(this);
}

void TkvDrawingNavigator::DoPictureMove() {
  if (FUpdateCount == 0) {
    // A pan renders once per turn of the event loop; until then the old rendering is shown
    // shifted.
    if (FState.Contains(dnsMoving)) PostRender();
    update();
  }
  FExtents = GetPictureExtents();
  BroadcastToClients([](TkvNavigatorClient& C) { return C.PictureMoved(); });
  if (OnPictureMove) OnPictureMove(this);
}

// --- Back buffer ---

bool TkvDrawingNavigator::PrepareBuffer() {
  // The rendering draws into the buffer's pixels: it keeps them until it ends.
  if (FRendering) return !FBuffer.isNull();
  const QSize Size(ClientWidth(), ClientHeight());
  if (Size.isEmpty()) return false;
  if (FBuffer.size() != Size) {
    FBuffer = QImage(Size, QImage::Format_ARGB32_Premultiplied);
    FBufferSaved = false;
    if (FBuffer.isNull()) return false;
    FBuffer.fill(ToQColor(FColor));
  }
  FBuffer.setDevicePixelRatio(GetDevicePixelRatio());
  return true;
}

void TkvDrawingNavigator::RecreateBuffer() {
  // Not under a rendering that draws into it.
  RunWhenIdle([this] {
    FBuffer = QImage();
    FFrame = QImage();
    FBufferSaved = false;
    PrepareBuffer();
    Invalidate();
  });
}

void TkvDrawingNavigator::EraseBuffer() {
  // The pixels stay: a pan shows them shifted until the next rendering.
  FBufferSaved = false;
}

void TkvDrawingNavigator::SetPictureRectChanged(bool Value) {
  FPictureRectChanged = Value;
  if (Value) EraseBuffer();
}

bool TkvDrawingNavigator::IsBufferValid() const {
  return FBufferSaved && !FPictureRectChanged && !FPictureChanged;
}

void TkvDrawingNavigator::RenderNow() {
  // A picture that reports a change while it draws is not drawn again from inside its Draw; nor
  // is it drawn inside a print or an export of it: the rendering follows their end, once however
  // often it was asked for meanwhile.
  if (FRendering || FRenderWaits) return;
  FRenderWaits = true;
  RunWhenIdle([this] {
    FRenderWaits = false;
    if (FUpdateCount > 0 || !PrepareBuffer() || IsBufferValid()) return;
    PaintPicture();
    update();
  });
}

void TkvDrawingNavigator::PostRender() {
  if (FRenderPosted) return;
  FRenderPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FRenderPosted = false;
        if (FUpdateCount > 0 || IsBufferValid()) return;
        RenderNow();
        update();
      },
      Qt::QueuedConnection);
}

void TkvDrawingNavigator::PaintPicture() {
  FBuffer.fill(ToQColor(FColor));
  const TRect Avail = GetAvailableClientRect();
  FTool->SetVisibleArea(Avail.Width() < 0 || Avail.Height() < 0
                            ? TPoint{1, 1}
                            : TPoint{Avail.Width(), Avail.Height()});
  bool Stopped = false;
  if (TGraphic* G = GetGraphic()) {
    if (OnDrawStart) OnDrawStart(this);
    FRendering = true;
    try {
      std::unique_ptr<TDC> ImageDC = MakeImageDC(FBuffer, GetScreenDotsPerInch());
      TDC& DC = *ImageDC;
      G->Draw(DC, GetPictureRect());
      DC.Flush();
    } catch (const EkvDrawStopped&) {
      // What was drawn until the stop is in the buffer (the context painted it on its way out)
      // and is shown until the view changes.
      Stopped = true;
    } catch (...) {
      // A picture that cannot draw leaves the background; the next change tries again.
    }
    FRendering = false;
  }
  FDrawStopped = Stopped;
  // The rubber band has been painted over.
  FRectZoomingProcess = false;
  FRenderedRect = FPictureRect2D;
  FBufferSaved = true;
  FPictureRectChanged = false;
  FPictureChanged = false;
  if (OnDrawEnd) OnDrawEnd(this, Stopped);
}

std::unique_ptr<TGraphic> TkvDrawingNavigator::GetBufferBitmap() {
  RenderNow();
  auto Result = std::make_unique<TBitmap>(FBuffer.width(), FBuffer.height(), pf32bit);
  for (int32_t Y = 0; Y < FBuffer.height(); ++Y)
    std::memcpy(Result->GetScanLine(Y), FBuffer.constScanLine(Y), size_t(FBuffer.width()) * 4);
  Result->PixelsChanged();
  return Result;
}

// --- The frame ---

bool TkvDrawingNavigator::NotifyClientsOrFire(TDC& DC) {
  if (BroadcastToClients([&DC](TkvNavigatorClient& C) { return C.Paint(DC); })) return true;
  if (OnPaint) OnPaint(this);
  return false;
}

void TkvDrawingNavigator::BroadcastPaint(TDC& DC) {
  FPaintDC = &DC;
  try {
    if (IsOrbitShown()) FOrbit3D->Paint(DC);
    NotifyClientsOrFire(DC);
  } catch (...) {
    // OnPaint failing leaves the frame without its overlays.
  }
  FPaintDC = nullptr;
}

void TkvDrawingNavigator::paintEvent(QPaintEvent* AEvent) {
  QPainter Painter(this);
  if (IsBusy()) return PaintWhileBusy(Painter);
  if (!PrepareBuffer()) return;
  FTool->Update();
  // Only the exposed part is composed and shown: outside it the frame keeps what the screen
  // shows, so an exposure costs a copy of the exposed pixels, never a rendering.
  const QRect Whole(QPoint(0, 0), FBuffer.size());
  const double Ratio = GetDevicePixelRatio();
  const QRectF Exposed(AEvent->rect());
  QRect Dirty = QRectF(Exposed.x() * Ratio, Exposed.y() * Ratio, Exposed.width() * Ratio,
                       Exposed.height() * Ratio)
                    .toAlignedRect() &
                Whole;
  const bool Locked = FUpdateCount > 0;
  if (!Locked || FFrame.size() != FBuffer.size()) {
    bool Shifted = false;
    if (!Locked && !IsBufferValid()) {
      const double DW =
          (FPictureRect2D.Right - FPictureRect2D.Left) - (FRenderedRect.Right - FRenderedRect.Left);
      const double DH =
          (FPictureRect2D.Bottom - FPictureRect2D.Top) - (FRenderedRect.Bottom - FRenderedRect.Top);
      Shifted = FRenderPosted && FBufferSaved == false && std::abs(DW) < 1 && std::abs(DH) < 1;
      // The rendering runs outside the paint event: a long one lets the event loop run, which a
      // paint event must not. Until it is done the last rendering shows.
      if (!Shifted) PostRender();
    }
    if (FFrame.size() != FBuffer.size()) {
      FFrame = QImage(FBuffer.size(), FBuffer.format());
      Dirty = Whole;
    }
    FFrame.setDevicePixelRatio(1);
    if (Shifted) {
      Dirty = Whole;
      FFrame.fill(ToQColor(FColor));
      QPainter Shift(&FFrame);
      QImage Old = FBuffer;
      Old.setDevicePixelRatio(1);
      Shift.drawImage(
          QPointF(FPictureRect2D.Left - FRenderedRect.Left, FPictureRect2D.Top - FRenderedRect.Top),
          Old);
    } else
      CopyPixels(FBuffer, FFrame, Dirty);
    {
      std::unique_ptr<TDC> ImageDC = MakeImageDC(FFrame, GetScreenDotsPerInch());
      TDC& DC = *ImageDC;
      DC.IntersectClipRect(Dirty.left(), Dirty.top(), Dirty.right() + 1, Dirty.bottom() + 1);
      if (!Locked) BroadcastPaint(DC);
      if (FRectZoomingProcess && FZoomingRectShown) DrawZoomingRect(DC);
      DC.Flush();
    }
    FFrame.setDevicePixelRatio(Ratio);
  }
  // The frame is opaque: a plain copy, no blending. It goes in bands of few pixels each, which
  // the toolkit copies on this thread: handing it a whole large frame sends the copy to worker
  // threads, whose waking costs more than the copy on a busy machine.
  Painter.setCompositionMode(QPainter::CompositionMode_Source);
  constexpr int BandPixels = 48 * 1024;
  const int BandRows = std::max(1, BandPixels / std::max(1, Dirty.width()));
  for (int Y = Dirty.top(); Y <= Dirty.bottom(); Y += BandRows) {
    const QRect Band(Dirty.left(), Y, Dirty.width(), std::min(BandRows, Dirty.bottom() + 1 - Y));
    Painter.drawImage(
        QRectF(Band.x() / Ratio, Band.y() / Ratio, Band.width() / Ratio, Band.height() / Ratio),
        FFrame, QRectF(Band));
  }
  Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (FHorzScrollBar->isVisibleTo(this) && FVertScrollBar->isVisibleTo(this)) {
    QStyleOption Option;
    Option.initFrom(this);
    Option.rect = QRect(FVertScrollBar->x(), FHorzScrollBar->y(), FVertScrollBar->width(),
                        FHorzScrollBar->height());
    Painter.fillRect(Option.rect, palette().window());
    style()->drawControl(QStyle::CE_SizeGrip, &Option, &Painter, this);
  }
}
