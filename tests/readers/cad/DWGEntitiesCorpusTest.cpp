// The readers of inserts, polylines, multilines, dimensions, leaders, hatches and images on the
// corpus: what the drawing's model space holds of these kinds, entity by entity (by handle),
// against the DXF twin that the same program wrote beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "DWGTestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Dimension.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/Leader.h"
#include "model/entities/MLine.h"
#include "model/entities/MText.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "readers/cad/dwg/DWGPolylines.h"
#include "readers/cad/dxf/DXFImage.h"

using namespace kvtest;

namespace {

std::string Num(double A) {
  char B[32];
  std::snprintf(B, sizeof B, "%.4f", std::abs(A) < 5e-5 ? 0.0 : A);
  return B;
}

std::string Pt(const TFPoint& P) {
  return "(" + Num(P.X) + "," + Num(P.Y) + "," + Num(P.Z) + ")";
}

// Block names are compared while the drawing's block records are read.
bool GWithBlocks = true;

std::string BlockName(const TkvDXFInsert& I) {
  if (!GWithBlocks) return "";
  const TkvDXFEntity* R = I.GetBlockRecord();
  // The twin numbers anonymous blocks anew: their kind letter is compared.
  const std::string N = R ? R->GetName() : "?";
  return N.starts_with("*") ? N.substr(0, 2) : N;
}

// What is compared of one entity of these kinds ("" for other kinds).
std::string Signature(TkvDXFEntity* E) {
  // Multiline texts and tables are inserts too, read by other readers.
  if (EntityCast<TkvDXFMText>(E) || EntityCast<TkvDXFAcadTable>(E)) return "";
  if (auto* D = EntityCast<TkvDXFDimension>(E))
    return "DIMENSION " + std::to_string(D->GetFlags() & 7) + " " + Pt(D->GetDefPoint()) +
           Pt(D->GetLinDefPoint1()) + Pt(D->GetLinDefPoint2()) + Pt(D->GetRadDefPoint()) + " " +
           BlockName(*D);
  if (auto* M = EntityCast<TkvCADMLine>(E)) {
    std::string S = "MLINE " + std::to_string(M->ItemsCount());
    for (int32_t I = 0; I < M->ItemsCount(); ++I)
      S += Pt(M->GetItem(I)->GetPoint());
    return S;
  }
  if (auto* I = EntityCast<TkvDXFInsert>(E))
    return "INSERT " + BlockName(*I) + " " + Pt(I->GetPoint()) + Pt(I->GetScale()) + " " +
           Num(I->GetAngle());
  if (auto* P = EntityCast<TkvDXFPolyline>(E)) {
    std::string S = std::string(EntityClassName(E)) + " " + std::to_string(P->GetClosed()) + " " +
                    std::to_string(P->VertexCount());
    for (int32_t I = 0; I < P->VertexCount(); ++I) {
      const TkvDXFVertex* V = P->GetVertex(I);
      S += Pt(V->GetPoint()) + Num(V->GetBulge()) + "/" + Num(V->GetStartWidth()) + "/" +
           Num(V->GetEndWidth());
    }
    return S;
  }
  if (auto* L = EntityCast<TkvDXFLeader>(E)) {
    std::string S = "LEADER";
    for (int32_t I = 0; I < L->Controls().GetCount(); ++I)
      S += Pt(L->Controls().GetItem(I));
    return S;
  }
  if (auto* H = EntityCast<TkvCADCurvePolygon>(E)) {
    std::string S = "HATCH " + std::to_string(H->GetBoundaryDataCount());
    for (int32_t I = 0; I < H->GetBoundaryDataCount(); ++I) {
      const Tkv2DBoundaryList* B = H->GetBoundaryData(I);
      S += " " + std::to_string(B->GetCount());
      for (int32_t J = 0; J < B->GetCount(); ++J)
        S += ":" + B->GetItem(J)->ClassInfo().GetClassName();
    }
    return S;
  }
  if (auto* W = EntityCast<TkvCADWipeout>(E)) {
    // The twin repeats the first clip vertex at the end; the drawing does not.
    int32_t N = W->GetClipPointsCount();
    if (N > 2 && W->GetClipPoint(0).X == W->GetClipPoint(N - 1).X &&
        W->GetClipPoint(0).Y == W->GetClipPoint(N - 1).Y)
      --N;
    std::string S = "IMAGE " + Pt(W->GetPoint()) + Pt(W->GetSize()) + " " + std::to_string(N);
    for (int32_t I = 0; I < N; ++I)
      S += Pt({W->GetClipPoint(I).X, W->GetClipPoint(I).Y, 0});
    return S;
  }
  return "";
}

std::map<uint64_t, std::string> ModelSignatures(TkvDXFConverter* AConv) {
  std::map<uint64_t, std::string> M;
  TkvDXFLayout* L = AConv->GetModelLayout();
  TkvDXFEntity* B = L ? L->GetPaperSpaceBlock() : nullptr;
  if (!B) return M;
  for (int32_t I = 0; I < B->GetCount(); ++I)
    if (TkvDXFEntity* E = B->GetEntity(I))
      if (std::string S = Signature(E); !S.empty()) M[E->GetHandle()] = S;
  return M;
}

// Entities of custom classes that the twin holds as inserts of their graphics (an arc-length
// dimension and a table of R13 and R14 drawings): other readers' kinds.
bool IsKnownDifference(const std::string& AFile, uint64_t AHandle) {
  static const std::set<std::pair<std::string, uint64_t>> Known = {{"example_r13.dwg", 0x399},
                                                                   {"example_r13.dwg", 0x4F2},
                                                                   {"example_r14.dwg", 0x399},
                                                                   {"example_r14.dwg", 0x4F2}};
  return Known.count({AFile, AHandle}) != 0;
}

// Entities whose owner is not read (a block record before its table's reader) go to the model,
// so that what they read can be looked at.
template <class T> class TOrphanProbe : public T {
public:
  using T::T;
  TkvDXFEntity* GetOwnerGroup() override {
    TkvDXFEntity* G = T::GetOwnerGroup();
    return G ? G : static_cast<TkvDXFEntity*>(this->Reader()->ModelBlock());
  }
};

class TOrphanReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  const TdwgTypeRow& TypeRow(int32_t AType) const override {
    static const TdwgTypeRow Polyline{&MakeDWGReader<TOrphanProbe<TdwgPolyline>>,
                                      &TkvDXFPolyline::StaticClass()};
    return AType == 15 ? Polyline : TdwgReader::TypeRow(AType);
  }
};

class TOrphanImage : public TkvDWGImage {
protected:
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream) override {
    return std::make_unique<TOrphanReader>(GetConverter(), AStream);
  }
};

bool IsObjectVersion(const std::vector<uint8_t>& ABytes) {
  const std::string V(ABytes.begin(), ABytes.begin() + std::min<size_t>(6, ABytes.size()));
  return V >= "AC1012" && V <= "AC1027";
}

} // namespace

TEST(DWGEntitiesCorpus, ModelEntitiesAgreeWithTheTwin) {
  for (const auto& File : CorpusFiles("dwg", {".dwg"})) {
    const std::vector<uint8_t> Bytes = FileBytes(File);
    if (!IsObjectVersion(Bytes)) continue;
    std::filesystem::path Twin = File;
    Twin.replace_extension(".dxf");
    if (!std::filesystem::exists(Twin)) continue;
    SCOPED_TRACE(File.filename().string());
    std::string Error;
    auto D = LoadDWG(Bytes, &Error);
    EXPECT_EQ(Error, "");
    auto X = NewCADImage<TkvCADdxfImage>();
    X->LoadFromFile(Twin.string());
    // Until block records have their reader, inserts find none.
    GWithBlocks = DWGTypeRow(49).Reader != nullptr;
    const auto Ours = ModelSignatures(D->GetConverter());
    const auto Theirs = ModelSignatures(X->GetConverter());
    GWithBlocks = true;
    for (const auto& [H, S] : Theirs) {
      if (IsKnownDifference(File.filename().string(), H)) continue;
      const auto It = Ours.find(H);
      EXPECT_EQ(It == Ours.end() ? std::string("(missing)") : It->second, S) << std::hex << H;
    }
  }
}

// Drawings without a twin that hold (at least) one entity of these kinds in their model space.
TEST(DWGEntitiesCorpus, SingleEntityDrawingsHoldTheirEntity) {
  struct TRow {
    const char* File;
    std::string_view Kind; // the start of its signature
  };
  const TRow Rows[] = {{"2000_Leader.dwg", "LEADER"},
                       {"2000_Multiline.dwg", "MLINE"},
                       {"2000_PolyLine2D.dwg", "TkvDXFPolyline"},
                       {"2004_Polyline.dwg", "TkvDXFLWPolyline"},
                       {"2004_HatchG.dwg", "HATCH"}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.File);
    std::string Error;
    auto D = LoadDWG<TOrphanImage>(DWGCorpusBytes(Row.File), &Error);
    EXPECT_EQ(Error, "");
    int32_t N = 0;
    auto Found = ModelSignatures(D->GetConverter());
    if (TkvDXFGroup* Blocks = D->GetConverter()->GetSection(csBlocks))
      for (TkvDXFEntity* B : *Blocks)
        for (int32_t I = 0; I < B->GetCount(); ++I)
          if (std::string S = Signature(B->GetEntity(I)); !S.empty())
            Found[B->GetEntity(I)->GetHandle()] = S;
    for (const auto& [H, S] : Found) {
      if (S.starts_with(Row.Kind)) ++N;
    }
    EXPECT_GE(N, 1);
  }
}
