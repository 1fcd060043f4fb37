// The HPGL/2 picture and its load driver: how the input is unpacked, where reading starts, and
// what the picture holds after a load.
#include <gtest/gtest.h>

#include "HPGLTestSupport.h"
#include "model/ExtensionRegistry.h"
#include "model/PlotSettings.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"

using namespace kvplot;

TEST(HPGLLoad, PackedAndWideCopiesLoadLikeThePlainFile) {
  const std::string Plain = Summary(LoadPlot(FixtureBytes("plot.plt"))->GetConverter());
  // The plain plot has its page, pens and fills.
  EXPECT_NE(Plain.find("layout Page01"), std::string::npos) << Plain;
  EXPECT_NE(Plain.find("layer Pen 2"), std::string::npos) << Plain;
  EXPECT_NE(Plain.find("TkvFlatHatch"), std::string::npos) << Plain;
  EXPECT_NE(Plain.find("TkvDXFLWPolyline"), std::string::npos) << Plain; // the dashed one
  for (const char* Name : {"plot.plt.gz", "plot.zip", "plot_utf16.plt", "plot_utf16_bom.plt"}) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(Summary(LoadPlot(FixtureBytes(Name))->GetConverter()), Plain);
  }
}

TEST(HPGLLoad, WideTextGoesThroughTheSystemCodePage) {
  TACPScope CodePage(1252);
  // Characters the code page lacks become "?".
  const std::u16string Wide = u"IN;LB\u00e9\u20ac\u0416\x03PA0,0;PD40,0;";
  std::string Bytes;
  for (char16_t C : Wide) {
    Bytes.push_back(char(C & 0xFF));
    Bytes.push_back(char(C >> 8));
  }
  TReaderRun R(Bytes);
  const auto Texts = OfClass<TkvDXFText>(R.Page());
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0]->GetText(), "\u00e9\u20ac?");
  EXPECT_EQ(PageSegments(R.Page()).size(), 1u);
  // The source now holds the converted text, one byte a character.
  ASSERT_NE(R.Doc->GetSource(), nullptr);
  const uint8_t* Text = R.Doc->GetSource()->GetMemory();
  EXPECT_EQ(std::string(Text, R.Doc->GetLimit()), "IN;LB\xE9\x80?\x03PA0,0;PD40,0;");
}

TEST(HPGLLoad, ProloguesAreSkipped) {
  struct {
    const char* Text;
    int32_t Segments;
  } Rows[] = {
      {"##HDI START\r\nPD100,100;\r\n##HDI END\r\nIN;PA0,0;PD40,0;", 1},
      {"BEGMF PD100,100; ENDMFIN;PA0,0;PD40,0;", 1},
      // A prologue without its end is read as commands.
      {"##HDI START PA0,0;PD0,40;IN;PA0,0;PD40,0;", 2},
      // Only a prologue at the very start counts.
      {" BEGMF PA0,0;PD0,40;ENDMF;IN;PA0,0;PD40,0;", 2},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    TReaderRun R(Row.Text);
    int32_t Count = 0;
    for (TkvDXFEntity* E : R.Page())
      if (auto* F = dynamic_cast<TkvFlatPoly*>(E)) Count += int32_t(Segments(*F).size());
    EXPECT_EQ(Count, Row.Segments);
  }
}

TEST(HPGLLoad, TinyFilesGiveAnEmptyDocumentAndEndTheProgress) {
  for (const char* Text : {"", "PD1", "IN;P"}) {
    SCOPED_TRACE(Text);
    std::vector<int32_t> Stages;
    TReaderRun R(Text, [&](TkvHPGLReader& AReader, TkvHPGLConverter&) {
      AReader.SetOnProgress([&](int32_t AStage, int64_t, int64_t) { Stages.push_back(AStage); });
    });
    EXPECT_EQ(R.Doc->GetLayoutsCount(), 2); // the model and the untouched "Layout1"
    EXPECT_EQ(R.Doc->GetLayout(1)->GetName(), "Layout1");
    EXPECT_EQ(R.Reader->GetPageCount(), 0);
    ASSERT_FALSE(Stages.empty());
    EXPECT_EQ(Stages.front(), 0);
    EXPECT_EQ(Stages.back(), 2);
  }
}

TEST(HPGLLoad, PictureAfterLoad) {
  auto P = LoadPlot("IN;PA400,200;PD8800,200,8800,4200;");
  TkvDXFConverter* Doc = P->GetConverter();
  ASSERT_EQ(Doc->GetLayoutsCount(), 2);
  TkvDXFLayout* Page = Doc->GetLayout(1);
  EXPECT_EQ(Page->GetName(), "Page01");
  EXPECT_EQ(Page->GetCADSpace(), cs2D);
  // The source is released once the document is read.
  EXPECT_EQ(Doc->GetSource(), nullptr);
  // Every layout's plot window is its box.
  for (int32_t I = 0; I < Doc->GetLayoutsCount(); ++I) {
    TkvDXFLayout* L = Doc->GetLayout(I);
    SCOPED_TRACE(L->GetName());
    const TFRect B = L->GetBox();
    const TkvPlotSettingsData& D = L->GetPlotSettings()->GetData();
    EXPECT_DOUBLE_EQ(D.PlotWindowAreaMin.X, B.Left);
    EXPECT_DOUBLE_EQ(D.PlotWindowAreaMin.Y, B.Bottom);
    EXPECT_DOUBLE_EQ(D.PlotWindowAreaMax.X, B.Right);
    EXPECT_DOUBLE_EQ(D.PlotWindowAreaMax.Y, B.Top);
  }
  const TFRect B = Page->GetBox();
  EXPECT_NEAR(B.Left, 10, 1e-6);
  EXPECT_NEAR(B.Right, 220, 1e-6);
  EXPECT_NEAR(B.Bottom, 5, 1e-6);
  EXPECT_NEAR(B.Top, 105, 1e-6);
  // The millimetre size follows the extents of the layout shown: 210 x 100 mm.
  P->SetCurrentLayout(Page);
  EXPECT_EQ(P->GetMMWidth(), 21000);
  EXPECT_EQ(P->GetMMHeight(), 10000);
  EXPECT_EQ(P->Measurement().DistanceUnits, duMM);
  // Plot units of the page to millimetres and back.
  const TFPoint Mm = P->ConvertHPGLStepsToMM({115, 55, 0});
  EXPECT_NEAR(Mm.X, 105, 1e-9);
  EXPECT_NEAR(Mm.Y, 50, 1e-9);
  const TFPoint Back = P->ConvertMMToHPGLSteps(Mm);
  EXPECT_NEAR(Back.X, 115, 1e-9);
  EXPECT_NEAR(Back.Y, 55, 1e-9);
}

TEST(HPGLLoad, NewPictureSizeAndRegistration) {
  auto P = NewCADImage<TkvHPGLImage>();
  EXPECT_EQ(P->GetMMWidth(), 21000);
  EXPECT_EQ(P->GetMMHeight(), 29200);
  EXPECT_EQ(P->GetCBFormat(), HPGLClipboardFormat());
  // The document holds the seventeen line types and the Courier "STANDARD" style.
  TkvDXFConverter* Doc = P->GetConverter();
  EXPECT_NE(Doc->LTypeByName("LType_001"), nullptr);
  EXPECT_NE(Doc->LTypeByName("LType_017"), nullptr);
  EXPECT_EQ(Doc->LTypeByName("LType_018"), nullptr);
  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("STANDARD"));
  ASSERT_NE(Style, nullptr);
  EXPECT_EQ(Style->GetFontName(), "Courier New");
  EXPECT_FALSE(Doc->GetUseSHXFonts());
  for (const char* Ext : {"plt", "PCL", "hpgl2", "rtl", "prn"}) {
    SCOPED_TRACE(Ext);
    EXPECT_EQ(FindXRefFormat(std::string(".") + Ext), &TkvHPGLImage::ImageClassInfo);
  }
}

TEST(HPGLLoad, StopLoadingKeepsWhatWasRead) {
  int32_t Reports = 0;
  TReaderRun R("IN;PA0,0;PD40,0;PU;PA0,40;PD40,40;PU;PA0,80;PD40,80;",
               [&](TkvHPGLReader& AReader, TkvHPGLConverter& ADoc) {
                 AReader.SetOnProgress([&](int32_t AStage, int64_t, int64_t) {
                   // After IN, PA and PD the document is asked to stop.
                   if (AStage == 1 && ++Reports == 3) ADoc.StopLoading();
                 });
               });
  const auto Page = R.Page();
  ASSERT_EQ(Page.size(), 1u);
  auto* F = dynamic_cast<TkvFlatPoly*>(Page[0]);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(Segments(*F).size(), 1u);
}
