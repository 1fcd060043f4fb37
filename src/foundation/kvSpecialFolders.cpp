/*
 * Resolves a shell folder id in stages, each tried only while the path is still empty: the
 * system's own folders, the current user's registry record, then the records found under the Users
 * root. Between the stages an empty string means "not found"; GetSpecialFolderPath finally turns
 * it into False, or gives a found path its trailing separator.
 */
#include "foundation/kvSpecialFolders.h"

#include "platform/FontFaces.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* cShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// What the system itself knows: fontconfig for fonts, the XDG folders for the rest.
std::string SystemFolder(int32_t AFolder) {
  switch (AFolder) {
  case CSIDL_FONTS: {
    for (const std::string& dir : TFontFaces::Default().GetFontDirectories())
      if (IsExistingFolder(dir)) return dir;
    return GetFontsFolder();
  }
  case CSIDL_APPDATA:
    return GetDataFolder();
  case CSIDL_PERSONAL:
    return GetHomeFolder();
  case CSIDL_INTERNET_CACHE:
    return GetCacheFolder();
  case CSIDL_DESKTOP:
  case CSIDL_DESKTOPDIRECTORY: {
    std::string desktop = JoinPath(GetHomeFolder(), "Desktop");
    // A missing Desktop gives the empty string, which sends GetSpecialFolderPath on to the
    // registry.
    return IsExistingFolder(desktop) ? desktop : std::string();
  }
  default:
    return {};
  }
}

// Looks only at the folder's direct entries and stops at the first match. With the error_code
// overloads, a folder that can't be opened or read on ends the loop instead of throwing.
bool HasTrueTypeFile(const std::string& AFolder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(ToPosixPath(AFolder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length check keeps substr in range and demands a character before the extension: "a.ttf"
    // counts, a bare ".ttf" does not.
    if (name.size() > 4 && Utf8SameText(std::string_view(name).substr(name.size() - 4), ".ttf"))
      return true;
  }
  return false;
}

} // namespace

bool IsExistingFolder(const std::string& APath) {
  return !APath.empty() && DirectoryExists(ToPosixPath(APath));
}

// The default branch takes ids 0 and 16 as well as unlisted ones, so the name alone doesn't
// identify the desktop and GetSpecialFolderPath also checks the id.
void GetShellFolderValueName(int32_t AFolder, std::string& AName) {
  switch (AFolder) {
  case 2:
    AName = "Programs";
    break;
  case 4:
    AName = "PrintHood";
    break;
  case 5:
    AName = "Personal";
    break;
  case 6:
    AName = "Favorites";
    break;
  case 7:
    AName = "Startup";
    break;
  case 8:
    AName = "Recent";
    break;
  case 9:
    AName = "SendTo";
    break;
  case 11:
    AName = "Start Menu";
    break;
  case 19:
    AName = "NetHood";
    break;
  case 20:
    AName = "Fonts";
    break;
  case 21:
    AName = "Templates";
    break;
  case 26:
    AName = "AppData";
    break;
  case 27:
    AName = "PrintHood";
    break;
  case 32:
    AName = "Cache";
    break;
  case 33:
    AName = "Cookies";
    break;
  case 34:
    AName = "History";
    break;
  default:
    AName = "Desktop";
    break;
  }
}

bool ReadRegistryString(const TRegistryReader& ARegistry, TRegistryRoot ARoot,
                        const std::string& AKey, const std::string& AName, std::string& AValue) {
  // Reading into a local leaves AValue untouched when the read fails.
  std::string value;
  if (!ARegistry.ReadString(ARoot, AKey, AName, value)) return false;
  AValue = std::move(value);
  return true;
}

bool GetSpecialFolderPath(int32_t AFolder, std::string& APath) {
  APath.clear();
  const TRegistryReader& registry = GetRegistry();
  std::string path = SystemFolder(AFolder);
  if (path.empty()) {
    std::string name;
    GetShellFolderValueName(AFolder, name);
    // An id without a name of its own is only answered for the desktop itself.
    if (name != "Desktop" || AFolder == CSIDL_DESKTOP)
      ReadRegistryString(registry, TRegistryRoot::CurrentUser, cShellFoldersKey, name, path);
    if (path.empty()) {
      std::vector<std::string> users;
      registry.GetKeyNames(TRegistryRoot::Users, "", users);
      for (const std::string& user : users) {
        std::string value;
        if (ReadRegistryString(registry, TRegistryRoot::Users, user + "\\" + cShellFoldersKey, name,
                               value) &&
            !value.empty() && IsExistingFolder(value) && HasTrueTypeFile(value)) {
          path = value;
          break;
        }
      }
    }
  }
  if (path.empty()) return false;
  // Either slash counts as an ending, so "/a/b" becomes "/a/b/" while a path ending in a backslash
  // stays as it is.
  if (path.back() != '/' && path.back() != '\\') path += '/';
  APath = std::move(path);
  return true;
}
