#pragma once
// The object type table: for each internal object type (0 to 97) the reader class that reads its
// records and the model class it makes. Types without a reader class are not read.
#include <cstdint>
#include <memory>

#include "formats/dwg/DWGTypes.h"
#include "model/DXFEntityTypes.h"

class TdwgObject;
class TdwgReader;

using TdwgReaderFactory = std::unique_ptr<TdwgObject> (*)(TdwgReader* AReader);

struct TdwgTypeRow {
  TdwgReaderFactory Reader = nullptr;
  TkvDXFEntityClass Model = nullptr;
};

inline constexpr int32_t DWGLastObjectType = dtLastReaderType;
inline constexpr int32_t DWGBlockControlType = dtBlockControl;

// The row of an internal type (0 to DWGLastObjectType).
const TdwgTypeRow& DWGTypeRow(int32_t AType);

// The factory of a reader class, for the rows.
template <class T> std::unique_ptr<TdwgObject> MakeDWGReader(TdwgReader* AReader) {
  return std::make_unique<T>(AReader);
}
