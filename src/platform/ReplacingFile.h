#pragma once
// A file written under a temporary name beside its target and put in place of the target only
// when the writer says it is complete: a failed write leaves an existing file as it was. A name
// that is a link writes the file the link leads to (the link stays), and the new file keeps the
// permissions of the one it replaces. Files that go with it (the pictures a drawing refers to)
// are written the same way and put in place in the same commit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SettingScope.h"
#include "platform/Streams.h"

class TReplacingFileStream : public TStream {
public:
  // Creates the temporary file in the folder of the file AFileName finally names, under a name
  // nobody can guess and readable by the owner alone until the commit; raises EFOpenError,
  // naming AFileName and the system's reason, when it cannot (also for a loop of links).
  explicit TReplacingFileStream(const std::string& AFileName);
  // Without Commit the temporary files (this one's and its companions') are removed.
  ~TReplacingFileStream() override;
  TReplacingFileStream(const TReplacingFileStream&) = delete;
  TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override { return FFile->Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FFile->Seek(Offset, Origin); }
  int64_t GetSize() override { return FFile->GetSize(); }
  void SetSize(int64_t NewSize) override { FFile->SetSize(NewSize); }

  // The name asked for (a link that stays a link), the name writers see.
  const std::string& GetFileName() const { return FFileName; }
  // The file that is replaced: the name asked for with its links followed.
  const std::string& GetTargetName() const { return FTargetName; }
  const std::string& GetTemporaryName() const { return FTemporaryName; }
  // A name by which another writer (the print system) opens the temporary file itself until the
  // commit: it leads to this stream's file whatever becomes of the temporary name meanwhile.
  std::string GetReopenName() const;

  // Writes AFileName (links followed, missing folders made) through AWrite into a temporary
  // file of its own, which Commit puts in place before this file; without Commit it goes, and
  // so do the folders made for it. When AWrite raises, the companion is dropped and the
  // exception goes on.
  void WriteCompanion(const std::string& AFileName, const std::function<void(TStream&)>& AWrite);

  // Syncs the files, gives each the mode (and owner) of the file it replaces and renames them
  // over their targets (a link's final target): the companions first, each so that it can be put
  // back, their folders synced, then this file, the one that refers to them, and its folder.
  // Raises EWriteError, naming the file and the system's reason, when that fails: every target
  // is then as it was and the temporary files are removed.
  void Commit();

private:
  void Prepare();
  void Abandon();
  void RemoveEmptyMadeFolders();

  std::string FFileName;
  std::string FTargetName;
  std::string FTemporaryName;
  // The mode of a new file: what a plain create would give.
  unsigned FNewMode;
  // Null once committed or abandoned.
  std::unique_ptr<TFileStream> FFile;
  std::vector<std::unique_ptr<TReplacingFileStream>> FCompanions;
  // Folders made for companions, outermost first.
  std::vector<std::string> FMadeFolders;
  bool FCommitted = false;
};

// Tests stand a full disk in for the replacing files: every such file takes at most ALimit bytes,
// further writes fail (a negative limit: none, as at start). Answers the limit before.
int64_t SetReplacingFileWriteLimit(int64_t ALimit);
using TReplacingFileWriteLimitScope = TExchangeScope<SetReplacingFileWriteLimit>;

// The file a stream finally writes: a file stream's own name, a replacing stream's target, each
// with the links of its last part followed; empty for any other stream.
std::string StreamFileName(TStream& AStream);
