// The plain geometry and text entities of R13 to R2013 files on records built here bit by bit:
// the fields of each kind, defaults of the packed codes, spline scenarios, colours of extended
// data, single-line text applied after its style, MText and tolerance texts.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "DWGBitWriter.h"
#include "DWGTestSupport.h"
#include "foundation/ExtData.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Attrib.h"
#include "model/entities/Circle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "model/entities/Text.h"
#include "model/entities/Tolerance.h"
#include "platform/Exception.h"
#include "readers/cad/dwg/DWGGeometry.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "readers/cad/dwg/DWGText.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgentities_test {

using namespace kvtest;

namespace {

using TWrite = std::function<void(TDWGBitWriter&)>;

// A reader object that reads bytes given here into a model object given here.
template <class T> class TEntityProbe : public T {
public:
  using T::T;
  void Bind(TkvDXFEntity* AModel) { this->FEntity = AModel; }
  // The whole entity (common data, own fields, handles) when AWhole, else its own fields only.
  void Read(TkvDXFEntity* AModel, const std::vector<uint8_t>& ABytes, bool AWhole) {
    this->FEntity = AModel;
    this->FHandle = 0x40;
    // Before R2007 the handles follow the data in the same stream.
    this->FData = TdwgBitCursor(ABytes);
    this->FStringReader = this->CreateStringReader(this->FData, this->Version());
    if (AWhole)
      this->ReadData(this->FData);
    else
      this->ReadEntityData(this->FData);
  }
};

// A reader of one version without a file behind it.
struct TEntityReader {
  std::unique_ptr<TkvDWGImage> Picture = NewCADImage<TkvDWGImage>();
  TMemoryStream Stream;
  TdwgReader R{Picture->GetConverter(), Stream};
  explicit TEntityReader(TkvDWGVersion V) { R.SetVersion(V); }
};

// The own fields of AEntity (a new model object of class TModel) read by TReader.
template <class TReader, class TModel>
TkvEntityPtr<TModel> ReadOwn(TkvDWGVersion V, const TWrite& AWrite,
                             const std::function<void(TModel&)>& ABefore = nullptr) {
  TEntityReader E(V);
  TEntityProbe<TReader> P(&E.R);
  TkvEntityPtr<TModel> M(NewEntity<TModel>());
  if (ABefore) ABefore(*M);
  TDWGBitWriter W;
  AWrite(W);
  P.Read(M.get(), W.Bytes(), false);
  return M;
}

constexpr double Pi = std::numbers::pi;

std::string PointText(const TFPoint& P) {
  char B[96];
  std::snprintf(B, sizeof(B), "%.6f %.6f %.6f", P.X, P.Y, P.Z);
  return B;
}

} // namespace

TEST(DWGEntities, PackedCoordinatesDefaultToThePreviousPoint) {
  // An R2000 line with z-are-zero and equal ends: two RD, two DD that repeat them.
  auto L = ReadOwn<TdwgLine, TkvDXFLine>(
      acR2000, [](TDWGBitWriter& W) { W.B(1).RD(3.5).BB(0).RD(-2).BB(0).B(1).B(1); });
  EXPECT_EQ(PointText(L->GetPoint()), PointText({3.5, -2, 0}));
  EXPECT_EQ(PointText(L->GetPoint1()), PointText({3.5, -2, 0}));
  // A DD in full, then DD that repeat.
  auto P = ReadOwn<TdwgLine, TkvDXFLine>(acR2000, [](TDWGBitWriter& W) {
    W.B(0).RD(1).BB(3).RD(7).RD(2).BB(0).RD(4).BB(0).B(1).B(1);
  });
  EXPECT_EQ(PointText(P->GetPoint()), PointText({1, 2, 4}));
  EXPECT_EQ(PointText(P->GetPoint1()), PointText({7, 2, 4}));
  // A 3D face of four equal corners: one 2RD, one RD (not flat) and nine DD.
  auto F = ReadOwn<Tdwg3DFace, TkvDXF3dFace>(acR2000, [](TDWGBitWriter& W) {
    W.B(1).B(0).RD(1).RD(2).RD(3);
    for (int I = 0; I < 9; ++I)
      W.BB(0);
  });
  for (const TFPoint& C : {F->GetPoint(), F->GetPoint1(), F->GetPoint2(), F->GetPoint3()})
    EXPECT_EQ(PointText(C), PointText({1, 2, 3}));
  EXPECT_EQ(F->GetFlags(), 0);
}

TEST(DWGEntities, CurvesAndCorners) {
  // A radius of 0 leaves the model's radius; angles and ellipse parameters come in degrees.
  auto C = ReadOwn<TdwgCircle, TkvDXFCircle>(
      acR14, [](TDWGBitWriter& W) { W.BD(1).BD(2).BD(0).BD(0).BD(0).BD(0).BD(0).BD(1); },
      [](TkvDXFCircle& M) { M.SetRadius(5); });
  EXPECT_EQ(C->GetRadius(), 5);
  auto A = ReadOwn<TdwgArc, TkvDXFArc>(
      acR2000, [](TDWGBitWriter& W) { W.BD(0).BD(0).BD(0).BD(2).B(1).B(1).BD(Pi / 2).BD(Pi); });
  EXPECT_DOUBLE_EQ(A->GetRadius(), 2);
  EXPECT_DOUBLE_EQ(A->GetStartAngle(), 90);
  EXPECT_DOUBLE_EQ(A->GetEndAngle(), 180);
  auto E = ReadOwn<TdwgEllipse, TkvDXFEllipse>(acR2000, [](TDWGBitWriter& W) {
    W.BD(0).BD(0).BD(0).BD(4).BD(0).BD(0).BD(0).BD(0).BD(1).BD(0.5).BD(0).BD(2 * Pi);
  });
  EXPECT_DOUBLE_EQ(E->GetRatio(), 0.5);
  EXPECT_DOUBLE_EQ(E->GetEndAngle(), 360);
  EXPECT_EQ(PointText(E->GetRadPt()), PointText({4, 0, 0}));
  // Solid corners take the elevation as their Z.
  auto S = ReadOwn<TdwgSolid, TkvDXFSolid>(acR2000, [](TDWGBitWriter& W) {
    W.B(1).BD(7).RD(0).RD(0).RD(1).RD(0).RD(0).RD(1).RD(1).RD(1).B(1);
  });
  EXPECT_EQ(PointText(S->GetPoint3()), PointText({1, 1, 7}));
  EXPECT_EQ(PointText(S->GetPoint()), PointText({0, 0, 7}));
}

TEST(DWGEntities, SplineScenarios) {
  struct TRow {
    const char* Case;
    TkvDWGVersion V;
    uint16_t Scenario;
    int32_t KnotParameter; // R2013
    int32_t Controls, Fits, Knots;
  };
  const TRow Rows[] = {
      {"knots and control points", acR2000, 1, 0, 2, 0, 6},
      {"fit data", acR2000, 2, 0, 0, 3, 0},
      {"both: fit fields first, the fit points last", acR2000, 3, 0, 2, 3, 6},
      {"R2013, knot parameter 0: fit data", acR2013, 1, 0, 0, 3, 0},
      {"R2013, knot parameter 15: knots", acR2013, 1, 15, 2, 0, 6},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Case);
    const bool Fit = R.Fits > 0, Knots = R.Knots > 0;
    auto S = ReadOwn<TdwgSpline, TkvDXFSpline>(R.V, [&](TDWGBitWriter& W) {
      W.BS(R.Scenario);
      if (R.V >= acR2013) W.BL(0).BL(uint32_t(R.KnotParameter));
      W.BS(3);
      if (Fit) W.BD(1e-10).BD(1).BD(0).BD(0).BD(0).BD(1).BD(0).BL(uint32_t(R.Fits));
      if (Knots) W.B(1).B(0).B(0).BD(0).BD(0).BL(uint32_t(R.Knots)).BL(uint32_t(R.Controls)).B(1);
      for (int I = 0; I < R.Knots; ++I)
        W.BD(I < 3 ? 0 : 1);
      for (int I = 0; I < R.Controls; ++I)
        W.BD(I).BD(0).BD(0).BD(0.5);
      for (int I = 0; I < R.Fits; ++I)
        W.BD(10 + I).BD(0).BD(0);
    });
    EXPECT_EQ(S->ControlCount(), R.Controls);
    EXPECT_EQ(S->FitCount(), R.Fits);
    EXPECT_EQ(S->KnotCount(), R.Knots);
    EXPECT_EQ(S->GetDegree(), 3);
    if (Knots) {
      EXPECT_EQ(S->WeightCount(), R.Controls);
      EXPECT_EQ(S->GetFlags() & 4, 4); // rational
      EXPECT_FLOAT_EQ(S->GetWeight(1), 0.5f);
    }
    if (Fit) {
      EXPECT_EQ(PointText(S->GetFitPoint(2)), PointText({12, 0, 0}));
      EXPECT_EQ(PointText(S->GetBeginningTangent()), PointText({1, 0, 0}));
    }
  }
  // Counts beyond the record fail before anything is allocated for them.
  EXPECT_THROW((ReadOwn<TdwgSpline, TkvDXFSpline>(acR2000,
                                                  [](TDWGBitWriter& W) {
                                                    W.BS(1).BS(3).B(0).B(0).B(0).BD(0).BD(0);
                                                    W.BL(0x7FFFFFFF).BL(2).B(0);
                                                  })),
               EReadError);
}

// The common entity data of an R2000 entity in model space (colour word AColor), its own fields,
// then its handles (owner-less, no links, layer 0) and AHandles.
std::vector<uint8_t> WholeEntity(uint16_t AColor, const TWrite& AOwn, const TWrite& AHandles = {}) {
  TDWGBitWriter W;
  W.B(0).BB(2).BL(0).B(1).BS(AColor).BD(1).BB(0).BB(0).BS(0).RC(29);
  AOwn(W);
  W.H(3, 0).H(5, 0);
  if (AHandles) AHandles(W);
  return W.Bytes();
}

TEST(DWGEntities, LineTrueColourOfExtendedDataWins) {
  TEntityReader E(acR2000);
  E.R.SetACADAppID(0x12);
  TEntityProbe<TdwgLine> P(&E.R);
  TkvEntityPtr<TkvDXFLine> M(NewEntity<TkvDXFLine>());
  TkvCADExtendedData D;
  D.AddInt64(1001, 0x12, 1001);
  D.AddInt(1071, 0x0000FF00, 1071);
  // Other applications' data are not the line's.
  EXPECT_FALSE(P.AcceptsExtData(0x13));
  ASSERT_TRUE(P.AcceptsExtData(0x12));
  EXPECT_TRUE(P.ApplyExtData(D, 0x12));
  P.Read(M.get(),
         WholeEntity(1, [](TDWGBitWriter& W) { W.B(1).RD(0).BB(0).RD(0).BB(0).B(1).B(1); }), true);
  P.ResolveLinks();
  EXPECT_EQ(M->GetColorCAD().Active, acRGBColor);
  EXPECT_EQ(M->GetColorCAD().Color, 0x0000FF00u);
}

TEST(DWGEntities, SingleLineTextAppliedAfterItsStyle) {
  struct TRow {
    const char* Case;
    uint8_t DataFlags;
    TWrite Fields; // after the data flags
    TFPoint Point, Point1;
    double Rotation, Scale;
  };
  const TRow Rows[] = {
      {"data flags 0xFF: insertion, extrusion, thickness, height, text only",
       0xFF,
       [](TDWGBitWriter& W) { W.RD(1).RD(2).B(1).B(0).BD(5).RD(0.2).T("Hi"); },
       {1, 2, 0},
       {0, 0, 0},
       0,
       1},
      {"elevation, an alignment point equal to the insertion, rotation",
       0xFF & ~(1 | 2 | 8),
       [](TDWGBitWriter& W) {
         W.RD(3).RD(1).RD(2).BB(0).BB(0).B(1).B(1).RD(Pi / 2).RD(0.2).T("Hi");
       },
       {1, 2, 3},
       {1, 2, 3},
       90,
       1},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Case);
    TEntityReader E(acR2000);
    TEntityProbe<TdwgText> P(&E.R);
    TkvEntityPtr<TkvDXFText> M(NewEntity<TkvDXFText>());
    P.Read(M.get(),
           WholeEntity(
               7,
               [&](TDWGBitWriter& W) {
                 W.RC(R.DataFlags);
                 R.Fields(W);
               },
               [](TDWGBitWriter& W) { W.H(5, 0); }),
           true);
    // Nothing reaches the model before the links are resolved.
    EXPECT_EQ(M->GetText(), "");
    P.ResolveLinks();
    EXPECT_EQ(M->GetText(), "Hi");
    EXPECT_EQ(PointText(M->GetPoint()), PointText(R.Point));
    EXPECT_EQ(PointText(M->GetPoint1()), PointText(R.Point1));
    EXPECT_FLOAT_EQ(M->GetRotation(), float(R.Rotation));
    EXPECT_DOUBLE_EQ(M->GetScale(), R.Scale);
    EXPECT_NEAR(M->GetHeight(), 0.2, 1e-6);
  }
}

TEST(DWGEntities, AttributeDefinitionTextIsItsValue) {
  TEntityReader E(acR2000);
  TEntityProbe<TdwgAttdef> P(&E.R);
  TkvEntityPtr<TkvDXFAttdef> M(NewEntity<TkvDXFAttdef>());
  P.Read(M.get(),
         WholeEntity(
             7,
             [](TDWGBitWriter& W) {
               W.RC(0xFF).RD(0).RD(0).B(1).B(1).RD(1).T("Default");
               W.T("TAG").BS(0).RC(8).T("Prompt");
             },
             [](TDWGBitWriter& W) { W.H(5, 0); }),
         true);
  P.ResolveLinks();
  EXPECT_EQ(M->GetValue(), "Default");
  EXPECT_EQ(M->GetTag(), "TAG");
  EXPECT_EQ(M->GetFlags(), 8);
}

TEST(DWGEntities, MTextKeepsItsEscapesAndMarksTabsAndLineFeeds) {
  auto M = ReadOwn<TdwgMText, TkvDXFMText>(acR2000, [](TDWGBitWriter& W) {
    W.BD(1).BD(2).BD(0).BD(0).BD(0).BD(1).BD(1).BD(0).BD(0).BD(10).BD(2.5).BS(1).BS(1);
    W.BD(0).BD(0).T(std::string("A\tB\n\\U+00E9\0", 12)).BS(1).BD(1).B(0);
  });
  EXPECT_EQ(M->GetText(), "A^IB^J\\U+00E9");
  EXPECT_EQ(M->GetAlign(), 1);
  EXPECT_DOUBLE_EQ(M->GetHeight(), 2.5);
}

// Files up to R2013 keep an MText's columns as "ACAD" extended data; other applications'
// blocks of the same marks are not the text's columns.
TEST(DWGEntities, MTextColumnsComeFromTheACADExtendedData) {
  for (const uint64_t App : {uint64_t(0x12), uint64_t(0x13)}) {
    SCOPED_TRACE(App);
    TEntityReader E(acR2000);
    E.R.SetACADAppID(0x12);
    TEntityProbe<TdwgMText> P(&E.R);
    TkvEntityPtr<TkvDXFMText> M(NewEntity<TkvDXFMText>());
    P.Bind(M.get());
    TkvCADExtendedData D;
    D.AddInt64(1001, int64_t(App), 1001);
    D.AddString(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN", 1000);
    for (const auto& [Key, Value] : {std::pair{75, 2}, {79, 0}, {76, 2}, {78, 1}})
      D.AddInt16(1070, int16_t(Key), 1070), D.AddInt16(1070, int16_t(Value), 1070);
    D.AddInt16(1070, 48, 1070), D.AddDouble(1040, 10, 1040);
    D.AddInt16(1070, 49, 1070), D.AddDouble(1040, 1.5, 1040);
    // Three heights announced, two given: the block ends the list.
    D.AddInt16(1070, 50, 1070), D.AddInt16(1070, 3, 1070);
    D.AddDouble(1040, 5, 1040), D.AddDouble(1040, 3, 1040);
    D.AddString(1000, "ACAD_MTEXT_COLUMN_INFO_END", 1000);
    D.AddString(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN", 1000);
    D.AddInt16(1070, 46, 1070), D.AddDouble(1040, 7, 1040);
    D.AddString(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END", 1000);
    EXPECT_EQ(P.ApplyExtData(D, App), App == 0x12);
    TDWGBitWriter W;
    W.BD(1).BD(2).BD(0).BD(0).BD(0).BD(1).BD(1).BD(0).BD(0).BD(30).BD(2.5).BS(1).BS(1);
    W.BD(0).BD(0).T("one two three four").BS(1).BD(1).B(0);
    P.Read(M.get(), W.Bytes(), false);
    const TkvMTextColumns* C = M->GetColumns();
    if (App != 0x12) {
      EXPECT_EQ(C, nullptr);
      continue;
    }
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->Type, 2);
    EXPECT_EQ(C->Count, 2);
    EXPECT_FALSE(C->AutoHeight);
    EXPECT_TRUE(C->FlowReversed);
    EXPECT_EQ(C->Width, 10);
    EXPECT_EQ(C->Gutter, 1.5);
    EXPECT_EQ(C->Heights, (std::vector<double>{5, 3}));
    EXPECT_EQ(C->DefinedHeight, 7);
    EXPECT_EQ(M->GetText(), "one two three four");
  }
}

TEST(DWGEntities, ToleranceGapOfExtendedDataOnlyInR14) {
  for (TkvDWGVersion V : {acR14, acR2000}) {
    SCOPED_TRACE(int(V));
    TEntityReader E(V);
    E.R.SetACADAppID(0x12);
    TEntityProbe<TdwgTolerance> P(&E.R);
    TkvEntityPtr<TkvDXFTolerance> M(NewEntity<TkvDXFTolerance>());
    P.Bind(M.get());
    TkvCADExtendedData D;
    D.AddInt64(1001, 0x12, 1001);
    D.AddString(1000, "DSTYLE", 1000);
    D.AddByte(1002, 0, 1002);
    D.AddInt16(1070, 176, 1070);
    D.AddInt16(1070, 3, 1070);
    D.AddInt16(1070, 147, 1070);
    D.AddDouble(1040, 0.5, 1040);
    D.AddByte(1002, 1, 1002);
    D.AddInt16(1070, 140, 1070);
    D.AddDouble(1040, 9, 1040);
    EXPECT_TRUE(P.ApplyExtData(D, 0x12));
    TDWGBitWriter W;
    if (V <= acR14) W.BS(0).BD(0).BD(0);
    W.BD(1).BD(1).BD(0).BD(1).BD(0).BD(0).BD(0).BD(0).BD(1).T("{\\Fgdt;j}");
    P.Read(M.get(), W.Bytes(), false);
    P.ResolveLinks();
    EXPECT_EQ(M->GetDimlineColor().Color, 3u);
    EXPECT_EQ(M->HasOwnGAP(), V == acR14);
    EXPECT_EQ(M->GetText(), "{\\Fgdt;j}");
    // Past the closing brace nothing counts.
    EXPECT_NE(M->GetHeight(), 9);
  }
}

} // namespace dwgentities_test
