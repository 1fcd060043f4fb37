// The descriptions of the DWG entity records: every field through the write and read policies,
// with the flags that leave fields out both set and clear; and the entities' values through the
// DWG writer and reader.
#include <gtest/gtest.h>

#include "DWGRecordPolicies.h"
#include "formats/dwg/DWGAttribRecord.h"
#include "formats/dwg/DWGInsertRecord.h"
#include "formats/dwg/DWGMTextRecord.h"
#include "formats/dwg/DWGTextRecord.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr auto cText = [](auto& io, TdwgTextFields& F) { DescribeText(io, F); };

// Each flag of a text record leaves out its own field.
TEST(DWGTextRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Flags : {0x00, 0xFF, 0x55, 0xAA}) {
    SCOPED_TRACE(Flags);
    ExpectEveryFieldBack<TdwgTextFields>(cText, {{"DataFlags", Flags}});
  }
}

struct TAttribState {
  TdwgTextFields T;
  TdwgAttribFields A;
};
constexpr auto cAttrib = [](auto& io, TAttribState& S) { DescribeAttrib(io, S.T, S.A); };
constexpr auto cAttdef = [](auto& io, TAttribState& S) { DescribeAttdef(io, S.T, S.A); };

// The attribute's fields after the text's, the version and lock of later files included.
TEST(DWGAttribRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Flags : {0x00, 0xFF}) {
    SCOPED_TRACE(Flags);
    ExpectEveryFieldBack<TAttribState>(cAttrib, {{"DataFlags", Flags}},
                                       {acR14, acR2000, acR2007, acR2010});
    ExpectEveryFieldBack<TAttribState>(cAttdef, {{"DataFlags", Flags}},
                                       {acR14, acR2000, acR2007, acR2010});
  }
}

constexpr auto cInsert = [](auto& io, TdwgInsertFields& F) { DescribeInsert(io, F); };
constexpr auto cMInsert = [](auto& io, TdwgMInsertFields& F) { DescribeMInsert(io, F); };

// Every way of storing the scales, with and without attributes (whose count R2004 adds).
TEST(DWGInsertRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Scales : {0, 1, 2, 3})
    for (int32_t Attribs : {0, 1}) {
      SCOPED_TRACE(Scales * 10 + Attribs);
      const std::map<std::string, int32_t> Fixed = {{"ScaleFlags", Scales},
                                                    {"HasAttribs", Attribs}};
      ExpectEveryFieldBack<TdwgInsertFields>(cInsert, Fixed);
      ExpectEveryFieldBack<TdwgMInsertFields>(cMInsert, Fixed);
    }
}

constexpr auto cMText = [](auto& io, TdwgMTextFields& F) { DescribeMText(io, F); };

// The rectangle's height of R2007 and the background of R2004 on.
TEST(DWGMTextRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Background : {0, 1}) {
    SCOPED_TRACE(Background);
    ExpectEveryFieldBack<TdwgMTextFields>(cMText, {{"BackgroundFlags", Background}},
                                          {acR14, acR2000, acR2004, acR2007});
  }
}

} // namespace
