#include "app/kvReplaceQuestion.h"

#include <filesystem>
#include <system_error>

#include "app/kvAppDialogs.h"

namespace fs = std::filesystem;

namespace {

enum class TkvReplaced { Nothing, AFile, TheOpenDrawing };

TkvReplaced WhatWritingReplaces(const std::string& AFileName, const std::string& AOpenDrawing) {
  std::error_code Ec;
  const fs::file_status S = fs::status(AFileName, Ec);
  // A folder is not replaced: writing there fails with its own error.
  if (Ec || !fs::exists(S) || fs::is_directory(S)) return TkvReplaced::Nothing;
  // One file however spelt (relative, through links, in another letter case where the file
  // system ignores case): the file system's identity decides, not the names.
  const bool Open = !AOpenDrawing.empty() && fs::equivalent(AFileName, AOpenDrawing, Ec);
  return Open ? TkvReplaced::TheOpenDrawing : TkvReplaced::AFile;
}

} // namespace

bool MayReplaceFile(QWidget* AWindow, const std::string& AFileName, const std::string& AOpenDrawing,
                    bool AOpenDrawingOnly) {
  const TkvReplaced What = WhatWritingReplaces(AFileName, AOpenDrawing);
  if (What == TkvReplaced::Nothing || (AOpenDrawingOnly && What == TkvReplaced::AFile)) return true;
  std::error_code Ec;
  const fs::path Absolute = fs::absolute(AFileName, Ec);
  const std::string Name = Ec ? AFileName : Absolute.lexically_normal().string();
  const std::string Question =
      What == TkvReplaced::TheOpenDrawing
          ? Name + " is the drawing open in this window. What the chosen format cannot hold "
                   "will be lost. Replace it?"
          : Name + " already exists. Replace it?";
  if (AskQuestion(AWindow, Question)) return true;
  ShowMessageBox(AWindow, TkvMessageKind::Information, {},
                 "Nothing was written: " + Name + " is as it was.");
  return false;
}
