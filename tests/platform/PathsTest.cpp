/*
 * Checks case-insensitive path lookup, the helpers that split and join file names, and the
 * standard folders derived from environment variables. Tests that need real files use the
 * PathsTest fixture, which gives each of them its own folder and removes it afterwards, while the
 * plain Paths tests work on strings and variables. Environment changes go through
 * TEnvironmentScope, where a null value means the variable is unset. The lookup tests expect a
 * file system that tells upper from lower case.
 */
#include "platform/Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder of its own below the build's test output.
class PathsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep parallel runs apart. The folder is removed before it is
    // created, because an earlier process with the same id may have left one behind.
    FRoot = fs::path(KV_TEST_OUTPUT_DIR) /
            ("paths_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FRoot);
    fs::create_directories(FRoot);
  }
  void TearDown() override { fs::remove_all(FRoot); }
  // Creates the missing parent folders and a one-character file, then returns its full path. The
  // temporary stream closes at the end of its statement, so the file is complete on return.
  std::string Touch(const std::string& Relative) {
    fs::path p = FRoot / Relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p.string();
  }
  std::string Root() const { return FRoot.string(); }

  fs::path FRoot;
};

using kvtest::TEnvironmentScope;

TEST_F(PathsTest, ResolvesWindowsPathCaseInsensitivelyBelowBase) {
  const std::string font = Touch("some/dir/fonts/romans.shx");
  const std::string base = Root() + "/some/dir";
  // The drive, a leading slash or the server and share name is dropped, and the rest is looked up
  // below base, part by part and in any letter case. So C:\Fonts\ROMANS.SHX is found as
  // fonts/romans.shx, and the result carries the spelling on disk.
  EXPECT_EQ(ResolvePathCaseInsensitive("C:\\Fonts\\ROMANS.SHX", base), font);
  EXPECT_EQ(ResolvePathCaseInsensitive("c:/FONTS/Romans.Shx", base), font);
  EXPECT_EQ(ResolvePathCaseInsensitive("Fonts\\ROMANS.SHX", base), font);
  EXPECT_EQ(ResolvePathCaseInsensitive("\\Fonts\\romans.shx", base + "/"), font);
  EXPECT_EQ(ResolvePathCaseInsensitive("\\\\server\\share\\FONTS\\ROMANS.SHX", base), font);
  // Single dots disappear, but ".." stays in the result instead of being folded with the folder
  // before it.
  EXPECT_EQ(ResolvePathCaseInsensitive(".\\fonts\\..\\FONTS\\.\\romans.SHX", base),
            base + "/fonts/../fonts/romans.shx");
  EXPECT_EQ(ResolvePathCaseInsensitive("C:\\Fonts\\ROMANS.SHX"), ""); // no base: not found
  EXPECT_EQ(ResolvePathCaseInsensitive("C:\\Fonts\\TXT.SHX", base), "");
  EXPECT_EQ(ResolvePathCaseInsensitive("C:\\Other\\ROMANS.SHX", base), "");
  EXPECT_EQ(ResolvePathCaseInsensitive("", base), "");
  // Nothing is left once the drive is dropped, and that counts as not found rather than as base
  // itself.
  EXPECT_EQ(ResolvePathCaseInsensitive("C:", base), "");
}

TEST_F(PathsTest, ResolvesAbsolutePathsAndFolders) {
  const std::string file = Touch("Drawings/Plan A.DXF");
  EXPECT_EQ(ResolvePathCaseInsensitive(file), file);
  EXPECT_EQ(ResolvePathCaseInsensitive(Root() + "/drawings/plan a.dxf"), file);
  EXPECT_EQ(ResolvePathCaseInsensitive(Root() + "\\DRAWINGS\\PLAN A.dxf"), file);
  EXPECT_EQ(ResolvePathCaseInsensitive(Root() + "/DRAWINGS"), Root() + "/Drawings");
  // A file in the middle of a path cannot contain anything, so the lookup fails instead of
  // returning the part that matched.
  EXPECT_EQ(ResolvePathCaseInsensitive(Root() + "/drawings/plan a.dxf/more"), "");
  // Unicode names fold too.
  const std::string cyrillic = Touch("\xD0\xA7\xD0\x95\xD0\xA0\xD0\xA2\xD0\x95\xD0\x96.dxf");
  EXPECT_EQ(
      ResolvePathCaseInsensitive(Root() + "/\xD1\x87\xD0\xB5\xD1\x80\xD1\x82\xD0\xB5\xD0\xB6.DXF"),
      cyrillic);
}

TEST_F(PathsTest, ExactNameWinsThenNameOrder) {
  Touch("x/a.txt");
  Touch("x/A.txt");
  EXPECT_EQ(ResolvePathCaseInsensitive("a.txt", Root() + "/x"), Root() + "/x/a.txt");
  EXPECT_EQ(ResolvePathCaseInsensitive("A.txt", Root() + "/x"), Root() + "/x/A.txt");
  // Both files match and neither matches exactly. "A" sorts before "a" by byte value, so A.txt is
  // chosen, whatever order the folder lists its entries in.
  EXPECT_EQ(ResolvePathCaseInsensitive("A.TXT", Root() + "/x"), Root() + "/x/A.txt");
}

TEST_F(PathsTest, FileAndFolderExist) {
  const std::string file = Touch("f/file.bin");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(Root() + "/f"));
  // Unlike the resolver, the existence checks take the letter case as given.
  EXPECT_FALSE(FileExists(Root() + "/f/FILE.BIN"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(Root() + "/f"));
  EXPECT_TRUE(DirectoryExists(Root() + "/f/"));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(DirectoryExists(""));
}

// Expected results for one path: Folder keeps the trailing delimiter, Dir drops it.
struct TNameRow {
  const char* Path;
  const char* Name;
  const char* Ext;
  const char* Folder;
  const char* Dir;
};

// Slash, backslash and the drive colon all end the folder part, so "C:b.dxf" splits into "C:" and
// "b.dxf". Dir keeps the delimiter of a root such as "/" or "C:\", since without it the path would
// mean something else. The extension starts at the last dot of the file name: the dot in "a.b\c"
// belongs to a folder and does not count, while ".hidden" is extension from end to end.
TEST(Paths, FileNameHelpersTable) {
  const TNameRow rows[] = {
      {"C:\\a\\b.dxf", "b.dxf", ".dxf", "C:\\a\\", "C:\\a"},
      {"/home/u/plan.v2.DWG", "plan.v2.DWG", ".DWG", "/home/u/", "/home/u"},
      {"b.dxf", "b.dxf", ".dxf", "", ""},
      {"C:b.dxf", "b.dxf", ".dxf", "C:", "C:"},
      {"C:\\b.dxf", "b.dxf", ".dxf", "C:\\", "C:\\"},
      {"/b", "b", "", "/", "/"},
      {"a.b\\c", "c", "", "a.b\\", "a.b"},
      {"mixed/path\\file.txt", "file.txt", ".txt", "mixed/path\\", "mixed/path"},
      {"folder/", "", "", "folder/", "folder"},
      {".hidden", ".hidden", ".hidden", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ExtractFileName(row.Path), row.Name) << row.Path;
    EXPECT_EQ(ExtractFileExt(row.Path), row.Ext) << row.Path;
    EXPECT_EQ(ExtractFilePath(row.Path), row.Folder) << row.Path;
    EXPECT_EQ(ExtractFileDir(row.Path), row.Dir) << row.Path;
  }
  EXPECT_EQ(ChangeFileExt("C:\\a\\b.dxf", ".dwg"), "C:\\a\\b.dwg");
  EXPECT_EQ(ChangeFileExt("a.b/c", ".txt"), "a.b/c.txt");
  EXPECT_EQ(ChangeFileExt("plan.v2.dwg", ""), "plan.v2");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a\\"), "C:\\a\\");
  // An empty path stays empty, because adding a slash would turn it into the root folder.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
  // Repeated trailing slashes go together, but a lone "/" is kept as the root.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(ToPosixPath("C:\\a\\b"), "C:/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
}

TEST(Paths, TempFolder) {
  {
    TEnvironmentScope tmp("TMPDIR", "/var/tmp/kv");
    EXPECT_EQ(GetTempFolder(), "/var/tmp/kv/");
  }
  // The block above has ended, so this scope removes the variable and the default applies. The
  // result ends in a slash in both cases.
  TEnvironmentScope tmp("TMPDIR", nullptr);
  EXPECT_EQ(GetTempFolder(), "/tmp/");
}

TEST(Paths, XdgFoldersFollowTheEnvironment) {
  TEnvironmentScope home("HOME", "/home/tester");
  {
    TEnvironmentScope config("XDG_CONFIG_HOME", nullptr);
    TEnvironmentScope data("XDG_DATA_HOME", nullptr);
    // A relative path in an XDG variable is ignored, so the cache folder falls back to .cache
    // below the home folder.
    TEnvironmentScope cache("XDG_CACHE_HOME", "relative/ignored");
    EXPECT_EQ(GetHomeFolder(), "/home/tester/");
    EXPECT_EQ(GetConfigFolder(), "/home/tester/.config/");
    EXPECT_EQ(GetDataFolder(), "/home/tester/.local/share/");
    EXPECT_EQ(GetCacheFolder(), "/home/tester/.cache/");
  }
  TEnvironmentScope config("XDG_CONFIG_HOME", "/cfg");
  TEnvironmentScope data("XDG_DATA_HOME", "/data/");
  TEnvironmentScope cache("XDG_CACHE_HOME", "/cache");
  EXPECT_EQ(GetConfigFolder(), "/cfg/");
  EXPECT_EQ(GetDataFolder(), "/data/");
  EXPECT_EQ(GetCacheFolder(), "/cache/");
  {
    // The relative entry and the empty one between the two colons are dropped, and the rest keep
    // their order.
    TEnvironmentScope dirs("XDG_DATA_DIRS", "/one:relative::/two/");
    EXPECT_EQ(GetDataFolders(), (std::vector<std::string>{"/one/", "/two/"}));
  }
  TEnvironmentScope dirs("XDG_DATA_DIRS", nullptr);
  EXPECT_EQ(GetDataFolders(), (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
}

TEST_F(PathsTest, FontsFolderFallbacks) {
  TEnvironmentScope home("HOME", (Root() + "/home").c_str());
  TEnvironmentScope data("XDG_DATA_HOME", nullptr);
  // With HOME and the system folders pointed into the test's own folder, fonts installed on the
  // machine cannot affect the result.
  TEnvironmentScope dirs("XDG_DATA_DIRS", (Root() + "/sys1:" + Root() + "/sys2").c_str());
  EXPECT_EQ(GetFontsFolder(), "");
  // Folders appear from the least preferred to the most preferred, so each new one must win over
  // those already there. The final order is sys1, sys2, the user's data folder, then .fonts.
  // Creating them the other way round would prove nothing.
  fs::create_directories(FRoot / "home/.fonts");
  EXPECT_EQ(GetFontsFolder(), Root() + "/home/.fonts/");
  fs::create_directories(FRoot / "home/.local/share/fonts");
  EXPECT_EQ(GetFontsFolder(), Root() + "/home/.local/share/fonts/");
  fs::create_directories(FRoot / "sys2/fonts");
  EXPECT_EQ(GetFontsFolder(), Root() + "/sys2/fonts/");
  fs::create_directories(FRoot / "sys1/fonts");
  EXPECT_EQ(GetFontsFolder(), Root() + "/sys1/fonts/");
}

} // namespace
