/*
 * Checks how the path stored with an external reference is turned into a file on disk, and what a
 * block gets when that file is missing or opens no drawing. A fixture builds a small folder tree
 * under the temporary folder and registers a fake format, so extensions are recognised without
 * loading a picture. Tests that depend on the working folder switch to one inside that tree. The
 * working folder and the format registry belong to the whole process, so scope objects put them
 * back after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DocTestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvStringLists.h"
#include "model/DXFXref.h"
#include "model/ExtensionRegistry.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

// A class record that is no drawing picture: files of its extensions are found but not loaded.
const TkvCADImageClassInfo FakeFormat{"TFakeFormat", nullptr, nullptr};

// Registers ".dwg" and ".dxf" for the fake class for the test's length.
struct TFakeFormats {
  TFakeFormats() {
    RegisterXRefFormat("dwg", &FakeFormat);
    RegisterXRefFormat("dxf", &FakeFormat);
  }
  // One call with the class record drops both extensions. A test may have made that call already,
  // in which case nothing is left to remove here.
  ~TFakeFormats() { UnregisterXRefFormat(&FakeFormat); }
};

// Makes a folder the working folder for its lifetime.
struct TWorkingFolder {
  // As a member, Saved is built before the constructor body runs, so it holds the old folder when
  // the change is made.
  TCurrentFolderScope Saved;
  explicit TWorkingFolder(const fs::path& P) { SetCurrentFolder(P.string()); }
};

void Touch(const fs::path& P) {
  fs::create_directories(P.parent_path());
  std::ofstream(P) << "x";
}

class XRefPathTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test runs that go on at the same time out of each other's folders.
    Root = fs::path(GetTempFolder()) / ("kvxref" + std::to_string(GetCurrentProcessId()));
    // Clears what an aborted run with the same process id may have left behind.
    fs::remove_all(Root);
    for (const char* F : {"a/part.dwg", "a/part.dxf", "b/other.dxf", "lib/moved.dwg",
                          "cwd/local.dwg", "cwd/readme.txt"})
      Touch(Root / F);
  }
  void TearDown() override {
    // The working folder lies inside Root, and Windows does not remove a folder that is in use as
    // one, so it is left first.
    Cwd.reset();
    fs::remove_all(Root);
  }
  std::string At(const std::string& ARelative) const { return (Root / ARelative).string(); }

  fs::path Root;
  TFakeFormats Formats;
  std::unique_ptr<TWorkingFolder> Cwd;
};

} // namespace

TEST_F(XRefPathTest, ResolutionTable) {
  Cwd = std::make_unique<TWorkingFolder>(Root / "cwd");
  // Asked of the system instead of built from Root, because the two may spell one folder
  // differently, for example through a symbolic link.
  const std::string Here = IncludeTrailingPathDelimiter(GetCurrentFolder());
  struct Case {
    const char* Name;
    std::string Stored;
    std::vector<std::string> SearchPaths;
    bool Found;
    std::string Path;
    std::string RefName;
  };
  // A file that is not found still gets a path: its name joined to the current folder, or to the
  // search folder in the row that gives one. The reference name is the file name without folder
  // and extension.
  const std::vector<Case> Cases = {
      {"no extension: .dwg wins over .dxf", At("a/part"), {}, true, At("a/part.dwg"), "part"},
      {"no extension: .dxf", At("b/other"), {}, true, At("b/other.dxf"), "other"},
      {"letter case ignored", At("A/PART.DWG"), {}, true, At("A/PART.DWG"), "PART"},
      {"vanished folder found in a search path",
       "C:\\gone\\folder\\moved.dwg",
       {At("lib"), At("a")},
       true,
       At("lib") + "/moved.dwg",
       "moved"},
      {"search paths try no extension",
       "C:\\gone\\moved",
       {At("lib")},
       false,
       At("lib") + "/moved",
       "moved"},
      {"current folder", "D:\\elsewhere\\local.dwg", {}, true, Here + "local.dwg", "local"},
      {"current folder with the extension found there",
       "D:\\elsewhere\\local",
       {},
       true,
       Here + "local.dwg",
       "local"},
      {"network path", "\\\\server\\share\\part.dwg", {}, false, Here + "part.dwg", "part"},
      {"network path, forward", "//server/share/part.dwg", {}, false, Here + "part.dwg", "part"},
      {"missing file keeps its name",
       "D:\\x\\Site Plan.dwg",
       {},
       false,
       Here + "Site Plan.dwg",
       "Site Plan"},
      {"file of no drawing class", At("cwd/readme.txt"), {}, true, At("cwd/readme.txt"), "readme"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDocPtr Doc = NewDoc();
    TkvStringList Paths;
    for (const std::string& P : C.SearchPaths)
      Paths.Add(P);
    auto X = MakeEntity<TkvDXFXref>();
    // Null makes LoadXRef use the document's own search paths, and a new document has none. True
    // means that a file was found, not that a drawing was opened.
    EXPECT_EQ(X->LoadXRef(Doc.get(), C.Stored, C.SearchPaths.empty() ? nullptr : &Paths), C.Found);
    EXPECT_EQ(X->GetPath(), C.Path);
    EXPECT_EQ(X->GetName(), C.RefName);
    EXPECT_EQ(X->GetCADImage(), nullptr); // nothing here opens a drawing
    EXPECT_TRUE(IsBadFRect(X->GetBox()));
  }
}

TEST_F(XRefPathTest, DocumentSearchPathsWhenNoneAreGiven) {
  Cwd = std::make_unique<TWorkingFolder>(Root / "cwd");
  TDocPtr Doc = NewDoc();
  // The folders are separated by ";". The file is only in the second one, so the search has to go
  // past the first.
  Doc->SetXRefSearchPath(At("b") + ";" + At("lib"));
  auto X = MakeEntity<TkvDXFXref>();
  EXPECT_TRUE(X->LoadXRef(Doc.get(), "Z:\\old\\moved.dwg", nullptr));
  EXPECT_EQ(X->GetPath(), At("lib") + "/moved.dwg");
}

TEST_F(XRefPathTest, ExtensionsAreTriedOnlyWhenRegistered) {
  std::string Name = At("b/other");
  EXPECT_TRUE(ResolveXRefExt(Name));
  UnregisterXRefFormat(&FakeFormat);
  // Set again because ResolveXRefExt works on the string it is given and the first call may have
  // added an extension.
  Name = At("b/other");
  EXPECT_FALSE(ResolveXRefExt(Name));
  EXPECT_EQ(Name, At("b/other"));
  // The file exists, but a leading "//" makes this a network path, which is not looked up.
  EXPECT_EQ(FindXRefFile("//" + At("a/part.dwg")), "");
  EXPECT_NE(FindXRefFile(At("a/part.dwg")), "");
}

TEST_F(XRefPathTest, BlockWithAMissingFileStaysEmptyAndLoaded) {
  TDocPtr Doc = NewDoc();
  auto* B = static_cast<TkvDXFBlock*>(
      Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "gone"));
  // 4 is the DXF block flag for an external reference. Flag and path must be set before Loads,
  // which acts on them.
  B->SetFlags(4);
  B->SetXrefPath(At("nothing/here.dwg"));
  Doc->Loads(B);
  EXPECT_TRUE(B->GetIsLoaded());
  EXPECT_EQ(B->GetCount(), 0);
  EXPECT_EQ(B->GetXref(), nullptr);
  EXPECT_TRUE(Doc->GetXRefs().empty());
  // A file that is found but opens no drawing leaves an empty reference in the block.
  auto* C = static_cast<TkvDXFBlock*>(
      Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "part"));
  C->SetFlags(4);
  C->SetXrefPath(At("a/part"));
  Doc->Loads(C);
  ASSERT_NE(C->GetXref(), nullptr);
  EXPECT_EQ(C->GetXref()->GetName(), "part");
  EXPECT_EQ(GetXrefOwnerBlock(C->GetXref()), C);
  ASSERT_EQ(Doc->GetXRefs().size(), 1u);
  // It draws nothing: neither Proc nor FinishProc is called.
  int Calls = 0;
  // The same counter serves as both callbacks, so a call to either one would show.
  TkvCADEntityProc Count = [&](TkvDXFEntity*) { return ++Calls; };
  C->GetXref()->DoIterate(Doc.get(), Count, Count);
  EXPECT_EQ(Calls, 0);
}
