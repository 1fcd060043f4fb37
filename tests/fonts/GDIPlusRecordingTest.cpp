// Metafiles recorded through the object layer: what a graphics draws on a recording comes back
// when the picture is drawn, with the frame, description and comments it was made with.
#include "GDIPlusTestCanvas.h"
#include "fonts/GDIPLUSImage.h"
#include "platform/DC.h"
#include "platform/Metafile.h"
#include "platform/Streams.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using gdiptest::TCanvas;

namespace {

// A blue square, a red antialiased ellipse and a half-transparent green bar.
void DrawScene(TkvGDIPlusGraphics& G) {
  G.InitParams();
  TkvGDIPlusSolidBrush Blue(0xFF0000FF), Red(0xFFFF0000), Green(0x8000FF00);
  G.FillRectangle(Blue, 10.0f, 10.0f, 20.0f, 20.0f);
  G.SetSmoothingMode(SmoothingModeAntiAlias);
  G.FillEllipse(Red, 25.0f, 20.0f, 30.0f, 24.0f);
  G.SetSmoothingMode(SmoothingModeNone);
  G.FillRectangle(Green, 5.0f, 40.0f, 50.0f, 6.0f);
}

int MaxChannelDifference(TCanvas& A, TCanvas& B, int Size) {
  int Worst = 0;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      const uint32_t P = A.At(X, Y), Q = B.At(X, Y);
      for (int S : {0, 8, 16, 24})
        Worst = std::max(Worst, std::abs(int(gdiptest::Chan(P, S)) - int(gdiptest::Chan(Q, S))));
    }
  return Worst;
}

struct TPlayAndCount {
  TkvGDIPlusMetaFile* Meta;
  int Comments = 0;
};

bool PlayAndCountComments(int32_t Type, uint32_t Flags, uint32_t Size, const uint8_t* Data,
                          void* Out) {
  constexpr int32_t EmrGdiComment = 70;
  auto* P = static_cast<TPlayAndCount*>(Out);
  if (Type == EmrGdiComment && Size >= 4 + 5 && std::memcmp(Data + 4, "hello", 5) == 0)
    ++P->Comments;
  P->Meta->PlayRecord(Type, Flags, Size, Data);
  return true;
}

} // namespace

TEST(GDIPlusRecording, DrawingComesBackWhenThePictureIsDrawn) {
  TDC Ref(64, 64);
  TkvGDIPlusMetaFile Meta(&Ref, EmfTypeEmfOnly, u"kvdraw test");
  ASSERT_EQ(Meta.GetStatusOfFunction(), Ok);
  {
    TkvGDIPlusGraphics G(&Meta);
    ASSERT_EQ(G.GetStatusOfFunction(), Ok);
    DrawScene(G);
    // One graphics records.
    TkvGDIPlusGraphics Second(&Meta);
    EXPECT_EQ(Second.GetStatusOfFunction(), WrongState);
    // Not a picture yet.
    auto Copy = Meta.Clone();
    EXPECT_EQ(Copy->NativeImage, nullptr);
    EXPECT_EQ(Meta.GetStatusOfFunction(), WrongState);
  }
  // Without a frame the picture is the box of what was drawn.
  TMetafileHeader H;
  ASSERT_EQ(Meta.GetMetaFileHeader(H), Ok);
  EXPECT_TRUE(H.IsEmf());
  TkvGRect B;
  H.GetBounds(B);
  EXPECT_EQ(B.X, 5);
  EXPECT_EQ(B.Y, 10);
  EXPECT_EQ(B.Width, 55 - 5);
  EXPECT_EQ(B.Height, 46 - 10);
  EXPECT_FLOAT_EQ(H.GetDpiX(), 96);
  const ENHMETAHEADER3* E = H.GetEmfHeader();
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->rclBounds.Left, 5);
  EXPECT_EQ(E->rclBounds.Bottom, 45);
  EXPECT_EQ(E->rclFrame.Left, 5 * 2540 / 96);
  EXPECT_GT(E->nDescription, 11u);

  // Drawn where it was recorded, over a white bitmap: the pixels of drawing directly (the
  // antialiased edge within rounding of one blend).
  TCanvas Direct(64), Played(64);
  DrawScene(*Direct.G);
  Played.G->InitParams();
  TkvGPoint Dest[3] = {{B.X, B.Y}, {B.X + B.Width, B.Y}, {B.X, B.Y + B.Height}};
  ASSERT_EQ(Played.G->DrawImage(&Meta, Dest, 3, B.X, B.Y, B.Width, B.Height), Ok);
  EXPECT_LE(MaxChannelDifference(Direct, Played, 64), 1);
  EXPECT_EQ(Played.At(12, 12), 0xFF0000FFu);
  EXPECT_EQ(Played.At(2, 2), 0xFFFFFFFFu);
  gdiptest::ExpectNear(Played.At(8, 42), 0xFF80FF80u, 1, "half-transparent green over white");

  // After the recording the metafile is an ordinary picture.
  TkvGDIPlusGraphics Late(&Meta);
  EXPECT_EQ(Late.GetStatusOfFunction(), WrongState);
  auto Handle = Meta.GetHENHMETAFILE();
  ASSERT_NE(Handle, nullptr);
  EXPECT_FALSE(Handle->GetEmpty());
}

TEST(GDIPlusRecording, FrameUnitsFilesAndStreams) {
  TDC Ref(200, 200);
  const std::string Path = std::string(KV_TEST_OUTPUT_DIR) + "/gdip-recorded.emf";
  const std::u16string Path16(Path.begin(), Path.end());
  TMemoryStream Stream;
  {
    // A frame of 10 by 5 millimetres at 96 pixels per inch: 38 by 19 pixels (rounded).
    TkvGDIPlusMetaFile ToFile(Path16, &Ref, TkvGRectF{0, 0, 10, 5}, MetafileFrameUnitMillimeter);
    TkvGDIPlusMetaFile ToStream(Stream, &Ref, TkvGRect{0, 0, 2, 1}, MetafileFrameUnitInch);
    ASSERT_EQ(ToFile.GetStatusOfFunction(), Ok);
    ASSERT_EQ(ToStream.GetStatusOfFunction(), Ok);
    TkvGDIPlusSolidBrush Black(0xFF000000);
    for (TkvGDIPlusMetaFile* M : {&ToFile, &ToStream}) {
      TkvGDIPlusGraphics G(M);
      G.InitParams();
      G.FillRectangle(Black, 0.0f, 0.0f, 300.0f, 300.0f); // beyond the frame: cut at it
      EXPECT_EQ(G.AddMetaFileComment(reinterpret_cast<const uint8_t*>("hello"), 5), Ok);
    }
    TMetafileHeader H;
    ASSERT_EQ(ToFile.GetMetaFileHeader(H), Ok);
    EXPECT_EQ(H.Width, 38);
    EXPECT_EQ(H.Height, 19);
    EXPECT_EQ(H.Header.EmfHeader.rclFrame.Right, 1000);
    ASSERT_EQ(ToStream.GetMetaFileHeader(H), Ok);
    EXPECT_EQ(H.Width, 192);
    EXPECT_EQ(H.Height, 96);
    EXPECT_EQ(H.Header.EmfHeader.rclBounds.Right, 191);
  }
  // The file and the stream hold pictures that read back, comment included.
  TkvGDIPlusMetaFile FromFile(Path16);
  ASSERT_EQ(FromFile.GetStatusOfFunction(), Ok);
  EXPECT_EQ(FromFile.GetWidth(), 38u);
  Stream.SetPosition(0);
  TkvGDIPlusMetaFile FromStream(Stream);
  ASSERT_EQ(FromStream.GetStatusOfFunction(), Ok);
  EXPECT_EQ(FromStream.GetHeight(), 96u);
  TCanvas C(64);
  TPlayAndCount Data{&FromFile};
  C.G->SetCallBackData(&Data);
  ASSERT_EQ(C.G->EnumerateMetaFile(&FromFile, TkvGPointF{0, 0}, PlayAndCountComments), Ok);
  EXPECT_EQ(Data.Comments, 1);
  EXPECT_EQ(C.At(10, 10), 0xFF000000u);
  std::remove(Path.c_str());
}

TEST(GDIPlusRecording, RefusedAndUnfinishedRecordings) {
  TDC Ref(32, 32);
  TkvGDIPlusMetaFile NoDevice(nullptr);
  EXPECT_EQ(NoDevice.GetStatusOfFunction(), InvalidParameter);
  TkvGDIPlusMetaFile BadUnit(&Ref, TkvGRectF{0, 0, 10, 10}, MetafileFrameUnit(1));
  EXPECT_EQ(BadUnit.GetStatusOfFunction(), InvalidParameter);
  TkvGDIPlusMetaFile EmptyFrame(&Ref, TkvGRectF{0, 0, 0, 10});
  EXPECT_EQ(EmptyFrame.GetStatusOfFunction(), InvalidParameter);
  TkvGDIPlusMetaFile Huge(&Ref, TkvGRect{0, 0, 100000, 100000}, MetafileFrameUnitPixel);
  EXPECT_EQ(Huge.GetStatusOfFunction(), OutOfMemory);

  // A recording dropped before anything drew still leaves a valid, empty picture behind.
  TMemoryStream Nothing;
  { TkvGDIPlusMetaFile M(Nothing, &Ref); }
  ASSERT_GT(Nothing.GetSize(), 0);
  TMetafile Read;
  Nothing.SetPosition(0);
  EXPECT_NO_THROW(Read.LoadFromStream(Nothing));

  // The metafile goes while its graphics still draws: the graphics ends the recording.
  TMemoryStream Later;
  auto M = std::make_unique<TkvGDIPlusMetaFile>(Later, &Ref);
  auto G = std::make_unique<TkvGDIPlusGraphics>(M.get());
  ASSERT_EQ(G->GetStatusOfFunction(), Ok);
  M.reset();
  TkvGDIPlusSolidBrush Black(0xFF000000);
  EXPECT_EQ(G->FillRectangle(Black, 1.0f, 1.0f, 4.0f, 4.0f), Ok);
  EXPECT_EQ(Later.GetSize(), 0);
  G.reset();
  Later.SetPosition(0);
  TkvGDIPlusMetaFile Back(Later);
  ASSERT_EQ(Back.GetStatusOfFunction(), Ok);
  EXPECT_EQ(Back.GetWidth(), 4u);
}

TEST(GDIPlusRecording, ConstantAlphaOfTheBlendRecordIsPlayed) {
  TDC Ref(16, 16);
  TkvGDIPlusMetaFile Meta(&Ref);
  {
    TkvGDIPlusGraphics G(&Meta);
    TkvGDIPlusSolidBrush Black(0xFF000000);
    G.FillRectangle(Black, 0, 0, 8, 8);
  }
  auto Pic = Meta.GetHENHMETAFILE();
  ASSERT_NE(Pic, nullptr);
  std::vector<uint8_t> Bytes = Pic->GetData();
  // The blend record follows the header; halve its constant alpha.
  const uint32_t First = Bytes[4] | Bytes[5] << 8 | Bytes[6] << 16 | uint32_t(Bytes[7]) << 24;
  ASSERT_EQ(Bytes[First], 114);
  Bytes[First + 40 + 2] = 128;
  TDC Out(16, 16);
  Out.SetAntialias(false);
  PlayEnhMetafile(Out, Bytes, TRect{0, 0, 8, 8});
  const TColor P = Out.GetPixel(4, 4);
  EXPECT_NEAR(int(P & 255), 127, 1);
}
