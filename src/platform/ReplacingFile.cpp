#include "platform/ReplacingFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/Exception.h"

namespace {

namespace fs = std::filesystem;

std::atomic<int64_t> WriteLimit{-1};

[[noreturn]] void RaiseCreate(const std::string& AFileName, int AError) {
  throw EFOpenError("Cannot create file \"" + AFileName + "\". " +
                    std::generic_category().message(AError));
}

[[noreturn]] void RaiseCommit(const std::string& AFileName, int AError) {
  throw EWriteError("Cannot create file \"" + AFileName + "\". " +
                    std::generic_category().message(AError));
}

// The file a name stands for once the links of its last part are followed, as an open follows
// them: the new file replaces that one, in its folder, and the links stay. The target need not
// exist (an open would create it).
std::string FinalTarget(const std::string& AFileName) {
  constexpr int MaxLinks = 40; // the system's own limit
  fs::path Name(AFileName);
  for (int Links = 0; Links <= MaxLinks; ++Links) {
    std::error_code Ec;
    if (!fs::is_symlink(fs::symlink_status(Name, Ec))) return Name.string();
    const fs::path Target = fs::read_symlink(Name, Ec);
    if (Ec) RaiseCreate(AFileName, Ec.value());
    Name = Target.is_absolute() ? Target : Name.parent_path() / Target;
  }
  RaiseCreate(AFileName, ELOOP);
}

// Creates a file of its own beside AFile, readable by the owner alone, under AFile's name (cut
// to leave room within the system's limit on a name) and a random part: the creation is
// exclusive, so a link or file planted at that name is never followed or reused, and a clash
// is retried. Answers the handle (or -1 and errno) and the name in AName.
int CreateBeside(const std::string& AFile, std::string& AName) {
  static constexpr char Suffix[] = ".tmp";
  static constexpr char Random[] = ".~XXXXXX";
  constexpr size_t MaxName = 255;
  constexpr size_t Added = sizeof Random - 1 + sizeof Suffix - 1;
  const fs::path Path(AFile);
  std::string Name = Path.filename().string();
  if (Name.size() + Added > MaxName) {
    size_t Cut = MaxName - Added;
    // Not inside a character.
    while (Cut > 0 && (uint8_t(Name[Cut]) & 0xC0) == 0x80)
      --Cut;
    Name.resize(Cut);
  }
  AName = (Path.parent_path() / (Name + Random + Suffix)).string();
  return ::mkostemps(AName.data(), int(sizeof Suffix - 1), O_CLOEXEC);
}

// The process's umask. Where the system does not tell it, it is read by setting it, so that for
// an instant files that other threads make get none.
mode_t CurrentUmask() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(Line.c_str() + 6, nullptr, 8));
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  return Mask;
}

// The new file of an existing one gets its permissions, and its owner and group where the process
// may give them; a new name gets ANewMode, what a plain create would have given. Group bits meant
// for a group the file cannot keep are not handed to another. A file system without modes
// refuses: no matter.
void GiveOwnerAndMode(int AHandle, const std::string& AOldFile, mode_t ANewMode) {
  struct stat Old {};
  struct stat New {};
  if (::stat(AOldFile.c_str(), &Old) != 0 || !S_ISREG(Old.st_mode) || ::fstat(AHandle, &New) != 0) {
    (void)::fchmod(AHandle, ANewMode);
    return;
  }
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

int RenameError(const std::string& AFrom, const std::string& ATo, unsigned AFlags) {
  return ::renameat2(AT_FDCWD, AFrom.c_str(), AT_FDCWD, ATo.c_str(), AFlags) == 0 ? 0 : errno;
}

// A companion put in place, and where the file it replaced lies now (empty: there was none).
struct TPlacedCompanion {
  std::string Target;
  std::string OldAt;
};

// Puts ATemporary in place of APlaced.Target so that the step can be undone: an existing file
// swaps places with the new one, or where the file system cannot swap, first moves aside under a
// fresh name. Answers 0 or the system's error.
int PlaceUndoably(const std::string& ATemporary, TPlacedCompanion& APlaced) {
  const std::string& Target = APlaced.Target;
  struct stat St {};
  if (::lstat(Target.c_str(), &St) != 0) {
    if (errno != ENOENT) return errno;
    const int E = RenameError(ATemporary, Target, RENAME_NOREPLACE);
    return E == EINVAL || E == ENOSYS ? RenameError(ATemporary, Target, 0) : E;
  }
  // A swap would put a folder under the temporary name.
  if (S_ISDIR(St.st_mode)) return EISDIR;
  int E = RenameError(ATemporary, Target, RENAME_EXCHANGE);
  if (E == 0) APlaced.OldAt = ATemporary;
  if (E != EINVAL && E != ENOSYS) return E;
  std::string Aside;
  const int Handle = CreateBeside(Target, Aside);
  if (Handle < 0) return errno;
  ::close(Handle);
  if ((E = RenameError(Target, Aside, 0)) != 0) {
    ::unlink(Aside.c_str());
    return E;
  }
  if ((E = RenameError(ATemporary, Target, 0)) != 0) {
    (void)::rename(Aside.c_str(), Target.c_str());
    return E;
  }
  APlaced.OldAt = Aside;
  return 0;
}

void Undo(const TPlacedCompanion& APlaced) {
  if (APlaced.OldAt.empty())
    ::unlink(APlaced.Target.c_str());
  else
    (void)::rename(APlaced.OldAt.c_str(), APlaced.Target.c_str());
}

// Makes the renames in AFolder last. Some file systems cannot sync a folder: the renames stand
// all the same.
void SyncFolder(const fs::path& AFolder) {
  const int Handle =
      ::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return;
  (void)::fsync(Handle);
  ::close(Handle);
}

} // namespace

TReplacingFileStream::TReplacingFileStream(const std::string& AFileName)
    : FFileName(AFileName), FTargetName(FinalTarget(AFileName)),
      FNewMode(NewFileMode & ~CurrentUmask()) {
  const int Handle = CreateBeside(FTargetName, FTemporaryName);
  if (Handle < 0) RaiseCreate(FFileName, errno);
  FFile = std::make_unique<TFileStream>(FFileName, Handle);
}

int64_t TReplacingFileStream::Write(const void* Buffer, int64_t Count) {
  const int64_t Limit = WriteLimit.load(std::memory_order_relaxed);
  if (Limit >= 0) Count = std::clamp<int64_t>(Limit - FFile->GetPosition(), 0, Count);
  return FFile->Write(Buffer, Count);
}

TReplacingFileStream::~TReplacingFileStream() {
  Abandon();
}

std::string TReplacingFileStream::GetReopenName() const {
  const std::string Name = "/proc/self/fd/" + std::to_string(FFile->GetHandle());
  // Without the process file system only the temporary name is left.
  return ::access(Name.c_str(), F_OK) == 0 ? Name : FTemporaryName;
}

void TReplacingFileStream::WriteCompanion(const std::string& AFileName,
                                          const std::function<void(TStream&)>& AWrite) {
  std::vector<fs::path> Missing;
  for (fs::path P = fs::path(AFileName).parent_path(); !P.empty() && P != P.parent_path();
       P = P.parent_path()) {
    std::error_code Ec;
    if (fs::symlink_status(P, Ec).type() != fs::file_type::not_found) break;
    Missing.push_back(P);
  }
  for (auto P = Missing.rbegin(); P != Missing.rend(); ++P) {
    if (::mkdir(P->c_str(), 0777) != 0) RaiseCreate(AFileName, errno);
    FMadeFolders.push_back(P->string());
  }
  auto Companion = std::make_unique<TReplacingFileStream>(AFileName);
  AWrite(*Companion);
  FCompanions.push_back(std::move(Companion));
}

void TReplacingFileStream::Prepare() {
  const int Handle = FFile->GetHandle();
  if (::fsync(Handle) != 0) RaiseCommit(FFileName, errno);
  GiveOwnerAndMode(Handle, FTargetName, mode_t(FNewMode));
}

void TReplacingFileStream::Abandon() {
  if (!FFile) return;
  // Each companion removes its own temporary file.
  FCompanions.clear();
  FFile.reset();
  ::unlink(FTemporaryName.c_str());
  RemoveEmptyMadeFolders();
}

void TReplacingFileStream::RemoveEmptyMadeFolders() {
  for (auto F = FMadeFolders.rbegin(); F != FMadeFolders.rend(); ++F)
    ::rmdir(F->c_str());
  FMadeFolders.clear();
}

void TReplacingFileStream::Commit() {
  if (FCommitted) return;
  if (!FFile) RaiseCommit(FFileName, ENOENT);
  try {
    for (const auto& C : FCompanions)
      C->Prepare();
    Prepare();
  } catch (...) {
    Abandon();
    throw;
  }
  std::vector<TPlacedCompanion> Placed;
  // The name is a copy: Abandon frees the companions.
  const auto Fail = [&](std::string AFileName, int AError) {
    for (auto P = Placed.rbegin(); P != Placed.rend(); ++P)
      Undo(*P);
    Abandon();
    RaiseCommit(AFileName, AError);
  };
  std::set<fs::path> Folders;
  for (const auto& C : FCompanions) {
    Placed.push_back({C->FTargetName, {}});
    if (const int E = PlaceUndoably(C->FTemporaryName, Placed.back())) {
      Placed.pop_back();
      Fail(C->FFileName, E);
    }
    Folders.insert(fs::path(C->FTargetName).parent_path());
  }
  // The file that refers to the companions comes last: once it lasts, they do.
  for (const fs::path& F : Folders)
    SyncFolder(F);
  if (::rename(FTemporaryName.c_str(), FTargetName.c_str()) != 0) {
    const int E = errno;
    Fail(FFileName, E);
  }
  SyncFolder(fs::path(FTargetName).parent_path());
  for (const TPlacedCompanion& P : Placed)
    if (!P.OldAt.empty()) ::unlink(P.OldAt.c_str());
  // In place: nothing of theirs to remove.
  for (const auto& C : FCompanions)
    C->FFile.reset();
  FCompanions.clear();
  FCommitted = true;
  FFile.reset();
  // Folders made for companions that were dropped.
  RemoveEmptyMadeFolders();
}

int64_t SetReplacingFileWriteLimit(int64_t ALimit) {
  return WriteLimit.exchange(ALimit);
}

std::string StreamFileName(TStream& AStream) {
  if (auto* R = dynamic_cast<TReplacingFileStream*>(&AStream)) return R->GetTargetName();
  auto* F = dynamic_cast<TFileStream*>(&AStream);
  if (!F) return {};
  try {
    return FinalTarget(F->GetFileName());
  } catch (const EFOpenError&) {
    return F->GetFileName();
  }
}
