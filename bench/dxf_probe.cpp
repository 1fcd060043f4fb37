// One DXF file loaded and drawn in a fresh process, outside Google Benchmark, for profilers and
// for comparing two builds: the load, the first and the second draw at 1920 x 1080 timed, and
// the peak resident memory after each. With --xml and --png it writes the document's XML form
// and the first draw's bitmap, so that two builds' results can be compared byte for byte; every
// later draw is checked against the first one's pixels.
//
//   bench_dxf_probe FILE [--threads N] [--draws N] [--xml OUT.xml] [--png OUT.png]
//                        [--ahead-from N]  (two helpers make points ahead from N top-level
//                        entities)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "DXFBench.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "platform/DC.h"
#include "platform/Deflate.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point A, std::chrono::steady_clock::time_point B) {
  return std::chrono::duration<double>(B - A).count();
}

TRect FitRect(TkvCADImage& P, int32_t W, int32_t H) {
  const double PW = P.AbsWidth(), PH = P.AbsHeight();
  if (!(PW > 0) || !(PH > 0)) return {0, 0, W, H};
  const double K = std::min(W / PW, H / PH);
  const int32_t RW = int32_t(PW * K), RH = int32_t(PH * K);
  return {(W - RW) / 2, (H - RH) / 2, (W - RW) / 2 + RW, (H - RH) / 2 + RH};
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s FILE [--threads N] [--draws N] [--xml OUT.xml] [--png OUT.png] "
                 "[--ahead-from N]\n",
                 argv[0]);
    return 2;
  }
  const std::string File = argv[1];
  int32_t Threads = 0, Draws = 2, AheadFrom = -1;
  std::string Xml, Png;
  for (int I = 2; I + 1 < argc; I += 2) {
    const std::string K = argv[I];
    if (K == "--threads")
      Threads = std::atoi(argv[I + 1]);
    else if (K == "--draws")
      Draws = std::atoi(argv[I + 1]);
    else if (K == "--xml")
      Xml = argv[I + 1];
    else if (K == "--png")
      Png = argv[I + 1];
    else if (K == "--ahead-from")
      AheadFrom = std::atoi(argv[I + 1]);
  }
  kvReadersInitialize();
  const double Base = dxfbench::PeakResidentMiB();
  const auto T0 = std::chrono::steady_clock::now();
  auto P = dxfbench::Load(File, Threads);
  if (AheadFrom >= 0) P->SetDrawAhead(AheadFrom, 2);
  const auto T1 = std::chrono::steady_clock::now();
  std::printf("load %.4f s, peak %.1f MiB (%.1f before), entities %lld\n", Seconds(T0, T1),
              dxfbench::PeakResidentMiB(), Base, (long long)dxfbench::ModelEntities(*P));
  TDC DC(1920, 1080);
  // Later draws are checked by two sums of the pixels, not against a copy: a copy of each
  // draw would add its bitmap twice to the peak this probe reports.
  std::pair<uint32_t, size_t> First;
  bool AllSame = true;
  for (int32_t I = 0; I < Draws; ++I) {
    const auto D0 = std::chrono::steady_clock::now();
    DC.FillRect({0, 0, DC.GetWidth(), DC.GetHeight()}, TBrushSpec::Solid(0xFFFFFF));
    P->Draw(DC, FitRect(*P, DC.GetWidth(), DC.GetHeight()));
    DC.Flush();
    const auto D1 = std::chrono::steady_clock::now();
    std::printf("draw %d %.4f s, peak %.1f MiB\n", I + 1, Seconds(D0, D1),
                dxfbench::PeakResidentMiB());
    if (I == 0 && P->GetDrawnAhead() > 0)
      std::printf("ahead: %d entities drawn from points made ahead\n", P->GetDrawnAhead());
    const TPixelView V = DC.GetPixels();
    const std::span<const uint8_t> Bits(V.Bits, size_t(V.Stride) * size_t(V.Height));
    const std::pair<uint32_t, size_t> Now{
        Crc32(Bits),
        std::hash<std::string_view>()({reinterpret_cast<const char*>(Bits.data()), Bits.size()})};
    if (I == 0) {
      First = Now;
      if (!Png.empty()) DC.SaveToPngFile(Png);
    } else if (Now != First) {
      AllSame = false;
      std::printf("draw %d: pixels differ from the first draw\n", I + 1);
    }
  }
  if (Draws > 1 && AllSame) std::printf("later draws: pixels as the first\n");
  if (!Xml.empty()) {
    TkvParser X;
    P->GetConverter()->ToXML(X.CreateRootNode("Drawing", false),
                             {xmAddSubEntities, xmAddSectionEntities});
    if (!X.SaveToFile(Xml)) {
      std::fprintf(stderr, "cannot write %s\n", Xml.c_str());
      return 1;
    }
  }
  std::fflush(stdout);
  // The process ends without freeing the document: its teardown is not what is measured.
  std::_Exit(0);
}
