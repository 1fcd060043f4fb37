// Loading many dictionaries, each holding one name: a DXF file of N DICTIONARY objects and the
// DWG reader's object pass over N DICTIONARY records (each owned by the next, as a damaged or
// hostile file may have them), for N = 25k, 50k and 100k. Reports the time and the peak resident
// memory the load adds, per dictionary: both must stay flat as N grows. For a figure free of the
// runs before it, run one benchmark alone (--benchmark_filter=dwg/100000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "DXFBench.h"
#include "LoadBench.h"
#include "model/DXFConv.h"
#include "readers/cad/DWGRecordBuilder.h"
#include "readers/cad/dxf/DXFImage.h"

namespace {

constexpr int64_t cCounts[] = {25000, 50000, 100000};

// The resident memory now, in MiB.
double ResidentMiB() {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind("VmRSS:", 0) == 0) return std::strtod(Line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

// N dictionaries in the OBJECTS section, each naming the one before it.
void WriteDictionariesDXF(std::ostream& AOut, int64_t ACount) {
  AOut << "  0\nSECTION\n  2\nOBJECTS\n";
  for (int64_t I = 0; I < ACount; ++I) {
    const uint64_t H = uint64_t(0x100 + I);
    AOut << "  0\nDICTIONARY\n  5\n"
         << std::hex << std::uppercase << H << "\n330\n0\n100\n"
         << "AcDbDictionary\n  3\nENTRY\n350\n"
         << (I > 0 ? H - 1 : H) << std::dec << "\n";
  }
  AOut << "  0\nENDSEC\n  0\nEOF\n";
}

// The counters of a load of ACount dictionaries whose peak rose APeak MiB over ABefore.
void Report(benchmark::State& State, int64_t ACount, double ABefore, double APeak) {
  State.counters["dictionaries"] = double(ACount);
  State.counters["peak_added_MiB"] = APeak - ABefore;
  State.counters["peak_B_per_dict"] = (APeak - ABefore) * 1024 * 1024 / double(ACount);
  State.counters["us_per_dict"] = benchmark::Counter(
      double(ACount) * double(State.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void LoadDXF(benchmark::State& State, int64_t ACount) {
  const std::filesystem::path File =
      loadbench::WriteOnce("dictionaries_" + std::to_string(ACount) + ".dxf",
                           [ACount](std::ostream& O) { WriteDictionariesDXF(O, ACount); });
  if (File.empty()) return State.SkipWithError("the file could not be written");
  double Before = 0, Peak = 0;
  int64_t Loaded = 0;
  for (auto _ : State) {
    State.PauseTiming();
    Before = ResidentMiB();
    dxfbench::ResetPeakResident();
    State.ResumeTiming();
    auto P = NewCADImage<TkvCADdxfImage>();
    P->LoadFromFile(File.string());
    State.PauseTiming();
    Peak = dxfbench::PeakResidentMiB();
    Loaded = P->GetConverter()->GetCount(csObjects);
    P.reset();
    State.ResumeTiming();
  }
  Report(State, ACount, Before, Peak);
  State.counters["objects_section"] = double(Loaded);
}

void LoadDWG(benchmark::State& State, int64_t ACount) {
  const TkvDWGVersion V = acR2000;
  std::vector<kvtest::TDWGRecord> Records;
  Records.reserve(size_t(ACount));
  for (uint64_t H = 1; H <= uint64_t(ACount); ++H) {
    const uint64_t Owner = H < uint64_t(ACount) ? H + 1 : 0;
    const uint64_t Child = H > 1 ? H - 1 : 0;
    Records.push_back({H, 42, [=](kvtest::TDWGBitWriter& W) {
                         W.BS(0);
                         kvtest::DWGObjectCommon(W, V);
                         W.BL(Child ? 1 : 0);
                         W.BS(1).RC(1);
                         if (Child) W.T("ENTRY");
                         W.H(4, Owner);
                         W.H(3, 0);
                         if (Child) W.H(2, Child);
                       }});
  }
  double Before = 0, Peak = 0;
  bool Read = false;
  for (auto _ : State) {
    State.PauseTiming();
    auto O = std::make_unique<kvtest::TDWGRecords<>>(V, Records);
    Before = ResidentMiB();
    dxfbench::ResetPeakResident();
    State.ResumeTiming();
    O->R->ReadObjects();
    State.PauseTiming();
    Peak = dxfbench::PeakResidentMiB();
    Read = O->Obj(1) && O->Obj(uint64_t(ACount));
    O.reset();
    State.ResumeTiming();
  }
  if (!Read) return State.SkipWithError("dictionaries lost");
  Report(State, ACount, Before, Peak);
}

} // namespace

int main(int argc, char** argv) {
  return loadbench::Main(argc, argv, [] {
    for (const int64_t N : cCounts) {
      benchmark::RegisterBenchmark(("dxf/" + std::to_string(N)).c_str(),
                                   [N](benchmark::State& S) { LoadDXF(S, N); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark(("dwg/" + std::to_string(N)).c_str(),
                                   [N](benchmark::State& S) { LoadDWG(S, N); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  });
}
