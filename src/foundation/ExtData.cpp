/*
 * Keeps a list of coded values of different kinds in one vector, each value in a variant whose
 * alternative is its kind. The typed Add methods go through AddItem, which picks the place; the
 * typed getters and setters go through Resolve, which turns AIndex into an item, and they touch
 * the value only when its kind matches. Two bits of FFlags steer this: one makes AIndex a code,
 * the other keeps the items in code order so that IndexOfCode can search by halves. Positions and
 * pointers into the items hold only until items are added, removed or sorted again.
 */
#include "foundation/ExtData.h"

#include "platform/Text.h"

#include <algorithm>
#include <utility>

namespace {

// The limit applies after the conversion, so it counts UTF-16 units and not the bytes of AData.
// Both AddString and SetDataString cut here, which keeps stored strings within the limit.
std::u16string CutString(std::string_view AData) {
  std::u16string s = Utf8ToUtf16(AData);
  const size_t limit = TkvCADExtendedData::cMaxStringLength;
  if (s.size() > limit) {
    size_t n = limit;
    // A high surrogate in the last kept place would lose its partner. With one at index 249 the
    // string is cut to 249 units instead of 250.
    if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) // keep the pair whole
      --n;
    s.resize(n);
  }
  return s;
}

} // namespace

// Bit 0 of FFlags. It changes only how Resolve reads AIndex; the items stay as they are.
void TkvCADExtendedData::SetUseCode(bool AValue) {
  FFlags = AValue ? (FFlags | 1) : (FFlags & ~1);
}

// Bit 1 of FFlags. Clearing it leaves the present order and makes later items go to the end. A
// call with true sorts again even when the bit is already set.
void TkvCADExtendedData::SetSorted(bool AValue) {
  FFlags = AValue ? (FFlags | 2) : (FFlags & ~2);
  if (AValue)
    std::stable_sort(FData.begin(), FData.end(),
                     [](const TItem& A, const TItem& B) { return A.ECode < B.ECode; });
}

// The group code is narrowed to 16 bits for storage. The value is moved in, so strings and blocks
// are not copied again.
int32_t TkvCADExtendedData::AddItem(int16_t ACode, int32_t AGroupCode, TValue AValue) {
  TItem item{ACode, static_cast<int16_t>(AGroupCode), std::move(AValue)};
  if (GetSorted()) {
    // Before the items of equal code, as the typed lists insert.
    auto it = std::lower_bound(FData.begin(), FData.end(), ACode,
                               [](const TItem& E, int16_t C) { return E.ECode < C; });
    // With codes 10, 20, 20, 30 a new 20 goes to position 1, so it becomes the one IndexOfCode
    // finds. The items behind it move up by one position.
    it = FData.insert(it, std::move(item));
    return static_cast<int32_t>(it - FData.begin());
  }
  FData.push_back(std::move(item));
  return static_cast<int32_t>(FData.size()) - 1;
}

// In this and the following Add methods the exact parameter type selects the variant alternative,
// and with it the kind that GetDataType reports. Widening a parameter type would change the stored
// kind.
int32_t TkvCADExtendedData::AddByte(int16_t ACode, uint8_t AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddInt16(int16_t ACode, int16_t AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddInt(int16_t ACode, int32_t AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddInt64(int16_t ACode, int64_t AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddSingle(int16_t ACode, float AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddDouble(int16_t ACode, double AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddPoint(int16_t ACode, const TFPoint& AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddPoint2D(int16_t ACode, const TF2DPoint& AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
// Only the pointer is stored. Deleting the item or clearing the data does not free the object.
int32_t TkvCADExtendedData::AddObject(int16_t ACode, void* AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, AData);
}
int32_t TkvCADExtendedData::AddString(int16_t ACode, std::string_view AData, int32_t AGroupCode) {
  return AddItem(ACode, AGroupCode, CutString(AData));
}
int32_t TkvCADExtendedData::AddBinary(int16_t ACode, uint8_t ACount, const uint8_t* AData,
                                      int32_t AGroupCode) {
  // The block is one byte longer than the data because the count comes first. A count of 0 still
  // gives a block of one byte, so GetDataBinary answers a pointer for it and not nullptr.
  std::vector<uint8_t> block(1 + size_t(ACount), 0);
  block[0] = ACount;
  if (AData) std::copy(AData, AData + ACount, block.begin() + 1);
  return AddItem(ACode, AGroupCode, std::move(block));
}

int32_t TkvCADExtendedData::AddListPoints(int16_t ACodeCount, int16_t ACodePoint,
                                          std::span<const TFPoint> AList) {
  if (AList.empty()) return -1;
  // The count goes in before the points. With sorting off, the items therefore lie together at the
  // end: three points give a count item of 3 followed by three point items in list order.
  const int32_t result = AddInt(ACodeCount, static_cast<int32_t>(AList.size()), 1071);
  for (const TFPoint& p : AList)
    AddPoint(ACodePoint, p, 1010);
  return result;
}

int32_t TkvCADExtendedData::AddListPoints2D(int16_t ACodeCount, int16_t ACodePoint,
                                            std::span<const TF2DPoint> AList) {
  if (AList.empty()) return -1;
  const int32_t result = AddInt(ACodeCount, static_cast<int32_t>(AList.size()), 1071);
  for (const TF2DPoint& p : AList)
    AddPoint2D(ACodePoint, p, 1010);
  return result;
}

// ---- addressing
// -----------------------------------------------------------------------------------

TkvCADExtendedData::TItem* TkvCADExtendedData::Resolve(int32_t AIndex) {
  // Reuses the const lookup so that reading and writing address items by the same rule. The cast
  // is valid because this overload runs on a non-const container.
  return const_cast<TItem*>(std::as_const(*this).Resolve(AIndex));
}

const TkvCADExtendedData::TItem* TkvCADExtendedData::Resolve(int32_t AIndex) const {
  // A code that no item has becomes -1 here and is then turned away by the range check, so callers
  // need to test only for nullptr.
  if (GetUseCode()) AIndex = IndexOfCode(AIndex);
  if (AIndex < 0 || AIndex >= GetDataCount()) return nullptr;
  return &FData[size_t(AIndex)];
}

// There is no conversion between kinds: an edtInt16 item read through GetDataInt answers 0. A
// stored 0 and a missing item look the same here; GetDataType tells them apart.
template <class T> T TkvCADExtendedData::Get(int32_t AIndex) const {
  const TItem* item = Resolve(AIndex);
  if (!item) return T{};
  const T* v = std::get_if<T>(&item->Value);
  return v ? *v : T{};
}

// An item of another kind keeps its value, since a setter never changes the kind. To store another
// kind, call ChangeType first.
template <class T> void TkvCADExtendedData::Set(int32_t AIndex, T AValue) {
  TItem* item = Resolve(AIndex);
  if (!item) return;
  if (T* v = std::get_if<T>(&item->Value)) *v = std::move(AValue);
}

uint8_t TkvCADExtendedData::GetDataByte(int32_t AIndex) const {
  return Get<uint8_t>(AIndex);
}
int16_t TkvCADExtendedData::GetDataInt16(int32_t AIndex) const {
  return Get<int16_t>(AIndex);
}
int32_t TkvCADExtendedData::GetDataInt(int32_t AIndex) const {
  return Get<int32_t>(AIndex);
}
int64_t TkvCADExtendedData::GetDataInt64(int32_t AIndex) const {
  return Get<int64_t>(AIndex);
}
float TkvCADExtendedData::GetDataSingle(int32_t AIndex) const {
  return Get<float>(AIndex);
}
double TkvCADExtendedData::GetDataDouble(int32_t AIndex) const {
  return Get<double>(AIndex);
}
TFPoint TkvCADExtendedData::GetDataPoint(int32_t AIndex) const {
  return Get<TFPoint>(AIndex);
}
TF2DPoint TkvCADExtendedData::GetDataPoint2D(int32_t AIndex) const {
  return Get<TF2DPoint>(AIndex);
}
void* TkvCADExtendedData::GetDataObject(int32_t AIndex) const {
  return Get<void*>(AIndex);
}

std::string TkvCADExtendedData::GetDataString(int32_t AIndex) const {
  return Utf16ToUtf8(Get<std::u16string>(AIndex));
}

// The pointer leads into the item's own vector. A binary item fresh from ChangeType has no count
// byte yet and gives nullptr.
const uint8_t* TkvCADExtendedData::GetDataBinary(int32_t AIndex) const {
  const TItem* item = Resolve(AIndex);
  if (!item) return nullptr;
  const auto* v = std::get_if<std::vector<uint8_t>>(&item->Value);
  return (v && !v->empty()) ? v->data() : nullptr;
}

TkvExtDataType TkvCADExtendedData::GetDataType(int32_t AIndex) const {
  const TItem* item = Resolve(AIndex);
  // The variant index is used as the enum value, so the alternatives of TValue must stay in the
  // same order as TkvExtDataType: monostate is 0 and void* is 11.
  return item ? static_cast<TkvExtDataType>(item->Value.index()) : edtUndefined;
}

int32_t TkvCADExtendedData::GetGroupCode(int32_t AIndex) const {
  const TItem* item = Resolve(AIndex);
  return item ? item->EGroupCode : 0;
}

// Skips Resolve on purpose of its contract: even while AIndex means a code elsewhere, a loop over
// the positions can list the codes.
int32_t TkvCADExtendedData::GetDataCode(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= GetDataCount()) return -1;
  return FData[size_t(AIndex)].ECode;
}

TkvExtData TkvCADExtendedData::GetData(int32_t AIndex) const {
  const TItem* item = Resolve(AIndex);
  if (!item) return {};
  TkvExtData r;
  r.EType = static_cast<TkvExtDataType>(item->Value.index());
  r.ECode = item->ECode;
  r.EGroupCode = item->EGroupCode;
  // The visitor must take the value by reference, because EData is the address of the stored
  // value; a copy would be gone on return. For an object item EData points at the stored pointer,
  // not at the object.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          r.EData = nullptr;
        else if constexpr (std::is_same_v<T, std::u16string> ||
                           std::is_same_v<T, std::vector<uint8_t>>)
          r.EData = v.empty() ? nullptr : v.data();
        else
          r.EData = &v;
      },
      item->Value);
  return r;
}

void TkvCADExtendedData::SetDataByte(int32_t AIndex, uint8_t AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataInt16(int32_t AIndex, int16_t AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataInt(int32_t AIndex, int32_t AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataInt64(int32_t AIndex, int64_t AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataSingle(int32_t AIndex, float AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataDouble(int32_t AIndex, double AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataPoint(int32_t AIndex, const TFPoint& AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataPoint2D(int32_t AIndex, const TF2DPoint& AValue) {
  Set(AIndex, AValue);
}
void TkvCADExtendedData::SetDataObject(int32_t AIndex, void* AValue) {
  Set(AIndex, AValue);
}

void TkvCADExtendedData::SetDataString(int32_t AIndex, std::string_view AValue) {
  Set(AIndex, CutString(AValue));
}

// The first byte tells how many more are read, so the buffer must hold 1 + AValue[0] bytes. A
// block starting with 3 is stored as four bytes. The new block may differ in length from the old
// one.
void TkvCADExtendedData::SetDataBinary(int32_t AIndex, const uint8_t* AValue) {
  if (!AValue) return;
  Set(AIndex, std::vector<uint8_t>(AValue, AValue + 1 + size_t(AValue[0])));
}

void TkvCADExtendedData::SetDataCode(int32_t AIndex, int16_t AValue) {
  if (TItem* item = Resolve(AIndex)) item->ECode = AValue;
}

void TkvCADExtendedData::SetGroupCode(int32_t AIndex, int32_t AValue) {
  if (TItem* item = Resolve(AIndex)) item->EGroupCode = static_cast<int16_t>(AValue);
}

void TkvCADExtendedData::ChangeType(int32_t AIndex, TkvExtDataType ANewType) {
  if (AIndex < 0 || AIndex >= GetDataCount() || ANewType > edtObject) return;
  TValue& v = FData[size_t(AIndex)].Value;
  // An item already of the new kind keeps its value; a real change drops the old one. In the cases
  // below the type of each assigned value picks the alternative, hence the casts on the zeros.
  if (v.index() == ANewType) return;
  switch (ANewType) {
  case edtUndefined:
    v = std::monostate{};
    break;
  case edtByte:
    v = uint8_t(0);
    break;
  case edtInt16:
    v = int16_t(0);
    break;
  case edtInt:
    v = int32_t(0);
    break;
  case edtInt64:
    v = int64_t(0);
    break;
  case edtSingle:
    v = 0.0f;
    break;
  case edtDouble:
    v = 0.0;
    break;
  case edtString:
    v = std::u16string();
    break;
  case edtF2DPoint:
    v = TF2DPoint{};
    break;
  case edtF3DPoint:
    v = TFPoint{};
    break;
  case edtBinary:
    v = std::vector<uint8_t>();
    break;
  case edtObject:
    // The cast gives the exact void* type, so the chosen alternative does not hang on what a bare
    // nullptr converts to.
    v = static_cast<void*>(nullptr);
    break;
  }
}

// ---- searching and deleting
// -------------------------------------------------------------------------

int32_t TkvCADExtendedData::IndexOfCode(int32_t ACode) const {
  if (GetSorted()) {
    // The search finds the first item whose code is not below ACode, so equality must still be
    // checked. Codes are compared as 32-bit values: 65546 does not match an item with code 10.
    auto it = std::lower_bound(FData.begin(), FData.end(), ACode,
                               [](const TItem& E, int32_t C) { return E.ECode < C; });
    return (it != FData.end() && it->ECode == ACode) ? static_cast<int32_t>(it - FData.begin())
                                                     : -1;
  }
  for (size_t i = 0; i < FData.size(); ++i)
    if (FData[i].ECode == ACode) return static_cast<int32_t>(i);
  return -1;
}

// AIndex is written only on success. It receives a position, also while GetUseCode is set.
bool TkvCADExtendedData::HasCode(int16_t ACode, int32_t* AIndex) const {
  const int32_t i = IndexOfCode(ACode);
  if (i < 0) return false;
  if (AIndex) *AIndex = i;
  return true;
}

void TkvCADExtendedData::Delete(int32_t AIndex) {
  // Resolve answers a pointer, and its distance from the start of the vector gives the position to
  // erase. While codes are in use, one call removes only the first item with that code.
  if (TItem* item = Resolve(AIndex)) FData.erase(FData.begin() + (item - FData.data()));
  if (FData.empty()) FData.shrink_to_fit();
}

void TkvCADExtendedData::ClearData() {
  // Swapping with an empty vector also gives the memory back, which clear() would not promise. The
  // flags stay.
  std::vector<TItem>().swap(FData);
}

void TkvCADExtendedData::AssignData(const TkvCADExtendedData& Source) {
  // Without this test ClearData would empty the source before it is copied.
  if (&Source == this) return;
  ClearData();
  // The flags travel with the items, so the sorted bit keeps matching the order of the copied
  // list.
  FFlags = Source.FFlags;
  FData = Source.FData;
  for (TItem& item : FData)
    if (item.Value.index() == edtBinary) item.EGroupCode = 1004;
}

TkvExtDataType TkvCADExtendedData::GetTypeByCode(int32_t ACode) {
  struct TRange {
    int32_t Lo, Hi;
    TkvExtDataType Kind;
  };
  // Bounds are inclusive and the ranges do not overlap, so their order does not affect the answer.
  // Codes in the gaps, such as 80 or 150, give edtUndefined.
  static constexpr TRange Ranges[] = {
      {0, 4, edtString},      {5, 5, edtInt64},        {6, 9, edtString},
      {10, 37, edtF3DPoint},  {38, 59, edtDouble},     {60, 79, edtInt16},
      {90, 99, edtInt},       {100, 104, edtString},   {105, 105, edtInt64},
      {106, 109, edtString},  {110, 149, edtDouble},   {170, 179, edtInt16},
      {210, 239, edtDouble},  {270, 289, edtInt16},    {290, 299, edtByte},
      {300, 309, edtString},  {310, 369, edtInt64},    {370, 389, edtInt16},
      {390, 399, edtInt64},   {400, 409, edtInt16},    {410, 419, edtString},
      {999, 1009, edtString}, {1010, 1059, edtDouble}, {1060, 1070, edtInt16},
      {1071, 1071, edtInt}};
  for (const TRange& r : Ranges)
    if (ACode >= r.Lo && ACode <= r.Hi) return r.Kind;
  return edtUndefined;
}
