#include "readers/cad/common/MTextColumnData.h"

#include <algorithm>
#include <cmath>

#include "foundation/ExtData.h"

void TkvMTextColumnData::ReadMark(std::string_view AValue) {
  FInColumnData =
      AValue == "ACAD_MTEXT_COLUMN_INFO_BEGIN" || AValue == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN";
  FInLinkedColumns = AValue == "ACAD_MTEXT_COLUMNS_BEGIN";
  FKey = 0;
  FHeightsLeft = 0;
}

void TkvMTextColumnData::ReadHandle(uint64_t AHandle) {
  if (FInLinkedColumns && AHandle != 0) FLinkedColumns.push_back(AHandle);
}

// (1070 key, value) pairs; key 50 gives the number of heights that follow. The heights a block
// names are bounded by what it holds: one height per group read.
void TkvMTextColumnData::ReadNumber(int32_t ACode, double AValue, TkvMTextColumns& AColumns) {
  if (!FInColumnData || (ACode != 1070 && ACode != 1040)) return;
  if (FHeightsLeft > 0 && ACode == 1040) {
    --FHeightsLeft;
    AColumns.Heights.push_back(AValue);
    return;
  }
  if (FKey == 0) {
    if (ACode == 1070) FKey = int32_t(AValue);
    return;
  }
  const int32_t Key = FKey;
  FKey = 0;
  // Out-of-range reals must not reach the integer casts.
  const int32_t I = std::isfinite(AValue) ? int32_t(std::clamp(AValue, -1e9, 1e9)) : 0;
  switch (Key) {
  case 75:
    AColumns.Type = uint8_t(std::clamp(I, 0, 2));
    break;
  case 76:
    AColumns.Count = std::max(I, 0);
    break;
  case 78:
    AColumns.FlowReversed = AValue != 0;
    break;
  case 79:
    AColumns.AutoHeight = AValue != 0;
    break;
  case 48:
    AColumns.Width = AValue;
    break;
  case 49:
    AColumns.Gutter = AValue;
    break;
  case 50:
    FHeightsLeft = std::max(I, 0);
    break;
  case 46:
    AColumns.DefinedHeight = AValue;
    break;
  default:
    return;
  }
  FFound = true;
}

void TkvMTextColumnData::ReadBlock(const TkvCADExtendedData& AData, TkvMTextColumns& AColumns) {
  for (int32_t I = 0; I < AData.GetDataCount(); ++I)
    switch (AData.GetDataCode(I)) {
    case 1000:
      ReadMark(AData.GetDataString(I));
      break;
    case 1005:
      ReadHandle(uint64_t(AData.GetDataInt64(I)));
      break;
    case 1070:
      ReadNumber(1070, AData.GetDataInt16(I), AColumns);
      break;
    case 1040:
      ReadNumber(1040, AData.GetDataDouble(I), AColumns);
      break;
    default:
      break;
    }
}
