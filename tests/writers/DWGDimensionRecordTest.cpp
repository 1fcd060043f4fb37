// The description of the DIMENSION records: every field of each type through the write and read
// policies, in every version that adds or drops a field of the shared part; and a linear
// dimension's values through the DWG writer and reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGDimensionRecord.h"
#include "model/DXFConv.h"
#include "model/entities/Dimension.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

using kvtest::ExpectEveryFieldBack;

TEST(DWGDimensionRecord, EveryFieldOfEachTypeComesBackThroughTheWriteAndReadPolicies) {
  for (TdwgDimKind Kind :
       {TdwgDimKind::Ordinate, TdwgDimKind::Linear, TdwgDimKind::Aligned, TdwgDimKind::Angular3P,
        TdwgDimKind::Angular2L, TdwgDimKind::Radius, TdwgDimKind::Diameter}) {
    SCOPED_TRACE(int(Kind));
    ExpectEveryFieldBack<TdwgDimensionFields>(
        [Kind](auto& io, TdwgDimensionFields& F) { DescribeDimension(io, F, Kind); }, {}, {},
        {acR14, acR2000, acR2007, acR2010});
  }
}

// The values the writer takes from the model come back into the same ones; the angle goes out in
// radians and comes back in degrees.
TEST(DWGDimensionRecord, ALinearDimensionsValuesComeBackFromAWrittenFile) {
  const std::vector<std::string> Groups = {
      "0",  "SECTION", "2",  "ENTITIES", "0",  "DIMENSION", "5",  "B1",     "8",  "0",
      "70", "0",       "1",  "<> mm",    "10", "1",         "20", "2",      "30", "0",
      "12", "5",       "22", "6",        "32", "0",         "11", "3.5",    "21", "4.5",
      "31", "0",       "13", "-1",       "23", "-2",        "33", "0",      "14", "7",
      "24", "-3",      "34", "0",        "54", "30",        "0",  "ENDSEC", "0",  "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  TkvCADImage* P = Trip.Written.get();
  TkvCADImage* Back = Trip.Read.get();
  auto* Ours = dynamic_cast<TkvDXFDimension*>(P->GetConverter()->FindEntityByHandle(0xB1));
  auto* Read = dynamic_cast<TkvDXFDimension*>(Back->GetConverter()->FindEntityByHandle(0xB1));
  ASSERT_NE(Ours, nullptr);
  ASSERT_NE(Read, nullptr);
  auto Numbers = [](const TkvDXFDimension* D) {
    std::vector<double> N;
    for (const TFPoint& Pt :
         {D->GetDefPoint(), D->GetMiddlePoint(), D->GetLinDefPoint1(), D->GetLinDefPoint2(),
          D->GetExtrusion(), D->GetScale(), D->GetPoint()})
      N.insert(N.end(), {Pt.X, Pt.Y, Pt.Z});
    N.push_back(D->GetAngle());
    return N;
  };
  const std::vector<double> A = Numbers(Ours), B = Numbers(Read);
  ASSERT_EQ(B.size(), A.size());
  for (size_t I = 0; I < A.size(); ++I)
    EXPECT_NEAR(B[I], A[I], 1e-5) << I;
  EXPECT_NEAR(Read->GetAngle(), 30, 1e-5);
  EXPECT_EQ(Read->GetTextOverride(), "<> mm");
}

} // namespace
