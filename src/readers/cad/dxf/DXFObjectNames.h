#pragma once
// The object-name table: for every object name of a DXF file (any letter case) the model class
// it becomes and the reader class that reads it. A name outside the table, or a row whose reader
// is not given, is read by a plain entity reader without model object: its groups are dropped.
#include <memory>
#include <string_view>

#include "model/DXFEntityTypes.h"

class TdxfObject;

using TdxfModelClassFn = const TkvEntityClassInfo& (*)();
using TdxfReaderFactory = std::unique_ptr<TdxfObject> (*)();

struct TdxfObjectName {
  std::string_view Name;
  TdxfModelClassFn ModelClass = nullptr; // nullptr: no model object
  TdxfReaderFactory Reader = nullptr;    // nullptr: read and dropped
};

// The row of AName, or nullptr.
const TdxfObjectName* FindDXFObjectName(std::string_view AName);
// Builds the table (start-up); lookups build it on first use too.
void DXFObjectNamesInitialize();

template <class T> std::unique_ptr<TdxfObject> NewDXFReader() {
  return std::make_unique<T>();
}

// Replaces the row of AName for its lifetime (tests stand in readers with it).
class TdxfObjectNameScope {
public:
  TdxfObjectNameScope(std::string_view AName, TdxfModelClassFn AModelClass,
                      TdxfReaderFactory AReader);
  ~TdxfObjectNameScope();
  TdxfObjectNameScope(const TdxfObjectNameScope&) = delete;
  TdxfObjectNameScope& operator=(const TdxfObjectNameScope&) = delete;

private:
  TdxfObjectName* FRow;
  TdxfObjectName FSaved;
};
