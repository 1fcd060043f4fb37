#pragma once
// Typed, coded values attached to a drawing object: extended entity data, extension-record values,
// attribute values kept by readers and extra data handed to writers.
#include "foundation/kvRecords.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

enum TkvExtDataType : uint8_t {
  edtUndefined,
  edtByte,
  edtInt16,
  edtInt,
  edtInt64,
  edtSingle,
  edtDouble,
  edtString,
  edtF2DPoint,
  edtF3DPoint,
  edtBinary,
  edtObject
};

// A view of one item: EData points at the item's value inside the container (nullptr for an
// empty string, an empty binary block or an undefined item). Strings are held as UTF-16 and
// binary blocks as the count byte followed by the bytes.
struct TkvExtData {
  TkvExtDataType EType = edtUndefined;
  int16_t ECode = 0;
  int16_t EGroupCode = 0;
  const void* EData = nullptr;
};
using PkvExtData = TkvExtData*;

class TkvCADExtendedData {
public:
  static constexpr int32_t cMaxStringLength = 250; // UTF-16 code units

  TkvCADExtendedData() = default;
  virtual ~TkvCADExtendedData() = default;
  TkvCADExtendedData(const TkvCADExtendedData&) = delete;
  TkvCADExtendedData& operator=(const TkvCADExtendedData&) = delete;

  int32_t GetDataCount() const { return static_cast<int32_t>(FData.size()); }
  // When set, every AIndex below is a code (the first item with it), else a position.
  virtual bool GetUseCode() const { return FFlags & 1; }
  virtual void SetUseCode(bool AValue);
  bool GetSorted() const { return FFlags & 2; }
  // Setting it re-sorts the items by code (stable).
  virtual void SetSorted(bool AValue);

  // Each answers the position of the new item: in code order when sorted, else at the end.
  int32_t AddByte(int16_t ACode, uint8_t AData, int32_t AGroupCode);
  int32_t AddInt16(int16_t ACode, int16_t AData, int32_t AGroupCode);
  int32_t AddInt(int16_t ACode, int32_t AData, int32_t AGroupCode);
  int32_t AddInt64(int16_t ACode, int64_t AData, int32_t AGroupCode);
  int32_t AddSingle(int16_t ACode, float AData, int32_t AGroupCode);
  int32_t AddDouble(int16_t ACode, double AData, int32_t AGroupCode);
  int32_t AddPoint(int16_t ACode, const TFPoint& AData, int32_t AGroupCode);
  int32_t AddPoint2D(int16_t ACode, const TF2DPoint& AData, int32_t AGroupCode);
  int32_t AddObject(int16_t ACode, void* AData, int32_t AGroupCode);
  // Keeps the first 250 characters (UTF-16 code units; a surrogate pair is never split).
  int32_t AddString(int16_t ACode, std::string_view AData, int32_t AGroupCode);
  // ACount bytes from AData, or zeros when AData is nullptr.
  int32_t AddBinary(int16_t ACode, uint8_t ACount, const uint8_t* AData, int32_t AGroupCode);
  // A count item (edtInt, group code 1071) and one point item per point (group code 1010);
  // answers the count item's position, -1 for an empty list (nothing added).
  int32_t AddListPoints(int16_t ACodeCount, int16_t ACodePoint, std::span<const TFPoint> AList);
  int32_t AddListPoints2D(int16_t ACodeCount, int16_t ACodePoint, std::span<const TF2DPoint> AList);

  // Getters answer the default (0, the zero point, nullptr, "") when the item is absent or of
  // another kind.
  uint8_t GetDataByte(int32_t AIndex) const;
  int16_t GetDataInt16(int32_t AIndex) const;
  int32_t GetDataInt(int32_t AIndex) const;
  int64_t GetDataInt64(int32_t AIndex) const;
  float GetDataSingle(int32_t AIndex) const;
  double GetDataDouble(int32_t AIndex) const;
  TFPoint GetDataPoint(int32_t AIndex) const;
  TF2DPoint GetDataPoint2D(int32_t AIndex) const;
  void* GetDataObject(int32_t AIndex) const;
  std::string GetDataString(int32_t AIndex) const;
  // The block, count byte first; nullptr when absent or empty. Valid until the item changes.
  const uint8_t* GetDataBinary(int32_t AIndex) const;
  TkvExtDataType GetDataType(int32_t AIndex) const;
  int32_t GetGroupCode(int32_t AIndex) const;
  // Always by position; -1 without items or for a position out of range.
  int32_t GetDataCode(int32_t AIndex) const;
  TkvExtData GetData(int32_t AIndex) const;

  // Setters overwrite the value when the item exists and is of that kind; they do nothing else.
  void SetDataByte(int32_t AIndex, uint8_t AValue);
  void SetDataInt16(int32_t AIndex, int16_t AValue);
  void SetDataInt(int32_t AIndex, int32_t AValue);
  void SetDataInt64(int32_t AIndex, int64_t AValue);
  void SetDataSingle(int32_t AIndex, float AValue);
  void SetDataDouble(int32_t AIndex, double AValue);
  void SetDataPoint(int32_t AIndex, const TFPoint& AValue);
  void SetDataPoint2D(int32_t AIndex, const TF2DPoint& AValue);
  void SetDataObject(int32_t AIndex, void* AValue);
  void SetDataString(int32_t AIndex, std::string_view AValue);
  // AValue is a count-prefixed block (count N, then N bytes).
  void SetDataBinary(int32_t AIndex, const uint8_t* AValue);
  void SetDataCode(int32_t AIndex, int16_t AValue);
  void SetGroupCode(int32_t AIndex, int32_t AValue);
  // By position: gives the item an empty value of the new kind.
  void ChangeType(int32_t AIndex, TkvExtDataType ANewType);

  // The first item with the code (by halves when sorted), -1 when none.
  int32_t IndexOfCode(int32_t ACode) const;
  bool HasCode(int16_t ACode, int32_t* AIndex = nullptr) const;
  void Delete(int32_t AIndex);
  void ClearData();
  // Copies flags and items (binary items get group code 1004; object items share the reference).
  virtual void AssignData(const TkvCADExtendedData& Source);

  // The kind of value a group code carries in extended data (not GroupCodeKinds).
  static TkvExtDataType GetTypeByCode(int32_t ACode);

private:
  using TValue = std::variant<std::monostate, uint8_t, int16_t, int32_t, int64_t, float, double,
                              std::u16string, TF2DPoint, TFPoint, std::vector<uint8_t>, void*>;
  struct TItem {
    int16_t ECode;
    int16_t EGroupCode;
    TValue Value;
  };
  int32_t AddItem(int16_t ACode, int32_t AGroupCode, TValue AValue);
  TItem* Resolve(int32_t AIndex);
  const TItem* Resolve(int32_t AIndex) const;
  template <class T> T Get(int32_t AIndex) const;
  template <class T> void Set(int32_t AIndex, T AValue);

  std::vector<TItem> FData;
  uint8_t FFlags = 0;
};
