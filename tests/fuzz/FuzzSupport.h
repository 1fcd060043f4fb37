#pragma once
// What several fuzz entries share: the input as a stream or a file.
#include "platform/Exception.h"
#include "platform/Streams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvfuzz {

inline TMemoryStream StreamOf(const uint8_t* Data, size_t Size) {
  return TMemoryStream(std::vector<uint8_t>(Data, Data + Size));
}

// Entries whose reader takes a file name write the input to a file of this process, in the
// temporary folder; the file goes when the object does.
class TInputFile {
public:
  TInputFile(const uint8_t* Data, size_t Size, const std::string& AExtension) {
    const char* Dir = std::getenv("TMPDIR");
    FName = std::string(Dir && *Dir ? Dir : "/tmp") + "/kvfuzz-" + std::to_string(getpid()) +
            AExtension;
    if (FILE* F = std::fopen(FName.c_str(), "wb")) {
      if (Size) std::fwrite(Data, 1, Size, F);
      std::fclose(F);
    }
  }
  ~TInputFile() { std::remove(FName.c_str()); }
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;
  const std::string& Name() const { return FName; }

private:
  std::string FName;
};

} // namespace kvfuzz
