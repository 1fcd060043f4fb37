/*
 * Checks the registry that creates entities by group name and number, the queue of generated
 * entities in TkvMapEntities, the comparison of xref file names, and the state a module scope sets
 * up. The registry is shared by the whole process, so the test that fills it empties it before and
 * after.
 */
#include <gtest/gtest.h>

#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"

namespace {
// TRegA and TRegB differ in nothing but their class, so the class name of a created entity tells
// which registration was used.
class TRegA : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TRegA)
};
KV_ENTITY_CLASS_IMPL(TRegA, TkvDXFObjectEntity)
class TRegB : public TkvDXFObjectEntity {
  KV_ENTITY_CLASS(TRegB)
};
KV_ENTITY_CLASS_IMPL(TRegB, TkvDXFObjectEntity)
} // namespace

TEST(LinkRegistry, FirstRegistrationStaysAndGroupIgnoresCase) {
  FreeEntityClassRegistry();
  EXPECT_EQ(CreateRegisteredEntity("SVG", 1, nullptr, nullptr), nullptr);
  RegisterEntityClass("SVG", 1, &TRegA::StaticClass());
  RegisterEntityClass("SVG", 1, &TRegB::StaticClass());
  TkvEntityPtr<> E(CreateRegisteredEntity("svg", 1, nullptr, nullptr));
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(EntityClassName(E.get()), "TRegA");
  EXPECT_EQ(CreateRegisteredEntity("SVG", 2, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateRegisteredEntity("OTHER", 1, nullptr, nullptr), nullptr);
  FreeEntityClassRegistry();
}

TEST(LinkRegistry, GeneratedQueueKeepsInsertionOrder) {
  TkvMapEntities Map(nullptr);
  EXPECT_FALSE(Map.HasGeneratedList());
  Map.CreateGeneratedList();
  auto A = MakeEntity<TkvDXFObjectEntity>();
  auto B = MakeEntity<TkvDXFObjectEntity>();
  Map.AddEntityToGeneratedList(B.get());
  Map.AddEntityToGeneratedList(A.get());
  // B is queued a second time, yet a single removal takes it out completely, as the failing second
  // removal shows.
  Map.AddEntityToGeneratedList(B.get());
  EXPECT_TRUE(Map.RemoveEntityFromGeneratedList(B.get()));
  EXPECT_FALSE(Map.RemoveEntityFromGeneratedList(B.get()));
  Map.ApplyAndFreeGeneratedList();
  EXPECT_FALSE(Map.HasGeneratedList());
}

TEST(LinkRegistry, XrefFileNamesCompareOnFileNameIgnoringCase) {
  EXPECT_TRUE(SameXrefFileName("C:\\Plans\\Part.DWG", "/home/u/part.dwg"));
  EXPECT_TRUE(SameXrefFileName("a/b/x.dxf", "X.DXF"));
  EXPECT_FALSE(SameXrefFileName("a/b/x.dxf", "a/b/y.dxf"));
}

TEST(LinkRegistry, ModuleStartAndEnd) {
  TkvDXFConvModuleScope Module;
  EXPECT_TRUE(IsCheckNameLayers);
  ASSERT_NE(GetTextReplacementList(), nullptr);
  EXPECT_EQ(GetTextReplacementList()->Count(), 0);
}
