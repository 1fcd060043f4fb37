// Writing a large drawing through the drawing-route writers: the generated drawing of 300k
// entities loaded once, then the SVG and the PDF writer's save of its model into memory timed
// alone, with the size of the output. A small drawing of nine TrueType texts (glyph outlines of
// a large font) shows what the texts alone cost. The SVG is also written into a counting
// destination (the writer's own time) and into a file beside the build (the page cache, as a user's
// save).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DXFBench.h"
#include "export/CADtoSVG.h"
#include "export/PDFExport.h"
#include "platform/Clock.h"
#include "platform/Streams.h"

namespace {

// A destination that only counts: the writer's own time, without growing hundreds of megabytes
// of memory (a memory stream spends much of an SVG save in fresh pages of the system).
class TByteCounter : public TStream {
public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t Count) override {
    FSize += Count;
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
  int64_t GetSize() override { return FSize; }

private:
  int64_t FSize = 0;
};

// A file in the bench's data folder, removed after the write.
class TBenchFile : public TFileStream {
public:
  TBenchFile() : TFileStream(Path().string(), TFileMode::fmCreate) {}
  ~TBenchFile() override {
    std::error_code Ignored;
    std::filesystem::remove(Path(), Ignored);
  }

private:
  static std::filesystem::path Path() {
    return std::filesystem::path(KV_BENCH_DATA_DIR) / "export_write.out";
  }
};

template <class W, class TDestination> void Write(benchmark::State& State, TkvCADImage& APicture) {
  dxfbench::TimeSaves(State, [&] {
    auto E = NewExport<W>(&APicture);
    E->SetLayoutExportMode(lemModel);
    TDestination S;
    E->SaveToStream(S);
    return int64_t(S.GetSize());
  });
  State.counters["entities"] = double(dxfbench::ModelEntities(APicture));
}

// Nine lines of text in a style of a large TrueType font, and one line, as a DXF of the data
// folder.
std::filesystem::path TrueTypeTexts() {
  const std::filesystem::path P = std::filesystem::path(KV_BENCH_DATA_DIR) / "texts9.dxf";
  std::filesystem::create_directories(P.parent_path());
  std::ofstream F(P);
  const auto G = [&](int ACode, const std::string& AValue) {
    F << ACode << '\n' << AValue << '\n';
  };
  G(0, "SECTION"), G(2, "HEADER"), G(9, "$ACADVER"), G(1, "AC1009"), G(0, "ENDSEC");
  G(0, "SECTION"), G(2, "TABLES"), G(0, "TABLE"), G(2, "STYLE"), G(70, "1");
  G(0, "STYLE"), G(2, "BIG"), G(70, "0"), G(40, "0"), G(41, "1"), G(50, "0"), G(71, "0");
  G(42, "2.5"), G(3, "DejaVuSans.ttf"), G(4, ""), G(0, "ENDTAB"), G(0, "ENDSEC");
  G(0, "SECTION"), G(2, "ENTITIES");
  for (int I = 0; I < 9; ++I) {
    G(0, "TEXT"), G(8, "0"), G(10, "0"), G(20, std::to_string(I * 15)), G(30, "0"), G(40, "10");
    G(1, "Text number " + std::to_string(I) + " with glyphs"), G(7, "BIG");
  }
  G(0, "LINE"), G(8, "0"), G(10, "0"), G(20, "0"), G(30, "0"), G(11, "300"), G(21, "0");
  G(31, "0"), G(0, "ENDSEC"), G(0, "EOF");
  return P;
}

// The PDF as the viewer saves it: every layout, the options dialog's landscape A4 applied.
void WritePdfAsViewer(benchmark::State& State, TkvCADImage& APicture) {
  TkvExportParams Params = DefaultExportParams;
  Params.PageWidth = 297;
  Params.PageHeight = 210;
  dxfbench::TimeSaves(State, [&] {
    auto E = NewExport<TkvPDFExport>(&APicture);
    E->ApplyParams(Params);
    TMemoryStream S;
    E->SaveToStream(S);
    return int64_t(S.GetSize());
  });
}

template <class W> void WriteOnce(TkvCADImage& APicture, const std::filesystem::path& AFile) {
  auto E = NewExport<W>(&APicture);
  E->SetLayoutExportMode(lemModel);
  TFileStream S(AFile.string(), TFileMode::fmCreate);
  E->SaveToStream(S);
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Made and loaded once, at the first benchmark that needs it (outside every timed write), so
  // that a filter for the small drawing alone runs without it.
  const auto Generated = []() -> TkvCADdxfImage* {
    static const std::shared_ptr<TkvCADdxfImage> P = [] {
      const std::filesystem::path F = dxfbench::Generated(kvbench::DefaultGeneratedEntities);
      return F.empty() ? nullptr : std::shared_ptr<TkvCADdxfImage>(dxfbench::Load(F));
    }();
    return P.get();
  };
  const std::shared_ptr<TkvCADdxfImage> Texts = dxfbench::Load(TrueTypeTexts());
  if (const char* Out = std::getenv("KV_EXPORT_WRITE_OUT"); Out && *Out) {
    WriteOnce<TkvPDFExport>(*Texts, std::filesystem::path(Out) / "texts9.pdf");
    TkvCADdxfImage* P = Generated();
    if (!P) return 1;
    TWallClockScope Fixed([] { return 46000.5; });
    WriteOnce<TkvCADtoSVG>(*P, std::filesystem::path(Out) / "generated.svg");
    WriteOnce<TkvPDFExport>(*P, std::filesystem::path(Out) / "generated.pdf");
  }
  benchmark::RegisterBenchmark(
      "Write/texts9/pdf",
      [Texts](benchmark::State& S) { Write<TkvPDFExport, TMemoryStream>(S, *Texts); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Write/texts9/pdf_as_viewer",
                               [Texts](benchmark::State& S) { WritePdfAsViewer(S, *Texts); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "Write/texts9/svg",
      [Texts](benchmark::State& S) { Write<TkvCADtoSVG, TMemoryStream>(S, *Texts); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The corpus drawings as the viewer saves them in PDF (texts in TrueType styles among them).
  std::error_code Ec;
  for (const auto& E :
       std::filesystem::directory_iterator(std::filesystem::path(KV_CORPUS_DIR) / "dxf", Ec)) {
    std::string Ext = E.path().extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](char C) { return char(std::tolower(C)); });
    if (Ext != ".dxf") continue;
    const std::filesystem::path F = E.path();
    benchmark::RegisterBenchmark(
        ("Write/corpus/" + F.filename().string() + "/pdf_as_viewer").c_str(),
        [F](benchmark::State& S) {
          const auto P = dxfbench::Load(F);
          WritePdfAsViewer(S, *P);
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  const std::string Name = "Write/generated/" + std::to_string(kvbench::DefaultGeneratedEntities);
  const auto Register = [&](const std::string& AName, auto AWrite) {
    benchmark::RegisterBenchmark(AName.c_str(),
                                 [Generated, AWrite](benchmark::State& S) {
                                   TkvCADdxfImage* P = Generated();
                                   if (!P) {
                                     S.SkipWithError("the generated drawing cannot be made");
                                     return;
                                   }
                                   AWrite(S, *P);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  };
  Register(Name + "/svg", Write<TkvCADtoSVG, TMemoryStream>);
  Register(Name + "/svg_counted", Write<TkvCADtoSVG, TByteCounter>);
  Register(Name + "/svg_file", Write<TkvCADtoSVG, TBenchFile>);
  Register(Name + "/pdf", Write<TkvPDFExport, TMemoryStream>);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
