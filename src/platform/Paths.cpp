/*
 * Splits and joins path strings by the rules of both Windows and POSIX, finds files whose names
 * differ in case, and works out the per-user and system folders. The string helpers share one
 * notion of where the folder part ends, so names, extensions and folders cut from the same path
 * agree with each other. Path resolution first turns backslashes into slashes, tries the spelling
 * it was given, then strips any drive or share and walks the disk part by part. Disk queries use
 * the error-code forms of std::filesystem, so an unreadable folder counts as absent instead of
 * throwing.
 */
#include "platform/Paths.h"

#include "platform/Text.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsDriveAt(std::string_view Path) {
  return Path.size() >= 2 && Path[1] == ':' &&
         ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
}

// Index of the last delimiter or of the drive colon; npos when none.
size_t LastFolderDelimiter(std::string_view Path) {
  // Scanning from the end makes a real delimiter win over a drive colon. "C:\a" answers 2, while
  // "C:a" has no delimiter and falls through to the colon at 1.
  for (size_t i = Path.size(); i-- > 0;) {
    if (IsPathDelimiter(Path[i])) return i;
  }
  return IsDriveAt(Path) ? 1 : std::string_view::npos;
}

// Index of the extension's dot; npos when the name has none.
size_t ExtensionDot(std::string_view Path) {
  const size_t folderEnd = LastFolderDelimiter(Path);
  const size_t dot = Path.rfind('.');
  if (dot == std::string_view::npos) return dot;
  // In "a.b\c" the dot is at 1 and the delimiter at 3, so the dot belongs to the folder. A dot
  // directly after the delimiter passes, so the whole of ".profile" counts as an extension.
  if (folderEnd != std::string_view::npos && dot < folderEnd) return std::string_view::npos;
  return dot;
}

bool PathExists(const std::string& Path) {
  std::error_code ec;
  // The empty path stands for the working folder, as it does for the root of a walk.
  return fs::exists(Path.empty() ? std::string(".") : Path, ec);
}

// Walks the parts of Relative below Root, matching each part ignoring case. Root "" is the working
// folder. Answers the path found or "".
std::string WalkCaseInsensitive(const std::string& Root, std::string_view Relative) {
  std::string current = Root;
  bool any = false;
  size_t start = 0;
  // After the last part start becomes size + 1, which ends the loop. An empty Relative makes one
  // pass with an empty part and leaves any false.
  while (start <= Relative.size()) {
    size_t end = Relative.find('/', start);
    if (end == std::string_view::npos) end = Relative.size();
    const std::string_view part = Relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    any = true;
    std::string exact = JoinPath(current, part);
    // An exact name saves reading the folder and beats any other spelling. ".." is appended
    // unchecked; the existence test after the loop covers it.
    if (part == ".." || PathExists(exact)) {
      current = std::move(exact);
      continue;
    }
    std::error_code ec;
    std::string match;
    // A folder that cannot be opened or read sets ec, which ends the loop.
    for (fs::directory_iterator it(current.empty() ? std::string(".") : current, ec), last;
         !ec && it != last; it.increment(ec)) {
      std::string name = it->path().filename().string();
      // Directory order is unspecified, so the smallest name in byte order is kept to make the
      // answer repeatable: of "Romans.shx" and "ROMANS.SHX" the second wins, as "O" sorts before
      // "o".
      if (Utf8SameText(name, part) && (match.empty() || name < match)) match = std::move(name);
    }
    if (match.empty()) return {};
    current = JoinPath(current, match);
  }
  // A path of nothing but empty and "." parts names no file, so it answers "" and not the root
  // itself.
  if (!any || !PathExists(current)) return {};
  return current;
}

std::string WithTrailingSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

std::string EnvironmentFolder(const char* Name) {
  const char* value = std::getenv(Name);
  // A relative value is treated as unset, so the caller falls back to its default.
  if (value && value[0] == '/') return WithTrailingSlash(value);
  return {};
}

std::string XdgFolder(const char* Name, const char* DefaultBelowHome) {
  std::string folder = EnvironmentFolder(Name);
  return folder.empty() ? GetHomeFolder() + DefaultBelowHome : folder;
}

} // namespace

// ---- file names ---------------------------------------------------------------------------------

bool IsPathDelimiter(char C) {
  return C == '/' || C == '\\';
}

std::string ExtractFileName(std::string_view Path) {
  const size_t i = LastFolderDelimiter(Path);
  return std::string(i == std::string_view::npos ? Path : Path.substr(i + 1));
}

std::string ExtractFileExt(std::string_view Path) {
  const size_t dot = ExtensionDot(Path);
  return dot == std::string_view::npos ? std::string() : std::string(Path.substr(dot));
}

std::string ExtractFilePath(std::string_view Path) {
  const size_t i = LastFolderDelimiter(Path);
  return i == std::string_view::npos ? std::string() : std::string(Path.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view Path) {
  const size_t i = LastFolderDelimiter(Path);
  if (i == std::string_view::npos) return {};
  // Keep the delimiter of a root ("/", "C:\") and the colon of a bare drive ("C:").
  const bool isRoot = i == 0 || Path[i] == ':' || (i == 2 && IsDriveAt(Path));
  // "C:\a" has its delimiter at 2 and gives "C:\"; "C:\a\b" has it at 4 and gives "C:\a".
  return std::string(Path.substr(0, isRoot ? i + 1 : i));
}

std::string ChangeFileExt(std::string_view Path, std::string_view Ext) {
  const size_t dot = ExtensionDot(Path);
  std::string s(dot == std::string_view::npos ? Path : Path.substr(0, dot));
  s += Ext;
  return s;
}

std::string IncludeTrailingPathDelimiter(std::string_view Path) {
  std::string s(Path);
  if (!s.empty() && !IsPathDelimiter(s.back())) s += '/';
  return s;
}

std::string ExcludeTrailingPathDelimiter(std::string_view Path) {
  std::string s(Path);
  // Strips a whole run of delimiters but stops at one character, so "/" survives and "a//" becomes
  // "a".
  while (s.size() > 1 && IsPathDelimiter(s.back()))
    s.pop_back();
  return s;
}

std::string ToPosixPath(std::string_view Path) {
  std::string s(Path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Looks only at the end of Folder, so Name must not begin with a delimiter. An empty Folder adds
// no slash, which keeps the result relative.
std::string JoinPath(std::string_view Folder, std::string_view Name) {
  std::string s(Folder);
  if (!s.empty() && !IsPathDelimiter(s.back())) s += '/';
  s += Name;
  return s;
}

// ---- the disk -----------------------------------------------------------------------------------

bool FileExists(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && fs::is_regular_file(Path, ec);
}

bool DirectoryExists(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && fs::is_directory(Path, ec);
}

std::string ExpandFileName(const std::string& Path) {
  if (Path.empty()) return {};
  std::error_code ec;
  // The normalising is purely textual: "a/../b" becomes "b" without following links. If the
  // current folder cannot be read, Path comes back unchanged.
  fs::path P = fs::absolute(ToPosixPath(Path), ec);
  return ec ? Path : P.lexically_normal().string();
}

std::string GetCurrentFolder() {
  std::error_code ec;
  fs::path P = fs::current_path(ec);
  return ec ? std::string() : P.string();
}

bool SetCurrentFolder(const std::string& Folder) {
  if (Folder.empty()) return false;
  std::error_code ec;
  fs::current_path(Folder, ec);
  return !ec;
}

std::string ResolvePathCaseInsensitive(std::string_view Path, std::string_view BaseFolder) {
  if (Path.empty()) return {};
  const std::string path = ToPosixPath(Path);
  const std::string base = ToPosixPath(BaseFolder);
  const bool rooted = path[0] == '/';

  // The path as written.
  if (rooted) {
    if (PathExists(path)) return path;
  } else {
    if (!base.empty() && PathExists(JoinPath(base, path))) return JoinPath(base, path);
    if (PathExists(path)) return path;
  }

  // Without a drive letter or a UNC share.
  std::string rest = path;
  if (IsDriveAt(path)) {
    // "C:/Fonts/x" leaves "/Fonts/x", tried from the root; "C:x" leaves "x", tried below the base
    // folder.
    rest = path.substr(2);
  } else if (path.size() > 2 && path[0] == '/' && path[1] == '/') {
    // For "//server/share/a" the slash after the server is at 8 and the one after the share at 14,
    // leaving "/a". A path that ends at the share leaves "", for which the walks below find
    // nothing.
    const size_t share = path.find('/', 2);
    const size_t after = share == std::string::npos ? std::string::npos : path.find('/', share + 1);
    rest = after == std::string::npos ? std::string() : path.substr(after);
  }

  std::string found;
  if (!rest.empty() && rest[0] == '/') {
    // The root goes first, so a match there hides one below the base folder.
    found = WalkCaseInsensitive("/", rest);
    if (found.empty() && !base.empty()) found = WalkCaseInsensitive(base, rest);
  } else {
    if (!base.empty()) found = WalkCaseInsensitive(base, rest);
    if (found.empty()) found = WalkCaseInsensitive("", rest);
  }
  return found;
}

// ---- special folders ----------------------------------------------------------------------------

std::string CreateUniqueFile(const std::string& APrefix) {
  std::string Name = APrefix + "XXXXXX";
  // mkstemp overwrites the six X's in place and creates the file in the same step, so no other
  // process can take the name in between. The file stays after the close; deleting it is up to the
  // caller.
  const int Fd = mkstemp(Name.data());
  if (Fd < 0) return {};
  close(Fd);
  return Name;
}

uint32_t GetCurrentProcessId() {
  return uint32_t(getpid());
}

std::string GetTempFolder() {
  std::string folder = EnvironmentFolder("TMPDIR");
  return folder.empty() ? "/tmp/" : folder;
}

std::string GetHomeFolder() {
  const char* home = std::getenv("HOME");
  // Unlike the XDG variables, HOME is taken here without a test for a leading slash.
  if (home && home[0]) return WithTrailingSlash(home);
  struct passwd entry;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0])
    return WithTrailingSlash(result->pw_dir);
  return "/";
}

std::string GetConfigFolder() {
  return XdgFolder("XDG_CONFIG_HOME", ".config/");
}

std::string GetDataFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share/");
}

std::string GetCacheFolder() {
  return XdgFolder("XDG_CACHE_HOME", ".cache/");
}

std::vector<std::string> GetDataFolders() {
  std::vector<std::string> folders;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view list = value ? value : "";
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = list.substr(start, end - start);
    // "/a:b:/c/" gives "/a/" and "/c/": relative and empty entries are dropped. If none remain,
    // the defaults below apply.
    if (!entry.empty() && entry[0] == '/') folders.push_back(WithTrailingSlash(std::string(entry)));
    start = end + 1;
  }
  if (folders.empty()) folders = {"/usr/local/share/", "/usr/share/"};
  return folders;
}

std::string GetFontsFolder() {
  std::vector<std::string> candidates;
  // System folders come before the user's own, so a user's fonts folder is answered only when no
  // system one exists.
  for (const std::string& folder : GetDataFolders())
    candidates.push_back(folder + "fonts/");
  candidates.push_back(GetDataFolder() + "fonts/");
  candidates.push_back(GetHomeFolder() + ".fonts/");
  for (const std::string& folder : candidates)
    if (DirectoryExists(folder)) return folder;
  return {};
}
