#include "WritersTestSupport.h"

#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"
#include "writers/CADtoDXF.h"

namespace {

// The tests open drawings through the readers, started once as the application does.
class TWritersEnvironment : public ::testing::Environment {
public:
  void SetUp() override { kvReadersInitialize(); }
};

[[maybe_unused]] ::testing::Environment* const WritersEnvironment =
    ::testing::AddGlobalTestEnvironment(new TWritersEnvironment);

} // namespace

namespace kvtest {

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
  return std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

} // namespace kvtest

namespace kvtest {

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
    EXPECT_TRUE(Code.size() >= 3 && Code.find_first_not_of(' ') < Code.size())
        << "code line \"" << Code << "\"";
    G.push_back({std::stoi(Code), Value});
  }
  return G;
}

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

bool Has(const TGroups& ARecord, int ACode, const std::string& AValue) {
  for (const TGroup& G : ARecord)
    if (G.Code == ACode && G.Value == AValue) return true;
  return false;
}

} // namespace kvtest
