/*
 * Checks how a document finds its parts: the default layout, the active view, the coordinate
 * system of a layout, entities by handle, and layers by name. It also covers removing layouts,
 * entities and blocks, where the main concern is who owns the removed object. Several lookups keep
 * their result in the document, so tests change the source data afterwards and ask again.
 */
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/kvStringLists.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"

TEST(Lookup, DefaultLayoutIndexFollowsTileMode) {
  struct Row {
    int32_t TileMode;
    bool DropPaper;
    int32_t Expected;
  } Rows[] = {{1, false, 0}, {0, false, 1}, {0, true, 0}};
  for (const Row& R : Rows) {
    TDocPtr C = NewDoc();
    C->GetPHeadVarStruct()->TileMode = R.TileMode;
    // Declared after the document, so the dropped layout is freed before the document is.
    TkvEntityPtr<> Dropped;
    if (R.DropPaper) {
      // Taking ownership first is sound only because DeleteLayout does not free; otherwise the
      // layout would be freed twice.
      Dropped.reset(C->GetLayout(1));
      EXPECT_TRUE(C->DeleteLayout(C->GetLayout(1))); // not freed: the caller owns it now
    }
    EXPECT_EQ(C->GetDefaultLayoutIndex(), R.Expected);
    C->GetPHeadVarStruct()->TileMode = 1 - R.TileMode; // decided once and kept
    EXPECT_EQ(C->GetDefaultLayoutIndex(), R.Expected);
  }
}

TEST(Lookup, DeleteLayoutRefusesModelAndDoesNotFree) {
  std::vector<TkvDXFEntity*> Removed;
  TDocPtr C = NewDoc();
  TkvDXFLayout* L1 = C->GetLayout(1);
  C->SetOnLayoutRemove([&](TkvDXFEntity* E) { Removed.push_back(E); });
  EXPECT_FALSE(C->DeleteLayout(C->GetLayout(0)));
  EXPECT_TRUE(C->DeleteLayout(L1));
  EXPECT_EQ(C->GetLayoutsCount(), 1);
  // One entry proves that the refused removal of the model layout did not call the handler.
  EXPECT_EQ(Removed, std::vector<TkvDXFEntity*>{L1});
  EXPECT_EQ(L1->GetName(), "Layout1"); // still alive: the caller owns it now
  // Hands the layout back to the document, so the test has nothing to free.
  EXPECT_EQ(C->AddLayout(TkvEntityPtr<TkvDXFLayout>(L1)), 1);
}

TEST(Lookup, Is3DFollowsTheActiveViewDirection) {
  TDocPtr C = NewDoc();
  EXPECT_FALSE(C->Is3D());
  TkvDXFVport* V = C->GetActiveVPort();
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->GetName(), "*ACTIVE");
  EXPECT_EQ(C->GetActiveVPort(), V);
  C->SetVPort({1, 1, 1});
  EXPECT_TRUE(C->Is3D());
  C->SetVPort({0, 0, 0}); // stored as (0, 0, 1)
  EXPECT_FALSE(C->Is3D());
  EXPECT_EQ(C->GetVPort().Z, 1);
}

TEST(Lookup, GetUCSOfModelAndPaperLayouts) {
  TDocPtr C = NewDoc();
  TkvHeadVarStruct* H = C->GetPHeadVarStruct();
  H->UCSORG = {10, 0, 0};
  H->UCSXDir = {1, 0, 0};
  H->UCSYDir = {0, 1, 0};
  TFMatrix M = C->GetUCS(C->GetModelLayout());
  // The matrix leads from world to UCS coordinates, so an origin at X = 10 appears as a shift of
  // -10.
  EXPECT_EQ(M.E0.X, -10);
  EXPECT_EQ(M.E0.Y, 0);
  EXPECT_EQ(M.EZ.Z, 1);
  // A paper layout ignores the UCS of the header and gets an unturned, unshifted matrix.
  TFMatrix P = C->GetUCS(C->GetLayout(1));
  EXPECT_EQ(P.E0.X, 0);
  EXPECT_EQ(P.EX.X, 1);
  EXPECT_EQ(P.EY.Y, 1);
  EXPECT_EQ(P.EZ.Z, 1);
  // A UCS saved with the active view wins over the header's.
  TkvDXFVport* V = C->GetActiveVPort();
  V->SetUCSVP(true);
  V->SetUCSOrigin({0, 4, 0});
  V->SetUCSXDir({0, 1, 0});
  V->SetUCSYDir({-1, 0, 0});
  M = C->GetUCS(C->GetModelLayout());
  EXPECT_EQ(M.EZ.Z, 1);
  // The world origin lies 4 below the UCS origin along world Y. The UCS X axis points along world
  // Y, so the shift is -4 in X and 0 in Y.
  EXPECT_EQ(M.E0.X, -4);
  EXPECT_EQ(M.E0.Y, 0);
}

TEST(Lookup, DropDegenerateActiveVPort) {
  TDocPtr C = NewDoc();
  TkvDXFVport* V = C->GetActiveVPort();
  V->SetViewHeight(0);
  EXPECT_TRUE(C->DropDegenerateActiveVPort(100));
  EXPECT_EQ(C->GetActiveVPort(), V); // found again
  V->SetViewHeight(50);
  EXPECT_FALSE(C->DropDegenerateActiveVPort(100));
}

TEST(Lookup, FindByHandles) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* MS = C->GetModelSpaceBlock();
  std::vector<TTestBoxEntity*> E;
  for (int I = 0; I < 4; ++I) {
    E.push_back(AddBoxAt(MS, 0, I));
    E.back()->SetHandle(0x100 + uint64_t(I));
  }
  EXPECT_EQ(C->FindEntityByHandle(0x102), E[2]);
  EXPECT_EQ(C->FindEntityByHandle(0x999), nullptr);
  EXPECT_EQ(C->FindObjByHandle(0x103), E[3]);
  std::vector<TkvDXFEntity*> Found;
  // 0x101 is given twice but counts once, and 0x555 matches nothing, which leaves two. The order
  // of the results is not promised, hence the searches below.
  EXPECT_EQ(C->FindObjByHandles({0x103, 0x101, 0x101, 0x555}, Found), 2);
  EXPECT_EQ(Found.size(), 2u);
  EXPECT_NE(std::find(Found.begin(), Found.end(), E[3]), Found.end());
  EXPECT_NE(std::find(Found.begin(), Found.end(), E[1]), Found.end());
  Found.clear();
  EXPECT_EQ(C->FindObjByHandles({0x100}, Found, MS), 1);
}

TEST(Lookup, LayerNamesAndSearchPaths) {
  TDocPtr C = NewDoc();
  C->LayerByName("B");
  C->LayerByName("A");
  TkvStringList S;
  // This entry must vanish: the list is refilled, not extended. The names then come in the order
  // the layers were made, not sorted.
  S.Add("old");
  C->GetLayerNames(S, true, true);
  ASSERT_EQ(S.Count(), 2);
  EXPECT_EQ(S[0], "B");
  EXPECT_EQ(S.GetObject(1), C->LayerByName("A"));
  // The repeated path is dropped and the rest is sorted, so reading the property back gives a
  // different string.
  C->SetXRefSearchPath("/b;/a;/b");
  EXPECT_EQ(C->GetXRefSearchPaths()->Count(), 2);
  EXPECT_EQ(C->GetXRefSearchPath(), "/a;/b");
}

TEST(Lookup, RemoveAndDeleteFromTables) {
  TDocPtr C = NewDoc();
  TTestBoxEntity* E = AddBoxAt(C->GetModelSpaceBlock(), 0, 1);
  EXPECT_TRUE(C->RemoveEntity(E, true));
  TkvDXFEntity* Loose = NewEntity<TTestBoxEntity>();
  // The entity belongs to no document, so removal fails and the test still has to free it.
  EXPECT_FALSE(C->RemoveEntity(Loose, false));
  Loose->Free();
  TkvDXFEntity* B = C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), "GONE");
  EXPECT_TRUE(C->DeleteBlock(B, true));
  EXPECT_EQ(C->BlockByName("GONE"), nullptr);
  EXPECT_FALSE(C->DeleteDimStyle(nullptr, true));
}
