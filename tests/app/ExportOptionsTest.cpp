// The export options frame and the PDF options dialog: page sizes, number edits, quality, the
// zero-width line width's steps, the dialog's OK, Cancel and Apply, and the options store.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/ExportOptionsDialog.h"
#include "app/kvAppDialogs.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"

namespace fs = std::filesystem;

namespace {

// Drives the export options frame and the PDF dialog through their own widgets, with no real
// message box or modal loop. Tests set edits, radio buttons and the slider, then read the outcome
// back as a TkvExportParams record, as widget text or from an ini store. The fixture gives each
// test a folder of its own and collects message boxes in Messages, so a test can check both what
// was refused and that nothing was said. The two dialog runs share one store and one record, and
// the second run relies on what the first one applied.
struct TOptionsMessage {
  TkvMessageKind Kind;
  std::string Text;
};

class ExportOptionsTest : public testing::Test {
protected:
  void SetUp() override {
    const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
    Folder = fs::path(KV_TEST_OUTPUT_DIR) / "export_options" / Info->name();
    // Leftovers of an earlier run go first: OptionsStoreRoundTrip needs its options.ini to be
    // absent at the start.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  // Types AText into AEdit as a user would, then leaves it.
  static void Type(QLineEdit* AEdit, const QString& AText) {
    AEdit->clear();
    // Sends one key event per character, so the edit's own key handling sees the text; setText
    // would bypass it.
    QTest::keyClicks(AEdit, AText);
  }

  fs::path Folder;
  std::vector<TOptionsMessage> Messages;
  // Declared after Messages, so it is destroyed first and the hook cannot push into a list that is
  // already gone.
  TkvMessageBoxHookScope MessageHook{
      [this](QWidget*, TkvMessageKind K, const std::string&, const std::string& T) {
        Messages.push_back({K, T});
      }};
};

} // namespace

TEST_F(ExportOptionsTest, StandardAndCustomSizes) {
  TfrmCustomExport F;
  // Item 9 is chosen at creation: the second A4 item.
  EXPECT_EQ(F.cbSizes->currentIndex(), 9);
  EXPECT_DOUBLE_EQ(F.GetPageWidth(), 297);
  EXPECT_DOUBLE_EQ(F.GetPageHeight(), 210);
  EXPECT_EQ(F.cbSizes->count(), 80);
  EXPECT_EQ(F.cbSizes->itemText(9).toStdString(), "A4 297 x 210 mm (11.69 x 8.27 \")");
  struct TCase {
    int Item;
    double W, H;
  };
  // Sizes are in millimetres whatever unit the item is listed in: item 16 is 11 x 8.5 inches, 11 *
  // 25.4 = 279.4. Items 0 and 79 are the two ends of the list.
  for (const TCase& C : {TCase{16, 279.4, 215.9}, TCase{20, 431.8, 558.8}, TCase{0, 1189, 841},
                         TCase{68, 215.9, 330.2}, TCase{79, 431.8, 279.4}}) {
    F.cbSizes->setCurrentIndex(C.Item);
    EXPECT_NEAR(F.GetPageWidth(), C.W, 1e-9) << C.Item;
    EXPECT_NEAR(F.GetPageHeight(), C.H, 1e-9) << C.Item;
  }
  EXPECT_NE(F.cbSizes->itemText(20).indexOf("558.8 mm"), -1);
  // Every item names a size.
  for (int I = 0; I < F.cbSizes->count(); ++I) {
    // Reset for each item, so a size left by the item before cannot satisfy the checks.
    double W = 0, H = 0;
    EXPECT_TRUE(PageSizeOfText(F.cbSizes->itemText(I).toStdString(), W, H)) << I;
    EXPECT_GT(W, 50) << I;
    EXPECT_GT(H, 50) << I;
  }

  F.rbCustom->setChecked(true);
  EXPECT_TRUE(F.edtWidth->isEnabled());
  EXPECT_FALSE(F.cbSizes->isEnabled());
  // Unit 1 is inches: 10 * 25.4 = 254 and 20 * 25.4 = 508.
  F.cbUnits->setCurrentIndex(1);
  F.edtWidth->setText("10");
  F.edtHeight->setText("20");
  EXPECT_DOUBLE_EQ(F.GetPageWidth(), 254);
  EXPECT_DOUBLE_EQ(F.GetPageHeight(), 508);
  F.rbPlotSetting->setChecked(true);
  EXPECT_FALSE(F.edtWidth->isEnabled());
  EXPECT_FALSE(F.cbSizes->isEnabled());
  TkvExportParams P;
  F.GetExportParams(P);
  // The record gets 210 x 297, not the 254 x 508 that the disabled custom edits still stand for.
  EXPECT_DOUBLE_EQ(P.PageWidth, 210);
  EXPECT_DOUBLE_EQ(P.PageHeight, 297);
  EXPECT_TRUE(P.UseExtentsFromPlotSettings);
}

TEST_F(ExportOptionsTest, NumberEditsTakeCommaAndRefuseWhatIsNoNumber) {
  TfrmCustomExport F;
  Type(F.edtMargin, "1,5");
  // The comma has become a point by the time typing ends, before NumberEditExit is called.
  EXPECT_EQ(F.edtMargin->text().toStdString(), "1.5");
  EXPECT_TRUE(F.NumberEditExit(F.edtMargin));
  TkvExportParams P;
  F.GetExportParams(P);
  EXPECT_DOUBLE_EQ(P.Margin, 1.5);

  struct TCase {
    const char* Text;
    bool Accepted;
    TkvMessageKind Kind;
    const char* Message;
  };
  // Zero passes, so the bound is inclusive. Accepted cases carry an empty Kind that is not
  // compared, because their Message is null.
  for (const TCase& C :
       {TCase{"abc", false, TkvMessageKind::Error, "'abc' is not a valid floating point value"},
        TCase{"-1", false, TkvMessageKind::Warning, "The value must be greater than zero"},
        TCase{"0", true, {}, nullptr}, TCase{"2.25", true, {}, nullptr}}) {
    // Messages gathers over the whole test; without this the count of one would include earlier
    // cases.
    Messages.clear();
    F.edtWidthNull->setText(C.Text);
    EXPECT_EQ(F.NumberEditExit(F.edtWidthNull), C.Accepted) << C.Text;
    if (C.Message) {
      ASSERT_EQ(Messages.size(), 1u) << C.Text;
      EXPECT_EQ(Messages[0].Kind, C.Kind);
      EXPECT_EQ(Messages[0].Text, C.Message);
    } else {
      EXPECT_TRUE(Messages.empty()) << C.Text;
    }
  }

  // Under a comma separator the text is read the same.
  TDecimalSeparatorScope Comma(',');
  // ParseDecimal rewrites its argument: "1,5" comes back as "1.5" with the value 1.5, while the
  // separator in force stays a comma.
  std::string T = "1,5";
  double V = 0;
  EXPECT_TRUE(ParseDecimal(T, V));
  EXPECT_DOUBLE_EQ(V, 1.5);
  EXPECT_EQ(T, "1.5");
  EXPECT_EQ(GetFormatDecimalSeparator(), ',');
  T = "1.5.5";
  EXPECT_FALSE(ParseDecimal(T, V));
}

TEST_F(ExportOptionsTest, QualityAndZeroWidthSteps) {
  TfrmCustomExport F;
  TkvExportParams P;
  // Quality is the reciprocal of the slider position: 1 / 40 = 0.025 and 1 / 2 = 0.5. The way back
  // turns 0.1 into position 10.
  for (const auto& [Position, Quality] : {std::pair{40, 0.025}, std::pair{2, 0.5}}) {
    F.trbarQuality->setValue(Position);
    F.GetExportParams(P);
    EXPECT_DOUBLE_EQ(P.Quality, Quality) << Position;
  }
  P.Quality = 0.1;
  F.SetExportParams(P);
  EXPECT_EQ(F.trbarQuality->value(), 10);

  struct TStep {
    const char* From;
    int Delta;
    const char* To;
  };
  // A step is 0.3 and the result is held within 0 to 1000: 999.9 + 0.3 = 1000.2 gives 1000, 0.1 -
  // 0.3 = -0.2 gives 0. The text is rewritten with four decimals.
  for (const TStep& S : {TStep{"999.9", 1, "1000.0000"}, TStep{"0.1", -1, "0.0000"},
                         TStep{"0.3", 1, "0.6000"}, TStep{"1.2", -1, "0.9000"}}) {
    F.edtWidthNull->setText(S.From);
    F.udWidthNullClick(S.Delta);
    EXPECT_EQ(F.edtWidthNull->text().toStdString(), S.To) << S.From;
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ExportOptionsTest, RecordRoundTripKeepsWhatTheFrameDoesNotEdit) {
  TfrmCustomExport F;
  TkvExportParams In = DefaultExportParams;
  In.Margin = 7.25;
  In.DrawMode = 2;
  // Three different bytes, so a swap of colour channels on the way through the frame would show.
  In.BackgroundColor = 0x123456;
  In.DefaultColor = 0xFF;
  In.NullWidth = 0.45;
  In.LineWeightScale = 2;
  In.SaveLineWeight = false;
  In.LayoutExportMode = lemLayoutByName;
  In.LayoutNameExportMode = "Sheet";
  In.Title = "T";
  In.Author = "A";
  In.Subjct = "S";
  In.Keywords = "K";
  F.SetExportParams(In);
  EXPECT_TRUE(F.edtLayoutName->isEnabled());
  TkvExportParams Out;
  // These three fields have no widget in the frame. GetExportParams must fill in its own fields
  // and leave these as the caller set them.
  Out.HPGLXScale = 12;
  Out.LineWeights = "kept";
  Out.IsConvertImageToOLE = false;
  F.GetExportParams(Out);
  EXPECT_DOUBLE_EQ(Out.Margin, 7.25);
  EXPECT_EQ(Out.DrawMode, 2);
  EXPECT_EQ(Out.BackgroundColor, 0x123456);
  EXPECT_EQ(Out.DefaultColor, 0xFF);
  EXPECT_DOUBLE_EQ(Out.NullWidth, 0.45);
  EXPECT_DOUBLE_EQ(Out.LineWeightScale, 2);
  EXPECT_FALSE(Out.SaveLineWeight);
  EXPECT_EQ(Out.LayoutExportMode, lemLayoutByName);
  EXPECT_EQ(Out.LayoutNameExportMode, "Sheet");
  // One letter per field, joined in order, so two swapped fields would spell something else.
  EXPECT_EQ(Out.Title + Out.Author + Out.Subjct + Out.Keywords, "TASK");
  EXPECT_DOUBLE_EQ(Out.HPGLXScale, 12);
  EXPECT_EQ(Out.LineWeights, "kept");
  EXPECT_FALSE(Out.IsConvertImageToOLE);
  F.rbModel->setChecked(true);
  EXPECT_FALSE(F.edtLayoutName->isEnabled());
}

TEST_F(ExportOptionsTest, DialogOkCancelAndApply) {
  TkvExportParams Params = DefaultExportParams;
  TIniFile Store((Folder / "options.ini").string());
  int Runs = 0;
  // Each flag starts as the opposite of what is expected, so it passes only if the hook really set
  // it.
  bool ApplyStartedEnabled = true, ApplyAfterChange = false, ApplyAfterClick = true;
  {
    TkvModalDialogHookScope Hook([&](QDialog& D) {
      ++Runs;
      auto& P = dynamic_cast<TfmPDFExport&>(D);
      ApplyStartedEnabled = P.FbtnApply->isEnabled();
      P.FFrame->edtMargin->setText("12");
      ApplyAfterChange = P.FbtnApply->isEnabled();
      P.FbtnApply->click();
      ApplyAfterClick = P.FbtnApply->isEnabled();
      // Cancel comes after Apply on purpose: the call answers false and Params stays as it was,
      // yet the applied margin remains in the store.
      P.FbtnCancel->click();
      return D.result();
    });
    EXPECT_FALSE(ShowPDFExportDialog(&Store, Params));
  }
  EXPECT_EQ(Runs, 1);
  EXPECT_FALSE(ApplyStartedEnabled);
  EXPECT_TRUE(ApplyAfterChange);
  EXPECT_FALSE(ApplyAfterClick);
  // Cancel leaves the record; "Apply" wrote the store.
  EXPECT_DOUBLE_EQ(Params.Margin, DefaultExportParams.Margin);
  EXPECT_EQ(Store.ReadString("TfrmCustomExport", "edtMargin", ""), "12");
  {
    TkvModalDialogHookScope Hook([&](QDialog& D) {
      auto& P = dynamic_cast<TfmPDFExport&>(D);
      // The store's margin was loaded.
      EXPECT_EQ(P.FFrame->edtMargin->text().toStdString(), "12");
      P.FFrame->trbarQuality->setValue(2);
      P.FbtnOk->click();
      return D.result();
    });
    EXPECT_TRUE(ShowPDFExportDialog(&Store, Params));
  }
  // The margin was not typed in this run; it came from the store and reached the record through
  // OK. Position 2 gives the quality 1 / 2.
  EXPECT_DOUBLE_EQ(Params.Margin, 12);
  EXPECT_DOUBLE_EQ(Params.Quality, 0.5);
  EXPECT_EQ(Store.ReadInteger("TfrmCustomExport", "trbarQuality", 0), 2);

  // Vector line weights: the scale is not edited and shows the fixed factor.
  Params.UseVectorLineWeight = true;
  std::unique_ptr<TfmPDFExport> D(CreatePDFExportDlg(nullptr, nullptr, &Params));
  EXPECT_FALSE(D->FFrame->edtLineWeightScale->isEnabled());
  EXPECT_FALSE(D->FFrame->lblLineWeightScale->isEnabled());
  // The text uses the system's decimal sign, so the expected string is built with it: "0.0254" or
  // "0,0254".
  EXPECT_EQ(D->FFrame->edtLineWeightScale->text().toStdString(),
            "0" + QString(QLocale::system().decimalPoint()).toStdString() + "0254");
  // Buttons sit along the bottom edge, OK first.
  EXPECT_LT(D->FbtnOk->x(), D->FbtnCancel->x());
  EXPECT_LT(D->FbtnCancel->x(), D->FbtnApply->x());
  EXPECT_EQ(D->FbtnOk->y(), D->height() - 31);
}

TEST_F(ExportOptionsTest, OptionsStoreRoundTrip) {
  const std::string Ini = (Folder / "options.ini").string();
  {
    // An empty store gives the defaults of the table.
    TIniFile Empty(Ini);
    TfrmCustomExport F;
    // Moved off the defaults first, so the checks below prove that LoadOptions resets the widgets
    // even when the store has no values.
    F.cbSizes->setCurrentIndex(3);
    F.trbarQuality->setValue(77);
    F.LoadOptions(&Empty);
    EXPECT_EQ(F.cbSizes->currentIndex(), 9);
    EXPECT_EQ(F.trbarQuality->value(), 40);
    EXPECT_EQ(F.edtMargin->text().toStdString(), "5");
    EXPECT_EQ(F.edtWidthNull->text().toStdString(), "0.3");
    EXPECT_TRUE(F.rbAllPaperSpaces->isChecked());
    EXPECT_TRUE(F.rbStandard->isChecked());
    EXPECT_EQ(F.ccbBackgroundColor->currentData().toInt(), 0xFFFFFF);
  }
  TkvExportParams Saved;
  {
    TIniFile Store(Ini);
    TfrmCustomExport F;
    F.rbCustom->setChecked(true);
    F.edtWidth->setText("100");
    F.edtHeight->setText("50");
    F.cbUnits->setCurrentIndex(1);
    F.edtMargin->setText("2.5");
    F.trbarQuality->setValue(20);
    F.rbLayoutByName->setChecked(true);
    F.edtLayoutName->setText("Sheet 2");
    F.edtTitle->setText("Plan");
    F.cbSaveLinewight->setChecked(false);
    // A disabled edit is not saved. The "9" must leave no key behind, and loading then shows the
    // default "1.0".
    F.edtLineWeightScale->setEnabled(false);
    F.edtLineWeightScale->setText("9");
    F.SaveOptions(&Store);
    F.GetExportParams(Saved);
  }
  // Opened after the first store object is destroyed, so the values have to come through the file.
  TIniFile Reread(Ini);
  EXPECT_FALSE(Reread.ValueExists("TfrmCustomExport", "edtLineWeightScale"));
  // The radio group is stored as one index, 2 for the layout by name; the fallback -1 would reveal
  // a missing key.
  EXPECT_EQ(Reread.ReadInteger("TfrmCustomExport", "gbLayouts", -1), 2);
  TfrmCustomExport F;
  F.LoadOptions(&Reread);
  EXPECT_TRUE(F.rbCustom->isChecked());
  EXPECT_TRUE(F.edtWidth->isEnabled());
  EXPECT_EQ(F.edtLineWeightScale->text().toStdString(), "1.0");
  TkvExportParams Loaded;
  F.GetExportParams(Loaded);
  // The unit is restored along with the numbers: 100 inches is 2540 mm and 50 inches is 1270 mm.
  EXPECT_DOUBLE_EQ(Loaded.PageWidth, 2540);
  EXPECT_DOUBLE_EQ(Loaded.PageHeight, 1270);
  EXPECT_DOUBLE_EQ(Loaded.PageWidth, Saved.PageWidth);
  EXPECT_DOUBLE_EQ(Loaded.Margin, 2.5);
  EXPECT_DOUBLE_EQ(Loaded.Quality, 0.05);
  EXPECT_EQ(Loaded.LayoutExportMode, lemLayoutByName);
  EXPECT_EQ(Loaded.LayoutNameExportMode, "Sheet 2");
  EXPECT_EQ(Loaded.Title, "Plan");
  EXPECT_FALSE(Loaded.SaveLineWeight);
}
