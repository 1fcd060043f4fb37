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
#include "formats/dwg/DWG3DFaceRecord.h"
#include "formats/dwg/DWGCircleRecord.h"
#include "formats/dwg/DWGDimStyleRecord.h"
#include "formats/dwg/DWGEllipseRecord.h"
#include "formats/dwg/DWGHeaderRecord.h"
#include "formats/dwg/DWGLWPolylineRecord.h"
#include "formats/dwg/DWGLineRecord.h"
#include "formats/dwg/DWGPointRecord.h"
#include "formats/dwg/DWGPolylineRecord.h"
#include "formats/dwg/DWGShapeRecord.h"
#include "formats/dwg/DWGSolidRecord.h"
#include "formats/dwg/DWGSplineRecord.h"
#include "formats/dwg/kvDWGBitCursor.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Shape.h"
#include "model/entities/Solid.h"
#include "model/entities/Trace.h"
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
using kvtest::TFillOptions;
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
  bool FlagsBit0 = false;
};
constexpr auto cHeader = [](auto& io, THeaderState& S) { DescribeHeader(io, S.H, S.X, S.R); };
constexpr auto cDimStyle = [](auto& io, TDimStyleState& S) {
  DescribeDimStyle(io, S.D, S.X, S.FlagsBit0);
};

TEST(DWGHeaderRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<THeaderState>(cHeader);
}

TEST(DWGDimStyleRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryFieldBack<TDimStyleState>(cDimStyle);
}

// Every optional value and list of a light-weight polyline present, vertex ids included.
TEST(DWGLWPolylineRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  TdwgLWPolylineFields Start;
  Start.Flags = 1 | 2 | 4 | 8 | 16 | 32 | 256 | 512 | 1024;
  ExpectEveryFieldBack<TdwgLWPolylineFields>([](auto& io, auto& F) { DescribeLWPolyline(io, F); },
                                             Start, {.Kept = {"Flags"}});
}

// The polylines and their vertices, R2004's count of owned records and R2010's vertex id
// included.
TEST(DWGPolylineRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  const std::initializer_list<TkvDWGVersion> cVersions = {acR14, acR2000, acR2004, acR2010};
  ExpectEveryFieldBack<TdwgPolyline2DFields>([](auto& io, auto& F) { DescribePolyline2D(io, F); },
                                             {}, {}, cVersions);
  ExpectEveryFieldBack<TdwgPolyline3DFields>([](auto& io, auto& F) { DescribePolyline3D(io, F); },
                                             {}, {}, cVersions);
  ExpectEveryFieldBack<TdwgPolyFaceFields>([](auto& io, auto& F) { DescribePolyFace(io, F); }, {},
                                           {}, cVersions);
  ExpectEveryFieldBack<TdwgPolyMeshFields>([](auto& io, auto& F) { DescribePolyMesh(io, F); }, {},
                                           {}, cVersions);
  ExpectEveryFieldBack<TdwgVertexFields>([](auto& io, auto& F) { DescribeVertex(io, F); }, {}, {},
                                         cVersions);
  ExpectEveryFieldBack<TdwgVertexFields>([](auto& io, auto& F) { DescribeVertex2D(io, F); }, {}, {},
                                         cVersions);
  ExpectEveryFieldBack<TdwgFaceIndexes>([](auto& io, auto& F) { DescribeVertexFace(io, F); }, {},
                                        {}, cVersions);
}

// A negative start width stands for both: no end width follows it.
TEST(DWGPolylineRecord, ANegativeStartWidthIsStoredAlone) {
  TdwgVertexFields Start;
  Start.StartWidth = -1.5;
  ExpectEveryFieldBack<TdwgVertexFields>([](auto& io, auto& F) { DescribeVertex2D(io, F); }, Start,
                                         {.Kept = {"StartWidth"}});
  TListIO L(acR2000);
  DescribeVertex2D(L, Start);
  for (const TListed& F : L.Fields)
    EXPECT_NE(F.Name, "EndWidth");
}

// Splines by control points (weighted or not), by fit points, and both (R2013 when the knot
// parameterisation is not 15).
TEST(DWGSplineRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  const auto Describe = [](auto& io, auto& F) { DescribeSpline(io, F); };
  const std::initializer_list<TkvDWGVersion> cVersions = {acR14, acR2000, acR2013};
  for (int16_t Scenario : {1, 2})
    for (bool Weighted : {false, true}) {
      SCOPED_TRACE(testing::Message() << Scenario << " " << Weighted);
      TdwgSplineFields Start;
      Start.Scenario = Scenario;
      Start.Weighted = Weighted;
      ExpectEveryFieldBack<TdwgSplineFields>(Describe, Start, {.Kept = {"Scenario", "Weighted"}},
                                             cVersions);
    }
  // Both data follow.
  TListIO L(acR2013);
  TdwgSplineFields F;
  F.Scenario = 2;
  F.KnotParameter = 14;
  DescribeSpline(L, F);
  int Tolerances = 0;
  for (const TListed& Field : L.Fields)
    Tolerances += Field.Name == "FitTolerance" || Field.Name == "KnotTolerance";
  EXPECT_EQ(Tolerances, 2);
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
  return kvtest::DWGWrittenAndRead(APicture);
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
  // The decimal separator is the document's (its default here).
  EXPECT_EQ(X.Dim.DimDSep, int16_t(Back->GetConverter()->GetHeadVarStruct().DimProps.DSep));
  X.Dim.DimDSep = Kept->Dim.DimDSep;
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
// (the reader keeps neither DIMALT nor DIMALTF of later files; the writer gives every style a
// point as its decimal separator).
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

// Entity records, each also with the other side of every flag bit (heights of zero, no flags).
template <class TFields, class TDescribe> void ExpectEveryEntityFieldBack(TDescribe ADescribe) {
  for (uint64_t First : {0, 1}) {
    SCOPED_TRACE(First);
    ExpectEveryFieldBack<TFields>(ADescribe, {}, {.First = First});
  }
}

TEST(DWGLineRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgLineFields>([](auto& io, auto& F) { DescribeLine(io, F); });
}

TEST(DWGCircleRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgCircleFields>([](auto& io, auto& F) { DescribeCircle(io, F); });
  ExpectEveryEntityFieldBack<TdwgArcFields>([](auto& io, auto& F) { DescribeArc(io, F); });
}

TEST(DWGPointRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgPointFields>([](auto& io, auto& F) { DescribePoint(io, F); });
}

TEST(DWGEllipseRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgEllipseFields>([](auto& io, auto& F) { DescribeEllipse(io, F); });
}

TEST(DWGSolidRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgSolidFields>([](auto& io, auto& F) { DescribeSolid(io, F); });
}

TEST(DWG3DFaceRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgFace3DFields>([](auto& io, auto& F) { DescribeFace3D(io, F); });
}

TEST(DWGShapeRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  ExpectEveryEntityFieldBack<TdwgShapeFields>([](auto& io, auto& F) { DescribeShape(io, F); });
}

template <class T> T* PlaceInModel(TkvCADImage& P, TkvEntityPtr<T> E) {
  TkvDXFConverter* Doc = P.GetConverter();
  Doc->AssignHandle(E.get());
  T* Raw = AddChild(Doc->GetModelSpaceBlock(), std::move(E));
  Doc->Loads(Raw);
  return Raw;
}

void ExpectSameCoordinates(const TFPoint& A, const TFPoint& B) {
  EXPECT_DOUBLE_EQ(A.X, B.X);
  EXPECT_DOUBLE_EQ(A.Y, B.Y);
  EXPECT_DOUBLE_EQ(A.Z, B.Z);
}

// The model's ANth entity of a kind: the written file may keep them in another order.
template <class T> const T* ModelEntity(TkvCADImage& P, TkvCADEntities AKind, int32_t AN = 0) {
  TkvDXFBlock* Model = P.GetConverter()->GetModelSpaceBlock();
  for (int32_t I = 0; I < Model->GetCount(); ++I)
    if (Model->GetEntity(I)->GetEntType() == AKind && AN-- == 0)
      return dynamic_cast<const T*>(Model->GetEntity(I));
  return nullptr;
}

// Lines, circles, arcs, points, ellipses, solids, traces, 3D faces and shapes, each field with a
// value of its own, come back from a written DWG file.
TEST(DWGGeometryRecords, TheEntitiesComeBackFromAWrittenFile) {
  auto P = kvtest::NewDrawing();
  const TFPoint Tilted{0.6, 0, 0.8};
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint({1, 2, 3});
  L->SetPoint1({4, 2, -5});
  L->SetZThick(0.5);
  L->SetExtrusion(Tilted);
  const TkvDXFLine* Line = PlaceInModel(*P, std::move(L));
  auto C = MakeEntity<TkvDXFCircle>();
  C->SetPoint({6, 7, 8});
  C->SetRadius(2.5);
  C->SetZThick(1.5);
  C->SetExtrusion(Tilted);
  const TkvDXFCircle* Circle = PlaceInModel(*P, std::move(C));
  auto A = MakeEntity<TkvDXFArc>();
  A->SetPoint({9, 10, 0});
  A->SetRadius(3.5);
  A->SetStartAngle(30);
  A->SetEndAngle(250);
  const TkvDXFArc* Arc = PlaceInModel(*P, std::move(A));
  auto Pt = MakeEntity<TkvDXFPoint>();
  Pt->SetPoint({11, 12, 13});
  Pt->SetZThick(2.5);
  const TkvDXFPoint* Point = PlaceInModel(*P, std::move(Pt));
  auto E = MakeEntity<TkvDXFEllipse>();
  E->SetPoint({14, 15, 0});
  E->SetRadPt({4, 1, 0});
  E->SetRatio(0.5);
  E->SetStartAngle(45);
  E->SetEndAngle(135);
  E->SetExtrusion(Tilted);
  const TkvDXFEllipse* Ellipse = PlaceInModel(*P, std::move(E));
  std::vector<const TkvDXFSolid*> Solids;
  for (bool Trace : {false, true}) {
    TkvEntityPtr<TkvDXFSolid> S;
    if (Trace)
      S = MakeEntity<TkvDXFTrace>();
    else
      S = MakeEntity<TkvDXFSolid>();
    S->SetPoint({1, 1, 4});
    S->SetPoint1({2, 1, 4});
    S->SetPoint2({1, 3, 4});
    S->SetPoint3({2, 5, 4});
    S->SetZThick(0.75);
    S->SetExtrusion(Tilted);
    Solids.push_back(PlaceInModel(*P, std::move(S)));
  }
  std::vector<const TkvDXF3dFace*> Faces;
  // With and without a height at the first corner and invisible edges.
  for (int32_t Flags : {0, 5}) {
    auto F = MakeEntity<TkvDXF3dFace>();
    F->SetPoint({0, 0, Flags ? 1.0 : 0.0});
    F->SetPoint1({3, 0, 2});
    F->SetPoint2({3, 0, 2});
    F->SetPoint3({0, 4, -1});
    F->SetFlags(Flags);
    Faces.push_back(PlaceInModel(*P, std::move(F)));
  }
  auto Sh = MakeEntity<TkvDXFShape>();
  Sh->SetPoint({16, 17, 18});
  Sh->SetHeight(2.5);
  Sh->SetRotation(30);
  Sh->SetScale(0.75);
  Sh->SetObliqueAngle(15);
  Sh->SetShapeNumber(135);
  Sh->SetExtrusion(Tilted);
  const TkvDXFShape* Shape = PlaceInModel(*P, std::move(Sh));
  auto Back = WrittenAndRead(P.get());
  const auto* L2 = ModelEntity<TkvDXFLine>(*Back, ceLine);
  ASSERT_NE(L2, nullptr);
  ExpectSameCoordinates(L2->GetPoint(), Line->GetPoint());
  ExpectSameCoordinates(L2->GetPoint1(), Line->GetPoint1());
  EXPECT_EQ(L2->GetZThick(), Line->GetZThick());
  ExpectSameCoordinates(L2->GetExtrusion(), Line->GetExtrusion());
  const auto* C2 = ModelEntity<TkvDXFCircle>(*Back, ceCircle);
  ASSERT_NE(C2, nullptr);
  ExpectSameCoordinates(C2->GetPoint(), Circle->GetPoint());
  EXPECT_EQ(C2->GetRadius(), Circle->GetRadius());
  EXPECT_EQ(C2->GetZThick(), Circle->GetZThick());
  ExpectSameCoordinates(C2->GetExtrusion(), Circle->GetExtrusion());
  const auto* A2 = ModelEntity<TkvDXFArc>(*Back, ceArc);
  ASSERT_NE(A2, nullptr);
  ExpectSameCoordinates(A2->GetPoint(), Arc->GetPoint());
  EXPECT_EQ(A2->GetRadius(), Arc->GetRadius());
  EXPECT_DOUBLE_EQ(A2->GetStartAngle(), Arc->GetStartAngle());
  EXPECT_DOUBLE_EQ(A2->GetEndAngle(), Arc->GetEndAngle());
  const auto* P2 = ModelEntity<TkvDXFPoint>(*Back, cePoint);
  ASSERT_NE(P2, nullptr);
  ExpectSameCoordinates(P2->GetPoint(), Point->GetPoint());
  EXPECT_EQ(P2->GetZThick(), Point->GetZThick());
  const auto* E2 = ModelEntity<TkvDXFEllipse>(*Back, ceEllipse);
  ASSERT_NE(E2, nullptr);
  ExpectSameCoordinates(E2->GetPoint(), Ellipse->GetPoint());
  ExpectSameCoordinates(E2->GetRadPt(), Ellipse->GetRadPt());
  EXPECT_EQ(E2->GetRatio(), Ellipse->GetRatio());
  EXPECT_DOUBLE_EQ(E2->GetStartAngle(), Ellipse->GetStartAngle());
  EXPECT_DOUBLE_EQ(E2->GetEndAngle(), Ellipse->GetEndAngle());
  ExpectSameCoordinates(E2->GetExtrusion(), Ellipse->GetExtrusion());
  const auto* Sh2 = ModelEntity<TkvDXFShape>(*Back, ceShape);
  ASSERT_NE(Sh2, nullptr);
  ExpectSameCoordinates(Sh2->GetPoint(), Shape->GetPoint());
  EXPECT_EQ(Sh2->GetHeight(), Shape->GetHeight());
  EXPECT_NEAR(Sh2->GetRotation(), Shape->GetRotation(), 1e-5);
  EXPECT_EQ(Sh2->GetScale(), Shape->GetScale());
  EXPECT_NEAR(Sh2->GetObliqueAngle(), Shape->GetObliqueAngle(), 1e-5);
  EXPECT_EQ(Sh2->GetShapeNumber(), Shape->GetShapeNumber());
  ExpectSameCoordinates(Sh2->GetExtrusion(), Shape->GetExtrusion());
  for (int32_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    const auto* S2 = ModelEntity<TkvDXFSolid>(*Back, I ? ceTrace : ceSolid);
    ASSERT_NE(S2, nullptr);
    EXPECT_EQ(S2->GetEntType(), Solids[I]->GetEntType());
    ExpectSameCoordinates(S2->GetPoint(), Solids[I]->GetPoint());
    ExpectSameCoordinates(S2->GetPoint1(), Solids[I]->GetPoint1());
    ExpectSameCoordinates(S2->GetPoint2(), Solids[I]->GetPoint2());
    ExpectSameCoordinates(S2->GetPoint3(), Solids[I]->GetPoint3());
    EXPECT_EQ(S2->GetZThick(), Solids[I]->GetZThick());
    ExpectSameCoordinates(S2->GetExtrusion(), Solids[I]->GetExtrusion());
  }
  for (int32_t I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    const auto* F2 = ModelEntity<TkvDXF3dFace>(*Back, ce3dFace, I);
    ASSERT_NE(F2, nullptr);
    ExpectSameCoordinates(F2->GetPoint(), Faces[I]->GetPoint());
    ExpectSameCoordinates(F2->GetPoint1(), Faces[I]->GetPoint1());
    ExpectSameCoordinates(F2->GetPoint2(), Faces[I]->GetPoint2());
    ExpectSameCoordinates(F2->GetPoint3(), Faces[I]->GetPoint3());
    EXPECT_EQ(F2->GetFlags(), Faces[I]->GetFlags());
  }
}

} // namespace
