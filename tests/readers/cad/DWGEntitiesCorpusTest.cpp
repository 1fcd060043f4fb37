// Drawings without a twin that hold (at least) one entity of the compound kinds (inserts,
// polylines, multilines, leaders, hatches); the twin drawings are compared entity by entity in
// DWGTwinTest.cpp.
#include <gtest/gtest.h>

#include <string>

#include "DWGTestSupport.h"
#include "DWGTwinCompare.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Polyline.h"
#include "readers/cad/dwg/DWGPolylines.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgentities_corpus_test {

using namespace kvtest;

namespace {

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

} // namespace

TEST(DWGEntitiesCorpus, SingleEntityDrawingsHoldTheirEntity) {
  const std::pair<const char*, const char*> Rows[] = {{"2000_Leader.dwg", "LEADER"},
                                                      {"2000_Multiline.dwg", "MLINE"},
                                                      {"2000_PolyLine2D.dwg", "POLYLINE"},
                                                      {"2004_Polyline.dwg", "LWPOLYLINE"},
                                                      {"2004_HatchG.dwg", "CURVEPOLYGON"}};
  for (const auto& [File, Kind] : Rows) {
    SCOPED_TRACE(File);
    std::string Error;
    auto D = LoadDWG<TOrphanImage>(DWGCorpusBytes(File), &Error);
    EXPECT_EQ(Error, "");
    int32_t N = 0;
    std::string Kinds;
    if (TkvDXFGroup* Blocks = D->GetConverter()->GetSection(csBlocks)) {
      for (TkvDXFEntity* B : *Blocks) {
        for (int32_t I = 0; I < B->GetCount(); ++I) {
          if (const std::string K = TTwinComparer::KindOf(B->GetEntity(I)); K == Kind)
            ++N;
          else
            Kinds += K + " ";
        }
      }
    }
    EXPECT_GE(N, 1) << Kinds;
  }
}

} // namespace dwgentities_corpus_test
