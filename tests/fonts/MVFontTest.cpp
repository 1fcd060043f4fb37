/*
 * Checks the font classes, the copying of pictures and the clipboard stream by setting properties
 * and reading back what follows from them. The font tests go from styles, names and angles to the
 * logical font that is filled from them, and on to the handle, which GetHandle makes and a change
 * of data drops. That is why HandleAllocated is asked before GetHandle where the order matters.
 * The picture tests draw a plain red source into a bitmap or metafile and look at size and pixels.
 * The stream tests share a memory block between the stream and the caller.
 */
#include "fonts/MVFont.h"
#include "fonts/MVFontClipboard.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/Metafile.h"

#include <gtest/gtest.h>

namespace {

TLogFont LogFontOf(const TmvFont& F) {
  TLogFont lf;
  F.FillLogFont(lf);
  return lf;
}

// A picture that fills whatever it is drawn into.
class TSolidGraphic : public TGraphic {
public:
  TSolidGraphic(int32_t W, int32_t H) : FW(W), FH(H) {}
  TGraphicClass GetClass() const override { return nullptr; }
  // Filling exactly the given rectangle lets a test tell from the pixels where the picture was
  // placed.
  void Draw(TDC& DC, const TRect& Rect) override { DC.FillRect(Rect, TBrushSpec::Solid(clRed)); }
  // One side of 0 is enough to be empty. The tests use 0 by 10 to check that such a source leaves
  // the destination alone.
  bool GetEmpty() const override { return FW == 0 || FH == 0; }
  int32_t GetWidth() const override { return FW; }
  int32_t GetHeight() const override { return FH; }
  void SetWidth(int32_t V) override { FW = V; }
  void SetHeight(int32_t V) override { FH = V; }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}

private:
  int32_t FW, FH;
};

} // namespace

// When both directions are asked for, the one not set before wins: upward followed by both gives
// downward. With neither set before there is nothing to choose by, and both are dropped.
TEST(MVFont, UpwardAndDownwardExcludeEachOther) {
  struct TCase {
    TmvFontStyles Start, Asked, Expected;
  } cases[] = {
      {{fmUpward}, {fmUpward, fmDownward}, {fmDownward}},
      {{fmDownward}, {fmUpward, fmDownward, fmBold}, {fmUpward, fmBold}},
      {{}, {fmUpward, fmDownward}, {}},
      {{fmItalic}, {fmItalic, fmCondensed}, {fmItalic, fmCondensed}},
  };
  for (const TCase& c : cases) {
    TmvFont f;
    f.SetStyle(c.Start);
    f.SetStyle(c.Asked);
    EXPECT_EQ(f.GetStyle(), c.Expected) << c.Asked.Mask();
  }
}

TEST(MVFont, StyleByteRoundTrip) {
  // Only the low seven bits stand for styles, so the upper two of the nine set here are ignored.
  EXPECT_EQ(IntToFontStyles(0x1FF), TmvFontStyles::FromMask(0x7F));
  TmvFontStyles s{fmBold, fmUnderline, fmDownward};
  EXPECT_EQ(FontStylesToInt(s), 1 + 4 + 64);
  EXPECT_EQ(IntToFontStyles(FontStylesToInt(s)), s);
}

TEST(MVFont, FillLogFontTable) {
  TmvFont bold;
  bold.SetName("Arial");
  bold.SetHeight(-20);
  bold.SetStyle({fmBold, fmItalic, fmStrikeOut});
  bold.SetPitch(fpFixed);
  TLogFont lf = LogFontOf(bold);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfPitchAndFamily, 1);
  EXPECT_EQ(lf.lfEscapement, 0);

  TmvFont down;
  down.SetStyle({fmDownward});
  // Angles are in tenths of a degree, counterclockwise, so downward text is 2700 and upward text
  // 900.
  EXPECT_EQ(LogFontOf(down).lfEscapement, 2700);
  EXPECT_EQ(LogFontOf(down).lfOrientation, 2700);
  EXPECT_EQ(LogFontOf(down).lfWeight, 400);

  TmvExtFont heavy;
  heavy.SetName("DejaVu Sans");
  heavy.SetStyle({fmBold, fmUpward});
  heavy.SetWeight(900);
  // An explicit weight wins over the 700 that bold alone would give.
  EXPECT_EQ(LogFontOf(heavy).lfWeight, 900);
  // A zero escapement keeps the one of the style.
  EXPECT_EQ(LogFontOf(heavy).lfEscapement, 900);
  heavy.SetEscapement(-900);
  // The logical font takes the angle as a positive one: -900 + 3600 = 2700. Being nonzero, it also
  // replaces the 900 of the upward style.
  EXPECT_EQ(LogFontOf(heavy).lfEscapement, 2700);
  EXPECT_EQ(LogFontOf(heavy).lfOrientation, 2700);
  EXPECT_EQ(heavy.GetHandle().Weight, 900);
  EXPECT_EQ(heavy.GetHandle().Escapement, 2700);

  TmvFont longName;
  longName.SetName(std::string(40, 'x'));
  EXPECT_EQ(LogFontOf(longName).lfFaceName, std::string(30, 'x'));
}

TEST(MVFont, CondensedWidth) {
  TmvFont f;
  f.SetName("DejaVu Sans");
  f.SetHeight(300);
  f.SetStyle({fmCondensed});
  int32_t w = LogFontOf(f).lfWidth;
  // Two thirds of an average width of about half the cell.
  EXPECT_GT(w, 300 * 0.25);
  EXPECT_LT(w, 300 * 0.45);
  f.SetHeight(-300);
  // The sign of the height makes no difference to the condensed width.
  EXPECT_EQ(LogFontOf(f).lfWidth, w);

  TmvFont unknown;
  unknown.SetName("No Such Face Anywhere");
  unknown.SetHeight(300);
  unknown.SetStyle({fmCondensed});
  // For a face that is not found the width stays 0, which leaves the choice of width to the font
  // mapper.
  EXPECT_EQ(LogFontOf(unknown).lfWidth, 0);

  // An explicit width wins and skips the look-up.
  TmvExtFont ext;
  ext.SetName("DejaVu Sans");
  ext.SetStyle({fmCondensed});
  ext.SetWidth(17);
  EXPECT_EQ(LogFontOf(ext).lfWidth, 17);
}

TEST(MVExtFont, NameKeeps115Characters) {
  TmvExtFont f;
  // Set first so that the reset is visible: a new name puts the escapement back to 0.
  f.SetEscapement(300);
  f.SetName(std::string(130, 'a'));
  EXPECT_EQ(f.GetName(), std::string(115, 'a'));
  EXPECT_EQ(f.GetEscapement(), 0);
  // An empty name is ignored and the old one stays.
  f.SetName("");
  EXPECT_EQ(f.GetName(), std::string(115, 'a'));
  // The length of 9 keeps the null character inside the string; without it the constructor would
  // stop there by itself and the cut in SetName would go untested.
  f.SetName(std::string("Face\0tail", 9));
  EXPECT_EQ(f.GetName(), "Face");
}

TEST(MVExtFont, EscapementReducedAndOrientationFollows) {
  TmvExtFont f;
  f.SetEscapement(4500);
  // Full turns are taken off and the sign is kept: 4500 - 3600 = 900, and -4500 becomes -900.
  EXPECT_EQ(f.GetEscapement(), 900);
  EXPECT_EQ(f.GetOrientation(), 900);
  f.SetEscapement(-4500);
  EXPECT_EQ(f.GetEscapement(), -900);
  EXPECT_EQ(f.GetOrientation(), -900);
  // Once the orientation has a value of its own, a new escapement no longer moves it.
  f.SetOrientation(100);
  f.SetEscapement(200);
  EXPECT_EQ(f.GetEscapement(), 200);
  EXPECT_EQ(f.GetOrientation(), 100);
}

TEST(MVExtFont, HandlesFollowTheFontData) {
  TmvExtFont a, b;
  a.SetName("DejaVu Sans");
  b.SetName("DejaVu Sans");
  // Handles compare by value, so two fonts with equal data have equal handles.
  EXPECT_EQ(a.GetHandle(), b.GetHandle());
  EXPECT_TRUE(a.HandleAllocated());
  b.SetEscapement(450);
  EXPECT_FALSE(b.HandleAllocated());
  EXPECT_NE(a.GetHandle(), b.GetHandle());
  EXPECT_EQ(b.GetHandle().Escapement, 450);
  // Unchanged data keeps the handle.
  b.SetEscapement(450);
  EXPECT_TRUE(b.HandleAllocated());
}

TEST(MVExtFont, CopiesTakeTheHandleAsAValue) {
  TmvExtFont a;
  a.SetName("DejaVu Sans");
  const TFontSpec h = a.GetHandle();
  TmvExtFont c = a;
  // Asked before GetHandle, which would make a handle if the copy had not brought one.
  ASSERT_TRUE(c.HandleAllocated());
  EXPECT_EQ(c.GetHandle(), h);
  c.SetEscapement(450);
  EXPECT_FALSE(c.HandleAllocated());
  EXPECT_TRUE(a.HandleAllocated());
  EXPECT_EQ(a.GetHandle(), h);
  // A font without a handle copied over one with a handle leaves none.
  TmvExtFont none;
  a = none;
  EXPECT_FALSE(a.HandleAllocated());
  // Assigned to itself, through a second name of it.
  const TmvExtFont& same = a;
  a = same;
  EXPECT_EQ(a.GetName(), none.GetName());
}

TEST(MVFont, ExpandRectByPoint) {
  TRect r{10, 10, 20, 20};
  ExpandRectByPoint(r, {5, 30});
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Top, 10);
  EXPECT_EQ(r.Right, 20);
  EXPECT_EQ(r.Bottom, 30);
}

TEST(MVFont, AssignGraphicToBitmapKeepsAspect) {
  TSolidGraphic source(200, 100);
  TBitmap dest;
  // A height of 0 is worked out from the source: 50 * 100 / 200 = 25.
  dest.SetSize(50, 0);
  AssignGraphicToBitmap(source, dest);
  EXPECT_EQ(dest.GetWidth(), 50);
  EXPECT_EQ(dest.GetHeight(), 25);
  EXPECT_EQ(dest.GetPixelColor(25, 12), clRed);

  TSolidGraphic empty(0, 10);
  TBitmap untouched(3, 4, pf24bit);
  AssignGraphicToBitmap(empty, untouched);
  EXPECT_EQ(untouched.GetWidth(), 3);
}

TEST(MVFont, AssignGraphicToMetafileRecordsTheDrawing) {
  TSolidGraphic source(200, 100);
  TMetafile dest;
  dest.SetWidth(50);
  AssignGraphicToMetafile(source, dest);
  EXPECT_EQ(dest.GetWidth(), 50);
  EXPECT_EQ(dest.GetHeight(), 25);
  ASSERT_FALSE(dest.GetEmpty());
  // Larger than the 50 by 25 picture, so that a pixel outside it can show that playback stays
  // inside its rectangle.
  TDC played(60, 30);
  dest.Draw(played, TRect{0, 0, 50, 25});
  EXPECT_EQ(played.GetPixel(1, 1), clRed);
  EXPECT_EQ(played.GetPixel(48, 23), clRed);
  EXPECT_EQ(played.GetPixel(55, 27), clWhite);

  // A metafile keeps its records and takes the new size.
  TMetafile copy;
  copy.SetSize(100, 50);
  AssignGraphicToMetafile(dest, copy);
  EXPECT_EQ(copy.GetData(), dest.GetData());
  EXPECT_EQ(copy.GetWidth(), 100);

  TSolidGraphic empty(0, 10);
  AssignGraphicToMetafile(empty, copy);
  EXPECT_EQ(copy.GetWidth(), 100);
}

TEST(ClipboardStream, OverABlockNeverGrows) {
  auto block = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4});
  TClipboardStream s(block);
  EXPECT_EQ(s.GetSize(), 4);
  uint8_t b[8] = {};
  EXPECT_EQ(s.Read(b, 8), 4);
  EXPECT_EQ(b[3], 4);
  s.SetPosition(2);
  const uint8_t w[4] = {9, 9, 9, 9};
  // From position 2 only two of the four bytes fit, and Write reports the short count. WriteBuffer
  // demands the full count and throws instead.
  EXPECT_EQ(s.Write(w, 4), 2);
  EXPECT_EQ((*block)[3], 9);
  EXPECT_EQ(block->size(), 4u);
  EXPECT_THROW(s.WriteBuffer(w, 1), EWriteError);
  EXPECT_EQ(s.GetHandle(), block);
}

TEST(ClipboardStream, HandsItsBytesToABlock) {
  TClipboardStream s;
  s.WriteString("hello");
  TGlobalHandle h = s.GetHandle();
  ASSERT_TRUE(h);
  EXPECT_EQ(std::string(h->begin(), h->end()), "hello");
  // The five characters are stored alone, with no length in front and no terminator behind.
  EXPECT_EQ(s.GetSize(), 5);
  // A second call returns the same block, not a fresh copy.
  EXPECT_EQ(s.GetHandle(), h);
}
