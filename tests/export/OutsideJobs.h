#pragma once
// Files a test wrote, handed to the readers we did not write (OutsideReaders.h) in one batch, and
// the pictures those readers drew, each at its own size.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OutsideReaders.h"
#include "PlotWriterTestSupport.h"
#include "platform/PngImage.h"

namespace kvtest {

// An empty folder of the given name below the build's test output.
inline std::filesystem::path FreshOutputFolder(const char* AName) {
  const auto Folder = std::filesystem::path(KV_TEST_OUTPUT_DIR) / AName;
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  return Folder;
}

// Writes ABytes as AFolder/ABase.AKind and adds the job that draws it into the same name with
// ".png" appended.
inline void AddOutsideJob(std::vector<TOutsideJob>& AJobs, const std::filesystem::path& AFolder,
                          const std::string& ABase, const char* AKind, const TBytes& ABytes,
                          int32_t AWidth, int32_t AHeight, double AScale = 1) {
  const std::string In = (AFolder / (ABase + "." + AKind)).string();
  WriteTestFile(In, ABytes);
  AJobs.push_back({AKind, In, In + ".png", "", AWidth, AHeight, AScale});
}

// Runs the jobs and gives AProc each job with the picture its reader drew, on white; a reader
// that failed is a test failure.
inline void DrawOutsideJobs(const std::vector<TOutsideJob>& AJobs,
                            const std::filesystem::path& AFolder,
                            const std::function<void(const TOutsideJob&, const TDC&)>& AProc) {
  const std::vector<TOutsideAnswer> Answers = RunOutsideReaders(AJobs, AFolder);
  ASSERT_EQ(Answers.size(), AJobs.size());
  for (size_t I = 0; I < AJobs.size(); ++I) {
    if (!Answers[I].Ok()) {
      ADD_FAILURE() << AJobs[I].Kind << ": " << Answers[I].Error();
      continue;
    }
    TPngImage Png;
    Png.LoadFromFile(AJobs[I].Png);
    TDC Theirs(Png.GetWidth(), Png.GetHeight());
    Theirs.FillRect({0, 0, Theirs.GetWidth(), Theirs.GetHeight()}, TBrushSpec::Solid(0xFFFFFF));
    Png.Draw(Theirs, {0, 0, Png.GetWidth(), Png.GetHeight()});
    AProc(AJobs[I], Theirs);
  }
}

} // namespace kvtest
