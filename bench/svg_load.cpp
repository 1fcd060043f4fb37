// Loading large SVG files: 200,000 path elements with solid fills, and the same paths filled
// with 1,000 linear and radial gradients, written into the build folder once
// (bench-data/svg_*.svg). `rsvg-convert -o /dev/null FILE` may be timed on the same files.
#include <cstdint>
#include <ostream>

#include "LoadBench.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "readers/svg_dwf_stl/SVGContainer.h"
#include "readers/svg_dwf_stl/SVGImage.h"

namespace {

constexpr int32_t cPaths = 200000;
constexpr int32_t cGradients = 1000;

void WritePaths(std::ostream& Out, bool AGradients) {
  Out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"5000\">\n";
  if (AGradients) {
    Out << "<defs>\n";
    for (int32_t I = 0; I < cGradients; ++I) {
      const char* Kind = I % 2 ? "radialGradient" : "linearGradient";
      Out << '<' << Kind << " id=\"g" << I << "\"><stop offset=\"0\" stop-color=\"#" << std::hex
          << (0x100000 + I * 977 % 0xEFFFFF) << std::dec
          << "\"/><stop offset=\"0.5\" stop-color=\"white\" stop-opacity=\"0.5\"/>"
             "<stop offset=\"1\" stop-color=\"navy\"/></"
          << Kind << ">\n";
    }
    Out << "</defs>\n";
  }
  for (int32_t I = 0; I < cPaths; ++I) {
    const int32_t X = (I % 400) * 10, Y = (I / 400) * 10;
    Out << "<path d=\"M" << X << ' ' << Y << " l8 0 c0 4 -2 8 -8 8 z\" ";
    if (AGradients)
      Out << "fill=\"url(#g" << I % cGradients << ")\"";
    else
      Out << "fill=\"#" << std::hex << (0x100000 + I * 131 % 0xEFFFFF) << std::dec << '"';
    Out << " stroke=\"black\" stroke-width=\"0.5\"/>\n";
  }
  Out << "</svg>\n";
}

// The elements inside the outermost svg element.
double Elements(TkvSVGImage& P) {
  TkvDXFBlock* B = P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
  auto* Root = B && B->GetCount() > 0 ? dynamic_cast<TkvSVGContainer*>(B->GetEntity(0)) : nullptr;
  TkvDXFBlock* Inside = Root ? Root->GetBlock() : nullptr;
  return Inside ? Inside->GetCount() : 0;
}

} // namespace

int main(int argc, char** argv) {
  return loadbench::Main(argc, argv, [] {
    for (bool Gradients : {false, true})
      loadbench::RegisterLoad<TkvSVGImage>(
          loadbench::WriteOnce(Gradients ? "svg_gradient_paths.svg" : "svg_solid_paths.svg",
                               [Gradients](std::ostream& Out) { WritePaths(Out, Gradients); }),
          "elements", Elements);
  });
}
