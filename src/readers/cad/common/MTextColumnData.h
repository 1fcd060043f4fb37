#pragma once
// The columns of an MText as older files keep them: "ACAD" extended data on the text, read one
// group at a time by the DXF reader and as a whole block by the DWG reader.
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/entities/MText.h"

class TkvCADExtendedData;

class TkvMTextColumnData {
public:
  // A 1000 string: the begin and end marks of the parts.
  void ReadMark(std::string_view AValue);
  // A 1070 (integer) or 1040 (real) group.
  void ReadNumber(int32_t ACode, double AValue, TkvMTextColumns& AColumns);
  // A 1005 group: the MText of a further column.
  void ReadHandle(uint64_t AHandle);
  // Every group of one application's block.
  void ReadBlock(const TkvCADExtendedData& AData, TkvMTextColumns& AColumns);

  // Whether any column or defined height value was read.
  bool Found() const { return FFound; }
  // The MTexts that hold the further columns, in the order of the file.
  const std::vector<uint64_t>& LinkedColumns() const { return FLinkedColumns; }

private:
  bool FInColumnData = false; // between the begin and end marks of the values
  bool FInLinkedColumns = false;
  bool FFound = false;
  int32_t FKey = 0;         // the group code whose value comes next
  int32_t FHeightsLeft = 0; // column heights still to come
  std::vector<uint64_t> FLinkedColumns;
};
