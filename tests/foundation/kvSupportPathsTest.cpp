#include "foundation/kvSupportPaths.h"
#include "TestSupport.h"
#include "foundation/kvSpecialFolders.h"
#include "foundation/kvStringLists.h"
#include "platform/Paths.h"
#include "platform/Streams.h"
#include "platform/URLLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder below the temp folder, removed afterwards.
class TTempTree {
public:
  TTempTree() {
    // mkdtemp replaces the XXXXXX in place and needs a writable buffer, which is why the template
    // is a named string. If it fails, the root stays empty.
    std::string tmpl = GetTempFolder() + "kvsupport.XXXXXX";
    FRoot = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TTempTree() {
    std::error_code ec;
    // Write access is restored on the root before the removal, and the error_code overloads keep
    // this destructor from throwing.
    fs::permissions(FRoot, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FRoot, ec);
  }
  // Creates the folder (and a file in it when AFile is given); answers its path.
  std::string Folder(const std::string& ARel, const std::string& AFile = {}) const {
    const std::string path = FRoot + "/" + ARel;
    fs::create_directories(path);
    if (!AFile.empty()) std::ofstream(path + "/" + AFile) << "x";
    return path;
  }
  const std::string& Root() const { return FRoot; }

private:
  std::string FRoot;
};

class TRegistryScope {
public:
  // The registry receives the reader's address, so the reader must outlive this scope. The
  // destructor installs null rather than the previous reader, so these scopes cannot be nested.
  explicit TRegistryScope(const TRegistryReader& AReader) { SetRegistry(&AReader); }
  ~TRegistryScope() { SetRegistry(nullptr); }
};

std::vector<std::string> Lines(const TkvStringList& L) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < L.Count(); ++i)
    out.push_back(L[i]);
  return out;
}

constexpr const char* cShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

} // namespace

TEST(SpecialFolders, XDGFoldersAndRegistryFallbacks) {
  TTempTree tree;
  const std::string data = tree.Folder("data");
  const std::string home = tree.Folder("home");
  kvtest::TEnvironmentScope xdg("XDG_DATA_HOME", data.c_str());
  kvtest::TEnvironmentScope homeEnv("HOME", home.c_str());
  std::string path;
  EXPECT_TRUE(GetSpecialFolderPath(CSIDL_APPDATA, path));
  EXPECT_EQ(path, data + "/");
  EXPECT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, path));
  EXPECT_EQ(path, home + "/");
  // A machine may have no font folder, so the result is checked only if one is found.
  if (GetSpecialFolderPath(CSIDL_FONTS, path)) {
    EXPECT_EQ(path.back(), '/');
    EXPECT_TRUE(IsExistingFolder(path));
  }
  // Nothing recorded: not found.
  EXPECT_FALSE(GetSpecialFolderPath(33, path));
  EXPECT_TRUE(path.empty());

  TMemoryRegistry reg;
  const std::string noFonts = tree.Folder("nofonts", "a.txt");
  const std::string fonts = tree.Folder("fonts", "Arial.TTF");
  reg.WriteString(TRegistryRoot::CurrentUser, cShellFolders, "Cookies", "C:\\Cookies");
  reg.WriteString(TRegistryRoot::CurrentUser, cShellFolders, "Desktop", "C:\\Desk");
  // Two user profiles offer a "History" folder. The one under S-1 holds just a text file, so the
  // scan must go on to S-2, whose upper-case .TTF extension still counts.
  reg.WriteString(TRegistryRoot::Users, std::string("S-1\\") + cShellFolders, "History", noFonts);
  reg.WriteString(TRegistryRoot::Users, std::string("S-2\\") + cShellFolders, "History", fonts);
  TRegistryScope scope(reg);
  EXPECT_TRUE(GetSpecialFolderPath(33, path));
  // The closing separator added is "/" even when the recorded path uses backslashes.
  EXPECT_EQ(path, "C:\\Cookies/");
  // The profile scan takes only a folder holding a TrueType file.
  EXPECT_TRUE(GetSpecialFolderPath(34, path));
  EXPECT_EQ(path, fonts + "/");
  // An id without a name of its own is not answered from the user's "Desktop" value.
  EXPECT_FALSE(GetSpecialFolderPath(3, path));
  std::string name;
  GetShellFolderValueName(3, name);
  EXPECT_EQ(name, "Desktop");
  GetShellFolderValueName(11, name);
  EXPECT_EQ(name, "Start Menu");
}

TEST(SupportPaths, AutoCADProfilesAndTrueView) {
  TTempTree tree;
  const std::string a = tree.Folder("a", "romans.shx");
  const std::string b = tree.Folder("b", "TXT.SHX");
  const std::string c = tree.Folder("c", "readme.txt");
  const std::string d = tree.Folder("d", "x.shx");
  TMemoryRegistry reg;
  const std::string acad = "Software\\Autodesk\\AutoCAD";
  // The middle folder c has no .shx file and is dropped, while the upper-case TXT.SHX in b
  // qualifies.
  reg.WriteString(TRegistryRoot::CurrentUser, acad + "\\R1\\P1\\Profiles\\One\\General", "ACAD",
                  a + ";" + c + ";" + b);
  // The trailing semicolon must not produce an empty path.
  reg.WriteString(TRegistryRoot::CurrentUser, acad + "\\R1\\P1\\Profiles\\Two\\General", "ACAD",
                  d + ";");
  reg.WriteString(TRegistryRoot::CurrentUser, acad + "\\R1\\P2\\Profiles\\Three\\General", "ACAD",
                  a);
  tree.Folder("tv/Support", "s.shx");
  tree.Folder("tvloc/Fonts", "f.shx");
  tree.Folder("other/Support", "o.shx");
  const std::string tv = "Software\\Autodesk\\DWG TrueView\\V1";
  // This folder does hold a matching file, but its key does not start with "dwgviewr", so it must
  // not appear in the result.
  reg.WriteString(TRegistryRoot::CurrentUser, tv + "\\Other", "RoamableRootFolder",
                  tree.Root() + "/other");
  reg.WriteString(TRegistryRoot::CurrentUser, tv + "\\dwgviewr_x", "RoamableRootFolder",
                  tree.Root() + "/tv");
  // This path already ends in a backslash, and the expected result shows that no second one is
  // added before "Fonts".
  reg.WriteString(TRegistryRoot::LocalMachine, tv + "\\dwgviewr_x", "Location",
                  tree.Root() + "/tvloc\\");
  TRegistryScope scope(reg);

  TkvStringList list;
  EXPECT_TRUE(GetAutoCADSupportPaths(&list));
  // Folder a comes back twice because two profiles name it; this list keeps repeats and follows
  // the order of the profiles.
  EXPECT_EQ(Lines(list), (std::vector<std::string>{a, b, d, a}));
  EXPECT_FALSE(GetAutoCADSupportPaths(nullptr));

  TkvStringList views;
  EXPECT_TRUE(GetTrueViewSHXPaths(&views));
  EXPECT_EQ(Lines(views), (std::vector<std::string>{tree.Root() + "/tv\\Support",
                                                    tree.Root() + "/tvloc\\Fonts"}));

  TkvStringList names;
  std::string value = "old";
  // The key exists but has no default value, so value becomes empty. For the missing key below it
  // keeps its old content, so the return value tells the two cases apart.
  EXPECT_TRUE(ReadRegistryKeyNames(names, "", value, acad + "\\R1"));
  EXPECT_EQ(Lines(names), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(value, "");
  value = "old";
  EXPECT_FALSE(ReadRegistryKeyNames(names, "x", value, "Software\\Nothing"));
  EXPECT_EQ(value, "old");
  EXPECT_EQ(IncludeTrailingBackslashStr("C:\\a"), "C:\\a\\");
  EXPECT_EQ(IncludeTrailingBackslashStr("C:\\a\\"), "C:\\a\\");
  // An empty path stays empty, since a lone backslash would mean the root.
  EXPECT_EQ(IncludeTrailingBackslashStr(""), "");
}

TEST(SupportPaths, EngineFolders) {
  TTempTree tree;
  const std::string data = tree.Folder("data");
  const std::string own = tree.Folder("data/Quarnelworks/Resources/SHX", "own.shx");
  const std::string one = tree.Folder("one", "1.shx");
  const std::string none = tree.Folder("zzz");
  kvtest::TEnvironmentScope xdg("XDG_DATA_HOME", data.c_str());
  TMemoryRegistry reg;
  // The list names one folder twice and one without fonts, so the result shows both duplicate
  // removal and the filter.
  reg.WriteString(TRegistryRoot::CurrentUser, "Software\\Brenmoor\\Resources\\SHX", "",
                  one + ";" + none + ";" + one);
  TRegistryScope scope(reg);
  TkvStringList list;
  // The last folder tested (sorted order: ".../data/...", ".../one", ".../zzz") holds none.
  EXPECT_FALSE(GetEngineSHXPaths(&list));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{own, one}));
  TkvStringList all;
  EXPECT_TRUE(GetExternalSHXPaths(&all));
  EXPECT_EQ(all.Count(), 2);
}

TEST(SupportPaths, FolderWritableNeverTouchesUserFiles) {
  TTempTree tree;
  // The folder already contains a file with a name a write probe might plausibly use, and its
  // content must survive.
  const std::string folder = tree.Folder("w", "testfile.tmp");
  { std::ofstream(folder + "/testfile.tmp") << "precious"; }
  EXPECT_TRUE(IsFolderWritable(folder));
  EXPECT_TRUE(IsFolderWritable(folder + "/"));
  std::ifstream in(folder + "/testfile.tmp");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "precious");
  // One entry left means the probe removed whatever it created.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_FALSE(IsFolderWritable(tree.Root() + "/missing"));
  // Root bypasses permission bits, so the read-only check would give a false failure there.
  if (geteuid() != 0) {
    const std::string ro = tree.Folder("ro");
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(IsFolderWritable(ro));
    EXPECT_TRUE(fs::is_empty(ro));
  }
  std::string tmp;
  GetTempFolder(tmp);
  EXPECT_EQ(tmp.back(), '/');
}

TEST(SupportPaths, LoadFromURL) {
  TMemoryStream stream;
  std::string name = "x";
  // This scope makes sure that no loader is active, whatever was installed before.
  TURLLoaderScope NoLoader(nullptr);
  EXPECT_FALSE(LoadFromURL("http://host/a.png", stream, name)); // no loader installed
  EXPECT_TRUE(name.empty());
  int calls = 0;
  TURLLoaderScope Loader([&](const TURLRequest& R, std::string& D, std::string&) {
    ++calls;
    EXPECT_EQ(R.TimeoutMs, 5000u);
    // The loader reports success even with no data, so the last check proves that an empty
    // download counts as a failure.
    D = R.URL.find("empty") != std::string::npos ? "" : "PNGDATA";
    return true;
  });
  for (std::string_view url : {"ftp://host/a.png", "www.host.com/a.png", "file:///tmp/a.png"})
    EXPECT_FALSE(LoadFromURL(url, stream, name, 5000)) << url;
  // The other schemes, and an address without one, must be rejected before the loader is called.
  EXPECT_EQ(calls, 0);
  // The scheme is matched without regard to case, and the name is the last path segment with the
  // query cut off.
  EXPECT_TRUE(LoadFromURL("HTTPS://host/dir/pic.png?size=2", stream, name, 5000));
  EXPECT_EQ(name, "pic.png");
  // The stream is back at its start, ready for reading, and holds the 7 bytes of "PNGDATA".
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(stream.GetSize(), 7);
  EXPECT_FALSE(LoadFromURL("http://host/empty", stream, name, 5000));
}
