// Output colour profiles: the inks of one printing channel taken from a profile's table, for
// the two kinds of table (16-bit with Lab, multi-stage with XYZ), and broken profiles refused.
#include "GDIPlusTestCanvas.h"
#include "platform/IccProfile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using gdiptest::ExpectNear;
using gdiptest::TCanvas;

namespace {
struct TBytes {
  std::vector<uint8_t> B;
  void U8(unsigned V) { B.push_back(uint8_t(V)); }
  void U16(unsigned V) { U8(V >> 8), U8(V); }
  void U32(uint32_t V) { U16(V >> 16), U16(V & 0xFFFF); }
  void Sig(const char* S) { B.insert(B.end(), S, S + 4); }
  void S15(double V) { U32(uint32_t(int32_t(V * 65536))); }
  void Pad() {
    while (B.size() % 4)
      U8(0);
  }
};

// A profile of four inks whose only tag is the perceptual table Table.
std::vector<uint8_t> Profile(const char* Pcs, const std::vector<uint8_t>& Table) {
  TBytes P;
  P.U32(0); // size, set below
  P.Sig("none");
  P.U32(0x02100000);
  P.Sig("prtr");
  P.Sig("CMYK");
  P.Sig(Pcs);
  P.B.resize(36, 0);
  P.Sig("acsp");
  P.B.resize(128, 0);
  P.U32(1);
  P.Sig("B2A0");
  P.U32(144);
  P.U32(uint32_t(Table.size()));
  P.B.insert(P.B.end(), Table.begin(), Table.end());
  const uint32_t Size = uint32_t(P.B.size());
  for (int I = 0; I < 4; ++I)
    P.B[size_t(I)] = uint8_t(Size >> (24 - 8 * I));
  return P.B;
}

// 16-bit table over Lab: cyan falls with lightness, magenta follows a*, yellow b*, black is half.
std::vector<uint8_t> LabTable() {
  TBytes T;
  T.Sig("mft2");
  T.U32(0);
  T.U8(3), T.U8(4), T.U8(2), T.U8(0);
  for (int I = 0; I < 9; ++I)
    T.S15(I % 4 == 0 ? 1 : 0);
  T.U16(2), T.U16(2);
  for (int I = 0; I < 3; ++I)
    T.U16(0), T.U16(65535);
  for (int L = 0; L < 2; ++L)
    for (int A = 0; A < 2; ++A)
      for (int B = 0; B < 2; ++B)
        T.U16(65535 * (1 - L)), T.U16(65535 * A), T.U16(65535 * B), T.U16(32768);
  for (int I = 0; I < 4; ++I)
    T.U16(0), T.U16(65535);
  return T.B;
}

// Multi-stage table over XYZ: a matrix takes Y into every channel; cyan falls with it, black
// follows it; parametric, gamma and identity curves on the way.
std::vector<uint8_t> XyzTable() {
  TBytes T;
  T.Sig("mBA ");
  T.U32(0);
  T.U8(3), T.U8(4), T.U16(0);
  const size_t Offsets = T.B.size();
  for (int I = 0; I < 5; ++I)
    T.U32(0);
  auto SetOffset = [&](int Which) {
    const uint32_t At = uint32_t(T.B.size());
    for (int I = 0; I < 4; ++I)
      T.B[Offsets + 4 * size_t(Which) + size_t(I)] = uint8_t(At >> (24 - 8 * I));
  };
  SetOffset(0); // B curves: gamma 1 as a parametric curve
  for (int I = 0; I < 3; ++I) {
    T.Sig("para"), T.U32(0), T.U16(0), T.U16(0), T.S15(1);
  }
  SetOffset(1); // matrix
  for (int I = 0; I < 9; ++I)
    T.S15(I % 3 == 1 ? 1 : 0);
  for (int I = 0; I < 3; ++I)
    T.S15(0);
  SetOffset(2); // M curves: identity tables
  for (int I = 0; I < 3; ++I) {
    T.Sig("curv"), T.U32(0), T.U32(0);
  }
  SetOffset(3); // 8-bit grid of two points a side
  for (int I = 0; I < 16; ++I)
    T.U8(I < 3 ? 2 : 0);
  T.U8(1), T.U8(0), T.U16(0);
  for (int X = 0; X < 2; ++X)
    for (int Y = 0; Y < 2; ++Y)
      for (int Z = 0; Z < 2; ++Z)
        T.U8(255 * (1 - X)), T.U8(0), T.U8(0), T.U8(255 * Z);
  T.Pad();
  SetOffset(4); // A curves: gamma 1 as a one-entry curve
  for (int I = 0; I < 4; ++I) {
    T.Sig("curv"), T.U32(0), T.U32(1), T.U16(256);
    T.Pad();
  }
  return T.B;
}

std::u16string Written(const std::string& Name, const std::vector<uint8_t>& Bytes) {
  const std::string Path = std::string(KV_TEST_OUTPUT_DIR) + "/" + Name;
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  return std::u16string(Path.begin(), Path.end());
}

// White, black, mid grey and red through one channel of the profile.
void ExpectChannel(const std::u16string& File, ColorChannelFlags Channel,
                   std::initializer_list<uint32_t> Want, const char* What) {
  static std::vector<uint32_t> Px{0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFF0000};
  TkvGDIPlusBitmap Img(4, 1, 16, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Px.data()));
  TkvGDIPlusImageAttributes Attr;
  ASSERT_EQ(Attr.SetOutputChannel(Channel), Ok);
  ASSERT_EQ(Attr.SetOutputChannelColorProfile(File), Ok);
  TCanvas C(4);
  ASSERT_EQ(C.G->DrawImage(&Img, TkvGRect{0, 0, 4, 1}, 0, 0, 4, 1, &Attr), Ok);
  int X = 0;
  for (uint32_t W : Want)
    ExpectNear(C.At(X++, 0), 0xFF000000u | W * 0x010101u, 2, What);
}
} // namespace

TEST(GDIPlusColourProfiles, InksOfTheChannelComeFromTheProfile) {
  const auto Lab = Written("gdip-lab.icc", Profile("Lab ", LabTable()));
  // Cyan ink is one less the lightness: shown as grey, the lightness (red's L* is about 54).
  ExpectChannel(Lab, ColorChannelFlagsC, {254, 0, 136, 138}, "cyan of Lab");
  // Magenta follows a*: none for greys, much for red (a* about 80).
  ExpectChannel(Lab, ColorChannelFlagsM, {127, 127, 127, 47}, "magenta of Lab");
  ExpectChannel(Lab, ColorChannelFlagsK, {127, 127, 127, 127}, "black of Lab");
  const auto Xyz = Written("gdip-xyz.icc", Profile("XYZ ", XyzTable()));
  // Y of 1 is half the encoded range: white takes half the cyan; grey's Y is 0.216.
  ExpectChannel(Xyz, ColorChannelFlagsC, {128, 0, 28, 28}, "cyan of XYZ");
  ExpectChannel(Xyz, ColorChannelFlagsK, {127, 255, 227, 227}, "black of XYZ");
  // Cleared, the channel is the plain one again: red has no cyan.
  static std::vector<uint32_t> Red{0xFFFF0000};
  TkvGDIPlusBitmap Img(1, 1, 4, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(Red.data()));
  TkvGDIPlusImageAttributes Attr;
  ASSERT_EQ(Attr.SetOutputChannel(ColorChannelFlagsC), Ok);
  ASSERT_EQ(Attr.SetOutputChannelColorProfile(Lab), Ok);
  ASSERT_EQ(Attr.ClearOutputChannelColorProfile(), Ok);
  TCanvas C(2);
  ASSERT_EQ(C.G->DrawImage(&Img, TkvGRect{0, 0, 1, 1}, 0, 0, 1, 1, &Attr), Ok);
  EXPECT_EQ(C.At(0, 0), 0xFFFFFFFFu);
}

TEST(GDIPlusColourProfiles, BrokenProfilesAreRefused) {
  auto Good = Profile("Lab ", LabTable());
  std::string Error;
  ASSERT_TRUE(TIccOutputProfile::Read(Good, Error)) << Error;
  struct {
    const char* What;
    size_t At; // a byte to change, or the length to cut to
    int Value; // -1: cut
  } Cases[] = {
      {"too short", 100, -1},
      {"a grid larger than its data", 154, 255},
      {"no signature", 36, 'x'},
      {"three colours, not four inks", 16, 'R'},
      {"unknown connection space", 20, 'Q'},
      {"no table to the inks", 132, 'A'},
      {"unknown table type", 147, '9'},
      {"a grid of one point", 154, 1},
      {"a size beyond the bytes", 1, 0x7F},
  };
  for (const auto& C : Cases) {
    auto Bytes = Good;
    if (C.Value < 0)
      Bytes.resize(C.At);
    else
      Bytes[C.At] = uint8_t(C.Value);
    Error.clear();
    EXPECT_FALSE(TIccOutputProfile::Read(Bytes, Error)) << C.What;
    EXPECT_FALSE(Error.empty()) << C.What;
  }
  TkvGDIPlusImageAttributes Attr;
  EXPECT_EQ(Attr.SetOutputChannelColorProfile(u"/nonexistent/profile.icc"), FileNotFound);
  auto Cut = Good;
  Cut[16] = 'R';
  EXPECT_EQ(Attr.SetOutputChannelColorProfile(Written("gdip-rgb.icc", Cut)), InvalidParameter);
}
