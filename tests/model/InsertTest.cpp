#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "DocTestSupport.h"
#include "TestSupportGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFBlockBoxes.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/Attrib.h"
#include "model/entities/ClipInsert.h"
#include "model/entities/Insert.h"
#include "model/entities/MInsert.h"
#include "model/entities/Point.h"
#include "model/kvIterate.h"
#include "model/kvModelInitialize.h"
#include "platform/SettingScope.h"

namespace {

TkvDXFBlock* NewBlock(TkvDXFConverter* C, const std::string& AName) {
  return static_cast<TkvDXFBlock*>(
      C->NewNamedEntity(C->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
}

template <class T = TkvDXFInsert> T* AddInsert(TkvDXFConverter* C, TkvDXFBlock* B) {
  T* I = NewEntity<T>();
  I->SetBlock(B);
  C->GetModelSpaceBlock()->AddEntity(TkvEntityPtr<>(I));
  return I;
}

TkvDXFAttdef* AddDef(TkvDXFEntity* AOwner, const std::string& ATag, int32_t AFlags) {
  auto* D = NewEntity<TkvDXFAttdef>();
  D->SetTag(ATag);
  D->SetFlags(AFlags);
  AOwner->AddEntity(TkvEntityPtr<>(D));
  return D;
}

TkvDXFAttrib* AddAttrib(TkvDXFInsert* I, const std::string& ATag, const TFPoint& P) {
  auto* A = NewEntity<TkvDXFAttrib>();
  A->SetTag(ATag);
  A->SetValue("v");
  A->SetPoint(P);
  EXPECT_TRUE(I->InsertEntity(I->GetCount(), TkvEntityPtr<>(A)));
  return A;
}

} // namespace

TEST(Insert, MatrixPlacesBlockPoints) {
  struct Case {
    TFPoint Scale, Base, Point, Extrusion;
    double Angle;
    TFPoint In, Out;
  };
  const Case Cases[] = {
      // base subtracted, X doubled, Y mirrored, turned a quarter, moved
      {{2, -1, 1}, {1, 1, 0}, {10, 0, 0}, {0, 0, 1}, 90, {2, 1, 0}, {10, 2, 0}},
      // a downward extrusion mirrors X through the arbitrary-axis rule
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, 0, {5, 0, 0}, {-5, 0, 0}},
      // the insertion point is in the OCS too
      {{1, 1, 1}, {0, 0, 0}, {3, 0, 0}, {0, 0, -1}, 0, {0, 0, 0}, {-3, 0, 0}},
      // a zero extrusion reads as the Z axis
      {{1, 1, 1}, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}, 0, {1, 1, 1}, {2, 3, 4}},
  };
  TDocPtr C = NewDoc();
  int N = 0;
  for (const Case& K : Cases) {
    SCOPED_TRACE(N);
    TkvDXFBlock* B = NewBlock(C.get(), "B" + std::to_string(N++));
    B->SetOffset(K.Base);
    AddBoxAt(B, 0, 1);
    TkvDXFInsert* I = AddInsert(C.get(), B);
    I->SetScale(K.Scale);
    I->SetAngle(K.Angle);
    I->SetExtrusion(K.Extrusion);
    I->SetPoint(K.Point);
    I->Loaded(C.get());
    ExpectNear(TransformFPoint(K.In, I->GetMatrix()), K.Out);
  }
  auto I = MakeEntity<TkvDXFInsert>();
  I->SetExtrusion({0, 0, 0});
  EXPECT_EQ(I->GetExtrusion(), (TFPoint{0, 0, 1}));
}

// A matrix built ahead is what Loaded would build; a change of the reference between the two is
// not lost, and a reference the serial load must place itself is not built ahead.
TEST(Insert, MatrixBuiltAheadIsLoadedsMatrix) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "B");
  B->SetOffset({1, 2, 0});
  AddBoxAt(B, 0, 1);
  auto Place = [&](TkvDXFInsert* I) {
    I->SetScale({2, -1, 1});
    I->SetAngle(30);
    I->SetExtrusion({0.2, -0.3, 0.9});
    I->SetPoint({5, 6, 7});
  };
  auto Same = [](const TFMatrix& A, const TFMatrix& B) {
    return std::memcmp(&A, &B, sizeof(TFMatrix)) == 0;
  };
  TkvDXFInsert* Serial = AddInsert(C.get(), B);
  Place(Serial);
  Serial->Loaded(C.get());
  ASSERT_FALSE(Same(Serial->GetMatrix(), IdentityMatrix));

  using TChange = void (*)(TkvDXFInsert*);
  const std::pair<const char*, TChange> Changes[] = {
      {"none", [](TkvDXFInsert*) {}},
      {"point",
       [](TkvDXFInsert* I) {
         I->SetPoint({-5, 6, 7});
       }},
      {"scale",
       [](TkvDXFInsert* I) {
         I->SetScale({3, -1, 1});
       }},
      {"angle", [](TkvDXFInsert* I) { I->SetAngle(45); }},
      {"extrusion",
       [](TkvDXFInsert* I) {
         I->SetExtrusion({0, 0, -1});
       }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    TkvDXFInsert* Ahead = AddInsert(C.get(), B);
    TkvDXFInsert* Want = AddInsert(C.get(), B);
    Place(Ahead);
    Place(Want);
    ASSERT_TRUE(Ahead->PrepareMatrix());
    Change(Ahead);
    Change(Want);
    Ahead->Loaded(C.get());
    Want->Loaded(C.get());
    EXPECT_TRUE(Same(Ahead->GetMatrix(), Want->GetMatrix()));
    const TFRect RA = Ahead->GetBox(), RW = Want->GetBox();
    EXPECT_EQ(std::memcmp(&RA, &RW, sizeof(TFRect)), 0);
  }

  // Not built ahead: a block still to load, an empty block, no block, a subclass.
  TkvDXFBlock* Later = NewBlock(C.get(), "LATER");
  AddBoxAt(Later, 0, 1);
  Later->SetIsLoaded(false);
  TkvDXFBlock* Empty = NewBlock(C.get(), "EMPTY");
  for (TkvDXFBlock* Block : {Later, Empty, static_cast<TkvDXFBlock*>(nullptr)}) {
    TkvDXFInsert* I = AddInsert(C.get(), Block);
    Place(I);
    EXPECT_FALSE(I->PrepareMatrix());
    EXPECT_TRUE(Same(I->GetMatrix(), IdentityMatrix));
  }
  TkvDXFInsert* Grid = AddInsert<TkvCADMInsert>(C.get(), B);
  Place(Grid);
  EXPECT_FALSE(Grid->PrepareMatrix());
}

TEST(Insert, LoadedBuildsBoxLoadsBlockAndGivesLayerZero) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "B");
  AddBoxAt(B, 0, 1); // box (0,0)-(1,1)
  B->SetIsLoaded(false);
  TkvDXFInsert* I = AddInsert(C.get(), B);
  I->SetPoint({10, 20, 0});
  I->SetScale({2, 3, 1});
  I->Loaded(C.get());
  EXPECT_TRUE(B->GetIsLoaded());
  const TFRect R = I->GetBox();
  EXPECT_DOUBLE_EQ(R.Left, 10);
  EXPECT_DOUBLE_EQ(R.Right, 12);
  EXPECT_DOUBLE_EQ(R.Bottom, 20);
  EXPECT_DOUBLE_EQ(R.Top, 23);
  ASSERT_NE(I->GetLayer(), nullptr);
  EXPECT_EQ(I->GetLayer()->GetName(), "0");
  EXPECT_EQ(I->GetName(), "B");

  // Without a block nothing is placed and the box stays empty.
  TkvDXFInsert* None = AddInsert(C.get(), nullptr);
  None->Loaded(C.get());
  EXPECT_TRUE(IsBadFRect(None->GetBox()));
}

TEST(Insert, PlaceholderBlockIsResolvedByBox) {
  // The reader's placeholder outlives the document's entities.
  TkvEntityPtr<TkvLinkObject> Link(new TkvLinkObject(std::string("LATE")));
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "LATE");
  AddBoxAt(B, 0, 1);
  TkvDXFInsert* I = AddInsert(C.get(), nullptr);
  I->SetBlockRecordLink(Link.get());
  EXPECT_EQ(I->GetBlock(), nullptr);
  EXPECT_EQ(I->GetName(), "LATE");
  EXPECT_FALSE(IsBadFRect(I->GetBox()));
  EXPECT_EQ(I->GetBlock(), B);
  EXPECT_EQ(B->GetReferences().size(), 1u);
}

TEST(Insert, BlockFreedFirstDetachesItsInserts) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "GONE");
  TkvDXFInsert* I = AddInsert(C.get(), B);
  ASSERT_TRUE(C->DeleteBlock(B, true));
  EXPECT_EQ(I->GetBlock(), nullptr);
  EXPECT_EQ(I->GetBlockRecord(), nullptr);
}

// A block inserted many times keeps each insert once, also while inserts come and go.
TEST(Insert, ManyInsertsOfABlockAreEachReferencedOnce) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "MANY");
  std::vector<TkvDXFInsert*> Inserts;
  for (int I = 0; I < 100; ++I)
    Inserts.push_back(AddInsert(C.get(), B));
  B->AddReference(Inserts[7]); // already there
  auto Sorted = [&] {
    std::vector<TkvDXFEntity*> R = B->GetReferences();
    std::sort(R.begin(), R.end());
    return R;
  };
  std::vector<TkvDXFEntity*> Want(Inserts.begin(), Inserts.end());
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Sorted(), Want);
  // Every other insert leaves the block, then one comes back.
  Want.clear();
  for (int I = 0; I < 100; ++I)
    if (I % 2 == 0)
      Inserts[size_t(I)]->SetBlock(nullptr);
    else
      Want.push_back(Inserts[size_t(I)]);
  Inserts[4]->SetBlock(B);
  Want.push_back(Inserts[4]);
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Sorted(), Want);
  // The list is handed out for changes too: the block follows a change made through it.
  TkvDXFEntity* Dropped = B->GetReferences().back();
  B->GetReferences().pop_back();
  B->AddReference(Dropped);
  B->AddReference(Dropped);
  EXPECT_EQ(Sorted(), Want);
}

// Thousands of inserts coming and going in a mixed order: the block lists each current one once.
TEST(Insert, ReferencesFollowManyChangesInAnyOrder) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "MIXED");
  std::vector<TkvDXFInsert*> Inserts;
  for (int I = 0; I < 3000; ++I)
    Inserts.push_back(AddInsert(C.get(), B));
  std::vector<bool> Uses(Inserts.size(), true);
  std::mt19937 Rng(7);
  for (int Step = 0; Step < 6000; ++Step) {
    const size_t I = Rng() % Inserts.size();
    Inserts[I]->SetBlock(Uses[I] ? nullptr : B);
    Uses[I] = !Uses[I];
  }
  // Each one still listed must be found: adding it again changes nothing.
  for (size_t I = 0; I < Inserts.size(); ++I)
    if (Uses[I]) B->AddReference(Inserts[I]);
  std::vector<TkvDXFEntity*> Want, Got = B->GetReferences();
  for (size_t I = 0; I < Inserts.size(); ++I)
    if (Uses[I]) Want.push_back(Inserts[I]);
  std::sort(Want.begin(), Want.end());
  std::sort(Got.begin(), Got.end());
  EXPECT_EQ(Got, Want);
}

namespace {

// Records what a walk visits: the entity, and the record's insert and matrix at that moment.
struct TWalkLog {
  TkvDXFConverter* Conv;
  int32_t InsertResult = 1;
  std::vector<TkvDXFEntity*> Seen = {};
  std::vector<TkvDXFEntity*> Finished = {};
  std::vector<TkvDXFInsert*> RecordInsert = {};
  std::vector<TFPoint> Origins = {};
  TkvCADEntityProc Proc() {
    return [this](TkvDXFEntity* E) {
      Seen.push_back(E);
      RecordInsert.push_back(Conv->GetParams()->Insert);
      Origins.push_back(Conv->GetParams()->Matrix.E0);
      return E->IsInsert() ? InsertResult : 1;
    };
  }
  TkvCADEntityProc Finish() {
    return [this](TkvDXFEntity* E) {
      Finished.push_back(E);
      return 7;
    };
  }
};

} // namespace

TEST(Insert, WalkDescendsOnlyOnResultOne) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "B");
  TTestBoxEntity* E1 = AddBoxAt(B, 0, 1);
  TTestBoxEntity* E2 = AddBoxAt(B, 0, 2);
  TkvDXFInsert* I = AddInsert(C.get(), B);
  I->SetPoint({5, 6, 0});
  TkvDXFAttrib* A = AddAttrib(I, "T", {5, 6, 0});
  I->Loaded(C.get());

  for (int32_t Result : {0, 1, 2}) {
    SCOPED_TRACE(Result);
    TWalkLog L{C.get(), Result};
    TkvCADIterate P;
    C->Iterate(L.Proc(), L.Finish(), P);
    if (Result == 0) {
      EXPECT_EQ(L.Seen, (std::vector<TkvDXFEntity*>{I}));
      EXPECT_TRUE(L.Finished.empty());
    } else if (Result == 1) {
      ASSERT_EQ(L.Seen, (std::vector<TkvDXFEntity*>{I, E1, E2, A}));
      EXPECT_EQ(L.RecordInsert[1], I);
      ExpectNear(L.Origins[1], {5, 6, 0});
      // attributes are stored in the owner's coordinates: walked with the owner's matrix
      EXPECT_EQ(L.RecordInsert[3], I);
      ExpectNear(L.Origins[3], {0, 0, 0});
      EXPECT_EQ(L.Finished, (std::vector<TkvDXFEntity*>{I}));
    } else {
      EXPECT_EQ(L.Seen, (std::vector<TkvDXFEntity*>{I, A}));
      EXPECT_EQ(L.Finished, (std::vector<TkvDXFEntity*>{I}));
    }
    EXPECT_EQ(P.Insert, nullptr);
    EXPECT_EQ(P.Matrix, IdentityMatrix);
    EXPECT_EQ(I->GetOwnerInsert(), nullptr);
  }
  // With AutoInsert the insert is not offered to Proc first.
  C->SetAutoInsert(true);
  TWalkLog L{C.get(), 0};
  TkvCADIterate P;
  C->Iterate(L.Proc(), nullptr, P);
  EXPECT_EQ(L.Seen, (std::vector<TkvDXFEntity*>{E1, E2, A}));
}

TEST(Insert, NestedInsertsComposeAndRestoreOnThrow) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* Inner = NewBlock(C.get(), "INNER");
  TTestBoxEntity* Leaf = AddBoxAt(Inner, 0, 1);
  TkvDXFBlock* Outer = NewBlock(C.get(), "OUTER");
  auto* Mid = NewEntity<TkvDXFInsert>();
  Mid->SetBlock(Inner);
  Mid->SetPoint({1, 0, 0});
  Mid->SetAngle(90);
  Outer->AddEntity(TkvEntityPtr<>(Mid));
  TkvDXFInsert* Top = AddInsert(C.get(), Outer);
  Top->SetPoint({100, 0, 0});
  Top->SetScale({2, 2, 2});
  Top->Loaded(C.get());
  Mid->Loaded(C.get());

  TkvCADIterate P;
  P.Matrix = MakeScaleMatrix(3, 3, 3);
  TFMatrix AtLeaf, ToWCS, Transform;
  C->Iterate(
      [&](TkvDXFEntity* E) {
        if (E == Leaf) {
          AtLeaf = C->GetParams()->Matrix;
          ToWCS = C->GetParams()->ConvertMatrixCurrentIndertToWCS;
          Transform = C->GetTransform3d();
          EXPECT_EQ(Mid->GetOwnerInsert(), Top);
        }
        return 1;
      },
      nullptr, P);
  // leaf point (1,0,0): inner turns it to (0,1,0), moves to (1,1,0); outer doubles and moves
  // to (102,2,0); the caller's matrix triples it
  ExpectNear(TransformFPoint({1, 0, 0}, AtLeaf), {306, 6, 0});
  ExpectNear(TransformFPoint({1, 0, 0}, ToWCS), {102, 2, 0});
  ExpectNear(TransformFPoint({1, 0, 0}, Transform), {102, 2, 0});
  EXPECT_EQ(C->GetTransform3d(), IdentityMatrix);

  const TkvCADIterate Before = P;
  EXPECT_THROW(C->Iterate(
                   [&](TkvDXFEntity* E) -> int32_t {
                     if (E == Leaf) throw std::runtime_error("visitor failed");
                     return 1;
                   },
                   nullptr, P),
               std::runtime_error);
  EXPECT_EQ(P.Matrix, Before.Matrix);
  EXPECT_EQ(P.Insert, nullptr);
  EXPECT_EQ(P.ConvertMatrixCurrentIndertToWCS, IdentityMatrix);
  EXPECT_EQ(C->GetTransform3d(), IdentityMatrix);
  EXPECT_EQ(Mid->GetOwnerInsert(), nullptr);
  EXPECT_EQ(Top->GetOwnerInsert(), nullptr);
}

TEST(Insert, BlockInsertingItselfIsWalkedOnce) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "SELF");
  AddBoxAt(B, 0, 1);
  auto* Inner = NewEntity<TkvDXFInsert>();
  Inner->SetBlock(B);
  B->AddEntity(TkvEntityPtr<>(Inner));
  AddInsert(C.get(), B);
  int Boxes = 0;
  TkvCADIterate P;
  C->Iterate(
      [&](TkvDXFEntity* E) {
        Boxes += E->GetEntType() == ceLine;
        return 1;
      },
      nullptr, P);
  EXPECT_EQ(Boxes, 1);
}

TEST(Insert, AttributesMatchDefinitions) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "TAGS");
  TkvDXFAttdef* T1 = AddDef(B, "T1", 8); // preset: shows inside inserts unless replaced
  TkvDXFAttdef* T2 = AddDef(B, "T2", 2); // constant
  TkvDXFInsert* With = AddInsert(C.get(), B);
  TkvDXFAttrib* A1 = AddAttrib(With, "T1", {});
  TkvDXFInsert* Without = AddInsert(C.get(), B);

  TWalkLog L{C.get()};
  TkvCADIterate P;
  C->Iterate(L.Proc(), nullptr, P);
  // With: the attribute, then the definitions (T1 is replaced and skipped once);
  // Without: the constant definition only, as part of the block's picture.
  EXPECT_EQ(L.Seen, (std::vector<TkvDXFEntity*>{With, A1, T2, Without, T2}));
  EXPECT_FALSE(T1->GetHasChanging());

  TFPoint Pt{9, 9, 9};
  EXPECT_EQ(With->Attrib("t1", Pt), nullptr);
  EXPECT_EQ(Pt, (TFPoint{9, 9, 9}));
  EXPECT_EQ(With->Attrib("T1", Pt), A1);
  // Only attributes join the insert's children.
  EXPECT_FALSE(With->InsertEntity(0, MakeEntity<TkvDXFAttdef>())); // refused: freed there
}

TEST(Insert, AttributesMoveTurnAndScaleWithTheInsert) {
  auto I = MakeEntity<TkvDXFInsert>();
  I->SetPoint({10, 0, 0});
  auto* A = NewEntity<TkvDXFAttrib>();
  A->SetPoint({11, 0, 0});
  A->SetHeight(2);
  I->InsertEntity(0, TkvEntityPtr<>(A));
  I->SetAngle(90 + 360);
  EXPECT_FLOAT_EQ(I->GetAngle(), 90);
  ExpectNear(A->GetPoint(), {10, 1, 0});
  EXPECT_FLOAT_EQ(A->GetRotation(), 90);
  I->SetAngle(1e12); // ignored
  EXPECT_FLOAT_EQ(I->GetAngle(), 90);
  I->SetPoint({20, 0, 0});
  ExpectNear(A->GetPoint(), {20, 1, 0});
  I->SetScale({2, 3, 1});
  ExpectNear(A->GetPoint(), {20, 3, 0});
  EXPECT_DOUBLE_EQ(A->GetHeight(), 6);
  EXPECT_FLOAT_EQ(A->GetScale(), 2.0 / 3.0); // a width factor is a Single
  // An old factor of 0 has no ratio: the attribute stays finite and keeps that axis.
  I->SetScale({0, 3, 1});
  I->SetScale({5, 3, 1});
  EXPECT_EQ(I->GetScale(), (TFPoint{5, 3, 1}));
  EXPECT_TRUE(std::isfinite(A->GetPoint().X));
  EXPECT_TRUE(std::isfinite(A->GetScale()));
  EXPECT_EQ(A->GetOwner(), I.get());
}

TEST(Insert, CopyTakesAttributesAndSharesTheBlock) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "B");
  TkvDXFInsert* I = AddInsert(C.get(), B);
  AddAttrib(I, "T", {1, 2, 3});
  I->SetAngle(30);
  auto Copy = MakeEntity<TkvDXFInsert>();
  Copy->AssignEntity(I);
  EXPECT_EQ(Copy->GetBlock(), B);
  ASSERT_EQ(Copy->GetCount(), 1);
  EXPECT_NE(Copy->GetEntity(0), I->GetEntity(0));
  EXPECT_EQ(Copy->GetAttrib(0)->GetTag(), "T");
  EXPECT_EQ(Copy->GetInternalFlags() & 1, 1);
  EXPECT_FLOAT_EQ(Copy->GetAngle(), 30);
  EXPECT_EQ(B->GetReferences().size(), 2u);
  Copy.reset();
  EXPECT_EQ(B->GetReferences().size(), 1u);
}

TEST(Insert, RealLayerDefersLayerZeroToOwnerInsert) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* Inner = NewBlock(C.get(), "IN");
  TkvDXFBlock* Outer = NewBlock(C.get(), "OUT");
  AddBoxAt(Inner, 0, 1);
  auto* Mid = NewEntity<TkvDXFInsert>();
  Mid->SetBlock(Inner);
  Mid->SetLayer(C->LayerByName("0"));
  Outer->AddEntity(TkvEntityPtr<>(Mid));
  TkvDXFInsert* Top = AddInsert(C.get(), Outer);
  Top->SetLayer(C->LayerByName("WALLS"));
  EXPECT_EQ(Mid->RealLayer()->GetName(), "0");
  TkvCADIterate P;
  std::string During;
  C->Iterate(
      [&](TkvDXFEntity* E) {
        if (E->GetEntType() == ceLine) During = Mid->RealLayer()->GetName();
        return 1;
      },
      nullptr, P);
  EXPECT_EQ(During, "WALLS");
}

TEST(ClipInsert, BoxIsCutAndClipMovesWithPoint) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "B");
  AddBoxAt(B, 0, 1);
  auto* I = AddInsert<TkvCADClipInsert>(C.get(), B);
  EXPECT_TRUE(IsBadFRect(I->GetClipBox()));
  I->SetScale({10, 10, 1});
  I->SetClipBox({2, 8, 0, 20, -5, 0});
  I->Loaded(C.get());
  TFRect R = I->GetBox();
  EXPECT_DOUBLE_EQ(R.Left, 2);
  EXPECT_DOUBLE_EQ(R.Right, 10);
  EXPECT_DOUBLE_EQ(R.Top, 8);
  EXPECT_DOUBLE_EQ(R.Bottom, 0);
  I->SetPoint({1, 1, 0});
  EXPECT_DOUBLE_EQ(I->GetClipBox().Left, 3);
  EXPECT_DOUBLE_EQ(I->GetClipBox().Bottom, -4);
}

TEST(MInsert, GridIsWalkedCellByCellAndTurnsWithTheAngle) {
  for (double Angle : {0.0, 30.0}) {
    SCOPED_TRACE(Angle);
    TDocPtr C = NewDoc();
    TkvDXFBlock* B = NewBlock(C.get(), "CELL");
    AddBoxAt(B, 0, 1);
    auto* M = AddInsert<TkvCADMInsert>(C.get(), B);
    M->SetPoint({100, 50, 0});
    M->SetAngle(Angle);
    M->SetNumRows(2);
    M->SetNumCols(3);
    M->SetColSpacing(10);
    M->SetRowSpacing(5);
    M->Loaded(C.get());
    TWalkLog L{C.get()};
    TkvCADIterate P;
    C->Iterate(L.Proc(), L.Finish(), P);
    std::vector<TFPoint> Cells;
    for (size_t K = 0; K < L.Seen.size(); ++K)
      if (L.Seen[K]->GetEntType() == ceLine) Cells.push_back(L.Origins[K]);
    ASSERT_EQ(Cells.size(), 6u);
    const double S = std::sin(Angle * DegToRadFactor), Co = std::cos(Angle * DegToRadFactor);
    size_t K = 0;
    for (int Row = 0; Row < 2; ++Row)
      for (int Col = 0; Col < 3; ++Col, ++K) {
        const double X = Col * 10.0, Y = Row * 5.0;
        ExpectNear(Cells[K], {100 + Co * X - S * Y, 50 + S * X + Co * Y, 0});
      }
    EXPECT_EQ(L.Finished.size(), 6u);
    EXPECT_EQ(M->GetPoint(), (TFPoint{100, 50, 0}));
    ExpectNear(M->GetMatrix().E0, {100, 50, 0});
    if (Angle == 0) {
      const TFRect R = M->GetBox();
      EXPECT_DOUBLE_EQ(R.Left, 100);
      EXPECT_DOUBLE_EQ(R.Right, 121);
      EXPECT_DOUBLE_EQ(R.Bottom, 50);
      EXPECT_DOUBLE_EQ(R.Top, 56);
    }
  }
}

// Attributes stand where the first cell put them: every cell draws them moved by its offset,
// and nothing moves them for good.
TEST(MInsert, AttributesAreDrawnInEveryCell) {
  for (double Angle : {0.0, 90.0}) {
    SCOPED_TRACE(Angle);
    TDocPtr C = NewDoc();
    TkvDXFBlock* B = NewBlock(C.get(), "CELL");
    AddBoxAt(B, 0, 1);
    auto* M = AddInsert<TkvCADMInsert>(C.get(), B);
    M->SetAngle(Angle);
    TkvDXFAttrib* A = AddAttrib(M, "T", {1, 1, 0});
    M->SetNumCols(3);
    M->SetColSpacing(10);
    M->Loaded(C.get());
    TWalkLog L{C.get()};
    TkvCADIterate P;
    C->Iterate(L.Proc(), L.Finish(), P);
    std::vector<TFPoint> Shifts;
    for (size_t K = 0; K < L.Seen.size(); ++K)
      if (L.Seen[K] == A) Shifts.push_back(L.Origins[K]);
    ASSERT_EQ(Shifts.size(), 3u);
    const double S = std::sin(Angle * DegToRadFactor), Co = std::cos(Angle * DegToRadFactor);
    for (int Col = 0; Col < 3; ++Col)
      ExpectNear(Shifts[size_t(Col)], {Co * Col * 10, S * Col * 10, 0});
    ExpectNear(A->GetPoint(), {1, 1, 0});
  }
}

// A walk that draws to pixels steps over cells less than half a pixel from one it walks,
// whatever their size, the last column and row always walked; any other walk visits every cell.
TEST(MInsert, AWalkToPixelsStepsOverCellsThatShareTheirPixels) {
  struct TCase {
    const char* Name;
    bool PixelTarget;
    double PixelsPerUnit, ColSpacing, RowSpacing, Angle;
    std::vector<int32_t> Cols, Rows;
    double OuterScale = 0; // the grid stands in a block inserted at this scale
  };
  const std::vector<int32_t> AllCols{0, 1, 2, 3, 4, 5, 6, 7, 8}, AllRows{0, 1, 2, 3, 4};
  // The block is 1 x 1: half a pixel at 0.5 pixels a unit.
  const TCase Cases[] = {
      {"cells half a pixel apart", true, 0.5, 1, 1, 0, AllCols, AllRows},
      {"an eighth and a quarter of a pixel apart", true, 0.5, 0.25, 0.5, 0, {0, 4, 8}, {0, 2, 4}},
      {"the last cell of a stride", true, 0.5, 0.3, 1, 0, {0, 3, 6, 8}, AllRows},
      {"the grid within half a pixel", true, 0.5, 0.01, 0.01, 0, {0, 8}, {0, 4}},
      {"turned a quarter", true, 0.5, 0.25, 0.5, 90, {0, 4, 8}, {0, 2, 4}},
      {"large cells half a pixel apart", true, 2, 0.25, 0.25, 0, AllCols, AllRows},
      {"large cells closer", true, 2, 0.0625, 0.125, 0, {0, 4, 8}, {0, 2, 4}},
      {"a walk that does not draw", false, 0.5, 0.25, 0.5, 0, AllCols, AllRows},
      {"in an insert that halves it", true, 1, 0.25, 0.5, 0, {0, 4, 8}, {0, 2, 4}, 0.5},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TDocPtr C = NewDoc();
    TkvDXFBlock* B = NewBlock(C.get(), "CELL");
    AddBoxAt(B, 0, 1);
    auto* M = NewEntity<TkvCADMInsert>();
    M->SetBlock(B);
    M->SetPoint({3, 4, 0});
    M->SetAngle(K.Angle);
    M->SetNumCols(9);
    M->SetNumRows(5);
    M->SetColSpacing(K.ColSpacing);
    M->SetRowSpacing(K.RowSpacing);
    TkvDXFBlock* Outer = K.OuterScale ? NewBlock(C.get(), "OUTER") : C->GetModelSpaceBlock();
    Outer->AddEntity(TkvEntityPtr<>(M));
    M->Loaded(C.get());
    if (K.OuterScale) {
      TkvDXFInsert* I = AddInsert(C.get(), Outer);
      I->SetScale({K.OuterScale, K.OuterScale, 1});
      I->Loaded(C.get());
    }
    std::vector<TFPoint> Walked;
    TkvCADIterate P;
    P.Matrix = MakeScaleMatrix(K.PixelsPerUnit, K.PixelsPerUnit, 1);
    P.PixelTarget = K.PixelTarget;
    C->Iterate(
        [&](TkvDXFEntity* E) {
          if (E->GetEntType() == ceLine) Walked.push_back(M->GetPoint());
          return 1;
        },
        nullptr, P);
    std::vector<TFPoint> Want;
    for (int32_t Row : K.Rows)
      for (int32_t Col : K.Cols) {
        const TFPoint D = M->CellOffset(Col, Row);
        Want.push_back({3 + D.X, 4 + D.Y, 0});
      }
    ASSERT_EQ(Walked.size(), Want.size());
    for (size_t I = 0; I < Want.size(); ++I)
      ExpectNear(Walked[I], Want[I]);
  }
}

// A grid whose block draws nothing, or whose cells lie nowhere finite, draws nothing: a walk
// to pixels offers it at the corners of the grid only, however many cells it has.
TEST(MInsert, AWalkToPixelsOffersAGridThatDrawsNowhereAtItsCornersOnly) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* Name;
    bool Empty;
    double Spacing;
  } Cases[] = {{"an empty block", true, 10}, {"spacings that are no number", false, NaN}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    TDocPtr C = NewDoc();
    TkvDXFBlock* B = NewBlock(C.get(), "CELL");
    if (!K.Empty) AddBoxAt(B, 0, 1);
    auto* M = AddInsert<TkvCADMInsert>(C.get(), B);
    M->SetNumCols(1000);
    M->SetNumRows(1000);
    M->SetColSpacing(K.Spacing);
    M->SetRowSpacing(K.Spacing);
    M->Loaded(C.get());
    int32_t Offered = 0;
    TkvCADIterate P;
    P.PixelTarget = true;
    C->Iterate(
        [&](TkvDXFEntity* E) {
          Offered += E == M;
          return 1;
        },
        nullptr, P);
    EXPECT_EQ(Offered, 4);
  }
}

TEST(MInsert, CountsOutsideTheRangeAreIgnored) {
  auto M = MakeEntity<TkvCADMInsert>();
  M->SetNumCols(4);
  for (int32_t Bad : {0, -1, 70000}) {
    M->SetNumCols(Bad);
    M->SetNumRows(Bad);
  }
  EXPECT_EQ(M->GetNumCols(), 4);
  EXPECT_EQ(M->GetNumRows(), 1);
  // Any count in the range is kept, whatever the other one is: no grid is cut.
  M->SetNumRows(65535);
  M->SetNumCols(65535);
  EXPECT_EQ(M->GetNumRows(), 65535);
  EXPECT_EQ(M->GetNumCols(), 65535);
}

TEST(Insert, IsAPointPlacedEntity) {
  TDocPtr C = NewDoc();
  TkvDXFBlock* B = NewBlock(C.get(), "B");
  TkvDXFInsert* I = AddInsert(C.get(), B);
  TkvDXFAttrib* A = AddAttrib(I, "T", {1, 1, 0});
  TkvDXFCustomVertex* V = I;
  // The point setter of the base moves the attributes with the insert.
  V->SetPoint({5, 0, 0});
  ExpectNear(A->GetPoint(), {6, 1, 0});
  // A point copied from an insert takes the insertion point.
  auto P = MakeEntity<TkvDXFPoint>();
  P->AssignEntity(I);
  ExpectNear(P->GetPoint(), {5, 0, 0});
}

TEST(Insert, AttachedDrawingIsPlacedByTheInsert) {
  TSettingScope Hooks(XRefHooks);
  kvModelInitialize(); // the model start-up registers the insert side
  TDocPtr C = NewDoc();
  TkvDXFEntity* E = C->AddXRef(nullptr, "C:\\site\\plan.dwg", {3, 4, 0}, {2, 2, 1}, 90, nullptr);
  auto* I = dynamic_cast<TkvDXFInsert*>(E);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->GetBlock(), C->BlockByName("plan"));
  EXPECT_EQ(I->GetName(), "plan");
  ExpectNear(I->GetPoint(), {3, 4, 0});
  ExpectNear(I->GetScale(), {2, 2, 1});
  EXPECT_EQ(I->GetAngle(), 90);
  // The insert was loaded with its block: the matrix places the block.
  ExpectNear(TransformFPoint({1, 0, 0}, I->GetMatrix()), {3, 6, 0});
}

namespace {

// A dimension is an insert of a generated block.
class TDimensionLike : public TkvDXFInsert {
public:
  TkvCADEntities GetEntType() const override { return ceDimension; }
};

} // namespace

TEST(Insert, PointsInsideDimensionsLoseTheirSymbol) {
  TDocPtr C = NewDoc();
  C->SetPointDisplayMode(34);
  TkvDXFBlock* B = NewBlock(C.get(), "*D1");
  auto* Pt = NewEntity<TkvDXFPoint>();
  B->AddEntity(TkvEntityPtr<>(Pt));
  Pt->BindAndLoad(C.get());
  ASSERT_NE(Pt->GetPoints(), nullptr);
  bool SawPoint = false;
  const TkvCADEntityProc Proc = [&](TkvDXFEntity* E) {
    if (E == Pt) {
      SawPoint = true;
      EXPECT_EQ(Pt->GetPoints(), nullptr);
      EXPECT_EQ(C->GetPointDisplayMode(), 34);
    }
    return 1;
  };
  for (bool Dimension : {false, true}) {
    SCOPED_TRACE(Dimension);
    TkvDXFInsert* I = Dimension ? AddInsert<TDimensionLike>(C.get(), B) : AddInsert(C.get(), B);
    I->Loaded(C.get());
    SawPoint = false;
    TkvCADIterate Rec;
    C->SetParams(&Rec);
    if (Dimension)
      I->DoIterate(C.get(), Proc, nullptr);
    else
      I->DoIterate(
          C.get(), [&](TkvDXFEntity* E) { return E == Pt ? (SawPoint = true, 1) : 1; }, nullptr);
    C->SetParams(nullptr);
    EXPECT_TRUE(SawPoint);
    // A plain insert keeps the symbol; after the dimension the document's mode is unchanged.
    EXPECT_EQ(Pt->GetPoints() == nullptr, Dimension);
    EXPECT_EQ(C->GetPointDisplayMode(), 34);
  }
}

// A block of many inserts has its box read on several threads: the same box, bit for bit, as
// the one-thread walk (a whole run of hidden children adds nothing); a child the walk must load
// sends the whole walk back to one thread.
TEST(Insert, ManyInsertsGiveTheOneThreadBox) {
  for (bool Late : {false, true}) {
    SCOPED_TRACE(Late ? "one block not loaded" : "all blocks loaded");
    std::vector<TFRect> Boxes;
    for (int32_t Threads : {1, 4}) {
      TDocPtr C = NewDoc();
      C->SetLoadThreads(Threads);
      std::vector<TkvDXFBlock*> Blocks;
      for (int32_t K = 0; K < 3; ++K) {
        Blocks.push_back(NewBlock(C.get(), "B" + std::to_string(K)));
        AddBoxAt(Blocks.back(), K * 0.1, K);
        Blocks.back()->Loaded(C.get());
      }
      TkvDXFBlock* Host = NewBlock(C.get(), "HOST");
      for (int32_t I = 0; I < 10000; ++I) {
        auto* Ins = NewEntity<TkvDXFInsert>();
        Ins->SetBlock(Blocks[size_t(I % 3)]);
        // Hidden ones count for nothing: the farthest points are theirs.
        const bool Shown = I % 13 != 0 && (I < 2000 || I >= 2600);
        Ins->SetPoint({Shown ? (I % 97) * 0.37 : 1000.0, (I % 89) * -1.3, double(I % 7)});
        Host->AddEntity(TkvEntityPtr<>(Ins));
        Ins->Loaded(C.get());
        Ins->SetVisibility(Shown);
      }
      TkvDXFBlock* Unloaded = NewBlock(C.get(), "LATE");
      AddBoxAt(Unloaded, -5, 9);
      Unloaded->SetIsLoaded(false);
      if (Late) {
        auto* Ins = NewEntity<TkvDXFInsert>();
        Ins->SetBlock(Unloaded);
        ASSERT_TRUE(Host->InsertEntity(5000, TkvEntityPtr<>(Ins)));
      }
      TFRect Read;
      const bool United = UniteChildBoxesOnThreads(*Host, Read);
      EXPECT_EQ(United, Threads > 1 && !Late);
      Host->UpdateBox();
      Boxes.push_back(Host->GetBox());
      if (United) {
        EXPECT_EQ(std::memcmp(&Read, &Boxes.back(), sizeof(TFRect)), 0);
      }
      EXPECT_EQ(Unloaded->GetIsLoaded(), Late);
    }
    EXPECT_EQ(std::memcmp(&Boxes[0], &Boxes[1], sizeof(TFRect)), 0);
    EXPECT_EQ(Boxes[1].Z1, Late ? -5 : 0);
    EXPECT_DOUBLE_EQ(Boxes[1].Right, 96 * 0.37 + 1);
  }
}
