// PJL job lines, escape sequences and the PCL interpreter of the HPGL/2 reader.
#include <gtest/gtest.h>

#include "../../../bench/HPGLHostileCounts.h"
#include "HPGLTestSupport.h"
#include "foundation/kvXMLNodes.h"
#include "model/PlotSettings.h"
#include "model/entities/ImageEnt.h"
#include "readers/plot/hpgl/PCLReader.h"

using namespace kvplot;
using namespace std::string_literals;

namespace {

std::string PJLValue(const TkvHPGLReader& R, const char* AName) {
  const TkvNodeSample* A = R.GetPJLNode().GetAttributeByName(AName);
  return A ? A->GetValue() : "<none>";
}

constexpr TColor cWhite = 0xFFFFFF;

TColor PaletteColor(const TkvPCLPalette& P, size_t I) {
  const TkvPCLPaletteEntry& E = P.Entries[I];
  return TColor(E.Red) | (TColor(E.Green) << 8) | (TColor(E.Blue) << 16);
}

} // namespace

TEST(HPGLEscape, PJLLines) {
  {
    TReaderRun R("\x1b%-12345X@PJL SET PAPERWIDTH=5100\r\n@PJL SET PAPERLENGTH = 7200 \r\n"
                 "@PJL SET RESOLUTION=600\r\n@PJL ENTER LANGUAGE=HPGL2\r\nPD100,100;");
    EXPECT_NEAR(R.Reader->GetPage().X, 7196.1, 1e-6);
    EXPECT_NEAR(R.Reader->GetPage().Y, 7200 * 1.411, 1e-6);
    EXPECT_EQ(R.Reader->GetRTLRes(), 600);
    EXPECT_FALSE(R.Reader->GetIsPCL());
    EXPECT_EQ(PJLValue(*R.Reader, "PAPERWIDTH"), "5100");
    EXPECT_EQ(PJLValue(*R.Reader, "PAPERLENGTH"), "7200");
    EXPECT_EQ(PJLValue(*R.Reader, "ENTER LANGUAGE"), "<none>"); // a name with a space
    // The HPGL/2 after the header draws; IN would set the page size back.
    EXPECT_EQ(PageSegments(R.Page()).size(), 1u);
  }
  {
    TReaderRun R("@PJL ENTER LANGUAGE=PCL\r\n");
    EXPECT_TRUE(R.Reader->GetIsPCL());
    EXPECT_EQ(R.Reader->GetPJLNode().GetAttributeNodesCount(), 0);
  }
  {
    // Keywords count anywhere in the line, case-sensitive; values that are no integers change
    // only the node.
    TReaderRun R("@PJL SET XRESOLUTION=300\r\n@pjl set resolution=150\r\n"
                 "@PJL SET PAPERWIDTH=1.5\r\n@PJL COMMENT ONLY\r\n@PJL COMMENT ONLY\r\n");
    EXPECT_EQ(R.Reader->GetRTLRes(), 300);
    EXPECT_NEAR(R.Reader->GetPage().X, 8128, 1e-9);
    EXPECT_EQ(PJLValue(*R.Reader, "XRESOLUTION"), "300");
    EXPECT_EQ(PJLValue(*R.Reader, "set resolution"), "<none>");
    // Lines without "=" name nothing to keep.
    EXPECT_EQ(R.Reader->GetPJLNode().GetAttributeNodesCount(), 2);
  }
  // An at sign not followed by "P" is passed over to the next escape or ";".
  TReaderRun Skip("@XPD100,100;PA0,0;PD40,0;");
  const auto S = PageSegments(Skip.Page());
  ASSERT_EQ(S.size(), 1u);
  EXPECT_NEAR(S[0].front().X, 0, 1e-9);
}

TEST(HPGLEscape, PJLPlotSettingsOfNewPages) {
  struct {
    const char* Header;
    TkvPlotRotation Rotation;
    int32_t DPI;
  } Rows[] = {
      {"@PJL SET ORIENTATION=LANDSCAPE\r\n", pr90DegreesCounterCW, 0},
      {"@PJL SET ORIENTATION=portrait\r\n@PJL SET RESOLUTION=600\r\n", prNoRotation, 600},
      {"@PJL SET RESOLUTION=high\r\n", prNoRotation, 300},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Header);
    TReaderRun R(std::string(Row.Header) +
                 "@PJL SET TOPMARGIN=100\r\n@PJL SET LEFTMARGIN=200\r\n"
                 "@PJL SET PAPERWIDTH=8400\r\n@PJL SET PAPERLENGTH=6000\r\nIN;PD100,100;");
    const TkvDXFPlotSettings* P = R.Doc->GetLayout(1)->GetPlotSettings();
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->GetPrintOrConfigName(), "DWF6 ePlot.pc3");
    EXPECT_EQ(P->GetPlotRotation(), Row.Rotation);
    EXPECT_EQ(P->GetShadePlotCustomDPI(), Row.DPI);
    EXPECT_NEAR(P->GetUnprintableMargin().Top, 3.5, 1e-9);
    EXPECT_NEAR(P->GetUnprintableMargin().Left, 7, 1e-9);
    EXPECT_NEAR(P->GetPlotOrigin().X, 7, 1e-9);
    EXPECT_NEAR(P->GetPlotPaperSize().X, 210, 1e-9);
    EXPECT_NEAR(P->GetPlotPaperSize().Y, 294, 1e-9);
    EXPECT_EQ(P->GetData().PlotType, ptWindowSpecified);
  }
  // Without PJL settings pages keep the plot settings they were made with.
  TReaderRun None("IN;PD100,100;");
  EXPECT_EQ(None.Reader->PJLPlotSettings(), nullptr);
}

TEST(HPGLEscape, ModeSwitchesAndSkips) {
  using namespace std::string_literals;
  for (const std::string& Text :
       {// Reset and unknown escapes; ESC . drops one byte.
        "IN;\x1b"
        "EPA0,0;PD40,0;"s,
        "IN;\x1b"
        "Z123;PA0,0;PD40,0;"s,
        "IN;\x1b.XPA0,0;PD40,0;"s,
        // Groups PCL does not know skip to the next escape.
        "IN;\x1b*q5Q\x1b"
        "EPA0,0;PD40,0;"s,
        "IN;\x1b(8U\x1b"
        "EPA0,0;PD40,0;"s,
        // Enter PCL, some PCL, back to HPGL/2.
        "IN;PA0,0;\x1b%1A\x1b*p100x200Y\x1b*t300R\x1b%0BPD40,0;"s,
        // A letter followed by an escape: the escape is read, the letter dropped.
        "IN;PA0,0;P\x1b"
        "EPD40,0;"s}) {
    SCOPED_TRACE(Text);
    TReaderRun R(Text);
    const auto S = PageSegments(R.Page());
    ASSERT_EQ(S.size(), 1u);
    EXPECT_NEAR(S[0].back().X, 1, 1e-9);
    EXPECT_NEAR(S[0].back().Y, 0, 1e-9);
  }
  {
    // ESC %1B puts the pen at the PCL cursor; the cursor follows ESC*p (relative with a sign).
    TReaderRun R("IN;\x1b*p100x200Y\x1b*p+50X\x1b%1BPD;");
    EXPECT_NEAR(R.Reader->GetPenPos().X, 150, 1e-9);
    EXPECT_NEAR(R.Reader->GetPenPos().Y, 200, 1e-9);
    TReaderRun S("IN;PA40,40;\x1b%1A\x1b*p+100X\x1b%1B");
    EXPECT_NEAR(S.Reader->GetPenPos().X, 140, 1e-9); // ESC %1A took the pen as the cursor
    TReaderRun T("IN;PA40,40;\x1b%0A\x1b*p100X\x1b%0B");
    EXPECT_NEAR(T.Reader->GetPenPos().X, 40, 1e-9);
  }
  {
    // ESC&l0H starts a new page when the current one has entities.
    TReaderRun R("IN;PD100,100;\x1b&l0H\x1b%0BPD200,200;");
    EXPECT_EQ(R.Reader->GetPageCount(), 2);
    TReaderRun E("IN;\x1b&l0H\x1b%0BPD200,200;");
    EXPECT_EQ(E.Reader->GetPageCount(), 1);
    // ESC&u sets the PCL unit of measure.
    TReaderRun U("\x1b&u600D");
    EXPECT_DOUBLE_EQ(U.Reader->GetMeasure(), 600);
  }
}

TEST(HPGLEscape, PCLPaletteAndSimpleColor) {
  {
    TReaderRun R("IN;\x1b*r3U");
    EXPECT_EQ(R.Reader->GetPen(1).Color, 0x0000FFu);
    EXPECT_EQ(R.Reader->GetPen(2).Color, 0x00FF00u);
    const TpclReader& P = R.Reader->GetPCLReader();
    EXPECT_EQ(PaletteColor(P.FMaxLogPalette, 0), cWhite);
    EXPECT_EQ(PaletteColor(P.FMaxLogPalette, 1), 0x0000FFu);
    EXPECT_EQ(P.FMaxLogPalette.Count, 16);
    EXPECT_EQ(P.FPCLBitmap.Encode, 0);
    EXPECT_EQ(P.FPCLBitmap.BitIndex, 3);
  }
  {
    // One byte of configure image data sets the colour space only, with the black-and-white
    // palette of one bit per index.
    TReaderRun R("\x1b*v1W\x05"s);
    const TpclReader& P = R.Reader->GetPCLReader();
    EXPECT_EQ(P.FPCLBitmap.ColorSpace, 5);
    EXPECT_EQ(P.FPCLBitmap.Encode, 1);
    EXPECT_EQ(P.FPCLBitmap.BitIndex, 1);
    EXPECT_EQ(P.FMaxLogPalette.Count, 2);
    EXPECT_EQ(PaletteColor(P.FMaxLogPalette, 0), cWhite);
    EXPECT_EQ(PaletteColor(P.FMaxLogPalette, 1), 0u);
    // Six bytes: direct by pixel, 8 bits; the eight-colour palette.
    TReaderRun E("\x1b*v6W\x00\x03\x08\x08\x08\x08"s);
    const TpclReader& Q = E.Reader->GetPCLReader();
    EXPECT_EQ(Q.FPCLBitmap.Encode, 3);
    EXPECT_EQ(Q.FPCLBitmap.BitIndex, 8);
    EXPECT_EQ(Q.FMaxLogPalette.Count, 256);
    EXPECT_EQ(PaletteColor(Q.FMaxLogPalette, 4), 0x0000FFu); // red
  }
  {
    // Palette entries from their components; an index outside 0 to 255 is ignored.
    TReaderRun R("\x1b*v10a20b30c7I\x1b*v1a300I");
    const TpclReader& P = R.Reader->GetPCLReader();
    EXPECT_EQ(PaletteColor(P.FMaxLogPalette, 7), TColor(10 | (20 << 8) | (30 << 16)));
  }
  {
    // A push saves the pens and the palette; a pop brings them back; a pop too many does
    // nothing.
    TReaderRun R("IN;PC1,1,2,3;\x1b*p0P\x1b*r-3U\x1b*p1P\x1b*p1P");
    EXPECT_EQ(R.Reader->GetPen(1).Color, TColor(1 | (2 << 8) | (3 << 16)));
    EXPECT_EQ(R.Reader->GetPCLReader().GetPaletteStackDepth(), 0u);
    EXPECT_EQ(PaletteColor(R.Reader->GetPCLReader().FMaxLogPalette, 0), cWhite);
    EXPECT_EQ(R.Reader->GetPCLReader().FMaxLogPalette.Count, 0);
    TReaderRun S("IN;\x1b*p0P\x1b*r-3U");
    EXPECT_EQ(S.Reader->GetPen(1).Color, 0xFFFF00u);
    EXPECT_EQ(S.Reader->GetPCLReader().GetPaletteStackDepth(), 1u);
  }
  {
    // Pushes beyond the stack's depth are not kept.
    std::string Many;
    for (int32_t I = 0; I < 300; ++I)
      Many += "\x1b*p0P";
    TReaderRun R(Many);
    EXPECT_EQ(R.Reader->GetPCLReader().GetPaletteStackDepth(), TpclReader::cMaxPaletteStack);
  }
}

// Their time is measured by bench_hpgl_load; here their steps are counted. The reader reports
// each command and escape it reads and each raster row it takes or draws: one report a byte, and
// the rows of one raster taken and drawn, bound the steps of plots this short. A reader that
// took a count at its word would step on far past that, and is stopped there.
TEST(HPGLEscape, HostileCountsEndAtTheData) {
  struct TStepsPastTheBound {};
  for (const std::string& Text : kvbench::HostileCountPlots()) {
    SCOPED_TRACE(Text.substr(16));
    const size_t Bound = Text.size() + 2 * TpclReader::cMaxRows;
    size_t Steps = 0;
    try {
      TReaderRun R(Text, [&](TkvHPGLReader& AReader, TkvHPGLConverter&) {
        AReader.SetOnProgress([&](int32_t, int64_t, int64_t) {
          if (++Steps > Bound) throw TStepsPastTheBound{};
        });
      });
      EXPECT_EQ(PageSegments(R.Page()).size(), 1u);
    } catch (const TStepsPastTheBound&) {
      ADD_FAILURE() << "the read took more than " << Bound << " steps";
    }
  }
}

TEST(HPGLEscape, PJLHeaderOfEndlessSettingsIsBounded) {
  std::string Header;
  for (int32_t I = 0; I < 3000; ++I)
    Header += "@PJL SET S" + std::to_string(I) + "=" + std::to_string(I) + "\r\n";
  TReaderRun R(Header + "@PJL SET S5=again\r\n@PJL SET RESOLUTION=450\r\n");
  EXPECT_EQ(R.Reader->GetPJLNode().GetAttributeNodesCount(),
            int32_t(TkvHPGLReader::cMaxPJLSettings));
  EXPECT_EQ(PJLValue(*R.Reader, "S5"), "again");
  EXPECT_EQ(PJLValue(*R.Reader, "S2999"), "<none>");
  // The reader's own settings are read whatever the node keeps.
  EXPECT_EQ(R.Reader->GetRTLRes(), 450);
}
