// Broken copies of every corpus DWG: cut short inside each of their parts (file header, page and
// section maps, header variables, classes, object map, objects, last page, R12 records) and with
// bytes changed (a compressed page, Reed-Solomon blocks past what they correct, object records,
// R12 records). Each loads what is intact or fails with one of the reader's own errors, followed
// by what is wrong (a copy cut short says so); what was read stays and draws.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "DWGTestFiles.h"
#include "DWGTestSupport.h"
#include "platform/DC.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgbroken_copies_test {

using namespace kvtest;

namespace {

struct TBrokenCopy {
  std::string What;
  std::vector<uint8_t> Bytes;
  // The one error this copy must fail with; any of the reader's own when empty.
  std::string Error;
  bool Cut = false;
};

bool IsReadersError(const std::string& AError) {
  static const std::regex Patterns(
      // the reader's own texts, and what is wrong after them
      "(DWG file header is corrupted|Unexpected error has occurred while DWG file decompressing"
      "|Error in DWG 2007 header|RS decoder error\\. DWG file is corrupted!|DWG is corrupted)"
      "(: .+)?"
      // a failure inside one object, with its handle or without
      "|[A-Za-z]+(: Entity handle = \\$[0-9A-F]+)?\\. Its data could not be read(: .+)?\\."
      // a read past the data, naming where
      "|DWG data: .* at .*|DWG R12 .*offset [0-9]+.*");
  return AError.empty() || std::regex_match(AError, Patterns);
}

std::string Version(const std::vector<uint8_t>& A) {
  return std::string(A.begin(), A.begin() + std::min<size_t>(6, A.size()));
}

void Cut(std::vector<TBrokenCopy>& ACopies, const std::vector<uint8_t>& AFile, const char* AWhat,
         size_t ASize) {
  if (ASize >= AFile.size()) return;
  ACopies.push_back({std::string("cut in the ") + AWhat + " at " + std::to_string(ASize),
                     std::vector<uint8_t>(AFile.begin(), AFile.begin() + ptrdiff_t(ASize)), "",
                     true});
}

// ACount bytes from AAt turned into their complement.
void Change(std::vector<TBrokenCopy>& ACopies, const std::vector<uint8_t>& AFile, const char* AWhat,
            size_t AAt, size_t ACount, std::string AError = "") {
  if (AAt + ACount > AFile.size()) return;
  std::vector<uint8_t> B = AFile;
  for (size_t I = AAt; I < AAt + ACount; ++I)
    B[I] = uint8_t(~B[I]);
  ACopies.push_back(
      {std::string(AWhat) + " changed at " + std::to_string(AAt), std::move(B), std::move(AError)});
}

// R13 to R2000: the sections through their locators; the objects lie between the classes and
// the object map.
void R2000Copies(std::vector<TBrokenCopy>& C, const std::vector<uint8_t>& F) {
  const uint32_t Count = GetLE32(F, 0x15);
  size_t ClassesEnd = 0, MapAt = 0;
  static const char* Names[] = {"header variables", "classes",       "object map",
                                "fourth section",   "fifth section", "sixth section"};
  for (uint32_t I = 0; I < Count && I < 6 && 0x19 + 9 * I + 9 <= F.size(); ++I) {
    const size_t At = 0x19 + 9 * I;
    const uint8_t Number = F[At];
    const size_t Address = GetLE32(F, At + 1), Size = GetLE32(F, At + 5);
    if (Number < 6 && Size > 0) Cut(C, F, Names[Number], Address + Size / 2);
    if (Number == 1) ClassesEnd = Address + Size;
    if (Number == 2) MapAt = Address;
  }
  Cut(C, F, "locators", 0x19 + 4);
  if (ClassesEnd && MapAt > ClassesEnd) {
    const size_t Objects = MapAt - ClassesEnd;
    Cut(C, F, "objects", ClassesEnd + Objects / 3);
    Change(C, F, "an object record", ClassesEnd + Objects / 3, 6);
    Change(C, F, "an object record", ClassesEnd + 2 * Objects / 3, 6);
  }
}

// R2004, R2010 and R2013: the page and section maps (system pages found by their signatures) and
// the data pages.
void R2004Copies(std::vector<TBrokenCopy>& C, const std::vector<uint8_t>& F) {
  Cut(C, F, "encrypted file header", 0x90);
  for (size_t At = 0x100; At + 20 <= F.size(); ++At) {
    if (LE32(F, At) == 0x41630E3B && LE32(F, At + 12) == 2) Cut(C, F, "page map", At + 30);
    if (LE32(F, At) == 0x4163003B && LE32(F, At + 12) == 2) Cut(C, F, "section map", At + 30);
  }
  const std::vector<TDWG2004DataPage> Pages = DataPages2004(F);
  std::set<uint32_t> Sections;
  for (const TDWG2004DataPage& P : Pages)
    if (Sections.size() < 5 && Sections.insert(P.Section).second)
      Cut(C, F, "first page of a section", P.At + 60);
  if (!Pages.empty()) {
    Cut(C, F, "last page", Pages.back().At + 40);
    // The compressed bytes of a page in the middle of the file.
    Change(C, F, "a compressed page", Pages[Pages.size() / 2].At + 32 + 20, 8);
    Change(C, F, "a compressed page", Pages.back().At + 32 + 4, 3);
  }
}

// R2007: the header's Reed-Solomon blocks and the pages of the page map.
void R2007Copies(std::vector<TBrokenCopy>& C, const std::vector<uint8_t>& F) {
  Cut(C, F, "Reed-Solomon header", 0x80 + 400);
  // 30 bytes in a row are 10 errors in each of the 3 interleaved blocks: more than their 8.
  Change(C, F, "the Reed-Solomon header", 0x80 + 3, 30,
         "RS decoder error. DWG file is corrupted!: its file header is damaged");
  // 6 bytes are 2 errors a block: corrected.
  Change(C, F, "the Reed-Solomon header (correctable)", 0x80 + 3, 6);
  const std::vector<TDWG2007Page> Pages = Pages2007(F);
  for (size_t I = 0; I < Pages.size(); I += std::max<size_t>(1, Pages.size() / 4))
    Cut(C, F, "a page", Pages[I].At + Pages[I].Size / 2);
  if (!Pages.empty()) {
    Cut(C, F, "last page", Pages.back().At + 10);
    Change(C, F, "a page's Reed-Solomon blocks", Pages[Pages.size() / 2].At + 10, 120);
    Change(C, F, "a page's byte", Pages[Pages.size() / 2].At + 7, 1);
  }
}

// R9 to R12: the fixed header, the tables and the entity records.
void R12Copies(std::vector<TBrokenCopy>& C, const std::vector<uint8_t>& F) {
  Cut(C, F, "fixed header", 0x30);
  for (const double Part : {0.2, 0.4, 0.6, 0.8})
    Cut(C, F, "records", size_t(F.size() * Part));
  const uint32_t Entities = GetLE32(F, 0x14), EntitiesEnd = GetLE32(F, 0x18);
  if (Entities < EntitiesEnd && EntitiesEnd <= F.size()) {
    // A record's length word and the bytes around it, at a few places.
    for (const uint32_t Step : {1u, 3u, 5u})
      Change(C, F, "an entity record", Entities + (EntitiesEnd - Entities) * Step / 7, 2);
  }
}

std::vector<TBrokenCopy> BrokenCopies(const std::vector<uint8_t>& F) {
  std::vector<TBrokenCopy> C;
  Cut(C, F, "file header", 0x10);
  Cut(C, F, "file", F.size() - 1);
  const std::string V = Version(F);
  if (V >= "AC1012" && V <= "AC1015")
    R2000Copies(C, F);
  else if (V == "AC1018" || V == "AC1024" || V == "AC1027")
    R2004Copies(C, F);
  else if (V == "AC1021")
    R2007Copies(C, F);
  else if (V <= "AC1009" || V == "AC2.10")
    R12Copies(C, F);
  return C;
}

} // namespace

TEST(DWGBrokenCopies, LoadWhatIsIntactOrFailWithTheReadersError) {
  for (const auto& File : CorpusFiles("dwg", {".dwg"})) {
    const std::vector<uint8_t> F = ReadFileBytes(File);
    // The too-new version fails before anything is read.
    if (Version(F) > "AC1027" && Version(F) < "AC2") continue;
    const std::vector<TBrokenCopy> Copies = BrokenCopies(F);
    EXPECT_GE(Copies.size(), 4u) << File.filename();
    for (const TBrokenCopy& B : Copies) {
      SCOPED_TRACE(File.filename().string() + ": " + B.What);
      std::string Error;
      auto P = LoadDWG(B.Bytes, &Error);
      if (!B.Error.empty())
        EXPECT_EQ(Error, B.Error);
      else
        EXPECT_TRUE(IsReadersError(Error)) << Error;
      // The R9 to R12 reader says where its data end.
      if (B.Cut && !Error.empty() && !Error.starts_with("DWG R12"))
        EXPECT_NE(Error.find("the file is cut short"), std::string::npos) << Error;
      EXPECT_FALSE(TkvCADImage::IsLoading());
      // What was read draws.
      TDC Canvas(48, 48);
      P->Draw(Canvas, {0, 0, 48, 48});
    }
  }
}

} // namespace dwgbroken_copies_test
