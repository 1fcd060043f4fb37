#pragma once
// Tests of what a save leaves in a folder and of what a user may write there.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/fsuid.h>
#include <system_error>
#include <unistd.h>

namespace kvtest {

// Everything under AFolder by relative name: a file's bytes, "<folder>" or "<link>".
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& AFolder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> R;
  for (const auto& E : fs::recursive_directory_iterator(AFolder)) {
    std::string& Value = R[fs::relative(E.path(), AFolder).string()];
    if (E.is_symlink()) {
      Value = "<link>";
    } else if (E.is_directory()) {
      Value = "<folder>";
    } else {
      std::ifstream In(E.path(), std::ios::binary);
      Value.assign(std::istreambuf_iterator<char>(In), {});
    }
  }
  return R;
}

// Root passes every permission check: a test run as root checks files, on its own thread, as
// the user nobody does for the life of the scope; a plain user stays as is.
class TAsPlainUserScope {
public:
  static constexpr uid_t Nobody = 65534;

  // As root the folders the test writes in are given to nobody first (GiveFolder).
  TAsPlainUserScope() : FRoot(::geteuid() == 0) {
    if (!FRoot) return;
    ::setfsgid(Nobody);
    ::setfsuid(Nobody);
  }
  ~TAsPlainUserScope() {
    if (!FRoot) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  TAsPlainUserScope(const TAsPlainUserScope&) = delete;
  TAsPlainUserScope& operator=(const TAsPlainUserScope&) = delete;

  // Lets the user the scope stands for write in AFolder; call it before the scope starts.
  static void GiveFolder(const std::filesystem::path& AFolder) {
    if (::geteuid() == 0) (void)::chown(AFolder.c_str(), Nobody, Nobody);
  }

private:
  bool FRoot;
};

// A folder of its own below the system's temporary folder that the user of a TAsPlainUserScope
// may write (a build folder below a home folder may be out of that user's reach), removed with
// everything in it when the object goes.
class TPlainUserFolder {
public:
  explicit TPlainUserFolder(const std::string& AName)
      : FPath(std::filesystem::temp_directory_path() / (AName + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
    TAsPlainUserScope::GiveFolder(FPath);
  }
  ~TPlainUserFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
  }
  TPlainUserFolder(const TPlainUserFolder&) = delete;
  TPlainUserFolder& operator=(const TPlainUserFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

} // namespace kvtest
