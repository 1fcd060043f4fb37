#pragma once
// The engine's string list: lines with an attached object slot, optionally kept sorted, with
// name=value access and text forms split at a settable line break or a delimiter.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TkvStringList;
using TkvStringListSortCompare = int (*)(const TkvStringList& List, int32_t Index1, int32_t Index2);

class TkvStringList {
public:
  TkvStringList() = default;
  virtual ~TkvStringList() = default;
  TkvStringList(const TkvStringList&) = default;
  TkvStringList& operator=(const TkvStringList&) = default;

  int32_t Count() const { return int32_t(FItems.size()); }
  const std::string& Get(int32_t Index) const;
  const std::string& operator[](int32_t Index) const { return Get(Index); }
  void Put(int32_t Index, std::string S);
  // The object slot: an object the list does not own, or a small tag (GetTag/PutTag).
  void* GetObject(int32_t Index) const;
  void PutObject(int32_t Index, void* AObject);
  uintptr_t GetTag(int32_t Index) const { return reinterpret_cast<uintptr_t>(GetObject(Index)); }
  void PutTag(int32_t Index, uintptr_t ATag) { PutObject(Index, reinterpret_cast<void*>(ATag)); }

  // On a sorted list Add inserts at the place of the line; a line already there is ignored
  // (its index returned), accepted or refused with EListError, as Duplicates says.
  int32_t Add(std::string S) { return AddObject(std::move(S), nullptr); }
  virtual int32_t AddObject(std::string S, void* AObject);
  void AddStrings(const TkvStringList& Strings);
  void Insert(int32_t Index, std::string S) { InsertObject(Index, std::move(S), nullptr); }
  void InsertObject(int32_t Index, std::string S, void* AObject);
  void Delete(int32_t Index);
  virtual void Clear();
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  void Assign(const TkvStringList& Source);
  void SetCapacity(int32_t ACapacity) { FItems.reserve(size_t(ACapacity > 0 ? ACapacity : 0)); }

  // Binary search of a sorted list: True when found; Index is the (first) match or the insertion
  // place.
  virtual bool Find(std::string_view S, int32_t& Index) const;
  virtual int32_t IndexOf(std::string_view S) const;
  virtual int32_t IndexOfName(std::string_view Name) const;
  int32_t IndexOfObject(const void* AObject) const;

  virtual void Sort();
  void CustomSort(TkvStringListSortCompare Compare);
  virtual int CompareStrings(std::string_view S1, std::string_view S2) const;

  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  // Name=value lines.
  char GetNameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }
  std::string GetName(int32_t Index) const;
  std::string GetValueFromIndex(int32_t Index) const;
  std::string GetValue(std::string_view Name) const;
  // An empty value deletes the line of the name.
  void SetValue(std::string_view Name, std::string_view Value);

  // Text: every line followed by the line break. With the default line break, reading accepts
  // CR, LF and CR LF alike.
  const std::string& GetLineBreak() const { return FLineBreak; }
  void SetLineBreak(std::string Value) { FLineBreak = std::move(Value); }
  std::string GetText() const;
  void SetText(std::string_view Value);

  // Delimited text: items split at the delimiter (and, unless strict, at blanks and control
  // characters); the quote character groups an item.
  char GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char GetQuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }
  bool GetStrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
  std::string GetDelimitedText() const;
  void SetDelimitedText(std::string_view Value);
  std::string GetCommaText() const;
  void SetCommaText(std::string_view Value);

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }

protected:
  struct TItem {
    std::string S;
    void* Object = nullptr;
  };
  void CheckIndex(int32_t Index) const;
  void InsertItem(int32_t Index, std::string S, void* AObject);
  const std::vector<TItem>& Items() const { return FItems; }

private:
  std::vector<TItem> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
  char FNameValueSeparator = '=';
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
  int32_t FUpdateCount = 0;
  std::string FLineBreak = "\r\n";
};

// The engine's historical names of the same list.
using TkvStringListV6 = TkvStringList;
using TkvStringListV7 = TkvStringList;
using TkvStringListV2005 = TkvStringList;

// Sorted name=value lines, each with an unsigned 32-bit type tag, searched by name.
class TkvStringListNamed : public TkvStringList {
public:
  TkvStringListNamed();
  int32_t AddNameValue(std::string_view AName, std::string_view AValue, uint32_t AType);
  uint32_t GetType(int32_t Index) const { return uint32_t(GetTag(Index)); }
  int32_t IndexOfName(std::string_view Name) const override;
  bool FindName(std::string_view Name, int32_t& Index) const;
  // Lines sort by name, then value, so that the binary search by name finds every name.
  int CompareStrings(std::string_view S1, std::string_view S2) const override;
};

// Frees the object of every line as a T, from the last line to the first, then clears the list.
template <class T> void FreeStringsObjects(TkvStringList* Strings) {
  if (!Strings) return;
  for (int32_t i = Strings->Count() - 1; i >= 0; --i) {
    delete static_cast<T*>(Strings->GetObject(i));
    Strings->PutObject(i, nullptr);
  }
  Strings->Clear();
}

// The platform's string compare: the list collation, case-sensitive or not.
int CompareStrCase(std::string_view A, std::string_view B, bool ACaseSensitive);
