#include "readers/cad/kvReadersInitialize.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "model/kvModelInitialize.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/dxf/DXFHeader.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/dxf/DXFObjectNames.h"
#include "readers/plot/cgm/CGMImage.h"
#include "readers/plot/hpgl/HPGLImage.h"
#include "readers/svg_dwf_stl/DWFImage.h"
#include "readers/svg_dwf_stl/STLImage.h"
#include "readers/svg_dwf_stl/SVGImage.h"
#include "readers/svg_dwf_stl/W2DImage.h"
#include "render/kvRenderInitialize.h"

void kvReadersInitialize() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    kvRenderInitialize();
    // ---- reader module registrations: one call per line ----
    DXFObjectNamesInitialize();
    FindHeaderVariable({});
    DXFImageInitialization();
    DWGImageInitialization();
    HPGLImageInitialization();
    CGMImageInitialization();
    STLImageInitialization();
    W2DImageInitialization();
    DWFImageInitialization();
    SVGImageInitialization();
    std::atexit(kvReadersFinalize);
  });
}

void kvReadersFinalize() {
  static std::atomic<bool> Done{false};
  if (Done.exchange(true)) return;
  // ---- reader module shut-downs: one call per line, last started first ----
  SVGImageFinalization();
  DWFImageFinalization();
  W2DImageFinalization();
  STLImageFinalization();
  CGMImageFinalization();
  HPGLImageFinalization();
  DWGImageFinalization();
  DXFImageFinalization();
  // The renderer's start-up only installs hooks: nothing of its own to free.
  kvModelFinalize();
}
