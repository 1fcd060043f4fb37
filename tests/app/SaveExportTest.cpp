// "Save As...", "Save as Big EMF" and the hidden JPEG and PDF items: the filter's export codes,
// the names written, the raster sizes, the PDF dialog's say, pictures that are not drawings, the
// question before a save or a print to file replaces a file, and one corpus drawing saved through
// every entry and read back by an independent reader.
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "TestSupportInk.h"
#include "app/ExportOptionsDialog.h"
#include "app/kvDrawGraphic.h"
#include "app/kvDrawingNavigator.h"
#include "export/MetafileToDXF.h"
#include "export/PlotWriterTestSupport.h"
#include "model/DXFLayout.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Picture.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"
#include "platform/WindowsMetafile.h"

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

int RunSaveTool(const std::string& ACmd) {
  return std::system((ACmd + " >/dev/null 2>&1").c_str());
}

TBytes SavedBytes(const fs::path& APath) {
  std::ifstream In(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(In), {});
}

// The functions of the records of a placeable classic metafile, in order.
std::vector<uint16_t> ClassicFunctions(const TBytes& AFile) {
  std::vector<uint16_t> R;
  for (size_t Pos = WmfPlaceableSize + 18; Pos + 6 <= AFile.size();) {
    const uint32_t Words = uint32_t(AFile[Pos] | AFile[Pos + 1] << 8 | AFile[Pos + 2] << 16 |
                                    uint32_t(AFile[Pos + 3]) << 24);
    R.push_back(uint16_t(AFile[Pos + 4] | AFile[Pos + 5] << 8));
    if (Words < 3 || R.back() == 0) break;
    Pos += size_t(Words) * 2;
  }
  return R;
}

std::string FileText(const fs::path& APath) {
  const TBytes B = SavedBytes(APath);
  return std::string(B.begin(), B.end());
}

// The process's working folder for the life of the scope.
class TWorkingFolderScope {
public:
  explicit TWorkingFolderScope(const fs::path& AFolder) : FSaved(fs::current_path()) {
    fs::current_path(AFolder);
  }
  ~TWorkingFolderScope() {
    std::error_code Ec;
    fs::current_path(FSaved, Ec);
  }
  TWorkingFolderScope(const TWorkingFolderScope&) = delete;
  TWorkingFolderScope& operator=(const TWorkingFolderScope&) = delete;

private:
  fs::path FSaved;
};

class SaveExportTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FSave = std::make_unique<TkvSaveDialogHookScope>(
        [this](QWidget*, const std::string& AFilter, std::string& AName, int& AIndex) {
          ++SaveRuns;
          SaveFilter = AFilter;
          Proposed = AName;
          if (!SaveAnswer) return false;
          AName = SaveAnswer->first;
          AIndex = SaveAnswer->second;
          return true;
        });
    FModal = std::make_unique<TkvModalDialogHookScope>([this](QDialog& D) {
      ++PdfRuns;
      auto* P = dynamic_cast<TfmPDFExport*>(&D);
      if (!P) return int(QDialog::Rejected);
      if (PdfEdit) PdfEdit(*P);
      (PdfOk ? P->FbtnOk : P->FbtnCancel)->click();
      return D.result();
    });
  }
  void TearDown() override {
    FModal.reset();
    FSave.reset();
    MainWindowTest::TearDown();
  }
  // "Save As..." answered with AName and the 1-based filter entry AIndex.
  void SaveAs(const fs::path& AName, int AIndex) {
    SaveAnswer = {AName.string(), AIndex};
    Window().BtnSaveClick();
  }

  std::optional<std::pair<std::string, int>> SaveAnswer;
  std::string SaveFilter, Proposed;
  int SaveRuns = 0, PdfRuns = 0;
  bool PdfOk = true;
  std::function<void(TfmPDFExport&)> PdfEdit;
  TScreenMetricsScope Screen{TDeviceMetrics{{1920, 1080}, {508, 286}}};

private:
  std::unique_ptr<TkvSaveDialogHookScope> FSave;
  std::unique_ptr<TkvModalDialogHookScope> FModal;
};

} // namespace

TEST_F(SaveExportTest, FilterEntriesLeadToTheirExportCodes) {
  const std::vector<std::pair<std::string, int32_t>> Expected = {
      {".bmp", 3},  {".jpg", 4},  {".emf", 2},  {".wmf", 1},  {".png", 9},  {".svg", 31},
      {".cgm", 30}, {".pdf", 33}, {".plt", 12}, {".swf", 32}, {".dxf", 10}, {".dwg", 34}};
  const auto& Entries = Window().GetSaveDialogFilter();
  ASSERT_EQ(Entries.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) {
    ASSERT_FALSE(Entries[I].Exts.empty()) << I;
    EXPECT_EQ(Entries[I].Exts.front(), Expected[I].first) << I;
    EXPECT_EQ(GetFormatCodeByExt(Entries[I].Exts.front()), Expected[I].second) << I;
  }
}

TEST_F(SaveExportTest, PdfEntryAsksTheOptionsAndCancelWritesNothing) {
  DialogAnswer = WriteDrawing("plan");
  Window().MIOpenClick();
  ASSERT_NE(Window().GetImg(), nullptr);

  PdfOk = false;
  SaveAs(Folder / "plan", 8);
  EXPECT_EQ(Proposed, (Folder / "plan").string());
  EXPECT_EQ(PdfRuns, 1);
  EXPECT_FALSE(fs::exists(Folder / "plan.pdf"));

  PdfOk = true;
  SaveAs(Folder / "plan", 8);
  EXPECT_EQ(PdfRuns, 2);
  ASSERT_TRUE(fs::exists(Folder / "plan.pdf"));
  EXPECT_EQ(RunSaveTool("qpdf --check '" + (Folder / "plan.pdf").string() + "'"), 0);
  EXPECT_TRUE(Messages.empty());
}

// The page written is the one the options dialog shows, the landscape A4 it opens with included.
TEST_F(SaveExportTest, PdfPageIsTheDialogsPage) {
  Open(WriteDrawing("plan", "size 400 200"));
  struct TCase {
    int SizeItem; // -1: as the dialog opens
    const char* MediaBox;
  };
  for (const TCase& C :
       {TCase{-1, "/MediaBox [0 0 841.89 595.28]"}, TCase{8, "/MediaBox [0 0 595.28 841.89]"},
        TCase{3, "/MediaBox [0 0 2383.94 1683.78]"}}) {
    SCOPED_TRACE(C.SizeItem);
    PdfEdit = [&](TfmPDFExport& D) {
      if (C.SizeItem >= 0) D.FFrame->cbSizes->setCurrentIndex(C.SizeItem);
    };
    SaveAs(Folder / "page", 8);
    const TBytes B = SavedBytes(Folder / "page.pdf");
    const std::string Text(B.begin(), B.end());
    EXPECT_NE(Text.find(C.MediaBox), std::string::npos);
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(SaveExportTest, ANameOfAnotherFormatGetsTheEntrysExtension) {
  Open(WriteDrawing("plan"));
  SaveAs(Folder / "plan.png", 12);
  EXPECT_FALSE(fs::exists(Folder / "plan.png"));
  ASSERT_TRUE(fs::exists(Folder / "plan.png.dwg"));
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(SavedBytes(Folder / "plan.png.dwg").data()), 4),
      "AC10");
  // A name of the entry's own format stays as it is, in any letter case.
  SaveAs(Folder / "Plan.BMP", 1);
  EXPECT_TRUE(fs::exists(Folder / "Plan.BMP"));
}

// The hidden JPEG item writes beside the opened file under its full name, however the drawing
// came to the window: a drawing in another folder than the working one.
TEST_F(SaveExportTest, TheHiddenJpegItemWritesBesideTheDrawingOpenedAnyWay) {
  fs::create_directories(Folder / "work");
  fs::create_directories(Folder / "drawings");
  const std::string Drawing = WriteDrawing("drawings/beside");
  const fs::path Jpeg = Folder / "drawings" / "beside.kvtest.jpg";
  TWorkingFolderScope Working(Folder / "work");
  struct TCase {
    const char* Route;
    std::function<void()> Open;
  };
  const TCase Cases[] = {
      {"the open command",
       [&] {
         DialogAnswer = Drawing;
         Window().MIOpenClick();
       }},
      {"a drop", [&] { Window().DropFiles({Drawing}); }},
      {"the recent list", [&] { Window().mmiRecent->actions().front()->trigger(); }},
      {"the command line", [&] { Window({Drawing}); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Route);
    DestroyWindow();
    fs::remove(Jpeg);
    for (const auto& E : fs::directory_iterator(Folder / "work"))
      fs::remove_all(E.path());
    C.Open();
    ASSERT_EQ(Window().GetFileName(), Drawing);
    Window().mmiSaveAsJpgClick();
    EXPECT_TRUE(fs::exists(Jpeg));
    EXPECT_TRUE(fs::is_empty(Folder / "work"));
  }
  EXPECT_TRUE(Messages.empty());
}

// The save dialogs start in the drawing's folder, not in the process's working folder, then in
// the folder saved into last, until another drawing opens; a cancelled open forgets nothing.
TEST_F(SaveExportTest, SaveDialogsStartBesideTheDrawing) {
  for (const char* Sub : {"work", "drawings", "out", "other"})
    fs::create_directories(Folder / Sub);
  WriteDrawing("drawings/plan");
  WriteDrawing("other/site");
  TWorkingFolderScope Working(Folder / "work");
  const auto Proposals = [&] {
    SaveAnswer.reset();
    Window().BtnSaveClick();
    const std::string SaveAsName = Proposed;
    Window().mmiSaveAsBigEMFClick();
    return std::pair{SaveAsName, Proposed};
  };
  using TNames = std::pair<std::string, std::string>;
  const auto In = [&](const char* ASub, const char* AStem) {
    return TNames{(Folder / ASub / AStem).string(), (Folder / ASub / AStem).string() + ".emf"};
  };

  // Opened by a name relative to the working folder.
  DialogAnswer = "../drawings/plan.kvtest";
  Window().MIOpenClick();
  ASSERT_NE(Window().GetImg(), nullptr);
  EXPECT_EQ(Proposals(), In("drawings", "plan"));

  DialogAnswer.reset();
  Window().MIOpenClick();
  EXPECT_EQ(Window().GetOpenDialogFileName(), "../drawings/plan.kvtest");
  EXPECT_EQ(Proposals(), In("drawings", "plan"));
  Window().mmiSaveAsJpgClick();
  Window().mmiSavePDFClick();
  EXPECT_TRUE(fs::exists(Folder / "drawings" / "plan.kvtest.jpg"));
  EXPECT_TRUE(fs::exists(Folder / "drawings" / "plan.kvtest.pdf"));
  EXPECT_TRUE(fs::is_empty(Folder / "work"));

  SaveAs(Folder / "out" / "plan.svg", 6);
  EXPECT_TRUE(fs::exists(Folder / "out" / "plan.svg"));
  EXPECT_EQ(Proposals(), In("out", "plan"));

  DialogAnswer = (Folder / "other" / "site.kvtest").string();
  Window().MIOpenClick();
  EXPECT_EQ(Proposals(), In("other", "site"));
  EXPECT_TRUE(fs::is_empty(Folder / "work"));
  EXPECT_TRUE(Messages.empty());
}

// Every command that writes a file asks before it replaces one, naming it, and says plainly when
// it is the drawing open in the window, however that was spelt; "No" writes nothing and says so.
// Each row opens d/plan.dxf anew and writes in d/.
TEST_F(SaveExportTest, ReplacingAFileIsAskedFirst) {
  enum TCommand { cmSaveAs, cmBigEmf, cmJpg, cmPdf, cmPrint, cmPrint1 };
  enum TOpenedAs { oaAbsolute, oaRelative, oaLinkedFolder };
  enum TAsked { akNothing, akAFile, akTheDrawing };
  struct TCase {
    const char* Row;
    TCommand Command;
    const char* Chosen; // the save dialog's name or the printer's file, in d/
    int Index;          // the save dialog's entry
    TOpenedAs OpenedAs;
    bool Exists;        // Target is there before (plan.dxf always is: the drawing)
    const char* Target; // the file the command writes, in d/
    TAsked Asked;
    bool Yes;
    const char* Magic; // in the file written
  };
  const TCase Cases[] = {
      {"DXF over the drawing, No", cmSaveAs, "plan", 11, oaAbsolute, true, "plan.dxf", akTheDrawing,
       false, ""},
      {"DXF over the drawing, Yes", cmSaveAs, "plan", 11, oaAbsolute, true, "plan.dxf",
       akTheDrawing, true, "AC1015"},
      {"the drawing's name typed, opened by a relative name", cmSaveAs, "plan.dxf", 11, oaRelative,
       true, "plan.dxf", akTheDrawing, false, ""},
      {"the drawing opened through a linked folder", cmSaveAs, "plan", 11, oaLinkedFolder, true,
       "plan.dxf", akTheDrawing, false, ""},
      {"another file, No", cmSaveAs, "other", 1, oaAbsolute, true, "other.bmp", akAFile, false, ""},
      {"another file, Yes", cmSaveAs, "other", 1, oaAbsolute, true, "other.bmp", akAFile, true,
       "BM"},
      {"a new name", cmSaveAs, "fresh", 5, oaAbsolute, false, "fresh.png", akNothing, true, "PNG"},
      // Another file where the file system keeps letter case apart (checked below).
      {"the drawing's name in capitals", cmSaveAs, "PLAN", 11, oaAbsolute, false, "PLAN.dxf",
       akNothing, false, "AC1015"},
      {"big EMF over another file, No", cmBigEmf, "plan", 1, oaAbsolute, true, "plan.emf", akAFile,
       false, ""},
      {"big EMF, a new name", cmBigEmf, "fresh", 1, oaAbsolute, false, "fresh.emf", akNothing, true,
       " EMF"},
      {"the JPEG beside the drawing, Yes", cmJpg, "", 0, oaRelative, true, "plan.dxf.jpg", akAFile,
       true, "JFIF"},
      {"the PDF beside the drawing, No", cmPdf, "", 0, oaAbsolute, true, "plan.dxf.pdf", akAFile,
       false, ""},
      {"print to the drawing, No", cmPrint, "plan.dxf", 0, oaAbsolute, true, "plan.dxf",
       akTheDrawing, false, ""},
      {"print 1:1 to the drawing opened through a link, Yes", cmPrint1, "plan.dxf", 0,
       oaLinkedFolder, true, "plan.dxf", akTheDrawing, true, "%PDF"},
      // The toolkit's print dialog asks about any file; the window adds only the drawing's case.
      {"print to another file", cmPrint, "other.pdf", 0, oaAbsolute, true, "other.pdf", akNothing,
       true, "%PDF"},
  };
  TScreenMetricsScope Small(TDeviceMetrics{{320, 240}, {85, 64}});
  const fs::path D = Folder / "d", Drawing = D / "plan.dxf";
  fs::create_directory_symlink(D, Folder / "link");
  const std::string Sample = FileText(KV_TEST_DATA_DIR "/../../samples/sample.dxf");
  ASSERT_FALSE(Sample.empty());
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Row);
    DestroyWindow();
    fs::remove_all(D);
    fs::create_directory(D);
    std::ofstream(Drawing, std::ios::binary) << Sample;
    const fs::path Target = D / C.Target;
    if (C.Exists && Target != Drawing) std::ofstream(Target, std::ios::binary) << "old bytes";
    // Where the file system ignores letter case, PLAN.dxf is the drawing.
    const TAsked Asked =
        fs::exists(Target) && fs::equivalent(Target, Drawing) ? akTheDrawing : C.Asked;
    const std::string Before = FileText(Target);
    std::optional<TWorkingFolderScope> Relative;
    if (C.OpenedAs == oaRelative) Relative.emplace(D);
    DialogAnswer = C.OpenedAs == oaRelative       ? "plan.dxf"
                   : C.OpenedAs == oaLinkedFolder ? (Folder / "link" / "plan.dxf").string()
                                                  : Drawing.string();
    TFormMain& W = Window();
    W.MIOpenClick();
    ASSERT_NE(W.GetImg(), nullptr);
    Messages.clear();
    Questions.clear();
    QuestionAnswer = C.Yes;
    const int PdfDialogs = PdfRuns;
    TkvPrintDialogHookScope PrintDialog([](QWidget*, QPrinter&) { return true; });
    W.GetPrinter().setOutputFormat(QPrinter::PdfFormat);
    W.GetPrinter().setResolution(96);
    W.GetPrinter().setOutputFileName(QString::fromStdString((D / C.Chosen).string()));
    SaveAnswer = {(D / C.Chosen).string(), C.Index};
    switch (C.Command) {
    case cmSaveAs:
      W.BtnSaveClick();
      break;
    case cmBigEmf:
      W.mmiSaveAsBigEMFClick();
      break;
    case cmJpg:
      W.mmiSaveAsJpgClick();
      break;
    case cmPdf:
      W.mmiSavePDFClick();
      break;
    case cmPrint:
      W.MIPrintClick();
      break;
    case cmPrint1:
      W.BtnPrint1Click();
      break;
    }
    EXPECT_EQ(Questions.size(), Asked == akNothing ? 0u : 1u);
    if (Asked != akNothing && !Questions.empty()) {
      EXPECT_NE(Questions[0].find((D / C.Target).string()), std::string::npos) << Questions[0];
      EXPECT_EQ(Questions[0].find("the drawing open in this window") != std::string::npos,
                Asked == akTheDrawing)
          << Questions[0];
    }
    const std::string After = FileText(Target);
    if (Asked != akNothing && !C.Yes) {
      EXPECT_TRUE(After == Before) << "the file was written";
      EXPECT_EQ(PdfRuns, PdfDialogs);
      EXPECT_EQ(Messages.size(), 1u);
      for (const TShownMessage& M : Messages) {
        EXPECT_EQ(M.Kind, TkvMessageKind::Information);
        EXPECT_NE(M.Text.find("Nothing was written"), std::string::npos) << M.Text;
        EXPECT_NE(M.Text.find(C.Target), std::string::npos) << M.Text;
      }
    } else {
      EXPECT_TRUE(After != Before) << "the file was not written";
      EXPECT_NE(After.find(C.Magic), std::string::npos);
      EXPECT_TRUE(Messages.empty());
    }
    if (Asked != akTheDrawing) EXPECT_TRUE(FileText(Drawing) == Sample) << "the drawing changed";
  }
}

TEST_F(SaveExportTest, RasterSizeFollowsTheScreensLongerSide) {
  struct TCase {
    const char* Spec;
    int32_t W, H;
  };
  for (const TCase& C : {TCase{"size 400 200", 1920, 960}, TCase{"size 200 400", 540, 1080}}) {
    SCOPED_TRACE(C.Spec);
    DestroyWindow();
    Open(WriteDrawing("ratio", C.Spec));
    ASSERT_NE(Window().GetImg(), nullptr);
    const TGraphic* G = Window().GetGraphic();
    ASSERT_NEAR(double(G->GetWidth()) / G->GetHeight(), double(C.W) / C.H, 0.01);
    const fs::path Out = Folder / "ratio.bmp";
    fs::remove(Out);
    SaveAs(Out, 1);
    TBitmap B;
    B.LoadFromFile(Out.string());
    EXPECT_NEAR(B.GetWidth(), C.W, 1);
    EXPECT_NEAR(B.GetHeight(), C.H, 1);
  }
}

TEST_F(SaveExportTest, BigEmfTakesTheMetafileExtension) {
  DialogAnswer = WriteDrawing("plan");
  Window().MIOpenClick();
  SaveAnswer = {(Folder / "plan.wmf").string(), 1};
  Window().mmiSaveAsBigEMFClick();
  EXPECT_EQ(Proposed, (Folder / "plan.emf").string());
  EXPECT_EQ(SaveFilter, "Metafiles (*.emf)|*.emf");
  EXPECT_FALSE(fs::exists(Folder / "plan.wmf"));
  ASSERT_TRUE(fs::exists(Folder / "plan.emf"));
  TMetafile M;
  M.LoadFromFile((Folder / "plan.emf").string());
  // A big picture (metres across, as far as the engine's metafile limit goes) of the drawing's
  // proportions.
  EXPECT_GT(std::max(M.GetMMWidth(), M.GetMMHeight()), 500000);
  EXPECT_NEAR(double(M.GetMMWidth()) / M.GetMMHeight(), 4.0 / 3.0, 0.01);
}

// A save that fails half way (the disk full after a few bytes) keeps the file it would have
// replaced byte for byte, says so, and leaves no temporary file; with room it replaces the file.
TEST_F(SaveExportTest, FailedSaveKeepsTheOldFile) {
  TScreenMetricsScope Small(TDeviceMetrics{{320, 240}, {85, 64}});
  Open(WriteDrawing("plan"));
  const std::string Old = "the picture saved yesterday";
  struct TCase {
    const char* Name;
    int Index; // 0: "Save as Big EMF"
    std::string Magic;
  };
  using namespace std::string_literals;
  for (const TCase& C : {TCase{"plan.bmp", 1, "BM"s}, TCase{"plan.jpg", 2, "\xFF\xD8"s},
                         TCase{"plan.emf", 3, "\x01\0\0\0"s}, TCase{"plan.wmf", 4, "\xD7\xCD"s},
                         TCase{"plan.png", 5, "\x89PNG"s}, TCase{"plan.svg", 6, "<?xml"s},
                         TCase{"big.emf", 0, "\x01\0\0\0"s}}) {
    SCOPED_TRACE(C.Name);
    const fs::path Out = Folder / C.Name;
    std::ofstream(Out, std::ios::binary) << Old;
    const auto Save = [&] {
      Messages.clear();
      SaveAnswer = {Out.string(), std::max(C.Index, 1)};
      (C.Index == 0 ? Window().mmiSaveAsBigEMF : Window().mmiSaveAs)->trigger();
    };
    {
      TReplacingFileWriteLimitScope Full(16);
      Save();
    }
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Error);
    const TBytes Kept = SavedBytes(Out);
    EXPECT_EQ(std::string(Kept.begin(), Kept.end()), Old);
    for (const auto& E : fs::directory_iterator(Folder))
      EXPECT_EQ(E.path().string().find(".tmp"), std::string::npos) << E.path();
    Save();
    EXPECT_TRUE(Messages.empty());
    const TBytes Saved = SavedBytes(Out);
    ASSERT_GT(Saved.size(), 100u);
    EXPECT_EQ(std::string(Saved.begin(), Saved.begin() + C.Magic.size()), C.Magic);
  }
}

TEST_F(SaveExportTest, PicturesThatAreNoDrawingsAreNotSaved) {
  Open(WritePng("photo.png", 40, 30));
  ASSERT_EQ(Window().GetImg(), nullptr);
  ASSERT_NE(Window().GetGraphic(), nullptr);
  for (int Index = 1; Index <= 12; ++Index) {
    SCOPED_TRACE(Index);
    Messages.clear();
    SaveAs(Folder / "out", Index);
    ASSERT_EQ(Messages.size(), 1u);
    const bool Raster = Index <= 5;
    EXPECT_EQ(Messages[0].Text,
              Raster ? "Unknown format" : "Raster drawings can not be saved to CAD format");
  }
  EXPECT_EQ(PdfRuns, 0);
  for (const auto& E : fs::directory_iterator(Folder))
    EXPECT_NE(E.path().stem(), "out") << E.path();
  // "Save as Big EMF" asks nothing without a drawing.
  Window().mmiSaveAsBigEMFClick();
  EXPECT_EQ(SaveRuns, 12);
}

TEST_F(SaveExportTest, ExporterErrorsReachTheMessageBoxWithTheCursorBack) {
  Open(WriteDrawing("plan"));
  Window().setCursor(Qt::CrossCursor);
  SaveAnswer = {(Folder / "missing" / "plan.dxf").string(), 11};
  Window().mmiSaveAs->trigger();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Error);
  EXPECT_EQ(Window().cursor().shape(), Qt::CrossCursor);
  EXPECT_FALSE(fs::exists(Folder / "missing"));
}

TEST_F(SaveExportTest, SaveAndPrintCommandsFollowThePicture) {
  TFormMain& W = Window();
  const auto Commands = {W.mmiSaveAs,       W.BtnSave, W.mmiSaveAsJpg, W.mmiSavePDF,
                         W.mmiSaveAsBigEMF, W.MIPrint, W.BtnPrint,     W.BtnPrint1};
  W.UpdateCommands();
  for (QAction* A : Commands)
    EXPECT_FALSE(A->isEnabled()) << A->text().toStdString();
  EXPECT_FALSE(W.mmiSaveAsJpg->isVisible());
  EXPECT_FALSE(W.mmiSavePDF->isVisible());
  Open(WriteDrawing("plan"));
  W.UpdateCommands();
  // Hidden actions answer disabled whatever they are set to.
  for (QAction* A : Commands)
    if (A->isVisible()) {
      EXPECT_TRUE(A->isEnabled()) << A->text().toStdString();
    }
}

// One real drawing through every entry of the save dialog; each file is read by a reader that
// is not the writer: python3-pil for the pictures, our metafile player (against the drawing's
// own ink) for EMF and WMF, rsvg-convert, qpdf, python3-ezdxf, our DWG reader, hp2xx, and the
// format walkers of the plot-writer tests for CGM and SWF.
TEST_F(SaveExportTest, CorpusDrawingThroughEveryEntry) {
  const fs::path Source = CorpusFile("dxf/POLI-ALL210_12.DXF");
  ASSERT_FALSE(Source.empty());
  ASSERT_EQ(RunSaveTool("command -v rsvg-convert && command -v qpdf && command -v hp2xx"), 0);
  // A smaller screen keeps the raster files small; the sizes' rule has its own test.
  TScreenMetricsScope Small(TDeviceMetrics{{800, 450}, {212, 119}});
  Open(Source.string());
  TGraphic* Drawing = Window().GetImg();
  ASSERT_NE(Drawing, nullptr);
  const std::string Pil =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "im.load(); sys.exit(0 if (im.format, im.size) == (sys.argv[2], (int(sys.argv[3]), "
      "int(sys.argv[4]))) else 1)\" ";
  const std::string Ezdxf =
      "/usr/bin/python3 -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); "
      "a = d.audit(); sys.exit(1 if a.has_errors or len(d.modelspace()) == 0 else 0)\" ";
  const TGraphic* G = Drawing;
  const double Ratio = double(G->GetWidth()) / G->GetHeight();
  const int32_t W = Ratio <= 1 ? int32_t(std::lround(450 * Ratio)) : 800;
  const int32_t H = Ratio <= 1 ? 450 : int32_t(std::lround(800 / Ratio));
  const std::string Size = " " + std::to_string(W) + " " + std::to_string(H);
  // The drawing's own ink at the raster size, for the metafiles.
  TDC Direct(W, H);
  Drawing->Draw(Direct, {0, 0, W, H});

  const auto& Entries = Window().GetSaveDialogFilter();
  for (int Index = 1; Index <= int(Entries.size()); ++Index) {
    const std::string Ext = Entries[size_t(Index - 1)].Exts.front();
    SCOPED_TRACE(Ext);
    const fs::path Out = Folder / ("poli" + Ext);
    SaveAs(Folder / "poli", Index);
    ASSERT_TRUE(fs::exists(Out));
    const std::string Q = " '" + Out.string() + "'";
    if (Ext == ".bmp" || Ext == ".png" || Ext == ".jpg") {
      const std::string Format = Ext == ".bmp" ? "BMP" : Ext == ".png" ? "PNG" : "JPEG";
      EXPECT_EQ(RunSaveTool(Pil + Q + " " + Format + Size), 0);
    } else if (Ext == ".emf" || Ext == ".wmf") {
      TMetafile Read;
      if (Ext == ".wmf") {
        // The classic records, turned into enhanced ones over the placeable header's box.
        const TBytes B = SavedBytes(Out);
        ASSERT_TRUE(IsWmfPlaceable(B));
        // The line drawing's own records, not a picture of them: lines and no bitmap.
        const std::vector<uint16_t> F = ClassicFunctions(B);
        EXPECT_GT(std::count(F.begin(), F.end(), 0x0325), 100); // polylines
        EXPECT_EQ(std::count(F.begin(), F.end(), 0x0F43), 0);   // bitmaps
        EXPECT_EQ(F.back(), 0);
        const std::span<const uint8_t> Records(B.data() + WmfPlaceableSize,
                                               B.size() - WmfPlaceableSize);
        Read.SetData(WmfToEmf(Records, ReadWmfPlaceable(B)));
      } else {
        Read.LoadFromFile(Out.string());
      }
      TDC Played(W, H);
      Read.Draw(Played, {0, 0, W, H});
      EXPECT_GE(InkIoU(Played, Direct, 1).IoU, 0.9);
    } else if (Ext == ".svg") {
      EXPECT_EQ(
          RunSaveTool("rsvg-convert -w 800 -o '" + (Folder / "poli_svg.png").string() + "'" + Q),
          0);
    } else if (Ext == ".pdf") {
      EXPECT_EQ(RunSaveTool("qpdf --check" + Q), 0);
    } else if (Ext == ".dxf") {
      EXPECT_EQ(RunSaveTool(Ezdxf + Q), 0);
    } else if (Ext == ".plt") {
      EXPECT_EQ(RunSaveTool("cd '" + Folder.string() + "' && hp2xx -q -m png -f poli_plt.png" + Q),
                0);
      EXPECT_TRUE(fs::exists(Folder / "poli_plt.png"));
    } else if (Ext == ".cgm") {
      const TCgmFile F = WalkCgm(SavedBytes(Out));
      EXPECT_TRUE(F.EndsExactly);
      EXPECT_EQ(F.Count(0, 1), 1u); // BEGIN METAFILE
      EXPECT_EQ(F.Count(0, 2), 1u); // END METAFILE
      EXPECT_GT(F.Elements.size(), 20u);
    } else if (Ext == ".swf") {
      const TSwfMovie M = ReadSwf(SavedBytes(Out));
      EXPECT_TRUE(M.Good);
      EXPECT_FALSE(M.Figures.empty());
    }
  }
  EXPECT_TRUE(Messages.empty());
  // The DWG goes back through our reader.
  DestroyWindow();
  Open((Folder / "poli.dwg").string());
  ASSERT_NE(Window().GetImg(), nullptr);
  EXPECT_GT(Window().GetImg()->GetWidth(), 0);
}

// "Save As..." SVG writes the layout shown and no other (the writer's own selection, the current
// layout, which the command leaves as it is): no hidden groups of other layouts, and a file
// rsvg-convert draws, of the sheet when the sheet is shown.
TEST_F(SaveExportTest, SvgHoldsTheLayoutShownOnly) {
  ASSERT_EQ(RunSaveTool("command -v rsvg-convert"), 0);
  Open(std::string(KV_TEST_DATA_DIR) + "/../../samples/sample.dxf");
  TFormMain& W = Window();
  ASSERT_NE(W.GetImg(), nullptr);
  ASSERT_EQ(W.cbLayouts->count(), 2);
  std::vector<std::string> Bodies;
  for (int Index : {0, 1}) {
    W.cbLayouts->setCurrentIndex(Index);
    ASSERT_EQ(W.GetImg()->GetCurrentLayout(), W.GetImg()->GetLayout(Index));
    const fs::path Out = Folder / ("layout" + std::to_string(Index) + ".svg");
    SaveAs(Out, 6);
    const TBytes B = SavedBytes(Out);
    const std::string Text(B.begin(), B.end());
    EXPECT_EQ(Text.find("<g"), std::string::npos) << Index;
    EXPECT_EQ(Text.find("display=\"none\""), std::string::npos) << Index;
    const size_t Body = Text.find("</desc>");
    ASSERT_NE(Body, std::string::npos);
    Bodies.push_back(Text.substr(Body));
    EXPECT_GT(std::count(Text.begin(), Text.end(), '\n'), 20) << Index;
    EXPECT_EQ(RunSaveTool("rsvg-convert -w 400 -o '" + (Folder / "layout.png").string() + "' '" +
                          Out.string() + "'"),
              0)
        << Index;
  }
  // The model and the sheet draw differently.
  EXPECT_NE(Bodies[0], Bodies[1]);
  EXPECT_TRUE(Messages.empty());
}

// The picture drawn into the metafile-to-DXF converter comes out as a DXF that an independent
// reader audits clean.
TEST_F(SaveExportTest, DrawingIntoTheConverterGivesAnAuditedDxf) {
  const fs::path Source = CorpusFile("dxf/POLI-ALL210_12.DXF");
  ASSERT_FALSE(Source.empty());
  Open(Source.string());
  ASSERT_NE(Window().GetImg(), nullptr);
  TkvDXFExport Converter;
  DrawGraphicOn(&Converter, {0, 0, 800, 600}, Window().GetGraphic());
  EXPECT_GT(Converter.Figures().size(), 10u);
  const fs::path Out = Folder / "converted.dxf";
  Converter.SaveToFile(Out.string());
  ASSERT_TRUE(fs::exists(Out));
  EXPECT_EQ(RunSaveTool("/usr/bin/python3 -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); "
                        "a = d.audit(); sys.exit(1 if a.has_errors or len(d.modelspace()) == 0 "
                        "else 0)\" '" +
                        Out.string() + "'"),
            0);
}
