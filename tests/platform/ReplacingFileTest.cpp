// The replacing file stream: a save through a link writes the link's target and keeps the link,
// the temporary file follows no planted link and is its owner's alone until the commit, the
// replaced file keeps its permissions, a new one gets the mode of a plain open, failures name the
// file and the reason, companions go in place with the file or not at all, and a write that fails
// leaves everything as it was.
#include "platform/ReplacingFile.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestSupportFiles.h"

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

// In a folder others may write, links planted at every name a save's temporary file could get
// from its target's name, the process and a counter lead to a file of the user's: the save follows
// none of them, and that file keeps its bytes and its mode.
TEST_F(ReplacingFile, PlantedLinksAreNeverFollowed) {
  const fs::path Notes = Root / "links" / "notes.txt", Target = Root / "drawings" / "plan.dxf";
  WriteText(Notes, "the user's notes");
  fs::permissions(Notes, fs::perms(0640));
  for (const bool Exists : {false, true}) {
    SCOPED_TRACE(Exists ? "replacing a file" : "a new file");
    if (Exists) {
      WriteText(Target, "old drawing");
      fs::permissions(Target, fs::perms(0604));
    }
    // More than the saves one run of these tests makes.
    constexpr int Planted = 256;
    for (int N = 0; N < Planted; ++N)
      fs::create_symlink(Notes, Target.string() + ".~" + std::to_string(::getpid()) + "-" +
                                    std::to_string(N) + ".tmp");
    {
      TReplacingFileStream S(Target.string());
      const fs::path Temporary = S.GetTemporaryName();
      EXPECT_EQ(Temporary.parent_path(), Target.parent_path());
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Temporary)));
      EXPECT_EQ(Mode(Temporary), "0600");
      S.WriteString("new drawing");
      S.Commit();
    }
    EXPECT_EQ(ReadText(Notes), "the user's notes");
    EXPECT_EQ(Mode(Notes), "0640");
    EXPECT_EQ(ReadText(Target), "new drawing");
    if (Exists) EXPECT_EQ(Mode(Target), "0604");
    int Links = 0;
    for (const auto& E : fs::directory_iterator(Root / "drawings"))
      if (E.is_symlink()) {
        ++Links;
        fs::remove(E.path());
      }
    EXPECT_EQ(Links, Planted);
    EXPECT_EQ(Names(Root / "drawings"), std::vector<std::string>{"plan.dxf"});
  }
}

// The temporary file is its owner's alone while it is written, whatever the old file's mode, so
// that another writer (the print system) can open it by the stream's reopen name, even when the
// owner may not write the old file; that name leads to the stream's file whatever becomes of the
// temporary name meanwhile. The commit gives the old mode. Root could write the file anyway: the
// test checks as a plain user.
TEST_F(ReplacingFile, TheOldModeComesWithTheCommit) {
  for (const fs::path& F : {Root, Root / "links", Root / "drawings"})
    kvtest::TAsPlainUserScope::GiveFolder(F);
  kvtest::TAsPlainUserScope User;
  const fs::path File = Root / "drawings" / "plan.pdf", Notes = Root / "links" / "notes.txt";
  WriteText(File, "old print");
  WriteText(Notes, "the user's notes");
  fs::permissions(File, fs::perms(0464));
  TReplacingFileStream S(File.string());
  const std::string Temporary = S.GetTemporaryName();
  EXPECT_EQ(Mode(Temporary), "0600");
  // Someone moves the temporary file away and plants a link in its place.
  fs::rename(Temporary, Temporary + ".moved");
  fs::create_symlink(Notes, Temporary);
  {
    // As the print system opens its output: by name, truncated.
    std::ofstream Out(S.GetReopenName(), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(Out.is_open());
    Out << "new print";
  }
  EXPECT_EQ(ReadText(Notes), "the user's notes");
  fs::remove(Temporary);
  fs::rename(Temporary + ".moved", Temporary);
  S.Commit();
  EXPECT_EQ(ReadText(File), "new print");
  EXPECT_EQ(Mode(File), "0464");
  EXPECT_EQ(Names(Root / "drawings"), std::vector<std::string>{"plan.pdf"});
}

// A save that fails says which file (the name asked for, a link too) and why, and leaves the
// folder as it was: no temporary file, the old file's bytes.
TEST_F(ReplacingFile, AFailureNamesTheFileAndTheReason) {
  struct TCase {
    const char* Name;
    const char* Asked; // under Root; "links/plan.dxf" leads to "drawings/plan.dxf"
    const char* Class;
    const char* Reason;
  };
  for (const TCase& C :
       {TCase{"a folder that does not exist", "missing/plan.dxf", "EFOpenError",
              "No such file or directory"},
        TCase{"a folder in place of the file", "links/plan.dxf", "EWriteError", "Is a directory"},
        TCase{"an immutable file", "links/plan.dxf", "EWriteError", "Operation not permitted"}}) {
    SCOPED_TRACE(C.Name);
    EmptyFolders();
    const fs::path Target = Root / "drawings" / "plan.dxf";
    fs::create_symlink(Target, Root / "links" / "plan.dxf");
    const std::string Reason = C.Reason;
    if (Reason == "Is a directory") fs::create_directory(Target);
    WriteText(Root / "drawings" / "plan.txt", "old drawing");
    const bool Immutable = Reason == "Operation not permitted";
    // Undone also when the row fails, so that the folder can go.
    struct TMutableAgain {
      fs::path File;
      ~TMutableAgain() {
        if (!File.empty())
          (void)std::system(("chattr -i '" + File.string() + "' 2>/dev/null").c_str());
      }
    } Again{Immutable ? Target : fs::path()};
    if (Immutable) {
      WriteText(Target, "old drawing");
      if (std::system(("chattr +i '" + Target.string() + "' 2>/dev/null").c_str()) != 0) {
        std::printf("[  SKIPPED ] %s: the file system or the process cannot make a file "
                    "immutable\n",
                    C.Name);
        continue;
      }
    }
    const auto Before = kvtest::FolderContents(Root / "drawings");
    const std::string Asked = (Root / C.Asked).string();
    std::string Class, Message;
    try {
      TReplacingFileStream S(Asked);
      S.WriteString("new drawing");
      S.Commit();
    } catch (const EStreamError& E) {
      Class = E.ClassName();
      Message = E.what();
    }
    EXPECT_EQ(Class, C.Class);
    EXPECT_EQ(Message, "Cannot create file \"" + Asked + "\". " + Reason);
    EXPECT_EQ(kvtest::FolderContents(Root / "drawings"), Before);
  }
}

// Files that go with the file (the pictures of a drawing) are committed with it, the file last;
// without a commit, or when a rename fails part way, every file is as it was and nothing of the
// save stays: no temporary file, no folder made for it. A companion whose writer fails is
// dropped.
TEST_F(ReplacingFile, CompanionsGoInPlaceWithTheFileOrNotAtAll) {
  struct TCase {
    const char* Name;
    bool OldPictures;    // plan/plan_2.bmp exists before
    const char* Blocked; // a folder stands where this file goes
    bool Commit;
  };
  for (const TCase& C : {TCase{"committed", true, nullptr, true},
                         TCase{"committed into a new folder", false, nullptr, true},
                         TCase{"not committed", true, nullptr, false},
                         TCase{"not committed, no folder before", false, nullptr, false},
                         TCase{"the second picture's rename fails", true, "plan/plan_3.bmp", true},
                         TCase{"the drawing's rename fails", true, "plan.dxf", true}}) {
    SCOPED_TRACE(C.Name);
    EmptyFolders();
    const fs::path Folder = Root / "drawings";
    if (C.OldPictures) {
      fs::create_directory(Folder / "plan");
      WriteText(Folder / "plan" / "plan_2.bmp", "old picture 2");
    }
    if (C.Blocked) fs::create_directories(Folder / C.Blocked);
    if (!C.Blocked || std::string(C.Blocked) != "plan.dxf")
      WriteText(Folder / "plan.dxf", "old drawing");
    const auto Before = kvtest::FolderContents(Folder);
    std::string Error;
    try {
      TReplacingFileStream S((Folder / "plan.dxf").string());
      S.WriteString("new drawing");
      for (const char* Picture : {"plan_2.bmp", "plan_3.bmp"})
        S.WriteCompanion((Folder / "plan" / Picture).string(),
                         [&](TStream& P) { P.WriteString(std::string("new ") + Picture); });
      EXPECT_THROW(S.WriteCompanion((Folder / "plan" / "plan_4.bmp").string(),
                                    [](TStream& P) {
                                      P.WriteString("half a picture");
                                      throw std::runtime_error("the encoder failed");
                                    }),
                   std::runtime_error);
      if (C.Commit) S.Commit();
    } catch (const EWriteError& E) {
      Error = E.what();
    }
    if (C.Blocked) {
      EXPECT_EQ(Error,
                "Cannot create file \"" + (Folder / C.Blocked).string() + "\". Is a directory");
    } else {
      EXPECT_EQ(Error, "");
    }
    if (!C.Commit || C.Blocked) {
      EXPECT_EQ(kvtest::FolderContents(Folder), Before);
      continue;
    }
    EXPECT_EQ(kvtest::FolderContents(Folder),
              (std::map<std::string, std::string>{{"plan.dxf", "new drawing"},
                                                  {"plan", "<folder>"},
                                                  {"plan/plan_2.bmp", "new plan_2.bmp"},
                                                  {"plan/plan_3.bmp", "new plan_3.bmp"}}));
  }
}

} // namespace
