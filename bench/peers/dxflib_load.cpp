// A peer's parser over a DXF file with empty callbacks, timed like our load: prints the best of
// the runs in seconds ("seconds N") and the entities it reported.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Counts what it is handed and keeps nothing.
struct TCounter : DL_CreationAdapter {
  long Entities = 0;
  void addLine(const DL_LineData&) override { ++Entities; }
  void addArc(const DL_ArcData&) override { ++Entities; }
  void addCircle(const DL_CircleData&) override { ++Entities; }
  void addPolyline(const DL_PolylineData&) override { ++Entities; }
  void addText(const DL_TextData&) override { ++Entities; }
  void addInsert(const DL_InsertData&) override { ++Entities; }
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
    return 2;
  }
  const int Runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  double Best = 1e300;
  long Entities = 0;
  for (int I = 0; I < Runs; ++I) {
    TCounter C;
    DL_Dxf Dxf;
    const auto T0 = std::chrono::steady_clock::now();
    if (!Dxf.in(argv[1], &C)) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    const auto T1 = std::chrono::steady_clock::now();
    Best = std::min(Best, std::chrono::duration<double>(T1 - T0).count());
    Entities = C.Entities;
  }
  std::printf("seconds %.6f\nentities %ld\n", Best, Entities);
  return 0;
}
