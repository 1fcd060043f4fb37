/*
 * Stores an in-memory registry in one flat map and holds the pointer to the reader that callers
 * get. Writing goes through AddKey, which first builds the chain of parent keys, so a value has an
 * entry to go into. The reading methods share Find, which turns view, root and path into an entry
 * or null.
 */
#include "platform/Registry.h"

#include "platform/Text.h"

struct TMemoryRegistry::TKey {
  std::vector<std::string> SubKeys;          // names as written, first creation order
  std::map<std::string, std::string> Values; // by lower-cased name
};

namespace {

// "A\\b\\" and "a\b" name the same key.
std::string NormalizeKey(std::string_view AKey) {
  std::string out;
  std::string part;
  auto flush = [&] {
    // Empty parts are dropped, so leading, trailing and doubled separators vanish: "/A//b/"
    // becomes "A\b".
    if (part.empty()) return;
    if (!out.empty()) out += '\\';
    out += part;
    part.clear();
  };
  for (char c : AKey) {
    if (c == '\\' || c == '/')
      flush();
    else
      part += c;
  }
  flush();
  return out;
}

// LocalMachine in View32 with "Software\X" gives "11:software\x"; one digit each for view and root
// keeps equal paths apart.
std::string MapKey(TRegistryRoot ARoot, TRegistryView AView, std::string_view ANormalized) {
  std::string k;
  k += char('0' + int(AView));
  k += char('0' + int(ARoot));
  k += ':';
  k += Utf8LowerCase(ANormalized);
  return k;
}

const TRegistryReader* InstalledReader = nullptr; // the hook; nullptr = the empty reader

} // namespace

// Defined here, where TKey is complete, because the map's unique_ptr must be able to delete it.
TMemoryRegistry::TMemoryRegistry() = default;
TMemoryRegistry::~TMemoryRegistry() = default;

void TMemoryRegistry::AddKey(TRegistryRoot ARoot, std::string_view AKey, TRegistryView AView) {
  const std::string path = NormalizeKey(AKey);
  std::string parent;
  std::string current;
  size_t start = 0;
  // The root itself is a key too, so that its subkeys can be listed.
  auto& root = FKeys[MapKey(ARoot, AView, "")];
  if (!root) root = std::make_unique<TKey>();
  while (start <= path.size() && !path.empty()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    current = path.substr(0, end);
    auto& key = FKeys[MapKey(ARoot, AView, current)];
    // Only a new key is listed in its parent, so adding "a" after "A" keeps the first spelling
    // without a duplicate. The parent's entry exists already, from the root step or the previous
    // turn.
    if (!key) {
      key = std::make_unique<TKey>();
      FKeys[MapKey(ARoot, AView, parent)]->SubKeys.push_back(name);
    }
    parent = current;
    start = end + 1;
  }
}

void TMemoryRegistry::WriteString(TRegistryRoot ARoot, std::string_view AKey,
                                  std::string_view AName, std::string_view AValue,
                                  TRegistryView AView) {
  AddKey(ARoot, AKey, AView);
  FKeys[MapKey(ARoot, AView, NormalizeKey(AKey))]->Values[Utf8LowerCase(AName)] = AValue;
}

const TMemoryRegistry::TKey* TMemoryRegistry::Find(TRegistryRoot ARoot, std::string_view AKey,
                                                   TRegistryView AView) const {
  const std::string path = NormalizeKey(AKey);
  auto it = FKeys.find(MapKey(ARoot, AView, path));
  // The fallback replaces a whole key and merges nothing: after "A\C" in Default and "A\B" in
  // View32, listing "A" in View32 gives only "B".
  if (it == FKeys.end() && AView != TRegistryView::Default)
    it = FKeys.find(MapKey(ARoot, TRegistryView::Default, path));
  return it == FKeys.end() ? nullptr : it->second.get();
}

bool TMemoryRegistry::KeyExists(TRegistryRoot ARoot, std::string_view AKey,
                                TRegistryView AView) const {
  return Find(ARoot, AKey, AView) != nullptr;
}

bool TMemoryRegistry::GetKeyNames(TRegistryRoot ARoot, std::string_view AKey,
                                  std::vector<std::string>& ANames, TRegistryView AView) const {
  ANames.clear();
  const TKey* key = Find(ARoot, AKey, AView);
  if (!key) return false;
  ANames = key->SubKeys;
  return true;
}

// On failure AValue keeps what it held, unlike the list in GetKeyNames, which is emptied.
bool TMemoryRegistry::ReadString(TRegistryRoot ARoot, std::string_view AKey, std::string_view AName,
                                 std::string& AValue, TRegistryView AView) const {
  const TKey* key = Find(ARoot, AKey, AView);
  if (!key) return false;
  auto it = key->Values.find(Utf8LowerCase(AName));
  if (it == key->Values.end()) return false;
  AValue = it->second;
  return true;
}

const TRegistryReader& GetRegistry() {
  static const TEmptyRegistry Empty;
  return InstalledReader ? *InstalledReader : Empty;
}

// Passing the answer back later restores the earlier state, null included.
const TRegistryReader* SetRegistry(const TRegistryReader* AReader) {
  const TRegistryReader* previous = InstalledReader;
  InstalledReader = AReader;
  return previous;
}
