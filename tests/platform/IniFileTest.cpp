/*
 * Checks TIniFile against real files: what it writes, byte for byte, and what it reads back,
 * including text laid out by other programs. Each test gets its own path from the fixture, which
 * removes the file before and after. Tests either write through TIniFile and inspect the raw text
 * with FileText, or plant text with WriteFileText before constructing the object. Where stored
 * data matters, a second TIniFile is opened on the same path, so that values come from the file
 * and not from the first object's memory.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time off each other's files.
    // Removing a file that does not exist is no error.
    FPath = (fs::path(KV_TEST_OUTPUT_DIR) /
             ("ini_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini"))
                .string();
    fs::remove(FPath);
  }
  void TearDown() override { fs::remove(FPath); }
  std::string FileText() const {
    // Binary mode keeps line ends as they are, so the tests can tell \r\n from \n. A missing file
    // reads as an empty string.
    std::ifstream f(FPath, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // TIniFile opens it.
  void WriteFileText(const std::string& Text) { std::ofstream(FPath, std::ios::binary) << Text; }

  std::string FPath;
};

TEST_F(IniFileTest, RoundTrip) {
  {
    TIniFile ini(FPath);
    EXPECT_FALSE(fs::exists(FPath)); // nothing written before a write
    ini.WriteBool("General", "Use SHX", true);
    ini.WriteString("General", "SHX search path", "/usr/share/fonts;C:\\Fonts");
    ini.WriteString("General", "Default SHX font", "simplex.shx");
    ini.WriteInteger("Window", "Width", -640);
    ini.WriteString("Window", "Empty", "");
    ini.WriteBool("Window", "Maximized", false);
    // Each write is already in the file.
    EXPECT_EQ(FileText(), "[General]\nUse SHX=1\nSHX search path=/usr/share/fonts;C:\\Fonts\n"
                          "Default SHX font=simplex.shx\n[Window]\nWidth=-640\nEmpty=\n"
                          "Maximized=0\n");
  }
  TIniFile ini(FPath);
  EXPECT_TRUE(ini.ReadBool("General", "Use SHX", false));
  // Section and key names match without regard to case; the value keeps its own.
  EXPECT_EQ(ini.ReadString("general", "shx SEARCH path", ""), "/usr/share/fonts;C:\\Fonts");
  EXPECT_EQ(ini.ReadString("General", "Default SHX font", "x"), "simplex.shx");
  EXPECT_EQ(ini.ReadInteger("Window", "Width", 0), -640);
  EXPECT_EQ(ini.ReadString("Window", "Empty", "default"), ""); // empty is a value
  EXPECT_EQ(ini.ReadString("Window", "Missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("Missing", "Width", "default"), "default");
  EXPECT_FALSE(ini.ReadBool("Window", "Maximized", true));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Window"}));
  EXPECT_EQ(ini.ReadSection("window"), (std::vector<std::string>{"Width", "Empty", "Maximized"}));
  EXPECT_EQ(ini.ReadSectionValues("Window"),
            (std::vector<std::string>{"Width=-640", "Empty=", "Maximized=0"}));
  EXPECT_TRUE(ini.SectionExists("GENERAL"));
  EXPECT_FALSE(ini.SectionExists("Nope"));
  EXPECT_TRUE(ini.ValueExists("General", "use shx"));
  EXPECT_FALSE(ini.ValueExists("General", "Nope"));
}

TEST_F(IniFileTest, OverwriteDeleteAndErase) {
  TIniFile ini(FPath);
  ini.WriteString("A", "k", "1");
  ini.WriteString("B", "k", "2");
  // The value is replaced in place and the first spelling stays, so the file shows [A] and k=3.
  // The new key j then joins section A ahead of [B], not at the end of the file.
  ini.WriteString("a", "K", "3"); // same section and key, other case
  ini.WriteString("A", "j", "4");
  EXPECT_EQ(FileText(), "[A]\nk=3\nj=4\n[B]\nk=2\n");
  ini.DeleteKey("A", "K");
  EXPECT_EQ(FileText(), "[A]\nj=4\n[B]\nk=2\n");
  ini.EraseSection("b");
  EXPECT_EQ(FileText(), "[A]\nj=4\n");
  EXPECT_FALSE(ini.SectionExists("B"));
  ini.DeleteKey("A", "j");
  EXPECT_FALSE(ini.SectionExists("A")); // no keys left: not there, as in the toolkit
  // The bare [A] header is still in the file, so ReadSections lists it although SectionExists says
  // no.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A"}));
}

TEST_F(IniFileTest, ReadsWhatOtherProgramsWrite) {
  // Covers a UTF-8 byte order mark, \r\n line ends, blanks around names and values, both kinds of
  // quotes, two hex notations and a repeated section.
  WriteFileText("\xEF\xBB\xBF; settings\r\n[General]\r\n  Use SHX = 1 \r\nQuoted=\"  spaced  \"\r\n"
                "Single='x'\r\n# comment=not a key\r\nno equals sign\r\nHex=$1F\r\nHex2=0x10\r\n"
                "Word=yes\r\n\r\n[Other]\r\nk=v\r\n[General]\r\nUse SHX=0\r\n");
  TIniFile ini(FPath);
  EXPECT_TRUE(ini.ReadBool("General", "Use SHX", false)); // the first section of a name wins
  // Quotes are stripped but the blanks inside them stay, unlike the unquoted " 1 " above, which
  // still reads as true.
  EXPECT_EQ(ini.ReadString("General", "Quoted", ""), "  spaced  ");
  EXPECT_EQ(ini.ReadString("General", "Single", ""), "x");
  EXPECT_FALSE(ini.ValueExists("General", "# comment"));
  EXPECT_EQ(ini.ReadInteger("General", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("General", "Hex2", 0), 16);
  // Text that is no number yields the default. The two ReadBool calls with opposite defaults show
  // the same for "yes", which is not taken as true.
  EXPECT_EQ(ini.ReadInteger("General", "Word", 7), 7);
  EXPECT_TRUE(ini.ReadBool("General", "Word", true));
  EXPECT_FALSE(ini.ReadBool("General", "Word", false));
  EXPECT_EQ(ini.ReadSection("General"),
            (std::vector<std::string>{"Use SHX", "Quoted", "Single", "Hex", "Hex2", "Word"}));
  // A new key goes after the section's last line that is not blank; comments stay.
  ini.WriteString("General", "New", "n");
  // The write puts out the whole file with \n line ends, and the blank line before [Other] stays
  // behind the new key.
  const std::string text = FileText();
  EXPECT_NE(text.find("; settings\n[General]\n"), std::string::npos);
  EXPECT_NE(text.find("Word=yes\nNew=n\n\n[Other]"), std::string::npos);
  EXPECT_NE(text.find("# comment=not a key\nno equals sign\n"), std::string::npos);
}

TEST_F(IniFileTest, NoEscaping) {
  TIniFile ini(FPath);
  // The value holds a backslash and an n, not a line break. Only the first = on a line separates
  // key from value, so the rest comes back unchanged.
  ini.WriteString("S", "k", "a=b;c\\n[d]");
  // This one has a real line break: reading stops at it, and "second" does not turn up as a key.
  ini.WriteString("S", "multi", "first\nsecond");
  // An empty section or key name raises nothing and adds no key to S.
  ini.WriteString("", "k", "ignored");
  ini.WriteString("S", "", "ignored");
  TIniFile again(FPath);
  EXPECT_EQ(again.ReadString("S", "k", ""), "a=b;c\\n[d]");
  EXPECT_EQ(again.ReadString("S", "multi", ""), "first");
  EXPECT_EQ(again.ReadSection("S"), (std::vector<std::string>{"k", "multi"}));
}

TEST_F(IniFileTest, UnwritableFileRaises) {
  TIniFile ini((fs::path(KV_TEST_OUTPUT_DIR) / "no-such-folder" / "x.ini").string());
  // A file that cannot be opened reads as empty, so constructing and reading succeed and only the
  // write raises.
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EIniFileException);
}

} // namespace
