/*
 * Checks that the transparent colour is read from a PNG image, with the caller's default returned
 * for other graphics or null.
 */
#include <gtest/gtest.h>

#include "foundation/kvColorsPng.h"
#include "platform/Bitmap.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"

TEST(Colors, PngTransparentColor) {
  TPngImage png;
  TFileStream file(KV_TEST_DATA_DIR "/foundation/red_transparent.png", TFileMode::fmOpenRead);
  png.LoadFromStream(file);
  bool transparent = false;
  EXPECT_EQ(GetPngTransparentColor(&png, transparent, clBlue), clRed);
  EXPECT_TRUE(transparent);

  // Other graphics give the default and leave the flag alone.
  TBitmap bmp(2, 2, pf24bit);
  // Set to the opposite of the next case, so an unwanted write would show.
  transparent = true;
  EXPECT_EQ(GetPngTransparentColor(&bmp, transparent, clBlue), clBlue);
  EXPECT_TRUE(transparent);
  transparent = false;
  EXPECT_EQ(GetPngTransparentColor(nullptr, transparent, clLime), clLime);
  EXPECT_FALSE(transparent);
}
