// Texts saved in the drawing's code page: a character that the page does not define goes out as a
// "\U+" escape, as other characters outside the page do, never as a byte that the page leaves
// undefined or gives to another character. The page's Python codec, python3-ezdxf, our readers
// and the peer DWG reader read every text back as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "TestSupport.h"
#include "WritersTestSupport.h"
#include "foundation/kvEscapes.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/kvLines.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGImage.h"

namespace {

namespace fs = std::filesystem;

// Every code page a drawing can name that has a converter here (and HZ), with a character it holds
// (UTF-8). A DXF or DWG save keeps the Windows ANSI pages, which the other readers of both
// formats name too, and writes every other page in 1252, File; a character a kept page holds
// stays its bytes. Drawings get the other pages from their files: a DXF's $DWGCODEPAGE
// ("DOS866", "ANSI_20866", "UTF-16"), DWG code-page indexes (Johab, UTF-16) and SVG encodings.
struct TPage {
  uint32_t CodePage;
  const char* Codec; // Python's, of the file's page
  const char* Held;
  uint32_t File = 0; // the file's page when not CodePage
  uint32_t FilePage() const { return File != 0 ? File : CodePage; }
};
const TPage Pages[] = {
    {874, "cp874", "\xE0\xB8\x81"},
    {932, "cp932", "\xE6\x97\xA5"},
    {936, "gbk", "\xE4\xB8\xAD"},
    {949, "cp949", "\xED\x95\x9C"},
    {950, "cp950", "\xE4\xB8\xAD"},
    {1250, "cp1250", "\xC5\x82"},
    {1251, "cp1251", "\xD0\x96"},
    {1252, "cp1252", "\xC3\xA9"},
    {1253, "cp1253", "\xCE\x9B"},
    {1254, "cp1254", "\xC4\x9F"},
    {1255, "cp1255", "\xD7\x90"},
    {1256, "cp1256", "\xD8\xB9"},
    {1257, "cp1257", "\xC4\x85"},
    {1258, "cp1258", "\xC6\xB0"},
    {1361, "cp1252", "\xED\x95\x9C", 1252},
    {437, "cp1252", "\xC3\xA9", 1252},
    {737, "cp1252", "\xCE\x9B", 1252},
    {775, "cp1252", "\xC4\x85", 1252},
    {850, "cp1252", "\xC3\xA9", 1252},
    {852, "cp1252", "\xC5\x82", 1252},
    {855, "cp1252", "\xD0\x96", 1252},
    {857, "cp1252", "\xC4\x9F", 1252},
    {858, "cp1252", "\xE2\x82\xAC", 1252},
    {860, "cp1252", "\xC3\xA9", 1252},
    {861, "cp1252", "\xC3\xA9", 1252},
    {862, "cp1252", "\xD7\x90", 1252},
    {863, "cp1252", "\xC3\xA9", 1252},
    {864, "cp1252", "\xC2\xB0", 1252},
    {865, "cp1252", "\xC3\xA9", 1252},
    {866, "cp1252", "\xD0\x96", 1252},
    {869, "cp1252", "\xCE\x9B", 1252},
    {10000, "cp1252", "\xC3\xA9", 1252},
    {10007, "cp1252", "\xD0\x96", 1252},
    {20127, "cp1252", "A", 1252},
    {21866, "cp1252", "\xD0\x96", 1252},
    {20932, "cp1252", "\xE6\x97\xA5", 1252},
    {51949, "cp1252", "\xED\x95\x9C", 1252},
    {54936, "cp1252", "\xE4\xB8\xAD", 1252},
    {28591, "cp1252", "\xC3\xA9", 1252},
    {28592, "cp1252", "\xC5\x82", 1252},
    {28593, "cp1252", "\xC4\x9F", 1252},
    {28594, "cp1252", "\xC4\x85", 1252},
    {28595, "cp1252", "\xD0\x96", 1252},
    {28596, "cp1252", "\xD8\xB9", 1252},
    {28597, "cp1252", "\xCE\x9B", 1252},
    {28598, "cp1252", "\xD7\x90", 1252},
    {28599, "cp1252", "\xC4\x9F", 1252},
    {28600, "cp1252", "\xC4\x85", 1252},
    {28601, "cp1252", "\xE0\xB8\x81", 1252},
    {28603, "cp1252", "\xC4\x85", 1252},
    {28604, "cp1252", "\xC3\xA9", 1252},
    {28605, "cp1252", "\xE2\x82\xAC", 1252},
    {28606, "cp1252", "\xC5\x82", 1252},
    {20866, "cp1252", "\xD0\x96", 1252},
    {51932, "cp1252", "\xE6\x97\xA5", 1252},
    {65001, "cp1252", "\xC3\xA9", 1252},
    {1200, "cp1252", "\xC3\xA9", 1252},
    {65000, "cp1252", "\xC3\xA9", 1252},
    {50220, "cp1252", "\xC3\xA9", 1252},
    {50225, "cp1252", "\xC3\xA9", 1252},
    {52936, "cp1252", "\xC3\xA9", 1252},
};

// What no page above holds as bytes that read back as it: the C1 controls, which the readers
// make of undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D in 1252, 0x80 in 950 ...), and the
// characters that the platform's converters map one way only (to 0x5C, the backslash, in 932 and
// Johab; to another character's bytes in 932, 1258 and EUC). Some pages hold some of the latter.
std::string Lacked() {
  std::string S;
  for (char32_t C = 0x80; C <= 0x9F; ++C)
    AppendUtf8(S, C);
  for (char32_t C : {0xA5, 0x203E, 0xA2, 0xA3, 0xAC, 0x2014, 0x2016, 0x2212, 0x301C, 0x20A9, 0xFFE6,
                     0x340, 0x341})
    AppendUtf8(S, C);
  return S;
}

// The text as Python's json writes a string: ASCII, other characters as "\u" and four digits.
std::string Json(const std::string& AText) {
  std::string J = "\"";
  for (size_t I = 0; I < AText.size();) {
    const char32_t C = Utf8Next(AText, I);
    char Buf[8];
    if (C == '"' || C == '\\') {
      J += '\\';
      J += char(C);
    } else if (C >= 0x20 && C < 0x7F) {
      J += char(C);
    } else {
      std::snprintf(Buf, sizeof Buf, "\\u%04x", unsigned(C));
      J += Buf;
    }
  }
  return J + "\"";
}

template <class T> void AddText(TkvCADImage& P, const std::string& AText) {
  TkvDXFConverter* Doc = P.GetConverter();
  auto E = MakeEntity<T>();
  E->SetText(AText);
  E->SetHeight(1);
  Doc->AssignHandle(E.get());
  Doc->Loads(AddChild(Doc->GetModelSpaceBlock(), std::move(E)));
}

std::unique_ptr<TkvCADImage> TextDrawing(uint32_t ACodePage, const std::string& AText) {
  auto P = kvtest::NewDrawing();
  P->GetConverter()->SetCodePage(int32_t(ACodePage));
  AddText<TkvDXFMText>(*P, AText);
  AddText<TkvDXFText>(*P, AText);
  return P;
}

// The texts of the MTEXT and the TEXT as our reader has them, their "\U+" escapes resolved as
// they are drawn.
std::vector<std::string> Texts(TkvCADImage& P) {
  std::vector<std::string> T;
  auto Add = [&T](const std::string& AText) {
    std::string S;
    DecodeUnicodeEscapes(AText, 1, S);
    T.push_back(S);
  };
  for (TkvDXFEntity* E : *P.GetConverter()->GetModelSpaceBlock())
    if (auto* M = dynamic_cast<TkvDXFMText*>(E))
      Add(M->GetText());
    else if (auto* Text = dynamic_cast<TkvDXFText*>(E))
      Add(Text->GetText());
  return T;
}

std::string PageText(const TPage& APage) {
  return "a" + Lacked() + "b" + APage.Held;
}

std::string EscapeOf(const char* AChar) {
  size_t At = 0;
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "\\U+%04X", unsigned(Utf8Next(AChar, At)));
  return Buf;
}

// The lines of the check script (codepage_text_check.py) over the files, each with its codec.
std::vector<std::string> PeerLines(const std::vector<std::pair<fs::path, std::string>>& AFiles) {
  std::string Command = "/usr/bin/python3 " KV_TEST_DATA_DIR
                        "/../writers/codepage_text_check.py '" +
                        kvtest::CorpusRoot().parent_path().string() + "/tools/peers'";
  for (const auto& [File, Codec] : AFiles)
    Command += " '" + File.string() + "' " + Codec;
  const kvtest::TCommandOutput Report = kvtest::RunCommand(Command + " 2>&1");
  EXPECT_EQ(Report.Status, 0) << Report.Text;
  std::vector<std::string> Lines;
  std::istringstream S(Report.Text);
  for (std::string Line; std::getline(S, Line);)
    Lines.push_back(Line);
  EXPECT_EQ(Lines.size(), AFiles.size()) << Report.Text;
  return Lines;
}

fs::path OutputFile(const std::string& AName) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "codepage_text";
  fs::create_directories(Out);
  return Out / AName;
}

fs::path OutputFile(const TPage& APage, const char* AExtension) {
  return OutputFile(std::to_string(APage.CodePage) + AExtension);
}

// The texts of the text elements of a line type.
std::vector<std::string> LineTypeTexts(const TkvCADImage& P, const char* AName = "GAS") {
  std::vector<std::string> T;
  auto* L =
      dynamic_cast<TkvDXFLineType*>(P.GetConverter()->GetSection(csLTypes)->FindEntByName(AName));
  EXPECT_NE(L, nullptr);
  for (int32_t I = 0; L && I < L->GetLines()->ElementsCount(); ++I)
    if (L->GetLines()->GetElement(I)->ComplexType & 2)
      T.push_back(L->GetLines()->GetElement(I)->Text);
  return T;
}

} // namespace

TEST(CodePageText, ADXFSaveHoldsOnlyBytesItsCodePageDefines) {
  std::vector<std::pair<fs::path, std::string>> Files;
  for (const TPage& Page : Pages) {
    SCOPED_TRACE(Page.CodePage);
    const std::string Text = PageText(Page);
    const std::string Dxf = kvtest::SaveDXF(TextDrawing(Page.CodePage, Text).get());
    // A character the page holds stays its bytes.
    if (Page.File == 0) EXPECT_EQ(Dxf.find(EscapeOf(Page.Held)), std::string::npos);
    const auto Back = kvtest::ReadDrawing(Dxf);
    EXPECT_EQ(Back->GetConverter()->GetCodePage(), int32_t(Page.FilePage()));
    EXPECT_EQ(Texts(*Back), std::vector<std::string>({Text, Text}));
    Files.emplace_back(OutputFile(Page, ".dxf"), Page.Codec);
    kvtest::WriteFileBytes(Files.back().first, Dxf);
  }
  const std::vector<std::string> Lines = PeerLines(Files);
  for (size_t I = 0; I < std::min(Lines.size(), std::size(Pages)); ++I) {
    const std::string& Line = Lines[I];
    SCOPED_TRACE(Pages[I].CodePage);
    const std::string Texts =
        "[" + Json(PageText(Pages[I])) + ", " + Json(PageText(Pages[I])) + "]";
    EXPECT_EQ(kvtest::JsonField(Line, "undefined"), "[]") << Line;
    EXPECT_EQ(kvtest::JsonField(Line, "texts"), Texts) << Line;
    // python3-ezdxf takes the page by its name.
    const std::string Peer = kvtest::JsonField(Line, "ezdxf");
    ASSERT_NE(Peer, "null") << Line;
    EXPECT_EQ(kvtest::JsonField(Peer, "errors"), "[]") << Line;
    EXPECT_EQ(kvtest::JsonField(Peer, "texts"), Texts) << Line;
  }
}

TEST(CodePageText, ADWGSaveHoldsOnlyBytesItsCodePageDefines) {
  std::vector<std::pair<fs::path, std::string>> Files;
  for (const TPage& Page : Pages) {
    SCOPED_TRACE(Page.CodePage);
    const std::string Text = PageText(Page);
    const std::vector<uint8_t> Dwg = kvtest::DWGBytes(TextDrawing(Page.CodePage, Text).get());
    const auto Back = kvtest::ReadDWGBytes(Dwg);
    EXPECT_EQ(Back->GetConverter()->GetCodePage(), int32_t(Page.FilePage()));
    EXPECT_EQ(Texts(*Back), std::vector<std::string>({Text, Text}));
    Files.emplace_back(OutputFile(Page, ".dwg"), Page.Codec);
    kvtest::WriteFileBytes(Files.back().first, std::string(Dwg.begin(), Dwg.end()));
  }
  const std::vector<std::string> Lines = PeerLines(Files);
  for (size_t I = 0; I < std::min(Lines.size(), std::size(Pages)); ++I) {
    const std::string& Line = Lines[I];
    SCOPED_TRACE(Pages[I].CodePage);
    const std::string Text = Json(PageText(Pages[I]));
    EXPECT_EQ(kvtest::JsonField(Line, "errors"), "[]") << Line;
    EXPECT_EQ(kvtest::JsonField(Line, "texts"), "[" + Text + ", " + Text + "]") << Line;
  }
}

// A line type's texts come back as they were from a DXF and a DWG save: a Cyrillic one as bytes
// of the drawing's 1251, also where the system's page is another, and one with characters that
// 1251 lacks as "\U+" escapes, which the readers of either format resolve in a line type's text
// as in any other (python3-ezdxf does; the peer DWG reader gives the area's bytes as they are).
TEST(CodePageText, LineTypeTextsComeBackFromADXFAndADWGSave) {
  const TACPScope System(1252);
  const std::vector<std::string> Texts = {"\xD0\x93\xD0\xB0\xD0\xB7", // Газ
                                          "x\xC3\xA9\xE4\xB8\xADy"};  // xé中y
  const std::vector<std::string> Held = {Texts[0], "x\\U+00E9\\U+4E2Dy"};
  const auto P = kvtest::DrawingOfGroups(
      {"0",  "SECTION",   "2",  "HEADER", "9",  "$ACADVER", "1",  "AC1015", "9",  "$DWGCODEPAGE",
       "3",  "ANSI_1251", "0",  "ENDSEC", "0",  "SECTION",  "2",  "TABLES", "0",  "TABLE",
       "2",  "LTYPE",     "70", "1",      "0",  "LTYPE",    "5",  "E6",     "2",  "GAS",
       "70", "0",         "3",  "",       "72", "65",       "73", "3",      "40", "2",
       "49", "1",         "74", "0",      "49", "-0.5",     "74", "2",      "75", "0",
       "46", "0.1",       "50", "0",      "44", "0",        "45", "0",      "9",  "\xC3\xE0\xE7",
       "49", "-0.5",      "74", "2",      "75", "0",        "46", "0.1",    "50", "0",
       "44", "0",         "45", "0",      "9",  Held[1],    "0",  "ENDTAB", "0",  "ENDSEC",
       "0",  "EOF"});
  ASSERT_EQ(LineTypeTexts(*P), Texts);

  const std::string Dxf = kvtest::SaveDXF(P.get());
  EXPECT_NE(Dxf.find("\r\n\xC3\xE0\xE7\r\n"), std::string::npos);
  EXPECT_NE(Dxf.find("\r\n" + Held[1] + "\r\n"), std::string::npos);
  EXPECT_EQ(LineTypeTexts(*kvtest::ReadDrawing(Dxf)), Texts);
  const std::vector<uint8_t> Dwg = kvtest::DWGBytes(P.get());
  EXPECT_EQ(LineTypeTexts(*kvtest::ReadDWGBytes(Dwg)), Texts);

  const fs::path DxfFile = OutputFile("ltype.dxf"), DwgFile = OutputFile("ltype.dwg");
  kvtest::WriteFileBytes(DxfFile, Dxf);
  kvtest::WriteFileBytes(DwgFile, std::string(Dwg.begin(), Dwg.end()));
  const std::vector<std::string> Lines = PeerLines({{DxfFile, "cp1251"}, {DwgFile, "cp1251"}});
  ASSERT_EQ(Lines.size(), 2u);
  const auto JsonList = [](const std::vector<std::string>& A) {
    return "[" + Json(A[0]) + ", " + Json(A[1]) + "]";
  };
  EXPECT_EQ(kvtest::JsonField(kvtest::JsonField(Lines[0], "ezdxf"), "ltypes"), JsonList(Texts))
      << Lines[0];
  EXPECT_EQ(kvtest::JsonField(Lines[1], "errors"), "[]") << Lines[1];
  EXPECT_EQ(kvtest::JsonField(Lines[1], "ltypes"), JsonList(Held)) << Lines[1];
}

// A line type whose texts overflow the DWG's text area of 256 bytes: each element keeps a text of
// its own, for our reader as for the peer's, with escapes as long as they fit, then question marks
// in place of what the page lacks (Cyrillic in a 1252 drawing, seven bytes a letter as escapes),
// and where even those overflow, a fair share of the area each.
TEST(CodePageText, LineTypeTextsOverflowingADWGsAreaKeepTheirOwnPlaces) {
  const std::vector<std::string> Words = {"Теплотрасса", "Водопровод",    "Канализация",
                                          "Газопровод",  "Электрокабель", "Теплосеть"};
  const std::vector<std::string> Long = {std::string(120, 'a'), std::string(120, 'b'),
                                         std::string(120, 'c')};
  std::vector<std::string> Groups = {"0", "SECTION", "2", "HEADER",       "9",  "$ACADVER",
                                     "1", "AC1015",  "9", "$DWGCODEPAGE", "3",  "ANSI_1252",
                                     "0", "ENDSEC",  "0", "SECTION",      "2",  "TABLES",
                                     "0", "TABLE",   "2", "LTYPE",        "70", "2"};
  const auto AddLineType = [&Groups](const char* AName, const char* AHandle,
                                     const std::vector<std::string>& ATexts) {
    const std::string Count = std::to_string(ATexts.size());
    Groups.insert(Groups.end(), {"0", "LTYPE", "5", AHandle, "2", AName, "70", "0", "3", "", "72",
                                 "65", "73", Count, "40", Count});
    for (const std::string& T : ATexts) {
      std::string Escaped; // the DXF's bytes are 1252
      EncodeUnicodeEscapes(T, 1252, Escaped);
      Groups.insert(Groups.end(), {"49", "1", "74", "2", "75", "0", "46", "0.1", "50", "0", "44",
                                   "0", "45", "0", "9", Escaped});
    }
  };
  AddLineType("GAS", "E6", Words);
  AddLineType("LONG", "E7", Long);
  Groups.insert(Groups.end(), {"0", "ENDTAB", "0", "ENDSEC", "0", "EOF"});
  const auto P = kvtest::DrawingOfGroups(Groups);
  ASSERT_EQ(LineTypeTexts(*P), Words);

  // The first, second and fourth words take escapes; the others' would overflow the area.
  const auto Marks = [](const std::string& AWord) {
    return std::string(Utf8CharCount(AWord), '?');
  };
  const std::vector<std::string> Gas = {Words[0], Words[1],        Marks(Words[2]),
                                        Words[3], Marks(Words[4]), Marks(Words[5])};
  const std::vector<std::string> Cut = {std::string(84, 'a'), std::string(84, 'b'),
                                        std::string(85, 'c')};
  const std::vector<uint8_t> Dwg = kvtest::DWGBytes(P.get());
  const auto Back = kvtest::ReadDWGBytes(Dwg);
  EXPECT_EQ(LineTypeTexts(*Back), Gas);
  EXPECT_EQ(LineTypeTexts(*Back, "LONG"), Cut);

  const fs::path File = OutputFile("ltype_overflow.dwg");
  kvtest::WriteFileBytes(File, std::string(Dwg.begin(), Dwg.end()));
  const std::vector<std::string> Lines = PeerLines({{File, "cp1252"}});
  ASSERT_EQ(Lines.size(), 1u);
  std::string Peer = "[";
  for (const std::vector<std::string>* L : {&Gas, &Cut})
    for (const std::string& T : *L) {
      std::string Escaped;
      EncodeUnicodeEscapes(T, 1252, Escaped);
      Peer += (Peer.size() > 1 ? ", " : "") + Json(Escaped);
    }
  EXPECT_EQ(kvtest::JsonField(Lines[0], "errors"), "[]") << Lines[0];
  EXPECT_EQ(kvtest::JsonField(Lines[0], "ltypes"), Peer + "]") << Lines[0];
}
