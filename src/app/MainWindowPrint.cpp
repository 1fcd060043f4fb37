// The main window's print commands: "Print..." fits the picture to the page, centred; "Print
// 1:1" prints a drawing at its drawing scale from the page's top-left corner. Both share the
// prologue (orientation, dialog, title, zero-width line width) and the epilogue.
#include <QPageLayout>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "app/MainWindow.h"
#include "app/kvAppDialogs.h"
#include "app/kvDrawGraphic.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvReplaceQuestion.h"
#include "render/CADImage.h"
#include "render/DrawStop.h"

namespace {

constexpr const char* PrintFitTitle = "Direct draw CAD to printer";
constexpr const char* PrintRealTitle = "Fennock printing 1:1";
// The zero-width line width while printing.
constexpr double PrintNullWidth = 3;
constexpr int MaxPdfResolution = 300;

// Prints AGraphic into ARect of the page; a stop by the user ends the job (a file printed to
// stays as it was), and the user is told so, not as of an error.
void PrintUnlessStopped(QWidget* AWindow, QPrinter& APrinter, const TRect& ARect,
                        TGraphic* AGraphic) {
  try {
    DrawGraphicOn(&APrinter, ARect, AGraphic);
  } catch (const EkvDrawStopped&) {
    ShowMessageBox(AWindow, TkvMessageKind::Information, {}, "The print was stopped");
  }
}

// A print to a file that is the drawing open in the window needs the user's word on that; the
// print dialog asked about any other file already.
bool MayPrintTo(QWidget* AWindow, const QPrinter& APrinter, const std::string& AOpenDrawing) {
  const QString File = APrinter.outputFileName();
  return File.isEmpty() || MayReplaceFile(AWindow, File.toStdString(), AOpenDrawing, true);
}

} // namespace

QPrinter& TFormMain::GetPrinter() {
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *FPrinter;
}

TRect TFormMain::PrintFitRect(int32_t APageWidth, int32_t APageHeight, int32_t AWidth,
                              int32_t AHeight) {
  if (AWidth <= 0 || AHeight <= 0) return {};
  const double K = std::min(double(APageWidth) / AWidth, double(APageHeight) / AHeight);
  const int32_t W = int32_t(std::lround(AWidth * K)), H = int32_t(std::lround(AHeight * K));
  const int32_t L = (APageWidth - W) / 2, T = (APageHeight - H) / 2;
  return {L, T, L + W, T + H};
}

bool TFormMain::PrintPrologue(const std::string& ATitle) {
  if (!FGraphic || FkvPaintBox->Empty()) return false;
  QPrinter& P = GetPrinter();
  P.setPageOrientation(FGraphic->GetWidth() > FGraphic->GetHeight() ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
  if (!ExecutePrintDialog(this, P) || !MayPrintTo(this, P, FFileName)) return false;
  // A page drawn at a file printer's highest resolution makes huge files for nothing.
  if (P.outputFormat() == QPrinter::PdfFormat && P.resolution() > MaxPdfResolution)
    P.setResolution(MaxPdfResolution);
  SetPrintNullWidth(FGraphic, PrintNullWidth);
  P.setDocName(QString::fromStdString(ATitle));
  return true;
}

void TFormMain::SetPrintNullWidth(TGraphic* AGraphic, double AValue) {
  auto* Image = dynamic_cast<TkvCADImage*>(AGraphic);
  if (!Image) return;
  FStoredNullWidth = Image->GetNullWidthExt();
  Image->SetNullWidthExt(AValue);
}

void TFormMain::RestoreNullWidth(TGraphic* AGraphic) {
  if (auto* Image = dynamic_cast<TkvCADImage*>(AGraphic)) Image->SetNullWidthExt(FStoredNullWidth);
}

void TFormMain::EndPrinting() {
  RestoreNullWidth(FGraphic);
  FkvPaintBox->update();
}

void TFormMain::MIPrintClick() {
  if (!PrintPrologue(PrintFitTitle)) return;
  try {
    QPrinter& P = GetPrinter();
    const TRect R =
        PrintFitRect(P.width(), P.height(), FGraphic->GetWidth(), FGraphic->GetHeight());
    PrintUnlessStopped(this, P, R, FGraphic);
  } catch (...) {
    EndPrinting();
    throw;
  }
  EndPrinting();
}

void TFormMain::BtnPrint1Click() {
  if (!PrintPrologue(PrintRealTitle)) return;
  try {
    QPrinter& P = GetPrinter();
    double FX = 1, FY = 1;
    if (FImg) {
      FX = P.logicalDpiX();
      FY = P.logicalDpiY();
      if (FImg->GetMillimetres()) {
        FX /= 25.4;
        FY /= 25.4;
      }
    }
    // Half the drawing's size, as the command always printed it.
    const TRect R{0, 0, int32_t(std::lround(FGraphic->GetWidth() * FX * 0.5)),
                  int32_t(std::lround(FGraphic->GetHeight() * FY * 0.5))};
    PrintUnlessStopped(this, P, R, FGraphic);
  } catch (...) {
    EndPrinting();
    throw;
  }
  EndPrinting();
}
