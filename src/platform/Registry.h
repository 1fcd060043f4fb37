#pragma once
// A read-only registry: the place where Windows programs record folders and settings. This system
// has none, so the installed reader is empty unless someone (a test, an import of settings)
// installs one with content. Key paths use "\" between keys and ignore case, as on Windows.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TRegistryRoot { CurrentUser, LocalMachine, Users };
// Which view of a 64-bit registry to read; the default view where a reader has only one.
enum class TRegistryView { Default, View32, View64 };

class TRegistryReader {
public:
  virtual ~TRegistryReader() = default;
  virtual bool KeyExists(TRegistryRoot ARoot, std::string_view AKey,
                         TRegistryView AView = TRegistryView::Default) const = 0;
  // The subkey names of the key in their stored order; False when the key does not exist.
  virtual bool GetKeyNames(TRegistryRoot ARoot, std::string_view AKey,
                           std::vector<std::string>& ANames,
                           TRegistryView AView = TRegistryView::Default) const = 0;
  // A string value (an empty name reads the key's default value); False when absent.
  virtual bool ReadString(TRegistryRoot ARoot, std::string_view AKey, std::string_view AName,
                          std::string& AValue,
                          TRegistryView AView = TRegistryView::Default) const = 0;
};

// The reader with nothing in it.
class TEmptyRegistry : public TRegistryReader {
public:
  bool KeyExists(TRegistryRoot, std::string_view, TRegistryView) const override { return false; }
  bool GetKeyNames(TRegistryRoot, std::string_view, std::vector<std::string>& ANames,
                   TRegistryView) const override {
    ANames.clear();
    return false;
  }
  bool ReadString(TRegistryRoot, std::string_view, std::string_view, std::string&,
                  TRegistryView) const override {
    return false;
  }
};

// A reader filled in memory. Every view sees the same content unless a key is written for a
// particular view.
class TMemoryRegistry : public TRegistryReader {
public:
  TMemoryRegistry();
  ~TMemoryRegistry() override;
  // Creates the key and its parents; subkeys keep the order in which they were first created.
  void AddKey(TRegistryRoot ARoot, std::string_view AKey,
              TRegistryView AView = TRegistryView::Default);
  void WriteString(TRegistryRoot ARoot, std::string_view AKey, std::string_view AName,
                   std::string_view AValue, TRegistryView AView = TRegistryView::Default);

  bool KeyExists(TRegistryRoot ARoot, std::string_view AKey,
                 TRegistryView AView = TRegistryView::Default) const override;
  bool GetKeyNames(TRegistryRoot ARoot, std::string_view AKey, std::vector<std::string>& ANames,
                   TRegistryView AView = TRegistryView::Default) const override;
  bool ReadString(TRegistryRoot ARoot, std::string_view AKey, std::string_view AName,
                  std::string& AValue, TRegistryView AView = TRegistryView::Default) const override;

private:
  struct TKey;
  const TKey* Find(TRegistryRoot ARoot, std::string_view AKey, TRegistryView AView) const;
  std::map<std::string, std::unique_ptr<TKey>> FKeys; // by view, root and lower-cased path
};

// The installed reader (the empty one unless another was installed). SetRegistry(nullptr)
// restores the empty one; the caller keeps ownership of what it installs and answers the
// reader installed before.
const TRegistryReader& GetRegistry();
const TRegistryReader* SetRegistry(const TRegistryReader* AReader);
