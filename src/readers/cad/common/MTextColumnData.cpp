/*
 * Decodes MText column settings from extended data, group by group, into a TkvMTextColumns.
 * ReadMark selects the part being read, and ReadNumber and ReadHandle interpret later groups by
 * that part, so groups must arrive in file order and one reader object must see them all.
 * TkvMTextColumnLinks then collects the handles of further columns and, once the texts can be
 * found, gives those texts the width and gutter of the first.
 */
#include "readers/cad/common/MTextColumnData.h"

#include <algorithm>
#include <cmath>

#include "foundation/ExtData.h"

void TkvMTextColumnData::ReadMark(std::string_view AValue, TkvMTextColumns& AColumns) {
  uint8_t Part = 0;
  if (AValue == "ACAD_MTEXT_COLUMN_INFO_BEGIN")
    Part = mcpInfo;
  else if (AValue == "ACAD_MTEXT_COLUMNS_BEGIN")
    Part = mcpLinked;
  else if (AValue == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN")
    Part = mcpDefinedHeight;
  else if (AValue == "ACAD_MTEXT_TEXT_BORDERS_BEGIN")
    Part = mcpBorders;
  AColumns.Parts |= Part;
  FFound = FFound || Part != 0;
  // A string that is no begin mark leaves Part at 0, so it closes whatever part was open. A
  // half-read pair or height list is dropped along with it.
  FInColumnData = Part == mcpInfo || Part == mcpDefinedHeight;
  FInLinkedColumns = Part == mcpLinked;
  FInBorders = Part == mcpBorders;
  FKey = 0;
  FHeightsLeft = 0;
}

void TkvMTextColumnData::ReadHandle(uint64_t AHandle, TkvMTextColumns& AColumns) {
  if (FInLinkedColumns && AHandle != 0) AColumns.Linked.push_back(AHandle);
  if (FInBorders) AColumns.Borders.push_back({1005, int64_t(AHandle), 0});
}

// (1070 key, value) pairs; key 50 gives the number of heights that follow. The heights a block
// names are bounded by what it holds: one height per group read.
void TkvMTextColumnData::ReadNumber(int32_t ACode, double AValue, TkvMTextColumns& AColumns) {
  if (ACode != 1070 && ACode != 1040) return;
  if (FInBorders) {
    // Kept as read: what the values mean is no matter here.
    if (ACode == 1070)
      AColumns.Borders.push_back({1070, int64_t(AValue), 0});
    else
      AColumns.Borders.push_back({1040, 0, AValue});
    return;
  }
  if (!FInColumnData && !FInLinkedColumns) return;
  if (FHeightsLeft > 0 && ACode == 1040) {
    --FHeightsLeft;
    AColumns.Heights.push_back(AValue);
    return;
  }
  // With no key waiting, an integer becomes the key and a real is ignored; the next group is then
  // its value. So 1070 76, 1070 3 sets Count to 3.
  if (FKey == 0) {
    if (ACode == 1070) FKey = int32_t(AValue);
    return;
  }
  const int32_t Key = FKey;
  FKey = 0;
  // Out-of-range reals must not reach the integer casts.
  const int32_t I = std::isfinite(AValue) ? int32_t(std::clamp(AValue, -1e9, 1e9)) : 0;
  if (FInLinkedColumns) {
    if (Key == 47) AColumns.LinkedCount = std::max(I, 0);
    return;
  }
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
    // A value of 2 makes the next two reals go to Heights without keys; a negative value expects
    // none.
    FHeightsLeft = std::max(I, 0);
    break;
  case 46:
    AColumns.DefinedHeight = AValue;
    break;
  default:
    break;
  }
}

void TkvMTextColumnData::ReadBlock(const TkvCADExtendedData& AData, TkvMTextColumns& AColumns) {
  for (int32_t I = 0; I < AData.GetDataCount(); ++I)
    switch (AData.GetDataCode(I)) {
    case 1000:
      ReadMark(AData.GetDataString(I), AColumns);
      break;
    case 1005:
      ReadHandle(uint64_t(AData.GetDataInt64(I)), AColumns);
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

void TkvMTextColumnLinks::Add(uint64_t AHandle, const TkvMTextColumns& AFirst) {
  if (!AFirst.Active()) return;
  for (const uint64_t H : AFirst.Linked)
    if (H != AHandle) FLinks.push_back({H, AFirst.Type, AFirst.Width, AFirst.Gutter});
}

void TkvMTextColumnLinks::Resolve(const std::function<TkvDXFMText*(uint64_t)>& AFind) {
  for (const TLink& L : FLinks) {
    TkvDXFMText* M = AFind(L.Handle);
    if (!M) continue;
    // A text with columns of its own keeps them; the parts it was read with stay.
    const TkvMTextColumns* Own = M->GetColumns();
    // A text counts as having its own columns when its type is set or its info part was read; one
    // with only borders, say, still takes the link.
    if (Own && (Own->Type != 0 || (Own->Parts & mcpInfo))) continue;
    TkvMTextColumns C = Own ? *Own : TkvMTextColumns();
    C.Type = L.Type;
    // The linked text holds one column of the whole, so it is wrapped as a single column.
    C.Count = 1;
    C.Width = L.Width;
    C.Gutter = L.Gutter;
    M->SetColumns(C);
  }
  FLinks.clear();
}
