// The CGM data types under changed precisions, the colour conversions and the attribute state,
// read by the binary reader from elements the tests write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CGMTestSupport.h"
#include "readers/plot/cgm/CGMReaderBin.h"

using cgmtest::TBytes;
using cgmtest::TParams;
using cgmtest::TWriter;

namespace {

// A binary reader positioned on the data of one APPLICATION DATA element holding AData.
std::unique_ptr<TkvCGMReaderBin> ReaderOver(const TBytes& AData) {
  TWriter W;
  W.Element(7, 2, AData);
  auto R = TkvCGMReader::New<TkvCGMReaderBin>();
  R->InitInternalParams(W.B);
  // Reading the header moves the position to the first data byte, so the callers can read values
  // at once and measure from there.
  EXPECT_EQ(R->ReadTagHeader(), erAPPLDATA);
  return R;
}

struct TIntCase {
  const char* Name;
  // Runs once the header is read and before the value is, so it changes only how the data is
  // understood.
  std::function<void(TkvPrecisions&)> Setup;
  TBytes Data;
  std::function<double(TkvCGMReader&)> Read;
  double Expected;
  int64_t Consumed; // bytes of data the value took
};

} // namespace

// Numbers are stored high byte first. The whole part of a fixed real is signed and its fraction is
// not: FF FE 80 00 is -2 + 0x8000 / 65536 = -1.5, and 00 03 40 00 is 3 + 0x4000 / 65536 = 3.25.
// Bytes that follow the value in a row show that the read stops where it should.
TEST(CGMDataTypes, ValuesUnderPrecisions) {
  const auto CI = [](TkvCGMReader& R) { return double(R.ReadCI().Values[0]); };
  // The width is captured by value because the returned function outlives this call.
  const auto Prec = [](int32_t ABits) {
    return [ABits](TkvPrecisions& P) { P.ColourIndexPrecision = ABits; };
  };
  const auto None = [](TkvPrecisions&) {};
  const TIntCase Cases[] = {
      {"CI default: one unsigned byte", None, {0xFE, 0x00}, CI, 254, 1},
      {"CI 1 bit", Prec(1), {0x80, 0x00}, CI, 1, 0},
      {"CI 2 bits", Prec(2), {0xC0, 0x00}, CI, 3, 0},
      {"CI 4 bits", Prec(4), {0xA0, 0x00}, CI, 10, 0},
      {"CI 16 bits", Prec(16), {0xFF, 0xFE}, CI, 65534, 2},
      {"CI 24 bits", Prec(24), {0x01, 0x02, 0x03, 0x00}, CI, 0x010203, 3},
      {"CI 32 bits", Prec(32), {0xFF, 0xFF, 0xFF, 0xFF}, CI, 4294967295.0, 4},
      {"VDC default: signed 16 bits",
       None,
       {0xFF, 0xFE},
       [](TkvCGMReader& R) { return R.ReadVDC(); },
       -2,
       2},
      {"VDC 32 bits",
       [](TkvPrecisions& P) { P.VDCIntPrecision = ipInteger; },
       {0xFF, 0xFF, 0xFF, 0xFE},
       [](TkvCGMReader& R) { return R.ReadVDC(); },
       -2,
       4},
      {"VDC real, fixed default",
       [](TkvPrecisions& P) { P.SetVDCType(vdcReal); },
       {0xFF, 0xFE, 0x80, 0x00},
       [](TkvCGMReader& R) { return R.ReadVDC(); },
       -1.5,
       4},
      {"R fixed 16.16",
       None,
       {0x00, 0x03, 0x40, 0x00},
       [](TkvCGMReader& R) { return R.ReadR(); },
       3.25,
       4},
      {"R fixed 32.32", [](TkvPrecisions& P) { P.RealPrecision = rpFixed64; },
       TParams().I32(-2).I32(int32_t(0x80000000u)).B, [](TkvCGMReader& R) { return R.ReadR(); },
       -1.5, 8},
      {"R single", [](TkvPrecisions& P) { P.RealPrecision = rpSingle; }, TParams().F32(0.1f).B,
       [](TkvCGMReader& R) { return R.ReadR(); }, double(0.1f), 4},
      {"R double", [](TkvPrecisions& P) { P.RealPrecision = rpDouble; }, TParams().F64(0.1).B,
       [](TkvCGMReader& R) { return R.ReadR(); }, 0.1, 8},
      {"R unknown precision reads singles", [](TkvPrecisions& P) { P.RealPrecision = rp0; },
       TParams().F32(2.5f).B, [](TkvCGMReader& R) { return R.ReadR(); }, 2.5, 4},
      {"floating R under fixed reads a single", None, TParams().F32(-4.0f).B,
       [](TkvCGMReader& R) { return R.ReadFloatingR(); }, -4, 4},
      {"I 8 bits unsigned",
       [](TkvPrecisions& P) { P.IntegerPrecision = ipByte; },
       {0xFF, 0x00},
       [](TkvCGMReader& R) { return double(R.ReadI()); },
       255,
       1},
      {"I 24 bits unsigned",
       [](TkvPrecisions& P) { P.IntegerPrecision = ipInt24; },
       {0xFF, 0xFF, 0xFF, 0x00},
       [](TkvCGMReader& R) { return double(R.ReadI()); },
       16777215,
       3},
      {"E unsigned 16 bits",
       None,
       {0xFF, 0xFF},
       [](TkvCGMReader& R) { return double(R.ReadE()); },
       65535,
       2},
  };
  for (const TIntCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new reader for each row keeps one row's precisions out of the next.
    auto R = ReaderOver(C.Data);
    C.Setup(R->Precision());
    const int64_t Start = R->GetPosition();
    R->BeginReadBits(); // for the bit cases; a peek only
    EXPECT_DOUBLE_EQ(C.Read(*R), C.Expected);
    // An index of 1, 2 or 4 bits consumes 0 bytes here: the position stays on a byte until all its
    // bits are used.
    EXPECT_EQ(R->GetPosition() - Start, C.Consumed);
  }
}

TEST(CGMDataTypes, BitColourIndexesFollowEachOther) {
  // Taken two bits at a time from the high end, the bytes give 10, 11, 01, 00 and then 11, which
  // is 2, 3, 1, 0, 3.
  auto R = ReaderOver({0b10110100, 0b11000000});
  R->Precision().ColourIndexPrecision = 2;
  R->BeginReadBits();
  uint32_t Got[5];
  for (uint32_t& G : Got)
    G = R->ReadCI().Values[0];
  // The fifth index leaves six bits of the second byte unread. Ending the bit read skips them, and
  // without that the position would still be before the element's end.
  R->EndReadBits();
  EXPECT_EQ(std::vector<uint32_t>(Got, Got + 5), (std::vector<uint32_t>{2, 3, 1, 0, 3}));
  EXPECT_TRUE(R->IsTagEOF());
}

TEST(CGMDataTypes, Strings) {
  // 300 characters are more than the one-byte count can state, so this string needs the long form.
  const std::string Long(300, 'x');
  std::string Segmented;
  // The letters cycle by 26, so segments of 100 start at different letters (a, w, s) and a lost or
  // swapped segment changes the text.
  for (int I = 0; I < 300; ++I)
    Segmented.push_back(char('a' + I % 26));
  struct TCase {
    const char* Name;
    TBytes Data;
    std::string Expected;
  };
  // Results are UTF-8, so the single byte E9 becomes C3 A9. In the last row the count says 10 but
  // three bytes follow; the read returns those three instead of failing.
  const TCase Cases[] = {
      {"short", TParams().Str("Hello").B, "Hello"},
      {"empty", TParams().Str("").B, ""},
      {"long form", TParams().Str(Long).B, Long},
      {"segments of 100", TParams().Str(Segmented, 100).B, Segmented},
      {"code page: 1252 to UTF-8", TParams().Str("caf\xE9").B, "caf\xC3\xA9"},
      {"cut at the element's end", TBytes{10, 'a', 'b', 'c'}, "abc"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto R = ReaderOver(C.Data);
    EXPECT_EQ(R->ReadSF(), C.Expected);
  }
}

TEST(CGMDataTypes, DirectColoursAreScaledByTheValueExtent) {
  struct TCase {
    const char* Name;
    std::function<void(TkvCGMReader&)> Setup;
    TBytes Data;
    uint32_t Expected; // RGB, red in the low byte
  };
  // Without direct selection ReadCO would take the data as an index into the colour table.
  const auto Direct = [](TkvCGMReader& R) { R.Precision().SetColourSelectionMode(cmDirect); };
  const TCase Cases[] = {
      {"RGB 8 bits", Direct, {0x10, 0x20, 0x30, 0}, 0x302010},
      {"RGB 16 bits over 0..65535",
       [&](TkvCGMReader& R) {
         Direct(R);
         R.Precision().ColourPrecision = 16;
         // Sets the extent to 0..65535, so 32896 scales to 32896 * 255 / 65535 = 128, the 80 in
         // the blue byte.
         R.Precision().SetRangeColourByPrecision();
       },
       TParams().U16(65535).U16(0).U16(32896).B, 0x8000FF},
      {"RGB clamped into an extent of 100..200",
       [&](TkvCGMReader& R) {
         Direct(R);
         // Red 50 lies under the minimum of 100 and counts as 100, which scales to 0; unclamped,
         // the difference would be negative.
         R.Precision().ColourValueMin.Values[0] = 100;
         R.Precision().ColourValueMax.Values[0] = 200;
       },
       {50, 0, 0, 0},
       0x000000},
      {"CMYK unscaled when the extent is RGB",
       [&](TkvCGMReader& R) {
         Direct(R);
         // The extent still has the RGB model, so the values are used as they are: red 255 - 0 - 5
         // = FA, green 255 - 55 - 5 = C3, and blue 255 - 255 - 5 is held at 0.
         R.Precision().SetColourModel(cmlCMYK);
       },
       {0, 55, 255, 5},
       0x00C3FA},
      {"CMYK scaled by a CMYK extent",
       [&](TkvCGMReader& R) {
         Direct(R);
         R.Precision().SetColourModel(cmlCMYK);
         R.Precision().ColourValueMin.Model = cmlCMYK;
         // Copied after the model is set, so both ends of the extent are CMYK. With a maximum of
         // 127, cyan 127 scales to 255 and takes away all the red.
         R.Precision().ColourValueMax = R.Precision().ColourValueMin;
         for (uint32_t& V : R.Precision().ColourValueMax.Values)
           V = 127;
       },
       {127, 0, 0, 0},
       0xFFFF00},
      {"a colour model with 24 bits keeps its values",
       [&](TkvCGMReader& R) {
         Direct(R);
         // Blue 0x800000 scales to 8388608 * 255 / 16777215, just over 127.5, and is cut to 7F,
         // not rounded up to 80.
         R.Precision().ColourPrecision = 24;
         R.Precision().SetColourModel(cmlRGB); // after the precision, as COLOUR MODEL comes
       },
       TParams().U24(0xFFFFFF).U24(0).U24(0x800000).B, 0x7F00FF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto R = ReaderOver(C.Data);
    C.Setup(*R);
    const TkvColorCAD Got = R->ReadCO();
    EXPECT_EQ(Got.Active, acRGBColor);
    EXPECT_EQ(Got.Color, C.Expected);
  }
}

TEST(CGMDataTypes, IndexColoursComeFromTheTable) {
  auto R = ReaderOver({0, 1, 7, 0});
  EXPECT_EQ(R->ReadCO().Color, 0xFFFFFFu); // entry 0: the white background
  EXPECT_EQ(R->ReadCO().Color, 0x000000u); // past the table: the complement of the background
  // The next index read, 7, is also past the table, so it gives the complement of the new black
  // background.
  R->Container().SetBackgroundColour({acRGBColor, 0x000000, {}});
  EXPECT_EQ(R->ReadCO().Color, 0xFFFFFFu);
  EXPECT_EQ(R->CgmColorToColorCAD(TkvCgmColor{cmlCIELAB, {1, 2, 3, 0}}).Color, 256u);
}

TEST(CGMDataTypes, ScalingModeAndWidths) {
  {
    // A factor of 0 is replaced by 1.
    auto R = ReaderOver(TParams().U16(1).F32(0).B); // metric with factor 0
    R->ReadScalingMode();
    EXPECT_EQ(R->Precision().ScalingMode, smMetric);
    EXPECT_EQ(R->Precision().ScalingModeFactor, 1.0);
  }
  {
    auto R = ReaderOver(TParams().U16(2).F32(5).B); // neither mode: no factor read
    R->ReadScalingMode();
    EXPECT_EQ(R->Precision().ScalingMode, smAbstract);
    // Two bytes of element header and two of mode; the four bytes of the factor stay unread.
    EXPECT_EQ(R->GetPosition(), 4);
  }
  auto R = ReaderOver({});
  TkvPrecisions& P = R->Precision();
  P.SetLineWidthSpecMode(wsmAbsolute);
  // The absolute default is a ten-thousandth of the longer side of the coordinate extent, here the
  // integer default of 32767.
  EXPECT_DOUBLE_EQ(R->Context().Line().Width, 0.0001 * 32767);
  P.SetMarkerWidthSpecMode(wsmFractional);
  EXPECT_DOUBLE_EQ(R->Context().Marker().Width, 0.001);
  P.SetEdgeWidthSpecMode(wsmMM);
  EXPECT_DOUBLE_EQ(R->Context().Edge().Width, 0.35);
  // The real extent is 1 wide, so the line, still in absolute mode, gets its default width again
  // without a new call to set the mode.
  P.SetVDCType(vdcReal); // the absolute line width follows the real extent
  EXPECT_DOUBLE_EQ(R->Context().Line().Width, 0.0001);
}

TEST(CGMDataTypes, CharacterSetListCodePages) {
  // The list has no count in front: pairs of a set type and a designation are read until the
  // element ends.
  auto R = ReaderOver(TParams().U16(0).Str("B").U16(1).Str("A").U16(1).Str("L").U16(4).Str("").B);
  R->ReadCharacterSetList();
  const auto& L = R->Precision().CharacterSetList;
  ASSERT_EQ(L.size(), 4u);
  EXPECT_EQ(L[0].Designation, "B");
  // The code page depends on the type and the designation together: type 0 with "B" is US-ASCII,
  // type 1 with "A" is Latin-1 and type 1 with "L" is Cyrillic.
  EXPECT_EQ(L[0].CodePage, 20127u);
  EXPECT_EQ(L[1].CodePage, 28591u);
  EXPECT_EQ(L[2].CodePage, 28595u);
  EXPECT_EQ(L[3].CodePage, 0u);
  EXPECT_EQ(TkvCGMReader::CharacterSetToCodePage(0, "@"), 1200u);
}

// ---- attribute state ----

TEST(CGMState, FreshAndChangedBackground) {
  TkvContainer C;
  C.Reset(crtBin);
  EXPECT_EQ(C.GetColorByIndex(0), 0xFFFFFFu);
  EXPECT_EQ(C.GetColorByIndex(1), 0u);
  EXPECT_EQ(C.GetColorByIndex(200), 0u);
  // A negative index gets the foreground like one past the end, so callers need not check the
  // range first.
  EXPECT_EQ(C.GetColorByIndex(-1), 0u);
  C.SetBackgroundColour({acRGBColor, 0x000000, {}});
  EXPECT_EQ(C.GetColorByIndex(5), 0xFFFFFFu);
  // The foreground is derived from the background and turns white when that turns black.
  EXPECT_EQ(C.GetForegroundColour().Color, 0xFFFFFFu);
}

TEST(CGMState, SelectionModeResetsOnlyColoursNeverSet) {
  TkvContainer C;
  C.Reset(crtBin);
  TkvCgmColor Red{cmlRGB, {255, 0, 0, 0}};
  C.Context().Line().SetColour(Red);
  // Edge holds the same red as the line but without the mark, so the change of mode below puts it
  // back to index 1 while the line keeps its red.
  C.Context().Edge().SetDefaultColour(Red); // not marked as set
  C.Precision().SetColourSelectionMode(cmDirect);
  EXPECT_EQ(C.Context().Line().GetColour(), Red);
  EXPECT_EQ(C.Context().Edge().GetColour(), TkvCgmColor::Index(1));
}

TEST(CGMState, AssignAcrossBundleClassesCopiesTheCommonFields) {
  TkvLineProperty Line;
  Line.Reset();
  Line.SetColour(TkvCgmColor::Index(5));
  Line.SetBundleIndex(9);
  Line.Width = 42;
  TkvTextProperty Text;
  Text.Reset();
  Text.CharacterHeight = 7;
  Text.TextPath = 2;
  // The colour, the bundle index and the mark that the colour was set come over from the line;
  // height and path, which a line lacks, keep their values.
  Text.Assign(Line);
  EXPECT_EQ(Text.GetColour(), TkvCgmColor::Index(5));
  EXPECT_EQ(Text.GetBundleIndex(), 9);
  EXPECT_TRUE(Text.IsInitValue(pvColour));
  EXPECT_EQ(Text.CharacterHeight, 7);
  EXPECT_EQ(Text.TextPath, 2);
  TkvEdgeProperty Edge;
  Edge.Reset();
  Edge.Visibility = true;
  Edge.Assign(Line); // a line is no edge: the visibility stays
  // Line and edge both have a width, so it is copied along with the common fields.
  EXPECT_EQ(Edge.Width, 42);
  EXPECT_TRUE(Edge.Visibility);
}

TEST(CGMState, ContainersCopyDeeply) {
  TkvContainer A, B;
  A.Reset(crtBin);
  B.Reset(crtBin);
  // After Reset the table holds just the background, so this colour lands at index 1.
  A.TableColor().push_back(0x123456);
  A.Precision().SetVDCType(vdcReal);
  A.Precision().CharacterSetList.push_back({"B", 20127});
  A.Context().Text().CharacterHeight = 3;
  A.Context().SetClipIndicator(false);
  B.Assign(A);
  // Changes made to the source after the copy would show up in B if the two shared a table or a
  // context.
  A.TableColor()[1] = 0;
  A.Context().Text().CharacterHeight = 4;
  EXPECT_EQ(B.GetColorByIndex(1), 0x123456u);
  EXPECT_EQ(B.Precision().GetVDCType(), vdcReal);
  // The right edge of 1 came with the change to real coordinates in A and is copied with the type.
  EXPECT_EQ(B.Precision().GetVDCExtents().Right, 1);
  EXPECT_EQ(B.Precision().CharacterSetList.size(), 1u);
  EXPECT_EQ(B.Context().Text().CharacterHeight, 3);
  EXPECT_FALSE(B.Context().GetClipIndicator());
  // The copy's precisions act on its own context.
  B.Precision().SetLineWidthSpecMode(wsmScaled);
  EXPECT_EQ(B.Context().Line().GetSpecMode(), wsmScaled);
  // If the copied precisions still pointed at A's context, the call on B would have changed this
  // line's mode instead.
  EXPECT_EQ(A.Context().Line().GetSpecMode(), wsmAbsolute);
}
