#include "platform/ReplacingFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exception.h"

namespace {

std::atomic<uint32_t> TemporaryCounter{0};
std::atomic<int64_t> WriteLimit{-1};

std::string TemporaryNameFor(const std::string& AFileName) {
  return AFileName + ".~" + std::to_string(::getpid()) + "-" +
         std::to_string(TemporaryCounter.fetch_add(1)) + ".tmp";
}

// The file a name stands for once the links of its last part are followed, as an open follows
// them: the new file replaces that one, in its folder, and the links stay. The target need not
// exist (an open would create it).
std::string FinalTarget(const std::string& AFileName) {
  namespace fs = std::filesystem;
  constexpr int MaxLinks = 40; // the system's own limit
  fs::path Name(AFileName);
  for (int Links = 0; Links <= MaxLinks; ++Links) {
    std::error_code Ec;
    if (!fs::is_symlink(fs::symlink_status(Name, Ec))) return Name.string();
    const fs::path Target = fs::read_symlink(Name, Ec);
    if (Ec) throw EFOpenError("Cannot open file \"" + AFileName + "\". " + Ec.message());
    Name = Target.is_absolute() ? Target : Name.parent_path() / Target;
  }
  throw EFOpenError("Cannot open file \"" + AFileName + "\". Too many levels of symbolic links");
}

// The new file of an existing one gets its permissions, and its owner and group where the process
// may give them; a new name keeps the mode the open gave it. Group bits meant for a group the
// file cannot keep are not handed to another. A file system without modes refuses: no matter.
void TakeOwnerAndMode(int AHandle, const std::string& AOldFile) {
  struct stat Old {};
  struct stat New {};
  if (::stat(AOldFile.c_str(), &Old) != 0 || !S_ISREG(Old.st_mode) || ::fstat(AHandle, &New) != 0)
    return;
  if (Old.st_uid != New.st_uid || Old.st_gid != New.st_gid) {
    // Owner and group as root may give them, else the group alone (the process is one of it).
    if (::fchown(AHandle, Old.st_uid, Old.st_gid) != 0)
      (void)::fchown(AHandle, uid_t(-1), Old.st_gid);
    if (::fstat(AHandle, &New) != 0) return;
  }
  mode_t Mode = Old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  if (New.st_gid != Old.st_gid) Mode &= ~S_IRWXG;
  (void)::fchmod(AHandle, Mode);
}

} // namespace

TReplacingFileStream::TReplacingFileStream(const std::string& AFileName)
    : FFileName(AFileName), FTargetName(FinalTarget(AFileName)),
      FTemporaryName(TemporaryNameFor(FTargetName)) {
  FFile = std::make_unique<TFileStream>(FTemporaryName, TFileMode::fmCreate);
  // Before any byte is written: the content is never readable by more than the old file was.
  TakeOwnerAndMode(FFile->GetHandle(), FTargetName);
}

int64_t TReplacingFileStream::Write(const void* Buffer, int64_t Count) {
  const int64_t Limit = WriteLimit.load(std::memory_order_relaxed);
  if (Limit >= 0) Count = std::clamp<int64_t>(Limit - FFile->GetPosition(), 0, Count);
  return FFile->Write(Buffer, Count);
}

TReplacingFileStream::~TReplacingFileStream() {
  if (FCommitted) return;
  FFile.reset();
  std::error_code Ec;
  std::filesystem::remove(FTemporaryName, Ec);
}

void TReplacingFileStream::Commit() {
  if (FCommitted) return;
  FFile.reset();
  std::error_code Ec;
  std::filesystem::rename(FTemporaryName, FTargetName, Ec);
  if (Ec) {
    std::filesystem::remove(FTemporaryName, Ec);
    throw EWriteError("Cannot create file \"" + FFileName + "\"");
  }
  FCommitted = true;
}

int64_t SetReplacingFileWriteLimit(int64_t ALimit) {
  return WriteLimit.exchange(ALimit);
}

std::string StreamFileName(TStream& AStream) {
  if (auto* F = dynamic_cast<TFileStream*>(&AStream)) return F->GetFileName();
  if (auto* R = dynamic_cast<TReplacingFileStream*>(&AStream)) return R->GetFileName();
  return {};
}
