// The objects of the corpus DXFs against what another reader (python3-ezdxf) finds in them:
// tests/data/readers/corpus_objects.txt, written by make_corpus_objects.py beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/DocumentObjects.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFObjectReaders.h"

namespace {

// Loads each corpus DXF and compares its extended records, dictionary variables, model space order
// and layouts with a text listing made by another reader. ReadExpected parses that listing into
// one TExpected per file, and each test walks the files that have data for it. Records are caught
// while they are read: TRecordingXRecord copies its items into the map GRecords points to, so that
// pointer must be set before a load. ItemText and SameItem bring both sides to one textual form
// and compare them.
struct TItem {
  int Code = 0;
  std::string Text;
};

// What the listing says of one file. Records and Order use entity handles, Vars goes from variable
// name to value.
struct TExpected {
  std::map<uint64_t, std::vector<TItem>> Records;
  std::map<std::string, std::string> Vars;
  std::vector<uint64_t> Order;
  // Kept apart from Order, so that files without a sort table can be told from those with one.
  bool HasOrder = false;
  // The file's layouts by name, and whether each holds entities (or is the model).
  std::map<std::string, bool> Layouts;
};

// Reads the listing line by line. A FILE line opens a file, X a record by handle, V a variable, L
// a layout and ORDER the sorted handles; a remaining line with a tab is an item of the record
// opened last.
std::map<std::string, TExpected> ReadExpected() {
  std::map<std::string, TExpected> R;
  std::ifstream F(std::string(KV_TEST_DATA_DIR) + "/readers/corpus_objects.txt");
  EXPECT_TRUE(F.good());
  std::string Line;
  // Cur and Items point into map nodes, which stay in place while further entries are added.
  TExpected* Cur = nullptr;
  std::vector<TItem>* Items = nullptr;
  while (std::getline(F, Line)) {
    if (Line.rfind("FILE ", 0) == 0) {
      Cur = &R[Line.substr(5)];
    } else if (!Cur) {
      continue;
    } else if (Line.rfind("X ", 0) == 0) {
      std::istringstream S(Line.substr(2));
      std::string H;
      S >> H;
      // Handles are hexadecimal. The entry is made here even if no items follow, so empty records
      // count too.
      Items = &Cur->Records[std::stoull(H, nullptr, 16)];
    } else if (Line.rfind("V ", 0) == 0) {
      const size_t Tab = Line.find('\t');
      // The name starts at position 2, hence the length Tab - 2: in "V AB", a tab and "x", the tab
      // is at 4 and the name is 2 long.
      Cur->Vars[Line.substr(2, Tab - 2)] = Line.substr(Tab + 1);
    } else if (Line.rfind("L ", 0) == 0) {
      const size_t Tab = Line.find('\t');
      // Upper case makes the later comparison of names ignore case.
      Cur->Layouts[Utf8UpperCase(Line.substr(Tab + 1))] = Line.substr(2, Tab - 2) == "1";
    } else if (Line.rfind("ORDER", 0) == 0) {
      Cur->HasOrder = true;
      std::istringstream S(Line.substr(5));
      std::string H;
      while (S >> H)
        Cur->Order.push_back(std::stoull(H, nullptr, 16));
    } else if (Items && Line.find('\t') != std::string::npos) {
      const size_t Tab = Line.find('\t');
      Items->push_back({std::stoi(Line.substr(0, Tab)), Line.substr(Tab + 1)});
    }
  }
  return R;
}

// The 32-bit FNV-1a hash; the product wraps modulo 2^32. With N = 0 nothing is read, so P may be
// null, and the result is the start value.
uint32_t Fnv1a(const uint8_t* P, size_t N) {
  uint32_t H = 0x811C9DC5u;
  for (size_t I = 0; I < N; ++I)
    H = (H ^ P[I]) * 0x01000193u;
  return H;
}

// An item as the other reader writes it.
std::string ItemText(const TkvCADExtendedData& D, int32_t I) {
  char Buf[64];
  switch (D.GetDataType(I)) {
  case edtString:
    return D.GetDataString(I);
  case edtByte:
    return std::to_string(D.GetDataByte(I));
  case edtInt16:
    return std::to_string(D.GetDataInt16(I));
  case edtInt:
    return std::to_string(D.GetDataInt(I));
  case edtInt64:
    std::snprintf(Buf, sizeof(Buf), "%llX", static_cast<unsigned long long>(D.GetDataInt64(I)));
    return Buf;
  case edtDouble:
    // Seventeen significant digits are enough to give back the same double.
    std::snprintf(Buf, sizeof(Buf), "%.17g", D.GetDataDouble(I));
    return Buf;
  case edtBinary: {
    const uint8_t* B = D.GetDataBinary(I);
    // The first byte is the length and the data follows it. Missing or empty data gives
    // "0:811C9DC5".
    const size_t N = B ? B[0] : 0;
    std::snprintf(Buf, sizeof(Buf), "%zu:%08X", N, N ? Fnv1a(B + 1, N) : Fnv1a(nullptr, 0));
    return Buf;
  }
  default:
    return "?";
  }
}

// The codes must agree; then equal text is enough, and otherwise both texts must be numbers close
// to each other, so "1.50" matches "1.5".
bool SameItem(const TItem& AExpected, int ACode, const std::string& AText) {
  if (AExpected.Code != ACode) return false;
  if (AExpected.Text == AText) return true;
  // Numbers: the same double.
  char* End1 = nullptr;
  char* End2 = nullptr;
  const double A = std::strtod(AExpected.Text.c_str(), &End1);
  const double B = std::strtod(AText.c_str(), &End2);
  // Both texts must be numbers to their last character. An empty AText would parse as 0 and match
  // "0", hence its own test. The tolerance is 1e-9 up to magnitude 1 and grows with the value
  // beyond it.
  return End1 && *End1 == 0 && End2 && *End2 == 0 && !AText.empty() &&
         std::abs(A - B) <= 1e-9 * std::max(1.0, std::abs(A));
}

// Every record read, by handle (most leave the document with the dictionaries the document does
// not keep, so the test takes them as they are read).
std::map<uint64_t, std::vector<TItem>>* GRecords = nullptr;

// Reads as its base does, then copies the finished items under the record's handle. It copies
// nothing while GRecords is null.
class TRecordingXRecord : public TdxfXRecord {
public:
  void Commit(TdxfReader& AReader) override {
    TdxfXRecord::Commit(AReader);
    auto* X = dynamic_cast<TkvDXFXRecord*>(GetEnt());
    if (!GRecords || !X || !X->GetData()) return;
    std::vector<TItem>& Items = (*GRecords)[GetHandle()];
    // If a handle is committed again, the later items replace the earlier ones.
    Items.clear();
    for (int32_t I = 0; I < X->GetData()->GetDataCount(); ++I)
      Items.push_back({X->GetData()->GetDataCode(I), ItemText(*X->GetData(), I)});
  }
};

} // namespace

// XRECORD items and DICTIONARYVAR values are those the other reader finds.
TEST(DXFCorpusObjects, RecordsAndVariablesAgreeWithAnotherReader) {
  const std::map<std::string, TExpected> Expected = ReadExpected();
  ASSERT_FALSE(Expected.empty());
  // Must outlive the loads below, as it has XRECORD objects read by the recording class.
  TdxfObjectNameScope Row("XRECORD", &TkvDXFXRecord::StaticClass, &NewDXFReader<TRecordingXRecord>);
  int Records = 0, Vars = 0;
  for (const auto& [Name, E] : Expected) {
    SCOPED_TRACE(Name);
    std::map<uint64_t, std::vector<TItem>> Got;
    GRecords = &Got;
    TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile("dxf/" + Name)));
    // Got ends with this pass of the loop, so the pointer is taken back at once.
    GRecords = nullptr;
    ASSERT_FALSE(L.Failed) << L.Error;
    // Equal counts, together with finding each expected handle below, rule out extra records.
    EXPECT_EQ(Got.size(), E.Records.size());
    for (const auto& [Handle, Items] : E.Records) {
      SCOPED_TRACE(Handle);
      auto It = Got.find(Handle);
      ASSERT_NE(It, Got.end());
      ASSERT_EQ(It->second.size(), Items.size());
      for (size_t I = 0; I < Items.size(); ++I)
        EXPECT_TRUE(SameItem(Items[I], It->second[I].Code, It->second[I].Text))
            << I << ": " << Items[I].Code << " " << Items[I].Text << " / " << It->second[I].Code
            << " " << It->second[I].Text;
      ++Records;
    }
    // A file may have no such dictionary; the count then stays 0 and must match an empty Vars.
    TkvDXFEntity* Dict = L.Doc->GetSection(csObjects)->FindEntByName("AcDbVariableDictionary");
    size_t Ours = 0;
    for (int32_t I = 0; Dict && I < Dict->GetCount(); ++I)
      Ours += dynamic_cast<TkvDXFDictionaryVar*>(Dict->GetEntity(I)) != nullptr;
    EXPECT_EQ(Ours, E.Vars.size());
    for (const auto& [Var, Value] : E.Vars) {
      auto* V = Dict ? dynamic_cast<TkvDXFDictionaryVar*>(Dict->FindEntByName(Var)) : nullptr;
      ASSERT_NE(V, nullptr) << Var;
      EXPECT_EQ(V->GetValue(), Value) << Var;
      ++Vars;
    }
  }
  // The corpus holds both kinds.
  EXPECT_GT(Records, 50);
  EXPECT_GT(Vars, 50);
}

// Files with a sort table draw model space in the order the other reader gives (compared over the
// entities both have).
TEST(DXFCorpusObjects, SortTablesOrderModelSpace) {
  int Files = 0;
  for (const auto& [Name, E] : ReadExpected()) {
    if (!E.HasOrder) continue;
    SCOPED_TRACE(Name);
    TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile("dxf/" + Name)));
    ASSERT_FALSE(L.Failed) << L.Error;
    std::vector<uint64_t> Got;
    for (TkvDXFEntity* X : *L.Doc->GetModelSpaceBlock())
      Got.push_back(X->GetHandle());
    // Each list is cut to the handles the other has, keeping its own order. With ours 3, 9, 7 and
    // theirs 5, 3, 9, both become 3, 9.
    const std::set<uint64_t> Ours(Got.begin(), Got.end());
    std::vector<uint64_t> Want;
    for (uint64_t H : E.Order)
      if (Ours.count(H)) Want.push_back(H);
    const std::set<uint64_t> Theirs(E.Order.begin(), E.Order.end());
    std::erase_if(Got, [&](uint64_t H) { return !Theirs.count(H); });
    // Guards against a comparison that holds only because hardly anything is left.
    EXPECT_GT(Got.size(), 10u);
    EXPECT_EQ(Got, Want);
    ++Files;
  }
  EXPECT_EQ(Files, 4); // colors, hatches_1, text, wipeout_door
}

// The document's layouts are the file's LAYOUT objects: every one that holds entities, and no
// other (empty paper layouts beyond the first are dropped after loading).
TEST(DXFCorpusObjects, LayoutsAreTheFilesLayouts) {
  int Files = 0;
  for (const auto& [Name, E] : ReadExpected()) {
    if (E.Layouts.empty()) continue;
    SCOPED_TRACE(Name);
    TDxfLoad L = LoadDxf(ReadFile(kvtest::CorpusFile("dxf/" + Name)));
    ASSERT_FALSE(L.Failed) << L.Error;
    std::set<std::string> Ours;
    for (const std::string& N : LayoutNames(L.Doc.get())) {
      EXPECT_TRUE(E.Layouts.count(Utf8UpperCase(N))) << N;
      Ours.insert(Utf8UpperCase(N));
    }
    for (const auto& [N, Used] : E.Layouts) {
      // Only used layouts must be present; an empty one may be kept or dropped.
      if (Used) {
        EXPECT_TRUE(Ours.count(N)) << N;
      }
    }
    ASSERT_GE(L.Doc->GetLayoutsCount(), 1);
    // The first layout is the model, so its block is model space itself.
    EXPECT_EQ(L.Doc->GetLayout(0)->PeekPaperSpaceBlock(), L.Doc->GetModelSpaceBlock());
    ++Files;
  }
  EXPECT_GT(Files, 15);
}
