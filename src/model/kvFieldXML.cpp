/*
 * Writes a field value as an XML attribute and parses one back, choosing the call by the field's
 * kind. PutXMLField takes the kind's alternative out of the variant, so the value must already
 * hold it. ReadXMLField stores its result through callbacks handed to TkvXMLValue and passes on
 * the answer it gets. Flags select the form of booleans and line weights, so both directions need
 * the same flags.
 */
#include "model/kvFieldXML.h"

#include <limits>

#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvFileVersions.h"
#include "foundation/kvLineWeights.h"

void PutXMLField(TkvXMLWriter& W, uint16_t AId, TkvFieldKind AKind, TkvFieldFlags AFlags,
                 const TkvFieldValue& AValue) {
  const TkvXMLId Id = TkvXMLId(AId);
  switch (AKind) {
  case fkBool:
    if (AFlags.Contains(ffXMLInt))
      W.Int(Id, std::get<bool>(AValue) ? 1 : 0);
    else
      W.Bool(Id, std::get<bool>(AValue));
    break;
  case fkInt:
  case fkArrow:
    W.Int(Id, std::get<int32_t>(AValue));
    break;
  case fkDouble:
    W.Double(Id, std::get<double>(AValue));
    break;
  case fkText:
    W.Str(Id, std::get<std::string>(AValue));
    break;
  case fkPoint:
    W.Point(Id, std::get<TFPoint>(AValue));
    break;
  case fkColor:
    W.Color(Id, std::get<TkvColorCAD>(AValue));
    break;
  case fkLineWeight:
    // 0.25 mm goes out as the real 0.25 with ffXMLMillimetres and as the integer 25 without it.
    if (AFlags.Contains(ffXMLMillimetres))
      W.Double(Id, std::get<double>(AValue));
    else
      W.Int(Id, MMToLineWeight(std::get<double>(AValue)));
    break;
  case fkHandle:
    W.Handle(Id, std::get<uint64_t>(AValue));
    break;
  case fkVersion:
    W.Str(Id, DWGVersionToStr(TkvDWGVersion(std::get<int32_t>(AValue))));
    break;
  case fkCodePage:
    W.Str(Id, GetDWGCodePageName(std::get<int32_t>(AValue)));
    break;
  }
}

int32_t ReadXMLField(const TkvXMLValue& V, TkvFieldKind AKind, TkvFieldFlags AFlags, int32_t AMin,
                     int32_t AMax, TkvFieldValue& AValue) {
  // The type of the argument decides which alternative AValue ends up holding.
  auto Take = [&](auto X) { AValue = X; };
  switch (AKind) {
  case fkBool:
    if (AFlags.Contains(ffXMLInt)) return V.Int(AMin, AMax, [&](int64_t X) { AValue = X != 0; });
    return V.Bool(Take);
  case fkInt:
  case fkArrow:
    // The cast selects the int32_t alternative; it loses nothing within AMin and AMax, which are
    // int32_t themselves.
    return V.Int(AMin, AMax, [&](int64_t X) { AValue = int32_t(X); });
  case fkDouble:
    // numeric_limits<double>::min() is the smallest positive normal number, not the most negative
    // one, so 0 lies outside the range.
    if (AFlags.Contains(ffXMLPositive))
      return V.DoubleIn(std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                        Take);
    return V.Double(Take);
  case fkText:
    return V.Str([&](const std::string& S) { AValue = S; });
  case fkPoint:
    return V.Point([&](const TFPoint& P) { AValue = P; });
  case fkColor:
    return V.Color([&](const TkvColorCAD& C) { AValue = C; });
  case fkLineWeight: {
    if (AFlags.Contains(ffXMLMillimetres)) return V.Double(Take);
    int64_t W = 0;
    double MM = 0;
    // The range is checked in 64 bits before narrowing: 4294967321 would otherwise wrap to 25 and
    // pass as a valid weight.
    if (!XMLTextToInt(V.Text(), W) || W < std::numeric_limits<int32_t>::min() ||
        W > std::numeric_limits<int32_t>::max() || !LineWeightToMM(int32_t(W), MM))
      return V.Refuse(cXMLErrLineWeight);
    AValue = MM;
    return 0;
  }
  // Handles, versions and code pages can be written but are refused here; the header table marks
  // its rows of these kinds ffDocument.
  default:
    return V.Refuse(cXMLErrValue);
  }
}
