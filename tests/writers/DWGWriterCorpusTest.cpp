// The DWG writer over the real files of the corpus: every DXF, and every DWG our reader opens,
// is written as DWG R2000; our reader reopens each, and the peer DWG tools read each with the
// same entities in model and paper space.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "TestSupportInk.h"
#include "WritersTestSupport.h"
#include "foundation/kvColors.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/BrepEntity.h"
#include "model/entities/Insert.h"
#include "model/entities/MText.h"
#include "model/entities/Proxy.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/Streams.h"
#include "readers/cad/RenderFrameSupport.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"
#include "writers/kvDirectExport.h"

namespace {

namespace fs = std::filesystem;

} // namespace

// Entity by entity: the drawing our reader reopens against the one written.
namespace dwgback {

int KindOf(const TkvDXFEntity* E) {
  return E->GetEntType() & 0x7F;
}

bool Near(double A, double B) {
  if (std::fabs(A) > 1e300 && std::fabs(B) > 1e300) return true;
  return std::fabs(A - B) <= 1e-9 * std::max(1.0, std::fabs(A));
}

bool NearPoint(const TFPoint& A, const TFPoint& B) {
  return Near(A.X, B.X) && Near(A.Y, B.Y) && Near(A.Z, B.Z);
}

std::string Upper(std::string S) {
  for (char& C : S)
    C = char(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

std::string LayerOf(const TkvDXFEntity* E) {
  const TkvDXFLayer* L = E->GetLayer();
  return L ? Upper(L->GetName()) : "0";
}

// A colour as the file holds it: a palette index (RGB colours take the nearest one).
int32_t ColorIndexOf(const TkvDXFEntity* E) {
  const TkvColorCAD& C = E->GetColorCAD();
  return C.Active == acIndexColor ? int32_t(C.Color) : ColorCADToIndexEx(C, true);
}

// The point that places the entity. An aligned text is placed by its alignment point: the record
// takes the start point that alignment gives as its insertion point.
TFPoint PointOf(const TkvDXFEntity* E) {
  if (auto* T = dynamic_cast<const TkvDXFText*>(E);
      T && T->HasPoint1() && (T->GetHAlign() != 0 || T->GetVAlign() != 0))
    return T->GetPoint1();
  auto* V = dynamic_cast<const TkvDXFCustomVertex*>(E);
  return V ? V->GetPoint() : TFPoint{};
}

// The text as the record holds it: "^I" and "^J", in either case, are a tab and a line feed.
std::string TextOf(const TkvDXFEntity* E) {
  std::string S = TkvCADDirectExport::GetEntityText(E);
  for (size_t I = 0; I + 1 < S.size(); ++I)
    if (S[I] == '^' && (S[I + 1] == 'i' || S[I + 1] == 'j')) S[I + 1] = char(S[I + 1] - 32);
  return S;
}

// A multi-line text in columns: R2000 has no columns, so its box is the column layout's.
bool InColumns(const TkvDXFEntity* E) {
  auto* M = dynamic_cast<const TkvDXFMText*>(E);
  return M && KindOf(E) == ceMText && M->GetColumns() && M->GetColumns()->Type != 0;
}

std::string Text(const char* AFormat, double A, double B) {
  char S[128];
  std::snprintf(S, sizeof S, AFormat, A, B);
  return S;
}

// What the writer writes in another form on purpose; such an entity of the original stands for
// any entities read back (none included).
const char* ChangedByDesign(const TkvDXFEntity* E) {
  const int K = KindOf(E);
  if (K == ceRegion || K == ceBody || K == ce3DSolid || K == ceIges || K == ceStep || K == ceBrep ||
      K == ceFlatPoly || K == ceFlatPoly3D || K == ceProxy || K == ceFlatHatch || K == ceSurface ||
      K == ceSolidObject)
    return "complex entities are written as the members of their substitute groups";
  if (K == ceACADTable) return "tables are written as inserts of their block";
  // Not the writer's: the DWG reader has no reader of VIEWPORT entities yet.
  if (K == ceViewport) return "viewport entities (not read by our DWG reader yet)";
  if (auto* I = dynamic_cast<const TkvDXFInsert*>(E)) {
    TkvDXFBlock* B = I->GetBlock();
    if ((K == ceInsert || K == ceDimension) && !B) return "references without a block";
    if (B && TkvCADDirectExport::IsRedlineName(B->GetName()))
      return "references to REDLINE are invisible points";
  }
  return nullptr;
}

// Why the entity read back does not stand for the original, or "" when it does.
std::string Mismatch(const TkvDXFEntity* A, const TkvDXFEntity* B) {
  if (KindOf(A) != KindOf(B))
    return "kind " + std::to_string(KindOf(A)) + " read back as " + std::to_string(KindOf(B));
  if (LayerOf(A) != LayerOf(B)) return "layer " + LayerOf(A) + " / " + LayerOf(B);
  if (ColorIndexOf(A) != ColorIndexOf(B))
    return "colour " + std::to_string(ColorIndexOf(A)) + " / " + std::to_string(ColorIndexOf(B));
  if (TextOf(A) != TextOf(B)) return "text " + TextOf(A) + " / " + TextOf(B);
  // A 2D polyline's point holds its elevation, which files of R12 leave in the vertices: the
  // box says where it is.
  if (KindOf(A) != cePolyline && !NearPoint(PointOf(A), PointOf(B)))
    return Text("point x %.17g / %.17g", PointOf(A).X, PointOf(B).X) +
           Text(", y %.17g / %.17g", PointOf(A).Y, PointOf(B).Y);
  if (InColumns(A)) return {};
  const TFRect R = A->GetBox(), T = B->GetBox();
  if (!NearPoint(R.TopLeft(), T.TopLeft()) || !NearPoint(R.BottomRight(), T.BottomRight())) {
    std::string S = "box";
    for (int I = 0; I < 6; ++I)
      S += Text(" %.17g/%.17g", R[I], T[I]);
    return S;
  }
  return {};
}

struct TReadBack {
  std::vector<std::string> Diffs;
  std::set<std::string> Used; // the reasons met of ChangedByDesign
  int32_t Compared = 0;
  std::set<const TkvDXFEntity*> Blocks; // anonymous blocks compared through their references
};

// The entities of two blocks (or layouts), matched by handle (the writer keeps them), else by
// what they are; their children (vertices, attributes) in order.
void CompareEntities(const std::string& AWhere, const TkvDXFEntity* A, const TkvDXFEntity* B,
                     TReadBack& R) {
  const int32_t N = A ? A->GetCount() : 0, M = B ? B->GetCount() : 0;
  std::map<uint64_t, int32_t> ByHandle;
  for (int32_t J = 0; J < M; ++J)
    ByHandle.emplace(B->GetEntity(J)->GetHandle(), J);
  std::vector<bool> Taken(size_t(M), false);
  bool Changed = false;
  for (int32_t I = 0; I < N; ++I) {
    const TkvDXFEntity* E = A->GetEntity(I);
    if (const char* Why = ChangedByDesign(E)) {
      R.Used.insert(Why);
      Changed = true;
      if (auto It = ByHandle.find(E->GetHandle()); It != ByHandle.end())
        Taken[size_t(It->second)] = true;
      continue;
    }
    int32_t Found = -1;
    std::string Why = "not read back";
    if (auto It = ByHandle.find(E->GetHandle());
        It != ByHandle.end() && !Taken[size_t(It->second)]) {
      Why = Mismatch(E, B->GetEntity(It->second));
      if (Why.empty()) Found = It->second;
    }
    for (int32_t J = 0; J < M && Found < 0; ++J)
      if (!Taken[size_t(J)] && Mismatch(E, B->GetEntity(J)).empty()) Found = J;
    char H[24];
    std::snprintf(H, sizeof H, "%llX", static_cast<unsigned long long>(E->GetHandle()));
    if (Found < 0) {
      R.Diffs.push_back(AWhere + " entity " + H + " (kind " + std::to_string(KindOf(E)) +
                        "): " + Why);
      continue;
    }
    Taken[size_t(Found)] = true;
    ++R.Compared;
    const TkvDXFEntity* F = B->GetEntity(Found);
    // The reader names anonymous blocks anew: they are compared where they are referenced.
    TkvDXFEntity *BA = E->GetInsertBlock(), *BB = F->GetInsertBlock();
    if (BA && BB && BA->GetName().starts_with("*") && R.Blocks.insert(BA).second)
      CompareEntities(AWhere + " > block " + BA->GetName(), BA, BB, R);
    if (KindOf(E) == ceInsert || KindOf(E) == cePolyline || KindOf(E) == ceDimension) continue;
    if (E->GetCount() != F->GetCount())
      R.Diffs.push_back(AWhere + " entity " + H + ": " + std::to_string(E->GetCount()) +
                        " children, " + std::to_string(F->GetCount()) + " read back");
  }
  for (int32_t J = 0; J < M; ++J)
    if (!Taken[size_t(J)] && !Changed)
      R.Diffs.push_back(AWhere + " extra entity, kind " + std::to_string(KindOf(B->GetEntity(J))));
}

TReadBack Compare(TkvCADImage& AOriginal, TkvCADImage& ABack) {
  TReadBack R;
  std::map<std::string, TkvDXFLayout*> Layouts;
  for (int32_t I = 0; I < ABack.GetLayoutsCount(); ++I)
    Layouts.emplace(Upper(ABack.GetLayout(I)->GetName()), ABack.GetLayout(I));
  for (int32_t I = 0; I < AOriginal.GetLayoutsCount(); ++I) {
    TkvDXFLayout* L = AOriginal.GetLayout(I);
    const auto It = Layouts.find(Upper(L->GetName()));
    if (It == Layouts.end()) {
      R.Diffs.push_back("layout " + L->GetName() + " not read back");
      continue;
    }
    CompareEntities("layout " + L->GetName(), L->GetPaperSpaceBlock(),
                    It->second->GetPaperSpaceBlock(), R);
  }
  TkvDXFConverter* Back = ABack.GetConverter();
  if (TkvDXFGroup* Blocks = AOriginal.GetConverter()->GetSection(csBlocks))
    for (TkvDXFEntity* E : *Blocks) {
      auto* B = dynamic_cast<TkvDXFBlock*>(E);
      if (!B || B->GetLayout() || TkvCADDirectExport::IsRedlineName(B->GetName())) continue;
      // Spaces are compared through their layouts, anonymous blocks through their references.
      if (B->GetName().starts_with("*") || B->GetName().starts_with("$")) continue;
      TkvDXFBlock* C = Back->BlockByName(B->GetName());
      if (!C) {
        R.Diffs.push_back("block " + B->GetName() + " not read back");
        continue;
      }
      CompareEntities("block " + B->GetName(), B, C, R);
    }
  return R;
}

} // namespace dwgback

TEST(DWGWriterCorpus, EveryDrawingIsWrittenAndReadBack) {
  const fs::path Out = fs::path(KV_TEST_OUTPUT_DIR) / "dwg_writer";
  fs::remove_all(Out);
  fs::create_directories(Out);
  std::vector<fs::path> Files = kvtest::CorpusFiles("dxf", {".dxf"});
  for (const fs::path& F : kvtest::CorpusFiles("dwg", {".dwg", ".dxf"}))
    Files.push_back(F);
  std::map<std::string, std::map<std::string, int>> Expected;
  int Written = 0;
  std::set<std::string> ReadBackUsed;
  int Framed = 0;
  for (const fs::path& File : Files) {
    SCOPED_TRACE(File.filename().string());
    std::unique_ptr<TkvCADImage> P;
    if (File.extension() == ".dwg") {
      auto D = NewCADImage<TkvDWGImage>();
      try {
        D->LoadFromFile(File.string());
      } catch (const std::exception&) {
        continue; // a version our reader does not open
      }
      P = std::move(D);
    } else
      P = kvtest::OpenDrawing(File);
    const std::string Name = File.stem().string() + (File.extension() == ".dwg" ? "_dwg" : "_dxf") +
                             (File.parent_path().filename() == "dwg" ? "_twin" : "");
    const fs::path Target = Out / (Name + ".dwg");
    TMemoryStream S;
    {
      TWallClockScope Clock([] { return 46082.5; });
      auto W = NewExport<TkvCADtoDWG>(P.get());
      try {
        W->SaveToStream(S);
      } catch (const std::exception& E) {
        ADD_FAILURE() << "not written: " << E.what();
        continue;
      }
    }
    {
      TFileStream F(Target.string(), TFileMode::fmCreate);
      F.Write(S.GetMemory(), S.GetSize());
    }
    ++Written;
    Expected[Target.string()] = kvtest::ModelCensus(*P, true, true);
    auto R = NewCADImage<TkvDWGImage>();
    S.SetPosition(0);
    EXPECT_NO_THROW(R->LoadFromStream(S));
    const dwgback::TReadBack Back = dwgback::Compare(*P, *R);
    ReadBackUsed.insert(Back.Used.begin(), Back.Used.end());
    std::string Diffs;
    for (size_t I = 0; I < Back.Diffs.size() && I < 20; ++I)
      Diffs += Back.Diffs[I] + "\n";
    EXPECT_EQ(Diffs, "") << Back.Diffs.size() << " differences, " << Back.Compared
                         << " entities alike";
    // Drawn in the frame of the corpus reference, the reopened drawing looks like the original.
    kvtest::TFrame Frame;
    const fs::path Json = kvtest::CorpusRoot() / "ref" / "dxf" / (File.stem().string() + ".json");
    if (File.extension() != ".dxf" || !kvtest::ReadQuarterFrame(Json, Frame)) continue;
    const std::unique_ptr<TDC> Original = kvtest::DrawModelInFrame(*P, Frame);
    const std::unique_ptr<TDC> Drawn = kvtest::DrawModelInFrame(*R, Frame);
    const kvtest::TInkScore Score = kvtest::InkIoU(*Drawn, *Original, 1);
    ++Framed;
    if (Score.IoU < 0.9) {
      Original->SaveToPngFile((Out / (Name + "_original.png")).string());
      Drawn->SaveToPngFile((Out / (Name + "_reopened.png")).string());
    }
    EXPECT_GE(Score.IoU, 0.9) << "precision " << Score.Precision << " recall " << Score.Recall;
  }
  EXPECT_GT(Written, 40);
  EXPECT_GT(Framed, 20);
  for (const std::string& Why : ReadBackUsed)
    std::printf("written in another form by design: %s\n", Why.c_str());
  // The peer tools, over every written file at once.
  std::string Command = "/usr/bin/python3 " KV_TEST_DATA_DIR "/../writers/dwg_peer_check.py " +
                        kvtest::CorpusRoot().parent_path().string() + "/tools/peers";
  for (const auto& [Path, Counts] : Expected)
    Command += " '" + Path + "'";
  std::istringstream Lines(kvtest::RunCommand(Command + " 2>&1").Text);
  std::string Line;
  int Checked = 0;
  while (std::getline(Lines, Line)) {
    const size_t At = Line.find("\"file\": \"");
    if (At == std::string::npos) continue;
    const std::string Path = Line.substr(At + 9, Line.find('"', At + 9) - At - 9);
    SCOPED_TRACE(Path);
    ++Checked;
    EXPECT_NE(Line.find("\"errors\": []"), std::string::npos) << Line.substr(0, 600);
    EXPECT_NE(Line.find("\"dangling\": []"), std::string::npos) << Line.substr(0, 600);
    EXPECT_NE(Line.find("\"misdirected\": []"), std::string::npos) << Line.substr(0, 600);
    EXPECT_NE(Line.find("\"rc\": 0"), std::string::npos);
    // The peer's converter writes the same entities, and python3-ezdxf's auditor finds nothing.
    EXPECT_NE(Line.find("\"dxf_same\": true"), std::string::npos) << Line.substr(0, 600);
    // Every dimension names a block (the peer's converter drops those that do not).
    EXPECT_NE(Line.find("\"dims_without_block\": 0"), std::string::npos) << Line.substr(0, 600);
    const bool Audited = Line.find("\"dxf_errors\": []") != std::string::npos ||
                         Line.find("\"dxf_errors\": [\"recovered\"]") != std::string::npos;
    EXPECT_TRUE(Audited) << Line.substr(0, 600);
    for (const auto& [Kind, Count] : Expected[Path]) {
      const std::string Key = "\"" + Kind + "\": " + std::to_string(Count);
      EXPECT_NE(Line.find(Key), std::string::npos) << Key << " in " << Line.substr(0, 600);
    }
  }
  EXPECT_EQ(Checked, Written);
}
