#pragma once
// Where shape fonts (SHX files) may live besides the folders the user configures: the engine's own
// resource folders and the support folders other CAD software records in the (read-only)
// registry. Also: fetching a file by URL through the platform's loader, and whether a folder is
// writable.
#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>

class TkvStringList;
class TStream;
struct TkvHTTPProxyInfo;

// Runs the three searches below on the same list; True when any of them is.
bool GetExternalSHXPaths(TkvStringList* AList);
// The engine's own shape-font folders; answers whether the last folder tested holds shape files.
bool GetEngineSHXPaths(TkvStringList* AList);
// The support folders of the outside CAD program's profiles that hold shape files; True when
// AList is not empty.
bool GetAutoCADSupportPaths(TkvStringList* AList);
// GetTrueViewSupportPaths on the 32-bit and the 64-bit registry views.
bool GetTrueViewSHXPaths(TkvStringList* AList);
// The outside viewer's support and font folders that hold shape files (AView 1: 32-bit view, 2:
// 64-bit view, else the default); True when AList is not empty.
bool GetTrueViewSupportPaths(TkvStringList* AList, int32_t AView);
// The subkey names of AKey under the current user, and the string value AValueName (empty when
// absent or no name is given); False (AValue untouched) when the key does not exist.
bool ReadRegistryKeyNames(TkvStringList& ANames, std::string_view AValueName, std::string& AValue,
                          std::string_view AKey);
// The folder (a Windows path is resolved ignoring case) holds at least one "*.shx" file.
bool HasSHXFiles(std::string_view AFolder);
// Text with "\" appended unless it ends with one; "" stays "".
std::string IncludeTrailingBackslashStr(std::string_view AText);
// The platform counts as version 10.0.
bool IsWindowsVersionAtLeast(int32_t AMajor, int32_t AMinor);

// Reads the resource at an http or https URL into AStream (from position 0, which it is left at)
// through the installed URL loader, and gives the last segment of its path as AName. False for
// other schemes, without a loader, on a time-out, above the size cap, and when nothing was read.
bool LoadFromURL(std::string_view AURL, TStream& AStream, std::string& AName,
                 uint32_t ATimeoutMs = 120000, const TkvHTTPProxyInfo* AProxy = nullptr);
// True when a file can be created in the folder and deleted again. The probe file has a unique
// name, so no existing file is ever touched.
bool IsFolderWritable(std::string_view AFolder);
// The temporary folder, ending with a delimiter.
void GetTempFolder(std::string& S);
