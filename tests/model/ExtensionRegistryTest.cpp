/*
 * Checks the registry that maps file extensions to image classes: lookup, ordering and removal of
 * a class with its descendants. Classes are told apart by the address of their info record.
 */
#include <gtest/gtest.h>

#include "model/ExtensionRegistry.h"

namespace {
const TkvCADImageClassInfo BaseClass{"TkvBaseImage", nullptr, nullptr};
// The second field points to the parent class, and removal follows this link.
const TkvCADImageClassInfo DerivedClass{"TkvDerivedImage", &BaseClass, nullptr};
const TkvCADImageClassInfo OtherClass{"TkvOtherImage", nullptr, nullptr};

// The registry is global, so it is emptied before and after each test.
class ExtensionRegistryTest : public ::testing::Test {
protected:
  void SetUp() override { ClearXRefFormats(); }
  void TearDown() override { ClearXRefFormats(); }
};
} // namespace

TEST_F(ExtensionRegistryTest, FirstClassWinsInAnyLetterCaseWithOrWithoutDot) {
  RegisterXRefFormat("dxf", &BaseClass);
  RegisterXRefFormat(".DXF", &OtherClass);
  EXPECT_EQ(FindXRefFormat(".dxf"), &BaseClass);
  EXPECT_EQ(FindXRefFormat("DxF"), &BaseClass);
  ASSERT_EQ(GetXRefFormats().size(), 1u);
  EXPECT_EQ(GetXRefFormats()[0], ".dxf");
  EXPECT_EQ(FindXRefFormat("dwg"), nullptr);
}

TEST_F(ExtensionRegistryTest, SortedAndEmptyExtensionStaysEmpty) {
  RegisterXRefFormat("svg", &OtherClass);
  RegisterXRefFormat("cgm", &OtherClass);
  RegisterXRefFormat("", &OtherClass);
  // The empty extension gets no dot and sorts first.
  EXPECT_EQ(GetXRefFormats(), (std::vector<std::string>{"", ".cgm", ".svg"}));
}

TEST_F(ExtensionRegistryTest, UnregisterBaseRemovesSubclassesToo) {
  RegisterXRefFormat("dwg", &BaseClass);
  RegisterXRefFormat("dwt", &DerivedClass);
  RegisterXRefFormat("stl", &OtherClass);
  UnregisterXRefFormat(&DerivedClass);
  EXPECT_EQ(FindXRefFormat("dwt"), nullptr);
  EXPECT_EQ(FindXRefFormat("dwg"), &BaseClass);
  // Registered again so that removing the base has both "dwg" and "dwt" to take out.
  RegisterXRefFormat("dwt", &DerivedClass);
  UnregisterXRefFormat(&BaseClass);
  EXPECT_EQ(GetXRefFormats(), (std::vector<std::string>{".stl"}));
}
