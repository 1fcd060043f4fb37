#pragma once
// The name index of a table: entries under their name folded to one case (names equal ignoring
// case share a key), each key with its entries in the order they came, the last added answering.
// Open addressing over the keys' hashes: a lookup in a table of many thousand entries (anonymous
// blocks) reads one slot, where a node per key cost a chain of cache misses. A few names are
// looked up in the keys themselves, without slots: a drawing may hold a hundred thousand
// dictionaries of a name or two, and their slots would cost more than the names.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TkvDXFEntity;

// A name as the index files it: folded to one case, and the hash its lookup starts from.
struct TkvDXFNameKey {
  std::string Folded;
  uint64_t Hash = 0;
};

class TkvDXFNameIndex {
public:
  void Add(std::string_view AName, TkvDXFEntity* AEntity);
  // As Add and Find of a name whose KeyOf is AKey, without folding and hashing it again.
  void Add(TkvDXFNameKey AKey, TkvDXFEntity* AEntity);
  TkvDXFEntity* Find(const TkvDXFNameKey& AKey) const;
  static TkvDXFNameKey KeyOf(std::string_view AName) {
    TkvDXFNameKey K{Fold(AName)};
    K.Hash = HashOf(K.Folded);
    return K;
  }
  // The key of a name already folded, as KeyOf gives it.
  static TkvDXFNameKey KeyOfFolded(std::string AFolded) {
    TkvDXFNameKey K{std::move(AFolded)};
    K.Hash = HashOf(K.Folded);
    return K;
  }
  // Under AName first; anywhere when it is not there (its name changed without telling).
  bool Remove(std::string_view AName, const TkvDXFEntity* AEntity);
  TkvDXFEntity* Find(std::string_view AName) const;
  void Clear();
  // Room for ACount more names without growing.
  void Reserve(int32_t ACount);
  int32_t Count() const { return FCount; }
  // The hash a lookup of AName starts from.
  static uint64_t HashOfName(std::string_view AName) { return HashOf(Fold(AName)); }
  // Starts loading the slot where a lookup of a name of hash AHash begins: a caller that knows
  // its next names ahead hides the cache miss of a large table.
  void Prefetch(uint64_t AHash) const {
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[size_t(AHash) & (FSlots.size() - 1)]);
  }

private:
  // Most names have one entry: it is held in place, without a list of its own.
  struct TKeyEntries {
    std::string Key; // its hash is in its slot
    TkvDXFEntity* First = nullptr;
    std::vector<TkvDXFEntity*> More;
    TkvDXFEntity* Last() const { return More.empty() ? First : More.back(); }
  };
  struct TSlot {
    uint64_t Hash = 0;
    uint32_t Key = 0; // index in FKeys plus 1; 0 for a free slot
  };
  // Keys looked up one by one, without slots, up to this many.
  static constexpr size_t cLinear = 8;
  static constexpr size_t cNoKey = SIZE_MAX;
  static std::string Fold(std::string_view AName);
  static uint64_t HashOf(std::string_view AKey);
  // The index in FKeys of AKey, or cNoKey.
  size_t KeyIndexOf(std::string_view AKey, uint64_t AHash) const;
  // The slot of AKey, or of the free slot where it would go.
  size_t SlotOf(std::string_view AKey, uint64_t AHash) const;
  // Doubles the slots, or more until ACount keys fit (the keys all, where there were no slots).
  void Grow(size_t ACount = 0);
  // Takes key AIndex out of the slots and the keys.
  void EraseKey(size_t AIndex);
  bool EraseEntry(size_t AIndex, const TkvDXFEntity* AEntity);

  // The keys in chunks that never move once full: a table of many thousand names grows without
  // copying them all, and without an allocation every few names. The first chunk starts with
  // room for one name and doubles until it is full: most tables and dictionaries hold a
  // few names, and a drawing may have a hundred thousand dictionaries.
  class TKeys {
  public:
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    TKeyEntries& operator[](size_t I) { return FChunks[I / cChunk][I % cChunk]; }
    const TKeyEntries& operator[](size_t I) const { return FChunks[I / cChunk][I % cChunk]; }
    void push_back(TKeyEntries&& AKey);
    void pop_back();
    void clear();
    // Makes the chunks for ACount keys in all now: a table sized on another thread then fills
    // them without making (and faulting in) chunks on the thread that adds the names. The chunks
    // made at once lie in one block, on large pages where the system has them: a chunk at a
    // time, each heap growth waited for the other threads' page faults.
    void reserve(size_t ACount);

  private:
    static constexpr size_t cChunk = 512;
    static constexpr size_t cFirstChunk = 1;
    // Room for the next key: the first chunk doubles until it is full, later chunks are whole.
    void Extend();
    // The first chunk, the only one while it is short, made ACount long.
    void ResizeFirst(size_t ACount);
    // Where each chunk starts, in the blocks below.
    std::vector<TKeyEntries*> FChunks;
    // One chunk each, or several made by reserve; in the order of their chunks.
    std::vector<std::vector<TKeyEntries>> FBlocks;
    size_t FSize = 0;
    size_t FCapacity = 0; // keys the chunks hold
  };

  std::vector<TSlot> FSlots; // none, or a power of two long, at most half full
  TKeys FKeys;
  int32_t FCount = 0;
};
