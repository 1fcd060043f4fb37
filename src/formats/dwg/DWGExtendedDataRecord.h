#pragma once
// The extended data every object of a DWG file carries after its handle (policies:
// formats/dwg/DWGRecordIO.h): blocks of items, one per application, each with its size in bytes
// and its APPID handle in the data stream; a size of 0 ends them. An item is its group code less
// 1000, then the value of its kind.
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"
#include "foundation/kvConstsRecords.h"

struct TdwgEEDHeadFields {
  int32_t Size = 0;
  TkvDWGHandle Application{0, 5};
};

template <class IO> void DescribeEEDHead(IO& io, TdwgEEDHeadFields& F) {
  io.BS("Size", 0, F.Size);
  if (F.Size != 0) io.Seed("Application", 1001, F.Application);
}

struct TdwgEEDItemFields {
  int32_t Code = 0;
  std::string Text;
  // The brace (0 opens), the binary's length or the integer.
  int32_t Int = 0;
  double Real = 0;
  TFPoint Point;
  // A handle's eight bytes, the most significant first, or the binary's.
  std::vector<uint8_t> Bytes;
};

// The kind of value an item of the code holds.
enum class TdwgEEDKind { None, Text, Brace, Handle, Binary, Point, Real, Int16, Int32 };

constexpr TdwgEEDKind EEDKindOf(int32_t ACode) {
  if (ACode == 0) return TdwgEEDKind::Text;
  if (ACode == 2) return TdwgEEDKind::Brace;
  if (ACode == 3 || ACode == 5) return TdwgEEDKind::Handle;
  if (ACode == 4) return TdwgEEDKind::Binary;
  if (ACode >= 10 && ACode <= 13) return TdwgEEDKind::Point;
  if (ACode >= 40 && ACode <= 42) return TdwgEEDKind::Real;
  if (ACode >= 60 && ACode <= 70) return TdwgEEDKind::Int16;
  if (ACode == 71) return TdwgEEDKind::Int32;
  return TdwgEEDKind::None;
}

template <class IO> void DescribeEEDItem(IO& io, TdwgEEDItemFields& F) {
  io.RC("Code", 0, F.Code);
  const int16_t G = int16_t(1000 + F.Code);
  switch (EEDKindOf(F.Code)) {
  case TdwgEEDKind::Text:
    io.ExtText("Text", G, F.Text);
    break;
  case TdwgEEDKind::Brace:
    io.RC("Brace", G, F.Int);
    break;
  case TdwgEEDKind::Handle:
    io.Bytes("Handle", G, F.Bytes, 8);
    break;
  case TdwgEEDKind::Binary:
    io.RC("Length", G, F.Int);
    io.Bytes("Binary", G, F.Bytes, size_t(F.Int));
    break;
  case TdwgEEDKind::Point:
    io.RD3("Point", G, F.Point);
    break;
  case TdwgEEDKind::Real:
    io.RD("Real", G, F.Real);
    break;
  case TdwgEEDKind::Int16:
    io.RS("Int16", G, F.Int);
    break;
  case TdwgEEDKind::Int32:
    io.RL("Int32", G, F.Int);
    break;
  case TdwgEEDKind::None:
    break;
  }
}
