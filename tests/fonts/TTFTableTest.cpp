#include "fonts/TTFTable.h"
#include "platform/Paths.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kLiberationBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

struct TNameRecord {
  uint16_t Platform, Encoding, Language, NameId;
  std::vector<uint8_t> Bytes;
};

void Put16(std::vector<uint8_t>& B, uint16_t V) {
  B.push_back(uint8_t(V >> 8));
  B.push_back(uint8_t(V));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  Put16(B, uint16_t(V >> 16));
  Put16(B, uint16_t(V));
}

// A font file holding only a naming table.
std::vector<uint8_t> CraftFont(const std::vector<TNameRecord>& Records, uint16_t Format = 0,
                               uint16_t Major = 1) {
  std::vector<uint8_t> b;
  Put16(b, Major);
  Put16(b, 0);
  Put16(b, 2); // two tables: one ignored, then the naming table
  Put16(b, 0), Put16(b, 0), Put16(b, 0);
  for (const char* tag : {"head", "NAME"}) {
    b.insert(b.end(), tag, tag + 4);
    Put32(b, 0);
    Put32(b, 44);
    Put32(b, 0);
  }
  Put16(b, Format);
  Put16(b, uint16_t(Records.size()));
  Put16(b, uint16_t(6 + 12 * Records.size()));
  uint16_t offset = 0;
  for (const TNameRecord& r : Records) {
    Put16(b, r.Platform), Put16(b, r.Encoding), Put16(b, r.Language), Put16(b, r.NameId);
    Put16(b, uint16_t(r.Bytes.size())), Put16(b, offset);
    offset = uint16_t(offset + r.Bytes.size());
  }
  for (const TNameRecord& r : Records)
    b.insert(b.end(), r.Bytes.begin(), r.Bytes.end());
  return b;
}

std::vector<uint8_t> Utf16BE(const std::string& Ascii) {
  std::vector<uint8_t> b;
  for (char c : Ascii)
    Put16(b, uint8_t(c));
  return b;
}

std::vector<uint8_t> AsciiBytes(const std::string& S) {
  return {S.begin(), S.end()};
}

std::vector<uint8_t> ReadFile(const std::string& Path) {
  TMemoryStream m;
  m.LoadFromFile(Path);
  return m.GetData();
}

} // namespace

TEST(TrueTypeFullName, RealFiles) {
  std::string name;
  ReadTrueTypeFullName(kDejaVu, name);
  EXPECT_EQ(name, "DejaVu Sans");
  ReadTrueTypeFullName(kLiberationBold, name);
  EXPECT_EQ(name, "Liberation Sans Bold");
  ReadTrueTypeFullName("/no/such/file.ttf", name);
  EXPECT_EQ(name, "");
}

TEST(TrueTypeFullName, CollectionAnswersForItsFace) {
  // A collection of one face: the header, then the face with its offsets moved along.
  std::vector<uint8_t> ttf = ReadFile(kLiberationBold);
  std::vector<uint8_t> ttc = AsciiBytes("ttcf");
  Put32(ttc, 0x00010000);
  Put32(ttc, 1);
  Put32(ttc, 16);
  uint16_t tables = uint16_t(ttf[4] << 8 | ttf[5]);
  for (uint16_t t = 0; t < tables; ++t) {
    size_t at = 12 + 16 * t + 8;
    uint32_t off = uint32_t(ttf[at]) << 24 | ttf[at + 1] << 16 | ttf[at + 2] << 8 | ttf[at + 3];
    off += 16;
    for (int k = 0; k < 4; ++k)
      ttf[at + k] = uint8_t(off >> (24 - 8 * k));
  }
  ttc.insert(ttc.end(), ttf.begin(), ttf.end());
  EXPECT_EQ(ReadTrueTypeFullNameFromBytes(ttc, 0), "Liberation Sans Bold");
  EXPECT_EQ(ReadTrueTypeFullNameFromBytes(ttc, 1), "");

  std::string path = std::string(KV_TEST_OUTPUT_DIR) + "/one-face.ttc";
  TMemoryStream m(ttc);
  m.SaveToFile(path);
  std::string name;
  ReadTrueTypeFullName(path, name);
  EXPECT_EQ(name, "Liberation Sans Bold");
}

TEST(TrueTypeFullName, CraftedNameTables) {
  struct TCase {
    const char* What;
    std::vector<uint8_t> Font;
    std::string Expected;
  } cases[] = {
      {"first full name kept",
       CraftFont({{3, 1, 1031, 1, Utf16BE("Family")},
                  {3, 1, 1031, 4, Utf16BE("Deutsch")},
                  {3, 1, 1036, 4, Utf16BE("Francais")}}),
       "Deutsch"},
      {"1033 preferred",
       CraftFont({{3, 1, 1031, 4, Utf16BE("Deutsch")}, {3, 1, 1033, 4, Utf16BE("English")}}),
       "English"},
      {"empty record skipped",
       CraftFont({{3, 1, 1033, 4, {}}, {3, 1, 1031, 4, Utf16BE("Deutsch")}}), "Deutsch"},
      {"Mac Roman", CraftFont({{1, 0, 0, 4, {'C', 'a', 'f', 0x8E}}}), "Caf\xC3\xA9"},
      {"ASCII platform", CraftFont({{2, 0, 0, 4, AsciiBytes("Plain")}}), "Plain"},
      {"unknown encoding", CraftFont({{3, 10, 1033, 4, Utf16BE("Wide")}}), ""},
      {"format 1", CraftFont({{3, 1, 1033, 4, Utf16BE("New")}}, 1), ""},
      {"version 2", CraftFont({{3, 1, 1033, 4, Utf16BE("Two")}}, 0, 2), ""},
      {"no full name", CraftFont({{3, 1, 1033, 1, Utf16BE("Family")}}), ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadTrueTypeFullNameFromBytes(c.Font), c.Expected) << c.What;

  // Cut anywhere, the file yields a name or nothing, never a read past its end.
  std::vector<uint8_t> font = CraftFont({{3, 1, 1033, 4, Utf16BE("English")}});
  for (size_t n = 0; n < font.size(); ++n) {
    std::vector<uint8_t> cut(font.begin(), font.begin() + n);
    EXPECT_EQ(ReadTrueTypeFullNameFromBytes(cut), "") << n;
  }
  // Counts larger than the data.
  font[4] = 0xFF;
  EXPECT_EQ(ReadTrueTypeFullNameFromBytes(font), "English");
}

TEST(FontTable, InstalledFacesAnswerCaseInsensitively) {
  TkvTableFonts& t = GetTableFonts();
  EXPECT_EQ(t.GetFileName("dejavu sans"), "DejaVuSans.ttf");
  EXPECT_EQ(t.GetFileName("LIBERATION SANS BOLD"), "LiberationSans-Bold.ttf");
  EXPECT_EQ(t.GetFontName("dejavusans-bold.TTF"), "DejaVu Sans Bold");
  EXPECT_EQ(t.GetFontType("DejaVu Serif"), ftTTF);
  EXPECT_EQ(t.GetFileName("No Such Face"), "");
  EXPECT_EQ(t.GetFontType("No Such Face"), ftUndefined);
  std::string file;
  EXPECT_TRUE(GetFontFileName("Liberation Mono", file));
  EXPECT_EQ(file, "LiberationMono-Regular.ttf");
  EXPECT_TRUE(GetFontFileNameByFace("LiberationMono-Regular.ttf", file));
  EXPECT_EQ(file, "Liberation Mono");
  EXPECT_TRUE(IsNotTrueTypeFontName("No Such Face"));
  EXPECT_FALSE(IsNotTrueTypeFontName("DejaVu Sans Mono"));
  // A metric alias of the font configuration answers for the face that stands in for it.
  EXPECT_EQ(t.GetFileName("Arial"), "LiberationSans-Regular.ttf");
  EXPECT_FALSE(IsNotTrueTypeFontName("Arial"));
}

TEST(FontTable, AddFontTableEntry) {
  TkvTableFonts t;
  std::string folder = ExtractFilePath(kDejaVu);
  // A bare file name lies in the fonts folder; its full name wins over the value name.
  EXPECT_TRUE(t.AddFontTableEntry("Whatever (TrueType)", "DejaVuSans.ttf", folder));
  // A file that yields no name: the platform's faces, one entry per distinct face.
  std::vector<TkvLogicalFace> faces = {
      {"Pair", 400, false}, {"Pair", 700, true}, {"Pair", 400, false}};
  EXPECT_TRUE(t.AddFontTableEntry("Pair (TrueType)", "/nowhere/pair.ttc", folder, faces));
  // Neither: the value name cut before its bracket and trimmed.
  EXPECT_TRUE(t.AddFontTableEntry("  Lone Face (TrueType)", "/nowhere/lone.ttf", folder));
  // Nothing to record: nothing added, names and files stay paired.
  EXPECT_FALSE(t.AddFontTableEntry("Broken", "/nowhere/", folder));
  t.FinishLoading();
  EXPECT_EQ(t.Count(), 4u);
  EXPECT_EQ(t.GetFileName("DejaVu Sans"), "DejaVuSans.ttf");
  EXPECT_EQ(t.GetFileName("Whatever"), "");
  EXPECT_EQ(t.GetFileName("pair bold italic"), "pair.ttc");
  EXPECT_EQ(t.GetFontType("Pair"), ftTTC);
  EXPECT_EQ(t.GetFileName("Lone Face"), "lone.ttf");
  EXPECT_EQ(t.GetFontName("LONE.TTF"), "Lone Face");
  // A table filled by hand is not filled again from the installed fonts.
  t.Load();
  EXPECT_EQ(t.Count(), 4u);
}

// A reader loads the table on a helper thread while the load pass may already look faces up:
// the lookup waits for the table and answers as after a load on its own thread.
TEST(FontTable, LoadsAheadOnAnotherThread) {
  TkvTableFonts t;
  std::jthread Ahead([&t] { t.Load(); });
  EXPECT_EQ(t.GetFontType("DejaVu Serif"), ftTTF);
  EXPECT_EQ(t.GetFileName("dejavu sans"), "DejaVuSans.ttf");
  Ahead.join();
  TkvTableFonts Own;
  Own.Load();
  EXPECT_GT(Own.Count(), 0u);
  EXPECT_EQ(t.Count(), Own.Count());
  // Once only.
  t.Load();
  EXPECT_EQ(t.Count(), Own.Count());
}

TEST(FontTable, TrueTypeFlag) {
  EXPECT_EQ(GetTrueTypeFlag("DejaVu Sans"), 1);
  EXPECT_EQ(GetTrueTypeFlag("liberation serif"), 1);
  EXPECT_EQ(GetTrueTypeFlag("No Such Face"), -1);
}

TEST(FontTable, FileKindsAndSuffixes) {
  EXPECT_EQ(GetFontTypeByExt("a.ttf"), ftTTF);
  EXPECT_EQ(GetFontTypeByExt("C:\\Fonts\\B.TtC"), ftTTC);
  EXPECT_EQ(GetFontTypeByExt("old.fon"), ftFON);
  EXPECT_EQ(GetFontTypeByExt("romans.SHX"), ftSHX);
  EXPECT_EQ(GetFontTypeByExt("noext"), ftUndefined);
  EXPECT_EQ(GetFontTypeByExt("x.otf"), ftUndefined);

  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {{"Arial Bold Italic", "Arial"},
               {"Arial Italic", "Arial"},
               {"Arial  (TrueType)", "Arial"},
               {"Arial (TrueType)", "Arial (TrueType)"},
               {"Arial", "Arial"}};
  for (const TCase& c : cases) {
    std::string name;
    StripFontStyleSuffix(c.In, name);
    EXPECT_EQ(name, c.Out) << c.In;
  }
  EXPECT_EQ(HasBoldOrItalicSuffix("Arial Bold Italic"), 3);
  EXPECT_EQ(HasBoldOrItalicSuffix("Arial Italic"), 2);
  EXPECT_EQ(HasBoldOrItalicSuffix("Arial Bold"), 1);
  EXPECT_EQ(HasBoldOrItalicSuffix("Arial"), 0);
}
