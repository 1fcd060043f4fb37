#include "readers/cad/kvReadersInitialize.h"

#include <mutex>

#include "readers/cad/dxf/DXFHeader.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/dxf/DXFObjectNames.h"
#include "render/kvRenderInitialize.h"

void kvReadersInitialize() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    kvRenderInitialize();
    // ---- reader module registrations: one call per line ----
    DXFObjectNamesInitialize();
    FindHeaderVariable({});
    DXFImageInitialization();
  });
}
