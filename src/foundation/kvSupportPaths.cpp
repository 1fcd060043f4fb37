/*
 * Finds folders with shape fonts by walking registry keys level by level and testing each
 * candidate on disk, and holds small helpers for paths, downloads and temporary files. The
 * searches append to the caller's list and do not clear it, so entries from an earlier search take
 * part in the later IndexOf tests. The two product searches answer from the list's total count,
 * which means that a list with entries already in it gives True.
 */
#include "foundation/kvSupportPaths.h"

#include "foundation/kvConsts.h"
#include "foundation/kvSpecialFolders.h"
#include "foundation/kvStringLists.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "platform/URLLoader.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view cAutoCADKey = "Software\\Autodesk\\AutoCAD";
constexpr std::string_view cTrueViewKey = "Software\\Autodesk\\DWG TrueView";
constexpr std::string_view cEngineSHXKey = "Software\\Brenmoor\\Resources\\SHX";

std::vector<std::string> KeyNames(TRegistryRoot ARoot, const std::string& AKey,
                                  TRegistryView AView = TRegistryView::Default) {
  std::vector<std::string> names;
  GetRegistry().GetKeyNames(ARoot, AKey, names, AView);
  return names;
}

std::string ReadValue(TRegistryRoot ARoot, const std::string& AKey, std::string_view AName,
                      TRegistryView AView = TRegistryView::Default) {
  std::string value;
  // Cleared on failure, so callers need only test for an empty string.
  if (!GetRegistry().ReadString(ARoot, AKey, AName, value, AView)) value.clear();
  return value;
}

void AddIfNew(TkvStringList& AList, const std::string& AFolder) {
  if (HasSHXFiles(AFolder) && AList.IndexOf(AFolder) < 0) AList.Add(AFolder);
}

} // namespace

bool HasSHXFiles(std::string_view AFolder) {
  if (AFolder.empty()) return false;
  std::string folder = ToPosixPath(AFolder);
  // The converted path is tried as it stands first; the lookup that ignores case gets the original
  // text, and an empty answer from it means no such folder.
  if (!DirectoryExists(folder)) folder = ResolvePathCaseInsensitive(AFolder);
  if (folder.empty()) return false;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // Errors go to ec instead of being thrown: an unreadable folder or a failed step ends the loop,
  // and the answer is False.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only the last four bytes are compared, so "TXT.SHX" counts and shorter names are passed
    // over.
    if (name.size() >= 4 && Utf8SameText(std::string_view(name).substr(name.size() - 4), ".shx"))
      return true;
  }
  return false;
}

std::string IncludeTrailingBackslashStr(std::string_view AText) {
  std::string s(AText);
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

bool IsWindowsVersionAtLeast(int32_t AMajor, int32_t AMinor) {
  constexpr int32_t major = 10, minor = 0;
  // Against the fixed 10.0, (5, 1) is True by the major number alone, while (10, 1) is False
  // because 0 is less than 1.
  return major > AMajor || (major == AMajor && minor >= AMinor);
}

bool ReadRegistryKeyNames(TkvStringList& ANames, std::string_view AValueName, std::string& AValue,
                          std::string_view AKey) {
  // Cleared before the key is tested, so a missing key still leaves ANames empty.
  ANames.Clear();
  const std::string key(AKey);
  if (!GetRegistry().KeyExists(TRegistryRoot::CurrentUser, key)) return false;
  for (std::string& name : KeyNames(TRegistryRoot::CurrentUser, key))
    ANames.Add(std::move(name));
  AValue =
      AValueName.empty() ? std::string() : ReadValue(TRegistryRoot::CurrentUser, key, AValueName);
  return true;
}

bool GetAutoCADSupportPaths(TkvStringList* AList) {
  if (!AList) return false;
  const std::string root(cAutoCADKey);
  for (const std::string& release : KeyNames(TRegistryRoot::CurrentUser, root)) {
    const std::string releaseKey = root + "\\" + release;
    for (const std::string& product : KeyNames(TRegistryRoot::CurrentUser, releaseKey)) {
      const std::string profilesKey = releaseKey + "\\" + product + "\\Profiles";
      for (const std::string& profile : KeyNames(TRegistryRoot::CurrentUser, profilesKey)) {
        const std::string paths = ReadValue(TRegistryRoot::CurrentUser,
                                            profilesKey + "\\" + profile + "\\General", "ACAD");
        // Every ";"-separated part is a folder, the one after the last ";" included.
        for (size_t start = 0; start <= paths.size();) {
          size_t sep = paths.find(';', start);
          if (sep == std::string::npos) sep = paths.size();
          const std::string folder = paths.substr(start, sep - start);
          if (!folder.empty() && HasSHXFiles(folder)) AList->Add(folder);
          start = sep + 1;
        }
      }
    }
  }
  return AList->Count() > 0;
}

bool GetTrueViewSupportPaths(TkvStringList* AList, int32_t AView) {
  if (!AList) return false;
  const TRegistryView view = AView == 1   ? TRegistryView::View32
                             : AView == 2 ? TRegistryView::View64
                                          : TRegistryView::Default;
  const std::string root(cTrueViewKey);
  for (const std::string& version : KeyNames(TRegistryRoot::CurrentUser, root, view)) {
    const std::string versionKey = root + "\\" + version;
    for (const std::string& product : KeyNames(TRegistryRoot::CurrentUser, versionKey, view)) {
      // rfind from position 0 can match only at the start, so this is a prefix test, made on the
      // upper-cased name.
      if (Utf8UpperCase(product).rfind("DWGVIEWR", 0) != 0) continue;
      const std::string key = versionKey + "\\" + product;
      const std::string roamable =
          ReadValue(TRegistryRoot::CurrentUser, key, "RoamableRootFolder", view);
      if (!roamable.empty()) AddIfNew(*AList, IncludeTrailingBackslashStr(roamable) + "Support");
      // The same key path is read under the local machine here, whereas the roaming folder above
      // comes from the current user.
      const std::string location = ReadValue(TRegistryRoot::LocalMachine, key, "Location", view);
      if (!location.empty()) AddIfNew(*AList, IncludeTrailingBackslashStr(location) + "Fonts");
    }
  }
  return AList->Count() > 0;
}

bool GetTrueViewSHXPaths(TkvStringList* AList) {
  if (!IsWindowsVersionAtLeast(5, 1)) return GetTrueViewSupportPaths(AList, 0);
  // Both views are searched before the results are joined; a direct || would skip the second after
  // a True.
  const bool a = GetTrueViewSupportPaths(AList, 1);
  const bool b = GetTrueViewSupportPaths(AList, 2);
  return a || b;
}

bool GetEngineSHXPaths(TkvStringList* AList) {
  TkvStringList folders;
  // Sorted with duplicates ignored, a folder given twice is tested once. The line break is set
  // ahead of SetText so that the registry value is split at ";".
  folders.SetSorted(true);
  folders.SetDuplicates(dupIgnore);
  folders.SetLineBreak(";");
  std::string value;
  if (GetRegistry().ReadString(TRegistryRoot::CurrentUser, std::string(cEngineSHXKey), "", value))
    folders.SetText(value);
  std::string appData;
  // The subfolder is appended directly, so the path received must already end with a delimiter.
  if (GetSpecialFolderPath(CSIDL_APPDATA, appData))
    folders.Add(appData + "Quarnelworks/Resources/SHX");
  bool result = false;
  if (!AList) return false;
  for (int32_t i = 0; i < folders.Count(); ++i) {
    const std::string& folder = folders[i];
    // Skipped folders leave result alone: when AList already holds all of them, the answer is
    // False.
    if (folder.empty() || AList->IndexOf(folder) >= 0) continue;
    result = HasSHXFiles(folder);
    if (result) AList->Add(folder);
  }
  return result;
}

bool GetExternalSHXPaths(TkvStringList* AList) {
  const bool engine = GetEngineSHXPaths(AList);
  const bool autoCAD = GetAutoCADSupportPaths(AList);
  const bool trueView = GetTrueViewSHXPaths(AList);
  return engine || autoCAD || trueView;
}

bool LoadFromURL(std::string_view AURL, TStream& AStream, std::string& AName, uint32_t ATimeoutMs,
                 const TkvHTTPProxyInfo* AProxy) {
  AName.clear();
  // The name lookup at the end relies on "://" being present in what passes this test.
  if (!IsHttpURL(AURL)) return false;
  TURLRequest request;
  request.URL = std::string(AURL);
  request.TimeoutMs = ATimeoutMs;
  // A proxy without a host is ignored, and its user and password are handed on only when
  // ProxyNeedPass is set.
  if (AProxy && !AProxy->ProxyHost.empty()) {
    request.ProxyHost = AProxy->ProxyHost;
    request.ProxyPort = AProxy->ProxyPort;
    if (AProxy->ProxyNeedPass) {
      request.ProxyUser = AProxy->ProxyUser;
      request.ProxyPass = AProxy->ProxyPass;
    }
  }
  std::string data, error;
  // AStream is touched only after this point, so a failed load leaves it as it was, with AName
  // empty.
  if (!LoadURL(request, data, error) || data.empty()) return false;
  AStream.SetPosition(0);
  AStream.WriteBuffer(data.data(), int64_t(data.size()));
  AStream.SetPosition(0);
  // The last segment of the path, without query or fragment.
  std::string_view rest = AURL.substr(AURL.find("://") + 3);
  // The query is cut off before the last slash is sought: "host/f/a.shx?x=1/2" gives "a.shx", not
  // "2".
  rest = rest.substr(0, rest.find_first_of("?#"));
  const size_t slash = rest.find_last_of("/\\");
  AName = std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
  return true;
}

bool IsFolderWritable(std::string_view AFolder) {
  // An empty name means the current folder; the "./" also gives back() below a character to read.
  std::string folder = AFolder.empty() ? std::string("./") : ToPosixPath(AFolder);
  if (folder.back() != '/') folder += '/';
  const std::string name = CreateUniqueFile(folder + "testfile.tmp.");
  std::error_code ec;
  // An empty name stands for a file that could not be created. A folder where the probe can be
  // created but not removed counts as not writable.
  return !name.empty() && std::filesystem::remove(name, ec);
}

void GetTempFolder(std::string& S) {
  S = GetTempFolder();
  // An empty result stays empty; a "/" on its own would name the root.
  if (!S.empty() && S.back() != '/' && S.back() != '\\') S += '/';
}
