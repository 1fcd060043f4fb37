// The description of the DWG hatch and MPOLYGON records: every field through the write and read
// policies, for each kind of path and edge, solid and patterned.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGHatchRecord.h"

namespace {

using kvtest::ExpectEveryFieldBack;
using kvtest::TFillOptions;

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR14, acR2000, acR2004, acR2007,
                                                            acR2010};

constexpr auto cHatch = [](auto& io, TdwgHatchFields& F) { DescribeHatch(io, F); };
constexpr auto cMPolygon = [](auto& io, TdwgHatchFields& F) {
  F.MPolygon = true;
  DescribeHatch(io, F);
};

// Paths of edges (each kind, a spline rational or not) and polyline paths (with bulges or not),
// derived ones adding the pixel size; the pattern only when not solid.
TEST(DWGHatchRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Solid : {0, 1})
    for (int32_t Derived : {0, 4}) {
      for (int32_t Edge : {1, 2, 3, 4})
        for (int32_t Rational : {0, 1}) {
          SCOPED_TRACE(testing::Message() << Solid << Derived << " edge " << Edge << Rational);
          ExpectEveryFieldBack<TdwgHatchFields>(cHatch, {},
                                                {.Fixed = {{"Solid", Solid},
                                                           {"PathFlags", Derived},
                                                           {"EdgeType", Edge},
                                                           {"Rational", Rational}}},
                                                cVersions);
        }
      for (int32_t Bulges : {0, 1}) {
        SCOPED_TRACE(testing::Message() << Solid << Derived << " polyline " << Bulges);
        ExpectEveryFieldBack<TdwgHatchFields>(
            cHatch, {},
            {.Fixed = {{"Solid", Solid}, {"PathFlags", 2 | Derived}, {"Bulges", Bulges}}},
            cVersions);
      }
    }
}

// The fill reaches the innermost lists, so the round trips above cover them.
TEST(DWGHatchRecord, TheFillReachesEveryList) {
  TdwgHatchFields F;
  kvtest::TFillIO Fill(
      acR2010, {.Fixed = {{"Solid", 0}, {"PathFlags", 4}, {"EdgeType", 4}, {"Rational", 1}}});
  DescribeHatch(Fill, F);
  kvtest::TListIO L(acR2010);
  DescribeHatch(L, F);
  std::set<std::string> Names;
  for (const kvtest::TListed& Field : L.Fields)
    Names.insert(Field.Name);
  for (const char* Name :
       {"GradientColor", "Knot", "Weight", "Fit", "EndTangent", "Dash", "PixelSize", "Seed"})
    EXPECT_TRUE(Names.contains(Name)) << Name;
}

TEST(DWGHatchRecord, MPolygonFieldsComeBackThroughTheWriteAndReadPolicies) {
  for (int32_t Solid : {0, 1})
    for (int32_t Bulges : {0, 1}) {
      SCOPED_TRACE(testing::Message() << Solid << Bulges);
      ExpectEveryFieldBack<TdwgHatchFields>(
          cMPolygon, {}, {.Fixed = {{"Solid", Solid}, {"Bulges", Bulges}}}, cVersions);
    }
}

// An edge of unknown type ends the record: the edges and paths before it stay.
TEST(DWGHatchRecord, AnEdgeOfUnknownTypeKeepsWhatWasRead) {
  TdwgHatchFields A;
  A.Solid = true;
  A.NumPaths = 2;
  A.Paths.resize(2);
  TdwgHatchPath& P = A.Paths[0];
  P.NumEdges = 3;
  P.Edges.resize(3);
  P.Edges[0].Start = {1, 2, 0};
  P.Edges[0].End = {3, 4, 0};
  P.Edges[1].Type = 9;
  TkvDWGBits Bits;
  TkvDWGRecordWriteIO Out(Bits, 1252);
  EXPECT_FALSE(DescribeHatch(Out, A));
  Bits.WriteRL(0);

  TdwgHatchFields B;
  TdwgBitCursor C(Bits.Bytes());
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  EXPECT_FALSE(DescribeHatch(In, B));
  ASSERT_EQ(B.Paths.size(), 1u);
  ASSERT_EQ(B.Paths[0].Edges.size(), 1u);
  EXPECT_EQ(B.Paths[0].Edges[0].End, (TFPoint{3, 4, 0}));
}

} // namespace
