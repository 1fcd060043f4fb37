// The descriptions of the DWG header variables and of DIMSTYLE entries: names and group codes
// against the DXF field tables, every field through the write and read policies, and a
// document's variables through the DWG writer and reader.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DWGRecordPolicies.h"
#include "WritersTestSupport.h"
#include "formats/dwg/DWGDimStyleRecord.h"
#include "formats/dwg/DWGHeaderRecord.h"
#include "formats/dwg/kvDWGBitCursor.h"
#include "model/DXFContainers.h"
#include "model/DXFConv.h"
#include "model/entities/DimStyle.h"
#include "model/kvHeaderFields.h"
#include "platform/Clock.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "writers/CADtoDWG.h"
#include "writers/DWGRecordWriteIO.h"

namespace {

using kvtest::ExpectEveryFieldBack;
using kvtest::TFillIO;
using kvtest::TListed;
using kvtest::TListIO;

std::vector<TListed> List(TkvDWGVersion AVersion, TkvHeadVarStruct& H, TdwgHeaderExtras& X,
                          TdwgHeaderHandles& R) {
  TListIO L(AVersion);
  DescribeHeader(L, H, X, R);
  return L.Fields;
}

// Every header variable that a DWG header carries (from R2000 on) has the name and group code that
// the DXF header gives it; the version, code page and measurement are kept elsewhere in a DWG file.
TEST(DWGHeaderRecord, NamesAndCodesAreThoseOfTheDXFHeader) {
  TkvHeadVarStruct H;
  TdwgHeaderExtras X;
  TdwgHeaderHandles R;
  for (TkvDWGVersion V : {acR2000, acR2004, acR2007, acR2010, acR2013}) {
    const std::vector<TListed> Fields = List(V, H, X, R);
    for (const TkvHeadVarField& Row : HeadVarFields().Rows()) {
      const std::string Name(Row.Name.substr(1));
      if (Name == "ACADVER" || Name == "DWGCODEPAGE" || Name == "MEASUREMENT") continue;
      int Found = 0;
      for (const TListed& F : Fields)
        if (F.Name == Name) {
          ++Found;
          EXPECT_EQ(F.Code, Row.Code) << Name;
        }
      // The model space's variables only once: the paper space's have their "P".
      EXPECT_EQ(Found, 1) << Name << " in version " << int(V);
    }
  }
}

struct THeaderState {
  TkvHeadVarStruct H;
  TdwgHeaderExtras X;
  TdwgHeaderHandles R;
};
struct TDimStyleState {
  TkvDimStyle D;
  TdwgDimStyleExtras X;
};
constexpr auto cHeader = [](auto& io, THeaderState& S) { DescribeHeader(io, S.H, S.X, S.R); };
constexpr auto cDimStyle = [](auto& io, TDimStyleState& S) { DescribeDimStyle(io, S.D, S.X); };

TEST(DWGHeaderRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<THeaderState>(cHeader);
}

TEST(DWGDimStyleRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<TDimStyleState>(cDimStyle);
}

// The variables that a DIMSTYLE entry of DXF carries have the same names and group codes.
TEST(DWGDimStyleRecord, NamesAndCodesAreThoseOfTheDXFStyle) {
  TDimStyleState S;
  for (TkvDWGVersion V : {acR2000, acR2004, acR2007, acR2010, acR2013}) {
    TListIO L(V);
    cDimStyle(L, S);
    for (const TkvDimVarField& Row : DimVarFields().Rows()) {
      if (Row.Code == 0 || Row.Kind == fkHandle) continue;
      int Found = 0;
      for (const TListed& F : L.Fields)
        if (F.Name == Row.Name) {
          ++Found;
          EXPECT_EQ(F.Code, Row.Code) << Row.Name;
        }
      EXPECT_EQ(Found, 1) << Row.Name << " in version " << int(V);
    }
  }
}

// The drawing written as DWG and read back by our reader.
std::unique_ptr<TkvDWGImage> WrittenAndRead(TkvCADImage* APicture) {
  TWallClockScope Clock([] { return 46082.5; });
  auto Writer = NewExport<TkvCADtoDWG>(APicture);
  TMemoryStream S;
  Writer->SaveToStream(S);
  auto Back = NewCADImage<TkvDWGImage>();
  S.SetPosition(0);
  Back->LoadFromStream(S);
  return Back;
}

// Every variable the document keeps, each with a value of its own, comes back from a written
// DWG file.
TEST(DWGHeaderRecord, TheDocumentsVariablesComeBackFromAWrittenFile) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  Doc->LayerByName("Walls");
  TkvHeadVarStruct H = Doc->GetHeadVarStruct();
  H.CEColor = {acIndexColor, 5, {}};
  H.CLayer = "Walls";
  H.CELTScale = 1.25;
  H.CELWeight = 0.25; // hundredths that are exact in millimetres
  H.FilletRadius = 2.5;
  H.InsUnits = 6;
  H.LTScale = 3.5;
  H.PointDisplayMode = 35;
  H.PointDisplaySize = 0.75;
  H.TextSize = 4.5;
  H.UCSORG = {1, 2, 3};
  H.UCSXDir = {0, 1, 0};
  H.UCSYDir = {-1, 0, 0};
  H.InsBase = {4, 5, 6};
  H.AttMode = attEnable;
  TkvDimStyle& D = H.DimProps;
  D.Alt = true;
  D.AltF = 12.5;
  D.APost = "[mm]";
  D.Asz = 0.3;
  D.Sah = true;
  D.Cen = 0.15;
  D.ClrD = {acIndexColor, 1, {}};
  D.ClrE = {acIndexColor, 2, {}};
  D.ClrT = {acIndexColor, 3, {}};
  D.SD1 = D.SD2 = D.SE1 = D.SE2 = true;
  D.Dec = 3;
  D.Exe = 0.2;
  D.Exo = 0.1;
  D.Gap = 0.12;
  D.LFac = 2;
  D.LwD = 2;
  D.LwE = 0.5;
  D.Post = "<> m";
  D.Scale = 7;
  D.Tad = 1;
  D.Tih = D.Toh = false;
  D.Tix = 1;
  D.Txt = 0.4;
  Doc->SetHeadVarStruct(H);
  auto Back = WrittenAndRead(P.get());
  const TkvHeadVarStruct& B = Back->GetConverter()->GetHeadVarStruct();
  for (const TkvHeadVarField& Row : HeadVarFields().Rows()) {
    // Kept elsewhere in a DWG file, or taken from the layouts; the arrows and the dimension text
    // style are names of entries, which the DIMSTYLE tests follow.
    static const std::set<std::string_view> cElsewhere = {
        "$ACADVER", "$DWGCODEPAGE", "$MEASUREMENT", "$EXTMIN",    "$EXTMAX",  "$TILEMODE",
        "$DIMBLK",  "$DIMBLK1",     "$DIMBLK2",     "$DIMLDRBLK", "$DIMTXSTY"};
    if (!Row.Get || cElsewhere.contains(Row.Name)) continue;
    EXPECT_EQ(Row.Get(B), Row.Get(H)) << Row.Name;
  }
}

// The variables the document has no place for are written back as the DWG file gave them.
TEST(DWGHeaderRecord, VariablesTheDocumentDoesNotKeepAreWrittenBack) {
  auto P = kvtest::NewDrawing();
  TkvHeadVarStruct H;
  TdwgHeaderHandles R;
  auto Kept = std::make_shared<TdwgHeaderExtras>();
  TFillIO Fill(acR2000);
  DescribeHeader(Fill, H, *Kept, R);
  // Values the writer would change: a plot style handle, and plot styles by name.
  Kept->CEPSNType = 2;
  Kept->Flags |= 0x2000;
  P->GetConverter()->SetDWGHeaderExtras(Kept);
  auto Back = WrittenAndRead(P.get());
  const auto& Read = Back->GetConverter()->GetDWGHeaderExtras();
  ASSERT_NE(Read, nullptr);
  TdwgHeaderExtras X = *Read;
  // The writer's own: the times of the save, the layouts' extents and limits, the model space's
  // variables of the document.
  X.TDCreate = Kept->TDCreate;
  X.TDUpdate = Kept->TDUpdate;
  X.TDInDwg = Kept->TDInDwg;
  X.TDUsrTimer = Kept->TDUsrTimer;
  for (auto [Ours, Theirs] : {std::pair{&X.Paper, &Kept->Paper}, {&X.Model, &Kept->Model}}) {
    Ours->ExtMin = Theirs->ExtMin;
    Ours->ExtMax = Theirs->ExtMax;
    Ours->LimMin = Theirs->LimMin;
    Ours->LimMax = Theirs->LimMax;
    Ours->UCSName = Theirs->UCSName;
    Ours->UCSOrthoRef = Theirs->UCSOrthoRef;
    Ours->UCSBase = Theirs->UCSBase;
  }
  X.Model.InsBase = Kept->Model.InsBase;
  X.Model.UCSOrg = Kept->Model.UCSOrg;
  X.Model.UCSXDir = Kept->Model.UCSXDir;
  X.Model.UCSYDir = Kept->Model.UCSYDir;
  TkvHeadVarStruct HA, HB;
  TdwgHeaderHandles RA, RB;
  const std::vector<TListed> Written = List(acR2000, HA, *Kept, RA);
  const std::vector<TListed> Again = List(acR2000, HB, X, RB);
  ASSERT_EQ(Again.size(), Written.size());
  for (size_t I = 0; I < Again.size(); ++I)
    EXPECT_EQ(Again[I].Value, Written[I].Value) << I << " " << Written[I].Name;
}

// A dimension style's variables, each with a value of its own, come back from a written DWG file
// (the reader keeps neither DIMALT nor DIMALTF of later files, nor the decimal separator).
TEST(DWGDimStyleRecord, TheStylesVariablesComeBackFromAWrittenFile) {
  auto P = kvtest::NewDrawing();
  TkvDXFConverter* Doc = P->GetConverter();
  auto Made = MakeEntity<TkvDXFDimensionStyle>();
  Made->SetName("Arch");
  TkvDimStyle D = Made->GetDimProps();
  D.APost = "[in]";
  D.Post = "<> mm";
  D.Asz = 0.3;
  D.Sah = true;
  D.Cen = 0.15;
  D.ClrD = {acIndexColor, 1, {}};
  D.ClrE = {acIndexColor, 2, {}};
  D.ClrT = {acIndexColor, 3, {}};
  D.SD1 = D.SD2 = D.SE1 = D.SE2 = true;
  D.Dec = 3;
  D.Exe = 0.2;
  D.Exo = 0.1;
  D.Gap = 0.12;
  D.LFac = 2;
  D.LwD = 2;
  D.LwE = 0.5;
  D.Scale = 7;
  D.Tad = 1;
  D.Tih = D.Toh = false;
  D.Tix = 1;
  D.Txt = 0.4;
  Made->SetDimProps(D);
  TkvDXFDimensionStyle* Style =
      AddChild<TkvDXFDimensionStyle>(Doc->GetSection(csDimStyles), std::move(Made));
  Doc->Loads(Style);
  auto Back = WrittenAndRead(P.get());
  TkvDXFGroup* Styles = Back->GetConverter()->GetSection(csDimStyles);
  ASSERT_NE(Styles, nullptr);
  auto* Read = dynamic_cast<TkvDXFDimensionStyle*>(Styles->FindEntByName("Arch"));
  ASSERT_NE(Read, nullptr);
  for (const TkvDimVarField& Row : DimVarFields().Rows()) {
    if (!Row.Get || Row.Name == "DIMALT" || Row.Name == "DIMALTF" || Row.Name == "DIMDSEP")
      continue;
    EXPECT_EQ(Row.Get(Read->GetDimProps()), Row.Get(D)) << Row.Name;
  }
}

} // namespace
