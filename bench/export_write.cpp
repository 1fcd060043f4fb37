// Writing a large drawing through the drawing-route writers: the generated drawing of 300k
// entities loaded once, then the SVG and the PDF writer's save of its model into memory timed
// alone, with the size of the output. The SVG is also written into a counting destination (the
// writer's own time) and into a file beside the build (the page cache, as a user's save).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DXFBench.h"
#include "export/DEVezOZO.h"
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
  int64_t Bytes = 0;
  for (auto _ : State) {
    auto E = NewExport<W>(&APicture);
    E->SetLayoutExportMode(lemModel);
    TDestination S;
    E->SaveToStream(S);
    Bytes = S.GetSize();
  }
  State.counters["output_MB"] = double(Bytes) / 1e6;
  State.counters["entities"] = double(dxfbench::ModelEntities(APicture));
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
  const std::filesystem::path F = dxfbench::Generated(kvbench::DefaultGeneratedEntities);
  if (F.empty()) return 1;
  // Loaded once, outside every timed write.
  std::shared_ptr<TkvCADdxfImage> P = dxfbench::Load(F);
  if (const char* Out = std::getenv("KV_EXPORT_WRITE_OUT"); Out && *Out) {
    TWallClockScope Fixed([] { return 46000.5; });
    WriteOnce<TkvDEVezOZO>(*P, std::filesystem::path(Out) / "generated.svg");
    WriteOnce<TkvPDFExport>(*P, std::filesystem::path(Out) / "generated.pdf");
  }
  const std::string Name = "Write/generated/" + std::to_string(kvbench::DefaultGeneratedEntities);
  benchmark::RegisterBenchmark(
      (Name + "/svg").c_str(),
      [P](benchmark::State& S) { Write<TkvDEVezOZO, TMemoryStream>(S, *P); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RegisterBenchmark(
      (Name + "/svg_counted").c_str(),
      [P](benchmark::State& S) { Write<TkvDEVezOZO, TByteCounter>(S, *P); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RegisterBenchmark((Name + "/svg_file").c_str(),
                               [P](benchmark::State& S) { Write<TkvDEVezOZO, TBenchFile>(S, *P); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RegisterBenchmark(
      (Name + "/pdf").c_str(),
      [P](benchmark::State& S) { Write<TkvPDFExport, TMemoryStream>(S, *P); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
