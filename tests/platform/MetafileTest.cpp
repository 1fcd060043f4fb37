/*
 * Records drawings through a TMetafileCanvas, plays them onto a TDC and checks pixels, then edits
 * recorded EMF bytes by hand to test loading, enumeration and playback of damaged input.
 * SceneBytes gives the sample recording, while RecordOf and WithRecordBeforeEof put hand-made
 * records into an existing one. Where a canvas is opened here, it sits in an inner block, so its
 * destructor has run before the metafile is read or played. Offsets into the bytes follow the EMF
 * header layout, and fields are written in host order, so a little-endian machine is expected.
 */
#include "platform/Metafile.h"

#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

#include "MetafileScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::vector<uint8_t> SceneBytes() {
  const auto Pixels = SmallPixels();
  TMetafile M;
  M.SetSize(100, 80);
  {
    TMetafileCanvas C(M);
    DrawScene(C, Pixels);
  }
  return M.GetData();
}

// Device pixels (GetPixel would go through the logical mapping each side was left with).
void ExpectSamePixels(const TDC& A, const TDC& B) {
  // Rows are located through each view's own stride, so the two may be laid out differently, and
  // just Width * 4 bytes are compared, which leaves row padding out. Diff counts differing rows,
  // not pixels. A size mismatch returns from this helper but does not stop the calling test.
  const TPixelView VA = A.GetPixels(), VB = B.GetPixels();
  ASSERT_EQ(VA.Width, VB.Width);
  ASSERT_EQ(VA.Height, VB.Height);
  int Diff = 0;
  for (int32_t Y = 0; Y < VA.Height; ++Y)
    Diff += std::memcmp(VA.Bits + int64_t(Y) * VA.Stride, VB.Bits + int64_t(Y) * VB.Stride,
                        size_t(VA.Width) * 4) != 0;
  EXPECT_EQ(Diff, 0) << "rows differ";
}

// Copies the bytes rather than casting the pointer, so Off need not be aligned. There is no bounds
// check: Off + 4 must lie within B.
void PokeU32(std::vector<uint8_t>& B, size_t Off, uint32_t V) {
  std::memcpy(B.data() + Off, &V, 4);
}
uint32_t GetU32(const std::vector<uint8_t>& B, size_t Off) {
  uint32_t V;
  std::memcpy(&V, B.data() + Off, 4);
  return V;
}

// A record appended before the end-of-file record, with the header's counts kept right.
std::vector<uint8_t> WithRecordBeforeEof(std::vector<uint8_t> B, std::vector<uint8_t> Record) {
  // An EMF end record without a palette takes 20 bytes, so the new record goes in at size - 20.
  // Calling this repeatedly keeps the records in call order.
  const size_t EofAt = B.size() - 20;
  B.insert(B.begin() + EofAt, Record.begin(), Record.end());
  // Offset 48 holds the file's byte count and offset 52 its record count. The byte count is taken
  // after the insertion, so it includes the new record.
  PokeU32(B, 48, uint32_t(B.size()));
  PokeU32(B, 52, GetU32(B, 52) + 1);
  return B;
}

std::vector<uint8_t> RecordOf(uint32_t Type, std::vector<uint32_t> Words) {
  // The size field counts its own 8-byte prefix: RecordOf(37, {1}) gives 12 bytes holding 37, 12
  // and 1. Building from whole words keeps the size a multiple of 4, as the format demands.
  std::vector<uint8_t> R(8 + 4 * Words.size());
  PokeU32(R, 0, Type);
  PokeU32(R, 4, uint32_t(R.size()));
  for (size_t I = 0; I < Words.size(); ++I)
    PokeU32(R, 8 + 4 * I, Words[I]);
  return R;
}

} // namespace

TEST(Metafile, PlaybackMatchesDrawingDirectly) {
  const auto Pixels = SmallPixels();
  TDC Direct(100, 80);
  DrawScene(Direct, Pixels);

  TMetafile M;
  M.SetSize(100, 80);
  {
    TMetafileCanvas C(M);
    DrawScene(C, Pixels);
  }
  EXPECT_EQ(M.GetWidth(), 100);
  EXPECT_EQ(M.GetHeight(), 80);
  TDC Played(100, 80);
  // The target rectangle equals the recorded size, so playback is not scaled and can be compared
  // byte for byte.
  M.Draw(Played, TRect{0, 0, 100, 80});
  ExpectSamePixels(Direct, Played);
  // The player leaves the device context as it found it.
  EXPECT_EQ(Played.GetROP2(), R2_COPYPEN);
  EXPECT_EQ(Played.GetWorldTransform(), TXForm{});
  EXPECT_FALSE(Played.GetClipRgn().has_value());
}

TEST(Metafile, StretchesTheFrameOverTheRectangleThroughItsMapping) {
  auto M = Record(50, 40, [](TMetafileCanvas& C) {
    // Without a pen there is no outline to widen the filled area, so the probes below can sit
    // close to its edges.
    C.SetPen(TPenSpec{PS_NULL, 0, clBlack, {}});
    C.SetBrush(TBrushSpec::Solid(clRed));
    C.SetMapMode(MM_ANISOTROPIC);
    C.SetWindowExtEx(1000, 1000);
    C.SetViewportExtEx(50, 40);
    C.Rectangle(500, 0, 1000, 500); // right half, top half
  });
  TDC Dc(220, 100);
  // The mapping turns the recorded rectangle into x 25 to 50 and y 0 to 20 of the 50 by 40 frame.
  // Scaled by 4 and 2 and moved by 10, it covers x 110 to 210 and y 10 to 50. The first two probes
  // fall just inside, the others left of it, below it and right of the target.
  M->Draw(Dc, TRect{10, 10, 210, 90}); // four times wider, twice taller
  EXPECT_EQ(Dc.GetPixel(111, 11), clRed);
  EXPECT_EQ(Dc.GetPixel(208, 48), clRed);
  EXPECT_EQ(Dc.GetPixel(108, 11), clWhite);
  EXPECT_EQ(Dc.GetPixel(150, 52), clWhite);
  EXPECT_EQ(Dc.GetPixel(212, 20), clWhite);
}

TEST(Metafile, WithoutASizeTheFrameIsTheDrawnBox) {
  TMetafile M;
  {
    TMetafileCanvas C(M);
    C.Rectangle(10, 20, 30, 60);
  }
  // Bounds include their last pixel while Rectangle excludes its right and bottom edge, so 30 and
  // 60 become 29 and 59. The width is then 29 - 10 + 1 = 20.
  EXPECT_EQ(M.GetBounds(), (TRect{10, 20, 29, 59}));
  EXPECT_EQ(M.GetWidth(), 20);
  EXPECT_EQ(M.GetHeight(), 40);
  // The box's corner lands on the rectangle's corner.
  TDC Dc(40, 80);
  // Smoothing would blend the thin outline with the background, and the corner pixels could not be
  // compared with pure black.
  Dc.SetAntialias(false);
  M.Draw(Dc, TRect{0, 0, 20, 40});
  EXPECT_EQ(Dc.GetPixel(0, 0), clBlack);
  EXPECT_EQ(Dc.GetPixel(19, 39), clBlack);
  EXPECT_EQ(Dc.GetPixel(21, 41), clWhite);
}

TEST(Metafile, SaveLoadAndEnumerate) {
  const std::vector<uint8_t> Bytes = SceneBytes();
  TMetafile A;
  A.SetData(Bytes);
  TMemoryStream S;
  A.SaveToStream(S);
  // Extra bytes after the metafile show that loading stops at the metafile's own end instead of
  // draining the stream.
  S.WriteString("tail");
  S.SetPosition(0);
  TMetafile B;
  B.LoadFromStream(S);
  EXPECT_EQ(B.GetData(), Bytes);
  EXPECT_EQ(S.GetPosition(), int64_t(Bytes.size())); // what follows stays unread
  EXPECT_EQ(B.GetWidth(), 100);
  EXPECT_EQ(B.GetMMWidth(), A.GetMMWidth());
  // The frame is in hundredths of a millimetre. The numbers fit 96 pixels per inch: 100 * 2540 /
  // 96 rounds to 2646 and 80 * 2540 / 96 to 2117.
  EXPECT_EQ(B.GetFrame(), (TRect{0, 0, 2646, 2117}));

  std::vector<uint32_t> Types;
  EnumerateEmfRecords(B.GetData(), [&](uint32_t Type, std::span<const uint8_t> R) {
    EXPECT_EQ(R.size() % 4, 0u);
    Types.push_back(Type);
    return true;
  });
  ASSERT_GE(Types.size(), 3u);
  // Type 1 is the EMF header and type 14 the end record, so the enumeration hands both of them to
  // the callback too.
  EXPECT_EQ(Types.front(), 1u);
  EXPECT_EQ(Types.back(), 14u);
  EXPECT_EQ(GetU32(Bytes, 52), Types.size()); // the header counts every record
  EXPECT_EQ(GetU32(Bytes, 48), Bytes.size());
  // The sample scene has to produce at least one record of each type listed here. Dropping a kind
  // of drawing from DrawScene makes this loop fail.
  for (uint32_t Expected : {43u, 42u, 86u, 87u, 91u, 95u, 38u, 39u, 37u, 40u, 33u, 34u, 30u,
                            27u, 54u, 59u, 60u, 61u, 62u, 81u, 82u, 84u, 18u, 19u, 20u, 24u})
    EXPECT_NE(std::find(Types.begin(), Types.end(), Expected), Types.end()) << Expected;

  int Seen = 0;
  // A callback that returns false ends the enumeration: the first call sees 1 < 2 and goes on, the
  // second sees 2 < 2 and stops.
  EnumerateEmfRecords(Bytes, [&](uint32_t, std::span<const uint8_t>) { return ++Seen < 2; });
  EXPECT_EQ(Seen, 2);
}

TEST(Metafile, DamagedBytesAreRefusedOnLoad) {
  const std::vector<uint8_t> Good = SceneBytes();
  struct TCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
  };
  // The header is 108 bytes long here, so offset 108 is the first record after it and 108 + 4 that
  // record's size. Cutting 20 bytes removes exactly the end record, and cutting 30 also takes 10
  // bytes from the record before it.
  const TCase Cases[] = {
      {"empty", [](auto& B) { B.clear(); }},
      {"cut in the header", [](auto& B) { B.resize(60); }},
      {"cut in a record", [](auto& B) { B.resize(B.size() - 30); }},
      {"no end record", [](auto& B) { B.resize(B.size() - 20); }},
      {"bad signature", [](auto& B) { B[40] = 'X'; }},
      {"not a header first", [](auto& B) { PokeU32(B, 0, 2); }},
      {"record size zero", [](auto& B) { PokeU32(B, 108 + 4, 0); }},
      {"record size not a multiple of 4", [](auto& B) { PokeU32(B, 108 + 4, 13); }},
      {"record runs past the end", [](auto& B) { PokeU32(B, 108 + 4, 0x7FFFFFF0); }},
      {"header shorter than its fields", [](auto& B) { PokeU32(B, 4, 40); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint8_t> B = Good;
    C.Damage(B);
    TMetafile M;
    // The metafile starts with good contents so that the check after the failed load has something
    // to lose.
    M.SetData(Good);
    TMemoryStream S;
    S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
    EXPECT_THROW(M.LoadFromStream(S), EInvalidGraphic);
    EXPECT_EQ(M.GetData(), Good); // a failed load keeps the picture
    EXPECT_THROW(EnumerateEmfRecords(B, [](uint32_t, auto) { return true; }), EInvalidGraphic);
  }
  std::vector<uint8_t> Flipped = Good;
  PokeU32(Flipped, 24 + 8, uint32_t(-5)); // frame right of its left
  TMetafile M;
  EXPECT_THROW(M.SetData(Flipped), EInvalidGraphic);
  EXPECT_TRUE(M.GetEmpty());
}

TEST(Metafile, MalformedAndUnknownRecordsAreSkipped) {
  const std::vector<uint8_t> Base = Record(20, 20, [](TMetafileCanvas& C) {
                                      // A null pen is selected up front so that the final fill has
                                      // no outline.
                                      C.SetPen(TPenSpec{PS_NULL, 0, clBlack, {}});
                                    })->GetData();
  const std::vector<uint8_t> Fill = RecordOf(43, {0, 0, 20, 20}); // RECTANGLE over everything
  // These records have a correct type and size prefix, so the file loads and the trouble lies in
  // their contents. Playback must pass over them and go on to the records that follow.
  const std::vector<std::vector<uint8_t>> Bad = {
      RecordOf(200, {1, 2, 3}),                            // unknown type
      RecordOf(87, {0, 0, 0, 0, 0xFFFFFFFF}),              // POLYLINE16 claiming too many points
      RecordOf(91, {0, 0, 0, 0, 0x40000000, 5, 1}),        // POLYPOLYGON16 with too many polygons
      RecordOf(91, {0, 0, 0, 0, 1, 9, 2, 0}),              // counts that do not add up
      RecordOf(37, {77}),                                  // selecting a handle never made
      RecordOf(38, {0xFFFF, 0, 1, 0, 0xFF}),               // a pen into a slot out of the table
      RecordOf(84, std::vector<uint32_t>(17, 0xFFFFFFF0)), // text with offsets past the end
      RecordOf(81, std::vector<uint32_t>(18, 0x7FFFFFF0)), // image with offsets past the end
      RecordOf(34, {uint32_t(-5)}),                        // restoring more than was saved
      RecordOf(43, {}),                                    // a rectangle without its box
      RecordOf(35, std::vector<uint32_t>(6, 0x7FC00000)),  // a transform of NaNs
      RecordOf(36, {0, 0, 0, 0, 0x7F800000, 0, 3}),        // an infinite offset
  };
  std::vector<uint8_t> B = Base;
  for (const auto& R : Bad)
    B = WithRecordBeforeEof(B, R);
  B = WithRecordBeforeEof(B, RecordOf(39, {1, 0, 0x00FF00, 0})); // green brush into slot 1
  B = WithRecordBeforeEof(B, RecordOf(37, {1}));
  // Slot 0 of an EMF handle table stands for the metafile itself, so a brush in slot 1 needs a
  // count of 2. The count is 16 bits wide, and the write also zeroes the reserved 16 bits after
  // it.
  PokeU32(B, 56, 2); // two handle slots
  // The fill comes last, after the brush is selected, so a green centre shows that playback got
  // past the malformed records with its state intact.
  B = WithRecordBeforeEof(B, Fill);
  TMetafile M;
  M.SetData(B);
  TDC Dc(20, 20);
  M.Draw(Dc, TRect{0, 0, 20, 20});
  EXPECT_EQ(Dc.GetPixel(10, 10), RGB(0, 255, 0));
}

TEST(Metafile, AssignClearAndTheRegistry) {
  TMetafile A;
  A.SetData(SceneBytes());
  TMetafile B;
  B.Assign(A);
  EXPECT_EQ(B.GetData(), A.GetData());
  EXPECT_EQ(B.GetHeight(), 80);
  B.Clear();
  EXPECT_TRUE(B.GetEmpty());
  EXPECT_EQ(B.GetWidth(), 0);
  TBitmap Bitmap(2, 2, pf24bit);
  EXPECT_THROW(B.Assign(Bitmap), EConvertError);

  EXPECT_EQ(TPicture::FindGraphicClass(".EMF"), &TMetafile::ClassInfo);
  EXPECT_EQ(TPicture::FindClipboardClass(CF_ENHMETAFILE), &TMetafile::ClassInfo);
  // SaveToClipboardFormat fills in both the format and the bytes, and the pair is handed back
  // unchanged for loading.
  uint16_t Format = 0;
  std::vector<uint8_t> Data;
  A.SaveToClipboardFormat(Format, Data);
  TMetafile C;
  C.LoadFromClipboardFormat(Format, Data);
  EXPECT_EQ(C.GetData(), A.GetData());

  const std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("kv_metafile_" + std::to_string(getpid()));
  std::filesystem::create_directories(Dir);
  const std::string File = (Dir / "scene.emf").string();
  A.SaveToFile(File);
  TPicture P;
  P.LoadFromFile(File);
  // The folder goes before the assertions, since a failing ASSERT_NE would leave the test early.
  std::filesystem::remove_all(Dir);
  auto* Loaded = dynamic_cast<TMetafile*>(P.GetGraphic());
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->GetData(), A.GetData());
  TMemoryStream S;
  A.SaveToStream(S);
  S.SetPosition(0);
  TPicture Sniffed;
  // A stream has no file name, so the class must be found from the bytes alone.
  Sniffed.LoadFromStream(S);
  EXPECT_NE(dynamic_cast<TMetafile*>(Sniffed.GetGraphic()), nullptr);
  // A picture made a bitmap draws the metafile on it.
  EXPECT_EQ(P.GetBitmap().GetPixelColor(20, 20), clRed);
}
