#include "platform/ReplacingFile.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/Exception.h"

namespace {

std::atomic<uint32_t> TemporaryCounter{0};

std::string TemporaryNameFor(const std::string& AFileName) {
  return AFileName + ".~" + std::to_string(::getpid()) + "-" +
         std::to_string(TemporaryCounter.fetch_add(1)) + ".tmp";
}

} // namespace

TReplacingFileStream::TReplacingFileStream(const std::string& AFileName)
    : FFileName(AFileName), FTemporaryName(TemporaryNameFor(AFileName)) {
  FFile = std::make_unique<TFileStream>(FTemporaryName, TFileMode::fmCreate);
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
  std::filesystem::rename(FTemporaryName, FFileName, Ec);
  if (Ec) {
    std::filesystem::remove(FTemporaryName, Ec);
    throw EWriteError("Cannot create file \"" + FFileName + "\"");
  }
  FCommitted = true;
}

std::string StreamFileName(TStream& AStream) {
  if (auto* F = dynamic_cast<TFileStream*>(&AStream)) return F->GetFileName();
  if (auto* R = dynamic_cast<TReplacingFileStream*>(&AStream)) return R->GetFileName();
  return {};
}
