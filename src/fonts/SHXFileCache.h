#pragma once
// Process-wide answers to whether an SHX file or folder exists, asked of the file system once per
// distinct path text (compared case-insensitively).
#include <string>

bool SHXFolderExists(const std::string& APath);
bool SHXFileExists(const std::string& APath);
// A cached file is answered as missing from now on; an uncached path is left alone.
void MarkSHXFileMissing(const std::string& APath);
// The file on disk that a path text names, or empty when SHXFileExists answers False.
std::string SHXRealFileName(const std::string& APath);
