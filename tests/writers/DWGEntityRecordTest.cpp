// The descriptions of the DWG entity records: every field through the write and read policies,
// with the flags that leave fields out both set and clear; and the entities' values through the
// DWG writer and reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGAttribRecord.h"
#include "formats/dwg/DWGInsertRecord.h"
#include "formats/dwg/DWGMTextRecord.h"
#include "formats/dwg/DWGTextRecord.h"
#include "model/DXFConv.h"
#include "model/entities/Attrib.h"
#include "model/entities/MInsert.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "writers/CADtoDWG.h"

namespace {

using kvtest::ExpectEveryFieldBack;

constexpr auto cText = [](auto& io, TdwgTextFields& F) { DescribeText(io, F); };

// Each flag of a text record leaves out its own field.
TEST(DWGTextRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Flags : {0x00, 0xFF, 0x55, 0xAA}) {
    SCOPED_TRACE(Flags);
    ExpectEveryFieldBack<TdwgTextFields>(cText, {}, {.Fixed = {{"DataFlags", Flags}}});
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
    ExpectEveryFieldBack<TAttribState>(cAttrib, {}, {.Fixed = {{"DataFlags", Flags}}},
                                       {acR14, acR2000, acR2007, acR2010});
    ExpectEveryFieldBack<TAttribState>(cAttdef, {}, {.Fixed = {{"DataFlags", Flags}}},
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
      ExpectEveryFieldBack<TdwgInsertFields>(cInsert, {}, {.Fixed = Fixed});
      ExpectEveryFieldBack<TdwgMInsertFields>(cMInsert, {}, {.Fixed = Fixed});
    }
}

constexpr auto cMText = [](auto& io, TdwgMTextFields& F) { DescribeMText(io, F); };

// The rectangle's height of R2007 and the background of R2004 on.
TEST(DWGMTextRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (int32_t Background : {0, 1}) {
    SCOPED_TRACE(Background);
    ExpectEveryFieldBack<TdwgMTextFields>(cMText, {}, {.Fixed = {{"BackgroundFlags", Background}}},
                                          {acR14, acR2000, acR2004, acR2007});
  }
}

// What an entity of these records keeps: its numbers and its texts.
struct TKept {
  std::vector<double> Numbers;
  std::vector<std::string> Texts;
};

TKept KeptOf(const TkvDXFEntity* E) {
  TKept K;
  auto Point = [&](const TFPoint& P) { K.Numbers.insert(K.Numbers.end(), {P.X, P.Y, P.Z}); };
  if (auto* M = dynamic_cast<const TkvDXFMText*>(E)) {
    Point(M->GetPoint());
    Point(M->GetPoint1());
    Point(M->GetExtrusion());
    K.Numbers.insert(K.Numbers.end(),
                     {M->GetRectWidth(), M->GetHeight(), double(M->GetAlign()),
                      double(M->GetLineSpacingStyle()), M->GetLineSpacingFactor()});
    K.Texts.push_back(M->GetText());
  } else if (auto* I = dynamic_cast<const TkvDXFInsert*>(E)) {
    Point(I->GetPoint());
    Point(I->GetScale());
    Point(I->GetExtrusion());
    K.Numbers.insert(K.Numbers.end(), {I->GetAngle(), double(I->GetCount())});
    if (auto* M = dynamic_cast<const TkvCADMInsert*>(E))
      K.Numbers.insert(K.Numbers.end(), {double(M->GetNumCols()), double(M->GetNumRows()),
                                         M->GetColSpacing(), M->GetRowSpacing()});
  } else if (auto* T = dynamic_cast<const TkvDXFText*>(E)) {
    Point(T->GetPoint());
    Point(T->GetPoint1());
    Point(T->GetExtrusion());
    K.Numbers.insert(K.Numbers.end(),
                     {T->GetObliqueAngle(), T->GetRotation(), T->GetHeight(), T->GetScale(),
                      double(T->GetGeneration()), double(T->GetHAlign()), double(T->GetVAlign())});
    K.Texts.push_back(T->GetText());
    if (auto* A = dynamic_cast<const TkvDXFAttdef*>(E)) {
      K.Numbers.push_back(A->GetFlags());
      K.Texts.insert(K.Texts.end(), {A->GetTag(), A->GetValue()});
    }
  }
  return K;
}

// Each record's values, none of them a default, come back from a written DWG file.
TEST(DWGEntityRecords, TheEntitiesValuesComeBackFromAWrittenFile) {
  const std::vector<std::string> Groups = {
      "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "B", "70", "2", "10", "0", "20",
      "0", "30", "0", "0", "ATTDEF", "8", "0", "10", "0", "20", "0", "30", "0", "40", "1", "1", "",
      "3", "Prompt", "2", "T1", "70", "0", "0", "ENDBLK", "8", "0", "0", "ENDSEC", "0", "SECTION",
      "2", "ENTITIES",
      // TEXT: every field that can be left out present.
      "0", "TEXT", "5", "A1", "8", "0", "10", "1", "20", "2", "30", "3", "11", "4", "21", "5", "31",
      "3", "40", "2.5", "1", "Hello", "50", "30", "41", "0.75", "51", "15", "71", "2", "72", "1",
      "73", "2",
      // ATTDEF outside a block.
      "0", "ATTDEF", "5", "A2", "8", "0", "10", "6", "20", "7", "30", "0", "11", "6.5", "21", "7.5",
      "31", "0", "40", "1.5", "1", "Default", "3", "Prompt", "2", "TAG2", "70", "8", "50", "90",
      // INSERT with three scales and an attribute.
      "0", "INSERT", "5", "A3", "8", "0", "66", "1", "2", "B", "10", "8", "20", "9", "30", "1",
      "41", "2", "42", "3", "43", "4", "50", "45", "0", "ATTRIB", "5", "A4", "8", "0", "10", "8",
      "20", "9", "30", "1", "11", "8", "21", "9.5", "31", "1", "40", "1", "1", "Value", "2", "T1",
      "70", "4", "0", "SEQEND", "5", "A5", "8", "0",
      // MINSERT: one scale for all.
      "0", "INSERT", "5", "A6", "8", "0", "2", "B", "10", "-1", "20", "-2", "30", "0", "41", "2",
      "42", "2", "43", "2", "70", "3", "71", "4", "44", "1.5", "45", "2.5",
      // MTEXT along a direction.
      "0", "MTEXT", "5", "A7", "8", "0", "10", "3", "20", "4", "30", "0", "40", "1.25", "41", "20",
      "71", "5", "1", "One\\PTwo", "11", "0.6", "21", "0.8", "31", "0", "73", "2", "44", "1.5", "0",
      "ENDSEC", "0", "EOF"};
  const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(Groups);
  TkvCADImage* P = Trip.Written.get();
  TkvCADImage* Back = Trip.Read.get();
  auto Expect = [](const TkvDXFEntity* Ours, const TkvDXFEntity* Read) {
    ASSERT_NE(Ours, nullptr);
    ASSERT_NE(Read, nullptr);
    ASSERT_EQ(typeid(*Read), typeid(*Ours));
    const TKept A = KeptOf(Ours), B = KeptOf(Read);
    ASSERT_FALSE(A.Numbers.empty());
    ASSERT_EQ(B.Numbers.size(), A.Numbers.size());
    for (size_t I = 0; I < A.Numbers.size(); ++I)
      EXPECT_NEAR(B.Numbers[I], A.Numbers[I], 1e-6) << I;
    EXPECT_EQ(B.Texts, A.Texts);
  };
  for (uint64_t Handle : {0xA1, 0xA2, 0xA3, 0xA6, 0xA7}) {
    SCOPED_TRACE(Handle);
    const TkvDXFEntity* Ours = P->GetConverter()->FindEntityByHandle(Handle);
    const TkvDXFEntity* Read = Back->GetConverter()->FindEntityByHandle(Handle);
    Expect(Ours, Read);
    // The attributes, by place.
    if (Ours && Read && Ours->GetCount() == Read->GetCount())
      for (int32_t I = 0; I < Ours->GetCount(); ++I)
        Expect(Ours->GetEntity(I), Read->GetEntity(I));
  }
}

} // namespace
