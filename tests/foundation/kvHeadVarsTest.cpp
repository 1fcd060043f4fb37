/*
 * Pins the default drawing header values, once for the standard set and once for the metric set. A
 * shared helper checks the fields on which both sets agree, and each test then adds the fields in
 * which they differ. Further tests cover the routine that fills a header by flag, and check that
 * editing a copy leaves the shared constants untouched.
 */
#include <gtest/gtest.h>

#include "foundation/kvHeadVars.h"

namespace {

// The values both default sets share, field by field.
void ExpectCommonHeader(const TkvHeadVarStruct& H) {
  // A field belongs here only while both sets hold the same value; once one set changes, its check
  // has to move into the two tests below. Doubles are compared exactly.
  EXPECT_EQ(H.CEColor, (TkvColorCAD{acIndexColor, 256, ""}));
  EXPECT_EQ(H.CLayer, "0");
  EXPECT_EQ(H.CELType, "BYLAYER");
  EXPECT_EQ(H.CELTScale, 1.0);
  EXPECT_EQ(H.CELWeight, -1.0);
  EXPECT_EQ(H.CodePage, 0);
  EXPECT_EQ(H.DimStyle, "STANDARD");
  EXPECT_EQ(H.DimTextStyle, "STANDARD");
  EXPECT_EQ(H.ExtMim, (TFPoint{0, 0, 0}));
  EXPECT_EQ(H.ExtMax, (TFPoint{0, 0, 0}));
  EXPECT_EQ(H.TextStyle, "STANDARD");
  EXPECT_EQ(H.FilletRadius, 0.5);
  EXPECT_EQ(H.LTScale, 1.0);
  EXPECT_EQ(H.PointDisplayMode, 0);
  EXPECT_EQ(H.PointDisplaySize, 0.0);
  EXPECT_EQ(H.TileMode, 1);
  EXPECT_EQ(H.UCSORG, (TFPoint{0, 0, 0}));
  EXPECT_EQ(H.UCSXDir, (TFPoint{1, 0, 0}));
  EXPECT_EQ(H.UCSYDir, (TFPoint{0, 1, 0}));
  EXPECT_EQ(H.Version, acR09);
  EXPECT_EQ(H.InsBase, (TFPoint{0, 0, 0}));
  EXPECT_EQ(H.AttMode, attNormal);
  const TkvDimStyle& D = H.DimProps;
  EXPECT_FALSE(D.Alt);
  EXPECT_EQ(D.AltF, 1.0);
  EXPECT_EQ(D.APost, "");
  EXPECT_FALSE(D.Sah);
  EXPECT_EQ(D.Arrows, (TkvArrows{0, 0, 0, 0}));
  EXPECT_EQ(D.Cen, 0.09);
  EXPECT_EQ(D.ClrD, (TkvColorCAD{acIndexColor, 0, ""}));
  EXPECT_EQ(D.ClrE, (TkvColorCAD{acIndexColor, 0, ""}));
  EXPECT_EQ(D.ClrT, (TkvColorCAD{acIndexColor, 0, ""}));
  EXPECT_FALSE(D.SD1);
  EXPECT_FALSE(D.SD2);
  EXPECT_FALSE(D.SE1);
  EXPECT_FALSE(D.SE2);
  EXPECT_EQ(D.LFac, 1.0);
  EXPECT_EQ(D.LwD, -1.0);
  EXPECT_EQ(D.LwE, -1.0);
  EXPECT_EQ(D.Post, "");
  EXPECT_EQ(D.Scale, 1.0);
  EXPECT_EQ(D.Tad, 0);
  EXPECT_EQ(D.Tix, 0);
}

} // namespace

TEST(kvHeadVars, DefaultHeader) {
  const TkvHeadVarStruct& H = DefaultHeadVarStruct;
  // The common part comes first, so what follows is just what sets this header apart from the
  // metric one.
  ExpectCommonHeader(H);
  EXPECT_EQ(H.InsUnits, 4);
  EXPECT_FALSE(H.Measurement);
  EXPECT_EQ(H.TextSize, 0.18);
  EXPECT_EQ(H.DimProps.Asz, 0.18);
  EXPECT_EQ(H.DimProps.Dec, 4);
  EXPECT_EQ(H.DimProps.Exe, 0.18);
  EXPECT_EQ(H.DimProps.Exo, 0.0625);
  EXPECT_EQ(H.DimProps.Gap, 0.0625);
  EXPECT_TRUE(H.DimProps.Tih);
  EXPECT_TRUE(H.DimProps.Toh);
  EXPECT_EQ(H.DimProps.Txt, 0.18);
}

TEST(kvHeadVars, MetricHeader) {
  const TkvHeadVarStruct& H = MetricHeadVarStruct;
  ExpectCommonHeader(H);
  EXPECT_EQ(H.InsUnits, 6);
  EXPECT_TRUE(H.Measurement);
  EXPECT_EQ(H.TextSize, 2.5);
  EXPECT_EQ(H.DimProps.Asz, 2.5);
  EXPECT_EQ(H.DimProps.Dec, 2);
  EXPECT_EQ(H.DimProps.Exe, 2.5);
  EXPECT_EQ(H.DimProps.Exo, 0.868);
  EXPECT_EQ(H.DimProps.Gap, 0.868);
  EXPECT_FALSE(H.DimProps.Tih);
  EXPECT_FALSE(H.DimProps.Toh);
  EXPECT_EQ(H.DimProps.Txt, 2.5);
}

TEST(kvHeadVars, InitHeadVarStruct) {
  TkvHeadVarStruct H;
  InitHeadVarStruct(false, H);
  // The whole structure is compared first; the single fields after it tie the result to literal
  // numbers, in case the constant itself changes.
  EXPECT_EQ(H, MetricHeadVarStruct);
  EXPECT_EQ(H.TextSize, 2.5);
  EXPECT_EQ(H.DimProps.Exo, 0.868);
  EXPECT_EQ(H.InsUnits, 6);
  EXPECT_TRUE(H.Measurement);

  // H still holds the metric values from the first call, so these checks also show that the second
  // call overwrites them.
  InitHeadVarStruct(true, H);
  EXPECT_EQ(H.CELTScale, 1000.0);
  EXPECT_EQ(H.FilletRadius, 250.0);
  EXPECT_EQ(H.TextSize, 250.0);
  EXPECT_EQ(H.InsUnits, 4);
  EXPECT_EQ(H.PointDisplaySize, 50.0);
  // The length factor goes down to 0.001 while sizes such as the text height go up from 2.5 to
  // 250.
  EXPECT_EQ(H.DimProps.LFac, 0.001);
  EXPECT_EQ(H.DimProps.Txt, 250.0);
  EXPECT_EQ(H.DimProps.Asz, 250.0);
  EXPECT_EQ(H.DimProps.Exe, 250.0);
  EXPECT_EQ(H.DimProps.Exo, 80.0);
  EXPECT_EQ(H.DimProps.Gap, 80.0);
  EXPECT_EQ(H.DimProps.Dec, 2);
  // These two keep their metric values, although InsUnits above has gone back to 4.
  EXPECT_EQ(H.LTScale, 1.0);
  EXPECT_TRUE(H.Measurement);
}

TEST(kvHeadVars, CopiesAreValues) {
  TkvHeadVarStruct Copy = DefaultHeadVarStruct;
  // One string is changed at each level: in the header, in the nested dimension style and in the
  // colour. A copy that shared any of them would alter the default for later users.
  Copy.CLayer = "Walls";
  Copy.DimProps.Post = "mm";
  Copy.CEColor.AlbumString = "Book";
  EXPECT_EQ(DefaultHeadVarStruct.CLayer, "0");
  EXPECT_EQ(DefaultHeadVarStruct.DimProps.Post, "");
  EXPECT_EQ(DefaultHeadVarStruct.CEColor.AlbumString, "");
  EXPECT_NE(Copy, DefaultHeadVarStruct);
}
