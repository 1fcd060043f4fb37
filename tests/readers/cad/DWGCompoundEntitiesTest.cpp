// The readers of inserts, polylines, multilines, dimensions, leaders, hatches, images and OLE
// frames on records built here bit by bit (R2000 and R2004 layouts).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "DWGRecordBuilder.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/Dimension.h"
#include "model/entities/Hatch.h"
#include "model/entities/ImageDef.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Leader.h"
#include "model/entities/MInsert.h"
#include "model/entities/MLine.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Polyline.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "readers/cad/dwg/DWGDimensions.h"
#include "readers/cad/dwg/DWGInserts.h"
#include "readers/cad/dwg/DWGRaster.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgcompound_entities_test {

using namespace kvtest;

namespace {

constexpr double Pi = std::numbers::pi;

using TW = TDWGBitWriter;

void Write3BD(TW& W, const TFPoint& P) {
  W.BD(P.X).BD(P.Y).BD(P.Z);
}
void Write2RD(TW& W, double X, double Y) {
  W.RD(X).RD(Y);
}
// A DD that keeps its default, or one stored in full.
void WriteDD(TW& W, double AValue, double ADefault) {
  if (AValue == ADefault)
    W.BB(0);
  else
    W.BB(3).RD(AValue);
}

// A model-space entity of type AType with its own fields and handles.
TDWGRecord ModelEntity(TkvDWGVersion V, uint64_t AHandle, int AType, TDWGBody AData,
                       TDWGBody AHandles = nullptr) {
  return {AHandle, AType, DWGEntityBody(V, {.Mode = 2}, std::move(AData), std::move(AHandles))};
}

// The attribute handles an insert listed.
int32_t& InsertChildren() {
  static int32_t N = 0;
  return N;
}
class TInsertProbe : public TdwgInsert {
public:
  using TdwgInsert::TdwgInsert;
  void ReadData(TdwgBitCursor& C) override {
    TdwgInsert::ReadData(C);
    InsertChildren() = GetChildCount();
  }
};

// The common arrow block of each leader as its reader leaves it (the passes after reading turn
// placeholders into blocks).
std::map<uint64_t, TkvDXFEntity*>& LeaderArrows() {
  static std::map<uint64_t, TkvDXFEntity*> M;
  return M;
}
class TLeaderProbe : public TdwgLeader {
public:
  using TdwgLeader::TdwgLeader;
  void ResolveLinks() override {
    TdwgLeader::ResolveLinks();
    if (auto* L = EntityCast<TkvDXFLeader>(FEntity)) LeaderArrows()[FHandle] = L->GetDIMBLK();
  }
};

class TEntitiesReader : public TDWGRecordsReader {
public:
  using TDWGRecordsReader::TDWGRecordsReader;
  const TdwgTypeRow& TypeRow(int32_t AType) const override {
    static const TdwgTypeRow Insert{&MakeDWGReader<TInsertProbe>, &TkvDXFInsert::StaticClass()};
    static const TdwgTypeRow Leader{&MakeDWGReader<TLeaderProbe>, &TkvDXFLeader::StaticClass()};
    if (AType == 7) return Insert;
    if (AType == 45) return Leader;
    return TDWGRecordsReader::TypeRow(AType);
  }
};

using TRecords = TDWGRecords<TEntitiesReader>;

// The insert fields up to the attributes flag.
TDWGBody InsertData(TkvDWGVersion V, std::function<void(TW&)> AScale, bool AAttribs = false,
                    uint32_t ACount = 0) {
  return [=](TW& W) {
    Write3BD(W, {1, 2, 3});
    AScale(W);
    W.BD(Pi / 2);
    Write3BD(W, {0, 0, 1});
    W.B(AAttribs);
    if (AAttribs && V >= acR2004) W.BL(ACount);
  };
}

} // namespace

TEST(DWGEntities, InsertScale) {
  struct TRow {
    uint8_t Flags;
    std::function<void(TW&)> Values;
    TFPoint Scale;
    const char* Case;
  };
  const TRow Rows[] = {
      {3, [](TW&) {}, {1, 1, 1}, "flags 3 store nothing"},
      {2, [](TW& W) { W.RD(2.5); }, {2.5, 2.5, 2.5}, "flags 2: one RD for the three"},
      {1,
       [](TW& W) {
         WriteDD(W, 1, 1);
         WriteDD(W, 4, 1);
       },
       {1, 1, 4},
       "flags 1: X 1, Y and Z defaulted by X"},
      {0,
       [](TW& W) {
         W.RD(2);
         WriteDD(W, 2, 2);
         WriteDD(W, -3, 2);
       },
       {2, 2, -3},
       "flags 0: X, then Y and Z defaulted by X"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const TkvDWGVersion V = acR2000;
    auto Scale = [&](TW& W) {
      W.BB(Row.Flags);
      Row.Values(W);
    };
    TRecords O(V, {ModelEntity(V, 0x20, 7, InsertData(V, Scale), [](TW& W) { W.H(5, 0x99); })});
    EXPECT_EQ(O.Read(), "");
    auto* I = EntityCast<TkvDXFInsert>(O.Obj(0x20));
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->GetScale(), Row.Scale);
    EXPECT_EQ(I->GetPoint(), (TFPoint{1, 2, 3}));
    EXPECT_FLOAT_EQ(I->GetAngle(), 90);
    EXPECT_EQ(I->GetBlockRecord(), nullptr); // 0x99 is no block record
    EXPECT_EQ(InsertChildren(), 0);
  }
}

TEST(DWGEntities, InsertAttributeHandles) {
  // R2004 lists exactly the counted attributes; the handle after them is not one.
  const TkvDWGVersion V = acR2004;
  auto Scale = [](TW& W) { W.BB(3); };
  TRecords O(V, {ModelEntity(V, 0x20, 7, InsertData(V, Scale, true, 2),
                             [](TW& W) { W.H(5, 0x99).H(4, 0x31).H(4, 0x32).H(3, 0x33); })});
  EXPECT_EQ(O.Read(), "");
  ASSERT_NE(O.Obj(0x20), nullptr);
  EXPECT_EQ(InsertChildren(), 2);
}

TEST(DWGEntities, MInsertGrid) {
  struct TRow {
    uint16_t Cols, Rows;
    int32_t ExpectCols, ExpectRows;
  };
  for (const TRow& Row : {TRow{3, 2, 3, 2}, TRow{65535, 65535, 65535, 65535}, TRow{0, 0, 1, 1}}) {
    const TkvDWGVersion V = acR2000;
    TDWGBody Data = [&, Base = InsertData(V, [](TW& W) { W.BB(3); })](TW& W) {
      Base(W);
      W.BS(Row.Cols).BS(Row.Rows).BD(10).BD(20);
    };
    TRecords O(V, {ModelEntity(V, 0x20, 8, Data, [](TW& W) { W.H(5, 0x99); })});
    EXPECT_EQ(O.Read(), "");
    auto* M = EntityCast<TkvCADMInsert>(O.Obj(0x20));
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->GetNumCols(), Row.ExpectCols);
    // The counts are kept as read, however many cells they make; a zero count is ignored.
    EXPECT_EQ(M->GetNumRows(), Row.ExpectRows);
    EXPECT_EQ(M->GetColSpacing(), 10);
    EXPECT_EQ(M->GetRowSpacing(), 20);
  }
}

TEST(DWGEntities, PolylineVertices) {
  for (TkvDWGVersion V : {acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    const uint64_t P = 0x20;
    TDWGBody PolyData = [V](TW& W) {
      W.BS(1).BS(0).BD(0.1).BD(0.2).B(1).BD(5).B(1); // closed, widths, no thickness, elevation
      if (V >= acR2004) W.BL(2);
    };
    // The vertices listed from R2004, the first and the last before; then the end of sequence.
    TDWGBody PolyHandles = [](TW& W) { W.H(4, 0x21).H(4, 0x22).H(3, 0x23); };
    // A negative start width stands for both widths and no end width is stored.
    auto Vertex = [](double AStart, double AEnd, double ABulge) -> TDWGBody {
      return [=](TW& W) {
        W.RC(0);
        Write3BD(W, {AStart, ABulge, 0});
        W.BD(AStart);
        if (AStart >= 0) W.BD(AEnd);
        W.BD(ABulge).BD(0);
      };
    };
    // Before R2004 the vertices are chained; the chain goes on to the end of the sequence and a
    // line, which the polyline does not take.
    const uint64_t Next1 = V < acR2004 ? 0x22 : 0, Next2 = V < acR2004 ? 0x24 : 0;
    TRecords O(V, {{P, 15, DWGEntityBody(V, {.Mode = 2}, PolyData, PolyHandles)},
                   {0x21, 10, DWGEntityBody(V, {.Owner = P, .Next = Next1}, Vertex(-0.5, 0, 0.25))},
                   {0x22, 10, DWGEntityBody(V, {.Owner = P, .Next = Next2}, Vertex(1, 2, 0))},
                   ModelEntity(V, 0x24, 19, [](TW& W) {
                     W.B(1).RD(0);
                     WriteDD(W, 1, 0);
                     W.RD(0);
                     WriteDD(W, 1, 0);
                     W.B(1).B(1);
                   })});
    EXPECT_EQ(O.Read(), "");
    auto* L = EntityCast<TkvDXFPolyline>(O.Obj(P));
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(L->GetClosed());
    EXPECT_EQ(L->GetStartWidth(), 0.1);
    EXPECT_EQ(L->GetEndWidth(), 0.2);
    EXPECT_EQ(L->GetElevation(), 5);
    ASSERT_EQ(L->VertexCount(), 2);
    const TkvDXFVertex* A = L->GetVertex(0);
    EXPECT_EQ(A->GetHandle(), 0x21u);
    EXPECT_EQ(A->GetStartWidth(), 0.5);
    EXPECT_EQ(A->GetEndWidth(), 0.5);
    EXPECT_EQ(A->GetBulge(), 0.25);
    EXPECT_EQ(L->GetVertex(1)->GetStartWidth(), 1);
    EXPECT_EQ(L->GetVertex(1)->GetEndWidth(), 2);
  }
}

TEST(DWGEntities, PolygonMeshDensity) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {ModelEntity(
                    V, 0x20, 30, [](TW& W) { W.BS(16 | 1).BS(0).BS(4).BS(3).BS(8).BS(0); },
                    [](TW& W) { W.H(4, 0).H(4, 0).H(3, 0); })});
  EXPECT_EQ(O.Read(), "");
  auto* L = EntityCast<TkvDXFPolyline>(O.Obj(0x20));
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetMeshM(), 8);
  EXPECT_EQ(L->GetMeshN(), 3);
  EXPECT_TRUE(L->GetClosed());
}

TEST(DWGEntities, LightWeightPolyline) {
  const TkvDWGVersion V = acR2000;
  // One point, two bulges and two widths: only the first of each applies. Closed and plinegen.
  TRecords O(V, {ModelEntity(V, 0x20, 77, [](TW& W) {
               W.BS(16 | 32 | 256 | 512 | 4).BD(0.3);
               W.BL(1).BL(2).BL(2);
               Write2RD(W, 4, 5);
               W.BD(0.5).BD(0.7);
               W.BD(1).BD(2).BD(3).BD(4);
             })});
  EXPECT_EQ(O.Read(), "");
  auto* L = EntityCast<TkvDXFLWPolyline>(O.Obj(0x20));
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(L->GetClosed());
  EXPECT_TRUE(L->GetIsPLinegen());
  EXPECT_EQ(L->GetGlobalWidth(), 0.3);
  // Kept packed: no vertex objects until asked for.
  EXPECT_TRUE(L->HasPackedVertices());
  ASSERT_EQ(L->VertexCount(), 1);
  EXPECT_EQ(L->VertexPoint(0), (TFPoint{4, 5, 0}));
  EXPECT_EQ(L->VertexBulge(0), 0.5);
  EXPECT_EQ(L->VertexStartWidth(0), 1);
  EXPECT_EQ(L->VertexEndWidth(0), 2);
  EXPECT_EQ(L->GetVertex(0)->GetEndWidth(), 2);
}

TEST(DWGEntities, LightWeightPolylineWithFewerBulgesThanPoints) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {ModelEntity(V, 0x20, 77, [](TW& W) {
               W.BS(16).BL(3).BL(1);
               Write2RD(W, 1, 2);
               WriteDD(W, 3, 1);
               WriteDD(W, 4, 2);
               WriteDD(W, 5, 3);
               WriteDD(W, 6, 4);
               W.BD(-1);
             })});
  EXPECT_EQ(O.Read(), "");
  auto* L = EntityCast<TkvDXFLWPolyline>(O.Obj(0x20));
  ASSERT_NE(L, nullptr);
  ASSERT_EQ(L->VertexCount(), 3);
  EXPECT_EQ(L->VertexPoint(2), (TFPoint{5, 6, 0}));
  EXPECT_EQ(L->VertexBulge(0), -1);
  EXPECT_EQ(L->VertexBulge(1), 0);
  EXPECT_EQ(L->VertexBulge(2), 0);
  EXPECT_EQ(L->VertexStartWidth(2), 0);
  // The vertex objects made on demand carry the same values.
  EXPECT_EQ(L->GetVertex(0)->GetBulge(), -1);
  EXPECT_EQ(L->GetVertex(2)->GetPoint(), (TFPoint{5, 6, 0}));
}

// A converter wrote per-vertex widths without their flag and count: the reader stops before
// them, and the handles are still found where the record's size field says.
TEST(DWGEntities, HandlesStartAtTheRecordsBitSizePastUnreadData) {
  for (const TkvDWGVersion V : {acR14, acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    TRecords O(V,
               {{0x20, 77, DWGEntityBody(V, {.Mode = 2, .Next = 0x21, .Layer = 0x10}, [V](TW& W) {
                   W.BS(512 | 16 | 4).BD(0);
                   W.BL(2).BL(2);
                   Write2RD(W, 593.66, 1.19);
                   if (V <= acR14) {
                     Write2RD(W, 592.07, 1.56);
                   } else {
                     WriteDD(W, 592.07, 593.66);
                     WriteDD(W, 1.56, 1.19);
                   }
                   W.BD(0.49).BD(0);
                   for (const double Wd : {0.01, 0.32, 0.53, 0.5})
                     W.RD(Wd);
                 })}});
    EXPECT_EQ(O.Read(), "");
    auto* L = EntityCast<TkvDXFLWPolyline>(O.Obj(0x20));
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(L->GetClosed());
    ASSERT_EQ(L->VertexCount(), 2);
    EXPECT_EQ(L->GetVertex(1)->GetPoint(), (TFPoint{592.07, 1.56, 0}));
    EXPECT_EQ(L->GetVertex(0)->GetBulge(), 0.49);
    EXPECT_EQ(L->GetVertex(0)->GetStartWidth(), 0);
  }
}

TEST(DWGEntities, MultilineStyleColoursAndLineTypes) {
  const TkvDWGVersion V = acR2000;
  TDWGBody Style = [](TW& W) {
    W.BS(0);
    DWGObjectCommon(W, V);
    W.T("TWO").T("");
    W.BS(1 | 32 | 4); // pairs exchanged: 2 | 64 | 4
    W.BS(256).BD(0).BD(0);
    W.RC(2);
    W.BD(0.5).BS(7).BS(32767);
    W.BD(-0.5).BS(0).BS(32766);
    W.H(4, 0).H(3, 0);
  };
  TRecords O(V, {{0x30, 73, Style}});
  O.R->ReadObjects();
  // The standard line types where the table's reader leaves them, then the style read again.
  TkvDXFGroup* LTypes = O.Conv()->GetSection(csLTypes);
  if (!LTypes) LTypes = O.Conv()->NewNamedTable("LTYPE");
  ASSERT_NE(LTypes, nullptr);
  const char* Names[] = {"BYBLOCK", "BYLAYER", "CONTINUOUS"};
  for (int32_t I = 0; I < 3; ++I) {
    TkvEntityPtr<> L;
    if (TkvDXFEntity* Old = LTypes->FindEntByName(Names[I]); Old && LTypes->RemoveEntity(Old))
      L.reset(Old);
    else {
      L.reset(NewEntity<TkvDXFLineType>());
      L->SetName(Names[I]);
    }
    LTypes->InsertEntity(I, std::move(L));
  }
  const int32_t I = O.R->ObjectMap().IndexOfHandle(0x30);
  O.R->ObjectMap().ClearObject(I);
  O.R->ObjectMap().SetObjectLoaded(I, false);
  auto* S = EntityCast<TkvMLineStyle>(O.R->FindObject(nullptr, 0x30));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetName(), "TWO");
  EXPECT_EQ(S->GetFlags(), 2 | 64 | 4);
  ASSERT_EQ(S->GetCount(), 2);
  EXPECT_EQ(S->GetEntry(0)->GetColorCAD().Color, 0x1FFFFFFFu);
  EXPECT_EQ(S->GetEntry(1)->GetColorCAD().Color, 0x3FFFFFFFu);
  ASSERT_NE(S->GetEntry(0)->GetLineType(), nullptr);
  EXPECT_EQ(S->GetEntry(0)->GetLineType()->GetName(), "BYLAYER");
  ASSERT_NE(S->GetEntry(1)->GetLineType(), nullptr);
  EXPECT_EQ(S->GetEntry(1)->GetLineType()->GetName(), "BYBLOCK");
  EXPECT_EQ(S->GetEntry(1)->GetOffset(), -0.5);
}

TEST(DWGEntities, DimensionFlags) {
  struct TRow {
    int Type;
    uint8_t Flags;
    int32_t Expected;
    const char* Case;
  };
  const TRow Rows[] = {
      {22, 1, 1, "aligned, bit 0 set: the type bits alone"},
      {22, 0 | 2, 128 | 32 | 1, "aligned, bit 0 clear: user text; bit 1 adds 32"},
      {25, 1, 4, "radius"},
      {26, 1, 3, "diameter: the radius fields, its own type"},
      {21, 1, 0, "linear: rotation not read"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const TkvDWGVersion V = acR2000;
    TDWGBody Data = [&](TW& W) {
      Write3BD(W, {0, 0, 1});
      Write2RD(W, 7, 8);
      W.BD(0).RC(Row.Flags).T("<>").BD(0).BD(0);
      Write3BD(W, {1, 1, 1});
      W.BD(0);
      W.BS(0).BS(0).BD(1).BD(1);
      Write2RD(W, 9, 10);
      Write3BD(W, {1, 0, 0});
      Write3BD(W, {2, 0, 0});
      if (Row.Type != 25 && Row.Type != 26) Write3BD(W, {3, 0, 0});
      W.BD(Row.Type == 21 ? Pi / 6 : 0);
      if (Row.Type == 21) W.BD(Pi / 6);
    };
    TRecords O(V, {ModelEntity(V, 0x20, Row.Type, Data, [](TW& W) { W.H(5, 0x50).H(5, 0x51); })});
    EXPECT_EQ(O.Read(), "");
    auto* D = EntityCast<TkvDXFDimension>(O.Obj(0x20));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->GetFlags(), Row.Expected);
    EXPECT_EQ(D->GetMiddlePoint(), (TFPoint{7, 8, 0}));
    // (Rotated and aligned dimensions without their block get one made after the load.)
    if (Row.Type >= 25) {
      EXPECT_EQ(D->GetPoint(), (TFPoint{9, 10, 0}));
    }
    EXPECT_EQ(D->GetTextOverride(), "<>");
    EXPECT_EQ(D->GetAngle(), 0);
    if (Row.Type == 21 || Row.Type == 22) {
      EXPECT_EQ(D->GetLinDefPoint1(), (TFPoint{1, 0, 0}));
      EXPECT_EQ(D->GetDefPoint(), (TFPoint{3, 0, 0}));
    } else
      EXPECT_EQ(D->GetRadDefPoint(), (TFPoint{2, 0, 0}));
  }
}

namespace {

// A leader of two vertices with its ACAD extended data AItems (none when empty).
TDWGRecord Leader(uint64_t AHandle, int16_t AAnnotation, const std::vector<uint8_t>& AItems) {
  const TkvDWGVersion V = acR2000;
  TDWGBody Data = [=](TW& W) {
    W.B(0).BS(uint16_t(AAnnotation)).BS(0).BL(2);
    Write3BD(W, {0, 0, 0});
    Write3BD(W, {10, 0, 0});
    Write3BD(W, {0, 0, 0});
    Write3BD(W, {0, 0, 1});
    Write3BD(W, {1, 0, 0});
    Write3BD(W, {0, 0, 0});
    Write3BD(W, {0, 0, 0});
    W.BD(1).BD(4);     // box height and width
    W.B(1).B(1);       // hook line on the x direction, arrowhead
    W.BS(0).B(1).B(0); // a hook line that the path does not hold yet
  };
  TDWGBody Body = DWGEntityBody(V, {.Mode = 2}, Data, [](TW& W) { W.H(5, 0).H(5, 0); });
  return {AHandle, 45, [=](TW& W) {
            if (!AItems.empty()) {
              W.BS(uint16_t(AItems.size())).H(5, 0x12);
              for (uint8_t B : AItems)
                W.RC(B);
            }
            Body(W); // starts with its own end of extended data
          }};
}

// The ACAD block "DSTYLE" { AItems }.
std::vector<uint8_t> DStyle(const std::function<void(TW&)>& AItems) {
  TW W;
  W.RC(0).RS(6).RC(30);
  for (char C : std::string("DSTYLE"))
    W.RC(uint8_t(C));
  W.RC(2).RC(0);
  AItems(W);
  W.RC(2).RC(1);
  return W.Bytes();
}

} // namespace

TEST(DWGEntities, LeaderOverrides) {
  const auto Size = DStyle([](TW& W) { W.RC(70).RS(41).RC(40).RD(2.5); });
  const auto Dot = DStyle([](TW& W) {
    W.RC(70).RS(5).RC(0).RS(4).RC(30);
    for (char C : std::string("_DOT"))
      W.RC(uint8_t(C));
  });
  LeaderArrows().clear();
  TRecords O(acR2000, {Leader(0x20, 0, {}), Leader(0x21, 0, Size), Leader(0x22, 3, Dot),
                       Leader(0x23, 3, Dot)});
  O.R->SetACADAppID(0x12);
  EXPECT_EQ(O.Read(), "");
  auto* Plain = EntityCast<TkvDXFLeader>(O.Obj(0x20));
  auto* Sized = EntityCast<TkvDXFLeader>(O.Obj(0x21));
  auto* Dot1 = EntityCast<TkvDXFLeader>(O.Obj(0x22));
  auto* Dot2 = EntityCast<TkvDXFLeader>(O.Obj(0x23));
  ASSERT_TRUE(Plain && Sized && Dot1 && Dot2);
  EXPECT_EQ(Sized->GetArrowSize(), 2.5);
  EXPECT_EQ(Sized->GetArrowScale(), Plain->GetArrowScale());
  // An annotation with a hook line adds the hook line's vertex; annotation type 3 is none.
  EXPECT_EQ(Plain->Controls().GetCount(), 3);
  EXPECT_EQ(Dot1->Controls().GetCount(), 2);
  // No block "_DOT" in the drawing: one placeholder of that name for every leader.
  TkvDXFEntity* Arrow = LeaderArrows()[0x22];
  ASSERT_NE(Arrow, nullptr);
  EXPECT_TRUE(Arrow->IsLinkObject());
  EXPECT_EQ(Arrow->GetName(), "_DOT");
  EXPECT_EQ(LeaderArrows()[0x23], Arrow);
}

namespace {

// A hatch of one path of the edges AEdges (R2000, or R2004 with the gradient AGradient).
TDWGRecord Hatch(TkvDWGVersion V, uint64_t AHandle, bool ASolid, TDWGBody AEdges,
                 TDWGBody AGradient = nullptr) {
  return ModelEntity(V, AHandle, 78, [=](TW& W) {
    if (V >= acR2004) AGradient(W);
    W.BD(2);
    Write3BD(W, {0, 0, 1});
    W.T(ASolid ? "SOLID" : "ANSI31");
    W.B(ASolid).B(0);
    W.BL(1).BL(1); // one path, flags 1
    AEdges(W);
    W.BL(0);       // source boundary objects
    W.BS(0).BS(1); // style, pattern type
    if (!ASolid) {
      W.BD(0).BD(1).B(0).BS(1);
      W.BD(Pi / 4).BD(0).BD(0).BD(0).BD(1).BS(0); // a line without dashes
    }
    W.BL(0); // seeds
  });
}

TDWGBody OneArc(uint8_t AType = 2) {
  return [=](TW& W) {
    W.BL(1).RC(AType);
    Write2RD(W, 1, 1);
    W.BD(2).BD(0).BD(Pi).B(1);
  };
}

TDWGBody Gradient(int32_t AIsGradient) {
  return [=](TW& W) {
    W.BL(uint32_t(AIsGradient)).BL(0).BD(Pi / 2).BD(0).BL(0).BD(0);
    W.BL(3);
    for (uint16_t C : {1, 3, 5})
      W.BD(0).BS(C);
    W.T("LINEAR");
  };
}

} // namespace

TEST(DWGEntities, SolidHatchBecomesACurvePolygon) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {Hatch(V, 0x20, true, OneArc())});
  EXPECT_EQ(O.Read(), "");
  TkvDXFEntity* E = O.Obj(0x20);
  auto* P = EntityCast<TkvCADCurvePolygon>(E);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(EntityCast<TkvCADHatch>(E), nullptr);
  EXPECT_EQ(P->GetHandle(), 0x20u);
  EXPECT_GE(O.R->ModelBlock()->IndexOfEntity(P), 0);
  ASSERT_EQ(P->GetBoundaryDataCount(), 1);
  ASSERT_EQ(P->GetBoundaryData(0)->GetCount(), 1);
  auto* Arc = dynamic_cast<Tkv2DArc*>(P->GetBoundaryData(0)->GetItem(0));
  ASSERT_NE(Arc, nullptr);
  EXPECT_DOUBLE_EQ(Arc->GetStartParam(), 0);
  EXPECT_DOUBLE_EQ(Arc->GetEndParam(), 180);
  EXPECT_EQ(P->GetElevation(), (TFPoint{0, 0, 2}));
}

TEST(DWGEntities, HatchPatternsAndEdges) {
  const TkvDWGVersion V = acR2000;
  // An edge of unknown type leaves nothing readable after it: the hatch is dropped.
  TRecords O(V, {Hatch(V, 0x20, false, OneArc()), Hatch(V, 0x21, false, OneArc(9))});
  EXPECT_EQ(O.Read(), "");
  EXPECT_EQ(O.Obj(0x21), nullptr);
  auto* H = EntityCast<TkvCADHatch>(O.Obj(0x20));
  ASSERT_NE(H, nullptr);
  ASSERT_EQ(H->GetHatchPatternData().size(), 1u);
  const TkvHatchPatternData& L = *H->GetHatchPatternData()[0];
  EXPECT_DOUBLE_EQ(L.LineAngle, 45);
  EXPECT_EQ(L.Offset, (TFPoint{0, 1, 0}));
  EXPECT_FALSE(L.IsDash);
  EXPECT_TRUE(L.Lines.empty());
}

TEST(DWGEntities, HatchGradient) {
  const TkvDWGVersion V = acR2004;
  TRecords O(V, {Hatch(V, 0x20, true, OneArc(), Gradient(1)),
                 Hatch(V, 0x21, true, OneArc(), Gradient(0))});
  EXPECT_EQ(O.Read(), "");
  auto* G = EntityCast<TkvCADCurvePolygon>(O.Obj(0x20));
  auto* N = EntityCast<TkvCADCurvePolygon>(O.Obj(0x21));
  ASSERT_TRUE(G && N);
  // Three colours: the first two are kept.
  EXPECT_EQ(G->GetGradientColorCAD(0).Color, 1u);
  EXPECT_EQ(G->GetGradientColorCAD(1).Color, 3u);
  EXPECT_DOUBLE_EQ(G->GetGradientAngle(), 90);
  EXPECT_TRUE(G->GetGradientUseCenter());
  EXPECT_EQ(G->GetGradientName(), "LINEAR");
  // Read whole but not used: no gradient, and the boundary after it read in step.
  EXPECT_EQ(N->GetGradientName(), "");
  EXPECT_EQ(N->GetBoundaryDataCount(), 1);
}

TEST(DWGEntities, MPolygonReadsClosedBeforeBulges) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {ModelEntity(V, 0x20, 500, [](TW& W) {
               W.BL(0).BD(0);
               Write3BD(W, {0, 0, 1});
               W.T("").B(0);
               W.BL(1).B(1).B(0).BL(3); // closed, no bulges, three vertices
               Write2RD(W, 0, 0);
               Write2RD(W, 1, 0);
               Write2RD(W, 0, 1);
               W.BS(0);
               W.BD(0).BD(1).B(0).BS(0); // pattern without lines
               W.BS(5);                  // fill colour
               Write2RD(W, 3, 4);
               W.BL(0);
             })});
  O.R->AddClass(500, 87, "MPOLYGON");
  EXPECT_EQ(O.Read(), "");
  auto* M = EntityCast<TkvCADMPolygon>(O.Obj(0x20));
  ASSERT_NE(M, nullptr);
  ASSERT_EQ(M->GetBoundaryDataCount(), 1);
  auto* E = dynamic_cast<Tkv2DPolyline*>(M->GetBoundaryData(0)->GetItem(0));
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->GetClosed());
  EXPECT_EQ(E->GetVertexCount(), 3);
  EXPECT_EQ(M->GetFillColor().Color, 5u);
  EXPECT_EQ(M->GetOffset(), (TFPoint{3, 4, 0}));
}

TEST(DWGEntities, ImageClipBoundary) {
  const TkvDWGVersion V = acR2000;
  TRecords O(V, {ModelEntity(
                     V, 0x20, 500,
                     [](TW& W) {
                       W.BL(0);
                       Write3BD(W, {1, 2, 0});
                       Write3BD(W, {1, 0, 0});
                       Write3BD(W, {0, 1, 0});
                       Write2RD(W, 640, 480);
                       W.BS(7).B(1).RC(50).RC(50).RC(0).BS(1);
                       Write2RD(W, -0.5, -0.5);
                       Write2RD(W, 639.5, 479.5);
                     },
                     [](TW& W) { W.H(5, 0x40).H(5, 0); }),
                 {0x40, 501, [](TW& W) {
                    W.BS(0);
                    DWGObjectCommon(W, V);
                    W.BL(0);
                    Write2RD(W, 640, 480);
                    W.T("").B(1).RC(0);
                    Write2RD(W, 1, 1);
                    W.H(4, 0).H(3, 0);
                  }}});
  O.R->AddClass(500, 54, "IMAGE");
  O.R->AddClass(501, 55, "IMAGEDEF");
  EXPECT_EQ(O.Read(), "");
  auto* I = EntityCast<TkvDXFImageEnt>(O.Obj(0x20));
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetSize(), (TFPoint{640, 480, 0}));
  EXPECT_EQ(I->GetFlags(), 7);
  EXPECT_EQ(I->GetClippingBoundaryType(), 1);
  ASSERT_EQ(I->GetClipPointsCount(), 2);
  EXPECT_EQ(I->GetClipPoint(1).X, 639.5);
  // The definition without a file path is named all the same.
  auto* D = EntityCast<TkvDXFImageDef>(O.Obj(0x40));
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(I->GetImageDefRef(), D);
  EXPECT_FALSE(D->GetName().empty());
}

namespace {

// The group-code form's reading on its own.
class TImageCodes : public TdwgImageEnt {
public:
  TImageCodes(TdwgReader* AReader, TkvDXFEntity* AEntity) : TdwgImageEnt(AReader) {
    FEntity = AEntity;
  }
  void Run(TdwgBitCursor& C) { ReadGroupCodes(C); }
};

} // namespace

TEST(DWGEntities, ImageGroupCodesEndAfterTheCountedVertices) {
  TRecords O(acR2000, {});
  TkvEntityPtr<TkvDXFImageEnt> Image(NewEntity<TkvDXFImageEnt>());
  TImageCodes R(O.R.get(), Image.get());
  TW W;
  for (int I = 0; I < 103; ++I)
    W.Bit(0);
  W.BS(10);
  Write3BD(W, {1, 2, 3});
  W.BS(91).BL(4);
  for (int I = 0; I < 5; ++I) {
    W.BS(14);
    Write3BD(W, {double(I), 0, 0});
  }
  W.BS(10);
  Write3BD(W, {9, 9, 9});
  TdwgBitCursor C(W.Bytes());
  R.Run(C);
  EXPECT_EQ(Image->GetClipPointsCount(), 4);
  EXPECT_EQ(Image->GetPoint(), (TFPoint{1, 2, 3}));
  // A code of unknown value size ends the list.
  TkvEntityPtr<TkvDXFImageEnt> Other(NewEntity<TkvDXFImageEnt>());
  TImageCodes R2(O.R.get(), Other.get());
  TW W2;
  for (int I = 0; I < 103; ++I)
    W2.Bit(0);
  W2.BS(999).BS(10);
  Write3BD(W2, {9, 9, 9});
  TdwgBitCursor C2(W2.Bytes());
  R2.Run(C2);
  EXPECT_EQ(Other->GetPoint(), (TFPoint{0, 0, 0}));
}

TEST(DWGEntities, OLEFrameData) {
  const TkvDWGVersion V = acR2000;
  auto Frame = [](uint32_t ASize) {
    return ModelEntity(V, 0x20 + ASize % 7, 74, [=](TW& W) {
      W.BS(2).BS(0).BL(ASize);
      if (ASize <= 128) return;
      W.RC(0).RC(0);
      for (double D : {1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 3.0, 4.0, 0.0, 0.0, 0.0, 0.0})
        W.RD(D);
      for (int I = 0; I < 22; ++I)
        W.RC(0);
      W.RC(1);
      for (int I = 0; I < 7; ++I)
        W.RC(0);
      for (uint32_t I = 128; I < ASize; ++I)
        W.RC(uint8_t(I));
      W.RC(0);
    });
  };
  // 100 has no room for the header: no object; 1128 keeps 1000 bytes.
  TRecords O(V, {Frame(100), Frame(1128)});
  EXPECT_EQ(O.Read(), "");
  EXPECT_EQ(O.Obj(0x20 + 100 % 7), nullptr);
  auto* F = EntityCast<TkvDXFOle2Frame>(O.Obj(0x20 + 1128 % 7));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetBinaryData().size(), 1000u);
  EXPECT_EQ(uint8_t(F->GetBinaryData()[0]), 128);
  EXPECT_EQ(F->GetPoint(), (TFPoint{1, 2, 0}));
  EXPECT_EQ(F->GetPoint1(), (TFPoint{3, 4, 0}));
  EXPECT_EQ(F->GetOLEObjectType(), 2);
}

} // namespace dwgcompound_entities_test
