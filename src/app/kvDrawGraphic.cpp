#include "app/kvDrawGraphic.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <optional>

#include "export/MetafileToDXF.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/Metafile.h"
#include "platform/ReplacingFile.h"
#include "platform/ScopeExit.h"
#include "render/CADImage.h"

namespace {

void DrawOnMetafile(TMetafile& AMetafile, const TRect& ARect, TGraphic& AGraphic) {
  // The metafile's own size is the page; without one, what the rectangle reaches.
  const int32_t W = AMetafile.GetWidth() > 0 ? AMetafile.GetWidth() : ARect.Right;
  const int32_t H = AMetafile.GetHeight() > 0 ? AMetafile.GetHeight() : ARect.Bottom;
  TDC Canvas(AMetafile, std::max(W, 1), std::max(H, 1), GetScreenMetrics());
  // The recording is handed over also when the drawing fails.
  TScopeExit Finish([&Canvas] { Canvas.FinishRecording(); });
  AGraphic.Draw(Canvas, ARect);
}

// The page in bands of at most PrintBandPixels, each drawn by the platform's device context at
// the printer's resolution and painted on the printer's painter.
void DrawBands(QPrinter& APrinter, QPainter& APainter, const TRect& ARect, TGraphic& AGraphic) {
  const int32_t PageW = APrinter.width(), PageH = APrinter.height();
  const int32_t L = std::max(ARect.Left, 0), R = std::min(ARect.Right, PageW);
  const int32_t T = std::max(ARect.Top, 0), B = std::min(ARect.Bottom, PageH);
  if (L >= R || T >= B) return;
  const int32_t W = R - L;
  const int32_t Rows = int32_t(std::max<int64_t>(1, PrintBandPixels / W));
  for (int32_t Y = T; Y < B; Y += Rows) {
    const int32_t H = std::min(Rows, B - Y);
    QImage Band(W, H, QImage::Format_ARGB32_Premultiplied);
    Band.fill(Qt::white);
    {
      TDC DC(Band.bits(), W, H, int32_t(Band.bytesPerLine()));
      DC.SetResolution(APrinter.logicalDpiX(), APrinter.logicalDpiY());
      AGraphic.Draw(DC, TRect{ARect.Left - L, ARect.Top - Y, ARect.Right - L, ARect.Bottom - Y});
      DC.Flush();
    }
    APainter.drawImage(QPoint(L, Y), Band);
  }
}

// One print job. A print to a file is written under a temporary name and put in place of the
// file only when the job is complete: a stopped or failed print leaves the old file. The print
// system opens the temporary file itself, by a name that cannot be made to lead elsewhere.
void DrawOnPrinter(QPrinter& APrinter, const TRect& ARect, TGraphic& AGraphic) {
  const QString Target = APrinter.outputFileName();
  std::optional<TReplacingFileStream> File;
  if (!Target.isEmpty()) {
    File.emplace(Target.toStdString());
    APrinter.setOutputFileName(QString::fromStdString(File->GetReopenName()));
  }
  TScopeExit NameBack([&APrinter, &Target] { APrinter.setOutputFileName(Target); });
  // The bands of a drawing are one walk: a stop between two of them ends the print too.
  std::optional<TkvStoppableWalkScope> Stoppable;
  if (auto* Img = dynamic_cast<TkvCADImage*>(&AGraphic)) Stoppable.emplace(*Img);
  QPainter Painter;
  if (!Painter.begin(&APrinter)) throw Exception("The printer could not start the print job");
  try {
    DrawBands(APrinter, Painter, ARect, AGraphic);
  } catch (...) {
    // A printer that can take the job back does.
    APrinter.abort();
    Painter.end();
    throw;
  }
  Painter.end();
  if (File) File->Commit();
}

} // namespace

void DrawGraphicOn(const TkvDrawTarget& ATarget, const TRect& ARect, TGraphic* AGraphic) {
  if (!AGraphic) return;
  std::visit(
      [&](auto* ATargetPtr) {
        if (!ATargetPtr) return;
        using T = std::remove_pointer_t<decltype(ATargetPtr)>;
        if constexpr (std::is_same_v<T, TDC>) {
          AGraphic->Draw(*ATargetPtr, ARect);
        } else if constexpr (std::is_same_v<T, TBitmap>) {
          AGraphic->Draw(ATargetPtr->GetCanvas(), ARect);
        } else if constexpr (std::is_same_v<T, TMetafile>) {
          DrawOnMetafile(*ATargetPtr, ARect, *AGraphic);
        } else if constexpr (std::is_same_v<T, QPrinter>) {
          DrawOnPrinter(*ATargetPtr, ARect, *AGraphic);
        } else {
          try {
            AGraphic->Draw(*ATargetPtr->GetCanvas(), ARect);
          } catch (...) {
            // What was recorded still reaches the converter; the drawing's error goes on.
            try {
              ATargetPtr->EndDraw();
            } catch (...) {
            }
            throw;
          }
          ATargetPtr->EndDraw();
        }
      },
      ATarget);
}
