/*
 * Checks how long layers and line types live while tables, entities and style items hold them, and
 * which names they accept, rewrite or refuse. A table, an entity's layer reference and a style
 * item each add one to the count on the entry's named item, and an entry that no table owns dies
 * with its last holder. A layer class that counts its destructions in a shared variable makes
 * those deaths visible, so a test reading the counter has to zero it first.
 */
#include <gtest/gtest.h>

#include "model/DXFContainers.h"
#include "model/DXFLinks.h"
#include "model/DXFObjectEntity.h"
#include "model/DXFTableItems.h"

namespace {
// Counts its destructions so that the tests can see when the last holder frees an entry.
int LayersDestroyed = 0;
class TCountedLayer : public TkvDXFLayer {
  KV_ENTITY_CLASS(TCountedLayer)
public:
  ~TCountedLayer() override { ++LayersDestroyed; }
};
KV_ENTITY_CLASS_IMPL(TCountedLayer, TkvDXFLayer)
} // namespace

TEST(TableItems, RefCountLifecycle) {
  LayersDestroyed = 0;
  auto Table = MakeEntity<TkvDXFTable>();
  auto* L = NewEntity<TCountedLayer>();
  L->SetName("WALLS");
  Table->AddEntity(TkvEntityPtr<>(L));
  auto E1 = MakeEntity<TkvDXFObjectEntity>();
  auto E2 = MakeEntity<TkvDXFObjectEntity>();
  E1->SetLayer(L);
  E2->SetLayer(L);
  // The table, E1 and E2 hold one reference each.
  EXPECT_EQ(L->GetNamedItem()->GetRefCount(), 3);
  EXPECT_TRUE(L->GetUsed());
  EXPECT_EQ(L->GetOwner(), Table.get());

  // Takes away the table's reference and ownership, but the two entities keep the layer alive, so
  // L may still be read below.
  Table->DeleteEntity(Table->IndexOfEntity(L));
  EXPECT_EQ(L->GetNamedItem()->GetRefCount(), 2);
  EXPECT_EQ(L->GetOwner(), nullptr);
  EXPECT_EQ(Table->FindEntByName("WALLS"), nullptr);

  E1->SetLayer(nullptr);
  EXPECT_EQ(LayersDestroyed, 0);
  // From here on L points to freed memory and must not be used.
  E2.reset(); // the last holder frees the unowned layer
  EXPECT_EQ(LayersDestroyed, 1);
}

TEST(TableItems, CountedTableClearKeepsReferencedEntries) {
  LayersDestroyed = 0;
  auto Table = MakeEntity<TkvDXFTable>();
  Table->SetInternalFlags(0x02);
  auto* Used = NewEntity<TCountedLayer>();
  auto* Unused = NewEntity<TCountedLayer>();
  Table->AddEntity(TkvEntityPtr<>(Used));
  Table->AddEntity(TkvEntityPtr<>(Unused));
  auto E = MakeEntity<TkvDXFObjectEntity>();
  E->SetLayer(Used);
  // Unused had the table as its single holder and is destroyed. Used merely loses its owner,
  // because E still refers to it.
  Table->Clear(true);
  EXPECT_EQ(LayersDestroyed, 1);
  EXPECT_EQ(Used->GetOwner(), nullptr);
  EXPECT_EQ(E->GetLayer(), Used);
  E.reset();
  EXPECT_EQ(LayersDestroyed, 2);
}

TEST(TableItems, LayerNameValidation) {
  struct Case {
    std::string Name;
    bool Valid;
  };
  // The length limit is tested on both sides: 255 characters pass and 256 are refused.
  const Case Cases[] = {{"WALLS", true},
                        {"*U1|A", true},
                        {"", false},
                        {"A/B", false},
                        {std::string(256, 'x'), false},
                        {"A\"B", false},
                        {"a<b", false},
                        {"Ñame", true},
                        {std::string(255, 'x'), true}};
  for (const Case& C : Cases) {
    auto L = MakeEntity<TkvDXFLayer>();
    // A valid name goes in first, to show that a refused one throws before the old name is
    // touched.
    L->SetName("OLD");
    if (C.Valid) {
      EXPECT_NO_THROW(L->SetName(C.Name)) << C.Name;
      EXPECT_EQ(L->GetName(), C.Name);
    } else {
      EXPECT_THROW(L->SetName(C.Name), EkvIncorrectNameLayer) << C.Name;
      EXPECT_EQ(L->GetName(), "OLD");
    }
  }
  auto L = MakeEntity<TkvDXFLayer>();
  L->SetIsCheckName(false);
  L->SetName("A/B");
  EXPECT_EQ(L->GetName(), "A/B");
  try {
    // A new layer still checks its name, so switching the check off on L affects that layer alone.
    auto L2 = MakeEntity<TkvDXFLayer>();
    L2->SetName("A/B");
    FAIL();
  } catch (const EkvIncorrectNameLayer& Ex) {
    EXPECT_STREQ(Ex.what(), "Incorrect Layer Name");
  }
}

TEST(TableItems, LayerSpecialNamesAndLoad) {
  auto L = MakeEntity<TkvDXFLayer>();
  L->SetName("defpoints");
  L->SetIsPlotting(true);
  // The name alone decides: this layer stays unplotted although plotting was just switched on.
  EXPECT_FALSE(L->GetIsPlotting());
  // Setting this name also freezes the layer.
  L->DoSetName("*ADSK_CONSTRAINTS");
  EXPECT_TRUE(L->GetFrozen());

  // Owned by a table, so that dropping the last reference leaves it alive.
  auto Table = MakeEntity<TkvDXFTable>();
  auto* N = NewEntity<TkvDXFLayer>();
  Table->AddEntity(TkvEntityPtr<>(N));
  TkvColorCAD C;
  // In DXF a negative colour index marks a layer that is off. Loading turns -3 into colour 3 and
  // an invisible layer.
  C.Color = uint32_t(-3);
  N->SetColorCAD(C);
  N->Loaded(nullptr);
  EXPECT_EQ(N->GetColorCAD().Color, 3u);
  EXPECT_FALSE(N->GetVisible());

  // A frozen or switched-off layer hides its entities.
  auto E = MakeEntity<TkvDXFObjectEntity>();
  E->SetLayer(N);
  EXPECT_FALSE(E->GetVisible());
  N->SetVisible(true);
  EXPECT_TRUE(E->GetVisible());
  N->SetFrozen(true);
  EXPECT_FALSE(E->GetVisible());
  E.reset();
}

TEST(TableItems, LineTypeNames) {
  auto Table = MakeEntity<TkvDXFTable>();
  auto* LT = NewEntity<TkvDXFLineType>();
  Table->AddEntity(TkvEntityPtr<>(LT));
  LT->SetName("ByLayer");
  // This reserved name is stored in capitals, while an ordinary name such as "Dashed" keeps its
  // case.
  EXPECT_EQ(LT->GetName(), "BYLAYER");
  LT->SetName("Dashed");
  EXPECT_EQ(LT->GetName(), "Dashed");
  EXPECT_EQ(LT->GetLineTypeScale(), 1.0);
  // Only line types go into a line-type reference.
  auto E = MakeEntity<TkvDXFObjectEntityLineType>();
  auto L = MakeEntity<TkvDXFLayer>();
  E->SetLineType(L.get());
  EXPECT_EQ(E->GetLineType(), nullptr);
  E->SetLType(LT);
  EXPECT_EQ(E->GetLineType(), LT);
  // An entry of the wrong type does not just get ignored: it clears the line type set before.
  E->SetLType(L.get());
  EXPECT_EQ(E->GetLineType(), nullptr);
}

TEST(TableItems, StyleItemAnnouncesChange) {
  TkvStyleItem S;
  int Calls = 0;
  S.FNotifyChange = [&](TkvStyleItem*) { ++Calls; };
  auto Table = MakeEntity<TkvDXFTable>();
  auto* L = NewEntity<TkvDXFLayer>();
  Table->AddEntity(TkvEntityPtr<>(L));
  S.SetItem(L);
  // Setting the same item again neither calls the handler nor adds a reference.
  S.SetItem(L);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(L->GetNamedItem()->GetRefCount(), 2);
  S.SetItem(nullptr);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(L->GetNamedItem()->GetRefCount(), 1);
}

TEST(TableItems, PlaceholderHeldWithoutCounting) {
  auto E = MakeEntity<TkvDXFObjectEntity>();
  auto Link = MakeEntity<TkvLinkObject>();
  Link->SetName("LATER");
  E->SetLayer(Link.get());
  // GetLayer answers null for a placeholder, while GetLayerRef hands it back, so its name can
  // still be read.
  EXPECT_EQ(E->GetLayer(), nullptr);
  EXPECT_EQ(E->GetLayerRef(), Link.get());
  std::string N;
  GetLinkObjectName(E->GetLayerRef(), N);
  EXPECT_EQ(N, "LATER");
  E.reset(); // dropping the placeholder must not free it
  EXPECT_EQ(Link->GetName(), "LATER");
}
