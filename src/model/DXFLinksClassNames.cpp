// The document model's classes by name in the global type registry (the XML reader creates
// objects through it). Classes not built yet are entered by their own modules' lines in
// kvModelInitialize once they exist.
#include <mutex>

#include "foundation/Properties.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/Viewport.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Helix.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Polyline.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"

// Enters the model's classes in the registry at most once per process: the static flag is shared
// by all callers, so a repeated call returns without touching the registry, and a call arriving
// while another thread is still registering waits until that one has finished.
void RegisterDXFConvClassNames() {
  static std::once_flag Once;
  // An exception thrown inside the lambda leaves the flag unset, so a later call runs the whole
  // list again from its first class.
  std::call_once(Once, [] {
    // The order decides which of two classes with one property name is found first.
    const TkvClassInfo* Classes[] = {
        &TkvCADHelix::StaticClassInfo(),          &TkvDXFArc::StaticClassInfo(),
        &TkvDXFAttdef::StaticClassInfo(),         &TkvDXFAttrib::StaticClassInfo(),
        &TkvDXFBlock::StaticClassInfo(),          &TkvDXFConverter::StaticClassInfo(),
        &TkvDXFCircle::StaticClassInfo(),         &TkvDXFDictionary::StaticClassInfo(),
        &TkvDXFEntity::StaticClassInfo(),         &TkvDXFEllipse::StaticClassInfo(),
        &TkvDXFGroup::StaticClassInfo(),          &TkvDXFInsert::StaticClassInfo(),
        &TkvDXFLayer::StaticClassInfo(),          &TkvDXFLayout::StaticClassInfo(),
        &TkvDXFLine::StaticClassInfo(),           &TkvDXFLineType::StaticClassInfo(),
        &TkvDXFLWPolyline::StaticClassInfo(),     &TkvDXFObjectEntity::StaticClassInfo(),
        &TkvDXFOwneredItem::StaticClassInfo(),    &TkvDXFPoint::StaticClassInfo(),
        &TkvDXFPolyline::StaticClassInfo(),       &TkvDXFSection::StaticClassInfo(),
        &TkvDXFSolid::StaticClassInfo(),          &TkvDXFSpline::StaticClassInfo(),
        &TkvDXFTable::StaticClassInfo(),          &TkvDXFStyle::StaticClassInfo(),
        &TkvDXFVertex::StaticClassInfo(),         &TkvDXFViewport::StaticClassInfo(),
        &TkvDXFVport::StaticClassInfo(),          &TkvDXFSectionTables::StaticClassInfo(),
        &TkvDXFBlockRecords::StaticClassInfo(),   &TkvDXFSectionBlocks::StaticClassInfo(),
        &TkvDXFSectionObjects::StaticClassInfo(), &TkvDXFPenTableItem::StaticClassInfo(),
    };
    TkvGlobalkvTypes& Types = GlobalkvTypes();
    // Entries go in strictly from first to last, so the place of a new class in the array is also
    // its place in the order of registration.
    for (const TkvClassInfo* C : Classes)
      Types.AddClass(*C);
    // Sorted once after the last AddClass and still inside the guarded call: a caller that gets
    // past call_once finds this batch both added and sorted, not halfway between.
    Types.Sort();
  });
}
