// Loading drawings of many single-line texts (SHX strokes from a shape font, and TrueType glyphs)
// and of many formatted multi-line texts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#define KV_TEST_OUTPUT_DIR "/tmp/kvdraw-bench"
#include "../tests/fonts/SHXTestFonts.h"

#include "fonts/SHXFontList.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvModelInitialize.h"

namespace {

constexpr int kTexts = 100000;
constexpr int kMTexts = 10000;

// A text font of 36 letters and digits of six strokes each, above 6 and below 2.
std::string BenchFont() {
  static const std::string Path = [] {
    std::vector<shxtest::ShapeDef> Shapes{{0, "BENCH", {6, 2, 0}}, {32, "", {0x02, 0x40, 0}}};
    auto Add = [&](uint16_t Code) {
      Shapes.push_back({Code, "", {0x26, 0x42, 0x2E, 0x4A, 0x02, 0x30, 0x01, 0x14, 0x02, 0x1C, 0}});
    };
    for (uint16_t C = '0'; C <= '9'; ++C)
      Add(C);
    for (uint16_t C = 'A'; C <= 'Z'; ++C)
      Add(C);
    return shxtest::WriteFont("bench.shx", shxtest::NormSHX(Shapes));
  }();
  return Path;
}

// The document is freed outside the timed part.
struct TDoc {
  benchmark::State& State;
  TkvDXFConverter* Doc = TkvDXFConverter::NewEx({});
  ~TDoc() {
    State.PauseTiming();
    Doc->Release();
    State.ResumeTiming();
  }
};

// Builds a document of kTexts texts and loads it.
void BuildAndLoad(TkvDXFConverter* ADoc, bool ASHX, const std::string& AFont) {
  ADoc->SetUseSHXFonts(ASHX);
  auto& Path = ADoc->GetSHXFonts()->SearchPath();
  Path.insert(Path.begin(), std::filesystem::path(AFont).parent_path().string() + "/");
  auto* Style = dynamic_cast<TkvDXFStyle*>(ADoc->StyleByName("BENCH"));
  Style->SetPrimaryFont(ASHX ? "bench.shx" : "DejaVuSans.ttf");
  TkvDXFBlock* Model = ADoc->GetModelSpaceBlock();
  for (int I = 0; I < kTexts; ++I) {
    auto* T = NewEntity<TkvDXFText>();
    T->SetStyle(Style);
    T->SetHeight(2.5);
    T->SetPoint({double(I % 100) * 60, double(I / 100) * 4, 0});
    T->SetText("ROOM " + std::to_string(100000 + I) + " LEVEL 2A");
    Model->AddEntity(TkvEntityPtr<>(T));
  }
  ADoc->LoadAfterRead();
  benchmark::DoNotOptimize(Model->GetBox());
}

void LoadTexts(benchmark::State& State, bool ASHX) {
  kvModelInitialize();
  const std::string Font = BenchFont();
  // The first run grows the heap; the figures are those of runs that reuse it.
  {
    TkvDXFConverter* Doc = TkvDXFConverter::NewEx({});
    BuildAndLoad(Doc, ASHX, Font);
    Doc->Release();
  }
  for (auto _ : State) {
    TDoc D{State};
    BuildAndLoad(D.Doc, ASHX, Font);
  }
  State.SetItemsProcessed(State.iterations() * kTexts);
}

// kMTexts MTexts of three paragraphs of about 80 characters with height, colour, font and
// stacking codes, wrapped at a rectangle width.
void BuildAndLoadMTexts(TkvDXFConverter* ADoc, const std::string& AFont) {
  ADoc->SetUseSHXFonts(true);
  auto& Path = ADoc->GetSHXFonts()->SearchPath();
  Path.insert(Path.begin(), std::filesystem::path(AFont).parent_path().string() + "/");
  auto* Style = dynamic_cast<TkvDXFStyle*>(ADoc->StyleByName("BENCH"));
  Style->SetPrimaryFont("bench.shx");
  const std::string Paragraph = "WALL TYPE {\\H1.5x;A3} FIRE RATED {\\C1;60 MIN} SEE DETAIL "
                                "\\S1/2; AND {\\fDejaVu Sans;NOTE 4} FOR SEALS";
  const std::string Text = Paragraph + "\\P" + Paragraph + "\\P" + Paragraph;
  TkvDXFBlock* Model = ADoc->GetModelSpaceBlock();
  for (int I = 0; I < kMTexts; ++I) {
    auto* M = NewEntity<TkvDXFMText>();
    M->SetStyle(Style);
    M->SetHeight(2.5);
    M->SetRectWidth(120);
    M->SetPoint({double(I % 100) * 150, double(I / 100) * 40, 0});
    M->SetText(Text);
    Model->AddEntity(TkvEntityPtr<>(M));
  }
  ADoc->LoadAfterRead();
  benchmark::DoNotOptimize(Model->GetBox());
}

void BM_LoadMTexts(benchmark::State& State) {
  kvModelInitialize();
  const std::string Font = BenchFont();
  // As for the texts: the first run grows the heap, the figures are those of runs that reuse it.
  {
    TkvDXFConverter* Doc = TkvDXFConverter::NewEx({});
    BuildAndLoadMTexts(Doc, Font);
    Doc->Release();
  }
  for (auto _ : State) {
    TDoc D{State};
    BuildAndLoadMTexts(D.Doc, Font);
  }
  State.SetItemsProcessed(State.iterations() * kMTexts);
}

void BM_LoadSHXTexts(benchmark::State& State) {
  LoadTexts(State, true);
}
void BM_LoadTrueTypeTexts(benchmark::State& State) {
  LoadTexts(State, false);
}

} // namespace

BENCHMARK(BM_LoadSHXTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTrueTypeTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMTexts)->Unit(benchmark::kMillisecond);
