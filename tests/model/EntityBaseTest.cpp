/*
 * Pins down what the drawing entities have in common: default values, colour encoding, flag bits,
 * load order, copying, child removal, handle lookup and creation by class name. Each test builds
 * its own entities, mostly through MakeEntity, whose pointer frees them at the end of the scope,
 * so no entity passes from one test to the next. Document-free entities are enough for nearly
 * everything; a converter is made only in the last test. Two small subclasses stand in where a
 * plain entity can't show the behaviour: one logs the load calls, the other lists a child it can't
 * delete.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/kvColors.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFObjectEntity.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "model/entities/Solid.h"
#include "model/kvEntitySupportObjects.h"

TEST(EntityBase, FreshObjectDefaults) {
  auto E = MakeEntity<TkvDXFEntity>();
  EXPECT_EQ(E->GetLineWeight(), -1.0);
  EXPECT_EQ(E->GetLineTypeScale(), 1.0);
  // The same default seen in both encodings: index 256 in the CAD colour pair reads as 0x2FFFFFFF
  // through GetColor.
  EXPECT_EQ(E->GetColorCAD().Active, acIndexColor);
  EXPECT_EQ(E->GetColorCAD().Color, 256u);
  EXPECT_EQ(E->GetColor(), 0x2FFFFFFFu);
  EXPECT_EQ(E->GetExtrusion(), (TFPoint{0, 0, 1}));
  EXPECT_EQ(E->GetName(), "ENTITY");
  EXPECT_EQ(E->GetEntType(), ceEntity);
  EXPECT_EQ(E->GetCount(), 0);
  EXPECT_TRUE(E->GetVisible());
  EXPECT_EQ(E->GetHandle(), 0u);
  // The base has no child list, so adding answers -1 instead of an index and deleting answers
  // null. Code that loops over children relies on these answers.
  EXPECT_EQ(E->AddEntity(MakeEntity<TkvDXFEntity>()), -1);
  EXPECT_EQ(E->DeleteEntity(0), nullptr);
  EXPECT_EQ(E->GetBox(), BadFRect);

  auto O = MakeEntity<TkvDXFObjectEntityLineType>();
  EXPECT_EQ(O->GetColorCAD().Color, 256u);
  EXPECT_EQ(O->GetLineTypeScale(), 1.0);
  EXPECT_TRUE(O->IsHandleRequired());
  EXPECT_EQ(O->GetFlags(), 0);
  EXPECT_EQ(O->GetPenEndCap(), 0);
  EXPECT_EQ(O->GetLayer(), nullptr);
  EXPECT_EQ(O->GetLineType(), nullptr);
  EXPECT_EQ(O->GetName(), "OBJECTENTITYLINETYPE");

  // A layer replaces inherited defaults: weight -3 instead of -1 and colour 7 instead of 256. Its
  // GetName starts empty because the name is data, while EntName gives the kind of entity.
  auto L = MakeEntity<TkvDXFLayer>();
  EXPECT_TRUE(L->GetVisible());
  EXPECT_TRUE(L->GetIsPlotting());
  EXPECT_EQ(L->GetLineWeight(), -3.0);
  EXPECT_EQ(L->GetColorCAD().Color, 7u);
  EXPECT_TRUE(L->GetIsCheckName());
  EXPECT_EQ(L->GetFlags(), 0);
  EXPECT_FALSE(L->GetUsed());
  EXPECT_EQ(L->GetName(), "");
  EXPECT_EQ(L->EntName(), "LAYER");

  auto C = MakeEntity<TkvDXFCustomColor>();
  EXPECT_EQ(C->GetColorCAD().Color, 0u);

  auto G = MakeEntity<TkvDXFTable>();
  EXPECT_EQ(G->GetBox(), BadFRect);
  EXPECT_TRUE(G->GetComplex());
  EXPECT_EQ(MakeEntity<TkvDXFSectionTables>()->GetName(), "TABLES");
  EXPECT_EQ(MakeEntity<TkvDXFBlockRecords>()->GetName(), "BLOCK_RECORD");
  EXPECT_EQ(MakeEntity<TkvDXFSeqend>()->GetEntType(), ceSeqEnd);
}

TEST(EntityBase, SetColorTable) {
  struct Case {
    TColor In;
    TkvActiveColor Active;
    uint32_t Stored;
    TColor Out;
  };
  // Three special values map to the indices 7, 256 and 0. Another colour is looked up in the
  // palette first, so 0x0000FF is stored as index 1, while 0x123456 has no entry and stays RGB.
  // Every row must also read back as the value that was set.
  const Case Cases[] = {
      {0x1FFFFFFF, acIndexColor, 7, 0x1FFFFFFF},
      {0x2FFFFFFF, acIndexColor, 256, 0x2FFFFFFF},
      {0x3FFFFFFF, acIndexColor, 0, 0x3FFFFFFF},
      {0x0000FF, acIndexColor, 1, 0x0000FF}, // red, palette entry 1
      {0x123456, acRGBColor, 0x123456, 0x123456},
  };
  for (const Case& C : Cases) {
    auto E = MakeEntity<TkvDXFObjectEntityColor>();
    E->SetColor(C.In);
    EXPECT_EQ(E->GetColorCAD().Active, C.Active) << std::hex << C.In;
    EXPECT_EQ(E->GetColorCAD().Color, C.Stored) << std::hex << C.In;
    EXPECT_EQ(E->GetColor(), C.Out) << std::hex << C.In;
  }
  // A negative number is stored as its unsigned bits, 0xFFFFFFFB for -5, and GetColor must pass
  // those bits through unchanged.
  auto E = MakeEntity<TkvDXFObjectEntityColor>();
  TkvColorCAD Neg;
  Neg.Color = uint32_t(-5);
  E->SetColorCAD(Neg);
  EXPECT_EQ(int32_t(E->GetColor()), -5);
  // The base keeps no colour: setting does nothing.
  auto B = MakeEntity<TkvDXFEntity>();
  B->SetColor(0x123456);
  EXPECT_EQ(B->GetColor(), 0x2FFFFFFFu);
}

TEST(EntityBase, FlagMasks) {
  auto E = MakeEntity<TkvDXFObjectEntity>();
  // Hiding sets 0x80 and the bits above the low byte are lost: 0x170 becomes 0x70, then 0xF0.
  // Showing again clears 0x80 and leaves 0x70.
  E->SetFlags(0x170);
  E->SetVisibility(false);
  EXPECT_EQ(E->GetFlags(), 0xF0);
  EXPECT_FALSE(E->GetVisibility());
  E->SetVisibility(true);
  EXPECT_EQ(E->GetFlags(), 0x70);
  // Clearing the auxiliary flag takes out 0x10, and 0x100 goes with it: 0x1FF ends as 0xEF.
  E->SetFlags(0x1FF);
  E->SetAuxFlag(false);
  EXPECT_EQ(E->GetFlags(), 0xEF);
  E->SetPenEndCap(0x0200);
  E->SetPenJoin(0x2000);
  EXPECT_EQ(E->GetPenEndCap(), 0x0200);
  EXPECT_EQ(E->GetPenJoin(), 0x2000);
  // A new join replaces the old one and leaves the end cap alone; or-ing it in would give 0x3000.
  E->SetPenJoin(0x1000);
  EXPECT_EQ(E->GetPenEndCap(), 0x0200);
  EXPECT_EQ(E->GetPenJoin(), 0x1000);

  auto L = MakeEntity<TkvDXFLayer>();
  // The link flag covers two bits, 0x30, so 0x101 becomes 0x31 once the high bit is dropped.
  // Locking then adds 0x04 for 0x35, and unfreezing removes 0x01, which leaves 0x34.
  L->SetFlags(0x101);
  L->SetXrefLink(true);
  EXPECT_EQ(L->GetFlags(), 0x31);
  L->SetLocked(true);
  L->SetFrozen(false);
  EXPECT_EQ(L->GetFlags(), 0x34);
  EXPECT_TRUE(L->GetXrefLink());
}

namespace {
// Records the load sequence.
class TSpyEntity : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TSpyEntity)
public:
  // Borrowed, and used without a null check by the overrides, so it must be set before the entity
  // is bound, loaded or freed.
  std::vector<std::string>* Log = nullptr;
  // Each override logs before it calls the base, so the log holds the order in which the steps are
  // entered.
  void RegisterInConverter(TkvDXFConverter* C) override {
    Log->push_back("register");
    TkvDXFObjectEntity::RegisterInConverter(C);
  }
  void SetConverter(TkvDXFConverter* C) override {
    Log->push_back("bind");
    TkvDXFObjectEntity::SetConverter(C);
  }
  void Loaded(TkvDXFConverter* C) override {
    Log->push_back("loaded");
    TkvDXFObjectEntity::Loaded(C);
  }
};
KV_ENTITY_CLASS_IMPL(TSpyEntity, TkvDXFObjectEntity)
} // namespace

TEST(EntityBase, BindAndLoadOrder) {
  // Declared ahead of the entity so that it lives longer: freeing the entity still writes to it.
  std::vector<std::string> Log;
  auto E = MakeEntity<TSpyEntity>();
  E->Log = &Log;
  E->BindAndLoad(nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"register", "bind", "loaded"}));
  Log.clear();
  E->Log = &Log;
  E.reset(); // Free releases links: the document binding is dropped once more
  EXPECT_EQ(Log, (std::vector<std::string>{"bind"}));
}

TEST(EntityBase, CloneCopiesHandleAssignDoesNot) {
  auto A = MakeEntity<TkvDXFObjectEntityLineType>();
  A->SetHandle(0x42);
  A->SetFlags(3);
  A->SetLineTypeScale(-2.5);
  auto B = MakeEntity<TkvDXFObjectEntityLineType>();
  // Assignment copies properties but not identity: the flags arrive, the scale reads 2.5 because
  // the sign is dropped, and the handle stays 0. Clone is the call that takes the handle too.
  B->AssignEntity(A.get());
  EXPECT_EQ(B->GetHandle(), 0u);
  EXPECT_EQ(B->GetFlags(), 3);
  EXPECT_EQ(B->GetLineTypeScale(), 2.5);
  B->Clone(A.get());
  EXPECT_EQ(B->GetHandle(), 0x42u);
}

// The colour's book name, a line-type scale, a thickness and an extrusion are kept out of the
// object: each must read back as set, go back to its default, and follow AssignEntity.
TEST(EntityBase, RarelySetFieldsReadBackResetAndAssign) {
  TkvColorCAD Book;
  Book.Active = acRGBColor;
  Book.Color = 0x102030;
  Book.AlbumString = "RAL CLASSIC$RAL 1000";
  const TFPoint Down{0, 0, -1};
  auto Set = MakeEntity<TkvDXFSolid>();
  Set->SetColorCAD(Book);
  Set->SetLineTypeScale(-2.5);
  // Negative zero equals 0.0 in a comparison, so a plain test for the default would lose the sign.
  // That is why the checks use signbit.
  Set->SetZThick(-0.0);
  Set->SetExtrusion(Down);
  auto Check = [&](const TkvDXFSolid* E, const char* What) {
    EXPECT_EQ(E->GetColorCAD(), Book) << What;
    EXPECT_EQ(E->GetLineTypeScale(), 2.5) << What;
    EXPECT_TRUE(std::signbit(E->GetZThick())) << What;
    EXPECT_TRUE(E->HasExtrusion()) << What;
    EXPECT_EQ(E->GetExtrusion(), Down) << What;
  };
  Check(Set.get(), "set");
  auto Copy = MakeEntity<TkvDXFSolid>();
  Copy->AssignEntity(Set.get());
  Check(Copy.get(), "assigned");

  // Defaults set again, or assigned from a fresh object, leave nothing of the old values.
  auto CheckDefaults = [](const TkvDXFSolid* E, const char* What) {
    EXPECT_EQ(E->GetColorCAD(), IndexToColorCAD(256)) << What;
    EXPECT_EQ(E->GetLineTypeScale(), 1.0) << What;
    EXPECT_EQ(E->GetZThick(), 0.0) << What;
    EXPECT_FALSE(std::signbit(E->GetZThick())) << What;
    EXPECT_FALSE(E->HasExtrusion()) << What;
    EXPECT_EQ(E->GetExtrusion(), DefaultExtrusion) << What;
  };
  auto Fresh = MakeEntity<TkvDXFSolid>();
  CheckDefaults(Fresh.get(), "fresh");
  // Copy still holds the non-default values here, so assignment has to erase them and not merely
  // skip what the source lacks.
  Copy->AssignEntity(Fresh.get());
  CheckDefaults(Copy.get(), "assigned from a fresh one");
  Set->SetColorCAD(IndexToColorCAD(256));
  Set->SetLineTypeScale(1.0);
  Set->SetZThick(0.0);
  Set->SetExtrusion(DefaultExtrusion);
  CheckDefaults(Set.get(), "defaults set");
}

// A solid caches its object-coordinate matrix: the cache follows every change of the extrusion.
TEST(EntityBase, SolidMatrixFollowsTheExtrusion) {
  const TFPoint X{1, 0, 0}, Y{0, 1, 0};
  auto S = MakeEntity<TkvDXFSolid>();
  TFMatrix M;
  // The matrix is read after every change on purpose: each read can fill the cache, and only then
  // would a stale matrix show up after the next change.
  S->GetOCSMatrix(M);
  EXPECT_EQ(M, IdentityMatrix);
  S->SetExtrusion(X);
  S->GetOCSMatrix(M);
  EXPECT_EQ(M, ExtrusionToMatrix(X));
  S->SetExtrusion(Y);
  S->GetOCSMatrix(M);
  EXPECT_EQ(M, ExtrusionToMatrix(Y));
  auto Other = MakeEntity<TkvDXFSolid>();
  Other->SetExtrusion(X);
  // Assignment changes the extrusion as well, so the matrix cached for Y must not survive it.
  S->AssignEntity(Other.get());
  S->GetOCSMatrix(M);
  EXPECT_EQ(M, ExtrusionToMatrix(X));
  S->SetExtrusion(DefaultExtrusion);
  S->GetOCSMatrix(M);
  EXPECT_EQ(M, IdentityMatrix);
}

TEST(EntityBase, RemoveEntityRemovesEveryOccurrenceAndStops) {
  auto G = MakeEntity<TkvDXFGroup>();
  auto E = MakeEntity<TkvDXFObjectEntity>();
  // Listed twice without passing ownership; the local pointer still frees the entity. One
  // RemoveEntity call must take out both entries, and a second call finds nothing and answers
  // false.
  G->AddUnowned(E.get());
  G->AddUnowned(E.get());
  EXPECT_TRUE(G->RemoveEntity(E.get()));
  EXPECT_EQ(G->GetCount(), 0);
  EXPECT_FALSE(G->RemoveEntity(E.get()));
}

namespace {
// Lists a child but, like the base, cannot delete it.
class TListingOnly : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TListingOnly)
public:
  TkvDXFEntity* Child = nullptr;
  // The count stays 1 whatever is deleted, so a removal loop that only waits for the child to
  // disappear would never end. A failure of the test below would show as a hang.
  int32_t GetCount() const override { return 1; }
  TkvDXFEntity* GetEntity(int32_t) const override { return Child; }
};
KV_ENTITY_CLASS_IMPL(TListingOnly, TkvDXFObjectEntity)
} // namespace

TEST(EntityBase, RemoveEntityEndsWhenDeleteRemovesNothing) {
  auto C = MakeEntity<TkvDXFObjectEntity>();
  auto H = MakeEntity<TListingOnly>();
  H->Child = C.get();
  EXPECT_FALSE(H->RemoveEntity(C.get()));
}

TEST(EntityBase, FindEntByHandleDepth) {
  auto Outer = MakeEntity<TkvDXFGroup>();
  // Raw pointers kept for the comparisons below; ownership goes into the parent with AddEntity, so
  // they stay valid while Outer lives.
  auto* Inner = NewEntity<TkvDXFGroup>();
  auto* Deep = NewEntity<TkvDXFObjectEntity>();
  Deep->SetHandle(9);
  Inner->AddEntity(TkvEntityPtr<>(Deep));
  Inner->SetHandle(5);
  Outer->AddEntity(TkvEntityPtr<>(Inner));
  EXPECT_EQ(Outer->FindEntByHandle(5), Inner);
  // The search stops at direct children unless the second argument is true, so handle 9, one level
  // further down, is missed here.
  EXPECT_EQ(Outer->FindEntByHandle(9), nullptr);
  EXPECT_EQ(Outer->FindEntByHandle(9, true), Deep);
  EXPECT_EQ(Outer->IndexOfHandle(5), 0);
}

TEST(EntityBase, EntNameOfClass) {
  // The TkvDXF or TkvCAD prefix is cut off and the rest upper-cased; a name without such a prefix
  // is upper-cased whole.
  EXPECT_EQ(TkvDXFEntity::EntNameOfClass("TkvDXFLine"), "LINE");
  EXPECT_EQ(TkvDXFEntity::EntNameOfClass("TkvCADHatch"), "HATCH");
  EXPECT_EQ(TkvDXFEntity::EntNameOfClass("Other"), "OTHER");
}

TEST(EntityBase, BoxPointsSkipUnusableBox) {
  auto G = MakeEntity<TkvDXFGroup>();
  int N = 0;
  // An empty group has no extent, so the callback must not run at all, or a caller would collect
  // meaningless corners.
  G->GetBoxPoints([&](const TFPoint&) { ++N; }, true);
  EXPECT_EQ(N, 0);
}

TEST(EntityBase, ClassesAreFoundByNameInTheGlobalRegistry) {
  struct Case {
    const char* XMLName;
    const char* PropertyName;
    const TkvClassInfo* Class;
  } Cases[] = {
      {"cstEntity", "entity", &TkvDXFEntity::StaticClassInfo()},
      {"CSTLINE", "line", &TkvDXFLine::StaticClassInfo()},
      {"cstLayer", "LAYER", &TkvDXFLayer::StaticClassInfo()},
      {"cstBlockRecords", "blockrecords", &TkvDXFBlockRecords::StaticClassInfo()},
      {"cstConverter", "converter", &TkvDXFConverter::StaticClassInfo()},
  };
  for (const Case& K : Cases) {
    EXPECT_EQ(GlobalkvTypes().GetClassByName(K.XMLName), K.Class) << K.XMLName;
    EXPECT_EQ(GlobalkvTypes().GetClass(K.PropertyName), K.Class) << K.PropertyName;
  }
  EXPECT_EQ(TkvObject::FindClassByName("cstNoSuchThing"), nullptr);
  EXPECT_TRUE(TkvDXFLine::StaticClassInfo().InheritsFrom(TkvListObject::StaticClassInfo()));
}

TEST(EntityBase, CreatedByNameIsAnInitialisedLiveEntity) {
  const TkvClassInfo* C = TkvObject::FindClassByName("cstLayer");
  ASSERT_NE(C, nullptr);
  std::unique_ptr<TkvObject> O = C->Create();
  auto* L = dynamic_cast<TkvDXFLayer*>(O.get());
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(IsDXFEntityObject(L));
  EXPECT_EQ(L->GetXMLName(), "cstLayer");
  TkvEntityPtr<TkvDXFLayer> Fresh = MakeEntity<TkvDXFLayer>();
  EXPECT_EQ(L->GetLineWeight(), Fresh->GetLineWeight());
  EXPECT_EQ(L->GetColor(), Fresh->GetColor());
  // An entity is ended with Free, so the unique_ptr must give it up first or it would be destroyed
  // twice. The converter below leaves its pointer for the same reason and is ended with Release.
  O.release();
  L->Free();
  EXPECT_FALSE(IsDXFEntityObject(L));

  std::unique_ptr<TkvObject> D = TkvDXFConverter::StaticClassInfo().Create();
  auto* Doc = dynamic_cast<TkvDXFConverter*>(D.release());
  ASSERT_NE(Doc, nullptr);
  EXPECT_NE(Doc->GetMain(), nullptr);
  Doc->Release();
}
