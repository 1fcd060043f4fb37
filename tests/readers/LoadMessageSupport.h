#pragma once
// The message a damaged file leaves, as the user reads it: each case is opened from a file of its
// name through the picture class of its extension (as the viewer opens files), and from memory,
// where no name is known.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "render/CADImage.h"

namespace kvtest {

// The bytes of a corpus file (a failure is recorded when it is missing).
inline std::string CorpusFileBytes(std::string_view ARelative) {
  std::ifstream In(CorpusFile(ARelative), std::ios::binary);
  std::string Bytes{std::istreambuf_iterator<char>(In), {}};
  EXPECT_FALSE(Bytes.empty()) << ARelative;
  return Bytes;
}

struct TLoadMessageCase {
  const char* Name; // of the file; its extension picks the reader
  std::string Bytes;
  std::string Message; // of the load from the file
};

// The error a load leaves: what it raised, else what the picture recorded.
inline std::string LoadMessageOf(const std::string& AExtension,
                                 const std::function<void(TGraphic&)>& ALoad) {
  std::unique_ptr<TGraphic> G = TPicture::FindGraphicClass(AExtension)->Create();
  try {
    ALoad(*G);
  } catch (const std::exception& E) {
    return E.what();
  }
  const auto* Img = dynamic_cast<const TkvCADImage*>(G.get());
  return Img ? Img->GetLoadError() : std::string();
}

// Each case's message from its file, and from memory the same without the file's name.
inline void ExpectLoadMessages(std::span<const TLoadMessageCase> ACases) {
  const std::filesystem::path Dir = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "load_messages";
  std::filesystem::create_directories(Dir);
  for (const TLoadMessageCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    const std::filesystem::path File = Dir / C.Name;
    {
      std::ofstream Out(File, std::ios::binary | std::ios::trunc);
      Out << C.Bytes;
    }
    const std::string Extension = File.extension().string();
    EXPECT_EQ(LoadMessageOf(Extension, [&](TGraphic& G) { G.LoadFromFile(File.string()); }),
              C.Message);
    std::string Nameless = C.Message;
    const std::string In = " in \"" + std::string(C.Name) + "\"";
    if (const size_t At = Nameless.find(In); At != std::string::npos) Nameless.erase(At, In.size());
    EXPECT_EQ(LoadMessageOf(Extension,
                            [&](TGraphic& G) {
                              TMemoryStream S(std::vector<uint8_t>(C.Bytes.begin(), C.Bytes.end()));
                              G.LoadFromStream(S);
                            }),
              Nameless);
  }
}

} // namespace kvtest
