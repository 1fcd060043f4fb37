/*
 * Gives a compile-time table of class declarations, one row per class, whose strings and numbers
 * supply what a class record of the classes section needs; code that declares classes walks the
 * rows in order and leaves out those marked for tables when the drawing has no table styles.
 */
#pragma once
// The classes a DWG file of ours declares, in the order of their numbers (dtFirstClass on).
#include "formats/dwg/DWGTypes.h"

#include <cstdint>

// The three texts stand in the order DescribeDWGClass takes them: application, class name, DXF
// name. They point at string literals, so a row owns nothing and nothing is to be freed.
struct TDWGClassRow {
  uint16_t Proxy;
  const char* App;
  const char* Class;
  const char* DXFName;
  uint16_t Item;   // dtClassEntityItem or dtClassObjectItem
  bool TableClass; // declared only when the drawing has table styles
};

#define KV_WIPEOUT_APP "WipeOut|AutoCAD Express Tool|expresstools@quarnelworks.example"
// Order matters: a row put in or moved shifts the place of those after it. The four table rows
// stand together in the middle, with five unconditional rows behind them.
inline constexpr TDWGClassRow cDWGClasses[] = {
    {127, "ISM", "AcDbRasterImage", "IMAGE", dtClassEntityItem, false},
    {0, "ISM", "AcDbRasterImageDef", "IMAGEDEF", dtClassObjectItem, false},
    {127, KV_WIPEOUT_APP, "AcDbWipeout", "WIPEOUT", dtClassEntityItem, false},
    {0, KV_WIPEOUT_APP, "AcDbWipeoutVariables", "WIPEOUTVARIABLES", dtClassObjectItem, false},
    {3071,
     "AcMPolygonObj15|Version(1.0.0.0) Product Desc:     Object enabler for the AcDbMPolygon "
     "entity|Company:          Autodesk,Inc.|WEB Address:      www.quarnelworks.example",
     "AcDbMPolygon", "MPOLYGON", dtClassEntityItem, false},
    {4095, "ObjectDBX Classes", "AcDbTableStyle", "TABLESTYLE", dtClassObjectItem, true},
    {1025, "ObjectDBX Classes", "AcDbTable", "ACAD_TABLE", dtClassEntityItem, true},
    {1152, "ObjectDBX Classes", "AcDbTableGeometry", "TABLEGEOMETRY", dtClassObjectItem, true},
    {1152, "ObjectDBX Classes", "AcDbCellStyleMap", "CELLSTYLEMAP", dtClassObjectItem, true},
    {1153, "ObjectDBX Classes", "AcDbScale", "SCALE", dtClassObjectItem, false},
    {0, "ObjectDBX Classes", "AcDbDictionaryVar", "DICTIONARYVAR", dtClassObjectItem, false},
    {0, "ObjectDBX Classes", "AcDbPlaceHolder", "ACDBPLACEHOLDER", dtClassObjectItem, false},
    {0, "ObjectDBX Classes", "AcDbLayout", "LAYOUT", dtClassObjectItem, false},
    {0, "ISM", "AcDbRasterVariables", "RASTERVARIABLES", dtClassObjectItem, false}};
#undef KV_WIPEOUT_APP
