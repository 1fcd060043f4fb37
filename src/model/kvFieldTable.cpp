/*
 * Converts field values between the variant a record uses and the variant a DXF group carries,
 * with one switch on the field kind for each direction. DXFValueIndex names the alternative a kind
 * travels in, and FieldFromDXF compares it with the group before any std::get, so a group of the
 * wrong type gives no value instead of an exception. FieldToDXF makes no such check: its caller
 * must pass a value of the kind's own alternative.
 */
#include "model/kvFieldTable.h"

#include "foundation/kvArrowNames.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvCodePages.h"
#include "foundation/kvColors.h"
#include "foundation/kvConsts.h"
#include "foundation/kvFileVersions.h"
#include "foundation/kvLineWeights.h"
#include "platform/Text.h"

size_t DXFValueIndex(TkvFieldKind AKind) {
  switch (AKind) {
  case fkDouble:
    return 1;
  case fkText:
  case fkArrow:
  case fkVersion:
  case fkCodePage:
    return 2;
  case fkPoint:
    return 3;
  case fkHandle:
    return 4;
  // fkBool, fkInt, fkColor and fkLineWeight all share the integer alternative.
  default:
    return 0;
  }
}

TkvFieldValue FieldFromDXF(TkvFieldKind AKind, TkvFieldFlags AFlags, const TkvDXFValue& AValue) {
  if (AValue.index() != DXFValueIndex(AKind)) return {};
  switch (AKind) {
  case fkBool: {
    const int32_t V = std::get<int32_t>(AValue);
    // A group value of 2 is false with ffOnlyOne and true without it.
    return AFlags.Contains(ffOnlyOne) ? V == 1 : V != 0;
  }
  case fkInt:
    return std::get<int32_t>(AValue);
  case fkDouble: {
    const double V = std::get<double>(AValue);
    return AFlags.Contains(ffZeroIsOne) && V == 0 ? 1.0 : V;
  }
  case fkText: {
    const std::string& V = std::get<std::string>(AValue);
    return AFlags.Contains(ffTrim) ? std::string(TrimView(V)) : V;
  }
  case fkPoint:
    return std::get<TFPoint>(AValue);
  case fkColor:
    return IndexToColorCAD(std::get<int32_t>(AValue));
  case fkLineWeight:
    return HundredthsToMillimetres(std::get<int32_t>(AValue));
  case fkArrow:
    return int32_t(GetArrowTypeByName(std::get<std::string>(AValue), 0));
  case fkHandle:
    return std::get<uint64_t>(AValue);
  case fkVersion: {
    TkvDWGVersion V = acR09;
    // Any result but 0 drops the field, so the acR09 that V starts with is not taken for a version
    // that was read.
    if (DWGVersionByACADVER(std::get<std::string>(AValue), V) != 0) return {};
    return int32_t(V);
  }
  case fkCodePage: {
    const std::string& V = std::get<std::string>(AValue);
    if (V.empty()) return {};
    return DWGCodePageToCodePage(V);
  }
  }
  return {};
}

TkvDXFValue FieldToDXF(TkvFieldKind AKind, const TkvFieldValue& AValue) {
  switch (AKind) {
  case fkBool:
    return int32_t(std::get<bool>(AValue) ? 1 : 0);
  case fkInt:
    return std::get<int32_t>(AValue);
  case fkDouble:
    return std::get<double>(AValue);
  case fkText:
    return std::get<std::string>(AValue);
  case fkPoint:
    return std::get<TFPoint>(AValue);
  case fkColor:
    return ColorCADToIndex(std::get<TkvColorCAD>(AValue));
  case fkLineWeight:
    return MMToLineWeight(std::get<double>(AValue));
  case fkArrow: {
    const int32_t T = std::get<int32_t>(AValue);
    // Types 0 and 255 share one empty name, so the text alone cannot tell them apart when it is
    // read again.
    return T == 0 || T == 255 ? std::string() : GetArrowBlockName(T);
  }
  case fkHandle:
    return std::get<uint64_t>(AValue);
  case fkVersion:
    return DWGVersionToStr(TkvDWGVersion(std::get<int32_t>(AValue)));
  case fkCodePage:
    return GetDWGCodePageName(std::get<int32_t>(AValue));
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return int32_t(0);
}
