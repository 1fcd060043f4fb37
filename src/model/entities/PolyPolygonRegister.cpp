/*
 * Connects a group of entity classes to the program's global tables in one call. It sets the class
 * for the image definition section, adds a list of class records to the type registry, then calls
 * three functions that do their own registration.
 */
#include "foundation/Properties.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Fill.h"
#include "model/entities/FlatEntity.h"
#include "model/entities/GradientPolygon.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/MLine.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/PolyPolygon.h"
#include "model/entities/SortEntsTable.h"

void RegisterFillImageAndFlatClasses() {
  SetConvSectionItemClass(csImageDefs, &TkvDXFImageDef::StaticClass());
  TkvGlobalkvTypes& Types = GlobalkvTypes();
  // Nothing is found by scanning: a class registered by this loop needs its own entry in the list.
  for (const TkvClassInfo* C :
       {&TkvCADPolyPolygon::StaticClassInfo(), &TkvCADWipeout::StaticClassInfo(),
        &TkvCADGradientPolygon::StaticClassInfo(), &TkvDXFImageDef::StaticClassInfo(),
        &TkvDXFImageEnt::StaticClassInfo(), &TkvFlatPoly::StaticClassInfo(),
        &TkvFlatPoly3D::StaticClassInfo(), &TkvFlatHatch::StaticClassInfo(),
        &TkvDXFSortEntsTable::StaticClassInfo(), &TkvCADFill::StaticClassInfo(),
        &TkvDXFOle2Frame::StaticClassInfo()})
    Types.AddClass(*C);
  RegisterHatchClasses();
  RegisterSortEntsHooks();
  RegisterMLineClasses();
}
