// The object framework on the corpus: every record of every R13-R2013 drawing located, its header
// and common data read by readers that know no more than the framework, and what they read
// compared with the DXF twin.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DWGTestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "readers/cad/dwg/DWGEntity.h"
#include "readers/cad/dxf/DXFImage.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgobjects_corpus_test {

using namespace kvtest;

namespace {

struct TSeen {
  std::set<std::string> Layers;
  std::map<std::string, uint64_t> LayerOwners;
  std::multiset<std::string> LineLayers;
  uint64_t LayerControl = 0;
};
TSeen& Seen() {
  static TSeen S;
  return S;
}

// A layer entry read only as far as the common data of table entries go (and, from R2007,
// where the handles stand apart, its owner handles).
class TLayerProbe : public TdwgTableItem {
public:
  using TdwgTableItem::TdwgTableItem;
  void ReadData(TdwgBitCursor& C) override {
    TdwgTableItem::ReadData(C);
    FEntity->SetName(FEntryName);
    Seen().Layers.insert(FEntryName);
    if (Version() < acR2007) return;
    ReadOwnerHandles(Handles());
    Seen().LayerOwners[FEntryName] = FOwner;
  }
  // (The layer table comes with its control's reader.)
  TkvDXFEntity* GetOwnerGroup() override {
    TkvDXFConverter* C = FReader->Conv();
    return C->GetSection(csLayers) ? C->GetSection(csLayers) : C->NewNamedTable("LAYER");
  }
};

// A line read only as far as the common entity data go: from R2007 its handles stand apart, so
// its layer is found without the line's own fields.
class TLineProbe : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ResolveLinks() override {
    TdwgEntity::ResolveLinks();
    TkvDXFEntity* L = FEntity->GetLayer();
    if (FMode == 2) Seen().LineLayers.insert(L ? L->GetName() : "(none)");
  }
  TkvDXFEntity* GetOwnerGroup() override { return FReader->ModelBlock(); }
};

class TProbeReader : public TdwgReader {
public:
  using TdwgReader::TdwgReader;
  const TdwgTypeRow& TypeRow(int32_t AType) const override {
    static const TdwgTypeRow Layer{&MakeDWGReader<TLayerProbe>, &TkvDXFLayer::StaticClass()};
    static const TdwgTypeRow Line{&MakeDWGReader<TLineProbe>, &TkvDXFLine::StaticClass()};
    if (AType == 51) return Layer;
    if (AType == 19 && GetVersion() >= acR2007) return Line;
    return TdwgReader::TypeRow(AType);
  }
  void ReadObjects() override {
    Seen().LayerControl = GetLayerControl();
    TdwgReader::ReadObjects();
  }
};

class TProbeImage : public TkvDWGImage {
protected:
  std::unique_ptr<TdwgReader> CreateReader(TkvDWGVersion AVersion, TStream& AStream) override {
    return std::make_unique<TProbeReader>(GetConverter(), AStream);
  }
};

// Where the twin's model holds other lines than the drawing: the drawing's model lines (mode 2)
// as the peer reads them too; the twin has three more (one on "Tavolo 3", two on "0").
const std::map<std::string, std::multiset<std::string>>& KnownModelLines() {
  static const std::map<std::string, std::multiset<std::string>> K = [] {
    const std::multiset<std::string> Eight = {"Tavolo 3", "Tavolo 3", "Tavolo 3", "Tavolo 3",
                                              "Tavolo 3", "Tavolo 3", "Tavolo 3", "Tavolo 3"};
    return std::map<std::string, std::multiset<std::string>>{
        {"example_2007.dwg", Eight}, {"example_2010.dwg", Eight}, {"example_2013.dwg", Eight}};
  }();
  return K;
}

bool IsReadVersion(const std::vector<uint8_t>& ABytes) {
  const std::string V(ABytes.begin(), ABytes.begin() + std::min<size_t>(6, ABytes.size()));
  return V >= "AC1012" && V <= "AC1027";
}

} // namespace

TEST(DWGObjectsCorpus, RecordsReadByTheFrameworkAgreeWithTheTwin) {
  for (const auto& File : CorpusFiles("dwg", {".dwg"})) {
    const std::vector<uint8_t> Bytes = ReadFileBytes(File);
    if (!IsReadVersion(Bytes)) continue;
    SCOPED_TRACE(File.filename().string());
    Seen() = {};
    std::string Error;
    auto D = LoadDWG<TProbeImage>(Bytes, &Error);
    EXPECT_EQ(Error, "");
    EXPECT_FALSE(Seen().Layers.empty());
    EXPECT_TRUE(Seen().Layers.count("0"));
    for (const auto& [Name, Owner] : Seen().LayerOwners)
      EXPECT_EQ(Owner, Seen().LayerControl) << Name;

    std::filesystem::path Twin = File;
    Twin.replace_extension(".dxf");
    if (!std::filesystem::exists(Twin)) continue;
    auto X = NewCADImage<TkvCADdxfImage>();
    X->LoadFromFile(Twin.string());
    std::set<std::string> Layers;
    for (TkvDXFEntity* L : *X->GetConverter()->GetSection(csLayers))
      Layers.insert(L->GetName());
    EXPECT_EQ(Seen().Layers, Layers);
    // From R2007 the layers of the model's lines too.
    if (std::string(Bytes.begin(), Bytes.begin() + 6) < "AC1021") continue;
    std::multiset<std::string> LineLayers;
    TkvDXFEntity* Model = X->GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
    for (int32_t I = 0; I < Model->GetCount(); ++I)
      if (TkvDXFEntity* E = Model->GetEntity(I); EntityCast<TkvDXFLine>(E))
        LineLayers.insert(E->GetLayer() ? E->GetLayer()->GetName() : "(none)");
    const auto Known = KnownModelLines().find(File.filename().string());
    EXPECT_EQ(Seen().LineLayers, Known != KnownModelLines().end() ? Known->second : LineLayers);
  }
}

} // namespace dwgobjects_corpus_test
