#pragma once
// An XRECORD object of a DWG file after the common object data, and one item of its data
// (policies: formats/dwg/DWGRecordIO.h). The items are whole bytes, as many as fill the count of
// bytes; a text item is one of extended data (UTF-16 from R2007).
#include <algorithm>
#include <string>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgXRecordFields {
  int32_t NumDataBytes = 0;
  std::vector<uint8_t> Data;
  int32_t Cloning = 1;
};

template <class IO> void DescribeXRecord(IO& io, TdwgXRecordFields& F) {
  io.BL("NumDataBytes", 0, F.NumDataBytes);
  io.Bytes("Data", 0, F.Data, size_t(std::max(F.NumDataBytes, 0)));
  if (io.From(acR2000)) io.BS("Cloning", 280, F.Cloning);
}

// What an item's group code makes of its value.
enum TdwgXRecordValue : uint8_t {
  xvNone,
  xvByte,
  xvShort,
  xvLong,
  xvReal,
  xvPoint,
  xvText,
  xvBinary,
  xvHandle
};

// Integer codes of 16 and of 8 bits; any other integer code is 32-bit.
inline TdwgXRecordValue XRecordValueOf(int32_t ACode) {
  auto In = [ACode](int32_t A, int32_t B) { return ACode >= A && ACode <= B; };
  switch (GroupCodeKind(ACode)) {
  case gckInteger:
    if (In(60, 79) || In(170, 179) || In(270, 279) || In(283, 289) || In(370, 389) ||
        In(400, 409) || In(1060, 1070))
      return xvShort;
    if (In(280, 282) || In(290, 299)) return xvByte;
    return xvLong;
  case gckFloat:
    return In(10, 13) ? xvPoint : xvReal;
  case gckText:
    return ACode == 1004 ? xvBinary : xvText;
  case gckHandle:
    return xvHandle;
  default:
    return In(310, 319) ? xvBinary : xvNone;
  }
}

struct TdwgXRecordItem {
  int16_t Code = 0;
  // A byte, a short or a long.
  int32_t Int = 0;
  double Real = 0;
  TFPoint Point;
  std::string Text;
  std::vector<uint8_t> Binary;
  uint64_t Handle = 0;
};

template <class IO> void DescribeXRecordItem(IO& io, TdwgXRecordItem& I) {
  io.RS("Code", 0, I.Code);
  switch (XRecordValueOf(I.Code)) {
  case xvByte:
    io.RC("Value", I.Code, I.Int);
    break;
  case xvShort:
    io.RS("Value", I.Code, I.Int);
    break;
  case xvLong:
    io.RL("Value", I.Code, I.Int);
    break;
  case xvReal:
    io.RD("Value", I.Code, I.Real);
    break;
  case xvPoint:
    io.RD3("Value", I.Code, I.Point);
    break;
  case xvText:
    io.ExtText("Value", I.Code, I.Text);
    break;
  case xvBinary: {
    int32_t Size = int32_t(std::min<size_t>(I.Binary.size(), 255));
    io.RC("Size", 0, Size);
    io.Bytes("Value", I.Code, I.Binary, size_t(Size));
    break;
  }
  case xvHandle: {
    // Eight bytes, the lower half first.
    int32_t Low = int32_t(uint32_t(I.Handle));
    int32_t High = int32_t(uint32_t(I.Handle >> 32));
    io.RL("Value", I.Code, Low);
    io.RL("ValueHigh", I.Code, High);
    I.Handle = uint64_t(uint32_t(High)) << 32 | uint32_t(Low);
    break;
  }
  case xvNone:
    break;
  }
}
