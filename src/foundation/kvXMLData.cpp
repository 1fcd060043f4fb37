/*
 * Keeps one value that can be text or one of many typed kinds and turns it from one to the other
 * on demand. A value often starts as text; a typed read parses it and, unless a number carries a
 * unit, stores the parsed form, so a read can change the object. Changes of kind pass through one
 * gate that decides which are allowed, while plain assignment replaces the whole value. Parsing
 * has to finish before the kind changes, because the change wipes the storage the text lives in.
 * Below the value class stand the number, unit and entity conversions it uses, and a process-wide,
 * mutex-guarded table that gives pointers numeric ids so that they can be written as text.
 */
#include "foundation/kvXMLData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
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
  // The items are views into Text, so Text must outlive them. Splitting "1,2" into four items
  // returns 2 and leaves the last two empty; an empty text returns 1 with an empty item.
  size_t Count = 0;
  size_t Start = 0;
  while (Count < N) {
    size_t P = Text.find(Sep, Start);
    Items[Count++] = Text.substr(Start, P == std::string_view::npos ? P : P - Start);
    if (P == std::string_view::npos) break;
    // A separator at the very end makes Start equal to the text size, which find and substr both
    // accept: "5," gives "5" and an empty item.
    Start = P + 1;
  }
  // Callers read all N items without looking at the count, so leftovers are cleared; the number
  // parsers read an empty item as 0.
  for (size_t i = Count; i < N; ++i)
    Items[i] = {};
  return Count;
}

// Text that is not an integer counts as 0, so a malformed number does not make the integer readers
// throw.
int32_t IntDef0(std::string_view S) {
  return StrToIntDef(S, 0);
}

// "#1F", "$1F" and "1F" are all brought to "$1F" before parsing. Text shorter than two characters
// gives 0 without being parsed. Other unreadable text throws, and since the readers parse before
// they change the kind, the value then still holds its text.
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

// Nodes read on several threads take ids: every use locks.
struct TPointerIds {
  // Guards both containers, which have to change together: a pointer in the map with id n must sit
  // in entry n - 1 of the vector.
  std::mutex Lock;
  std::unordered_map<const void*, uint32_t> ByPointer;
  std::vector<const void*> ByIndex; // entry i holds the pointer of id i + 1 (nil once released)
};

TPointerIds& PointerIds() {
  // A local static is built on first use, and the language makes that safe between threads, so ids
  // can be asked for even while other static objects are being constructed.
  static TPointerIds Ids;
  return Ids;
}

// Only Text is folded to lower case, and only for ASCII letters, so Word must be given in lower
// case: "&AMP;" matches "&amp;". Pos must not lie beyond the end of Text, or the unsigned
// subtraction would wrap.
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

namespace {

// A text too long to sit in the value: its size and capacity, then the characters.
struct TTextHead {
  size_t Size;
  // Counts characters only; the space of the head itself comes on top of it.
  size_t Capacity;
};

// ACapacity must be at least the size of AText. The caller owns the block and frees it with
// delete[]. The head goes in and out by memcpy because the block is a plain char array, not a
// TTextHead object.
char* NewTextBlock(std::string_view AText, size_t ACapacity) {
  char* Block = new char[sizeof(TTextHead) + ACapacity];
  const TTextHead Head{AText.size(), ACapacity};
  std::memcpy(Block, &Head, sizeof(Head));
  if (!AText.empty()) std::memcpy(Block + sizeof(Head), AText.data(), AText.size());
  return Block;
}

TTextHead TextHead(const char* ABlock) {
  TTextHead Head;
  std::memcpy(&Head, ABlock, sizeof(Head));
  return Head;
}

} // namespace

// Releases what the current kind owns and zeroes the store but leaves FType alone. For text, the
// zeroed size byte means an empty inline text; for a block kind the pointer is gone, so the caller
// must set another kind or store a new block before the value is used.
void TkvData::FreeBlock() {
  switch (FType) {
  case dtString:
    // Short text sits in FStore itself and owns no memory; the size byte tells the two layouts
    // apart.
    if (FStore[cTextSize] == cTextInBlock) delete[] Get<char*>();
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
  std::memset(FStore, 0, sizeof(FStore));
}

// Any kind may become text, undefined or text may become any kind, and single and double may
// replace each other; the rest throws, such as integer to bool. The held value is not converted:
// after a real change the store is zeroed or holds a fresh block, and the caller fills it. Asking
// for the current kind returns at once and keeps the existing block for reuse.
void TkvData::SetKind(TkvDataType AType) {
  if (AType == FType) return;
  bool Allowed =
      AType == dtString || FType == dtUndefined || FType == dtString ||
      ((AType == dtSingle || AType == dtDouble) && (FType == dtSingle || FType == dtDouble));
  if (!Allowed) RaiseIncorrectType();
  // Allocate first, so that a failed allocation leaves the held value as it was.
  void* NewBlock = nullptr;
  switch (AType) {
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
  // FreeBlock looks at FType to know what to delete, so it has to run while the old kind is still
  // set.
  FreeBlock();
  FType = AType;
  if (NewBlock) Put(NewBlock);
}

// Meaningful only while the kind is dtString. The view points into the store or its block and is
// good until the value next changes.
std::string_view TkvData::Text() const {
  if (FStore[cTextSize] != cTextInBlock)
    return {reinterpret_cast<const char*>(FStore), FStore[cTextSize]};
  const char* Block = Get<const char*>();
  return {Block + sizeof(TTextHead), TextHead(Block).Size};
}

void TkvData::SetText(std::string_view AValue) {
  // AValue may view this object's own text: the new text is made before the old one goes.
  if (AValue.size() <= cInlineText) {
    // The local copy is needed because the next two calls wipe the store or free the block that
    // AValue may be viewing.
    unsigned char Chars[cInlineText];
    if (!AValue.empty()) std::memcpy(Chars, AValue.data(), AValue.size());
    SetKind(dtString);
    // SetKind returns early when the value is text already, so the old block has to be released
    // here.
    FreeBlock();
    std::memcpy(FStore, Chars, AValue.size());
    FStore[cTextSize] = uint8_t(AValue.size());
    return;
  }
  char* Block = NewTextBlock(AValue, AValue.size());
  try {
    SetKind(dtString);
  } catch (...) {
    // The block is not yet in the store, so nothing else would free it.
    delete[] Block;
    throw;
  }
  FreeBlock();
  Put(Block);
  FStore[cTextSize] = cTextInBlock;
}

// The copy is built completely in Copy before the held value is released, so a failed allocation
// leaves this object unchanged. SetKind is not used on this object, so any kind can replace any
// other here.
void TkvData::Assign(const TkvData& AData) {
  if (&AData == this) return;
  TkvData Copy;
  switch (AData.FType) {
  case dtString:
    Copy.SetText(AData.Text());
    break;
  case dtTF2DPoint:
    Copy.Put(new TF2DPoint(AData.Blk<TF2DPoint>()));
    break;
  case dtTFPoint:
    Copy.Put(new TFPoint(AData.Blk<TFPoint>()));
    break;
  case dtRect:
    Copy.Put(new TRect(AData.Blk<TRect>()));
    break;
  case dtTF2DRect:
    Copy.Put(new TF2DRect(AData.Blk<TF2DRect>()));
    break;
  case dtTFRect:
    Copy.Put(new TFRect(AData.Blk<TFRect>()));
    break;
  case dtColorCAD:
    Copy.Put(new TkvColorCAD(AData.Blk<TkvColorCAD>()));
    break;
  default:
    // The remaining kinds lie entirely in the store, so copying its bytes copies the value.
    std::memcpy(Copy.FStore, AData.FStore, sizeof(FStore));
    break;
  }
  Copy.FType = AData.FType;
  FreeBlock();
  FType = Copy.FType;
  std::memcpy(FStore, Copy.FStore, sizeof(FStore));
  // The block pointer has moved to this object. With dtUndefined, FreeBlock finds nothing to
  // delete in Copy, which leaves the block with a single owner.
  Copy.FType = dtUndefined;
}

// Compares the text forms, so an integer 5 equals the text "5", and numbers are ordered as text:
// "10" comes before "9". The result is brought to -1, 0 or 1.
int TkvData::Compare(const TkvData& AData, bool ACaseSensitivity) const {
  std::string A = GetValueAsStr(), B = AData.GetValueAsStr();
  if (ACaseSensitivity) return A.compare(B) < 0 ? -1 : A == B ? 0 : 1;
  int R = Utf8CompareText(A, B);
  return R < 0 ? -1 : R > 0 ? 1 : 0;
}

// A unit exists only in text; once a value is stored as a number, there is none to report.
TkvUnitsOfMeasurements TkvData::GetMeasurements() const {
  return FType == dtString ? GetUnitsOfMeasurementsBySuffix(Text()) : umUndefined;
}

// A successful read turns the text into a bool, so "TRUE" later reads back as "true". Text other
// than true or false in any letter case throws and stays as it was.
bool TkvData::GetValueAsBool() {
  if (FType == dtBool) return Get<bool>();
  if (FType != dtString) RaiseIncorrectType();
  std::string L = Utf8LowerCase(Text());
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
  Put(AValue);
}

// Numeric readers keep a text that carries a unit, so that its unit can still be asked.
#define KV_READ_NUMBER(Kind, Type, Parse)                                                          \
  if (FType == Kind) return Get<Type>();                                                           \
  if (FType != dtString) RaiseIncorrectType();                                                     \
  {                                                                                                \
    auto V = Parse;                                                                                \
    if (GetMeasurements() != umUndefined) return V;                                                \
    SetKind(Kind);                                                                                 \
    Put(V);                                                                                        \
    return V;                                                                                      \
  }

// Both the parse and the unit test read the text, so they come before SetKind, which wipes it.
// Plain "12" is stored as a byte and later reads return it directly. The cast keeps the low 8
// bits.
uint8_t TkvData::GetValueAsByte(){
    KV_READ_NUMBER(dtByte, uint8_t, uint8_t(IntDef0(Text())))} uint16_t TkvData::GetValueAsWord(){
    KV_READ_NUMBER(dtWord, uint16_t, uint16_t(IntDef0(Text())))} int32_t TkvData::GetValueAsInt() {
  KV_READ_NUMBER(dtInteger, int32_t, IntDef0(Text()))
}
// "10mm" returns 10 and stays text, so GetMeasurements can still report its unit; "10" is stored
// as a double.
double TkvData::GetValueAsDouble() {
  KV_READ_NUMBER(dtDouble, double, StrToDoubleDot(Text()))
}

float TkvData::GetValueAsSingle() {
  // The stored double stays as it is, so a read in single precision costs no digits for later
  // reads as double.
  if (FType == dtDouble) return float(Get<double>());
  KV_READ_NUMBER(dtSingle, float, float(StrToDoubleDot(Text())))
}
#undef KV_READ_NUMBER

// Readers that always store what they parsed.
#define KV_READ_STORE(Kind, Type, Parse)                                                           \
  if (FType == Kind) return Get<Type>();                                                           \
  if (FType != dtString) RaiseIncorrectType();                                                     \
  {                                                                                                \
    auto V = Parse;                                                                                \
    SetKind(Kind);                                                                                 \
    Put(V);                                                                                        \
    return V;                                                                                      \
  }

// These readers make no unit test: the text is replaced by the parsed value, and text that is no
// number becomes a stored 0.
int64_t TkvData::GetValueAsInt64(){
    KV_READ_STORE(dtInt64, int64_t, StrToInt64Def(Text(), 0))} TColor TkvData::GetValueAsColor(){
    KV_READ_STORE(dtColor, TColor,
                  StrToColorValue(Text(), '#'))} uint64_t TkvData::GetValueAsHandle() {
  KV_READ_STORE(dtHandle, uint64_t, ParseHexRef(Text()))
}
// The text holds an id, not an address, and ids are handed out while the program runs, so it can
// only be resolved in the run that wrote it. An unknown or released id is stored as a null
// pointer.
void* TkvData::GetValueAsPointer(){
    KV_READ_STORE(dtPointer, void*,
                  FindPointerByRefId(ParseHexRef(Text())))} TPoint TkvData::GetValueAsPoint(){
    // The lambda lets the macro argument hold several statements, and the parentheses around it
    // keep its commas from splitting the argument. A missing second number reads as 0.
    KV_READ_STORE(dtPoint, TPoint, ([this] {
                    std::array<std::string_view, 2> It;
                    SplitItems(Text(), ',', It);
                    return TPoint{IntDef0(It[0]), IntDef0(It[1])};
                  }()))} TkvVersion TkvData::GetValueAsVersion() {
  // The parts are separate integers, not a decimal fraction: "2.10" has minor 10 and "3" has minor
  // 0. Further parts are ignored.
  KV_READ_STORE(dtVersion, TkvVersion, ([this] {
                  std::array<std::string_view, 2> It;
                  SplitItems(Text(), '.', It);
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

// Parsing comes first because SetKind frees the text as it allocates the block. With "1,2" the
// last two numbers are 0.
TRect TkvData::GetValueAsRect(){
    KV_READ_BLOCK(dtRect, TRect, ([this] {
                    std::array<std::string_view, 4> It;
                    SplitItems(Text(), ',', It);
                    return TRect{IntDef0(It[0]), IntDef0(It[1]), IntDef0(It[2]), IntDef0(It[3])};
                  }()))} TF2DPoint TkvData::GetValueAsF2DPoint(){
    // Parsed like a point in space; a third number is accepted and dropped.
    KV_READ_BLOCK(dtTF2DPoint, TF2DPoint,
                  StrToFPointDot(Text()).Point2D())} TFPoint TkvData::GetValueAsFPoint(){
    KV_READ_BLOCK(dtTFPoint, TFPoint,
                  StrToFPointDot(Text()))} TF2DRect TkvData::GetValueAsF2DRect(){
    KV_READ_BLOCK(dtTF2DRect, TF2DRect, ([this] {
                    std::array<std::string_view, 4> It;
                    SplitItems(Text(), ',', It);
                    TF2DRect R;
                    for (int i = 0; i < 4; ++i)
                      R[i] = StrToDoubleDot(It[size_t(i)]);
                    return R;
                  }()))} TFRect TkvData::GetValueAsFRect(){
    // For text to survive a round trip, index i has to name the number GetValueAsStr writes at
    // place i: Left, Top, Z1, Right, Bottom, Z2.
    KV_READ_BLOCK(dtTFRect, TFRect, ([this] {
                    std::array<std::string_view, 6> It;
                    SplitItems(Text(), ',', It);
                    TFRect R;
                    for (int i = 0; i < 6; ++i)
                      R[i] = StrToDoubleDot(It[size_t(i)]);
                    return R;
                  }()))} TkvColorCAD TkvData::GetValueAsColorCAD(){
    KV_READ_BLOCK(dtColorCAD, TkvColorCAD, ([this] {
                    TkvColorCAD C;
                    StrToColorCAD(Text(), C);
                    return C;
                  }()))}
#undef KV_READ_BLOCK

// Writers obey the rules of SetKind: they can fill an undefined value, replace text or overwrite
// the same kind, and single and double can follow each other. Writing an int over a stored bool
// throws.
#define KV_WRITE_VALUE(Name, Type, Kind, Field)                                                    \
  void TkvData::SetValueAs##Name(Type AValue) {                                                    \
    SetKind(Kind);                                                                                 \
    Put(AValue);                                                                                   \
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
  SetText(AValue);
}

void TkvData::AppendStr(std::string_view AValue) {
  // A typed value first becomes its text: appending "0" to the integer 5 gives the text "50".
  if (FType != dtString) SetText(GetValueAsStr());
  // Old points into the current storage, so that storage must stay alive until its characters have
  // been copied.
  const std::string_view Old = Text();
  const size_t Size = Old.size() + AValue.size();
  if (FStore[cTextSize] != cTextInBlock) {
    if (Size <= cInlineText) {
      // AValue may be this object's own text: it lies before the place written.
      if (!AValue.empty()) std::memcpy(FStore + Old.size(), AValue.data(), AValue.size());
      FStore[cTextSize] = uint8_t(Size);
      return;
    }
  } else if (char* Block = Get<char*>(); Size <= TextHead(Block).Capacity) {
    // The new characters go behind the old text inside the same block, so even an AValue that
    // views this text does not overlap the place written.
    if (!AValue.empty())
      std::memcpy(Block + sizeof(TTextHead) + Old.size(), AValue.data(), AValue.size());
    const TTextHead Head{Size, TextHead(Block).Capacity};
    std::memcpy(Block, &Head, sizeof(Head));
    return;
  }
  // Text collected in many runs grows by doubling.
  char* Block = NewTextBlock(Old, std::max(Size, 2 * Old.size()));
  if (!AValue.empty())
    std::memcpy(Block + sizeof(TTextHead) + Old.size(), AValue.data(), AValue.size());
  // NewTextBlock recorded only the old size. With 100 characters held and 10 added, the size
  // becomes 110 and the capacity 200, so the next 90 need no new block.
  const TTextHead Head{Size, TextHead(Block).Capacity};
  std::memcpy(Block, &Head, sizeof(Head));
  // The old storage may go only now, after both Old and AValue, which can view it, have been
  // copied.
  FreeBlock();
  Put(Block);
  FStore[cTextSize] = cTextInBlock;
}

// Takes text as it stands in XML and keeps the decoded form: "a &lt; b" is held as "a < b".
// GetValueAsText encodes it again.
void TkvData::SetValueAsText(std::string_view AValue) {
  if (AValue.find('&') == std::string_view::npos)
    SetText(AValue);
  else
    SetText(DecodeXMLEntities(AValue));
}

std::string TkvData::GetValueAsText() const {
  return EncodeXMLEntities(GetValueAsStr());
}

// Writes the forms that the typed readers parse, without changing the kind.
std::string TkvData::GetValueAsStr() const {
  auto Join = [](std::initializer_list<double> Values) {
    std::string S;
    for (double V : Values) {
      // An empty S marks the first number, which works because FloatToStrDot gives at least one
      // character.
      if (!S.empty()) S += ',';
      S += FloatToStrDot(V);
    }
    return S;
  };
  switch (FType) {
  case dtUndefined:
    return {};
  case dtBool:
    return Get<bool>() ? "true" : "false";
  case dtByte:
    return IntToStr(Get<uint8_t>());
  case dtWord:
    return IntToStr(Get<uint16_t>());
  case dtInteger:
    return IntToStr(Get<int32_t>());
  case dtInt64:
    return IntToStr(Get<int64_t>());
  case dtColor: {
    std::string S;
    ColorToHexStr(Get<TColor>(), "#", S);
    return S;
  }
  case dtHandle:
    // At least one digit is written, so 0 becomes "$0", which is long enough for ParseHexRef to
    // parse.
    return "$" + IntToHex(Get<uint64_t>(), 1);
  case dtPointer:
    // Writing a pointer gives it an id if it has none yet, so this read can add to the shared
    // table. Null is written as id 0.
    return "$" + IntToHex(Get<void*>() ? GetPointerRefId(Get<void*>()) : 0, 8);
  case dtSingle:
    return FloatToStrDot(Get<float>());
  case dtDouble:
    return FloatToStrDot(Get<double>());
  case dtString:
    return std::string(Text());
  case dtPoint:
    return IntToStr(Get<TPoint>().X) + "," + IntToStr(Get<TPoint>().Y);
  case dtRect: {
    const TRect& R = Blk<TRect>();
    return IntToStr(R.Left) + "," + IntToStr(R.Top) + "," + IntToStr(R.Right) + "," +
           IntToStr(R.Bottom);
  }
  case dtTFPoint: {
    const TFPoint& P = Blk<TFPoint>();
    // A zero Z is left out; the reader fills a missing third number with 0, so the point comes
    // back the same.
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
    return IntToStr(Get<TkvVersion>().Major) + "." + IntToStr(Get<TkvVersion>().Minor);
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
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would be
  // negative and pass for blanks.
  while (B < E && uint8_t(AText[B]) <= ' ')
    ++B;
  while (E > B && uint8_t(AText[E - 1]) <= ' ')
    --E;
  if (B == E) return umUndefined;
  // Every unit has a letter or is '%': a plain number has none.
  if (std::none_of(
          AText.begin() + std::ptrdiff_t(B), AText.begin() + std::ptrdiff_t(E),
          [](char C) { return C == '%' || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }))
    return umUndefined;
  std::string U(AText.substr(B, E - B));
  for (char& C : U)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  // The first entry found anywhere in the text wins, so order matters: "M" has to be last because
  // "MM", "CM" and "EM" contain it. "10mm" gives umMM and "5 m" gives umM, while "1e5" has a
  // letter but matches no entry.
  static constexpr std::pair<const char*, TkvUnitsOfMeasurements> Table[] = {
      {"%", umPR},  {"PR", umPR}, {"PX", umPX}, {"MM", umMM}, {"CM", umCM},
      {"IN", umIN}, {"EM", umEM}, {"PT", umPT}, {"PC", umPC}, {"M", umM}};
  for (const auto& [Text, Unit] : Table)
    if (U.find(Text) != std::string::npos) return Unit;
  return umUndefined;
}

// Moves APos over one number and returns true if it stopped at a character that does not belong to
// it, false if the text ran out. In "12.5mm" it stops at index 4 and returns true. It does not
// promise that there was a digit: a lone sign is passed over too.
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
      // In "2em" the letter after the 2 begins a unit, so the scan stops in front of the "e" and
      // the number stays 2.
      if (P >= AValues.size() || AValues[P] < '0' || AValues[P] > '9') return true;
      ++APos;
      // The exponent is scanned as an integer, so neither a dot nor a second exponent is taken:
      // "1e5.2" ends before the dot, and the recursion goes one level deep.
      return ScanNumberEnd(AValues, true, APos);
    } else {
      return true;
    }
  }
  return false;
}

namespace {

// A number of at most 15 digits without exponent ("-12.5"): the digits and the power of ten are
// both exact doubles, so that one division rounds to the double the full conversion gives.
bool ReadShortDecimal(std::string_view S, double& AValue) {
  static constexpr double cTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool Negative = !S.empty() && S.front() == '-';
  uint64_t Digits = 0;
  int32_t Count = 0, Fraction = 0;
  bool Dot = false;
  for (size_t I = Negative ? 1 : 0; I < S.size(); ++I) {
    const char C = S[I];
    if (C >= '0' && C <= '9') {
      // Leading zeros count as digits as well. The limit keeps Digits below 2 to the power of 53
      // and Fraction within the table; longer numbers go to the full conversion.
      if (++Count > 15) return false;
      Digits = Digits * 10 + uint64_t(C - '0');
      Fraction += Dot ? 1 : 0;
    } else if (C == '.' && !Dot)
      Dot = true;
    else
      return false;
  }
  if (Count == 0) return false;
  // For "-12.5", Digits is 125 and Fraction is 1, so V is 125 / 10 = 12.5 and the sign is applied
  // afterwards.
  const double V = double(Digits) / cTens[Fraction];
  AValue = Negative ? -V : V;
  return true;
}

} // namespace

// Reads the number at the start and ignores what follows: " +12.5mm" is cut to " +12.5" and then
// to "12.5". The blanks and the plus have to go because from_chars accepts neither. Text without a
// number gives 0, and the system locale plays no part.
double StrToDoubleDot(std::string_view AText) {
  size_t End = 0;
  ScanNumberEnd(AText, false, End);
  std::string_view S = AText.substr(0, End);
  while (!S.empty() && S.front() == ' ')
    S.remove_prefix(1);
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  if (S.empty()) return 0;
  double V = 0;
  if (ReadShortDecimal(S, V)) return V;
  auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  if (R.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as 0; neither is useful as a coordinate.
    return 0;
  }
  return R.ec == std::errc() ? V : 0;
}

// Reads one number from APos and moves APos behind it, so repeated calls walk through a list:
// "10-5" gives 10 with APos at 2, then -5 with APos at 4. Commas are not skipped; the caller has
// to step over them.
bool ReadLongNumberAt(std::string_view AText, size_t& APos, double& AValue) {
  size_t End = APos;
  ScanNumberEnd(AText, false, End);
  const std::string_view S = AText.substr(APos, End - APos);
  // StrToDoubleDot gives 0 for text without digits, which would look like a real zero. On false,
  // APos and AValue stay untouched.
  if (std::none_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; })) return false;
  AValue = StrToDoubleDot(S);
  APos = End;
  return true;
}

TFPoint StrToFPointDot(std::string_view AText) {
  std::array<std::string_view, 3> It;
  SplitItems(AText, ',', It);
  return {StrToDoubleDot(It[0]), StrToDoubleDot(It[1]), StrToDoubleDot(It[2])};
}

std::string FloatToStrDot(double AValue) {
  if (AValue == 0) return "0"; // no "-0"
  char Buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits the buffer easily. It adds no terminating zero, so the string is built up to R.ptr.
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), AValue);
  return std::string(Buf, R.ptr);
}

// Needed beside the double form: 0.1f gives "0.1" here, while widened to double it would show the
// extra digits of its binary value.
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
  // The size test comes first so that an "&" at the very end does not lead to a read past the
  // text.
  if (P > AText.size() || AText[I + 1] != '#') return false;
  const bool Hex = P < AText.size() && (AText[P] == 'x' || AText[P] == 'X');
  if (Hex) ++P;
  // Marks the first digit place, so that "&#;" and "&#x;" can be told from a real number and
  // rejected.
  const size_t Digits = P;
  uint32_t V = 0;
  for (; P < AText.size() && AText[P] != ';'; ++P) {
    const char C = AText[P];
    int D = C >= '0' && C <= '9' ? C - '0' : -1;
    if (Hex && D < 0 && ((C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F')))
      D = (C | 0x20) - 'a' + 10;
    if (D < 0) return false;
    // For "&#x410;" V runs through 4, 65 and 1040, which is 0x410.
    V = V * (Hex ? 16 : 10) + uint32_t(D);
    if (V > 0x10FFFF) return false; // also keeps the sum from overflowing
  }
  if (P >= AText.size() || P == Digits) return false;
  // Leaves out zero, the other control characters below 0x20, the surrogates 0xD800 to 0xDFFF, and
  // 0xFFFE and 0xFFFF.
  const bool Allowed = V == 0x9 || V == 0xA || V == 0xD || (V >= 0x20 && V <= 0xD7FF) ||
                       (V >= 0xE000 && V <= 0xFFFD) || V >= 0x10000;
  if (!Allowed) return false;
  ACode = char32_t(V);
  // Counts from the "&" through the ";": "&#48;" has length 5.
  ALength = P + 1 - I;
  return true;
}

} // namespace

// One pass, and what it produces is not scanned again: "&amp;lt;" becomes "&lt;", not "<". An
// unknown entity or a lone "&" is copied as it stands.
std::string DecodeXMLEntities(std::string_view AText) {
  size_t Amp = AText.find('&');
  if (Amp == std::string_view::npos) return std::string(AText);
  static constexpr std::pair<std::string_view, char> Entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::string R;
  // Each replacement is shorter than the reference it stands for, so this reservation is enough.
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
  // Readers turn tabs and line ends into spaces in attribute values and drop them from text: as
  // references they read back as themselves.
  static constexpr std::string_view Marked = "&<>'\"\t\n\r";
  std::string R;
  R.reserve(AText.size());
  // The text between the marked characters goes in a run at a time.
  for (size_t From = 0; From < AText.size();) {
    // When no marked character is left, find_first_of returns npos, and min turns that into the
    // end of the text. For "a<b" the runs are "a" and "b", with "&lt;" written between them.
    const size_t At = std::min(AText.find_first_of(Marked, From), AText.size());
    R.append(AText.substr(From, At - From));
    // This check has to precede the switch, which would otherwise read past the last character.
    if (At == AText.size()) break;
    switch (AText[At]) {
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
    case '\t':
      R += "&#9;";
      break;
    case '\n':
      R += "&#10;";
      break;
    default: // '\r'
      R += "&#13;";
    }
    From = At + 1;
  }
  return R;
}

// True turns entities into characters, false turns characters into entities. Unlike
// DecodeXMLEntities, it matches case exactly and ignores numeric references. A plain space takes
// part too: with false, "a b" becomes "a&nbsp;b".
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
  // Id 0 is reserved for null. Any other pointer keeps the id it first got until it is released.
  if (!APointer) return 0;
  TPointerIds& Ids = PointerIds();
  std::lock_guard<std::mutex> Guard(Ids.Lock);
  auto It = Ids.ByPointer.find(APointer);
  if (It != Ids.ByPointer.end()) return It->second;
  Ids.ByIndex.push_back(APointer);
  // The size after the push is the id, so the first pointer sits in entry 0 and has id 1.
  uint32_t Id = uint32_t(Ids.ByIndex.size());
  Ids.ByPointer.emplace(APointer, Id);
  return Id;
}

void* FindPointerByRefId(uint64_t AId) {
  TPointerIds& Ids = PointerIds();
  std::lock_guard<std::mutex> Guard(Ids.Lock);
  // The 64-bit id is checked against the table before it is narrowed to size_t, so a huge number
  // from text cannot wrap to a valid entry.
  if (AId == 0 || AId > Ids.ByIndex.size()) return nullptr;
  return const_cast<void*>(Ids.ByIndex[size_t(AId - 1)]);
}

// To be called before the object goes away; otherwise its id would still lead to the old address.
// An unregistered pointer is ignored.
void ReleasePointerRefId(const void* APointer) {
  TPointerIds& Ids = PointerIds();
  std::lock_guard<std::mutex> Guard(Ids.Lock);
  auto It = Ids.ByPointer.find(APointer);
  if (It == Ids.ByPointer.end()) return;
  // The entry is emptied, not removed, because removal would shift the ids of later pointers. The
  // id is not handed out again, so old text cannot reach another object, and an address used anew
  // gets a fresh id.
  Ids.ByIndex[It->second - 1] = nullptr;
  Ids.ByPointer.erase(It);
}
