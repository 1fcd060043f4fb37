#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "DocTestSupport.h"
#include "model/entities/Ole2Frame.h"
#include "platform/Bitmap.h"
#include "platform/OleObject.h"

namespace {

// A storage with a presentation stream: a 16 x 8 bitmap, left half red, right half blue, whose
// extent is 20 x 10 mm.
std::string StorageFixture() {
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/model/ole_presentation.cfb", std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Ole2Frame, DefaultsBoxAndCopies) {
  auto F = MakeEntity<TkvDXFOle2Frame>();
  EXPECT_EQ(F->GetEntType(), ceOle2Frame);
  EXPECT_EQ(F->GetOLEObjectType(), 2);
  EXPECT_EQ(F->GetAspect(), 1);
  EXPECT_EQ(F->GetTileModeDescriptor(), 0);
  F->SetPoint({0, 0, 0});
  F->SetPoint1({10, 5, 0});
  const TFRect B = F->GetBox();
  EXPECT_EQ(B.Left, 0);
  EXPECT_EQ(B.Bottom, 0);
  EXPECT_EQ(B.Right, 10);
  EXPECT_EQ(B.Top, 5);

  F->SetBinaryData(StorageFixture());
  F->SetTileModeDescriptor(3);
  F->Loaded(nullptr);
  ASSERT_NE(F->GetOleObject(), nullptr);
  auto C = MakeEntity<TkvDXFOle2Frame>();
  C->AssignEntity(F.get());
  EXPECT_EQ(C->GetBinaryData(), F->GetBinaryData());
  EXPECT_EQ(C->GetPoint1(), F->GetPoint1());
  EXPECT_EQ(C->GetTileModeDescriptor(), 0);
  EXPECT_EQ(C->GetOleObject(), nullptr); // rebuilt by the next load
  C->Loaded(nullptr);
  EXPECT_NE(C->GetOleObject(), nullptr);
  C->ReleaseLinks();
  EXPECT_EQ(C->GetOleObject(), nullptr);
}

TEST(Ole2Frame, EmptyOrCorruptDataLeavesNoObject) {
  std::string Corrupt = StorageFixture();
  ASSERT_EQ(Corrupt.size(), 3072u);
  Corrupt[0x30] = '\x7F'; // the directory's first sector points past the file
  Corrupt[0x31] = '\x7F';
  // The storage opens, but its presentation stream claims more bytes than the file holds.
  std::string Huge = StorageFixture();
  const size_t SizeAt = 1024 + 2 * 128 + 120;
  Huge[SizeAt] = '\0';
  Huge[SizeAt + 1] = '\xFF';
  Huge[SizeAt + 2] = '\xFF';
  Huge[SizeAt + 3] = '\x7F';
  for (const std::string& Data : {std::string(), std::string("not a storage"), Corrupt, Huge,
                                  StorageFixture().substr(0, 700)}) {
    auto F = MakeEntity<TkvDXFOle2Frame>();
    F->SetBinaryData(Data);
    F->Loaded(nullptr);
    EXPECT_EQ(F->GetOleObject(), nullptr) << Data.size();
    EXPECT_EQ(F->GetStorage(), nullptr) << Data.size();
  }
}

TEST(Ole2Frame, DrawsIntoABitmap) {
  auto F = MakeEntity<TkvDXFOle2Frame>();
  TBitmap B;
  // No object: the target's size, limited to 4096 pixels in the requested ratio.
  DrawOleToBitmap(*F, TRect{0, 0, 100, 50}, B, 8000, 4000);
  EXPECT_EQ(B.GetWidth(), 4096);
  EXPECT_EQ(B.GetHeight(), 2048);
  DrawOleToBitmap(*F, TRect{0, 0, 100, 50}, B, 100, 50);
  EXPECT_EQ(B.GetWidth(), 100);
  EXPECT_EQ(B.GetPixelColor(50, 25), OleWindowColor);

  // The object's own extent, 20 x 10 mm at 96 pixels per inch.
  F->SetBinaryData(StorageFixture());
  F->Loaded(nullptr);
  DrawOleToBitmap(*F, TRect{0, 0, 100, 50}, B, 8000, 4000);
  ASSERT_EQ(B.GetWidth(), 76);
  ASSERT_EQ(B.GetHeight(), 38);
  EXPECT_EQ(B.GetPixelFormat(), pf24bit);
  EXPECT_EQ(B.GetPixelColor(10, 19), clRed);
  EXPECT_EQ(B.GetPixelColor(66, 19), clBlue);
}
