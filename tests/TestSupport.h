#pragma once
// Helpers shared by every test executable: the corpus of real files from other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <locale>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Streams.h"

namespace kvtest {

// A file's bytes, read by the platform's file stream in one piece (a stream iterator takes them a
// byte at a time, seconds for the larger corpus files in the sanitizer build); empty when the
// file cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& APath) {
  TMemoryStream S;
  try {
    S.LoadFromFile(APath.string());
  } catch (const std::exception&) {
    return {};
  }
  return std::move(S.Data());
}

// A file's text, as ReadFileBytes reads it.
inline std::string ReadFileText(const std::filesystem::path& APath) {
  const std::vector<uint8_t> B = ReadFileBytes(APath);
  return std::string(B.begin(), B.end());
}

// The value of a key in a JSON text as written (a list or an object to its first closing mark, a
// quoted string with its quotes, or a bare value to the next comma or closing brace); empty when
// the text has no such key. A scan: a regular expression costs milliseconds a call to build and
// run in the sanitizer build, and the corpus checks ask for thousands of values.
inline std::string JsonField(const std::string& AText, std::string_view AKey) {
  const std::string Key = "\"" + std::string(AKey) + "\"";
  constexpr const char* Space = " \t\r\n";
  for (size_t At = AText.find(Key); At != std::string::npos; At = AText.find(Key, At + 1)) {
    const size_t Colon = AText.find_first_not_of(Space, At + Key.size());
    if (Colon == std::string::npos || AText[Colon] != ':') continue;
    const size_t V = AText.find_first_not_of(Space, Colon + 1);
    if (V == std::string::npos) break;
    size_t E = std::string::npos;
    if (AText[V] == '"') {
      for (size_t I = V + 1; I < AText.size() && E == std::string::npos; ++I)
        if (AText[I] == '\\')
          ++I;
        else if (AText[I] == '"')
          E = I;
    } else if (AText[V] == '[' || AText[V] == '{') {
      E = AText.find(AText[V] == '[' ? ']' : '}', V + 1);
    }
    if (E != std::string::npos) return AText.substr(V, E + 1 - V);
    E = std::min(AText.find_first_of(",}", V), AText.size());
    if (E > V) return AText.substr(V, E - V);
  }
  return {};
}

// The number at the start of AText (digits, sign, point and exponent), its length in AUsed; 0
// characters where it starts with none.
inline double JsonNumberAt(std::string_view AText, size_t& AUsed) {
  const std::string Digits(AText.substr(0, AText.find_first_not_of("-0123456789.eE+")));
  char* End = nullptr;
  const double V = std::strtod(Digits.c_str(), &End);
  AUsed = size_t(End - Digits.c_str());
  return V;
}

// The number a key holds; -1 where the key is missing or its value does not start with one.
inline double JsonNumber(const std::string& AText, std::string_view AKey) {
  size_t Used = 0;
  const double V = JsonNumberAt(JsonField(AText, AKey), Used);
  return Used > 0 ? V : -1;
}

// The list of exactly AOut.size() numbers a key holds ("box": [x0, y0, x1, y1]); false where the
// key is missing or holds anything else.
inline bool JsonNumbers(const std::string& AText, std::string_view AKey, std::span<double> AOut) {
  const std::string List = JsonField(AText, AKey);
  if (List.size() < 2 || List.front() != '[' || List.back() != ']') return false;
  constexpr const char* Space = " \t\r\n";
  size_t At = 0;
  for (size_t I = 0; I < AOut.size(); ++I) {
    // The list ends with its mark, so a number's start is always found.
    const size_t From = List.find_first_not_of(Space, At + 1);
    size_t Used = 0;
    AOut[I] = JsonNumberAt(std::string_view(List).substr(From), Used);
    At = List.find_first_not_of(Space, From + Used);
    if (Used == 0 || At == std::string::npos || List[At] != (I + 1 < AOut.size() ? ',' : ']'))
      return false;
  }
  return true;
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
