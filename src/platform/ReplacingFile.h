#pragma once
// A file written under a temporary name beside its target and put in place of the target only
// when the writer says it is complete: a failed write leaves an existing file as it was. A name
// that is a link writes the file the link leads to (the link stays), and the new file keeps the
// permissions of the one it replaces.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SettingScope.h"
#include "platform/Streams.h"

class TReplacingFileStream : public TStream {
public:
  // Creates the temporary file in the folder of the file AFileName finally names; raises
  // EFOpenError when it cannot (also for a loop of links).
  explicit TReplacingFileStream(const std::string& AFileName);
  // Without Commit the temporary file is removed.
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
  const std::string& GetTemporaryName() const { return FTemporaryName; }
  // Closes the temporary file and renames it over the target (a link's final target); raises
  // EWriteError when that fails (the temporary file is then removed).
  void Commit();

private:
  std::string FFileName;
  std::string FTargetName;
  std::string FTemporaryName;
  std::unique_ptr<TFileStream> FFile;
  bool FCommitted = false;
};

// Tests stand a full disk in for the replacing files: every such file takes at most ALimit bytes,
// further writes fail (a negative limit: none, as at start). Answers the limit before.
int64_t SetReplacingFileWriteLimit(int64_t ALimit);
using TReplacingFileWriteLimitScope = TExchangeScope<SetReplacingFileWriteLimit>;

// The name of the file a stream writes: a file stream's own name, a replacing stream's target;
// empty for any other stream.
std::string StreamFileName(TStream& AStream);
