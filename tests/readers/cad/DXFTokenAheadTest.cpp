// Groups tokenized ahead on helper threads are the groups the reader would read itself, whatever
// the chunks' cuts hit; a document read with helpers is the document read without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../../bench/DXFGenerator.h"
#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvConsts.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFTokenAhead.h"

#include <unistd.h>

namespace {

struct TReadGroup {
  int32_t Code;
  std::string Value;
  uint64_t Number; // by the code's kind
  size_t End;
  bool Whole;
  int32_t BlankLines;
  TdxfGroupFault Fault;
  bool operator==(const TReadGroup&) const = default;
};

struct TReadAll {
  std::vector<TReadGroup> Groups;
  size_t Taken = 0;
};

// Every group of ASource as the reader meets them, taken from AAhead where it has them.
TReadAll AheadReadAll(const std::string& ASource, size_t AChunkBytes, unsigned AHelpers) {
  // The zero bytes behind the data end every scanning loop, as in the document's source.
  std::string Buf = ASource + std::string("\r\n\0\0", 4);
  const auto* B = reinterpret_cast<const uint8_t*>(Buf.data());
  const uint8_t* L = B + ASource.size();
  std::unique_ptr<TdxfTokenAhead> Ahead;
  if (AHelpers) Ahead = std::make_unique<TdxfTokenAhead>(B, L, AHelpers, AChunkBytes);
  TReadAll R;
  for (const uint8_t* P = B; P < L;) {
    TdxfGroupScan G;
    const bool Taken = Ahead && Ahead->Take(P, G);
    R.Taken += Taken;
    const bool Whole = Taken || ScanDXFGroup(P, L, G);
    uint64_t N = 0;
    switch (GroupCodeKind(G.Code)) {
    case gckInteger:
      N = uint64_t(G.Number.Int);
      break;
    case gckFloat:
      std::memcpy(&N, &G.Number.Double, 8);
      break;
    case gckHandle:
      N = G.Number.Handle;
      break;
    }
    const size_t Size = Whole ? size_t(G.ValueSize) : 0;
    R.Groups.push_back({G.Code, std::string(reinterpret_cast<const char*>(G.Value), Size),
                        Whole ? N : 0, Whole ? size_t(G.End - B) : 0, Whole,
                        Whole ? G.BlankLines : 0, G.Fault});
    if (!Whole || G.End >= L) break;
    P = G.End;
  }
  return R;
}

// The index of the first group that differs (or of the first missing one), else -1.
int64_t FirstDifference(const std::vector<TReadGroup>& A, const std::vector<TReadGroup>& B) {
  for (size_t I = 0; I < std::max(A.size(), B.size()); ++I)
    if (I >= A.size() || I >= B.size() || !(A[I] == B[I])) return int64_t(I);
  return -1;
}

std::string AheadRepeat(const std::string& S, int N) {
  std::string R;
  for (int I = 0; I < N; ++I)
    R += S;
  return R;
}

const std::string AheadEntity =
    "  0\r\nLINE\r\n  5\r\n1A2\r\n  8\r\nWalls\r\n 10\r\n1.25\r\n 20\r\n-3e2\r\n"
    " 70\r\n    42\r\n  1\r\nsome text\r\n";

} // namespace

TEST(DXFTokenAhead, HelpersReadTheSameGroupsWhereverTheCutsFall) {
  struct TCase {
    const char* Name;
    std::string Source;
    bool Aligned; // well-formed: the helpers must serve most groups
  };
  const TCase Cases[] = {
      {"objects", AheadRepeat(AheadEntity, 200) + "  0\nEOF\n", true},
      {"LF lines, blank lines, spaces", AheadRepeat("  0\nTEXT\n\n\n  1\n\n 40\n  2.5  \n", 300),
       true},
      // Value lines "0" before lines that start with a letter: cuts inside groups.
      {"cuts inside groups", AheadRepeat("  1\n0\nLINE\n  0\nARC\n  1\n 0\nx\n", 300), false},
      {"CR line ends only", AheadRepeat("  0\rLINE\r 10\r1.5\r", 300), false},
      {"cut short after a code line", AheadRepeat(AheadEntity, 100) + " 10", false},
      {"cut short inside a value", AheadRepeat(AheadEntity, 100) + " 10\n12.", false},
      // Faulty groups are the reader's to read; the helpers go on at the next cut.
      {"faulty groups", AheadRepeat("  0\nLINE\n 10\n1.5x\n  0\nLINE\nno code\n  8\nA\n", 300),
       false},
      {"numbers of every form",
       AheadRepeat(" 10\n1.0000000000000000001\n 20\n-0,5e-3\n 70\n-2147483649\n  5\nFFFFG\n"
                   "  0\nX\n",
                   200),
       true},
  };
  for (const TCase& C : Cases) {
    const TReadAll Want = AheadReadAll(C.Source, 0, 0);
    for (size_t Chunk : {size_t(16), size_t(97), size_t(4096)})
      for (unsigned Helpers : {1u, 3u}) {
        const TReadAll Got = AheadReadAll(C.Source, Chunk, Helpers);
        EXPECT_EQ(FirstDifference(Got.Groups, Want.Groups), -1)
            << C.Name << ", chunk " << Chunk << ", " << Helpers;
        if (C.Aligned && Chunk >= 97) {
          EXPECT_GT(Got.Taken, Want.Groups.size() / 2) << C.Name << ", chunk " << Chunk;
        }
      }
  }
}

namespace {

std::string AheadXMLText(TkvDXFConverter* ADoc) {
  TkvParser P;
  ADoc->ToXML(P.CreateRootNode("Drawing", false), {xmAddSubEntities, xmAddSectionEntities});
  return P.SaveToString();
}

struct TThreadedLoad {
  std::string Xml, FileInfo, Error;
};

// AXml: the XML form is made (it costs more than the load).
TThreadedLoad AheadLoadWith(const std::string& ABytes, int32_t AThreads, bool AXml = true) {
  TDxfDocPtr Doc = NewDxfDoc();
  Doc->SetLoadThreads(AThreads);
  TThreadedLoad R;
  TStringStream S(ABytes);
  try {
    LoadDXFDocument(Doc.get(), S, R.FileInfo);
  } catch (const std::exception& E) {
    R.Error = E.what();
  }
  if (AXml) R.Xml = AheadXMLText(Doc.get());
  return R;
}

// Replaces the first AMax occurrences of AFrom, in one pass: replacing in place moves the rest
// of a large text at every occurrence.
void AheadReplaceFirst(std::string& S, const std::string& AFrom, const std::string& ATo, int AMax) {
  std::string Out;
  size_t From = 0;
  for (size_t P = S.find(AFrom); P != std::string::npos && AMax-- > 0; P = S.find(AFrom, From)) {
    Out.append(S, From, P - From).append(ATo);
    From = P + AFrom.size();
  }
  S = Out.append(S, From, std::string::npos);
}

} // namespace

// A file large enough for helpers, with what the read orders: comments (the last one kept),
// paper-space entities, handles; whole and cut short inside an object.
TEST(DXFTokenAhead, ADocumentReadWithHelpersIsTheDocumentReadWithout) {
  std::ostringstream Out;
  kvbench::WriteGeneratedDXF(Out, 20000);
  std::string Text = Out.str();
  ASSERT_GT(Text.size(), 4 * TdxfTokenAhead::ChunkBytes);
  AheadReplaceFirst(Text, "\nLINE\n  5\n", "\nLINE\n 67\n1\n999\npaper\n  5\n", 300);
  const size_t Last = Text.rfind("\nLINE\n");
  ASSERT_NE(Last, std::string::npos);
  Text.insert(Last + 6, "999\nthe last comment\n");

  const std::string Cut = Text.substr(0, Text.size() * 2 / 3);
  for (const std::string* Bytes : {&std::as_const(Text), &Cut}) {
    const TThreadedLoad One = AheadLoadWith(*Bytes, 1);
    const TThreadedLoad Many = AheadLoadWith(*Bytes, 4);
    EXPECT_EQ(One.Error.empty(), Bytes == &Text) << One.Error;
    EXPECT_EQ(Many.Error, One.Error);
    EXPECT_EQ(Many.FileInfo, One.FileInfo);
    EXPECT_TRUE(Many.Xml == One.Xml) << "the XML forms differ";
  }
  EXPECT_EQ(AheadLoadWith(Text, 4).FileInfo, "THE LAST COMMENT");
}

// Damage deep in a file large enough for helpers: the read error names the damaged line, counted
// also over the empty lines after the values the helpers read.
TEST(DXFTokenAhead, DamageInALargeFileIsNamedByItsLine) {
  std::ostringstream Out;
  kvbench::WriteGeneratedDXF(Out, 20000);
  std::string Text = Out.str();
  AheadReplaceFirst(Text, "\nLINE\n", "\nLINE\n\n\r\n", INT32_MAX);
  ASSERT_GT(Text.size(), 4 * TdxfTokenAhead::ChunkBytes);
  const size_t At = Text.find("\n 10\n", Text.size() * 2 / 3) + 1;
  const struct {
    const char* What;
    std::string Damage;
    int64_t LinesOn; // from the first damaged line to the one named
    std::string Message;
  } Cases[] = {
      {"a line that is no group code", "no code\n", 0, ": no code\r\nThe line is not a group code"},
      {"a number that is not one", " 10\n1.2.3\n", 1,
       ": 1.2.3\r\nThe value of group code 10 is not a number"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    std::string Bytes = Text;
    Bytes.insert(At, C.Damage);
    const std::string Want =
        "DXF read error on line " + std::to_string(LineAt(Bytes, At) + C.LinesOn) + C.Message;
    EXPECT_EQ(AheadLoadWith(Bytes, 4, false).Error, Want);
  }
}

// Real files, in small chunks so that every file is cut many times.
TEST(DXFTokenAhead, EveryCorpusFileGivesTheSameGroups) {
  size_t Taken = 0, Groups = 0;
  for (const auto& Path : kvtest::CorpusFiles("dxf", {".dxf"})) {
    const std::string Bytes = ReadFile(Path);
    if (Bytes.starts_with(DXFBinarySentinel)) continue;
    const TReadAll Want = AheadReadAll(Bytes, 0, 0);
    const TReadAll Got = AheadReadAll(Bytes, 4096, 2);
    EXPECT_EQ(FirstDifference(Got.Groups, Want.Groups), -1) << Path.filename();
    Taken += Got.Taken;
    Groups += Want.Groups.size();
  }
  EXPECT_GT(Taken, Groups / 2);
}

// Pages handed to the helpers to return are returned by the time the helpers go, whether a helper
// got to them or not; the bytes ahead of the range stay.
TEST(DXFTokenAhead, PagesHandedToTheHelpersAreReturned) {
  const size_t Page = size_t(::sysconf(_SC_PAGESIZE));
  for (unsigned Helpers : {1u, 3u}) {
    // Many more chunks than the helpers may tokenize ahead of a reader that takes none: they
    // stay, waiting for it.
    const std::string Text = AheadRepeat("  0\nLINE\n", int(64 * Page / 10)) + "\r\n";
    std::vector<uint8_t> Bytes(Text.begin(), Text.end());
    Bytes.resize(Bytes.size() + 2, 0);
    TMemoryStream S(std::move(Bytes));
    const uint8_t* B = S.GetMemory();
    const size_t Size = size_t(S.GetSize()) - 4, To = 40 * Page;
    {
      TdxfTokenAhead Ahead(B, B + Size, Helpers, Page);
      ASSERT_TRUE(Ahead.ReleaseLater(S, 0, To / 2));
      // A range that follows the one still pending joins it; one that follows a range a helper
      // took already starts at the page that range ended in, as the reader hands them over.
      Ahead.ReleaseLater(S, S.PageStart(To / 2), To);
    }
    // Only whole pages go: the first page boundary of the block on, up to the last before To.
    const size_t First = (Page - uintptr_t(B) % Page) % Page,
                 Last = To - (uintptr_t(B) + To) % Page;
    EXPECT_EQ(size_t(std::count(B + First, B + Last, 0)), Last - First) << Helpers;
    EXPECT_TRUE(std::equal(B + To, B + Size, Text.begin() + To)) << Helpers;
  }
}
