#include "fonts/SHXFileCache.h"

#include <filesystem>
#include <mutex>
#include <system_error>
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
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

// The file or folder a path text names on disk, or empty.
std::string FindOnDisk(const std::string& APath, bool AFolder) {
  if (APath.empty()) return {};
  std::error_code ec;
  std::filesystem::path p(APath);
  bool ok =
      AFolder ? std::filesystem::is_directory(p, ec) : std::filesystem::is_regular_file(p, ec);
  return ok && !ec ? APath : std::string();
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
  if (it != cache.Entries.end()) it->second.Exists = false;
}
