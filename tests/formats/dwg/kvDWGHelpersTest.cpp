/*
 * Tests of the small conversions used when reading and writing DWG data: code pages, checksums,
 * handles, dates, lineweights, plot scales, image tiles and file extensions. Most are tables of
 * inputs and expected results, chosen at range limits, at overflow and where input is unknown.
 * Where a conversion has an inverse, the two are run in turn, and the tables spell out the values
 * that do not come back as they went in. The functions are called directly and keep no state
 * between the tests; only the system code page is replaced for a moment.
 */
#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvArrowNames.h"
#include "foundation/kvBytePatterns.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvCodePages.h"
#include "foundation/kvFileVersions.h"
#include "foundation/kvFormatCodes.h"
#include "foundation/kvLineWeights.h"
#include "foundation/kvPlotHelpers.h"
#include "foundation/kvRasterTiles.h"

#include "platform/DC.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(DWGHelpers, CodePageIndexes) {
  // The second argument is the result for an index outside 0 to 60. Index 0 and index 60 are
  // inside the range and give page 0, not that default.
  EXPECT_EQ(DWGCodePageIndexToCP(30, 7), 1252);
  EXPECT_EQ(DWGCodePageIndexToCP(44, 7), 1258);
  EXPECT_EQ(DWGCodePageIndexToCP(0, 7), 0);
  EXPECT_EQ(DWGCodePageIndexToCP(60, 7), 0);
  EXPECT_EQ(DWGCodePageIndexToCP(61, 7), 7);
  EXPECT_EQ(DWGCodePageIndexToCP(-1, 7), 7);
  EXPECT_EQ(CPToDWGCodePageIndex(1252, false), 30);
  EXPECT_EQ(CPToDWGCodePageIndex(437, false), 0);
  {
    // Fixes the system code page inside this block, so the fallbacks do not depend on the machine.
    // Page 0 then means 1251, which has index 29.
    TACPScope CodePage(1251);
    EXPECT_EQ(CPToDWGCodePageIndex(0, true), 29);
    EXPECT_EQ(CPToDWGCodePageIndex(437, true), 29); // falls back to the system page
    EXPECT_EQ(GetDWGCodePageName(0), "ANSI_1251");
  }
  EXPECT_EQ(GetDWGCodePageName(866), "DOS866");
  EXPECT_EQ(GetDWGCodePageName(28594), "iso8859-4");
  EXPECT_EQ(GetDWGCodePageName(12345), "ANSI_12345");
  // Every name reads back as its page: "UTF-8" and "koi8-r" would be read as no page at all.
  for (int32_t CP : {437,   720,   850,   852,   855,   857,   860,   861,   862,   863,   864,
                     865,   866,   869,   874,   932,   936,   949,   950,   1200,  1250,  1251,
                     1252,  1253,  1254,  1255,  1256,  1257,  1258,  1361,  10000, 20127, 20866,
                     28592, 28593, 28594, 28595, 28597, 50220, 50225, 51932, 52936, 65000, 65001})
    EXPECT_EQ(DWGCodePageToCodePage(GetDWGCodePageName(CP)), CP) << GetDWGCodePageName(CP);
}

TEST(DWGHelpers, VersionsCrcAndHandles) {
  EXPECT_EQ(DWGVersionToStr(acR2000), "AC1015");
  // Releases 11 and 12 share one version string, so the string alone cannot tell them apart.
  EXPECT_EQ(DWGVersionToStr(acR11), "AC1009");
  EXPECT_EQ(DWGVersionToStr(acR12), "AC1009");
  EXPECT_EQ(DWGVersionToStr(acR09), "AC1004");
  EXPECT_EQ(DWGVersionToStr(acR2013), "AC1027");

  // 0xBB3D is the well-known check value of this CRC-16 for the nine digits. The arguments are
  // data, seed and length, and a length of zero returns the seed.
  EXPECT_EQ(CalcCRC16("123456789", 0, 9), 0xBB3D);
  EXPECT_EQ(CalcCRC16("", 0xC0C1, 0), 0xC0C1);
  // Continuing from a seed is the same as one pass.
  EXPECT_EQ(CalcCRC16("6789", CalcCRC16("12345", 0, 5), 4), 0xBB3D);
  // Long runs (taken eight bytes a step) against the bit-by-bit definition, split anywhere.
  {
    // 77 is nine steps of eight bytes and five left over, so both the fast path and the tail are
    // used.
    uint8_t Data[77];
    for (size_t I = 0; I < sizeof Data; ++I)
      Data[I] = uint8_t(I * 37 + (I >> 2) * 101);
    uint16_t Bitwise = 0xC0C1;
    // Reference calculation: the low bit leaves first, and the reversed polynomial 0xA001 is
    // applied whenever that bit was set.
    for (uint8_t B : Data) {
      Bitwise ^= B;
      for (int K = 0; K < 8; ++K)
        Bitwise = (Bitwise & 1) ? uint16_t((Bitwise >> 1) ^ 0xA001) : uint16_t(Bitwise >> 1);
    }
    // Split runs from 0 to 77 inclusive, so an empty first part and an empty second part are tried
    // too.
    for (size_t Split = 0; Split <= sizeof Data; ++Split)
      EXPECT_EQ(CalcCRC16(Data + Split, CalcCRC16(Data, 0xC0C1, Split), sizeof Data - Split),
                Bitwise)
          << Split;
  }

  // Code 6 means the handle after the reference and 8 the one before, both with offset 0. Codes 10
  // and 12 add or subtract the stored offset: 0x80 from 0x100 is 0x80 below, so code 12. Equal
  // handles use code 10 with offset 0. In the last case the reference plus one wraps to 0, so 0
  // counts as the next handle.
  struct {
    uint64_t Handle, Reference, Expected;
    uint8_t Code;
  } cases[] = {{0x101, 0x100, 0, 6},    {0xFF, 0x100, 0, 8},
               {0x80, 0x100, 0x80, 12}, {0x100000001, 0, 0x100000001, 10},
               {0x100, 0x100, 0, 10},   {0, UINT64_MAX, 0, 6}};
  for (const auto& c : cases) {
    TkvDWGHandle h;
    MakeRelativeDWGHandle(h, c.Handle, c.Reference);
    EXPECT_EQ(h.Code, c.Code) << c.Handle << " " << c.Reference;
    EXPECT_EQ(h.Handle, c.Expected) << c.Handle << " " << c.Reference;
  }
  TkvDWGHandle h;
  MakeDWGHandle(5, h, 0x1234);
  EXPECT_EQ(h, (TkvDWGHandle{0x1234, 5}));
}

TEST(DWGHelpers, JulianDatesBitsAndBytes) {
  int32_t day = 0, ms = 0;
  // The input counts days from 1899-12-30 and its fraction is the time of day. 36526 + 2415019 =
  // 2451545, and half of 86400000 milliseconds is 43200000.
  DateTimeToJulian(36526.5, day, ms); // 2000-01-01 12:00
  EXPECT_EQ(day, 2451545);
  EXPECT_EQ(ms, 43200000);
  DateTimeToJulian(36526.0, day, ms);
  EXPECT_EQ(day, 2451545);
  EXPECT_EQ(ms, 0);
  DateTimeToJulian(0.25, day, ms); // 1899-12-30 06:00
  EXPECT_EQ(day, 2415019);
  EXPECT_EQ(ms, 21600000);

  TkvInt64 bits;
  // Eight times 0xFFFFFFFF is 0x7FFFFFFF8, which needs 35 bits: the upper word holds 7, the lower
  // one the rest.
  BytesToBits64(0xFFFFFFFFu, bits);
  EXPECT_EQ(uint32_t(bits.Lo), 0xFFFFFFF8u);
  EXPECT_EQ(bits.Hi, 7);
  EXPECT_TRUE(ByteToBool(2));
  EXPECT_FALSE(ByteToBool(0));

  const uint8_t buf[] = {1, 2, 3, 1, 2, 4, 1};
  const uint8_t pat[] = {1, 2, 4};
  // Starts at a value no search here returns, so that the reset to 0 after a failed search can be
  // seen.
  size_t off = 99;
  // The match at 0 breaks off at the third byte, and the search must go on to find the full
  // pattern at 3.
  EXPECT_EQ(FindBytePattern(buf, pat, sizeof buf, 3, off), buf + 3);
  EXPECT_EQ(off, 3u);
  const uint8_t late[] = {1, 9};
  EXPECT_EQ(FindBytePattern(buf, late, sizeof buf, 2, off), nullptr); // stops at the last 1
  EXPECT_EQ(off, 0u);
  // A buffer shorter than the pattern can hold no match.
  EXPECT_EQ(FindBytePattern(buf, pat, 2, 3, off), nullptr);

  EXPECT_TRUE(IsACISBinary("ACIS BinaryFile\x01", 16));
  // The marker is 16 bytes long including its final 0x01, so 15 bytes are not enough even though
  // the text agrees.
  EXPECT_FALSE(IsACISBinary("ACIS BinaryFile", 15));
  EXPECT_FALSE(IsACISBinary("ACIS Text", 9));

  TkvPlotLayoutFlags flags = IntToPlotLayoutFlags(0x1C005);
  EXPECT_TRUE(flags.Contains(plfPlotViewportBorders));
  EXPECT_TRUE(flags.Contains(plfPlotCentered));
  EXPECT_TRUE(flags.Contains(plfPrevPlotInit));
  // 0x1C005 has bits 0, 2, 14, 15 and 16 set. The last two do not survive the round trip, which
  // leaves 0x4005.
  EXPECT_EQ(PlotLayoutFlagsToInt(flags), 0x4005);
}

TEST(DWGHelpers, LineWeightsAndArrows) {
  // Width is in millimetres, Weight in hundredths. 0.27 becomes 27 and falls to the standard 25,
  // index 7; anything above 2.11 is held at 211. Negative codes pass through unscaled, but only -2
  // and -3 have indexes of their own. Exactly 0 gives index 29 while 0.001 gives index 0. The huge
  // values check that the result is limited before it is turned into an integer.
  struct {
    double Width;
    int32_t Weight, Index;
  } cases[] = {{0.25, 25, 7},
               {0.27, 25, 7},
               {0.3, 30, 8},
               {5, 211, 23},
               {-1, -1, 29},
               {0, 0, 29},
               {-2, -2, 30},
               {-3, -3, 31},
               {-7, -7, 29},
               {0.001, 0, 0},
               {2.11, 211, 23},
               {1e300, 211, 23},
               {-1e300, -1000000000, 29}};
  for (const auto& c : cases) {
    EXPECT_EQ(MMToLineWeight(c.Width), c.Weight) << c.Width;
    EXPECT_EQ(LineWeightToDWGIndex(c.Width), c.Index) << c.Width;
  }
  double mm = 0;
  EXPECT_TRUE(LineWeightToMM(53, mm));
  EXPECT_DOUBLE_EQ(mm, 0.53);
  EXPECT_TRUE(LineWeightToMM(-2, mm));
  EXPECT_EQ(mm, -2);
  // 54 is no standard lineweight and is reported as a failure, not rounded to 53.
  EXPECT_FALSE(LineWeightToMM(54, mm));

  // Names are found with or without a leading underscore. An unknown name gives 19, and an empty
  // one gives the default passed in.
  EXPECT_EQ(GetArrowTypeByName("dot", 0), 3);
  EXPECT_EQ(GetArrowTypeByName("_Oblique", 0), 5);
  EXPECT_EQ(GetArrowTypeByName("MyArrow", 0), 19);
  EXPECT_EQ(GetArrowTypeByName("", 4), 4);
  EXPECT_EQ(GetArrowBlockName(20), "_NONE");
  EXPECT_EQ(GetArrowBlockName(-1), "");
  EXPECT_EQ(GetArrowBlockName(21), "");
}

// Files keep hundredths of a millimetre, the model millimetres; writers go back to the standard
// lineweight not above the width.
TEST(DWGHelpers, LineWeightRulesAndTheirInverses) {
  // Negative codes are not divided by 100. Values between two standards lose precision on the way
  // back: 10 returns as 9, and 300 as the maximum 211.
  struct {
    double Hundredths, MM;
    int32_t Back;
  } cases[] = {{-3, -3, -3},   {-2, -2, -2},     {-1, -1, -1}, {0, 0, 0},    {5, 0.05, 5},
               {25, 0.25, 25}, {211, 2.11, 211}, {-7, -7, -7}, {10, 0.1, 9}, {300, 3, 211}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hundredths);
    EXPECT_DOUBLE_EQ(HundredthsToMillimetres(c.Hundredths), c.MM);
    EXPECT_EQ(MMToLineWeight(HundredthsToMillimetres(c.Hundredths)), c.Back);
  }
  // Every standard lineweight comes back as itself.
  for (int32_t W : LineWeights)
    EXPECT_EQ(MMToLineWeight(HundredthsToMillimetres(W)), W) << W;

  // Index 0 does not return as itself: it gives width 0, which is written as 29. Indexes without a
  // width, such as 24, 32 or -5, read as -1 and are written as 29 too.
  struct {
    int32_t Index;
    double MM;
    int32_t Back;
  } indexes[] = {{0, 0, 29},   {1, 0.05, 1}, {7, 0.25, 7}, {23, 2.11, 23}, {24, -1, 29},
                 {29, -1, 29}, {30, -2, 30}, {31, -3, 31}, {32, -1, 29},   {-5, -1, 29}};
  for (const auto& c : indexes) {
    SCOPED_TRACE(c.Index);
    EXPECT_DOUBLE_EQ(DWGIndexToLineWeight(c.Index), c.MM);
    EXPECT_EQ(LineWeightToDWGIndex(DWGIndexToLineWeight(c.Index)), c.Back);
  }
}

TEST(DWGHelpers, PaperPlotAndScreen) {
  std::string name;
  TF2DRect margins;
  TF2DPoint size;
  // An empty box matches no paper size, so A4 with its default margins is returned.
  GetPaperFormatBySize(TFRect{}, name, &margins, size);
  EXPECT_EQ(name, "A4");
  EXPECT_EQ(size, (TF2DPoint{210, 297}));
  EXPECT_EQ(margins.Left, 3.2);
  EXPECT_EQ(margins.Bottom, 3.2);

  TF2DPoint scale;
  // Printable 200 x 280; a box 400 x 280 fits at 1/2.
  CalcPlotWindowArea(TFRect{0, 280, 0, 400, 0, 0}, TF2DRect{5, 10, 5, 7}, TF2DPoint{210, 297},
                     false, true, scale);
  EXPECT_EQ(scale.X, 1);
  EXPECT_DOUBLE_EQ(scale.Y, 2);
  CalcPlotWindowArea(TFRect{0, 280, 0, 400, 0, 0}, TF2DRect{5, 10, 5, 7}, TF2DPoint{210, 297}, true,
                     false, scale);
  // Here the 400 side is set against the 280 of the printable area: 400 / 280 = 1 / 0.7, more than
  // 280 / 200 = 1.4, so it decides. The factor 25.4 is millimetres per inch.
  EXPECT_DOUBLE_EQ(scale.Y, 25.4 / 0.7);
  // An empty box has no extent to fit, and the scale must stay 1.
  CalcPlotWindowArea(TFRect{}, TF2DRect{}, TF2DPoint{210, 297}, false, true, scale);
  EXPECT_DOUBLE_EQ(scale.Y, 1);

  TPoint res;
  GetScreenResolution(res);
  EXPECT_GT(res.X, 0);
  EXPECT_NEAR(GetScreenMMPerPixel(), 25.4 / GetScreenDeviceCaps(LOGPIXELSX), 1e-3);
}

TEST(DWGHelpers, ImageTiles) {
  struct {
    int32_t W, H;
    TPixelFormat Format;
    // Last holds the highest column and row index, not a count. 4000 / 1333 leaves one pixel over,
    // so a fourth column with index 3 is needed, while 3000 / 1000 comes out even and ends at
    // index 2.
    TPoint Tile, Last;
  } cases[] = {
      {4000, 3000, pf24bit, {1333, 1000}, {3, 2}},
      {100, 100, pf32bit, {100, 100}, {0, 0}},
      {0, 0, pf24bit, {0, 0}, {0, 0}},
      {3000, 3000, pfCustom, {3000, 3000}, {0, 0}},
      // 40000 x 40000 x 32 bits overflows 32 bits: 6400000000 bytes, d = 872, n = 30.
      {40000, 40000, pf32bit, {1333, 1333}, {30, 30}},
      {1000, 1000, pfDevice, {1000, 1000}, {0, 0}},
  };
  for (const auto& c : cases) {
    TPoint tile, last;
    CalcImageTiles(c.W, c.H, c.Format, tile, last);
    EXPECT_EQ(tile, c.Tile) << c.W << "x" << c.H;
    EXPECT_EQ(last, c.Last) << c.W << "x" << c.H;
    if (tile.X > 0 && tile.Y > 0) {
      // The product is formed in 64 bits, as a large tile could overflow 32; each tile must stay
      // strictly below the limit.
      EXPECT_LT(int64_t(tile.X) * tile.Y * PixelFormatBitsForTiles(c.Format) / 8, cMaxTileBytes);
    }
  }
  EXPECT_EQ(BitsToPixelFormat(24), pf24bit);
  EXPECT_EQ(BitsToPixelFormat(15), pf15bit);
  EXPECT_EQ(BitsToPixelFormat(7), pfCustom);

  // The size field of an EMF header is at offset 48, low byte first, so byte 50 counts units of
  // 0x10000. The limit itself is already refused, and 40 bytes are too few to contain the field.
  std::vector<uint8_t> emf(88, 0);
  emf[48] = 0x00;
  emf[49] = 0x00;
  emf[50] = 0x70; // exactly 0x700000
  EXPECT_FALSE(IsMetafileSizeAllowed(emf.data(), emf.size()));
  emf[50] = 0x6F;
  EXPECT_TRUE(IsMetafileSizeAllowed(emf.data(), emf.size()));
  EXPECT_FALSE(IsMetafileSizeAllowed(emf.data(), 40));
}

TEST(DWGHelpers, FormatCodesAndFilters) {
  EXPECT_EQ(GetFormatCodeByExt(".PDF"), 33);
  EXPECT_EQ(GetFormatCodeByExt(".xyz"), 0);
  EXPECT_EQ(GetExtByFormatCode(0), "");
  EXPECT_EQ(GetExtByFormatCode(42), "");
  // Codes 1 to 41 have to map to an extension and back without two codes sharing one, in either
  // letter case.
  for (int32_t code = 1; code <= 41; ++code) {
    const std::string ext = GetExtByFormatCode(code);
    EXPECT_FALSE(ext.empty()) << code;
    EXPECT_EQ(GetFormatCodeByExt(ext), code) << ext;
    EXPECT_EQ(GetFormatCodeByExt(Utf8UpperCase(ext)), code) << ext;
  }

  std::vector<TkvFilterItem> items;
  ParseFilterToExtLists("Drawings|*.dxf;*.dwg;*.DXF|All files|*.*", items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Description, "Drawings");
  // Extensions are lower-cased, sorted and freed of duplicates, so the second DXF entry
  // disappears. Positions keeps the original places: .dwg was written second, hence 1, and .dxf
  // first, hence 0.
  EXPECT_EQ(items[0].Exts, (std::vector<std::string>{".dwg", ".dxf"}));
  EXPECT_EQ(items[0].Positions, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(items[1].Exts, (std::vector<std::string>{".*"}));
  // The result counts from 1, and 0 means not found. The catch-all entry does not count as a match
  // for .svg.
  EXPECT_EQ(IndexOfExtInFilter(items, ".dwg"), 1);
  EXPECT_EQ(IndexOfExtInFilter(items, ".DXF"), 1);
  EXPECT_EQ(IndexOfExtInFilter(items, ".svg"), 0);
  // Parsing an empty filter must also clear the items left from the call before.
  ParseFilterToExtLists("", items);
  EXPECT_TRUE(items.empty());
}
