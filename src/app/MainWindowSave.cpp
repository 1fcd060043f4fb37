// The main window's save commands: "Save As..." in a format of the save dialog, "Save as Big
// EMF", and the JPEG and PDF pictures beside the opened file. A format becomes an export code,
// and the code picks the route: pictures drawn through the platform's picture classes, or the
// engine's exporters and writers.
#include <QApplication>
#include <QCursor>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/ExportOptionsDialog.h"
#include "app/MainWindow.h"
#include "app/kvAppDialogs.h"
#include "app/kvDrawGraphic.h"
#include "app/kvDrawingNavigator.h"
#include "app/kvReplaceQuestion.h"
#include "export/CADExport.h"
#include "export/CADtoCGM.h"
#include "export/CADtoHPGL.h"
#include "export/CADtoSVG.h"
#include "export/CADtoSWF.h"
#include "export/PDFExport.h"
#include "platform/Bitmap.h"
#include "platform/JPEGImage.h"
#include "platform/Metafile.h"
#include "platform/Paths.h"
#include "platform/PngImage.h"
#include "platform/ReplacingFile.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "platform/WindowsMetafile.h"
#include "render/CADImage.h"
#include "render/DrawStop.h"
#include "writers/CADtoDWG.h"
#include "writers/CADtoDXF.h"

namespace {

constexpr const char* UnknownFormat = "Unknown format";
constexpr const char* RasterToCAD = "Raster drawings can not be saved to CAD format";

std::string LowerExtensionOf(const std::string& AFileName) {
  return QString::fromStdString(std::filesystem::path(AFileName).extension().string())
      .toLower()
      .toStdString();
}

// The hourglass on the window for the life of the scope; the previous cursor afterwards.
class TWaitCursor {
public:
  explicit TWaitCursor(QWidget* AWindow) : FWindow(AWindow), FSaved(AWindow->cursor()) {
    FWindow->setCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() { FWindow->setCursor(FSaved); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  QWidget* FWindow;
  QCursor FSaved;
};

// The old file goes only when the new one is complete: an encoder error or a full disk leaves it
// as it was.
template <class TWrite> void SaveReplacing(const std::string& AFileName, TWrite&& AWrite) {
  TReplacingFileStream S(AFileName);
  AWrite(S);
  S.Commit();
}

// Runs ASave; a draw the user stopped meanwhile wrote nothing, and the user is told so (not as
// an error: the stop was theirs).
template <class TSave>
void SaveUnlessStopped(QWidget* AWindow, const std::string& AFileName, TSave&& ASave) {
  try {
    ASave();
  } catch (const EkvDrawStopped&) {
    ShowMessageBox(AWindow, TkvMessageKind::Information, {},
                   "The save was stopped: " + ExtractFileName(AFileName) + " was not written");
  }
}

} // namespace

// A bare name would leave the dialog in the process's working folder, wherever that is.
std::string TFormMain::SaveDialogProposal(const std::string& AExt) const {
  namespace fs = std::filesystem;
  const fs::path Drawing(FOpenDialogFileName);
  std::error_code Ec;
  fs::path Folder = FSaveFolder;
  if (Folder.empty() && !Drawing.empty())
    Folder = fs::absolute(Drawing, Ec).lexically_normal().parent_path();
  return (Folder / Drawing.stem()).string() + AExt;
}

void TFormMain::RememberSaveFolder(const std::string& AChosen) {
  std::error_code Ec;
  FSaveFolder = std::filesystem::absolute(AChosen, Ec).lexically_normal().parent_path().string();
}

void TFormMain::BtnSaveClick() {
  if (FkvPaintBox->Empty()) return;
  std::string Name = SaveDialogProposal({});
  int Index = FSaveFilterIndex;
  if (!ExecuteSaveDialog(this, FSaveFilter, Name, Index)) return;
  RememberSaveFolder(Name);
  if (Index < 1 || Index > int(FSaveDialogFilter.size()) ||
      FSaveDialogFilter[size_t(Index - 1)].Exts.empty())
    return;
  FSaveFilterIndex = Index;
  const std::string Ext = QString::fromStdString(FSaveDialogFilter[size_t(Index - 1)].Exts.front())
                              .toLower()
                              .toStdString();
  ExportToFile(FGraphic, Name, GetFormatCodeByExt(Ext));
}

bool TFormMain::ExportToFile(TGraphic* AGraphic, std::string AFileName, int32_t ACode) {
  if (GetFormatCodeByExt(LowerExtensionOf(AFileName)) != ACode)
    AFileName += GetExtByFormatCode(ACode);
  if (!dynamic_cast<TkvCADImage*>(AGraphic)) AGraphic = nullptr;
  // Without a drawing the routes refuse before anything is written: nothing to ask.
  if (AGraphic && !MayReplaceFile(this, AFileName, FFileName)) return false;
  TWaitCursor Wait(this);
  SaveUnlessStopped(this, AFileName, [&] {
    if ((ACode >= 1 && ACode <= 5) || ACode == 9) {
      ExportToRasterFormat(AGraphic, ACode, AFileName);
    } else if (ACode == 10 || ACode == 12 || (ACode >= 30 && ACode <= 34)) {
      ExportToCADFormat(AGraphic, ACode, AFileName);
    } else {
      ShowMessageBox(this, TkvMessageKind::Information, {}, UnknownFormat);
    }
  });
  return false;
}

bool TFormMain::ExportToRasterFormat(TGraphic* AGraphic, int32_t ACode,
                                     const std::string& AFileName) {
  std::unique_ptr<TGraphic> Target;
  if (AGraphic) {
    switch (ACode) {
    case 1:
    case 2:
      Target = std::make_unique<TMetafile>();
      break;
    case 3:
      Target = std::make_unique<TBitmap>();
      break;
    case 4:
    case 5:
      Target = std::make_unique<TJPEGImage>();
      break;
    case 9:
      Target = std::make_unique<TPngImage>();
      break;
    default:
      break;
    }
  }
  if (!Target) {
    ShowMessageBox(this, TkvMessageKind::Information, {}, UnknownFormat);
    return false;
  }
  // The screen's longer side for the picture's longer side.
  int32_t W = AGraphic->GetWidth(), H = AGraphic->GetHeight();
  const double Ratio = H != 0 ? double(W) / H : 1.0;
  const TSize Screen = GetScreenMetrics().Pixels;
  if (Ratio <= 1) {
    H = Screen.cy;
    W = int32_t(std::lround(H * Ratio));
  } else {
    W = Screen.cx;
    H = int32_t(std::lround(W / Ratio));
  }
  W = std::max(W, 1);
  H = std::max(H, 1);
  const TRect R{0, 0, W, H};
  const auto DrawBitmap = [&](TBitmap& B) {
    B.SetSize(W, H);
    B.GetCanvas().FillRect(R, TBrushSpec::Solid(clWhite));
    DrawGraphicOn(&B, R, AGraphic);
  };
  std::vector<uint8_t> ClassicMetafile;
  if (auto* B = dynamic_cast<TBitmap*>(Target.get())) {
    DrawBitmap(*B);
  } else if (auto* M = dynamic_cast<TMetafile*>(Target.get())) {
    M->SetWidth(W);
    M->SetHeight(H);
    DrawGraphicOn(M, R, AGraphic);
    M->SetEnhanced(ACode == 2);
    // The classic format is written as such (the picture class writes enhanced bytes only).
    if (ACode == 1) ClassicMetafile = EmfToWmf(M->GetData(), MM_ANISOTROPIC, true);
  } else {
    TBitmap Pixels;
    DrawBitmap(Pixels);
    Target->Assign(Pixels);
  }
  SaveReplacing(AFileName, [&](TStream& S) {
    if (!ClassicMetafile.empty())
      S.WriteBuffer(ClassicMetafile.data(), int64_t(ClassicMetafile.size()));
    else
      Target->SaveToStream(S);
  });
  return true;
}

bool TFormMain::ExportToCADFormat(TGraphic* AGraphic, int32_t ACode, const std::string& AFileName) {
  auto* Image = dynamic_cast<TkvCADImage*>(AGraphic);
  if (!Image) {
    ShowMessageBox(this, TkvMessageKind::Information, {}, RasterToCAD);
    return false;
  }
  std::unique_ptr<TkvCADExport> Export;
  switch (ACode) {
  case 10:
    Export = NewExport<TkvCADtoDXF>(Image);
    break;
  case 12: {
    auto H = NewExport<TkvCADtoHPGL>(Image);
    H->SetXScale(40.0);
    Export = std::move(H);
    break;
  }
  case 30:
    Export = NewExport<TkvCADtoCGM>(Image);
    break;
  case 31:
    Export = NewExport<TkvCADtoSVG>(Image);
    break;
  case 32:
    Export = NewExport<TkvCADtoSWF>(Image);
    break;
  case 33: {
    TkvExportParams Params = DefaultExportParams;
    if (ShowPDFExportDialog(nullptr, Params)) {
      Export = NewExport<TkvPDFExport>(Image);
      Export->ApplyParams(Params);
    }
    break;
  }
  case 34:
    Export = NewExport<TkvCADtoDWG>(Image);
    break;
  default:
    break;
  }
  if (!Export) return false;
  Export->SaveToFile(AFileName);
  return true;
}

void TFormMain::mmiSaveAsBigEMFClick() {
  if (FkvPaintBox->Empty() || !FImg) return;
  std::string Name = SaveDialogProposal(".emf");
  int Index = 1;
  if (!ExecuteSaveDialog(this, "Metafiles (*.emf)|*.emf", Name, Index)) return;
  RememberSaveFolder(Name);
  if (LowerExtensionOf(Name) != ".emf")
    Name = std::filesystem::path(Name).replace_extension(".emf").string();
  if (!MayReplaceFile(this, Name, FFileName)) return;
  TWaitCursor Wait(this);
  SaveUnlessStopped(this, Name, [&] {
    std::unique_ptr<TMetafile> M = FImg->ExportToMetafile(3276700);
    SaveReplacing(Name, [&](TStream& S) { M->SaveToStream(S); });
  });
}

void TFormMain::mmiSaveAsJpgClick() {
  if (FkvPaintBox->Empty()) return;
  ExportToFile(FGraphic, FOpenDialogFileName, GetFormatCodeByExt(".jpg"));
}

void TFormMain::mmiSavePDFClick() {
  if (FkvPaintBox->Empty()) return;
  ExportToFile(FGraphic, FOpenDialogFileName, GetFormatCodeByExt(".pdf"));
}
