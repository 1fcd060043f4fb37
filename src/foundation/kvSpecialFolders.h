#pragma once
// Special folders of the user's system by shell folder id (CSIDL): the fonts folder from
// fontconfig, application data and the like from the XDG folders, anything else from the
// "Shell Folders" records of the (read-only) registry.
#include "platform/Registry.h"

#include <cstdint>
#include <string>

constexpr int32_t CSIDL_DESKTOP = 0;
constexpr int32_t CSIDL_PERSONAL = 5;
constexpr int32_t CSIDL_DESKTOPDIRECTORY = 16;
constexpr int32_t CSIDL_FONTS = 20;
constexpr int32_t CSIDL_APPDATA = 26;
constexpr int32_t CSIDL_INTERNET_CACHE = 32;

// True with APath ending in "/" when the folder was found; False with APath empty otherwise.
bool GetSpecialFolderPath(int32_t AFolder, std::string& APath);
// The path exists and is a folder.
bool IsExistingFolder(const std::string& APath);
// The value name under which the "Shell Folders" key records the folder ("Desktop" when the id
// has no name of its own).
void GetShellFolderValueName(int32_t AFolder, std::string& AName);
// True with the value when a string value of that name exists under the key.
bool ReadRegistryString(const TRegistryReader& ARegistry, TRegistryRoot ARoot,
                        const std::string& AKey, const std::string& AName, std::string& AValue);
