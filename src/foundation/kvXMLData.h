#pragma once
// The typed value held by every XML node (its value and, for elements, its text), and the
// number and entity text helpers that the XML, SVG and CGM code share.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/kvConstsEnums.h"
#include "foundation/kvConstsRecords.h"
#include "foundation/kvRecords.h"
#include "platform/Types.h"

enum TkvUnitsOfMeasurements : uint8_t {
  umUndefined,
  umPR,
  umPX,
  umMM,
  umCM,
  umM,
  umIN,
  umPT,
  umPC,
  umEM
};

// One value that arrives as text and takes the kind of its first typed read, or that a writer
// fills with a typed value which becomes text only when written. Kind changes other than to and
// from text (and between single and double) raise EConvertError "Incorrect type value!".
class TkvData {
public:
  TkvData() = default;
  TkvData(const TkvData& Other) { Assign(Other); }
  TkvData& operator=(const TkvData& Other) {
    if (this != &Other) Assign(Other);
    return *this;
  }
  ~TkvData() {
    // Most values are short texts, held in place.
    if (FType != dtString || FStore[cTextSize] == cTextInBlock) FreeBlock();
  }

  void Assign(const TkvData& AData);
  // The two values' text forms compared exactly or case-insensitively.
  int Compare(const TkvData& AData, bool ACaseSensitivity) const;
  bool IsEqual(const TkvData& AData, bool ACaseSensitivity) const {
    return Compare(AData, ACaseSensitivity) == 0;
  }
  TkvDataType GetDataType() const { return FType; }
  // The unit suffix of a text value; umUndefined for every other kind.
  TkvUnitsOfMeasurements GetMeasurements() const;

  bool GetValueAsBool();
  void SetValueAsBool(bool AValue);
  uint8_t GetValueAsByte();
  void SetValueAsByte(uint8_t AValue);
  uint16_t GetValueAsWord();
  void SetValueAsWord(uint16_t AValue);
  int32_t GetValueAsInt();
  void SetValueAsInt(int32_t AValue);
  int64_t GetValueAsInt64();
  void SetValueAsInt64(int64_t AValue);
  TColor GetValueAsColor();
  void SetValueAsColor(TColor AValue);
  TkvColorCAD GetValueAsColorCAD();
  void SetValueAsColorCAD(const TkvColorCAD& AValue);
  uint64_t GetValueAsHandle();
  void SetValueAsHandle(uint64_t AValue);
  float GetValueAsSingle();
  void SetValueAsSingle(float AValue);
  double GetValueAsDouble();
  void SetValueAsDouble(double AValue);
  // Pointers never appear in text: their text form is a stable id (see GetPointerRefId).
  void* GetValueAsPointer();
  void SetValueAsPointer(void* AValue);
  std::string GetValueAsStr() const;
  void SetValueAsStr(std::string_view AValue);
  // The text of a text value, without a copy (valid until the value changes); false for any other
  // kind, whose text GetValueAsStr makes.
  bool ViewText(std::string_view& AText) const {
    if (FType != dtString) return false;
    // Attribute values are mostly short: read in place without a call.
    AText = FStore[cTextSize] != cTextInBlock
                ? std::string_view(reinterpret_cast<const char*>(FStore), FStore[cTextSize])
                : Text();
    return true;
  }
  // The entity-aware text: the writer decodes the five predefined entities, the reader encodes.
  std::string GetValueAsText() const;
  void SetValueAsText(std::string_view AValue);
  TPoint GetValueAsPoint();
  void SetValueAsPoint(const TPoint& AValue);
  TRect GetValueAsRect();
  void SetValueAsRect(const TRect& AValue);
  TF2DPoint GetValueAsF2DPoint();
  void SetValueAsF2DPoint(const TF2DPoint& AValue);
  TFPoint GetValueAsFPoint();
  void SetValueAsFPoint(const TFPoint& AValue);
  TF2DRect GetValueAsF2DRect();
  void SetValueAsF2DRect(const TF2DRect& AValue);
  TFRect GetValueAsFRect();
  void SetValueAsFRect(const TFRect& AValue);
  TkvVersion GetValueAsVersion();
  void SetValueAsVersion(const TkvVersion& AValue);

  // Appends to a text value (undefined counts as empty text); the parser collects element text
  // runs through it without re-copying what is already there.
  void AppendStr(std::string_view AValue);

private:
  // A text of up to cInlineText bytes sits in the value itself, its size in the byte after it;
  // a longer one lives in a block of its own (cTextInBlock there). Kinds larger than eight bytes
  // are kept in a block too.
  static constexpr size_t cInlineText = 14;
  static constexpr size_t cTextSize = 14;
  static constexpr uint8_t cTextInBlock = 0xFF;

  void FreeBlock();
  void SetKind(TkvDataType AType);
  [[noreturn]] static void RaiseIncorrectType();
  // The text of a string value.
  std::string_view Text() const;
  void SetText(std::string_view AValue);
  template <class T> T Get() const {
    T V;
    std::memcpy(&V, FStore, sizeof(T));
    return V;
  }
  template <class T> void Put(const T& AValue) { std::memcpy(FStore, &AValue, sizeof(T)); }
  template <class T> T& Blk() const { return *static_cast<T*>(Get<void*>()); }

  alignas(8) unsigned char FStore[15] = {};
  TkvDataType FType = dtUndefined;
};

TkvUnitsOfMeasurements GetUnitsOfMeasurementsBySuffix(std::string_view AText);

// Walks one number from APos: leading spaces, one sign ('-' or '+'), digits, one '.', and an
// exponent ('e' or 'E', an optional sign, digits). True when it stops at a character that cannot
// continue the number (APos on it); false when it reaches the end.
bool ScanNumberEnd(std::string_view AValues, bool AIntegerOnly, size_t& APos);
// The number at the head of the text with '.' as decimal separator; 0 when there is none.
// "12px" gives 12, "1e+5" 100000, "+5" 5.
double StrToDoubleDot(std::string_view AText);
// ReadNumberAt's way for what its one pass does not take: leading blanks, an exponent, more
// digits than a double holds exactly.
bool ReadLongNumberAt(std::string_view AText, size_t& APos, double& AValue);
// The number ScanNumberEnd walks from APos, read as StrToDoubleDot reads it, APos moved past
// it; false, APos unchanged, when what it walks holds no digit. One pass for the usual short
// decimals of coordinate lists, inline in the loops that read them.
inline bool ReadNumberAt(std::string_view AText, size_t& APos, double& AValue) {
  static constexpr double cTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const size_t N = AText.size();
  size_t I = APos;
  const bool Negative = I < N && AText[I] == '-';
  if (I < N && (AText[I] == '-' || AText[I] == '+')) ++I;
  uint64_t Digits = 0;
  int32_t Count = 0, Fraction = 0;
  bool Dot = false;
  for (; I < N; ++I) {
    const char C = AText[I];
    if (C >= '0' && C <= '9') {
      Digits = Digits * 10 + uint64_t(C - '0');
      ++Count;
      Fraction += Dot ? 1 : 0;
    } else if (C == '.' && !Dot)
      Dot = true;
    else
      break;
  }
  if (Count > 15 || (I < N && (AText[I] == 'e' || AText[I] == 'E')) ||
      (APos < N && AText[APos] == ' '))
    return ReadLongNumberAt(AText, APos, AValue);
  if (Count == 0) return false;
  // Both exact doubles: one division rounds to what the full conversion gives.
  const double V = double(Digits) / cTens[Fraction];
  AValue = Negative ? -V : V;
  APos = I;
  return true;
}
// Up to three comma-separated numbers; missing coordinates are 0.
TFPoint StrToFPointDot(std::string_view AText);
// The shortest text that reads back as the same double, '.' as decimal separator.
std::string FloatToStrDot(double AValue);
// The shortest text that reads back as the same single ("0.1" for 0.1f).
std::string FloatToStrDot(float AValue);

// The five predefined XML entities, decoded case-insensitively in one pass ("&amp;lt;" gives
// "&lt;"), and encoded for output.
std::string DecodeXMLEntities(std::string_view AText);
std::string EncodeXMLEntities(std::string_view AText);
// The nine entities of SVG text (the five, deg, copy, reg, nbsp as a plain space): with AFlag
// set the entity texts become their characters (one pass), otherwise the characters become
// entity texts.
void ReplaceXMLEntities(bool AFlag, std::string& S);

inline bool IsWhiteSpaceChar(char C) {
  return C == '\t' || C == '\n' || C == '\r' || C == ' ';
}
inline bool IsQuoteChar(char C) {
  return C == '"' || C == '\'';
}

// Stable integer ids for pointers, so that a pointer value or a node reference can travel through
// text without its address. Ids start at 1; an id is never reused. Releasing the id of an object
// that goes away makes later look-ups answer nil.
uint32_t GetPointerRefId(const void* APointer);
void* FindPointerByRefId(uint64_t AId);
void ReleasePointerRefId(const void* APointer);
