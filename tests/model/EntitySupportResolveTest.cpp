#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/kvColors.h"
#include "model/DXFTableItems.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"
#include "model/kvEntitySupportResolve.h"
#include "platform/SettingScope.h"

namespace {

TColor Aci(int32_t I) {
  return TColor(ColorIndexToRGB(I));
}

// Model space holds TOP (block OUTER); OUTER holds MID (block INNER); INNER holds the leaf.
struct TNested {
  TDocPtr C = NewDoc();
  TkvDXFInsert* Top = nullptr;
  TkvDXFInsert* Mid = nullptr;
  TkvDXFLine* Leaf = NewEntity<TkvDXFLine>();
  TNested() {
    auto* Inner = static_cast<TkvDXFBlock*>(
        C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "INNER"));
    auto* Outer = static_cast<TkvDXFBlock*>(
        C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "OUTER"));
    Inner->AddEntity(TkvEntityPtr<>(Leaf));
    Leaf->SetLayer(Layer("0"));
    Mid = NewEntity<TkvDXFInsert>();
    Mid->SetBlock(Inner);
    Mid->SetLayer(Layer("0"));
    Outer->AddEntity(TkvEntityPtr<>(Mid));
    Top = NewEntity<TkvDXFInsert>();
    Top->SetBlock(Outer);
    Top->SetLayer(Layer("0"));
    C->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(Top));
  }
  TkvDXFLayer* Layer(const std::string& AName) { return C->LayerByName(AName); }
  // Runs AProbe with the insert being drawn when the walk reaches the leaf.
  template <class F> void AtLeaf(F AProbe) {
    TkvCADIterate P;
    bool Seen = false;
    C->Iterate(
        [&](TkvDXFEntity* E) {
          if (E == Leaf) {
            Seen = true;
            AProbe(C->GetParams()->Insert);
          }
          return 1;
        },
        nullptr, P);
    EXPECT_TRUE(Seen);
  }
};

} // namespace

TEST(EntitySupportResolve, ColourThroughLayersAndInserts) {
  TNested n;
  n.Layer("0")->SetColor(Aci(3));
  n.Layer("WALLS")->SetColor(Aci(1));

  // By layer on "0" takes the layer of the insert that draws it; at the top level layer "0".
  n.Leaf->SetColor(ColorSentinelByLayer);
  n.Top->SetLayer(n.Layer("WALLS"));
  n.AtLeaf([&](TkvDXFInsert* I) {
    EXPECT_EQ(I, n.Mid);
    EXPECT_EQ(GetEntityRealLayer(n.Leaf, I), n.Layer("WALLS"));
    EXPECT_EQ(GetEntityRealColor(n.Leaf, I), Aci(1));
  });
  EXPECT_EQ(GetEntityRealColor(n.Leaf, nullptr), Aci(3));
  EXPECT_EQ(GetEntityRealLayer(n.Leaf, nullptr), n.Layer("0"));

  // By block through a by-block insert to the outer insert's colour.
  n.Leaf->SetColor(ColorSentinelByBlock);
  n.Mid->SetColor(ColorSentinelByBlock);
  n.Top->SetColor(Aci(5));
  n.AtLeaf([&](TkvDXFInsert* I) { EXPECT_EQ(GetEntityRealColor(n.Leaf, I), Aci(5)); });
  // The same by-block insert chain ending in a by-layer insert on WALLS.
  n.Top->SetColor(ColorSentinelByLayer);
  n.AtLeaf([&](TkvDXFInsert* I) { EXPECT_EQ(GetEntityRealColor(n.Leaf, I), Aci(1)); });

  // Plain colours pass; unresolved ones at the top level give the default colour.
  n.Leaf->SetColor(Aci(2));
  n.AtLeaf([&](TkvDXFInsert* I) { EXPECT_EQ(GetEntityRealColor(n.Leaf, I), Aci(2)); });
  n.Leaf->SetColor(ColorSentinelByBlock);
  EXPECT_EQ(GetEntityRealColor(n.Leaf, nullptr), ColorSentinelDefault);
  TkvEntityPtr<TkvDXFLine> free(NewEntity<TkvDXFLine>());
  free->SetColor(ColorSentinelByLayer);
  EXPECT_EQ(GetEntityRealColor(free.get(), nullptr), ColorSentinelDefault);
  EXPECT_EQ(GetEntityRealColor(nullptr, nullptr), ColorSentinelDefault);
}

TEST(EntitySupportResolve, LineWeightTable) {
  TNested n;
  n.Layer("0")->SetLineWeight(0.13);
  n.Layer("THIN")->SetLineWeight(0.35);
  n.Layer("WIDE")->SetLineWeight(0.7);
  struct {
    double Leaf;
    const char* LeafLayer;
    double Mid, Top;
    const char* TopLayer;
    double Inside, Outside;
  } rows[] = {
      {0.25, "THIN", -1, -1, "0", 0.25, 0.25},  // own weight
      {-3, "THIN", -1, -1, "0", 0, 0},          // default
      {-1, "THIN", -1, -1, "WIDE", 0.35, 0.35}, // by layer
      {-1, "0", -1, -1, "WIDE", 0.7, 0.13},     // layer "0" takes the insert's layer
      {-2, "THIN", -2, 0.5, "0", 0.5, 0},       // by block through a by-block insert
      {-2, "THIN", -3, 0.5, "0", 0, 0},         // an insert of default weight stops the chain
      {-1.5, "THIN", -1, -1, "0", 0.35, 0.35},  // odd negative counts as by layer
      {-7, "THIN", -1, -1, "0", 0, 0},          // below -2: default
  };
  for (const auto& r : rows) {
    n.Leaf->SetLineWeight(r.Leaf);
    n.Leaf->SetLayer(n.Layer(r.LeafLayer));
    n.Mid->SetLineWeight(r.Mid);
    n.Top->SetLineWeight(r.Top);
    n.Top->SetLayer(n.Layer(r.TopLayer));
    n.AtLeaf([&](TkvDXFInsert* I) {
      EXPECT_DOUBLE_EQ(GetEntityRealLineWeight(n.Leaf, I), r.Inside) << r.Leaf << " " << r.Mid;
    });
    EXPECT_DOUBLE_EQ(GetEntityRealLineWeight(n.Leaf, nullptr), r.Outside) << r.Leaf;
  }
  // Without a layer a by-layer weight cannot resolve: the default weight.
  TkvEntityPtr<TkvDXFLine> free(NewEntity<TkvDXFLine>());
  EXPECT_EQ(GetEntityRealLineWeight(free.get(), nullptr), 0);
}

namespace {

void PlaceTestInsert(TkvDXFEntity* AInsert, TkvDXFBlock* ABlock, const TFPoint&, const TFPoint&,
                     float) {
  static_cast<TTestInsert*>(AInsert)->Block = ABlock;
}

} // namespace

TEST(EntitySupportResolve, EntitiesOfAReferencedDrawingTakeTheHostLayers) {
  TDocPtr host = NewDoc();
  TDocPtr part = NewDoc();
  part->LayerByName("WALLS");
  {
    TSettingScope Hooks(XRefHooks);
    XRefHooks.InsertClass = &TTestInsert::StaticClass();
    XRefHooks.PlaceInsert = PlaceTestInsert;
    XRefHooks.PictureDocument = [](void* P) { return static_cast<TkvDXFConverter*>(P); };
    ASSERT_NE(host->AddXRefEx(part.get(), "part.dwg", {}, {1, 1, 1}, 0, host->GetLayout(0), true),
              nullptr);
  }
  TkvEntityPtr<TkvDXFLine> line(NewEntity<TkvDXFLine>());
  line->SetLayer(part->LayerByName("WALLS"));
  EXPECT_EQ(GetEntityRealLayer(line.get(), nullptr),
            host->GetSection(csLayers)->FindEntByName("part|WALLS"));
  line->SetLayer(part->LayerByName("0"));
  EXPECT_EQ(GetEntityRealLayer(line.get(), nullptr), host->LayerByName("0"));
  // A layer the host does not know stays the referenced drawing's own.
  line->SetLayer(part->LayerByName("DOORS"));
  EXPECT_EQ(GetEntityRealLayer(line.get(), nullptr), part->LayerByName("DOORS"));
}
