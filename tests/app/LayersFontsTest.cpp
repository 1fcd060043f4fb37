// The layers dialog, "Fonts options" and the search-path editor.
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MainWindowTestSupport.h"
#include "app/FontsDialog.h"
#include "app/LayersDialog.h"
#include "app/PathsDialog.h"
#include "app/kvDrawingNavigator.h"
#include "foundation/kvColors.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "platform/Bitmap.h"
#include "platform/IniFile.h"

using namespace kvtest;

namespace {

// Runs AAnswer on the next modal dialog once it is shown.
void AnswerNextDialog(const std::function<void(QDialog*)>& AAnswer) {
  QTimer::singleShot(0, [AAnswer] {
    auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (D) AAnswer(D);
  });
}

int RowOfLayer(const TfmLayers& D, const std::string& AName) {
  for (int I = 0; D.LayerOfRow(I); ++I)
    if (QString::fromStdString(D.LayerOfRow(I)->GetName())
            .compare(QString::fromStdString(AName), Qt::CaseInsensitive) == 0)
      return I;
  return -1;
}

std::vector<uint8_t> ViewPixels(TkvDrawingNavigator& N) {
  QCoreApplication::processEvents();
  std::unique_ptr<TGraphic> B = N.GetBufferBitmap();
  auto* Bmp = dynamic_cast<TBitmap*>(B.get());
  std::vector<uint8_t> R;
  for (int32_t Y = 0; Bmp && Y < Bmp->GetHeight(); ++Y) {
    const auto* Line = static_cast<const uint8_t*>(Bmp->GetScanLine(Y));
    R.insert(R.end(), Line, Line + Bmp->GetWidth() * 4);
  }
  return R;
}

std::string FileContents(const std::string& APath) {
  std::ifstream In(APath);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

} // namespace

TEST_F(MainWindowTest, LayersOffThenCancelAndColours) {
  TFormMain& W = Window();
  W.resize(700, 500);
  W.show();
  Open(CorpusFile("dxf/colors.dxf").string());
  ASSERT_NE(W.GetImg(), nullptr);
  TkvDrawingNavigator& View = *W.GetkvPaintBox();
  TkvDXFConverter* Doc = W.GetImg()->GetConverter();
  // The file has no "DEFPOINTS" layer: one is added, stored as plotted.
  if (!Doc->LayerByName("DEFPOINTS")) {
    auto* L = dynamic_cast<TkvDXFLayer*>(
        Doc->NewNamedEntity(Doc->GetSection(csLayers), &TkvDXFLayer::StaticClass(), "DEFPOINTS"));
    ASSERT_NE(L, nullptr);
    L->SetIsPlotting(true);
  }
  const std::vector<uint8_t> Shown = ViewPixels(View);
  TfmLayers D;
  D.SetUp(W.GetImg(), &View);
  const int Blue = RowOfLayer(D, "BLUE"), Red = RowOfLayer(D, "RED");
  const int Defpoints = RowOfLayer(D, "Defpoints");
  ASSERT_GE(Blue, 0);
  ASSERT_GE(Red, 0);
  ASSERT_GE(Defpoints, 0);
  EXPECT_EQ(D.lvLayers->topLevelItemCount(), W.GetImg()->GetConverter()->GetCount(csLayers));

  // Off: the view draws without the layer at once.
  D.lvLayersDblClick(Blue, TfmLayers::colOn);
  EXPECT_FALSE(D.LayerOfRow(Blue)->GetVisible());
  EXPECT_NE(ViewPixels(View), Shown);
  // A colour chosen for an index-coloured layer becomes a true colour ...
  TkvColorDialogHookScope Pick([](QWidget*, TColor& C) {
    C = RGB(1, 2, 3);
    return true;
  });
  D.lvLayersDblClick(Red, TfmLayers::colColor);
  EXPECT_EQ(D.LayerOfRow(Red)->GetColorCAD().Active, acRGBColor);
  // ... the name column does nothing, and "Defpoints" never plots.
  D.lvLayersDblClick(Red, TfmLayers::colName);
  D.lvLayersDblClick(Defpoints, TfmLayers::colPlot);
  EXPECT_FALSE(D.LayerOfRow(Defpoints)->GetIsPlotting());
  D.lvLayersDblClick(Defpoints, TfmLayers::colPlot);
  EXPECT_FALSE(D.LayerOfRow(Defpoints)->GetIsPlotting());

  // "Cancel" gives every layer back as it was, the index colour as an index.
  D.RestoreLayers();
  EXPECT_TRUE(D.LayerOfRow(Blue)->GetVisible());
  const TkvColorCAD C = D.LayerOfRow(Red)->GetColorCAD();
  EXPECT_EQ(C.Active, acIndexColor);
  EXPECT_EQ(C.Color, 10u);
  EXPECT_EQ(ViewPixels(View), Shown);
}

TEST_F(MainWindowTest, LayersDoubleClickTogglesTwice) {
  TFormMain& W = Window();
  Open(CorpusFile("dxf/colors.dxf").string());
  TfmLayers D;
  D.SetUp(W.GetImg(), W.GetkvPaintBox());
  const int Blue = RowOfLayer(D, "BLUE");
  ASSERT_GE(Blue, 0);
  // The list's signals in the order the toolkit sends them: a click on release, and for a double
  // click the click of the first release and the double click of the second press.
  const QModelIndex On = D.lvLayers->model()->index(Blue, TfmLayers::colOn);
  emit D.lvLayers->clicked(On);
  EXPECT_FALSE(D.LayerOfRow(Blue)->GetVisible());
  emit D.lvLayers->clicked(On);
  emit D.lvLayers->doubleClicked(On);
  EXPECT_FALSE(D.LayerOfRow(Blue)->GetVisible());
  D.RestoreLayers();
}

TEST_F(MainWindowTest, LayersDialogAnswersAndKeepsItsSize) {
  TFormMain& W = Window();
  EXPECT_FALSE(ShowLayersDialog(nullptr, W.GetkvPaintBox()));
  // A drawing without layers: an empty list, and "OK" answers True.
  std::unique_ptr<TkvCADImage> Empty = NewCADImage<TkvCADImage>();
  ASSERT_EQ(Empty->GetConverter()->GetCount(csLayers), 0);
  int Rows = -1;
  AnswerNextDialog([&](QDialog* D) {
    Rows = static_cast<TfmLayers*>(D)->lvLayers->topLevelItemCount();
    D->resize(520, 410);
    D->accept();
  });
  EXPECT_TRUE(ShowLayersDialog(Empty.get(), nullptr));
  EXPECT_EQ(Rows, 0);
  EXPECT_EQ(GetLayersDialogBounds().size(), QSize(520, 410));
  QSize Opened;
  AnswerNextDialog([&](QDialog* D) {
    Opened = D->size();
    D->reject();
  });
  EXPECT_FALSE(ShowLayersDialog(Empty.get(), nullptr));
  EXPECT_EQ(Opened, QSize(520, 410));
}

TEST(SearchPaths, ListEditing) {
  TfmPaths D;
  D.show();
  D.SetPaths("C:\\A;;C:\\B");
  EXPECT_EQ(D.lbPaths->count(), 2);
  EXPECT_EQ(D.lbPaths->currentRow(), 0);
  EXPECT_EQ(D.GetPaths(), "C:\\A;C:\\B;");
  // "Add" trims and compares without case; "Replace" takes the text as it stands.
  D.SetPaths("c:\\a");
  D.edPath->setText("  C:\\A  ");
  D.btnAddClick();
  EXPECT_EQ(D.GetPaths(), "c:\\a;");
  D.edPath->setText(" /x ");
  D.btnAddClick();
  EXPECT_EQ(D.GetPaths(), "c:\\a;/x;");
  EXPECT_EQ(D.lbPaths->currentRow(), 1);
  D.btnReplaceClick();
  EXPECT_EQ(D.GetPaths(), "c:\\a; /x ;");
  D.btnUpClick();
  EXPECT_EQ(D.GetPaths(), " /x ;c:\\a;");
  EXPECT_EQ(D.lbPaths->currentRow(), 0);
  D.btnUpClick();
  EXPECT_EQ(D.GetPaths(), " /x ;c:\\a;");
  // Typing enables both edit buttons, a click on a row copies it and disables them.
  QTest::keyClick(D.edPath, Qt::Key_Z);
  EXPECT_TRUE(D.btnAdd->isEnabled());
  EXPECT_TRUE(D.btnReplace->isEnabled());
  D.lbPaths->setCurrentRow(1);
  D.lbPathsClick();
  EXPECT_EQ(D.edPath->text(), "c:\\a");
  EXPECT_FALSE(D.btnAdd->isEnabled());
  // Missing folders go with "Delete Invalid Paths"; an existing one stays.
  const std::string Here = std::filesystem::temp_directory_path().string();
  D.SetPaths("/no/such/folder;" + Here + ";/nor/this");
  D.btnDeleteInvalidClick();
  EXPECT_EQ(D.GetPaths(), Here + ";");
  D.SetPaths("/no/such/folder;/nor/this");
  D.btnDeleteInvalidClick();
  EXPECT_EQ(D.GetPaths(), "");
  EXPECT_TRUE(IsExistingFolder(Here));
  EXPECT_FALSE(IsExistingFolder(""));
}

TEST_F(MainWindowTest, FontsOptions) {
  TFormMain& W = Window();
  TIniFile& Ini = *W.GetOptions();
  Ini.WriteString("General", "SHX default font", "before.shx");
  const std::string Stored = FileContents(Ini.GetFileName());
  SHXDefaultFont = "before.shx";
  // "Cancel" changes neither the engine values nor the file.
  AnswerNextDialog([](QDialog* D) {
    static_cast<TfmFonts*>(D)->edSHXDefaultFont->setText("other.shx");
    D->reject();
  });
  EXPECT_FALSE(ShowFontsDialog(&Ini, &W));
  EXPECT_EQ(SHXDefaultFont, "before.shx");
  EXPECT_EQ(FileContents(Ini.GetFileName()), Stored);

  // A cleared box disables the edits, and what they hold is stored all the same.
  TfmFonts D(&Ini, &W);
  D.cbUseSHXFonts->setChecked(true);
  D.cbUseSHXFontsClick();
  EXPECT_TRUE(D.edSHXSearchPath->isEnabled());
  D.cbUseSHXFonts->click();
  for (QWidget* E :
       std::initializer_list<QWidget*>{D.edSHXSearchPath, D.edSHXDefaultPath, D.edSHXDefaultFont,
                                       D.btnSearchPath, D.btnDefaultPath})
    EXPECT_FALSE(E->isEnabled());
  D.edSHXSearchPath->setText("/a;/b;");
  D.edSHXDefaultFont->setText("txt.shx");
  D.btnOKClick();
  EXPECT_FALSE(DefaultUseSHXFonts);
  EXPECT_EQ(SHXSearchPaths, "/a;/b;");
  EXPECT_EQ(SHXDefaultFont, "txt.shx");
  EXPECT_FALSE(Ini.ReadBool("General", "Use SHX", true));
  EXPECT_EQ(Ini.ReadString("General", "SHX search paths", ""), "/a;/b;");
  EXPECT_EQ(Ini.ReadString("General", "SHX default font", ""), "txt.shx");
}

TEST_F(MainWindowTest, FontsCommandReopensTheDrawing) {
  TFormMain& W = Window();
  // No file: "OK" stores and only repaints.
  AnswerNextDialog([](QDialog* D) { static_cast<TfmFonts*>(D)->btnOKClick(); });
  W.miFontsClick();
  EXPECT_EQ(W.GetImg(), nullptr);
  EXPECT_TRUE(Messages.empty());
  // With a file, the drawing is read again.
  Open(WriteDrawing("Plan"));
  ASSERT_NE(W.GetImg(), nullptr);
  W.GetImg()->GetLayout(1)->SetName("Changed");
  AnswerNextDialog([](QDialog* D) { static_cast<TfmFonts*>(D)->btnOKClick(); });
  W.miFontsClick();
  ASSERT_NE(W.GetImg(), nullptr);
  EXPECT_EQ(W.GetImg()->GetLayout(1)->GetName(), "Layout1");
  // "Cancel" does not read it again.
  W.GetImg()->GetLayout(1)->SetName("Changed");
  AnswerNextDialog([](QDialog* D) { D->reject(); });
  W.miFontsClick();
  EXPECT_EQ(W.GetImg()->GetLayout(1)->GetName(), "Changed");
}

TEST(SearchPaths, ExternalPathsMessageWhenNoneFound) {
  std::vector<std::string> Shown;
  TkvMessageBoxHookScope Hook([&](QWidget*, TkvMessageKind, const std::string&,
                                  const std::string& AText) { Shown.push_back(AText); });
  TfmPaths D;
  D.SetPaths("/x");
  D.btnAddExternalClick();
  // Either nothing was found and the user is told, or what was found was appended.
  if (D.lbPaths->count() == 1) {
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], "There are no AutoCAD SHX fonts paths");
  } else
    EXPECT_TRUE(Shown.empty());
}
