// The description of the DWG IMAGE and WIPEOUT records: every field through the write and read
// policies, for each kind of clipping boundary.
#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGRasterRecord.h"

namespace dwgrasterrecord_test {

using kvtest::ExpectEveryFieldBack;

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR14, acR2000, acR2004, acR2007,
                                                            acR2010};

// A rectangle is read as its two corners, whatever count the fill picked.
constexpr auto cRaster = [](auto& io, TdwgRasterFields& F) {
  DescribeRaster(io, F);
  if constexpr (std::is_same_v<std::decay_t<decltype(io)>, kvtest::TFillIO>)
    if (F.ClipBoundaryType == 1) F.ClipVertices.resize(2);
};

// No boundary, a rectangle, a polygon, and a type the record does not know (no points).
TEST(DWGRasterRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Type : {0, 1, 2, 3})
    for (uint64_t First : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "boundary " << Type << " shift " << First);
      ExpectEveryFieldBack<TdwgRasterFields>(
          cRaster, {}, {.Fixed = {{"ClipBoundaryType", Type}}, .First = First}, cVersions);
    }
}

// The points of a boundary are fields of the round trip above, and a rectangle's are two.
TEST(DWGRasterRecord, TheBoundaryPointsAreListed) {
  for (int32_t Type : {1, 2}) {
    SCOPED_TRACE(Type);
    TdwgRasterFields F;
    kvtest::TFillIO Fill(acR2000, {.Fixed = {{"ClipBoundaryType", Type}}});
    cRaster(Fill, F);
    kvtest::TListIO L(acR2000);
    DescribeRaster(L, F);
    size_t Points = 0;
    for (const kvtest::TListed& Field : L.Fields)
      Points += Field.Name == "ClipVertex";
    if (Type == 1)
      EXPECT_EQ(Points, 2u);
    else
      EXPECT_GE(Points, 2u);
  }
}

// A count larger than the bits left fails the record before any room is made for it.
TEST(DWGRasterRecord, APolygonCountBeyondTheRecordFails) {
  TdwgRasterFields A;
  A.ClipBoundaryType = 2;
  A.NumClipVertices = 1000000;
  TkvDWGBits Bits;
  TkvDWGRecordWriteIO Out(Bits, 1252, acR2000);
  DescribeRaster(Out, A);
  TdwgRasterFields B;
  TdwgBitCursor C(Bits.Bytes());
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, acR2000);
  EXPECT_THROW(DescribeRaster(In, B), EReadError);
  EXPECT_TRUE(B.ClipVertices.empty());
}

} // namespace dwgrasterrecord_test
