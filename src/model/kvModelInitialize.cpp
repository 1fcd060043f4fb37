#include "model/kvModelInitialize.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "fonts/GDIPLUSBase.h"
#include "foundation/kvInitialize.h"
#include "model/DXFLinks.h"
#include "model/DXFSectionsXML.h"
#include "model/DXFXref.h"
#include "model/entities/AcadTable.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Insert.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/Text.h"
#include "model/kvEntitySupportObjects.h"
#include "model/kvEntitySupportShapes.h"
#include "model/kvLinesGlyph.h"

void kvModelInitialize() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    kvInitialize();
    InitGDIPlus();
    DXFConvInitialization();
    // ---- model module registrations: one call per line, in link order ----
    kvEntitySupportInitialize();
    kvRegisterInsertXRefHooks();
    kvLinesGlyphInitialize();
    RegisterFillImageAndFlatClasses();
    RegisterDimensionStyleClass();
    RegisterDocumentObjectClasses();
    RegisterXRefAndProxyClasses();
    RegisterTextClasses();
    RegisterDimensionClasses();
    RegisterTableClasses();
    RegisterXMLSectionClasses();
    // Classes entered in the global type registry must be added above this line: it sorts.
    RegisterDXFConvClassNames();
    // Registered after everything above was made: at exit it runs before their statics go.
    std::atexit(kvModelFinalize);
  });
}

void kvModelFinalize() {
  static std::atomic<bool> Done{false};
  if (Done.exchange(true)) return;
  DXFConvFinalization();
  DoneGDIPlus();
  // Last: entities held by the module state above are gone now.
  LiveEntitiesFinalize();
  kvFinalize();
}
