// The replacing file stream: a save through a link writes the link's target and keeps the link,
// the replaced file keeps its permissions, a new one gets the mode of a plain open, and a write
// that fails leaves everything as it was.
#include "platform/ReplacingFile.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TUmaskScope = TExchangeScope<::umask>;

class ReplacingFile : public testing::Test {
protected:
  void SetUp() override {
    const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
    // Unique per process and case: several runs may share the temp folder.
    Root = fs::temp_directory_path() /
           ("kv_replacing_" + std::to_string(::getpid()) + "_" + Info->name());
    EmptyFolders();
  }
  // The folders "links" and "drawings" under Root, empty.
  void EmptyFolders() {
    fs::remove_all(Root);
    fs::create_directories(Root / "links");
    fs::create_directories(Root / "drawings");
  }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }

  static void WriteText(const fs::path& APath, const std::string& AText) {
    std::ofstream(APath, std::ios::binary) << AText;
  }
  static std::string ReadText(const fs::path& APath) {
    std::ifstream In(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }
  // The permission bits, in octal as people read them.
  static std::string Mode(const fs::path& APath) {
    char Text[8];
    std::snprintf(Text, sizeof Text, "%04o", unsigned(fs::status(APath).permissions()));
    return Text;
  }
  // Writes AText through a replacing stream; with ALimit the write fails part way and the stream
  // goes without Commit, as a save does on an error.
  static void Save(const fs::path& AName, const std::string& AText, int64_t ALimit = -1) {
    TReplacingFileWriteLimitScope Limit(ALimit);
    TReplacingFileStream S(AName.string());
    if (ALimit >= 0) {
      EXPECT_THROW(S.WriteBuffer(AText.data(), int64_t(AText.size())), EWriteError);
      return;
    }
    S.WriteBuffer(AText.data(), int64_t(AText.size()));
    S.Commit();
  }
  // The names in AFolder, sorted: no temporary file is left anywhere.
  static std::vector<std::string> Names(const fs::path& AFolder) {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(AFolder))
      R.push_back(E.path().filename().string());
    std::sort(R.begin(), R.end());
    return R;
  }

  fs::path Root;
};

// Each row: the link "links/plan.dxf" leads, through its chain, to "drawings/plan.dxf" (which may
// not exist yet, as an open through a dangling link creates it).
TEST_F(ReplacingFile, ThroughALinkTheTargetGetsTheBytesAndTheLinkStays) {
  struct TCase {
    const char* Name;
    bool Relative, Chained, TargetExists;
  };
  for (const TCase& C :
       {TCase{"absolute", false, false, true}, TCase{"relative", true, false, true},
        TCase{"a link to a link", true, true, true}, TCase{"dangling", true, false, false}}) {
    SCOPED_TRACE(C.Name);
    EmptyFolders();
    const fs::path Target = Root / "drawings" / "plan.dxf", Link = Root / "links" / "plan.dxf";
    if (C.TargetExists) WriteText(Target, "old drawing");
    const fs::path To = C.Relative ? fs::path("../drawings/plan.dxf") : Target;
    if (C.Chained) {
      fs::create_symlink(To, Root / "links" / "middle.dxf");
      fs::create_symlink("middle.dxf", Link);
    } else {
      fs::create_symlink(To, Link);
    }
    const std::vector<std::string> LinkNames = Names(Root / "links"),
                                   TargetNames = Names(Root / "drawings");

    Save(Link, "a new drawing, too long for the disk", 5);
    ASSERT_TRUE(fs::is_symlink(Link));
    EXPECT_EQ(fs::exists(Target), C.TargetExists);
    if (C.TargetExists) EXPECT_EQ(ReadText(Target), "old drawing");
    EXPECT_EQ(Names(Root / "links"), LinkNames);
    EXPECT_EQ(Names(Root / "drawings"), TargetNames);

    Save(Link, "new drawing");
    ASSERT_TRUE(fs::is_symlink(Link));
    EXPECT_EQ(fs::read_symlink(Link), C.Chained ? fs::path("middle.dxf") : To);
    EXPECT_EQ(ReadText(Target), "new drawing");
    EXPECT_EQ(Names(Root / "links"), LinkNames);
    EXPECT_EQ(Names(Root / "drawings"), std::vector<std::string>{"plan.dxf"});
  }
}

TEST_F(ReplacingFile, ALoopOfLinksIsAnOpenErrorThatTouchesNothing) {
  const fs::path A = Root / "links" / "a.dxf", B = Root / "links" / "b.dxf";
  fs::create_symlink("b.dxf", A);
  fs::create_symlink("a.dxf", B);
  EXPECT_THROW(TReplacingFileStream S(A.string()), EFOpenError);
  EXPECT_TRUE(fs::is_symlink(A));
  EXPECT_EQ(Names(Root / "links"), (std::vector<std::string>{"a.dxf", "b.dxf"}));
}

// The replaced file keeps its permission bits, through a failed write and a complete one; a new
// file gets what a plain open gives under the umask (not the owner-only mode of a temporary
// file). The umask makes each kept mode differ from a new file's.
TEST_F(ReplacingFile, TheReplacedFileKeepsItsModeANewOneGetsThePlainOpensMode) {
  TUmaskScope Umask(040);
  const fs::path Plain = Root / "drawings" / "plain.dxf";
  { TFileStream(Plain.string(), TFileMode::fmCreate); }
  EXPECT_EQ(Mode(Plain), "0604");
  Save(Root / "drawings" / "new.dxf", "new drawing");
  EXPECT_EQ(Mode(Root / "drawings" / "new.dxf"), Mode(Plain));

  for (const char* Kept : {"0640", "0755", "0600"}) {
    SCOPED_TRACE(Kept);
    const fs::path File = Root / "drawings" / "plan.dxf";
    WriteText(File, "old drawing");
    fs::permissions(File, fs::perms(std::stoi(Kept, nullptr, 8)));
    Save(File, "a new drawing, too long for the disk", 5);
    EXPECT_EQ(ReadText(File), "old drawing");
    EXPECT_EQ(Mode(File), Kept);
    Save(File, "new drawing");
    EXPECT_EQ(ReadText(File), "new drawing");
    EXPECT_EQ(Mode(File), Kept);
    // Through a link too: the mode is the target's.
    const fs::path Link = Root / "links" / "plan.dxf";
    fs::remove(Link);
    fs::create_symlink(File, Link);
    Save(Link, "newer drawing");
    EXPECT_EQ(ReadText(File), "newer drawing");
    EXPECT_EQ(Mode(File), Kept);
  }
}

// Only a process that may give files away can keep another user's file theirs.
TEST_F(ReplacingFile, AsRootTheReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const fs::path File = Root / "drawings" / "plan.dxf";
  WriteText(File, "old drawing");
  ASSERT_EQ(::chown(File.c_str(), 65534, 65534), 0);
  Save(File, "new drawing");
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  EXPECT_EQ(St.st_uid, 65534u);
  EXPECT_EQ(St.st_gid, 65534u);
  EXPECT_EQ(ReadText(File), "new drawing");
}

} // namespace
