#pragma once
// Files and folders: file-name helpers that accept Windows and POSIX paths, resolution of Windows
// paths from drawings on a case-sensitive disk, the temp folder and the XDG special folders.
#include <string>
#include <string_view>
#include <vector>

// ---- file names ---------------------------------------------------------------------------------
// A delimiter is "/" or "\"; a drive ("C:") at the start also ends the folder part. The helpers
// keep the delimiters they find (a Windows path stays a Windows path).

bool IsPathDelimiter(char C);
// The part after the last delimiter: "C:\a\b.dxf" gives "b.dxf".
std::string ExtractFileName(std::string_view Path);
// The extension with its dot ("" when none): "b.tar.gz" gives ".gz", "a.b\c" gives "".
std::string ExtractFileExt(std::string_view Path);
// The folder with its trailing delimiter: "C:\a\b.dxf" gives "C:\a\", "b.dxf" gives "".
std::string ExtractFilePath(std::string_view Path);
// The folder without its trailing delimiter, except at a root: "/a/b" gives "/a", "/b" gives "/".
std::string ExtractFileDir(std::string_view Path);
// Path with its extension replaced by Ext (which brings its own dot; "" removes the extension).
std::string ChangeFileExt(std::string_view Path, std::string_view Ext);
// Path ending in a delimiter ("/" added when it has none; "" stays "").
std::string IncludeTrailingPathDelimiter(std::string_view Path);
std::string ExcludeTrailingPathDelimiter(std::string_view Path);
// "\" turned into "/".
std::string ToPosixPath(std::string_view Path);
// Joins a folder and a relative name with one "/".
std::string JoinPath(std::string_view Folder, std::string_view Name);

// ---- the disk -----------------------------------------------------------------------------------

// A regular file (or a link to one) exists at Path, taken as written.
bool FileExists(const std::string& Path);
// A folder (or a link to one) exists at Path, taken as written.
bool DirectoryExists(const std::string& Path);
// The absolute form of Path against the current folder ("" stays "").
std::string ExpandFileName(const std::string& Path);

// The process's current folder (absolute, "" when it cannot be read) and its change; False when
// the folder cannot be entered.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& Folder);
// Remembers the current folder and goes back to it at the end of its scope.
class TCurrentFolderScope {
public:
  TCurrentFolderScope() : FSaved(GetCurrentFolder()) {}
  ~TCurrentFolderScope() {
    if (!FSaved.empty()) SetCurrentFolder(FSaved);
  }
  TCurrentFolderScope(const TCurrentFolderScope&) = delete;
  TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;

private:
  std::string FSaved;
};

// Finds the file or folder that a path from a drawing or a Windows program means:
//  - "\" and "/" both separate folders; "." and empty parts are skipped, ".." goes up;
//  - the path as written is tried first (relative paths against BaseFolder, then the working
//    folder);
//  - then each part is matched against the folder's entries ignoring case (simple Unicode case
//    folding), the exact name winning, else the first match in name order;
//  - a drive letter ("C:") or a UNC share ("\\server\share") is dropped when the path as written
//    is not found, and the rest is tried from the root and then below BaseFolder:
//    "C:\Fonts\ROMANS.SHX" with BaseFolder "/some/dir" finds "/some/dir/fonts/romans.shx".
// Answers the path on disk, or "" when nothing matches. An empty BaseFolder means only the
// working folder.
std::string ResolvePathCaseInsensitive(std::string_view Path, std::string_view BaseFolder = {});

// ---- files of this process ----------------------------------------------------------------------

// Creates a new empty file named APrefix followed by six characters no other file there has;
// answers its name, or "" when the folder takes no new file.
std::string CreateUniqueFile(const std::string& APrefix);
// The operating system's number of this process.
uint32_t GetCurrentProcessId();

// ---- special folders ----------------------------------------------------------------------------
// Each answer ends in "/". They read the environment at every call, so tests can change it.

// $TMPDIR when set, else "/tmp/".
std::string GetTempFolder();
// $HOME when set, else the user's home folder from the password database.
std::string GetHomeFolder();
// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME when set to an absolute path, else
// ~/.config/, ~/.local/share/, ~/.cache/ (the XDG base-directory defaults).
std::string GetConfigFolder();
std::string GetDataFolder();
std::string GetCacheFolder();
// The folders of $XDG_DATA_DIRS (absolute entries only), else /usr/local/share/ and /usr/share/.
std::vector<std::string> GetDataFolders();
// The stand-in for the Windows fonts folder: the first existing "fonts/" folder below
// GetDataFolders(), then below GetDataFolder(), then ~/.fonts/; "" when none exists.
std::string GetFontsFolder();
