#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "model/entities/Polyline.h"

namespace {

bool Has(const std::vector<std::string>& AList, const std::string& AName) {
  return std::find(AList.begin(), AList.end(), AName) != AList.end();
}

int32_t ModelCount(TkvDXFConverter* C) {
  TkvDXFBlock* B = C->GetModelSpaceBlock();
  return B ? B->GetCount() : -1;
}

// A reader that fails at group 71.
class TFailingReader : public TdxfEntity {
public:
  void ReadProperty(TdxfReader& AReader) override {
    if (AReader.Code() == 71) throw EConvertError("boom");
    TdxfEntity::ReadProperty(AReader);
  }
};

std::string CorpusFile(const std::string& AName) {
  const auto Path = kvtest::CorpusFile("dxf/" + AName);
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

} // namespace

TEST(DXFLoad, EmptyStreamAndBareSentinelGiveTheDefaultEntries) {
  for (const std::string& Bytes : {std::string(), TBinDxf().Data()}) {
    SCOPED_TRACE(Bytes.size());
    TDxfLoad L = LoadDxf(Bytes);
    ASSERT_FALSE(L.Failed) << L.Error;
    TkvDXFConverter* C = L.Doc.get();
    const auto LTypes = Names(C->GetSection(csLTypes));
    for (const char* N : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
      EXPECT_TRUE(Has(LTypes, N)) << N;
    EXPECT_TRUE(Has(Names(C->GetSection(csLayers)), "0"));
    EXPECT_TRUE(Has(Names(C->GetSection(csStyles)), "STANDARD"));
    EXPECT_TRUE(Has(Names(C->GetSection(csDimStyles)), "STANDARD"));
    EXPECT_EQ(LayoutNames(C), std::vector<std::string>{"Model"});
    ASSERT_NE(C->GetModelSpaceBlock(), nullptr);
    EXPECT_EQ(C->GetModelSpaceBlock()->GetName(), "*MODEL_SPACE");
    EXPECT_EQ(L.FileInfo, "");
    EXPECT_EQ(C->GetSource(), nullptr); // released after the read
  }
}

TEST(DXFLoad, BinaryCheck) {
  const std::string Sentinel = TBinDxf().Data();
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool Binary;
    int CodeSize;
    int64_t Position;
  } Cases[] = {
      {"two-byte codes", Sentinel + std::string("\0\0SECTION", 9), true, 2, 22},
      {"one-byte codes", Sentinel + std::string("\0SECTION", 8), true, 1, 22},
      {"bare sentinel", Sentinel, true, 2, 22},
      {"21 bytes", Sentinel.substr(0, 21), false, 0, 0},
      {"ASCII", "  0\nSECTION\n  2\nHEADER\n", false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStringStream S(C.Bytes);
    int32_t CodeSize = 0;
    EXPECT_EQ(IsBinaryDXF(S, CodeSize), C.Binary);
    if (C.Binary) {
      EXPECT_EQ(CodeSize, C.CodeSize);
    }
    EXPECT_EQ(S.GetPosition(), C.Position);
  }
}

TEST(DXFLoad, LastCommentIsTheFileInformation) {
  TDxfLoad L = LoadDxf(DxfText({{999, "first comment"},
                                {999, "made by some program"},
                                {0, "SECTION"},
                                {2, "ENTITIES"},
                                {0, "ENDSEC"},
                                {0, "EOF"}}));
  ASSERT_FALSE(L.Failed) << L.Error;
  EXPECT_EQ(L.FileInfo, "MADE BY SOME PROGRAM");
}

TEST(DXFLoad, ErrorNamesTheLineOfTheCurrentGroup) {
  TdxfObjectNameScope Row("LINE", &TkvDXFLine::StaticClass, &NewDXFReader<TFailingReader>);
  // Group 1001 fails: 3 groups before the fillers, 997 fillers.
  TGroups G{{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}};
  for (int I = 0; I < 997; ++I)
    G.push_back({8, "L" + std::to_string(I)});
  G.push_back({71, "1"});
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  std::string Text = DxfText(G);
  // The 111 values L1, L10 ... L199 get two empty lines after them.
  for (const auto& [BlankLines, Line] : {std::pair{false, 2002}, std::pair{true, 2224}}) {
    SCOPED_TRACE(BlankLines);
    std::string Bytes = Text;
    if (BlankLines)
      for (size_t P = 0; (P = Bytes.find("\nL1", P)) != std::string::npos; P += 4)
        Bytes.insert(Bytes.find('\n', P + 1), "\n\n");
    auto C = NewDxfDoc();
    TStringStream S(Bytes);
    std::string Info;
    try {
      LoadDXFDocument(C.get(), S, Info);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& E) { // the class is kept
      const std::string M = E.what();
      EXPECT_EQ(M.rfind("DXF read error on line " + std::to_string(Line) + ": L996\r\nboom", 0), 0u)
          << M;
    }
    // What was read before is complete: layouts, tables, the line itself.
    EXPECT_EQ(ModelCount(C.get()), 0);
    EXPECT_GE(C->GetLayoutsCount(), 1);
    EXPECT_TRUE(Has(Names(C->GetSection(csLayers)), "0"));
  }
  // Binary files report line 0.
  TBinDxf B;
  B.Str(0, "SECTION")
      .Str(2, "ENTITIES")
      .Str(0, "LINE")
      .Int(71, 1, 2)
      .Str(0, "ENDSEC")
      .Str(0, "EOF");
  TDxfLoad L = LoadDxf(B.Data());
  EXPECT_TRUE(L.Failed);
  EXPECT_EQ(L.Error.rfind("DXF read error on line 0: ", 0), 0u) << L.Error;
}

// The value shown after the line is text a user can read: a long one is cut, one that is not
// text is described, and the end of the data is not taken for a value of the file.
TEST(DXFLoad, ErrorShowsTheLastValueOnlyAsText) {
  TdxfObjectNameScope Row("LINE", &TkvDXFLine::StaticClass, &NewDXFReader<TFailingReader>);
  const struct {
    std::string Value;
    std::string Shown;
  } Cases[] = {
      {"plain", "plain"},
      {std::string(100, 'L'), std::string(80, 'L') + "..."},
      {std::string("L\x01\x02\x1BX"), "(a value that is not text)"},
      {std::string("\xC3\x28\xA0\xA1"), "(a value that is not text)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Shown);
    // R2007 and later keep UTF-8 text, taken as it stands.
    TDxfLoad L = LoadDxf(DxfText({{0, "SECTION"},
                                  {2, "HEADER"},
                                  {9, "$ACADVER"},
                                  {1, "AC1021"},
                                  {0, "ENDSEC"},
                                  {0, "SECTION"},
                                  {2, "ENTITIES"},
                                  {0, "LINE"},
                                  {8, C.Value},
                                  {71, "1"},
                                  {0, "ENDSEC"},
                                  {0, "EOF"}}));
    EXPECT_EQ(L.Error, "DXF read error on line 20: " + C.Shown + "\r\nboom");
  }
  TStandInRow<TkvDXFLine> Line("LINE");
  TDxfLoad L = LoadDxf(DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "A"}}));
  EXPECT_EQ(L.Error, "DXF read error on line 8: (end of file)\r\n"
                     "The file is cut short: it ends inside an object");
}

// A file of another format names that format, after the line its read stopped at; nothing of
// its bytes that is not text reaches the message.
TEST(DXFLoad, FileOfAnotherFormatSaysWhatItIs) {
  const std::string Binary("\x01\x02\x00\xFF\xFE\r\n\x80\x90\x1B\n\x7F\x10\r\n", 15);
  const struct {
    const char* What;
    std::string Bytes;
    const char* Message;
  } Cases[] = {
      {"text", "hello world\nthis is just text\n",
       "DXF read error on line 1: hello world\r\nThe file is not a DXF file"},
      {"PNG", "\x89PNG\r\n\x1A\n" + Binary,
       "DXF read error on line 1: (a value that is not text)\r\n"
       "The file is a PNG picture, not a DXF file"},
      {"DWG", "AC1015" + Binary,
       "DXF read error on line 1: (a value that is not text)\r\n"
       "The file is a DWG drawing, not a DXF file"},
      {"SVG", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
       "DXF read error on line 1: <?xml version=\"1.0\"?>\r\n"
       "The file is an SVG drawing, not a DXF file"},
      {"ZIP", std::string("PK\x03\x04\x14\x00\x00\x00", 8) + Binary,
       "DXF read error on line 1: (a value that is not text)\r\n"
       "The file is a ZIP archive, not a DXF file"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(LoadDxf(C.Bytes).Error, C.Message);
  }
}

TEST(DXFLoad, TruncatedBinaryRaisesTheReadErrorAndKeepsWhatWasRead) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TBinDxf B;
  B.Str(0, "SECTION").Str(2, "ENTITIES");
  for (int I = 0; I < 3; ++I)
    B.Str(0, "LINE").Str(8, "A").Dbl(10, I);
  B.Str(0, "LINE").Code(10).Raw("abc");
  TDxfLoad L = LoadDxf(B.Data());
  ASSERT_TRUE(L.Failed);
  EXPECT_NE(L.Error.find("\r\nThe file is cut short: the value of group code 10 runs past its end"),
            std::string::npos)
      << L.Error;
  EXPECT_EQ(ModelCount(L.Doc.get()), 3);
  // The layers named by the lines are real layers after the link pass.
  for (TkvDXFEntity* E : *L.Doc->GetModelSpaceBlock()) {
    ASSERT_NE(E->GetLayer(), nullptr);
    EXPECT_EQ(E->GetLayer()->GetName(), "A");
  }
}

// A copy cut short keeps the objects it holds whole and raises the read error; a file that only
// lacks its end-of-file group after its last section loads cleanly.
TEST(DXFLoad, CopiesCutShortRaiseTheReadErrorAndKeepWhatIsWhole) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TGroups G{{0, "SECTION"}, {2, "ENTITIES"}};
  for (const char* Layer : {"A", "B", "C"})
    G.insert(G.end(), {{0, "LINE"}, {8, Layer}, {10, "1"}, {20, "2"}});
  const std::string Whole = DxfText(G) + DxfText({{0, "ENDSEC"}, {0, "EOF"}});
  auto Cut = [&](const std::string& AAfter) { return Whole.substr(0, Whole.find(AAfter)); };
  struct TCase {
    const char* What;
    std::string Bytes;
    bool Fails;
    int Lines;
  } Cases[] = {
      {"whole", Whole, false, 3},
      {"without the end-of-file group", Cut("  0\nEOF"), false, 3},
      {"after the section", Cut("  0\nENDSEC") + "  0\nENDSEC\n", false, 3},
      {"inside the last line's groups", Cut(" 20\n2\n  0\nENDSEC"), true, 2},
      {"inside a value", Cut("\n2\n  0\nENDSEC") + "\n", true, 2},
      {"a code without its value", Cut("  0\nENDSEC") + "  8", true, 2},
      {"inside the blanks of a code line", Cut("  0\nENDSEC") + " ", true, 2},
      {"after the sign of a code line", Cut("  0\nENDSEC") + " -", true, 2},
      {"after a complete line", Cut("  0\nENDSEC") + "  0\nLINE\n", true, 3},
      {"inside the section name", Cut("  0\nLINE") + "  0\nLI", true, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TDxfLoad L = LoadDxf(C.Bytes);
    EXPECT_EQ(L.Failed, C.Fails) << L.Error;
    if (C.Fails) {
      EXPECT_EQ(L.Error.rfind("DXF read error on line ", 0), 0u) << L.Error;
      // The reader's end mark is no group of the file.
      EXPECT_EQ(L.Error.find("SEQEND"), std::string::npos) << L.Error;
      EXPECT_NE(L.Error.find("\r\nThe file is cut short: it ends "), std::string::npos) << L.Error;
    }
    EXPECT_EQ(ModelCount(L.Doc.get()), C.Lines);
    EXPECT_GE(L.Doc->GetLayoutsCount(), 1);
  }
  // Binary: cut after a group of an object, or right after the name of the next one.
  TBinDxf B;
  B.Str(0, "SECTION").Str(2, "ENTITIES").Str(0, "LINE").Str(8, "A").Dbl(10, 1);
  for (const std::string& Bytes : {B.Data(), TBinDxf(B).Str(0, "LINE").Data()}) {
    TDxfLoad L = LoadDxf(Bytes);
    EXPECT_TRUE(L.Failed);
    EXPECT_EQ(L.Error.rfind("DXF read error on line 0: ", 0), 0u) << L.Error;
    EXPECT_EQ(ModelCount(L.Doc.get()), 0);
  }
  TDxfLoad L = LoadDxf(TBinDxf(B).Str(0, "ENDSEC").Data());
  EXPECT_FALSE(L.Failed) << L.Error;
  EXPECT_EQ(ModelCount(L.Doc.get()), 1);
}

TEST(DXFLoad, StopKeepsWhatWasRead) {
  TStandInRow<TkvDXFLine> Row("LINE");
  TGroups G;
  for (int I = 0; I < 10; ++I)
    G.insert(G.end(), {{0, "LINE"}, {8, "A"}});
  auto C = NewDxfDoc();
  int Reads = 0;
  TStringStream S(DxfEntitiesFile(G));
  std::string Info;
  // Read notifications: the section (once its blocks exist), then one per line.
  C->OnRead() = [&](void*) {
    TkvDXFGroup* Blocks = C->GetSection(csBlocks);
    if (Blocks && Blocks->GetCount() > 0 && ++Reads == 4) C->StopLoading();
  };
  EXPECT_NO_THROW(LoadDXFDocument(C.get(), S, Info));
  // Three lines were read when the stop came; the fourth, already begun, ends at once.
  EXPECT_EQ(ModelCount(C.get()), 4);
  EXPECT_EQ(C->GetStatus(), stDefault);
  EXPECT_EQ(LayoutNames(C.get()).front(), "Model");
}

// A failure names the value text read last, also when the bytes it stood in were given back
// behind the read since (one thread: the reader gives them back itself, at once).
TEST(DXFLoad, FailureNamesTheLastTextAlsoAfterItsBytesWentBack) {
  TGroups G;
  for (int I = 0; I < 400; ++I)
    G.insert(G.end(), {{0, "LINE"}, {8, "FIRST"}});
  G.insert(G.end(), {{0, "LWPOLYLINE"}, {8, "LAST_TEXT"}, {90, "150000"}});
  for (int I = 0; I < 150000; ++I)
    G.insert(G.end(), {{10, std::to_string(I)}, {20, "1.5"}});
  G.insert(G.end(), {{0, "LINE"}, {8, "AFTER"}});
  const std::string Bytes = DxfEntitiesFile(G);
  ASSERT_GT(Bytes.size(), 2 * DXFReleaseStep);
  auto C = NewDxfDoc();
  C->SetLoadThreads(1);
  // Fails on the object read past the first given-back step: the polyline.
  C->OnRead() = [&C](void*) {
    if (C->GetPosPtr() - C->GetSource()->GetMemory() > ptrdiff_t(DXFReleaseStep))
      throw EReadError("stopped here");
  };
  TStringStream S(Bytes);
  std::string Info;
  try {
    LoadDXFDocument(C.get(), S, Info);
    FAIL() << "no failure";
  } catch (const Exception& E) {
    EXPECT_NE(E.GetMessage().find(": LAST_TEXT\r\nstopped here"), std::string::npos)
        << E.GetMessage();
  }
}

TEST(DXFLoad, DeepNestingIsAReadError) {
  TStandInRow<TkvDXFPolyline> Row("POLYLINE");
  TGroups G;
  for (int I = 0; I < 5000; ++I)
    G.insert(G.end(), {{0, "POLYLINE"}, {66, "1"}});
  TDxfLoad L = LoadDxf(DxfEntitiesFile(G));
  ASSERT_TRUE(L.Failed);
  EXPECT_NE(L.Error.find("nested too deeply"), std::string::npos) << L.Error;
  EXPECT_GE(L.Doc->GetLayoutsCount(), 1);
}

TEST(DXFLoad, CorpusFilesLoad) {
  struct TCase {
    const char* File;
    uint8_t Version;
  } Cases[] = {
      // Files without a HEADER keep the version of a new document.
      {"Minimal_DXF_AC1009.dxf", acR09},
      {"Minimal_DXF_AC1021.dxf", acR2007},
      {"R12_with_trash_beyond_EOF.dxf", acR09},
      {"bin_dxf_r12.dxf", acR12},
      {"bin_dxf_r13.dxf", acR13},
      {"bin_dxf_r14.dxf", acR14},
      {"bin_dxf_r2000.dxf", acR2000},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string Bytes = CorpusFile(C.File);
    ASSERT_FALSE(Bytes.empty());
    TDxfLoad L = LoadDxf(Bytes);
    EXPECT_FALSE(L.Failed) << L.Error;
    EXPECT_EQ(L.Doc->GetHeadVarStruct().Version, C.Version);
    EXPECT_GE(L.Doc->GetLayoutsCount(), 1);
    EXPECT_NE(L.Doc->GetModelSpaceBlock(), nullptr);
  }
}
