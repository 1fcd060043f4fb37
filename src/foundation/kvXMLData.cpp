#include "foundation/kvXMLData.h"

#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/kvColors.h"
#include "platform/Exception.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// Splits at Sep into at most MaxItems views (the rest of the text stays in the last one is not
// needed: extra items are ignored by every caller).
template <size_t N>
size_t SplitItems(std::string_view Text, char Sep, std::array<std::string_view, N>& Items) {
  size_t Count = 0;
  size_t Start = 0;
  while (Count < N) {
    size_t P = Text.find(Sep, Start);
    Items[Count++] = Text.substr(Start, P == std::string_view::npos ? P : P - Start);
    if (P == std::string_view::npos) break;
    Start = P + 1;
  }
  for (size_t i = Count; i < N; ++i)
    Items[i] = {};
  return Count;
}

int32_t IntDef0(std::string_view S) {
  return StrToIntDef(S, 0);
}

uint64_t ParseHexRef(std::string_view Text) {
  if (Text.size() < 2) return 0;
  std::string S;
  if (Text.front() == '#')
    S = "$" + std::string(Text.substr(1));
  else if (Text.front() != '$')
    S = "$" + std::string(Text);
  else
    S = std::string(Text);
  uint64_t V = 0;
  if (!TryStrToUInt64(S, V))
    throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
  return V;
}

struct TPointerIds {
  std::unordered_map<const void*, uint32_t> ByPointer;
  std::vector<const void*> ByIndex; // entry i holds the pointer of id i + 1 (nil once released)
};

TPointerIds& PointerIds() {
  static TPointerIds Ids;
  return Ids;
}

bool MatchNoCase(std::string_view Text, size_t Pos, std::string_view Word) {
  if (Text.size() - Pos < Word.size()) return false;
  for (size_t i = 0; i < Word.size(); ++i) {
    char C = Text[Pos + i];
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    if (C != Word[i]) return false;
  }
  return true;
}

} // namespace

// ---- TkvData -----------------------------------------------------------------------------------

void TkvData::RaiseIncorrectType() {
  throw EConvertError("Incorrect type value!");
}

void TkvData::FreeBlock() {
  switch (FType) {
  case dtString:
    delete &Blk<std::string>();
    break;
  case dtTF2DPoint:
    delete &Blk<TF2DPoint>();
    break;
  case dtTFPoint:
    delete &Blk<TFPoint>();
    break;
  case dtRect:
    delete &Blk<TRect>();
    break;
  case dtTF2DRect:
    delete &Blk<TF2DRect>();
    break;
  case dtTFRect:
    delete &Blk<TFRect>();
    break;
  case dtColorCAD:
    delete &Blk<TkvColorCAD>();
    break;
  default:
    break;
  }
  FV.AsInt64 = 0;
}

void TkvData::SetKind(TkvDataType AType) {
  if (AType == FType) return;
  bool Allowed =
      AType == dtString || FType == dtUndefined || FType == dtString ||
      ((AType == dtSingle || AType == dtDouble) && (FType == dtSingle || FType == dtDouble));
  if (!Allowed) RaiseIncorrectType();
  // Allocate first, so that a failed allocation leaves the held value as it was.
  void* NewBlock = nullptr;
  switch (AType) {
  case dtString:
    NewBlock = new std::string;
    break;
  case dtTF2DPoint:
    NewBlock = new TF2DPoint;
    break;
  case dtTFPoint:
    NewBlock = new TFPoint;
    break;
  case dtRect:
    NewBlock = new TRect;
    break;
  case dtTF2DRect:
    NewBlock = new TF2DRect;
    break;
  case dtTFRect:
    NewBlock = new TFRect;
    break;
  case dtColorCAD:
    NewBlock = new TkvColorCAD;
    break;
  default:
    break;
  }
  FreeBlock();
  FType = AType;
  if (NewBlock) FV.Block = NewBlock;
}

void TkvData::Assign(const TkvData& AData) {
  if (&AData == this) return;
  TkvData Copy;
  Copy.FType = AData.FType;
  switch (AData.FType) {
  case dtString:
    Copy.FV.Block = new std::string(AData.Str());
    break;
  case dtTF2DPoint:
    Copy.FV.Block = new TF2DPoint(AData.Blk<TF2DPoint>());
    break;
  case dtTFPoint:
    Copy.FV.Block = new TFPoint(AData.Blk<TFPoint>());
    break;
  case dtRect:
    Copy.FV.Block = new TRect(AData.Blk<TRect>());
    break;
  case dtTF2DRect:
    Copy.FV.Block = new TF2DRect(AData.Blk<TF2DRect>());
    break;
  case dtTFRect:
    Copy.FV.Block = new TFRect(AData.Blk<TFRect>());
    break;
  case dtColorCAD:
    Copy.FV.Block = new TkvColorCAD(AData.Blk<TkvColorCAD>());
    break;
  default:
    Copy.FV = AData.FV;
    break;
  }
  FreeBlock();
  FType = Copy.FType;
  FV = Copy.FV;
  Copy.FType = dtUndefined;
}

int TkvData::Compare(const TkvData& AData, bool ACaseSensitivity) const {
  std::string A = GetValueAsStr(), B = AData.GetValueAsStr();
  if (ACaseSensitivity) return A.compare(B) < 0 ? -1 : A == B ? 0 : 1;
  int R = Utf8CompareText(A, B);
  return R < 0 ? -1 : R > 0 ? 1 : 0;
}

TkvUnitsOfMeasurements TkvData::GetMeasurements() const {
  return FType == dtString ? GetUnitsOfMeasurementsBySuffix(Str()) : umUndefined;
}

bool TkvData::GetValueAsBool() {
  if (FType == dtBool) return FV.AsBool;
  if (FType != dtString) RaiseIncorrectType();
  std::string L = Utf8LowerCase(Str());
  bool V;
  if (L == "true")
    V = true;
  else if (L == "false")
    V = false;
  else
    RaiseIncorrectType();
  SetValueAsBool(V);
  return V;
}

void TkvData::SetValueAsBool(bool AValue) {
  SetKind(dtBool);
  FV.AsBool = AValue;
}

// Numeric readers keep a text that carries a unit, so that its unit can still be asked.
#define KV_READ_NUMBER(Kind, Field, Parse)                                                         \
  if (FType == Kind) return FV.Field;                                                              \
  if (FType != dtString) RaiseIncorrectType();                                                     \
  {                                                                                                \
    auto V = Parse;                                                                                \
    if (GetMeasurements() != umUndefined) return V;                                                \
    SetKind(Kind);                                                                                 \
    FV.Field = V;                                                                                  \
    return V;                                                                                      \
  }

uint8_t TkvData::GetValueAsByte(){
    KV_READ_NUMBER(dtByte, AsByte, uint8_t(IntDef0(Str())))} uint16_t TkvData::GetValueAsWord(){
    KV_READ_NUMBER(dtWord, AsWord, uint16_t(IntDef0(Str())))} int32_t TkvData::GetValueAsInt() {
  KV_READ_NUMBER(dtInteger, AsInteger, IntDef0(Str()))
}
double TkvData::GetValueAsDouble() {
  KV_READ_NUMBER(dtDouble, AsDouble, StrToDoubleDot(Str()))
}

float TkvData::GetValueAsSingle() {
  if (FType == dtDouble) return float(FV.AsDouble);
  KV_READ_NUMBER(dtSingle, AsSingle, float(StrToDoubleDot(Str())))
}
#undef KV_READ_NUMBER

// Readers that always store what they parsed.
#define KV_READ_STORE(Kind, Field, Parse)                                                          \
  if (FType == Kind) return FV.Field;                                                              \
  if (FType != dtString) RaiseIncorrectType();                                                     \
  {                                                                                                \
    auto V = Parse;                                                                                \
    SetKind(Kind);                                                                                 \
    FV.Field = V;                                                                                  \
    return V;                                                                                      \
  }

int64_t TkvData::GetValueAsInt64(){
    KV_READ_STORE(dtInt64, AsInt64, StrToInt64Def(Str(), 0))} TColor TkvData::GetValueAsColor(){
    KV_READ_STORE(dtColor, AsColor,
                  StrToColorValue(Str(), '#'))} uint64_t TkvData::GetValueAsHandle() {
  KV_READ_STORE(dtHandle, AsHandle, ParseHexRef(Str()))
}
void* TkvData::GetValueAsPointer(){
    KV_READ_STORE(dtPointer, AsPointer,
                  FindPointerByRefId(ParseHexRef(Str())))} TPoint TkvData::GetValueAsPoint(){
    KV_READ_STORE(dtPoint, AsPoint, ([this] {
                    std::array<std::string_view, 2> It;
                    SplitItems(Str(), ',', It);
                    return TPoint{IntDef0(It[0]), IntDef0(It[1])};
                  }()))} TkvVersion TkvData::GetValueAsVersion() {
  KV_READ_STORE(dtVersion, AsVersion, ([this] {
                  std::array<std::string_view, 2> It;
                  SplitItems(Str(), '.', It);
                  return TkvVersion{IntDef0(It[0]), IntDef0(It[1])};
                }()))
}
#undef KV_READ_STORE

// Readers of the kinds kept in a block.
#define KV_READ_BLOCK(Kind, Type, Parse)                                                           \
  if (FType == Kind) return Blk<Type>();                                                           \
  if (FType != dtString) RaiseIncorrectType();                                                     \
  {                                                                                                \
    Type V = Parse;                                                                                \
    SetKind(Kind);                                                                                 \
    Blk<Type>() = V;                                                                               \
    return V;                                                                                      \
  }

TRect TkvData::GetValueAsRect(){
    KV_READ_BLOCK(dtRect, TRect, ([this] {
                    std::array<std::string_view, 4> It;
                    SplitItems(Str(), ',', It);
                    return TRect{IntDef0(It[0]), IntDef0(It[1]), IntDef0(It[2]), IntDef0(It[3])};
                  }()))} TF2DPoint TkvData::GetValueAsF2DPoint(){
    KV_READ_BLOCK(dtTF2DPoint, TF2DPoint,
                  StrToFPointDot(Str()).Point2D())} TFPoint TkvData::GetValueAsFPoint(){
    KV_READ_BLOCK(dtTFPoint, TFPoint, StrToFPointDot(Str()))} TF2DRect TkvData::GetValueAsF2DRect(){
    KV_READ_BLOCK(dtTF2DRect, TF2DRect, ([this] {
                    std::array<std::string_view, 4> It;
                    SplitItems(Str(), ',', It);
                    TF2DRect R;
                    for (int i = 0; i < 4; ++i)
                      R[i] = StrToDoubleDot(It[size_t(i)]);
                    return R;
                  }()))} TFRect TkvData::GetValueAsFRect(){
    KV_READ_BLOCK(dtTFRect, TFRect, ([this] {
                    std::array<std::string_view, 6> It;
                    SplitItems(Str(), ',', It);
                    TFRect R;
                    for (int i = 0; i < 6; ++i)
                      R[i] = StrToDoubleDot(It[size_t(i)]);
                    return R;
                  }()))} TkvColorCAD TkvData::GetValueAsColorCAD(){
    KV_READ_BLOCK(dtColorCAD, TkvColorCAD, ([this] {
                    TkvColorCAD C;
                    StrToColorCAD(Str(), C);
                    return C;
                  }()))}
#undef KV_READ_BLOCK

#define KV_WRITE_VALUE(Name, Type, Kind, Field)                                                    \
  void TkvData::SetValueAs##Name(Type AValue) {                                                    \
    SetKind(Kind);                                                                                 \
    FV.Field = AValue;                                                                             \
  }
KV_WRITE_VALUE(Byte, uint8_t, dtByte,
               AsByte) KV_WRITE_VALUE(Word, uint16_t, dtWord,
                                      AsWord) KV_WRITE_VALUE(Int, int32_t, dtInteger, AsInteger)
    KV_WRITE_VALUE(Int64, int64_t, dtInt64, AsInt64) KV_WRITE_VALUE(Color, TColor, dtColor, AsColor)
        KV_WRITE_VALUE(Handle, uint64_t, dtHandle, AsHandle) KV_WRITE_VALUE(Single, float, dtSingle,
                                                                            AsSingle)
            KV_WRITE_VALUE(Double, double, dtDouble, AsDouble) KV_WRITE_VALUE(Pointer, void*,
                                                                              dtPointer, AsPointer)
                KV_WRITE_VALUE(Point, const TPoint&, dtPoint, AsPoint)
                    KV_WRITE_VALUE(Version, const TkvVersion&, dtVersion, AsVersion)
#undef KV_WRITE_VALUE

#define KV_WRITE_BLOCK(Name, Type, Kind)                                                           \
  void TkvData::SetValueAs##Name(const Type& AValue) {                                             \
    Type Copy = AValue;                                                                            \
    SetKind(Kind);                                                                                 \
    Blk<Type>() = std::move(Copy);                                                                 \
  }
                        KV_WRITE_BLOCK(Rect, TRect, dtRect) KV_WRITE_BLOCK(F2DPoint, TF2DPoint,
                                                                           dtTF2DPoint)
                            KV_WRITE_BLOCK(FPoint, TFPoint, dtTFPoint)
                                KV_WRITE_BLOCK(F2DRect, TF2DRect, dtTF2DRect)
                                    KV_WRITE_BLOCK(FRect, TFRect, dtTFRect)
                                        KV_WRITE_BLOCK(ColorCAD, TkvColorCAD, dtColorCAD)
#undef KV_WRITE_BLOCK

                                            void TkvData::SetValueAsStr(std::string_view AValue) {
  std::string Copy(AValue); // AValue may view this object's own text
  SetKind(dtString);
  Blk<std::string>() = std::move(Copy);
}

void TkvData::AppendStr(std::string_view AValue) {
  if (FType != dtString) {
    std::string Old = GetValueAsStr();
    SetKind(dtString);
    Blk<std::string>() = std::move(Old);
  }
  Blk<std::string>().append(AValue);
}

void TkvData::SetValueAsText(std::string_view AValue) {
  std::string Decoded = DecodeXMLEntities(AValue); // AValue may view this object's own text
  SetKind(dtString);
  Blk<std::string>() = std::move(Decoded);
}

std::string TkvData::GetValueAsText() const {
  return EncodeXMLEntities(GetValueAsStr());
}

std::string TkvData::GetValueAsStr() const {
  auto Join = [](std::initializer_list<double> Values) {
    std::string S;
    for (double V : Values) {
      if (!S.empty()) S += ',';
      S += FloatToStrDot(V);
    }
    return S;
  };
  switch (FType) {
  case dtUndefined:
    return {};
  case dtBool:
    return FV.AsBool ? "true" : "false";
  case dtByte:
    return IntToStr(FV.AsByte);
  case dtWord:
    return IntToStr(FV.AsWord);
  case dtInteger:
    return IntToStr(FV.AsInteger);
  case dtInt64:
    return IntToStr(FV.AsInt64);
  case dtColor: {
    std::string S;
    ColorToHexStr(FV.AsColor, "#", S);
    return S;
  }
  case dtHandle:
    return "$" + IntToHex(FV.AsHandle, 1);
  case dtPointer:
    return "$" + IntToHex(FV.AsPointer ? GetPointerRefId(FV.AsPointer) : 0, 8);
  case dtSingle:
    return FloatToStrDot(FV.AsSingle);
  case dtDouble:
    return FloatToStrDot(FV.AsDouble);
  case dtString:
    return Str();
  case dtPoint:
    return IntToStr(FV.AsPoint.X) + "," + IntToStr(FV.AsPoint.Y);
  case dtRect: {
    const TRect& R = Blk<TRect>();
    return IntToStr(R.Left) + "," + IntToStr(R.Top) + "," + IntToStr(R.Right) + "," +
           IntToStr(R.Bottom);
  }
  case dtTFPoint: {
    const TFPoint& P = Blk<TFPoint>();
    return P.Z != 0 ? Join({P.X, P.Y, P.Z}) : Join({P.X, P.Y});
  }
  case dtTF2DPoint:
    return Join({Blk<TF2DPoint>().X, Blk<TF2DPoint>().Y});
  case dtTF2DRect: {
    const TF2DRect& R = Blk<TF2DRect>();
    return Join({R.Left, R.Top, R.Right, R.Bottom});
  }
  case dtTFRect: {
    const TFRect& R = Blk<TFRect>();
    return Join({R.Left, R.Top, R.Z1, R.Right, R.Bottom, R.Z2});
  }
  case dtVersion:
    return IntToStr(FV.AsVersion.Major) + "." + IntToStr(FV.AsVersion.Minor);
  case dtColorCAD: {
    std::string S;
    ColorCADToStr(Blk<TkvColorCAD>(), S);
    return S;
  }
  default:
    return {};
  }
}

// ---- units and numbers -------------------------------------------------------------------------

TkvUnitsOfMeasurements GetUnitsOfMeasurementsBySuffix(std::string_view AText) {
  size_t B = 0, E = AText.size();
  while (B < E && uint8_t(AText[B]) <= ' ')
    ++B;
  while (E > B && uint8_t(AText[E - 1]) <= ' ')
    --E;
  if (B == E) return umUndefined;
  std::string U(AText.substr(B, E - B));
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  static constexpr std::pair<const char*, TkvUnitsOfMeasurements> Table[] = {
      {"%", umPR},  {"PR", umPR}, {"PX", umPX}, {"MM", umMM}, {"CM", umCM},
      {"IN", umIN}, {"EM", umEM}, {"PT", umPT}, {"PC", umPC}, {"M", umM}};
  for (const auto& [Text, Unit] : Table)
    if (U.find(Text) != std::string::npos) return Unit;
  return umUndefined;
}

bool ScanNumberEnd(std::string_view AValues, bool AIntegerOnly, size_t& APos) {
  bool Digits = false, Sign = false, Dot = false;
  for (; APos < AValues.size(); ++APos) {
    char C = AValues[APos];
    if (C >= '0' && C <= '9') {
      Digits = true;
    } else if (C == ' ' && !Digits && !Sign && !Dot) {
      // leading blanks
    } else if ((C == '-' || C == '+') && !Digits && !Sign && !Dot) {
      Sign = true;
    } else if (C == '.' && !Dot && !AIntegerOnly) {
      Dot = true;
    } else if ((C == 'e' || C == 'E') && Digits && !AIntegerOnly) {
      // The exponent counts only when a digit follows its optional sign.
      size_t P = APos + 1;
      if (P < AValues.size() && (AValues[P] == '+' || AValues[P] == '-')) ++P;
      if (P >= AValues.size() || AValues[P] < '0' || AValues[P] > '9') return true;
      ++APos;
      return ScanNumberEnd(AValues, true, APos);
    } else {
      return true;
    }
  }
  return false;
}

double StrToDoubleDot(std::string_view AText) {
  size_t End = 0;
  ScanNumberEnd(AText, false, End);
  std::string_view S = AText.substr(0, End);
  while (!S.empty() && S.front() == ' ')
    S.remove_prefix(1);
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  if (S.empty()) return 0;
  double V = 0;
  auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  if (R.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as 0; neither is useful as a coordinate.
    return 0;
  }
  return R.ec == std::errc() ? V : 0;
}

TFPoint StrToFPointDot(std::string_view AText) {
  std::array<std::string_view, 3> It;
  SplitItems(AText, ',', It);
  return {StrToDoubleDot(It[0]), StrToDoubleDot(It[1]), StrToDoubleDot(It[2])};
}

std::string FloatToStrDot(double AValue) {
  if (AValue == 0) return "0"; // no "-0"
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), AValue);
  return std::string(Buf, R.ptr);
}

std::string FloatToStrDot(float AValue) {
  if (AValue == 0) return "0";
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), AValue);
  return std::string(Buf, R.ptr);
}

// ---- entities ----------------------------------------------------------------------------------

namespace {

// A character reference ("&#48;", "&#x410;") at I: its code point and length, or false when it is
// not one or names no character XML allows (it then stays as text).
bool ReadCharReference(std::string_view AText, size_t I, char32_t& ACode, size_t& ALength) {
  size_t P = I + 2;
  if (P > AText.size() || AText[I + 1] != '#') return false;
  const bool Hex = P < AText.size() && (AText[P] == 'x' || AText[P] == 'X');
  if (Hex) ++P;
  const size_t Digits = P;
  uint32_t V = 0;
  for (; P < AText.size() && AText[P] != ';'; ++P) {
    const char C = AText[P];
    int D = C >= '0' && C <= '9' ? C - '0' : -1;
    if (Hex && D < 0 && ((C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F')))
      D = (C | 0x20) - 'a' + 10;
    if (D < 0) return false;
    V = V * (Hex ? 16 : 10) + uint32_t(D);
    if (V > 0x10FFFF) return false; // also keeps the sum from overflowing
  }
  if (P >= AText.size() || P == Digits) return false;
  const bool Allowed = V == 0x9 || V == 0xA || V == 0xD || (V >= 0x20 && V <= 0xD7FF) ||
                       (V >= 0xE000 && V <= 0xFFFD) || V >= 0x10000;
  if (!Allowed) return false;
  ACode = char32_t(V);
  ALength = P + 1 - I;
  return true;
}

} // namespace

std::string DecodeXMLEntities(std::string_view AText) {
  size_t Amp = AText.find('&');
  if (Amp == std::string_view::npos) return std::string(AText);
  static constexpr std::pair<std::string_view, char> Entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::string R;
  R.reserve(AText.size());
  R.append(AText.substr(0, Amp));
  for (size_t i = Amp; i < AText.size();) {
    if (AText[i] == '&') {
      char32_t Code;
      size_t Length;
      if (ReadCharReference(AText, i, Code, Length)) {
        AppendUtf8(R, Code);
        i += Length;
        continue;
      }
      bool Done = false;
      for (const auto& [Name, C] : Entities)
        if (MatchNoCase(AText, i, Name)) {
          R += C;
          i += Name.size();
          Done = true;
          break;
        }
      if (Done) continue;
    }
    R += AText[i++];
  }
  return R;
}

std::string EncodeXMLEntities(std::string_view AText) {
  std::string R;
  R.reserve(AText.size());
  for (char C : AText) {
    switch (C) {
    case '&':
      R += "&amp;";
      break;
    case '<':
      R += "&lt;";
      break;
    case '>':
      R += "&gt;";
      break;
    case '\'':
      R += "&apos;";
      break;
    case '"':
      R += "&quot;";
      break;
    // Readers turn these into spaces in attribute values and drop them from text: as references
    // they read back as themselves.
    case '\t':
      R += "&#9;";
      break;
    case '\n':
      R += "&#10;";
      break;
    case '\r':
      R += "&#13;";
      break;
    default:
      R += C;
    }
  }
  return R;
}

void ReplaceXMLEntities(bool AFlag, std::string& S) {
  static constexpr std::pair<std::string_view, std::string_view> Pairs[] = {
      {"&amp;", "&"},         {"&lt;", "<"},         {"&gt;", ">"},
      {"&apos;", "'"},        {"&quot;", "\""},      {"&deg;", "\xC2\xB0"},
      {"&copy;", "\xC2\xA9"}, {"&reg;", "\xC2\xAE"}, {"&nbsp;", " "}};
  std::string R;
  R.reserve(S.size());
  if (AFlag) {
    for (size_t i = 0; i < S.size();) {
      bool Done = false;
      if (S[i] == '&')
        for (const auto& [Entity, Text] : Pairs)
          if (S.compare(i, Entity.size(), Entity) == 0) {
            R += Text;
            i += Entity.size();
            Done = true;
            break;
          }
      if (!Done) R += S[i++];
    }
  } else {
    for (size_t i = 0; i < S.size();) {
      bool Done = false;
      for (const auto& [Entity, Text] : Pairs)
        if (S.compare(i, Text.size(), Text) == 0) {
          R += Entity;
          i += Text.size();
          Done = true;
          break;
        }
      if (!Done) R += S[i++];
    }
  }
  S = std::move(R);
}

// ---- pointer ids -------------------------------------------------------------------------------

uint32_t GetPointerRefId(const void* APointer) {
  if (!APointer) return 0;
  TPointerIds& Ids = PointerIds();
  auto It = Ids.ByPointer.find(APointer);
  if (It != Ids.ByPointer.end()) return It->second;
  Ids.ByIndex.push_back(APointer);
  uint32_t Id = uint32_t(Ids.ByIndex.size());
  Ids.ByPointer.emplace(APointer, Id);
  return Id;
}

void* FindPointerByRefId(uint64_t AId) {
  TPointerIds& Ids = PointerIds();
  if (AId == 0 || AId > Ids.ByIndex.size()) return nullptr;
  return const_cast<void*>(Ids.ByIndex[size_t(AId - 1)]);
}

void ReleasePointerRefId(const void* APointer) {
  TPointerIds& Ids = PointerIds();
  auto It = Ids.ByPointer.find(APointer);
  if (It == Ids.ByPointer.end()) return;
  Ids.ByIndex[It->second - 1] = nullptr;
  Ids.ByPointer.erase(It);
}
