// The corpus drawings rendered in the frames of their reference pictures and compared with them
// by their ink: a drawing whose match falls below its floor has been drawn wrong. The pictures
// and the measures go to the test output folder (dxf_render/NAME.png, dxf_render/iou.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "platform/DC.h"
#include "platform/PngImage.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

// The match of each drawing with its reference (ink intersection over union at a tolerance of
// one pixel) may not fall below these: the values measured when the row was last raised, less
// 0.02. Raise a row when a change draws its file closer to the reference.
const std::map<std::string, double> cFloors = {
    {"2007_Arc", 0.966},
    {"2007_Line", 0.98},
    {"2007_Text", 0.483},
    {"3dface", 0.75},
    {"AC1003_LINE_Example", 0.98},
    {"ASCII_R12", 0.864},
    {"POLI-ALL210_12", 0.747},
    {"R12_with_trash_beyond_EOF", 0.966},
    {"VP4", 0.786},
    {"acad_table_simple", 0.963},
    {"bin_dxf_r12", 0.98},
    {"bin_dxf_r13", 0.98},
    {"bin_dxf_r14", 0.98},
    {"bin_dxf_r2000", 0.258},
    {"caret_encoding", 0.451},
    {"colors", 0.915},
    {"dimension_in_block", 0.531},
    {"duplicate_handles", 0.613},
    {"empty_handles", 0.98},
    {"example_2000", 0.413},
    {"example_2004", 0.413},
    {"example_2007", 0.413},
    {"example_2010", 0.413},
    {"example_2013", 0.413},
    {"example_2018", 0.413},
    {"example_r12", 0.487},
    {"example_r13", 0.413},
    {"example_r14", 0.413},
    {"hatches_1", 0.98},
    {"mtext_complex_inline_codes", 0.443},
    {"multi_insert_with_attribs", 0.891},
    {"no_layouts", 0.98},
    {"r11_entities-2d", 0.902},
    {"r9_entities", 0.906},
    {"sample_2000", 0.757},
    {"sample_2018", 0.757},
    {"small_r13", 0.98},
    {"text", 0.83},
    {"text_alignments", 0.638},
    {"valid_lineweights", 0.871},
    {"wipeout_door", 0.378},
    {"xclip", 0.808},
};

struct TFrame {
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int32_t Width = 0, Height = 0;
};

bool ReadFrame(const std::filesystem::path& AJson, TFrame& AFrame) {
  std::ifstream In(AJson);
  std::stringstream S;
  S << In.rdbuf();
  const std::string T = S.str();
  std::smatch M;
  const std::string Num = "\\s*(-?[0-9.eE+-]+)\\s*";
  if (!std::regex_search(
          T, M,
          std::regex("\"box\"\\s*:\\s*\\[" + Num + "," + Num + "," + Num + "," + Num + "\\]")))
    return false;
  AFrame.XMin = std::stod(M[1]);
  AFrame.YMin = std::stod(M[2]);
  AFrame.XMax = std::stod(M[3]);
  AFrame.YMax = std::stod(M[4]);
  if (!std::regex_search(T, M, std::regex("\"width\"\\s*:\\s*([0-9]+)"))) return false;
  AFrame.Width = std::stoi(M[1]);
  if (!std::regex_search(T, M, std::regex("\"height\"\\s*:\\s*([0-9]+)"))) return false;
  AFrame.Height = std::stoi(M[1]);
  return AFrame.Width > 0 && AFrame.Height > 0 && AFrame.XMax > AFrame.XMin;
}

// The DXF of a reference: in dxf/ or, for the twins of DWG files, in dwg/.
std::filesystem::path SourceOf(const std::string& AName) {
  for (const char* Folder : {"dxf", "dwg"})
    for (const char* Ext : {".dxf", ".DXF"}) {
      const std::filesystem::path P = kvtest::CorpusRoot() / Folder / (AName + Ext);
      if (std::filesystem::is_regular_file(P)) return P;
    }
  return {};
}

// The ink of a picture, one bit a pixel, rows top first: set where a channel differs from white
// by more than 40.
struct TInk {
  int32_t Width = 0, Height = 0;
  size_t Words = 0; // 64-bit words a row
  std::vector<uint64_t> Bits;
  TInk(int32_t AWidth, int32_t AHeight)
      : Width(AWidth), Height(AHeight), Words((size_t(AWidth) + 63) / 64),
        Bits(Words * size_t(AHeight)) {}
  // Rows of text, '#' for ink.
  TInk(std::initializer_list<const char*> ARows)
      : TInk(int32_t(std::strlen(*ARows.begin())), int32_t(ARows.size())) {
    int32_t Y = 0;
    for (const char* R : ARows) {
      for (int32_t X = 0; R[X]; ++X)
        if (R[X] == '#') Set(X, Y);
      ++Y;
    }
  }
  void Set(int32_t X, int32_t Y) { Bits[size_t(Y) * Words + size_t(X) / 64] |= 1ull << (X % 64); }
  uint64_t* Row(int32_t Y) { return &Bits[size_t(Y) * Words]; }
  const uint64_t* Row(int32_t Y) const { return &Bits[size_t(Y) * Words]; }
};

constexpr int cInkThreshold = 40;

bool IsInk(int R, int G, int B) {
  return 255 - R > cInkThreshold || 255 - G > cInkThreshold || 255 - B > cInkThreshold;
}

TInk InkOf(const TDC& ADC) {
  const TPixelView V = ADC.GetPixels();
  TInk I(V.Width, V.Height);
  for (int32_t Y = 0; Y < V.Height; ++Y) {
    const auto* Row = reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride);
    for (int32_t X = 0; X < V.Width; ++X)
      if (IsInk(int(Row[X] >> 16) & 255, int(Row[X] >> 8) & 255, int(Row[X]) & 255)) I.Set(X, Y);
  }
  return I;
}

// The reference picture's ink; transparent pixels are put over white first.
TInk InkOfPng(const std::filesystem::path& APath) {
  TPngImage Png;
  Png.LoadFromFile(APath.string());
  const TBitmap& B = Png.GetBitmap();
  TInk I(B.GetWidth(), B.GetHeight());
  std::vector<uint8_t> Row(size_t(I.Width) * 4);
  const bool Alpha = B.GetPixelFormat() == pf32bit;
  for (int32_t Y = 0; Y < I.Height; ++Y) {
    B.ReadRowBGRA(Y, Row.data());
    for (int32_t X = 0; X < I.Width; ++X) {
      const uint8_t* P = &Row[size_t(X) * 4];
      const int A = Alpha ? P[3] : 255;
      auto Over = [A](int C) { return (C * A + 255 * (255 - A) + 127) / 255; };
      if (IsInk(Over(P[2]), Over(P[1]), Over(P[0]))) I.Set(X, Y);
    }
  }
  return I;
}

// Grown by ATolerance pixels in x and y (a square), so that ink off by that much still meets.
TInk Dilated(const TInk& AInk, int32_t ATolerance) {
  TInk Across(AInk.Width, AInk.Height), Out(AInk.Width, AInk.Height);
  const size_t N = AInk.Words;
  for (int32_t Y = 0; Y < AInk.Height; ++Y) {
    const uint64_t* R = AInk.Row(Y);
    uint64_t* D = Across.Row(Y);
    for (size_t I = 0; I < N; ++I) {
      const uint64_t Prev = I > 0 ? R[I - 1] : 0, Next = I + 1 < N ? R[I + 1] : 0;
      uint64_t V = R[I];
      for (int32_t K = 1; K <= ATolerance; ++K)
        V |= (R[I] << K) | (Prev >> (64 - K)) | (R[I] >> K) | (Next << (64 - K));
      D[I] = V;
    }
  }
  // Bits past the width may not count as ink.
  const uint64_t LastMask = AInk.Width % 64 ? (1ull << (AInk.Width % 64)) - 1 : ~0ull;
  for (int32_t Y = 0; Y < AInk.Height; ++Y) {
    uint64_t* D = Out.Row(Y);
    for (int32_t K = std::max(0, Y - ATolerance); K <= std::min(AInk.Height - 1, Y + ATolerance);
         ++K)
      for (size_t I = 0; I < N; ++I)
        D[I] |= Across.Row(K)[I];
    if (N > 0) D[N - 1] &= LastMask;
  }
  return Out;
}

struct TMatch {
  double IoU = 0, Precision = 0, Recall = 0;
};

// Precision: the share of our ink on the grown reference ink; recall: the share of the reference
// ink on our grown ink; IoU = P R / (P + R - P R). Both empty match fully.
TMatch CompareInk(const TInk& AOurs, const TInk& ARef, int32_t ATolerance) {
  const TInk GrownOurs = Dilated(AOurs, ATolerance), GrownRef = Dilated(ARef, ATolerance);
  int64_t Ours = 0, Ref = 0, OursOnRef = 0, RefOnOurs = 0;
  for (size_t I = 0; I < AOurs.Bits.size(); ++I) {
    Ours += std::popcount(AOurs.Bits[I]);
    Ref += std::popcount(ARef.Bits[I]);
    OursOnRef += std::popcount(AOurs.Bits[I] & GrownRef.Bits[I]);
    RefOnOurs += std::popcount(ARef.Bits[I] & GrownOurs.Bits[I]);
  }
  if (Ours == 0 && Ref == 0) return {1, 1, 1};
  if (Ours == 0 || Ref == 0) return {0, Ours == 0 ? 1.0 : 0.0, Ref == 0 ? 1.0 : 0.0};
  TMatch M;
  M.Precision = double(OursOnRef) / double(Ours);
  M.Recall = double(RefOnOurs) / double(Ref);
  const double Union = M.Precision + M.Recall - M.Precision * M.Recall;
  M.IoU = Union > 0 ? M.Precision * M.Recall / Union : 0;
  return M;
}

// Model space of the file drawn into the frame of its reference: white background, colour 7
// black, lines one pixel wide.
std::unique_ptr<TDC> DrawInFrame(const std::filesystem::path& ASource, const TFrame& F) {
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(ASource.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  TkvDXFConverter* Doc = P->GetConverter();
  P->SetCurrentLayout(Doc->GetModelLayout());
  P->SetBackgroundColor(0xFFFFFF);
  P->SetDefaultColor(0);
  P->SetIsShowLineWeight(false);
  P->SetCustomDraw(false);
  // Pixel column i covers x from XMin + i / s; rounding takes the nearest pixel centre.
  const double S = F.Width / (F.XMax - F.XMin);
  TFMatrix M = MakeScaleMatrix(S, -S, S);
  M = MultiplyMatrices(MakeTranslationMatrix(-F.XMin, -F.YMax, 0), M);
  M = MultiplyMatrices(M, MakeTranslationMatrix(-0.5, -0.5, 0));
  P->SetDrawMatrix(M);
  auto C = std::make_unique<TDC>(F.Width, F.Height);
  C->SetAntialias(false);
  P->Draw(*C, {0, 0, F.Width, F.Height});
  return C;
}

} // namespace

TEST(DXFRenderCorpus, InkMatchMeasures) {
  const TInk A{"...", ".#.", "..."};
  const TInk Shifted{"...", "..#", "..."};
  const TInk Two{"...", ".##", "..."};
  const TInk Empty{"...", "...", "..."};
  // Ink in the last column of a word may not reach the first of the next, nor wrap around.
  const TInk Edge{std::string(63, '.').append("#").append(63, '.').append("#").c_str()};
  const TInk NextWord{std::string(64, '.').append("#").append(63, '.').c_str()};
  const TInk FirstColumn{std::string("#").append(127, '.').c_str()};
  struct TCase {
    const char* Name;
    const TInk &Ours, &Ref;
    int32_t Tolerance;
    TMatch Want;
  } Cases[] = {
      {"a pixel off, tolerated", A, Shifted, 1, {1, 1, 1}},
      {"a pixel off, exact", A, Shifted, 0, {0, 0, 0}},
      {"both empty", Empty, Empty, 1, {1, 1, 1}},
      {"nothing drawn", Empty, A, 1, {0, 1, 0}},
      // Half of our ink is extra: P 1/2, R 1, IoU 1/2.
      {"extra ink", Two, A, 0, {0.5, 0.5, 1}},
      // 63 meets 64 across the words; 127 has no neighbour: P 1/2, R 1.
      {"across words", Edge, NextWord, 1, {0.5, 0.5, 1}},
      {"no wrap at the row's end", Edge, FirstColumn, 1, {0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TMatch M = CompareInk(C.Ours, C.Ref, C.Tolerance);
    EXPECT_DOUBLE_EQ(M.IoU, C.Want.IoU);
    EXPECT_DOUBLE_EQ(M.Precision, C.Want.Precision);
    EXPECT_DOUBLE_EQ(M.Recall, C.Want.Recall);
  }
}

TEST(DXFRenderCorpus, ModelSpaceMatchesTheReferencePictures) {
  const auto Jsons = kvtest::CorpusFiles("ref/dxf", {".json"});
  ASSERT_FALSE(Jsons.empty());
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_render";
  std::filesystem::create_directories(Out);
  std::ofstream Report(Out / "iou.txt");
  std::set<std::string> Seen;
  for (const auto& J : Jsons) {
    const std::string Name = J.stem().string();
    SCOPED_TRACE(Name);
    Seen.insert(Name);
    TFrame F;
    ASSERT_TRUE(ReadFrame(J, F));
    const std::filesystem::path Source = SourceOf(Name);
    ASSERT_FALSE(Source.empty());
    const std::unique_ptr<TDC> C = DrawInFrame(Source, F);
    EXPECT_TRUE(C->SaveToPngFile((Out / (Name + ".png")).string()));
    const TInk Ref = InkOfPng(J.parent_path() / (Name + ".png"));
    ASSERT_EQ(Ref.Width, F.Width);
    ASSERT_EQ(Ref.Height, F.Height);
    const TMatch M = CompareInk(InkOf(*C), Ref, 1);
    char Line[160];
    std::snprintf(Line, sizeof(Line), "%-32s iou %.4f  precision %.4f  recall %.4f\n", Name.c_str(),
                  M.IoU, M.Precision, M.Recall);
    Report << Line;
    const auto Floor = cFloors.find(Name);
    if (Floor == cFloors.end()) {
      ADD_FAILURE() << "no floor for this reference; it matches at " << M.IoU;
      continue;
    }
    EXPECT_GE(M.IoU, Floor->second) << "precision " << M.Precision << ", recall " << M.Recall;
  }
  for (const auto& [Name, Floor] : cFloors)
    EXPECT_TRUE(Seen.count(Name)) << Name << " has a floor but no reference";
}
