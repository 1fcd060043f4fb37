#pragma once
// Helpers shared by every test executable: the corpus of real files from other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

// A file's bytes, read in one piece (a stream iterator takes them a byte at a time, which costs
// seconds for the larger corpus files in the sanitizer build); empty when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& APath) {
  std::ifstream In(APath, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> Bytes;
  if (!In) return Bytes;
  Bytes.resize(size_t(std::max<std::streamoff>(In.tellg(), 0)));
  In.seekg(0);
  In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size()));
  Bytes.resize(size_t(In.gcount()));
  return Bytes;
}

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

// Every DXF of the corpus: the DXF folder's, then the DXF twins of the DWG folder.
inline std::vector<std::filesystem::path> CorpusDXFFiles() {
  std::vector<std::filesystem::path> Files = CorpusFiles("dxf", {".dxf"});
  for (const auto& P : CorpusFiles("dwg", {".dxf"}))
    Files.push_back(P);
  return Files;
}

// What a shell command writes to its standard output, and its exit status (-1 when it could not
// be started).
struct TCommandOutput {
  std::string Text;
  int Status = -1;
};
inline TCommandOutput RunCommand(const std::string& ACommand) {
  TCommandOutput R;
  FILE* Pipe = popen(ACommand.c_str(), "r");
  if (!Pipe) return R;
  char Buf[4096];
  while (size_t N = fread(Buf, 1, sizeof Buf, Pipe))
    R.Text.append(Buf, N);
  R.Status = pclose(Pipe);
  return R;
}

// The peer's check of written DXF files (tests/writers/dxf_peer_check.py: python3-ezdxf's reader
// and auditor), all files in one process: one JSON line a file, in their order. Records a failure
// when the peer did not run.
inline std::vector<std::string> DXFPeerCheck(const std::vector<std::string>& AFiles) {
  std::string Command = "/usr/bin/python3 " KV_TEST_DATA_DIR "/../writers/dxf_peer_check.py";
  for (const std::string& F : AFiles)
    Command += " '" + F + "'";
  const TCommandOutput Out = RunCommand(Command);
  std::vector<std::string> Lines;
  if (Out.Status != 0) {
    ADD_FAILURE() << "python3-ezdxf did not run: " << Out.Text;
    return Lines;
  }
  for (size_t At = 0; At < Out.Text.size();) {
    size_t End = Out.Text.find('\n', At);
    if (End == std::string::npos) End = Out.Text.size();
    if (End > At) Lines.push_back(Out.Text.substr(At, End - At));
    At = End + 1;
  }
  return Lines;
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
