#pragma once
// Fields described once: a table of the fields of a record, each with its name, the DXF group
// code of its value, the kind of value, the versions whose files hold it, its attribute in the XML
// form and its getter and setter. Readers find a row by name, group code or XML id and set the
// value; writers walk the rows and get it. The kind also says how a DXF group carries the value
// (FieldFromDXF and its inverse FieldToDXF); what one field does beyond that stays code of the
// reader or writer that needs it.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvRecords.h"
#include "foundation/kvSet.h"

// The kind of a field's value: the alternative of TkvFieldValue it takes, and how DXF keeps it.
enum TkvFieldKind : uint8_t {
  fkBool,       // bool; an integer group, any value but 0 is true (see ffOnlyOne)
  fkInt,        // int32_t; an integer group
  fkDouble,     // double; a real group
  fkText,       // std::string; a text group
  fkPoint,      // TFPoint; the groups Code, Code + 10, Code + 20
  fkColor,      // TkvColorCAD; its colour index in an integer group
  fkLineWeight, // double, millimetres; hundredths of a millimetre in an integer group
  fkArrow,      // int32_t, an arrow type; the arrow block's name in a text group
  fkHandle,     // uint64_t; a handle group
  fkVersion,    // int32_t, a TkvDWGVersion; its "AC10nn" text
  fkCodePage,   // int32_t, a code page; its DWG name ("ANSI_1252")
};

enum TkvFieldFlag : uint8_t {
  ffOnlyOne,        // a flag read from an integer is set by 1 only
  ffTrim,           // a text is read trimmed
  ffZeroIsOne,      // a real read as 0 becomes 1
  ffAbsOverride,    // an override in an entity's extended data takes the absolute value
  ffDocument,       // the document's own: the XML form writes it and reads nothing back
  ffXMLName,        // the XML form names a table entry that must exist
  ffXMLInt,         // the XML form writes a flag as 0 or 1
  ffXMLMillimetres, // the XML form keeps a line weight in millimetres (else hundredths)
  ffXMLPositive,    // the XML form refuses a real that is not positive
};
using TkvFieldFlags = TkvSet<TkvFieldFlag>;

// std::monostate: no value (a field the record does not hold).
using TkvFieldValue = std::variant<std::monostate, bool, int32_t, double, std::string, TFPoint,
                                   TkvColorCAD, uint64_t>;
// How a DXF group carries a value: integer, real, text, point (three groups) or handle.
using TkvDXFValue = std::variant<int32_t, double, std::string, TFPoint, uint64_t>;

// The value of a DXF group (or point) as a field of the kind takes it, and back. Handles,
// versions and code pages by their texts; arrows by their block names, an empty name for type 0
// (and 255, "none set"). No value (std::monostate) for an unknown version text, an empty
// code-page name or a group that does not carry the kind.
TkvFieldValue FieldFromDXF(TkvFieldKind AKind, TkvFieldFlags AFlags, const TkvDXFValue& AValue);
TkvDXFValue FieldToDXF(TkvFieldKind AKind, const TkvFieldValue& AValue);
// The alternative of TkvDXFValue a kind travels in: 0 integer, 1 real, 2 text, 3 point, 4 handle.
size_t DXFValueIndex(TkvFieldKind AKind);

// One field of a TRecord.
template <class TRecord> struct TkvField {
  using Record = TRecord;
  std::string_view Name;
  int16_t Code = 0; // the DXF group of its value; 0: none
  TkvFieldKind Kind = fkInt;
  TkvFieldFlags Flags;
  TkvDWGVersion Since = acR09; // written in files of this version and later
  uint16_t XMLId = 0;          // its attribute in the XML form; 0: none
  // nullptr for a field the record does not hold (the document's own).
  TkvFieldValue (*Get)(const TRecord&) = nullptr;
  void (*Set)(TRecord&, const TkvFieldValue&) = nullptr;
  // The integers the XML form takes.
  int32_t XMLMin = std::numeric_limits<int32_t>::min();
  int32_t XMLMax = std::numeric_limits<int32_t>::max();
};

// The rows of one record's fields, looked up by name (as given), DXF group code and XML id.
// TRow is a TkvField or a row type derived from one.
template <class TRow> class TkvFieldTable {
public:
  using Record = typename TRow::Record;
  // ADefaults: the record whose values are the fields' defaults.
  TkvFieldTable(const Record& ADefaults, std::vector<TRow> ARows)
      : FDefaults(&ADefaults), FRows(std::move(ARows)) {
    for (size_t I = 0; I < FRows.size(); ++I) {
      FByName.emplace(FRows[I].Name, I);
      if (FRows[I].Code != 0) FByCode.emplace(FRows[I].Code, I);
      if (FRows[I].XMLId != 0) FByXML.emplace(FRows[I].XMLId, I);
    }
  }
  TkvFieldTable(const TkvFieldTable&) = delete;
  TkvFieldTable& operator=(const TkvFieldTable&) = delete;

  std::span<const TRow> Rows() const { return FRows; }
  size_t Count() const { return FRows.size(); }
  const TRow& operator[](size_t I) const { return FRows[I]; }
  // -1 when there is none.
  int32_t IndexOf(std::string_view AName) const { return Found(FByName, AName); }
  const TRow* FindCode(int32_t ACode) const { return Row(Found(FByCode, int16_t(ACode))); }
  const TRow* FindXML(uint32_t AId) const { return Row(Found(FByXML, uint16_t(AId))); }
  const TRow* Find(std::string_view AName) const { return Row(IndexOf(AName)); }
  // The value of the row in the default record; none for a field the record does not hold.
  TkvFieldValue Default(const TRow& ARow) const {
    return ARow.Get ? ARow.Get(*FDefaults) : TkvFieldValue();
  }

private:
  template <class M, class K> static int32_t Found(const M& AMap, const K& AKey) {
    auto It = AMap.find(AKey);
    return It == AMap.end() ? -1 : int32_t(It->second);
  }
  const TRow* Row(int32_t I) const { return I < 0 ? nullptr : &FRows[size_t(I)]; }

  const Record* FDefaults;
  std::vector<TRow> FRows;
  std::unordered_map<std::string_view, size_t> FByName;
  std::unordered_map<int16_t, size_t> FByCode;
  std::unordered_map<uint16_t, size_t> FByXML;
};

// ---- getters and setters of members ----

// A member's value as a field value: integers, characters and enumerations travel as int32_t
// (characters unsigned), the other types as themselves.
template <class T> TkvFieldValue ToFieldValue(const T& AValue) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, TFPoint> || std::is_same_v<T, TkvColorCAD> ||
                std::is_same_v<T, uint64_t>)
    return AValue;
  else if constexpr (std::is_same_v<T, char>)
    return int32_t(uint8_t(AValue));
  else
    return int32_t(AValue);
}
template <class T> T FromFieldValue(const TkvFieldValue& AValue) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, TFPoint> || std::is_same_v<T, TkvColorCAD> ||
                std::is_same_v<T, uint64_t>)
    return std::get<T>(AValue);
  else
    return T(std::get<int32_t>(AValue));
}

// The member reached from a record through a path of member pointers.
template <auto AFirst, auto... ARest> struct TkvMemberPath {
  template <class R> static auto& Of(R& ARecord) {
    auto& M = ARecord.*AFirst;
    if constexpr (sizeof...(ARest) == 0)
      return M;
    else
      return TkvMemberPath<ARest...>::Of(M);
  }
};
template <class R, auto... APath> TkvFieldValue GetMember(const R& ARecord) {
  return ToFieldValue(TkvMemberPath<APath...>::Of(ARecord));
}
template <class R, auto... APath> void SetMember(R& ARecord, const TkvFieldValue& AValue) {
  auto& M = TkvMemberPath<APath...>::Of(ARecord);
  M = FromFieldValue<std::remove_cvref_t<decltype(M)>>(AValue);
}
// The getter and setter of a TkvField for the member path: KV_FIELD_MEMBER(TkvHeadVarStruct,
// &TkvHeadVarStruct::DimProps, &TkvDimStyle::Alt).
#define KV_FIELD_MEMBER(R, ...) &GetMember<R, __VA_ARGS__>, &SetMember<R, __VA_ARGS__>
