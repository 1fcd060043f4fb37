#pragma once
// Helpers shared by every test executable: the corpus of real files from other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

// The corpus folder that the build names (KV_CORPUS_DIR).
inline std::filesystem::path CorpusRoot() {
  return std::filesystem::path(KV_CORPUS_DIR);
}

// The corpus file ARelative; records a failure and answers an empty path when it is missing, so
// that a test over real files never passes by finding nothing:
//   const auto File = kvtest::CorpusFile("dwf/underlay.dwf");
//   ASSERT_FALSE(File.empty());
inline std::filesystem::path CorpusFile(std::string_view ARelative) {
  std::filesystem::path P = CorpusRoot() / ARelative;
  std::error_code Ec;
  if (std::filesystem::is_regular_file(P, Ec)) return P;
  ADD_FAILURE() << "corpus file missing: " << P;
  return {};
}

// Every file under the corpus folder AFolder (recursively) whose extension, compared without
// case, is one of AExtensions (".svg"), sorted; records a failure when there is none.
inline std::vector<std::filesystem::path>
CorpusFiles(std::string_view AFolder, std::initializer_list<std::string_view> AExtensions) {
  auto Lower = [](std::string S) {
    for (char& C : S)
      if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return S;
  };
  std::vector<std::filesystem::path> Files;
  const std::filesystem::path Root = CorpusRoot() / AFolder;
  std::error_code Ec;
  if (std::filesystem::is_directory(Root, Ec))
    for (const auto& E : std::filesystem::recursive_directory_iterator(Root, Ec)) {
      if (!E.is_regular_file()) continue;
      const std::string Ext = Lower(E.path().extension().string());
      if (std::find(AExtensions.begin(), AExtensions.end(), Ext) != AExtensions.end())
        Files.push_back(E.path());
    }
  std::sort(Files.begin(), Files.end());
  if (Files.empty()) ADD_FAILURE() << "no corpus files under " << Root;
  return Files;
}

// Sets an environment variable (nullptr: unsets it) for the life of the scope and puts back what
// was there before.
class TEnvironmentScope {
public:
  // Keeps the variable; the owner of the scope may then change it freely.
  explicit TEnvironmentScope(const char* AName) : FName(AName) {
    if (const char* Old = std::getenv(AName)) {
      FSaved = Old;
      FHadValue = true;
    }
  }
  TEnvironmentScope(const char* AName, const char* AValue) : TEnvironmentScope(AName) {
    if (AValue)
      ::setenv(AName, AValue, 1);
    else
      ::unsetenv(AName);
  }
  ~TEnvironmentScope() {
    if (FHadValue)
      ::setenv(FName.c_str(), FSaved.c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }
  TEnvironmentScope(const TEnvironmentScope&) = delete;
  TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
  std::string FName, FSaved;
  bool FHadValue = false;
};

// Keeps the C locale and the global C++ locale and puts both back when it ends.
class TLocaleScope {
public:
  TLocaleScope() : FC(std::setlocale(LC_ALL, nullptr)), FGlobal(std::locale()) {}
  ~TLocaleScope() {
    std::locale::global(FGlobal);
    std::setlocale(LC_ALL, FC.c_str());
  }
  TLocaleScope(const TLocaleScope&) = delete;
  TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
  std::string FC;
  std::locale FGlobal;
};

} // namespace kvtest
