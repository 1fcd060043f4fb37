#pragma once
// Records of the R13 to R2004 object pass built bit by bit for tests: the records laid out one
// after the other with their map, a reader of them, and the common data of objects and entities.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DWGBitWriter.h"
#include "DWGTestSupport.h"
#include "model/DXFConv.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace kvtest {

using TDWGBody = std::function<void(TDWGBitWriter&)>;

struct TDWGRecord {
  uint64_t Handle;
  int Type;
  TDWGBody Body; // everything after the record's own handle: extended data, data, handles
};

// The records as a source (each: MS size, the bits, a CRC) with the map of their locations.
struct TDWGBuiltRecords {
  std::vector<uint8_t> Bytes;
  std::vector<std::pair<uint64_t, int64_t>> Map;
};

inline TDWGBuiltRecords BuildDWGRecords(TkvDWGVersion AVersion,
                                        const std::vector<TDWGRecord>& ARecords) {
  TDWGBuiltRecords B;
  B.Bytes.assign(64, 0); // nothing is at location 0
  for (const TDWGRecord& R : ARecords) {
    TDWGBitWriter W;
    W.BS(uint16_t(R.Type));
    if (AVersion == acR2000 || AVersion == acR2004) W.SizeField();
    W.H(0, R.Handle);
    R.Body(W);
    W.PatchSizes();
    const std::vector<uint8_t>& Data = W.Bytes();
    B.Map.push_back({R.Handle, int64_t(B.Bytes.size())});
    B.Bytes.push_back(uint8_t(Data.size()));
    B.Bytes.push_back(uint8_t(Data.size() >> 8));
    B.Bytes.insert(B.Bytes.end(), Data.begin(), Data.end());
    B.Bytes.push_back(0);
    B.Bytes.push_back(0);
  }
  return B;
}

// The object common data of AVersion (no reactors, an extension dictionary from R2004 when
// AXDict).
inline void DWGObjectCommon(TDWGBitWriter& W, TkvDWGVersion V, int AReactors = 0,
                            bool AXDict = false) {
  if (V <= acR14) W.RL(0);
  W.BL(uint32_t(AReactors));
  if (V >= acR2004) W.B(AXDict ? 0 : 1);
}

// The fields of an entity record that tests vary.
struct TDWGEntity {
  uint8_t Mode = 0;
  uint64_t Owner = 0;
  uint64_t Next = 0; // before R2004: the next entity of the chain (0: no links)
  uint16_t ColorWord = 7;
  uint32_t TrueColor = 0;
  uint64_t Book = 0;
  uint8_t LTypeFlags = 0;
  uint64_t LType = 0;
  uint64_t Layer = 0;
  uint8_t LineWeight = 29;
  TDWGBody EED = nullptr; // the extended data, ending with its size 0 (none when empty)
};

// An entity record: its extended data, the common data, AData (the entity's own fields), the
// common handles, then AHandles (the entity's own handles). The size fields say where the
// handles start.
inline TDWGBody DWGEntityBody(TkvDWGVersion V, const TDWGEntity& E, TDWGBody AData,
                              TDWGBody AHandles = nullptr) {
  return [=](TDWGBitWriter& W) {
    if (E.EED)
      E.EED(W);
    else
      W.BS(0); // no extended data
    W.B(0);    // no graphics
    if (V <= acR14) W.SizeField();
    W.BB(E.Mode);
    W.BL(0); // reactors
    if (V <= acR14) W.B(E.LType == 0);
    W.B(E.Next == 0); // no links
    W.BS(E.ColorWord);
    if (V >= acR2004 && (E.ColorWord & 0x8000) && !(E.ColorWord & 0x4000)) W.BL(E.TrueColor);
    W.BD(1.0); // line-type scale
    if (V >= acR2000) W.BB(E.LTypeFlags);
    if (V >= acR2000) W.BB(0); // plot style by layer
    W.BS(0);                   // visible
    if (V >= acR2000) W.RC(E.LineWeight);
    if (AData) AData(W);
    W.MarkHandles();
    if (E.Mode == 0) W.H(4, E.Owner);
    if (V < acR2004) W.H(3, 0); // the extension dictionary
    if (V <= acR14) {
      W.H(5, E.Layer);
      if (E.LType) W.H(5, E.LType);
    }
    if (E.Next) {
      W.H(4, 0);
      W.H(4, E.Next);
    }
    if (E.ColorWord & 0x4000) W.H(5, E.Book);
    if (V >= acR2000) {
      W.H(5, E.Layer);
      if (E.LTypeFlags == 3) W.H(5, E.LType);
    }
    if (AHandles) AHandles(W);
  };
}

// A reader of records built here, its map made from them; the rows are the type table's.
class TDWGRecordsReader : public TdwgReader {
public:
  TDWGRecordsReader(TkvDXFConverter* AConv, TStream& AStream, TkvDWGVersion AVersion,
                    const std::vector<std::pair<uint64_t, int64_t>>& AMap)
      : TdwgReader(AConv, AStream) {
    SetVersion(AVersion);
    AConv->SetSourceStream(AStream);
    FStringReader = std::make_unique<TdwgAnsiStringReader>(nullptr, 1252);
    for (const auto& [Handle, Location] : AMap)
      FObjMap.AddDwgElement(Handle, Location);
    FObjMap.Sort();
  }
  void AddClass(int32_t ANumber, int32_t AType, const std::string& AName = "") {
    FClasses.resize(std::max<size_t>(FClasses.size(), size_t(ANumber - 500 + 1)), 0);
    FClasses[size_t(ANumber - 500)] = AType;
    if (!AName.empty()) FAcDbClasses[AName] = ANumber;
  }
};

// A picture, its stream of records and a reader of class TReader over them.
template <class TReader = TDWGRecordsReader> struct TDWGRecords {
  std::unique_ptr<TkvDWGImage> Picture = NewCADImage<TkvDWGImage>();
  TMemoryStream Stream;
  std::unique_ptr<TReader> R;
  TDWGRecords(TkvDWGVersion V, const std::vector<TDWGRecord>& ARecords) {
    TDWGBuiltRecords B = BuildDWGRecords(V, ARecords);
    Stream.Data() = B.Bytes;
    R = std::make_unique<TReader>(Picture->GetConverter(), Stream, V, B.Map);
  }
  TkvDXFConverter* Conv() const { return Picture->GetConverter(); }
  TkvDXFEntity* Obj(uint64_t AHandle) const {
    return R->MapObject(R->ObjectMap().IndexOfHandle(AHandle));
  }
  // The object pass of the driver, the failure it keeps raised as the load would.
  std::string Read() {
    R->ReadObjects();
    try {
      R->RaiseObjectError();
    } catch (const std::exception& E) {
      return E.what();
    }
    return "";
  }
};

} // namespace kvtest
