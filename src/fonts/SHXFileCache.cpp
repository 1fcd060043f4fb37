/*
 * Answers existence questions about SHX paths from two caches, one for folders and one for files.
 * Lookup goes to the disk on the first question about a path and stores the answer, found or not,
 * so a file that appears later stays unseen. MarkSHXFileMissing can turn a stored file answer to
 * missing.
 */
#include "fonts/SHXFileCache.h"

#include "platform/Paths.h"

#include <mutex>
#include <unordered_map>

namespace {

struct TExistence {
  bool Exists = false;
  std::string RealName;
};

struct TExistenceCache {
  std::mutex Lock;
  std::unordered_map<std::string, TExistence> Entries;
};

std::string CacheKey(const std::string& APath) {
  std::string key = APath;
  // Only ASCII letters are folded, and separators are kept, so spellings that differ in the
  // separator get separate entries.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

// Paths come from drawings and search paths in any letter case and with either separator.
std::string FindOnDisk(const std::string& APath, bool AFolder) {
  if (APath.empty()) return {};
  std::string real = ResolvePathCaseInsensitive(APath);
  if (real.empty()) return {};
  return (AFolder ? DirectoryExists(real) : FileExists(real)) ? real : std::string();
}

TExistenceCache& FolderCache() {
  static TExistenceCache cache;
  return cache;
}

TExistenceCache& FileCache() {
  static TExistenceCache cache;
  return cache;
}

TExistence Lookup(TExistenceCache& ACache, const std::string& APath, bool AFolder) {
  // Held during the disk search too, so threads asking for the same path search once.
  std::lock_guard<std::mutex> guard(ACache.Lock);
  auto key = CacheKey(APath);
  auto it = ACache.Entries.find(key);
  if (it != ACache.Entries.end()) return it->second;
  TExistence e;
  e.RealName = FindOnDisk(APath, AFolder);
  e.Exists = !e.RealName.empty();
  ACache.Entries.emplace(std::move(key), e);
  return e;
}

} // namespace

bool SHXFolderExists(const std::string& APath) {
  return Lookup(FolderCache(), APath, true).Exists;
}

bool SHXFileExists(const std::string& APath) {
  return Lookup(FileCache(), APath, false).Exists;
}

std::string SHXRealFileName(const std::string& APath) {
  auto e = Lookup(FileCache(), APath, false);
  return e.Exists ? e.RealName : std::string();
}

void MarkSHXFileMissing(const std::string& APath) {
  auto& cache = FileCache();
  std::lock_guard<std::mutex> guard(cache.Lock);
  auto it = cache.Entries.find(CacheKey(APath));
  // RealName stays filled, which is why SHXRealFileName tests Exists first.
  if (it != cache.Entries.end()) it->second.Exists = false;
}
