// "Show point" and the about box.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "MainWindowTestSupport.h"
#include "app/ShowPointDialog.h"
#include "app/AboutDialog.h"
#include "app/kvDrawingNavigator.h"
#include "platform/Numbers.h"

using namespace kvtest;

namespace {

// Drives the point dialog through its edits and Button1Click, then reads the outcome from the main
// window's view scale and from the Messages list. The about box is built directly, with a fixed
// date or under a temporary application version. Type sends single key events, so the edit handles
// each character as it arrives, while setText replaces the whole text at once. Messages keeps
// growing within a test, so it is cleared before a new count is checked.
void Type(QLineEdit* AEdit, const QString& AText) {
  AEdit->clear();
  QTest::keyClicks(AEdit, AText);
}

// Puts the application's version back.
struct TVersionScope {
  // Initialised before the constructor body runs, so it holds the version from before the change.
  QString Old = QCoreApplication::applicationVersion();
  explicit TVersionScope(const QString& AVersion) {
    QCoreApplication::setApplicationVersion(AVersion);
  }
  ~TVersionScope() { QCoreApplication::setApplicationVersion(Old); }
};

} // namespace

TEST_F(MainWindowTest, ShowPointTyping) {
  TForm2 Dialog(&Window());
  // The first element spells out its pair type because the braced ones after it cannot be deduced.
  for (const auto& [Typed, Shown] : {std::pair<const char*, const char*>{"12,5", "12.5"},
                                     {"1a2b", "12"},
                                     {"1e3", "1e3"},
                                     {"-2.5E+1", "-2.5E+1"},
                                     {"x y", ""}}) {
    Type(Dialog.edtCoordX, Typed);
    EXPECT_EQ(Dialog.edtCoordX->text().toStdString(), Shown) << Typed;
  }
  // Pasted text changes its commas too, and the caret stays.
  Dialog.edtCoordY->setText("3,75");
  EXPECT_EQ(Dialog.edtCoordY->text(), "3.75");
}

TEST_F(MainWindowTest, ShowPointCentresAPointInsideTheExtents) {
  TFormMain& W = Window();
  Open(WriteDrawing("plan", "size 400 300"));
  TForm2 Dialog(&W);
  Dialog.FormShow();
  EXPECT_EQ(Dialog.edtScale->text().toStdString(),
            FormatFixed(W.GetkvPaintBox()->GetScale() * 100, 3, '.'));
  const TFRect E = W.GetImg()->Extents();
  // Six decimals keep the 0.001 steps used below; with two, the outside point would round back
  // onto the border.
  const auto Put = [&](double X, double Y, const char* Scale) {
    Dialog.edtCoordX->setText(QString::number(X, 'f', 6));
    Dialog.edtCoordY->setText(QString::number(Y, 'f', 6));
    Dialog.edtCoordZ->setText("0");
    Dialog.edtScale->setText(Scale);
    Dialog.Button1Click();
  };
  // On the border: shown, at the typed scale.
  Put(E.Right, E.Top, "250");
  EXPECT_TRUE(Messages.empty());
  EXPECT_NEAR(W.GetkvPaintBox()->GetScale(), 2.5, 1e-6);
  // This also sets the scale of 1 that the refused calls must leave alone; an accepted "400" would
  // give 4.
  Put(E.Left, E.Bottom, "100");
  EXPECT_TRUE(Messages.empty());
  EXPECT_NEAR(W.GetkvPaintBox()->GetScale(), 1, 1e-6);
  // Just outside: refused, the view stays.
  Put(E.Right + 0.001, E.Top, "400");
  // Stops the test here if the list is empty, since the next line indexes it.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "This point not in drawing extents.");
  EXPECT_NEAR(W.GetkvPaintBox()->GetScale(), 1, 1e-6);
  Messages.clear();
  Put(E.Left, E.Bottom - 0.001, "400");
  ASSERT_EQ(Messages.size(), 1u);

  // A value that does not parse: the first such edit gets the focus and its text selected.
  Messages.clear();
  Dialog.edtCoordX->setText("10");
  // An exponent without digits. X parses, so Y is the first edit to fail.
  Dialog.edtCoordY->setText("1e");
  Dialog.Button1Click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Caption, "Show Point Dialog");
  EXPECT_EQ(Messages[0].Text, "Invalid floting point value.");
  EXPECT_EQ(Dialog.edtCoordY->selectedText(), "1e");
}

TEST_F(MainWindowTest, ShowPointRefusedForRasterPictures) {
  TFormMain& W = Window();
  Open(WritePng("r.png", 40, 30));
  TForm2 Dialog(&W);
  Dialog.Button1Click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Kind, TkvMessageKind::Warning);
  EXPECT_EQ(Messages[0].Text, "This function don`t work for raster images");
}

TEST(AboutBox, NoticeYearAndVersion) {
  // The notice year has a floor of 2018, while CurrYear keeps the real one: 2017 stays 2017 there
  // but shows as 2018.
  for (const auto& [Year, Shown] : {std::pair{2017, "2018"}, {2018, "2018"}, {2030, "2030"}}) {
    TFormAbout About(nullptr, QDate(Year, 3, 4));
    EXPECT_EQ(About.CurrYear, Year);
    EXPECT_EQ(About.CurrMonth, 3);
    EXPECT_EQ(About.CurrDay, 4);
    EXPECT_TRUE(About.LabelCopy->text().contains(Shown)) << Year;
    EXPECT_FALSE(About.LabelCopy->text().contains("2017")) << Year;
  }
  std::string S;
  {
    TVersionScope Version("1.2");
    GetVersionText(S);
    // Missing parts are filled with zeros up to four.
    EXPECT_EQ(S, "Version 1.2.0.0");
    TFormAbout About(nullptr);
    About.FormShow();
    EXPECT_EQ(About.LabelVersion->text(), "Version 1.2.0.0");
  }
  TVersionScope Version("");
  // S still holds the text from the block above, so an empty result shows that it was overwritten.
  GetVersionText(S);
  EXPECT_EQ(S, "");
  TFormAbout About(nullptr);
  About.FormShow();
  EXPECT_EQ(About.LabelVersion->text(), "");
  EXPECT_EQ(About.Label1->text(), "Vistrel");
}
