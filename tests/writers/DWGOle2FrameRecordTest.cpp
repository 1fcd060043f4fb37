// The description of the DWG OLE2FRAME record: every field through the write and read policies,
// the object's bytes included.
#include <gtest/gtest.h>

#include <initializer_list>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGOle2FrameRecord.h"

namespace dwgole2framerecord_test {

constexpr std::initializer_list<TkvDWGVersion> cVersions = {acR14, acR2000, acR2004, acR2007,
                                                            acR2010};

constexpr auto cOle2Frame = [](auto& io, TdwgOle2FrameFields& F) { DescribeOle2Frame(io, F); };

// The fill keeps its lists below the header's size, so the bytes of a frame are given here.
TdwgOle2FrameFields WrittenAndReadBack(const TdwgOle2FrameFields& A, TkvDWGVersion V) {
  TdwgOle2FrameFields W = A;
  TkvDWGBits Bits;
  TkvDWGRecordWriteIO Out(Bits, 1252, V);
  DescribeOle2Frame(Out, W);
  Bits.WriteRL(0x5A5A5A5A);
  TdwgOle2FrameFields B;
  TdwgBitCursor C(Bits.Bytes());
  TdwgAnsiStringReader Strings(&C, 1252);
  TdwgRecordReadIO In(C, C, Strings, V);
  DescribeOle2Frame(In, B);
  EXPECT_EQ(C.ReadRL(), 0x5A5A5A5A);
  return B;
}

TEST(DWGOle2FrameRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  kvtest::ExpectEveryFieldBack<TdwgOle2FrameFields>(cOle2Frame, {}, {}, cVersions);
  kvtest::ExpectEveryFieldBack<TdwgOle2FrameFields>(cOle2Frame, {}, {.First = 1}, cVersions);
  // A header alone, and a header with the object's bytes.
  for (int32_t Size : {cOle2FrameHeaderSize, cOle2FrameHeaderSize + 3})
    for (TkvDWGVersion V : cVersions) {
      SCOPED_TRACE(testing::Message() << Size << " " << int(V));
      TdwgOle2FrameFields A;
      A.Type = 3;
      A.Mode = 5;
      A.DataSize = Size;
      for (int32_t I = 0; I < A.DataSize; ++I)
        A.Data.push_back(uint8_t(I * 7 + 1));
      A.Trailer = 9;
      TdwgOle2FrameFields B = WrittenAndReadBack(A, V);
      kvtest::TListIO Written(V), Read(V);
      DescribeOle2Frame(Written, A);
      DescribeOle2Frame(Read, B);
      ASSERT_EQ(Read.Fields.size(), Written.Fields.size());
      for (size_t I = 0; I < Read.Fields.size(); ++I)
        EXPECT_EQ(Read.Fields[I].Value, Written.Fields[I].Value)
            << I << " " << Written.Fields[I].Name;
      EXPECT_EQ(B.Data, A.Data);
      EXPECT_EQ(B.Trailer, V >= acR2000 ? 9 : 1);
    }
}

// A size short of the header ends the record: nothing after it is read.
TEST(DWGOle2FrameRecord, ASizeShortOfTheHeaderEndsTheRecord) {
  for (int32_t Size : {0, -1, cOle2FrameHeaderSize - 1}) {
    SCOPED_TRACE(Size);
    TdwgOle2FrameFields F;
    F.DataSize = Size;
    kvtest::TListIO L(acR2000);
    DescribeOle2Frame(L, F);
    ASSERT_FALSE(L.Fields.empty());
    EXPECT_EQ(L.Fields.back().Name, "DataSize");
  }
}

} // namespace dwgole2framerecord_test
