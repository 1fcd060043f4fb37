// Replays every saved fuzz input (the shared corpus's fuzz/ folder and tests/data/fuzz/, one
// sub-folder per entry) through its entry; each must finish without a sanitizer report.
#include "TestSupport.h"
#include "fuzz/FuzzEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kvfuzz {

// Entries register from static initializers in other source files, whose order is not fixed. A
// static inside a function is built at its first use, so the map exists whichever comes first.
std::map<std::string, TFuzzEntry>& Entries() {
  static std::map<std::string, TFuzzEntry> Map;
  return Map;
}

// The result is there so that a static bool can be initialized by the call. A second entry under
// the same name replaces the first.
bool RegisterEntry(const char* Name, TFuzzEntry Entry) {
  Entries()[Name] = Entry;
  return true;
}

TFuzzEntry FindEntry(const char* Name) {
  auto It = Entries().find(Name);
  return It == Entries().end() ? nullptr : It->second;
}

} // namespace kvfuzz

namespace {

struct TSavedInput {
  std::string Entry;
  fs::path File;
  bool Ours = false; // under tests/data: its entry must exist
  std::string Name;
};

// A root folder that does not exist is passed over, so the tests still run without the corpus.
// Only files exactly one folder below a root are taken, and that folder's name is the entry's
// name.
std::vector<TSavedInput> SavedInputs() {
  std::vector<TSavedInput> Out;
  const std::pair<fs::path, bool> Roots[] = {{fs::path(KV_CORPUS_DIR) / "fuzz", false},
                                             {fs::path(KV_TEST_DATA_DIR) / "fuzz", true}};
  for (const auto& [Root, Ours] : Roots) {
    std::error_code Ec;
    if (!fs::is_directory(Root, Ec)) continue;
    for (const auto& Dir : fs::directory_iterator(Root))
      if (Dir.is_directory())
        for (const auto& File : fs::directory_iterator(Dir.path()))
          if (File.is_regular_file()) {
            TSavedInput S{Dir.path().filename().string(), File.path(), Ours, {}};
            // googletest wants unique test names made of letters, digits and underscores:
            // fuzz_dwf/a-1.bin under the test data becomes data_fuzz_dwf_a_1. The extension is
            // dropped, so files in one folder need stems that differ.
            S.Name = (Ours ? "data_" : "corpus_") + S.Entry + "_" + File.path().stem().string();
            std::replace_if(
                S.Name.begin(), S.Name.end(), [](char C) { return !std::isalnum(uint8_t(C)); },
                '_');
            Out.push_back(std::move(S));
          }
  }
  // Directory iteration has no fixed order; sorting keeps the test order the same between runs.
  std::sort(Out.begin(), Out.end(),
            [](const TSavedInput& A, const TSavedInput& B) { return A.Name < B.Name; });
  return Out;
}

// googletest finds this overload by its parameter type and prints the short path in place of the
// raw object.
void PrintTo(const TSavedInput& S, std::ostream* Out) {
  *Out << S.Entry << "/" << S.File.filename().string();
}

class FuzzReplay : public testing::TestWithParam<TSavedInput> {};

TEST_P(FuzzReplay, RunsClean) {
  const TSavedInput& S = GetParam();
  kvfuzz::TFuzzEntry Entry = kvfuzz::FindEntry(S.Entry.c_str());
  // A missing entry fails for this project's own inputs, but only skips for the shared corpus,
  // which may hold folders for entries not present here.
  if (!Entry) {
    ASSERT_FALSE(S.Ours) << "no fuzz entry named " << S.Entry;
    GTEST_SKIP() << "no fuzz entry named " << S.Entry << " yet";
  }
  std::ifstream In(S.File, std::ios::binary);
  ASSERT_TRUE(In) << S.File;
  std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                             std::istreambuf_iterator<char>());
  // Reading past the input shows as a sanitizer report on a buffer of exactly its size.
  auto Copy = std::make_unique<uint8_t[]>(Bytes.size());
  std::copy(Bytes.begin(), Bytes.end(), Copy.get());
  EXPECT_EQ(Entry(Copy.get(), Bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Saved, FuzzReplay, testing::ValuesIn(SavedInputs()),
                         [](const testing::TestParamInfo<TSavedInput>& I) { return I.param.Name; });

// The entries whose reader takes a file name write the input into the temporary folder.
TEST(FuzzEntries, TakeEveryPrefixOfATinyInputAndLeaveNoFileBehind) {
  // Without this check an empty registry would let the loop below pass with nothing run.
  ASSERT_GE(kvfuzz::Entries().size(), 14u);
  const fs::path Temp = fs::path(KV_TEST_OUTPUT_DIR) / "fuzz_entries_tmp";
  fs::remove_all(Temp);
  fs::create_directories(Temp);
  // TInputFile reads TMPDIR each time it is made, so its files land in this empty folder and any
  // that stays behind can be seen.
  kvtest::TEnvironmentScope TempDir("TMPDIR", Temp.c_str());
  const uint8_t Tiny[] = {'<', '?', 'x', '&', '#', '4', '8',  ';',
                          'B', 'M', 'P', 'K', 3,   4,   0xFF, 0};
  for (const auto& [Name, Entry] : kvfuzz::Entries()) {
    SCOPED_TRACE(Name);
    // Runs 17 lengths, from the empty input to all 16 bytes.
    for (size_t N = 0; N <= sizeof(Tiny); ++N)
      EXPECT_EQ(Entry(Tiny, N), 0);
    for (const auto& Left : fs::directory_iterator(Temp))
      ADD_FAILURE() << "left behind: " << Left.path().filename();
    // Emptied after each entry, so that one entry's leftovers are not blamed on the next.
    fs::remove_all(Temp);
    fs::create_directories(Temp);
  }
  fs::remove_all(Temp);
}

} // namespace
