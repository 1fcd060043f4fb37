#include "platform/ReplacingFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/Exception.h"

namespace {

std::atomic<uint32_t> TemporaryCounter{0};
std::atomic<int64_t> WriteLimit{-1};

std::string TemporaryNameFor(const std::string& AFileName) {
  return AFileName + ".~" + std::to_string(::getpid()) + "-" +
         std::to_string(TemporaryCounter.fetch_add(1)) + ".tmp";
}

} // namespace

TReplacingFileStream::TReplacingFileStream(const std::string& AFileName)
    : FFileName(AFileName), FTemporaryName(TemporaryNameFor(AFileName)) {
  FFile = std::make_unique<TFileStream>(FTemporaryName, TFileMode::fmCreate);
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
  std::filesystem::rename(FTemporaryName, FFileName, Ec);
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
