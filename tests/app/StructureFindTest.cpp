// The "Structure" page's tree and source text, and "Find text" with its marks.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

#include "MainWindowTestSupport.h"
#include "app/FindTextDialog.h"
#include "app/kvDrawingNavigator.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Polyline.h"
#include "platform/MessagePump.h"

using namespace kvtest;

namespace {

// The entities below AEntity, each counted once.
int CountEntities(TkvDXFEntity* AEntity) {
  int N = 0;
  for (int32_t I = 0; I < AEntity->GetCount(); ++I)
    if (TkvDXFEntity* E = AEntity->GetEntity(I)) N += 1 + CountEntities(E);
  return N;
}

int CountNodes(QTreeWidget* ATree) {
  int N = 0;
  for (QTreeWidgetItemIterator It(ATree); *It; ++It)
    ++N;
  return N;
}

// The rectangle marks: the closed polylines of the model layout.
std::vector<TkvDXFPolyline*> Marks(TFormMain& W) {
  std::vector<TkvDXFPolyline*> R;
  TkvDXFEntity* Model = W.GetImg()->GetConverter()->GetModelSpaceBlock();
  for (int32_t I = 0; I < Model->GetCount(); ++I)
    if (auto* P = dynamic_cast<TkvDXFPolyline*>(Model->GetEntity(I))) R.push_back(P);
  return R;
}

// Red pixels in the view's frame as it is shown.
int RedPixels(TFormMain& W) {
  const QImage Shot = W.GetkvPaintBox()->grab().toImage();
  int N = 0;
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X) {
      const QColor C = Shot.pixelColor(X, Y);
      N += C.red() > 200 && C.green() < 60 && C.blue() < 60;
    }
  return N;
}

} // namespace

TEST(StructureSource, TextAndBinaryBytes) {
  struct {
    std::string Bytes;
    int32_t CodePage;
    QString Expected;
  } Cases[] = {
      {"  0\r\nLINE\r\n  8\r\n0", 0, "  0\r\nLINE\r\n  8\r\n0"},
      {"1\n\xC3\xA9t\xC3\xA9", 1252, QString::fromUtf8("1\n\xC3\xA9t\xC3\xA9")}, // UTF-8 text
      {"1\n\xE9t\xE9", 1252, QString::fromUtf8("1\n\xC3\xA9t\xC3\xA9")},         // the code page
      // Binary: Latin-1 with control bytes masked, line breaks kept.
      {std::string("\x01\x00"
                   "AB\xE9\n\x7F\x85",
                   8),
       1252,
       QString::fromUtf8(".\x2E"
                         "AB\xC3\xA9\n..")},
  };
  for (const auto& C : Cases) {
    const QString S = SourceText(C.Bytes, C.CodePage);
    EXPECT_EQ(S, C.Expected) << C.Bytes;
    EXPECT_FALSE(S.contains(QChar::ReplacementCharacter));
  }
}

TEST_F(MainWindowTest, StructureTreeOfARealDrawing) {
  TFormMain& W = Window();
  Open(CorpusFile("dxf/text.dxf").string());
  ASSERT_NE(W.GetImg(), nullptr);
  W.pgcDrawing->setCurrentIndex(1);
  ASSERT_EQ(W.pgcDrawing->currentIndex(), 1);
  // One node per entity of the document, sections, tables and blocks included.
  EXPECT_EQ(CountNodes(W.TreeView1), CountEntities(W.GetImg()->GetConverter()->GetMain()));
  // Source bytes are listed a line per line, whatever the line breaks; binary bytes (a DWG
  // file's) as masked Latin-1.
  const std::string Source = "  0\r\nTEXT\n  1\rDoor";
  W.ShowSourceText(Source.data(), Source.data() + Source.size());
  ASSERT_EQ(W.ListBox1->count(), 4);
  EXPECT_EQ(W.ListBox1->item(1)->text(), "TEXT");
  EXPECT_EQ(W.ListBox1->item(3)->text(), "Door");
  const char Binary[] = "\x1F\x8B\xE9t\xE9\x00\n\x7F";
  W.ShowSourceText(Binary, Binary + sizeof(Binary) - 1);
  ASSERT_EQ(W.ListBox1->count(), 2);
  EXPECT_EQ(W.ListBox1->item(0)->text(), QString::fromUtf8("..\xC3\xA9t\xC3\xA9."));
  EXPECT_EQ(W.ListBox1->item(1)->text(), ".");
  // A node of an entity whose source the reader did not keep clears the list (no reader keeps
  // any).
  QTreeWidgetItem* Text = nullptr;
  for (QTreeWidgetItemIterator It(W.TreeView1); *It && !Text; ++It)
    if ((*It)->text(0).startsWith("TEXT")) Text = *It;
  ASSERT_NE(Text, nullptr);
  W.TreeView1->setCurrentItem(Text);
  EXPECT_EQ(W.ListBox1->count(), 0);
}

TEST_F(MainWindowTest, CloseIsRefusedWhileTheTreeFills) {
  TFormMain& W = Window();
  Open(WriteDrawing("Plan", "text A text B"));
  TkvCADImage* Img = W.GetImg();
  int Pumps = 0;
  TProcessMessagesHookScope Hook([&] {
    ++Pumps;
    W.MIClose->trigger();
    W.MIOpen->trigger();
  });
  W.pgcDrawing->setCurrentIndex(1);
  EXPECT_GT(Pumps, 0);
  EXPECT_EQ(W.GetImg(), Img);
  EXPECT_EQ(DialogRuns, 0);
  EXPECT_EQ(CountNodes(W.TreeView1), CountEntities(Img->GetConverter()->GetMain()));
}

TEST_F(MainWindowTest, FindTextTable) {
  TFormMain& W = Window();
  Open(WriteDrawing("Find", "text Door text DOORS text Backdoor text Window papertext doorplate"));
  struct {
    const char* Text;
    TSelectionMode Mode;
    bool All;
    bool Found;
    size_t MarksAdded;
  } Cases[] = {
      {"door", smRectangle, true, true, 3}, // Door, DOORS, Backdoor; the paper one is not searched
      {"door", smRectangle, false, true, 1},  {"WIN", smNone, true, true, 0},
      {"plate", smRectangle, true, false, 0}, // only in the paper layout
      {"", smRectangle, true, false, 0},
  };
  for (const auto& C : Cases) {
    const size_t Before = Marks(W).size();
    EXPECT_EQ(W.FindText(C.Text, C.Mode, C.All), C.Found) << C.Text;
    EXPECT_EQ(Marks(W).size() - Before, C.MarksAdded) << C.Text;
  }
  // A mark is a closed red rectangle of line weight 1 around the text.
  TkvDXFPolyline* Mark = Marks(W).back();
  EXPECT_TRUE(Mark->GetClosed());
  EXPECT_EQ(Mark->GetCount(), 4);
  EXPECT_EQ(Mark->GetColorCAD().Active, acRGBColor);
  EXPECT_EQ(Mark->GetColorCAD().Color, 255u);
  EXPECT_DOUBLE_EQ(Mark->GetLineWeight(), 1);
  EXPECT_EQ(Mark->GetPaperSpace(), 0);
}

TEST_F(MainWindowTest, FindDialog) {
  TFormMain& W = Window();
  Open(WriteDrawing("Find", "text Door"));
  {
    // Ellipse takes the first find only; "Find all" then moves to the rectangle.
    TForm3 D(&W);
    D.rgSearchMode->button(1)->click();
    D.rgSelection->button(2)->click();
    EXPECT_EQ(D.SearchModeIndex(), 0);
    D.rgSearchMode->button(1)->click();
    EXPECT_EQ(D.SelectionIndex(), 1);
  }
  {
    TForm3 D(&W);
    D.Edit1->setText("nothing here");
    D.Button1Click();
    EXPECT_EQ(D.result(), QDialog::Rejected);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "nothing here not found");
  }
  {
    // "No selection": the find closes the dialog and marks nothing.
    TForm3 D(&W);
    D.Edit1->setText("DOOR");
    D.Button1Click();
    EXPECT_EQ(D.result(), QDialog::Accepted);
    EXPECT_TRUE(Marks(W).empty());
    EXPECT_EQ(Messages.size(), 1u);
  }
}

TEST_F(MainWindowTest, FoundTextEllipse) {
  TFormMain& W = Window();
  W.resize(700, 500);
  W.show();
  Open(WriteDrawing("Find", "text Door"));
  ASSERT_TRUE(W.FindText("door", smEllipse, false));
  W.GetkvPaintBox()->repaint();
  EXPECT_GT(RedPixels(W), 20);
  // Extents without width: no mapping, no ellipse.
  W.GetImg()->SetExtents({10, 300, 0, 10, 0, 0}, false);
  W.GetkvPaintBox()->Repaint();
  W.GetkvPaintBox()->repaint();
  EXPECT_EQ(RedPixels(W), 0);
}

TEST_F(MainWindowTest, FindTextInRealDrawings) {
  TFormMain& W = Window();
  Open(CorpusFile("dxf/text.dxf").string());
  EXPECT_TRUE(W.FindText("upside DOWN", smNone, true));
  EXPECT_FALSE(W.FindText("no such text", smNone, true));
  // An attribute definition inside an insert stands for the insert's attribute of its tag: the
  // value is found, the tag is not.
  Open(CorpusFile("dxf/multi_insert_with_attribs.dxf").string());
  EXPECT_TRUE(W.FindText("X = 0.0", smRectangle, false));
  EXPECT_EQ(Marks(W).size(), 1u);
  EXPECT_FALSE(W.FindText("XPOS", smNone, true));
}
