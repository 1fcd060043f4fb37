/*
 * Keeps lines and their object slots together in one vector. Sorting and searching compare through
 * the virtual CompareStrings, so a subclass changes the order by overriding it, as the named list
 * does. Additions pass through AddObject, which asks Find for the place when the list is sorted;
 * the text and delimited readers clear the list and then add item by item. Put and InsertObject
 * refuse a sorted list, because the binary search relies on the order.
 */
#include "foundation/kvStringLists.h"

#include <algorithm>

#include "foundation/kvStringListsCollate.h"
#include "platform/Exception.h"

namespace {

bool IsBlankOrControl(char c) {
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
  // otherwise be negative and count as control characters.
  return static_cast<unsigned char>(c) <= ' ';
}

// Quotes inside the item are doubled, so a"b is written as "a""b"; SetDelimitedText undoes this.
std::string QuoteItem(std::string_view S, char Quote) {
  std::string r(1, Quote);
  for (char c : S) {
    r += c;
    if (c == Quote) r += c;
  }
  r += Quote;
  return r;
}

} // namespace

int CompareStrCase(std::string_view A, std::string_view B, bool ACaseSensitive) {
  return kvCollate(A, B, ACaseSensitive);
}

void TkvStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

const std::string& TkvStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[size_t(Index)].S;
}

void TkvStringList::Put(int32_t Index, std::string S) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  FItems[size_t(Index)].S = std::move(S);
}

void* TkvStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FItems[size_t(Index)].Object;
}

void TkvStringList::PutObject(int32_t Index, void* AObject) {
  CheckIndex(Index);
  FItems[size_t(Index)].Object = AObject;
}

int32_t TkvStringList::AddObject(std::string S, void* AObject) {
  int32_t index = Count();
  // Find sets index to the insertion place even when it returns False, so the insert below keeps
  // the order. With dupIgnore the existing line keeps its own object and AObject is not stored.
  if (FSorted && Find(S, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EListError("String list does not allow duplicates");
  }
  InsertItem(index, std::move(S), AObject);
  return index;
}

void TkvStringList::AddStrings(const TkvStringList& Strings) {
  // Adding a list to itself would grow the vector while the loop walks it and invalidate its
  // iterators, hence the copy.
  if (&Strings == this) {
    TkvStringList copy(Strings);
    AddStrings(copy);
    return;
  }
  for (const TItem& item : Strings.FItems)
    AddObject(item.S, item.Object);
}

void TkvStringList::InsertObject(int32_t Index, std::string S, void* AObject) {
  if (FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  InsertItem(Index, std::move(S), AObject);
}

// Checks nothing itself: the caller must pass an index from 0 to Count that also suits the order
// of a sorted list.
void TkvStringList::InsertItem(int32_t Index, std::string S, void* AObject) {
  FItems.insert(FItems.begin() + Index, TItem{std::move(S), AObject});
}

void TkvStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

void TkvStringList::Clear() {
  FItems.clear();
}

void TkvStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

void TkvStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // NewIndex is the final position, counted after the removal: in A B C D, Move(0, 2) gives B C A
  // D.
  TItem item = std::move(FItems[size_t(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(item));
}

void TkvStringList::Assign(const TkvStringList& Source) {
  if (&Source == this) return;
  *this = Source;
}

// Valid only while the lines stand in CompareStrings order. On a miss, lo ends at the first line
// greater than S, or at Count.
bool TkvStringList::Find(std::string_view S, int32_t& Index) const {
  bool found = false;
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = CompareStrings(FItems[size_t(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates one hit is enough: lo = mid with hi = mid - 1 ends the loop.
        // Otherwise the search goes on to the left, so in a b b c the search for b gives 1.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int32_t TkvStringList::IndexOf(std::string_view S) const {
  if (FSorted) {
    int32_t index;
    return Find(S, index) ? index : -1;
  }
  for (size_t i = 0; i < FItems.size(); ++i)
    if (CompareStrings(FItems[i].S, S) == 0) return int32_t(i);
  return -1;
}

int32_t TkvStringList::IndexOfName(std::string_view Name) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    std::string_view s = FItems[i].S;
    size_t p = s.find(FNameValueSeparator);
    // Lines without a separator never match, not even when the whole line equals the name.
    if (p != std::string_view::npos && CompareStrings(s.substr(0, p), Name) == 0) return int32_t(i);
  }
  return -1;
}

int32_t TkvStringList::IndexOfObject(const void* AObject) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Object == AObject) return int32_t(i);
  return -1;
}

int TkvStringList::CompareStrings(std::string_view S1, std::string_view S2) const {
  return kvCollate(S1, S2, FCaseSensitive);
}

void TkvStringList::Sort() {
  // Being stable, the sort leaves lines that compare equal in their previous relative order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& a, const TItem& b) { return CompareStrings(a.S, b.S) < 0; });
}

void TkvStringList::CustomSort(TkvStringListSortCompare Compare) {
  if (FSorted || Count() < 2 || !Compare) return;
  // The callback sees indexes, so sort a permutation against the list as it stands.
  std::vector<int32_t> order(FItems.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = int32_t(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return Compare(*this, a, b) < 0; });
  // Items are moved only after sorting has finished, since Compare reads the list itself and needs
  // every line still in place.
  std::vector<TItem> sorted;
  sorted.reserve(FItems.size());
  for (int32_t i : order)
    sorted.push_back(std::move(FItems[size_t(i)]));
  FItems = std::move(sorted);
}

void TkvStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Duplicates already in the list stay; the Duplicates setting acts only on later additions.
  if (Value) Sort();
  FSorted = Value;
}

void TkvStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  // The flag has to change before Sort, because CompareStrings reads it.
  FCaseSensitive = Value;
  if (FSorted) Sort();
}

std::string TkvStringList::GetName(int32_t Index) const {
  const std::string& s = Get(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TkvStringList::GetValueFromIndex(int32_t Index) const {
  const std::string& s = Get(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TkvStringList::GetValue(std::string_view Name) const {
  int32_t i = IndexOfName(Name);
  return i < 0 ? std::string() : GetValueFromIndex(i);
}

void TkvStringList::SetValue(std::string_view Name, std::string_view Value) {
  int32_t i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line = std::string(Name) + FNameValueSeparator + std::string(Value);
  if (i < 0) {
    Add(std::move(line));
  } else if (FSorted) {
    Delete(i);
    Add(std::move(line));
  } else {
    Put(i, std::move(line));
  }
}

std::string TkvStringList::GetText() const {
  std::string r;
  for (const TItem& item : FItems) {
    r += item.S;
    r += FLineBreak;
  }
  return r;
}

void TkvStringList::SetText(std::string_view Value) {
  Clear();
  // An empty line break must take this branch: searching for it below would match at p each time
  // and never advance.
  if (FLineBreak == "\r\n" || FLineBreak.empty()) {
    size_t p = 0;
    while (p < Value.size()) {
      size_t e = Value.find_first_of("\r\n", p);
      if (e == std::string_view::npos) e = Value.size();
      Add(std::string(Value.substr(p, e - p)));
      p = e;
      // CR and then LF are consumed as one break, so "a", CR LF, CR LF, "b" gives three lines, the
      // middle one empty. A break at the very end adds no line.
      if (p < Value.size() && Value[p] == '\r') ++p;
      if (p < Value.size() && Value[p] == '\n') ++p;
    }
    return;
  }
  size_t p = 0;
  while (p < Value.size()) {
    size_t e = Value.find(FLineBreak, p);
    if (e == std::string_view::npos) {
      Add(std::string(Value.substr(p)));
      break;
    }
    Add(std::string(Value.substr(p, e - p)));
    p = e + FLineBreak.size();
  }
}

std::string TkvStringList::GetDelimitedText() const {
  // A single empty line is written as two quote characters, since empty text would read back as an
  // empty list.
  if (FItems.size() == 1 && FItems[0].S.empty()) return std::string(2, FQuoteChar);
  std::string r;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) r += FDelimiter;
    const std::string& s = FItems[i].S;
    bool quote = s.find(FQuoteChar) != std::string::npos || s.find(FDelimiter) != std::string::npos;
    // In non-strict mode blanks separate items on reading, so an item containing one needs quotes
    // to stay whole.
    if (!FStrictDelimiter && std::any_of(s.begin(), s.end(), IsBlankOrControl)) quote = true;
    r += quote ? QuoteItem(s, FQuoteChar) : s;
  }
  return r;
}

void TkvStringList::SetDelimitedText(std::string_view Value) {
  Clear();
  size_t p = 0, n = Value.size();
  auto skipBlanks = [&] {
    if (!FStrictDelimiter)
      while (p < n && IsBlankOrControl(Value[p]))
        ++p;
  };
  skipBlanks();
  // Each pass reads one item, then its delimiter. In non-strict mode blanks alone also separate,
  // so a b,"c d" gives a, b and c d.
  while (p < n) {
    std::string item;
    if (Value[p] == FQuoteChar) {
      ++p;
      while (p < n) {
        if (Value[p] == FQuoteChar) {
          if (p + 1 < n && Value[p + 1] == FQuoteChar) {
            item += FQuoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += Value[p++];
      }
    } else {
      size_t s = p;
      while (p < n && Value[p] != FDelimiter && (FStrictDelimiter || !IsBlankOrControl(Value[p])))
        ++p;
      item.assign(Value.substr(s, p - s));
    }
    Add(std::move(item));
    skipBlanks();
    if (p < n && Value[p] == FDelimiter) {
      // A delimiter as the last character stands for one more, empty item: "a," gives two items.
      if (p + 1 == n) Add(std::string());
      ++p;
      skipBlanks();
    } else if (p < n && FStrictDelimiter) {
      ++p; // a stray character after a quoted item
    }
  }
}

std::string TkvStringList::GetCommaText() const {
  // The copy takes only the items and has the default comma, double quote and non-strict mode, so
  // this list's own settings play no part.
  TkvStringList copy;
  copy.FItems = FItems;
  return copy.GetDelimitedText();
}

void TkvStringList::SetCommaText(std::string_view Value) {
  char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  // SetDelimitedText reads its settings from the fields, so they are swapped for the comma format
  // and put back afterwards.
  FDelimiter = ',';
  FQuoteChar = '"';
  FStrictDelimiter = false;
  SetDelimitedText(Value);
  FDelimiter = d;
  FQuoteChar = q;
  FStrictDelimiter = strict;
}

TkvStringListNamed::TkvStringListNamed() {
  // The list is still empty, so the sorting these setters trigger costs nothing.
  SetSorted(true);
  SetCaseSensitive(true);
  SetDuplicates(dupIgnore);
  SetNameValueSeparator('=');
}

int32_t TkvStringListNamed::AddNameValue(std::string_view AName, std::string_view AValue,
                                         uint32_t AType) {
  std::string line(AName);
  line += GetNameValueSeparator();
  line += AValue;
  // The type number itself sits in the object slot and points to nothing, so FreeStringsObjects
  // must not be used on such a list. Since lines compare by name and value, w=1 and w=2 can both
  // be present, while a repeated w=1 keeps its first type.
  return AddObject(std::move(line), reinterpret_cast<void*>(uintptr_t(AType)));
}

int32_t TkvStringListNamed::IndexOfName(std::string_view Name) const {
  if (!GetSorted()) return TkvStringList::IndexOfName(Name);
  int32_t index;
  return FindName(Name, index) ? index : -1;
}

bool TkvStringListNamed::FindName(std::string_view Name, int32_t& Index) const {
  bool found = false;
  int32_t lo = 0, hi = Count() - 1;
  const char sep = GetNameValueSeparator();
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    std::string_view line = Items()[size_t(mid)].S;
    // A line without a separator counts as a name in full, matching the order in CompareStrings.
    std::string_view name = line.substr(0, std::min(line.find(sep), line.size()));
    int c = kvCollate(name, Name, GetCaseSensitive());
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Unless duplicates are accepted, the search stops at the first hit, which among several
        // lines of one name need not be the topmost.
        if (GetDuplicates() != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int TkvStringListNamed::CompareStrings(std::string_view S1, std::string_view S2) const {
  const char sep = GetNameValueSeparator();
  size_t p1 = S1.find(sep), p2 = S2.find(sep);
  int c = kvCollate(S1.substr(0, p1), S2.substr(0, p2), GetCaseSensitive());
  if (c != 0) return c;
  // With equal names, the line lacking a separator comes first: a, a=1, a=2, b.
  if ((p1 == std::string_view::npos) != (p2 == std::string_view::npos))
    return p1 == std::string_view::npos ? -1 : 1;
  if (p1 == std::string_view::npos) return 0;
  return kvCollate(S1.substr(p1 + 1), S2.substr(p2 + 1), GetCaseSensitive());
}
