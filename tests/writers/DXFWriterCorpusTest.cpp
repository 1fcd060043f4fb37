// Every corpus DXF (and every DXF twin of a DWG file, and a small generated drawing of the load
// benchmarks) written by the DXF writer as R12, R2000, R2004 and R2007, then reopened: by the peer
// (python3-ezdxf: its reader and auditor) and by our reader, which must find the same entities in
// every layout and block, and draw the model space as the original does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "../../bench/DXFGenerator.h"
#include "TestSupport.h"
#include "TestSupportInk.h"
#include "WritersTestSupport.h"
#include "foundation/kvCodePageIndexes.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Fill.h"
#include "model/entities/Insert.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/kvHeaderFields.h"
#include "platform/DC.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "readers/cad/RenderFrameSupport.h"
#include "writers/CADtoDXF.h"

namespace {

struct TVersion {
  TkvDWGVersion Version;
  const char* Tag;
};
constexpr TVersion Versions[] = {
    {acR12, "r12"}, {acR2000, "r2000"}, {acR2004, "r2004"}, {acR2007, "r2007"}};

int KindOf(const TkvDXFEntity* E) {
  return E->GetEntType() & 0x7F;
}

bool HasNoBlock(const TkvDXFEntity* E) {
  auto* I = dynamic_cast<const TkvDXFInsert*>(E);
  return I && (KindOf(E) == ceInsert || KindOf(E) == ceDimension) && !I->GetBlock();
}

bool IsR13Kind(int K) {
  switch (K) {
  case ceMText:
  case ceTolerance:
  case ceLeader:
  case ceImageEnt:
  case ceWipeOut:
  case ceOle2Frame:
  case ceGradient:
  case cePolyPolygon:
  case ceGradientPolygon:
  case ceCurvePolygon:
  case ceHatch:
  case ceMPolygon:
  case ceFlatHatch:
  case ceMLine:
    return true;
  default:
    return false;
  }
}

// What the writer turns into other records, or leaves out, by design: such an entity of the
// original stands for any number of entities read back (none included).
struct TByDesign {
  const char* What;
  bool (*Applies)(const TkvDXFEntity* E, TkvDWGVersion V);
};
const TByDesign ByDesign[] = {
    {"complex entities are written as the members of their substitute groups",
     [](const TkvDXFEntity* E, TkvDWGVersion) {
       const int K = KindOf(E);
       return K == ceRegion || K == ceBody || K == ce3DSolid || K == ceIges || K == ceStep ||
              K == ceBrep || K == ceFlatPoly || K == ceFlatPoly3D;
     }},
    {"proxies are written as their child entities",
     [](const TkvDXFEntity* E, TkvDWGVersion) { return KindOf(E) == ceProxy; }},
    {"fills are written as images",
     [](const TkvDXFEntity* E, TkvDWGVersion) {
       return dynamic_cast<const TkvCADFill*>(E) != nullptr;
     }},
    {"helixes are written as splines",
     [](const TkvDXFEntity* E, TkvDWGVersion) { return KindOf(E) == ceHelix; }},
    {"polygons are written as hatches, which read back as curve polygons",
     [](const TkvDXFEntity* E, TkvDWGVersion) {
       return KindOf(E) == cePolyPolygon || KindOf(E) == ceGradientPolygon;
     }},
    {"references without a block write nothing",
     [](const TkvDXFEntity* E, TkvDWGVersion) { return HasNoBlock(E); }},
    {"R12 has no record for the kinds of R13 and later",
     [](const TkvDXFEntity* E, TkvDWGVersion V) { return V < acR13 && IsR13Kind(KindOf(E)); }},
    {"R12 has ellipses, splines and light-weight polylines as polylines, tables as inserts",
     [](const TkvDXFEntity* E, TkvDWGVersion V) {
       const int K = KindOf(E);
       return V < acR13 &&
              (K == ceEllipse || K == ceSpline || K == ceLWPolyline || K == ceACADTable);
     }},
    {"before R14 text styles keep no TrueType face name: texts take the style's font file",
     [](const TkvDXFEntity* E, TkvDWGVersion V) {
       auto* T = dynamic_cast<const TkvDXFText*>(E);
       const TkvDXFStyle* S = T ? T->GetStyle() : nullptr;
       return V < acR14 && S && !S->GetFontName().empty();
     }},
    {"R12 files have no dimension styles: dimensions take the default one",
     [](const TkvDXFEntity* E, TkvDWGVersion V) { return V < acR13 && KindOf(E) == ceDimension; }},
};

const TByDesign* ByDesignOf(const TkvDXFEntity* E, TkvDWGVersion V);

// A reference to a block that holds (at any depth) something changed by design.
bool RefersToChanged(const TkvDXFEntity* E, TkvDWGVersion V, int ADepth = 0) {
  auto* I = dynamic_cast<const TkvDXFInsert*>(E);
  const TkvDXFBlock* B = I ? I->GetBlock() : nullptr;
  if (!B || ADepth > 16) return false;
  for (int32_t K = 0; K < B->GetCount(); ++K) {
    const TkvDXFEntity* C = B->GetEntity(K);
    if (ByDesignOf(C, V) || RefersToChanged(C, V, ADepth + 1)) return true;
  }
  return false;
}

const TByDesign ReferencesToChanged{
    "references to blocks that hold something changed by design change with it",
    [](const TkvDXFEntity* E, TkvDWGVersion V) { return RefersToChanged(E, V); }};

const TByDesign* ByDesignOf(const TkvDXFEntity* E, TkvDWGVersion V) {
  for (const TByDesign& B : ByDesign)
    if (B.Applies(E, V)) return &B;
  if (ReferencesToChanged.Applies(E, V)) return &ReferencesToChanged;
  return nullptr;
}

// Multi-line texts keep point, height and text, but not their column layout (which makes the box).
bool KeepsOnlyItsPoint(const TkvDXFEntity* E) {
  auto* M = dynamic_cast<const TkvDXFMText*>(E);
  return M && KindOf(E) == ceMText && M->GetColumns() && M->GetColumns()->Type != 0;
}

bool Near(double A, double B) {
  if (std::fabs(A) > 1e300 && std::fabs(B) > 1e300) return true;
  return std::fabs(A - B) <= 1e-9 * std::max(1.0, std::fabs(A));
}

bool NearBox(const TFRect& A, const TFRect& B) {
  return Near(A.Left, B.Left) && Near(A.Right, B.Right) && Near(A.Top, B.Top) &&
         Near(A.Bottom, B.Bottom) && Near(A.Z1, B.Z1) && Near(A.Z2, B.Z2);
}

std::string LayerOf(const TkvDXFEntity* E) {
  const TkvDXFLayer* L = E->GetLayer();
  return L ? L->GetName() : "0";
}

TFPoint PointOf(const TkvDXFEntity* E) {
  auto* V = dynamic_cast<const TkvDXFCustomVertex*>(E);
  return V ? V->GetPoint() : TFPoint{};
}

// Why the entity read back does not stand for the original, or "" when it does.
std::string Mismatch(const TkvDXFEntity* A, const TkvDXFEntity* B, const TkvCADtoDXF& W) {
  if (KindOf(A) != KindOf(B))
    return "kind " + std::to_string(KindOf(A)) + " read back as " + std::to_string(KindOf(B));
  if (W.CorrectName(LayerOf(A)) != LayerOf(B)) return "layer " + LayerOf(A) + " / " + LayerOf(B);
  if (TkvCADDirectExport::GetEntityText(A) != TkvCADDirectExport::GetEntityText(B))
    return "text " + TkvCADDirectExport::GetEntityText(A) + " / " +
           TkvCADDirectExport::GetEntityText(B);
  const TFPoint P = PointOf(A), Q = PointOf(B);
  if (!Near(P.X, Q.X) || !Near(P.Y, Q.Y) || !Near(P.Z, Q.Z)) return "point";
  if (!KeepsOnlyItsPoint(A) && !NearBox(A->GetBox(), B->GetBox())) {
    char S[256];
    const TFRect R = A->GetBox(), T = B->GetBox();
    std::snprintf(S, sizeof S, "box %.17g %.17g %.17g %.17g / %.17g %.17g %.17g %.17g", R.Left,
                  R.Bottom, R.Right, R.Top, T.Left, T.Bottom, T.Right, T.Top);
    return S;
  }
  return {};
}

// The children of the original against those read back. Every entity written as it is must be
// read back (in any order: a reader sorts a model space without a sort table by depth); what
// else is read back must come from entities changed by design, or be the overall viewport the
// writer adds to a paper layout.
void CompareChildren(const TkvDXFEntity* A, const TkvDXFEntity* B, TkvDWGVersion V,
                     const TkvCADtoDXF& W, bool APaper, std::set<std::string>& AUsed) {
  const int32_t N = A ? A->GetCount() : 0, M = B ? B->GetCount() : 0;
  std::vector<bool> Taken(size_t(M), false);
  bool Changed = false;
  for (int32_t I = 0; I < N; ++I) {
    const TkvDXFEntity* E = A->GetEntity(I);
    if (const TByDesign* D = ByDesignOf(E, V)) {
      AUsed.insert(D->What);
      Changed = true;
      continue;
    }
    // The entity at the same place first: orders mostly agree.
    int32_t Found = -1;
    std::string Why = "not read back";
    for (int32_t K = 0; K < M && Found < 0; ++K) {
      const int32_t J = (I + K) % M;
      if (Taken[size_t(J)]) continue;
      const std::string Mis = Mismatch(E, B->GetEntity(J), W);
      if (Mis.empty())
        Found = J;
      else if (K == 0)
        Why = Mis;
    }
    ASSERT_GE(Found, 0) << "entity " << I << " (kind " << KindOf(E) << "): " << Why;
    Taken[size_t(Found)] = true;
  }
  for (int32_t J = 0; J < M; ++J) {
    if (Taken[size_t(J)] || Changed) continue;
    const bool Viewport = APaper && KindOf(B->GetEntity(J)) == ceViewport;
    EXPECT_TRUE(Viewport) << "extra entity read back, kind " << KindOf(B->GetEntity(J));
    if (Viewport) AUsed.insert("a paper layout without its overall viewport gets one");
  }
}

// The header variables read back are those of the original, as the writer puts them down.
void CompareHeader(const TkvDXFConverter& A, const TkvDXFConverter& B, const TkvCADtoDXF& W) {
  const TkvHeadVarStruct &HA = A.GetHeadVarStruct(), &HB = B.GetHeadVarStruct();
  for (const TkvHeadVarField& F : HeadVarFields().Rows()) {
    const std::string_view N = F.Name;
    // The document's own, the picture's, and what the writer does not write.
    if (!F.Get || N == "$ACADVER" || N == "$TILEMODE" || N == "$EXTMIN" || N == "$EXTMAX" ||
        N.rfind("$DIMBLK", 0) == 0 || N == "$DIMLDRBLK")
      continue;
    if (N == "$CECOLOR" && (HA.CEColor.Active != acIndexColor || HA.CEColor.Color == 256)) continue;
    const TkvFieldValue VA = F.Get(HA), VB = F.Get(HB);
    SCOPED_TRACE(std::string(N));
    if (auto* D = std::get_if<double>(&VA)) {
      EXPECT_TRUE(Near(*D, std::get<double>(VB))) << *D << " / " << std::get<double>(VB);
    } else if (auto* P = std::get_if<TFPoint>(&VA)) {
      const TFPoint Q = std::get<TFPoint>(VB);
      EXPECT_TRUE(Near(P->X, Q.X) && Near(P->Y, Q.Y) && Near(P->Z, Q.Z));
    } else if (auto* S = std::get_if<std::string>(&VA)) {
      const bool Style = N == "$DIMTXSTY" || N == "$TEXTSTYLE";
      std::string Expected = Style ? W.CorrectName(*S) : *S;
      // From R2007 the file holds UTF-8, but our reader decodes the HEADER section's own texts
      // by the code page in force before it (the system's).
      if (W.GetVersion() >= acR2007) Expected = CodePageToUtf8(Expected, GetACP());
      EXPECT_EQ(Expected, std::get<std::string>(VB));
    } else if (N == "$DWGCODEPAGE") {
      // A page that other readers do not name is saved as 1252 (dos850 in duplicate_handles).
      EXPECT_EQ(FileCodePage(std::get<int32_t>(VA)), std::get<int32_t>(VB));
    } else {
      // Integers, colours and lineweights as the file holds them.
      EXPECT_TRUE(FieldToDXF(F.Kind, VA) == FieldToDXF(F.Kind, VB));
    }
  }
}

// Corpus files whose original the peer's normal reader refuses already (ref/README.md).
const std::set<std::string> PeerRecovers = {"AC1003_LINE_Example", "ASCII_R12", "empty_handles"};

} // namespace

TEST(DXFWriterCorpus, EveryFileReopensWhole) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / "dxf_write";
  std::filesystem::create_directories(Out);
  std::vector<std::filesystem::path> Files = kvtest::CorpusDXFFiles();
  const std::filesystem::path Generated = kvbench::EnsureGeneratedDXF(Out, 1000);
  ASSERT_FALSE(Generated.empty());
  Files.push_back(Generated);
  std::set<std::string> Used;
  std::map<std::string, std::map<std::string, int32_t>> OurCounts; // written file -> layouts
  std::vector<std::string> Written;
  for (const auto& File : Files) {
    const std::string Name = File.stem().string();
    SCOPED_TRACE(Name);
    auto P = kvtest::OpenDrawing(File);
    TkvDXFConverter* Doc = P->GetConverter();
    std::vector<std::unique_ptr<TkvCADImage>> Back;
    for (const TVersion& V : Versions) {
      SCOPED_TRACE(V.Tag);
      auto W = NewExport<TkvCADtoDXF>(P.get());
      W->SetVersion(V.Version);
      TMemoryStream S;
      ASSERT_NO_THROW(W->SaveToStream(S));
      const std::string Text(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
      const std::string OutName = Name + "_" + V.Tag + ".dxf";
      std::ofstream(Out / OutName, std::ios::binary) << Text;
      Written.push_back((Out / OutName).string());
      std::unique_ptr<TkvCADImage> Q;
      ASSERT_NO_THROW(Q = kvtest::ReadDrawing(Text));
      ASSERT_EQ(Q->GetLayoutsCount(), P->GetLayoutsCount());
      CompareHeader(*Doc, *Q->GetConverter(), *W);
      for (int32_t I = 0; I < P->GetLayoutsCount(); ++I) {
        SCOPED_TRACE("layout " + std::to_string(I));
        TkvDXFLayout* L = Q->GetLayout(I);
        CompareChildren(P->GetLayout(I)->GetPaperSpaceBlock(), L->GetPaperSpaceBlock(), V.Version,
                        *W, I > 0, Used);
        OurCounts[OutName][L->GetName()] = L->GetPaperSpaceBlock()->GetCount();
      }
      // Blocks by the names the writer gives them.
      std::map<const TkvDXFBlock*, std::string> BlockNames;
      W->EnumBlocks(
          0, [&](TkvDXFBlock* B, const std::string& N, int32_t, int32_t) { BlockNames[B] = N; });
      if (TkvDXFGroup* Blocks = Doc->GetSection(csBlocks))
        for (TkvDXFEntity* E : *Blocks) {
          auto* B = dynamic_cast<TkvDXFBlock*>(E);
          if (!B || B->GetLayout() || W->IsRedlineName(B->GetName())) continue;
          SCOPED_TRACE("block " + B->GetName());
          const auto Named = BlockNames.find(B);
          TkvDXFBlock* C = Q->GetConverter()->BlockByName(
              Named != BlockNames.end() ? Named->second : W->ConvertBlockName(B->GetName()));
          ASSERT_NE(C, nullptr);
          CompareChildren(B, C, V.Version, *W, false, Used);
        }
      Back.push_back(std::move(Q));
    }
    kvtest::TFrame F;
    if (File == Generated) {
      // No reference picture: the frame of its extents.
      const TFRect E = P->Extents();
      F = {E.Left, E.Bottom, E.Right,
           E.Top,  400,      int32_t(400 * (E.Top - E.Bottom) / (E.Right - E.Left))};
    } else if (!kvtest::ReadQuarterFrame(kvtest::CorpusRoot() / "ref" / "dxf" / (Name + ".json"),
                                         F)) {
      continue;
    }
    const std::unique_ptr<TDC> Original = kvtest::DrawModelInFrame(*P, F);
    for (size_t K = 0; K < Back.size(); ++K) {
      bool Lossy = false;
      if (TkvDXFGroup* Blocks = Doc->GetSection(csBlocks))
        for (TkvDXFEntity* B : *Blocks)
          for (int32_t I = 0; I < B->GetCount() && !Lossy; ++I)
            if (const TByDesign* D = ByDesignOf(B->GetEntity(I), Versions[K].Version))
              Lossy = D->What[0] == 'R';
      if (Lossy) continue;
      const std::unique_ptr<TDC> Drawn = kvtest::DrawModelInFrame(*Back[K], F);
      const kvtest::TInkScore Score = kvtest::InkIoU(*Drawn, *Original, 1);
      if (Score.IoU < 0.9) {
        Original->SaveToPngFile((Out / (Name + ".png")).string());
        Drawn->SaveToPngFile((Out / (Name + "_" + Versions[K].Tag + ".png")).string());
      }
      EXPECT_GE(Score.IoU, 0.9) << Versions[K].Tag << " precision " << Score.Precision << " recall "
                                << Score.Recall;
    }
  }
  // Every row of the table is met by some corpus file.
  for (const TByDesign& B : ByDesign)
    if (Used.count(B.What) == 0) std::printf("no corpus entity is %s\n", B.What);

  // The peer, once for all files.
  const std::vector<std::string> Report = kvtest::DXFPeerCheck(Written);
  size_t Checked = 0;
  for (const std::string& Line : Report) {
    std::smatch M;
    ASSERT_TRUE(std::regex_search(Line, M, std::regex("\"file\": \"[^\"]*/([^/\"]+)\"")));
    const std::string File = M[1];
    SCOPED_TRACE(File);
    ++Checked;
    ASSERT_TRUE(std::regex_search(Line, M, std::regex("\"mode\": \"(\\w+)\"")));
    const std::string Stem = File.substr(0, File.rfind('_'));
    if (M[1] != "readfile") {
      EXPECT_TRUE(M[1] == "recover" && PeerRecovers.count(Stem)) << Line;
    }
    EXPECT_NE(Line.find("\"errors\": []"), std::string::npos) << Line;
    // The peer finds in every layout what our reader finds.
    const std::string Layouts = Line.substr(Line.find("\"layouts\""));
    for (const auto& [Layout, Count] : OurCounts[File]) {
      const std::regex R("\"" + Layout + "\": ([0-9]+)", std::regex::icase);
      if (std::regex_search(Layouts, M, R)) {
        EXPECT_EQ(std::stoi(M[1]), Count) << "layout " << Layout;
      }
    }
  }
  EXPECT_EQ(Checked, Written.size());
}
