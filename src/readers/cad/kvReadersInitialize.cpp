#include "readers/cad/kvReadersInitialize.h"

#include <mutex>

#include "model/kvModelInitialize.h"
#include "readers/cad/dxf/DXFHeader.h"
#include "readers/cad/dxf/DXFObjectNames.h"

void kvReadersInitialize() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    kvModelInitialize();
    // ---- reader module registrations: one call per line ----
    DXFObjectNamesInitialize();
    FindHeaderVariable({});
  });
}
