/*
 * Builds small DXF texts around one DIMENSION entity, loads them and checks what the loaded entity
 * reports: its points, style, overrides and drawn block. The dimension is then looked up in model
 * space, and the checks read it while the document that owns it is still alive. Style overrides
 * travel as extended data, so one case turns them back into groups and reads those in again. The
 * last case runs over real drawings and also repeats the load step on each dimension found.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/ExtData.h"
#include "model/DXFContainersBlock.h"
#include "model/entities/Dimension.h"
#include "readers/cad/dxf/DXFDimension.h"

namespace {

// Returns the first dimension in list order, or null when there is no model-space block or it
// holds no dimension. Callers assert on the result before using it. The pointer belongs to the
// document, so the model it came from must stay in scope.
TkvDXFDimension* FirstDimension(TkvDXFConverter* C) {
  TkvDXFBlock* B = C->GetModelSpaceBlock();
  for (int32_t I = 0; B && I < B->GetCount(); ++I)
    if (auto* D = dynamic_cast<TkvDXFDimension*>(B->GetEntity(I))) return D;
  return nullptr;
}

// Extended data as the DXF groups a writer puts out.
TGroups GroupsOf(const TkvCADExtendedData& E) {
  TGroups G;
  for (int32_t I = 0; I < E.GetDataCount(); ++I) {
    const int Code = E.GetDataCode(I);
    char Buf[64];
    switch (E.GetDataType(I)) {
    case edtDouble:
      // Seventeen significant digits let a double survive the trip through text unchanged: 0.1 is
      // written as 0.10000000000000001 and reads back as the same value.
      std::snprintf(Buf, sizeof(Buf), "%.17g", E.GetDataDouble(I));
      G.push_back({Code, Buf});
      break;
    case edtInt16:
      G.push_back({Code, std::to_string(E.GetDataInt16(I))});
      break;
    case edtInt64:
      // Written in upper-case hexadecimal without padding, the form DXF uses for handles, so 255
      // becomes FF. The cast matches the unsigned type that %llX expects.
      std::snprintf(Buf, sizeof(Buf), "%llX", (unsigned long long)E.GetDataInt64(I));
      G.push_back({Code, Buf});
      break;
    default:
      // Every type without its own case is passed on as its string, under its own group code.
      G.push_back({Code, E.GetDataString(I)});
      break;
    }
  }
  return G;
}

} // namespace

TEST(DXFDimension, ReadIntoTheDimensionEntity) {
  TModel M({{0, "DIMENSION"},
            {2, "*D1"},
            {3, "STANDARD"},
            {1, "<> mm"},
            {10, "10"},
            {20, "5"},
            {11, "5"},
            {21, "5.1"},
            {12, "1"},
            {22, "2"},
            {13, "0"},
            {23, "0"},
            {14, "10"},
            {24, "0"},
            {15, "3"},
            {16, "4"},
            {53, "15"},
            {70, "33"}},
           BlockSection({{0, "BLOCK"}, {2, "*D1"}, {0, "LINE"}, {0, "ENDBLK"}}));
  TkvDXFDimension* D = FirstDimension(M.L.Doc.get());
  ASSERT_NE(D, nullptr);
  // The low bits of group 70 give the kind and the higher ones are flags: 33 is 32 + 1, so the
  // kind is 1, aligned, while GetFlags keeps the whole number.
  EXPECT_EQ(D->GetFlags(), 33);
  EXPECT_EQ(D->GetDimType(), dmtAligned);
  EXPECT_EQ(D->GetDefPoint(), (TFPoint{10, 5, 0}));
  EXPECT_EQ(D->GetMiddlePoint(), (TFPoint{5, 5.1, 0}));
  EXPECT_EQ(D->GetLinDefPoint1(), (TFPoint{0, 0, 0}));
  EXPECT_EQ(D->GetLinDefPoint2(), (TFPoint{10, 0, 0}));
  EXPECT_EQ(D->GetRadDefPoint().X, 3);
  EXPECT_EQ(D->GetArcDefPoint().X, 4);
  EXPECT_EQ(D->GetTextOverride(), "<> mm");
  EXPECT_DOUBLE_EQ(D->GetTextRotation(), 15);
  ASSERT_NE(D->GetStyle(), nullptr);
  EXPECT_EQ(D->GetStyle()->GetName(), "STANDARD");
  // The file's block is drawn as it is, at group 12.
  ASSERT_NE(D->GetBlock(), nullptr);
  EXPECT_EQ(D->GetBlock()->GetName(), "*D1");
  EXPECT_EQ(D->GetBlock()->GetCount(), 1);
  EXPECT_EQ(D->GetPoint(), (TFPoint{1, 2, 0}));
  // The input has no extended data, so reading it must not have created an override record.
  EXPECT_EQ(D->GetPropertiesIfAny(), nullptr);
}

// The style of group 3, the header's $DIMSTYLE without one, STANDARD for a style the file lacks;
// the overrides of the extended data stay in every case.
TEST(DXFDimension, StyleByNameHeaderOrStandard) {
  // The table holds only Mine and Other, and the header names Mine. STANDARD in the third case
  // therefore has to come from the document itself, and must win over the header's style once
  // group 3 names a style that is not there.
  const TGroups Before =
      Concat({{{0, "SECTION"},
               {2, "HEADER"},
               {9, "$DIMSTYLE"},
               {2, "Mine"},
               {0, "ENDSEC"},
               {0, "SECTION"},
               {2, "TABLES"},
               {0, "TABLE"},
               {2, "DIMSTYLE"},
               {0, "DIMSTYLE"},
               {105, "2E"},
               {2, "Mine"},
               {0, "DIMSTYLE"},
               {105, "2F"},
               {2, "Other"},
               {0, "ENDTAB"},
               {0, "ENDSEC"}},
              BlockSection({{0, "BLOCK"}, {2, "*D1"}, {0, "LINE"}, {0, "ENDBLK"}})});
  struct TCase {
    TGroups Name;
    const char* Style;
  } Cases[] = {{{{3, "Other"}}, "Other"}, {{}, "Mine"}, {{{3, "Gone"}}, "STANDARD"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Style);
    // The optional group 3 goes in before the extended data, since the groups from 1000 up close
    // an entity. Inside the braces each 1070 names a variable and the next group gives its value:
    // here 41, the arrow size, becomes 2.5.
    TModel M(Concat({{{0, "DIMENSION"}, {2, "*D1"}, {70, "0"}},
                     C.Name,
                     {{1001, "ACAD"},
                      {1000, "DSTYLE"},
                      {1002, "{"},
                      {1070, "41"},
                      {1040, "2.5"},
                      {1002, "}"}}}),
             Before);
    TkvDXFDimension* D = FirstDimension(M.L.Doc.get());
    ASSERT_NE(D, nullptr);
    ASSERT_NE(D->GetStyle(), nullptr);
    EXPECT_EQ(D->GetStyle()->GetName(), C.Style);
    EXPECT_DOUBLE_EQ(D->GetArrowSize(), 2.5);
    // Only variable 41 was overridden, so this value must still be the one of whichever style was
    // chosen.
    EXPECT_DOUBLE_EQ(D->GetExtLineExt(), D->GetStyle()->GetExtLineExt());
  }
}

// The block this system generated when the file was written is made anew once the file is read;
// the file's block stays as it is.
TEST(DXFDimension, GeneratedBlockOfAFileIsNotTaken) {
  TModel M({{0, "DIMENSION"},
            {2, "*kvDim0"},
            {10, "10"},
            {20, "5"},
            {11, "5"},
            {21, "5"},
            {14, "10"},
            {70, "0"}},
           BlockSection({{0, "BLOCK"}, {2, "*kvDim0"}, {0, "LINE"}, {0, "ENDBLK"}}));
  TkvDXFDimension* D = FirstDimension(M.L.Doc.get());
  ASSERT_NE(D, nullptr);
  ASSERT_NE(D->GetBlock(), nullptr);
  // The name *kvDim0 is already taken by the file's block, so the new one gets the next number.
  // Its 11 entities against the single LINE of the file show that it was built and not copied.
  EXPECT_EQ(D->GetBlock()->GetName(), "*kvDim1");
  EXPECT_EQ(D->GetBlock()->GetCount(), 11);
  EXPECT_EQ(M.L.Doc->BlockByName("*kvDim0")->GetCount(), 1);
}

// Reads the properties straight into the reader's dimension object, without loading a file.
// Variable 278 carries the separator as a character code, and 46 is the code of the full stop.
TEST(DXFDimension, DecimalSeparatorOverride) {
  TDxfDocPtr Doc = NewDxfDoc();
  TdxfDimension D;
  DxfReadProperties(
      D, {{1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}, {1070, "278"}, {1070, "46"}, {1002, "}"}},
      Doc.get());
  ASSERT_NE(D.GetProperties(), nullptr);
  EXPECT_EQ(D.GetProperties()->GetDIMDSEP(), '.');
}

// Sets overrides on an entity, writes them as extended data, reads those groups back as part of a
// DIMENSION and writes them once more. X serves as both the input of the load and the expected
// result of the second write, so a value lost or reordered on either side shows up.
TEST(DXFDimension, OverridesRoundTripThroughExtendedData) {
  TDxfDocPtr Src = NewDxfDoc();
  auto Dim = MakeEntity<TkvDXFDimension>();
  Dim->SetStyle(Src->DimensionStyleByName("STANDARD"));
  Dim->SetArrowSize(2.5);
  Dim->SetDIMSE1(true);
  Dim->SetDIMCLRD(TkvColorCAD{acIndexColor, 1, {}});
  Dim->SetDIMLWD(0.25);
  Dim->SetPrecision(2);
  Dim->SetMeasurementsScale(0.5);
  Dim->SetTextPosVert(pvAbove);
  Dim->GetProperties()->SetDIMDSEP('.');
  TkvCADExtendedData Written;
  ASSERT_TRUE(Dim->GetExtData(&Written));
  TGroups Groups{{0, "DIMENSION"}, {3, "STANDARD"}, {10, "10"}, {20, "5"},
                 {11, "5"},        {21, "5"},       {14, "10"}, {70, "0"}};
  const TGroups X = GroupsOf(Written);
  Groups.insert(Groups.end(), X.begin(), X.end());
  TModel M(Groups);
  TkvDXFDimension* D = FirstDimension(M.L.Doc.get());
  ASSERT_NE(D, nullptr);
  ASSERT_NE(D->GetPropertiesIfAny(), nullptr);
  EXPECT_EQ(D->GetPropertiesIfAny()->GetPropertiesInit(),
            Dim->GetPropertiesIfAny()->GetPropertiesInit());
  EXPECT_DOUBLE_EQ(D->GetArrowSize(), 2.5);
  EXPECT_EQ(D->GetProperties()->GetDIMDSEP(), '.');
  // The style's own values show through where nothing was overridden.
  EXPECT_EQ(D->GetProperties()->GetOwnerStyle(), D->GetStyle());
  EXPECT_DOUBLE_EQ(D->GetExtLineExt(), D->GetStyle()->GetExtLineExt());
  TkvCADExtendedData Again;
  ASSERT_TRUE(D->GetExtData(&Again));
  EXPECT_EQ(GroupsOf(Again), X);
}

// Files of other programs keep the blocks they drew for their dimensions.
TEST(DXFDimension, CorpusDimensionsKeepTheirBlocks) {
  for (const char* Name : {"dxf/dimension_in_block.dxf", "dwg/example_r12.dxf"}) {
    std::ifstream F(kvtest::CorpusFile(Name), std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    TDxfLoad L = LoadDxf(S.str());
    ASSERT_FALSE(L.Failed) << Name << ": " << L.Error;
    int Count = 0;
    TkvDXFGroup* Blocks = L.Doc->GetSection(csBlocks);
    // Dimensions may sit inside blocks too, so the blocks are searched after model space. Should a
    // block be listed twice, its dimensions are only checked again, as Count is merely compared
    // with zero.
    std::vector<TkvDXFEntity*> Owners{L.Doc->GetModelSpaceBlock()};
    for (int32_t I = 0; I < Blocks->GetCount(); ++I)
      Owners.push_back(Blocks->GetEntity(I));
    for (TkvDXFEntity* O : Owners)
      for (int32_t I = 0; I < O->GetCount(); ++I)
        if (auto* D = dynamic_cast<TkvDXFDimension*>(O->GetEntity(I))) {
          ++Count;
          ASSERT_NE(D->GetBlock(), nullptr) << Name;
          EXPECT_EQ(D->GetBlock()->GetName().find("kvDim"), std::string::npos) << Name;
          EXPECT_GT(D->GetBlock()->GetCount(), 0) << Name;
          EXPECT_NE(D->GetStyle(), nullptr) << Name;
          // Loading again outside the file load keeps the file's block.
          TkvDXFBlock* B = D->GetBlock();
          // The pointer is compared, not the name, so a block rebuilt under the same name would
          // fail as well.
          L.Doc->Loads(D);
          EXPECT_EQ(D->GetBlock(), B);
        }
    EXPECT_GT(Count, 0) << Name;
    // Checked after the repeated loads, so neither the file load nor the second pass may have
    // added a block of this name.
    EXPECT_EQ(L.Doc->BlockByName("kvCLOSEDFILEDLINE"), nullptr) << Name;
  }
}
