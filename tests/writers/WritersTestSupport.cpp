/*
 * Gives the writer tests their fixtures: it opens or builds drawings through the DXF and DWG
 * readers, saves them through the writers into memory, and takes the result apart for checking.
 * DXF output goes from SaveDXF to ParseGroups, and the flat group list is then cut into records by
 * Records and FindRecord and searched with Values and Has. DWG output is checked by reading it
 * back as a second drawing, which ModelCensus can count beside the first. Python scripts serve as
 * outside judges, run through the shell. The readers have to be initialized before a drawing is
 * opened, which a global test environment sees to.
 */
#include "WritersTestSupport.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "TestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLayout.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Insert.h"
#include "model/entities/MText.h"
#include "model/entities/Proxy.h"

#include "platform/Clock.h"
#include "platform/Cores.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"
#include "writers/CADtoDWG.h"
#include "writers/CADtoDXF.h"

namespace {

// The tests open drawings through the readers, started once as the application does.
class TWritersEnvironment : public ::testing::Environment {
public:
  void SetUp() override { kvReadersInitialize(); }
};

// Registration happens while statics are initialized, so the environment is known before the tests
// run. GoogleTest takes ownership of the object: it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const WritersEnvironment =
    ::testing::AddGlobalTestEnvironment(new TWritersEnvironment);

} // namespace

namespace kvtest {

// The image is returned even when loading throws a std::exception, so the caller gets no sign of
// the failure and has to look at the contents. ReadDrawing has no such catch: there the exception
// reaches the test.
std::unique_ptr<TkvCADImage> OpenDrawing(const std::filesystem::path& AFile) {
  auto P = NewCADImage<TkvCADdxfImage>();
  try {
    P->LoadFromFile(AFile.string());
  } catch (const std::exception&) {
    // broken files keep what was read
  }
  return P;
}

std::unique_ptr<TkvCADImage> ReadDrawing(const std::string& ADxf) {
  auto P = NewCADImage<TkvCADdxfImage>();
  TMemoryStream S;
  S.WriteString(ADxf);
  // Writing leaves the position behind the text; without the rewind the reader would start at the
  // end.
  S.SetPosition(0);
  P->LoadFromStream(S);
  return P;
}

std::unique_ptr<TkvCADImage> NewDrawing() {
  // Read, as every drawing the viewer saves is: its objects carry handles.
  return ReadDrawing("  0\nEOF\n");
}

std::string SaveDXF(TkvCADImage* APicture, TkvDWGVersion AVersion, TkvCADtoDXF** AWriter) {
  auto W = NewExport<TkvCADtoDXF>(APicture);
  W->SetVersion(AVersion);
  TMemoryStream S;
  W->SaveToStream(S);
  // Built from pointer and size, so the text is a copy that outlives the stream and does not
  // depend on a closing zero.
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

} // namespace kvtest

namespace kvtest {

// Walks the text two lines at a time, the code and then its value. In "  0\r\nSECTION\r\n" At goes
// from 0 to 5 and then to 14. A last line without CR LF records a test failure and ends the loop,
// with the groups read so far returned.
TGroups ParseGroups(const std::string& ADxf) {
  TGroups G;
  size_t At = 0;
  auto Line = [&](std::string& AOut) {
    const size_t End = ADxf.find("\r\n", At);
    if (End == std::string::npos) return false;
    AOut = ADxf.substr(At, End - At);
    At = End + 2;
    return true;
  };
  std::string Code, Value;
  while (At < ADxf.size()) {
    if (!Line(Code) || !Line(Value)) {
      ADD_FAILURE() << "a group without its CR LF line ends at byte " << At;
      break;
    }
    // A code line is at least three characters wide, padded with blanks: "  0" passes, "0" does
    // not. The failure is recorded and parsing goes on; stoi skips the leading blanks.
    EXPECT_TRUE(Code.size() >= 3 && Code.find_first_not_of(' ') < Code.size())
        << "code line \"" << Code << "\"";
    G.push_back({std::stoi(Code), Value});
  }
  return G;
}

// Only the first section of the name is read, as its ENDSEC ends the loop. The SECTION group, the
// name group after it and ENDSEC belong to no record. Groups ahead of the first 0 group are
// dropped, so a section without 0 groups gives an empty list.
std::vector<TGroups> Records(const TGroups& AGroups, const std::string& ASection) {
  std::vector<TGroups> R;
  bool In = false;
  for (size_t I = 0; I < AGroups.size(); ++I) {
    const TGroup& G = AGroups[I];
    if (G.Code == 0 && G.Value == "SECTION" && I + 1 < AGroups.size()) {
      In = AGroups[I + 1].Value == ASection;
      ++I;
      continue;
    }
    if (!In) continue;
    if (G.Code == 0 && G.Value == "ENDSEC") break;
    if (G.Code == 0) R.emplace_back();
    if (!R.empty()) R.back().push_back(G);
  }
  return R;
}

TGroups FindRecord(const TGroups& AGroups, const std::string& ASection, const std::string& AType,
                   int ANth) {
  // ANth counts from 0 and drops only on a record of the right type, because && tests the type
  // first: with ANth 1 the first match lowers it to 0 and the second is returned.
  for (const TGroups& R : Records(AGroups, ASection))
    if (!R.empty() && R[0].Value == AType && ANth-- == 0) return R;
  return {};
}

std::vector<std::string> Values(const TGroups& ARecord, int ACode) {
  std::vector<std::string> V;
  for (const TGroup& G : ARecord)
    if (G.Code == ACode) V.push_back(G.Value);
  return V;
}

// Compares the value as text, not as a number: "1.0" does not match "1".
bool Has(const TGroups& ARecord, int ACode, const std::string& AValue) {
  for (const TGroup& G : ARecord)
    if (G.Code == ACode && G.Value == AValue) return true;
  return false;
}

} // namespace kvtest

namespace kvtest {

void WriteFileBytes(const std::filesystem::path& AFile, const std::string& AData) {
  // Binary mode keeps CR LF and DWG bytes unchanged. The temporary stream closes at the end of the
  // statement, so the file can be read as soon as this returns.
  std::ofstream(AFile, std::ios::binary) << AData;
}

std::map<std::string, int> ModelCensus(TkvCADImage& P, bool APaper, bool ADwgNames) {
  static const std::map<int, std::string> Names = {
      {ceLine, "LINE"},     {ceCircle, "CIRCLE"},         {ceArc, "ARC"},
      {ceText, "TEXT"},     {ceMText, "MTEXT"},           {ceEllipse, "ELLIPSE"},
      {ceSolid, "SOLID"},   {ceTrace, "TRACE"},           {ce3dFace, "3DFACE"},
      {ceSpline, "SPLINE"}, {ceLWPolyline, "LWPOLYLINE"}, {ceDimension, "DIMENSION"},
      {ceLeader, "LEADER"}};
  std::map<std::string, int> C;
  TkvDXFLayout* Paper = nullptr;
  // The paper layout is the current one unless that is layout 0, the model; then layout 1 stands
  // in, if there is one.
  if (TkvDXFLayout* Current = P.GetCurrentLayout(); Current && Current != P.GetLayout(0))
    Paper = Current;
  else if (P.GetLayoutsCount() > 1)
    Paper = P.GetLayout(1);
  auto Count = [&](TkvDXFEntity* E) {
    // Only the low seven bits are looked up, so higher bits set in the type do not hide an entity.
    // Kinds missing from Names are left out of the census.
    auto It = Names.find(E->GetEntType() & 0x7F);
    if (It == Names.end()) return;
    // The DXF writer writes no dimension without a block; the DWG writer makes it one.
    if (auto* D = dynamic_cast<TkvDXFInsert*>(E);
        !ADwgNames && It->first == ceDimension && D && !D->GetBlock())
      return;
    ++C[ADwgNames && It->first == ceDimension ? std::string("DIMENSION_LINEAR") : It->second];
  };
  for (TkvDXFLayout* L : {P.GetLayout(0), APaper ? Paper : nullptr}) {
    TkvDXFBlock* B = L ? L->GetPaperSpaceBlock() : nullptr;
    if (!B) continue;
    for (int32_t I = 0; I < B->GetCount(); ++I) {
      TkvDXFEntity* E = B->GetEntity(I);
      if (!E) continue;
      // Proxies and ACIS bodies go out as the entities they hold.
      if (EntityCast<TkvDXFProxy>(E) || EntityCast<TkvDXFACISEntity>(E)) {
        // Goes one level down: the members are counted, the holder is not, and a holder without
        // members adds nothing.
        for (int32_t J = 0; J < E->GetCount(); ++J)
          if (TkvDXFEntity* Member = E->GetEntity(J)) Count(Member);
        continue;
      }
      Count(E);
    }
  }
  return C;
}

std::vector<std::string> RunPeerInParallel(const std::string& AScript,
                                           const std::vector<std::string>& AArgs,
                                           const std::string& ALead, size_t AItem) {
  // The shares of this executable run side by side: the process id keeps their files apart.
  static int Runs = 0;
  // The run counter keeps apart the files of several calls within one process.
  const std::filesystem::path List =
      std::filesystem::path(KV_TEST_OUTPUT_DIR) /
      ("peer_args_" + std::to_string(getpid()) + "_" + std::to_string(++Runs) + ".txt");
  {
    // The block closes the stream, so the whole list is on disk before xargs reads it. One
    // argument a line, split at line ends only, lets paths contain blanks.
    std::ofstream F(List);
    for (const std::string& A : AArgs)
      F << A << "\n";
  }
  // Each process pays the peer's imports (about a second of CPU): no more of them than cores.
  const size_t Processes = std::min<size_t>(4, UsableCores());
  const size_t Items = (AArgs.size() + AItem - 1) / AItem;
  // A process gets whole items, rounded up. Ten items of 3 arguments over 4 processes make (10 +
  // 3) / 4 = 3 items, so Group is 9 and the processes get 9, 9, 9 and 3 arguments. The inner max
  // keeps Group above zero for an empty list, since xargs refuses -n 0.
  const size_t Group = AItem * std::max<size_t>(1, (Items + Processes - 1) / Processes);
  std::string Command = "xargs -d '\\n' -P " + std::to_string(Processes) + " -n " +
                        std::to_string(Group) + " /usr/bin/python3 '" + AScript + "'";
  if (!ALead.empty()) Command += " '" + ALead + "'";
  // Into a file opened for appending: lines of several processes never mix there, in a pipe
  // they may.
  const std::filesystem::path Result = List.string() + ".out";
  // The command appends, so a file left by an earlier process with the same id would add its lines
  // to this result.
  std::filesystem::remove(Result);
  const TCommandOutput Out =
      RunCommand(Command + " < '" + List.string() + "' >> '" + Result.string() + "' 2>&1");
  EXPECT_EQ(Out.Status, 0) << Out.Text.substr(0, 2000);
  std::vector<std::string> Lines;
  // Error output lands in the same file, hence the filter on "{". Lines of different processes
  // come in no fixed order: callers have to match them by content, not by position in AArgs.
  std::ifstream In(Result);
  for (std::string L; std::getline(In, L);)
    if (L.starts_with("{")) Lines.push_back(L);
  return Lines;
}

// The script is looked up in the tools folder next to the corpus. Nothing is asserted here: the
// caller judges the score. Both paths go into single quotes, so they must not contain one.
double InkIoUOfFiles(const std::string& AOurs, const std::string& ARef) {
  const TCommandOutput Out = RunCommand("/usr/bin/python3 '" + CorpusRoot().parent_path().string() +
                                        "/tools/ink_iou.py' '" + AOurs + "' '" + ARef +
                                        "' --tolerance 1 --min-iou 0 --json");
  return JsonNumber(Out.Text, "iou");
}

} // namespace kvtest

namespace kvtest {

TkvMTextColumns TwoDynamicColumns() {
  TkvMTextColumns C;
  C.Type = 2;
  C.Count = 2;
  C.Width = 10;
  C.Gutter = 1.5;
  // One height for each column: the list has to keep the length of Count.
  C.Heights = {5, 3};
  return C;
}

TkvEntityPtr<TkvDXFMText> ColumnMText(const TkvMTextColumns& AColumns) {
  auto M = MakeEntity<TkvDXFMText>();
  M->SetText("one two three four five six seven eight nine ten");
  M->SetHeight(1);
  M->SetColumns(AColumns);
  return M;
}

} // namespace kvtest

namespace kvtest {

std::vector<uint8_t> DWGBytes(TkvCADImage* APicture) {
  auto Writer = NewExport<TkvCADtoDWG>(APicture);
  TMemoryStream S;
  Writer->SaveToStream(S);
  // Copies the bytes out, as the stream's memory ends with this function.
  return {S.GetMemory(), S.GetMemory() + S.GetSize()};
}

std::unique_ptr<TkvDWGImage> ReadDWGBytes(const std::vector<uint8_t>& ABytes) {
  TMemoryStream S;
  // The buffer is filled directly and not through a write, so there is no rewind as in
  // ReadDrawing.
  S.Data() = ABytes;
  auto P = NewCADImage<TkvDWGImage>();
  P->LoadFromStream(S);
  return P;
}

std::unique_ptr<TkvDWGImage> DWGWrittenAndRead(TkvCADImage* APicture) {
  // A named object, so that it lasts through both the writing and the reading; an unnamed
  // temporary would be gone before either began.
  TWallClockScope Clock([] { return 46082.5; });
  return ReadDWGBytes(DWGBytes(APicture));
}

// Each string becomes one line, so {"0", "EOF"} gives "0\r\nEOF\r\n". Nothing is added: the caller
// supplies the section and EOF groups, and a missing string would turn the values after it into
// codes.
std::unique_ptr<TkvCADImage> DrawingOfGroups(const std::vector<std::string>& AGroups) {
  std::string Dxf;
  for (const std::string& G : AGroups)
    Dxf += G + "\r\n";
  return ReadDrawing(Dxf);
}

TDWGRoundTrip DWGRoundTripOfGroups(const std::vector<std::string>& AGroups) {
  TDWGRoundTrip R{DrawingOfGroups(AGroups), nullptr};
  // Filled in second because it is made from Written, which stays owned by the result so a test
  // can compare the two.
  R.Read = DWGWrittenAndRead(R.Written.get());
  return R;
}

} // namespace kvtest
