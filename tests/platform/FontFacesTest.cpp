/*
 * Checks family matching, face sharing, height conventions and glyph outlines against the fonts
 * installed on the machine, all through TFontFaces::Default(). DejaVu Sans has to be installed,
 * and Arial has to resolve to Liberation Sans; otherwise these tests fail rather than skip.
 */
#include "platform/FontFaces.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each contour opens with one okMove, so counting moves counts contours: 'O' gives 2, its outer
// and inner edge.
int Contours(const TGlyphOutline& O) {
  return int(std::count(O.Ops.begin(), O.Ops.end(), okMove));
}

TEST(FontFaces, MatchTellsSubstitution) {
  TFontFaces& faces = TFontFaces::Default();
  TFaceMatch dejavu = faces.Match("DejaVu Sans");
  EXPECT_FALSE(dejavu.Substituted);
  EXPECT_EQ(dejavu.Family, "DejaVu Sans");
  TFaceMatch lower = faces.Match("dejavu sans");
  EXPECT_FALSE(lower.Substituted);
  TFaceMatch arial = faces.Match("Arial");
  EXPECT_TRUE(arial.Substituted);
  EXPECT_EQ(arial.Family, "Liberation Sans");
  EXPECT_EQ(arial.RequestedFamily, "Arial");
  // An unknown family still yields a font file, so only Substituted tells the caller that the name
  // was not found.
  TFaceMatch none = faces.Match("No Such Family Anywhere");
  EXPECT_TRUE(none.Substituted);
  EXPECT_FALSE(none.FileName.empty());
  TFaceMatch bold = faces.Match("DejaVu Sans", 700, false);
  EXPECT_NE(bold.FileName, dejavu.FileName);
}

TEST(FontFaces, OpenedFacesAreShared) {
  TFontFaces& faces = TFontFaces::Default();
  auto a = faces.Find("DejaVu Sans");
  auto b = faces.Find("DejaVu Sans");
  ASSERT_TRUE(a);
  // Compares addresses, not contents: the second Find has to hand back the same face object.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->GetFamily(), "DejaVu Sans");
  EXPECT_TRUE(faces.Find("DejaVu Sans", 700)->IsBold());
  EXPECT_EQ(faces.Open("/nonexistent/font.ttf", 0), nullptr);
}

TEST(FontFaces, HeightIsCellWhenPositiveAndEmWhenNegative) {
  auto face = TFontFaces::Default().Find("DejaVu Sans");
  ASSERT_TRUE(face);
  // A positive height covers ascent plus descent, so the em comes out below 100 and the internal
  // leading is the difference.
  TFaceMetrics cell = face->GetMetrics(100);
  EXPECT_NEAR(cell.Ascent + cell.Descent, 100, 1e-9);
  EXPECT_LT(cell.EmHeight, 100);
  EXPECT_NEAR(cell.InternalLeading, 100 - cell.EmHeight, 1e-9);
  TFaceMetrics em = face->GetMetrics(-100);
  EXPECT_NEAR(em.EmHeight, 100, 1e-9);
  EXPECT_GT(em.Height, 100);
  EXPECT_GT(em.AveCharWidth, 0);
  EXPECT_NE(em.Panose[0], 0); // family kind of a text face
}

TEST(FontFaces, GlyphOutlinesAndAdvances) {
  auto face = TFontFaces::Default().Find("DejaVu Sans");
  ASSERT_TRUE(face);
  TGlyphOutline o;
  // Height -1000 makes the em 1000 units, so the bound of 600 below means 0.6 em.
  TGlyphMetrics m = face->GetGlyph(U'O', -1000, &o);
  EXPECT_TRUE(m.HasGlyph);
  EXPECT_EQ(Contours(o), 2);
  EXPECT_GT(m.BlackBoxY, 600);
  EXPECT_NEAR(m.OriginY, m.BlackBoxY - 0, m.BlackBoxY); // top of the box above the baseline
  EXPECT_GT(m.CellIncX, m.BlackBoxX);
  // Points scale with the height.
  TGlyphOutline half;
  face->GetGlyph(U'O', -500, &half);
  ASSERT_EQ(half.Pts.size(), o.Pts.size());
  EXPECT_NEAR(half.Pts[0] * 2, o.Pts[0], 1e-9);
  EXPECT_LT(face->GetAdvance(U'i', -100), face->GetAdvance(U'W', -100));
  TGlyphOutline space;
  TGlyphMetrics sm = face->GetGlyph(U' ', -100, &space);
  // A space draws nothing yet still advances the pen.
  EXPECT_TRUE(space.Ops.empty());
  EXPECT_GT(sm.CellIncX, 0);
  // U+10FFFD is a private-use code point that the font leaves unmapped; U+00E9 is an accented
  // Latin letter it covers.
  EXPECT_FALSE(face->HasGlyph(0x10FFFD));
  EXPECT_TRUE(face->HasGlyph(0x00E9));
}

TEST(FontFaces, InstalledFacesAndFolders) {
  TFontFaces& faces = TFontFaces::Default();
  auto list = faces.GetInstalledFaces();
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const TFaceInfo& f) {
    return f.Family == "DejaVu Sans" && !f.Italic && f.Weight == 400;
  }));
  EXPECT_FALSE(faces.GetFontDirectories().empty());
}

} // namespace
