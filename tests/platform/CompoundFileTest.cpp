#include "platform/CompoundFile.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/OleObject.h"
#include "platform/PictureClipboard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// A storage written by hand (not by the library that reads it): "\x01Ole" and a presentation
// stream holding a 16 x 8 bitmap, left half red, right half blue, with an extent of 20 x 10 mm.
std::vector<uint8_t> Fixture() {
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/model/ole_presentation.cfb", std::ios::binary);
  return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

void PutU32(std::vector<uint8_t>& D, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    D[At + I] = uint8_t(V >> (8 * I));
}

std::vector<uint8_t> BytesOf(std::string_view S) {
  return {S.begin(), S.end()};
}

} // namespace

TEST(CompoundFile, ReadsAStorageWrittenElsewhere) {
  const auto Data = Fixture();
  ASSERT_EQ(Data.size(), 3072u);
  auto F = TCompoundFile::Open(Data);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetNames(), (std::vector<std::string>{"\x01Ole", "\x02OlePres000"}));
  EXPECT_TRUE(F->HasStream("\x02OlePres000"));
  EXPECT_FALSE(F->IsStorage("\x02OlePres000"));
  EXPECT_TRUE(F->IsStorage(""));
  std::vector<uint8_t> S;
  ASSERT_TRUE(F->ReadStream("\x01Ole", S));
  EXPECT_EQ(S.size(), 20u);
  EXPECT_EQ(S[0], 0x01);
  EXPECT_FALSE(F->ReadStream("missing", S));
  EXPECT_FALSE(F->ReadStream("\x02OlePres000", S, 100)); // above the caller's limit
  EXPECT_TRUE(S.empty());
}

TEST(CompoundFile, WritesWhatItReads) {
  TCompoundFileWriter W;
  const std::vector<uint8_t> Big(10000, 0x5A); // beyond the small-stream cutoff
  W.AddStream("CONTENTS", BytesOf("hello"));
  W.AddStream("Pool/_1/Data", Big);
  W.AddStream("CONTENTS", BytesOf("second")); // the first stays
  W.AddStorage("Empty");
  TCompoundClassID Id{};
  for (int I = 0; I < 16; ++I)
    Id[I] = uint8_t(I + 1);
  W.SetClassID("", Id);
  std::vector<uint8_t> File;
  ASSERT_TRUE(W.Save(File));
  EXPECT_EQ(File.size() % 512, 0u);

  auto F = TCompoundFile::Open(File);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetClassID(), Id);
  std::vector<uint8_t> S;
  ASSERT_TRUE(F->ReadStream("CONTENTS", S));
  EXPECT_EQ(S, BytesOf("hello"));
  ASSERT_TRUE(F->ReadStream("Pool/_1/Data", S));
  EXPECT_EQ(S, Big);
  EXPECT_TRUE(F->IsStorage("Pool/_1"));
  EXPECT_TRUE(F->IsStorage("Empty"));
  EXPECT_TRUE(F->GetNames("Empty").empty());
  EXPECT_FALSE(F->ReadStream("Pool", S)); // a storage is no stream
}

TEST(CompoundFile, DamagedFilesOpenToNothingOrReadNothing) {
  const auto Good = Fixture();
  struct {
    const char* Name;
    std::vector<uint8_t> Data;
  } Rows[] = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(Good.begin(), Good.begin() + 512)},
      {"truncated", std::vector<uint8_t>(Good.begin(), Good.begin() + 1500)},
      {"no signature", std::vector<uint8_t>(3072, 0x41)},
  };
  for (auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(TCompoundFile::Open(R.Data), nullptr);
  }

  // Sector chains that loop, and a stream larger than the file: reading stops, nothing hangs.
  auto Loop = Good;
  PutU32(Loop, 512 + 4 * 3, 3); // the small-stream container's sector points at itself
  auto Huge = Good;
  PutU32(Huge, 1024 + 2 * 128 + 120, 0x7FFFFF00); // size of the presentation stream
  auto MiniLoop = Good;
  PutU32(MiniLoop, 1536 + 4 * 1, 0); // the "\x01Ole" chain runs back to its start
  for (const auto* D : {&Loop, &Huge, &MiniLoop}) {
    auto F = TCompoundFile::Open(*D);
    if (!F) continue;
    std::vector<uint8_t> S;
    for (const std::string& N : F->GetNames())
      if (F->ReadStream(N, S)) {
        EXPECT_LE(S.size(), D->size());
      }
  }
}

TEST(OleObject, DrawsTheCachedPresentation) {
  auto F = TCompoundFile::Open(Fixture());
  ASSERT_NE(F, nullptr);
  auto O = TOleObject::Load(*F);
  ASSERT_NE(O, nullptr);
  TSize E;
  ASSERT_TRUE(O->GetExtent(DVASPECT_CONTENT, E));
  EXPECT_EQ(E, (TSize{2000, 1000}));
  EXPECT_FALSE(O->GetExtent(DVASPECT_ICON, E));
  ASSERT_NE(O->GetGraphic(DVASPECT_CONTENT), nullptr);
  EXPECT_EQ(O->GetGraphic(DVASPECT_CONTENT)->GetWidth(), 16);

  TBitmap B(32, 16, pf24bit);
  ASSERT_TRUE(O->Draw(B.GetCanvas(), Rect(0, 0, 32, 16), DVASPECT_CONTENT));
  EXPECT_EQ(B.GetPixelColor(4, 8), clRed);
  EXPECT_EQ(B.GetPixelColor(28, 8), clBlue);
  EXPECT_FALSE(O->Draw(B.GetCanvas(), Rect(0, 0, 32, 16), DVASPECT_ICON));
}

TEST(OleObject, StoragesWithoutAPictureHoldNoObject) {
  // A presentation of an unknown picture kind, and a bare enhanced metafile in CONTENTS.
  TBitmap Pixels(3, 2, pf24bit);
  uint16_t Fmt = 0;
  std::vector<uint8_t> Dib;
  Pixels.SaveToClipboardFormat(Fmt, Dib);
  ASSERT_EQ(Fmt, CF_DIB);
  TCompoundFileWriter W;
  W.AddStream("\x02OlePres000", MakeOlePresentation(3, 1, {100, 100}, BytesOf("not a picture")));
  W.AddStream("\x02OlePres001", MakeOlePresentation(8, 4, {50, 60}, Dib));
  std::vector<uint8_t> File;
  ASSERT_TRUE(W.Save(File));
  auto F = TCompoundFile::Open(File);
  ASSERT_NE(F, nullptr);
  auto O = TOleObject::Load(*F);
  ASSERT_NE(O, nullptr); // the icon aspect decodes
  EXPECT_EQ(O->GetGraphic(DVASPECT_CONTENT), nullptr);
  TSize E;
  EXPECT_TRUE(O->GetExtent(DVASPECT_ICON, E));

  TCompoundFileWriter Bare;
  Bare.AddStream("\x01Ole", BytesOf("12345678901234567890"));
  ASSERT_TRUE(Bare.Save(File));
  F = TCompoundFile::Open(File);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(TOleObject::Load(*F), nullptr);
}
