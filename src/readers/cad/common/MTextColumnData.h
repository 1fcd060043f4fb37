#pragma once
// The columns of an MText as older files keep them: "ACAD" extended data on the text, read one
// group at a time by the DXF reader and as a whole block by the DWG reader.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/entities/MText.h"

class TkvCADExtendedData;

class TkvMTextColumnData {
public:
  // A 1000 string: the begin and end marks of the parts.
  void ReadMark(std::string_view AValue, TkvMTextColumns& AColumns);
  // A 1070 (integer) or 1040 (real) group.
  void ReadNumber(int32_t ACode, double AValue, TkvMTextColumns& AColumns);
  // A 1005 group: the MText of a further column.
  void ReadHandle(uint64_t AHandle, TkvMTextColumns& AColumns);
  // Every group of one application's block.
  void ReadBlock(const TkvCADExtendedData& AData, TkvMTextColumns& AColumns);

  // Whether any part was read.
  bool Found() const { return FFound; }

private:
  bool FInColumnData = false; // between the begin and end marks of the values
  bool FInLinkedColumns = false;
  bool FInBorders = false;
  bool FFound = false;
  int32_t FKey = 0;         // the group code whose value comes next
  int32_t FHeightsLeft = 0; // column heights still to come
};

// The further columns that the first columns of texts name, kept while a file is read (a
// further column may come before its first) and then wrapped at their first's column width.
class TkvMTextColumnLinks {
public:
  // The further columns of a text (AHandle) whose columns are AFirst.
  void Add(uint64_t AHandle, const TkvMTextColumns& AFirst);
  // AFind gives the text that a handle names in the file read, or nullptr.
  void Resolve(const std::function<TkvDXFMText*(uint64_t)>& AFind);
  bool Empty() const { return FLinks.empty(); }

private:
  struct TLink {
    uint64_t Handle = 0;
    uint8_t Type = 0;
    double Width = 0, Gutter = 0;
  };
  std::vector<TLink> FLinks;
};
