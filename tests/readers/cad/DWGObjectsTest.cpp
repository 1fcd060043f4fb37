// The object framework of the DWG reader on records built here bit by bit: reading on demand
// through the map, the record header, extended data, owners and owned objects, the type dispatch,
// the common entity data, and the guard that drops one failing record.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "DWGRecordBuilder.h"
#include "foundation/ExtData.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/entities/Line.h"
#include "readers/cad/dwg/DWGEntity.h"
#include "readers/cad/dwg/DWGObject.h"
#include "readers/cad/dwg/DWGStrings.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgobjects_test {

using namespace kvtest;

namespace {

using TBody = TDWGBody;
using TRecord = TDWGRecord;

// Every record read, by handle, with how often.
std::map<uint64_t, int>& Reads() {
  static std::map<uint64_t, int> R;
  return R;
}

// What a test object kept of its extended data.
struct TExt {
  int32_t Flags = 0;
  int32_t Blocks = 0;
  std::string Text; // the string item of the first block
};
std::map<uint64_t, TExt>& Exts() {
  static std::map<uint64_t, TExt> E;
  return E;
}

// An object: the common data, a marker (1 makes it read past its record), the number of owned
// objects, then its owner handles and the handles of what it owns (listed from R2004, a linked
// chain before). It goes to its owner, or to the objects section.
class TTestObject : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& C) override {
    ++Reads()[FHandle];
    ReadObjectCommon(C);
    if (C.ReadBS() == 1) C.Skip(C.GetBitsLeft() + 1);
    FSubEnts = C.ReadBL();
    ReadOwnerHandles(Handles());
    ReadChildHandles(Handles(), 0);
    TExt& E = Exts()[FHandle];
    E.Flags = GetAnnotativeFlags();
    E.Blocks = FEEDataList ? FEEDataList->Count() : 0;
    if (E.Blocks) E.Text = FEEDataList->Item(0)->GetDataString(1);
  }
  TkvDXFEntity* GetOwnerGroup() override {
    return FOwnerObject ? FOwnerObject : FReader->Conv()->GetSection(csObjects);
  }
};

// An entity with a marker as its own data (1 makes it read past its record).
class TTestEntity : public TdwgEntity {
public:
  using TdwgEntity::TdwgEntity;
  void ReadEntityData(TdwgBitCursor& C) override {
    ++Reads()[FHandle];
    if (C.ReadBS() == 1) C.Skip(C.GetBitsLeft() + 1);
  }
};

// A colour-book colour: its RGB value as a BL.
class TTestColor : public TdwgObject {
public:
  using TdwgObject::TdwgObject;
  void ReadData(TdwgBitCursor& C) override {
    ReadObjectCommon(C);
    FEntity->SetColorCAD({acRGBColor, uint32_t(C.ReadBL()), {}});
    ReadOwnerHandles(Handles());
  }
  TkvDXFEntity* GetOwnerGroup() override { return FReader->Conv()->GetSection(csObjects); }
};

constexpr int ObjectType = 42; // a dictionary: a group that takes anything
constexpr int EntityType = 19;
constexpr int ColorType = 89;

// A reader of records laid out one after the other, its map built from them; the test rows give
// the reader classes above.
class TObjectsProbe : public TDWGRecordsReader {
public:
  using TDWGRecordsReader::TDWGRecordsReader;
  const TdwgTypeRow& TypeRow(int32_t AType) const override {
    static const TdwgTypeRow Object{&MakeDWGReader<TTestObject>, &TkvDXFDictionary::StaticClass()};
    static const TdwgTypeRow Entity{&MakeDWGReader<TTestEntity>, &TkvDXFLine::StaticClass()};
    static const TdwgTypeRow Color{&MakeDWGReader<TTestColor>, &TkvDXFCustomColor::StaticClass()};
    static const TdwgTypeRow Image{&MakeDWGReader<TTestObject>, &TkvDXFDictionary::StaticClass()};
    static const TdwgTypeRow Proxy{&MakeDWGReader<TTestEntity>, &TkvDXFLine::StaticClass()};
    switch (AType) {
    case ObjectType:
      return Object;
    case EntityType:
      return Entity;
    case ColorType:
      return Color;
    case 54:
      return Image;
    case 83:
      return Proxy;
    default:
      return TdwgReader::TypeRow(AType);
    }
  }
};

void ObjectCommon(TDWGBitWriter& W, TkvDWGVersion V, int AReactors = 0, bool AXDict = false) {
  DWGObjectCommon(W, V, AReactors, AXDict);
}

// A test object's body: no extended data, the marker, owned objects, owner handles, children.
TBody Object(TkvDWGVersion V, uint64_t AOwner, std::vector<uint64_t> AChildren = {},
             int AMarker = 0) {
  return [=](TDWGBitWriter& W) {
    W.BS(0);
    ObjectCommon(W, V);
    W.BS(uint16_t(AMarker));
    W.BL(uint32_t(V >= acR2004 ? AChildren.size() : 0));
    W.H(4, AOwner);
    if (V < acR2004) W.H(3, 0);
    if (V >= acR2004)
      for (uint64_t C : AChildren)
        W.H(2, C);
    else {
      W.H(2, AChildren.empty() ? 0 : AChildren.front());
      W.H(2, AChildren.empty() ? 0 : AChildren.back());
    }
  };
}

// The fields of an entity record that the tests vary, and a marker as its own data.
struct TEntity {
  uint8_t Mode = 0;
  uint64_t Owner = 0;
  uint64_t Next = 0; // before R2004: the next entity of the chain (0: no links)
  uint16_t ColorWord = 7;
  uint32_t TrueColor = 0;
  uint64_t Book = 0;
  uint8_t LTypeFlags = 0;
  uint64_t LType = 0;
  uint64_t Layer = 0;
  uint8_t LineWeight = 29;
  int Marker = 0;
};

TBody Entity(TkvDWGVersion V, const TEntity& E) {
  const TDWGEntity Head{E.Mode, E.Owner,      E.Next,  E.ColorWord, E.TrueColor,
                        E.Book, E.LTypeFlags, E.LType, E.Layer,     E.LineWeight};
  return DWGEntityBody(V, Head, [M = E.Marker](TDWGBitWriter& W) { W.BS(uint16_t(M)); });
}

struct TObjects : TDWGRecords<TObjectsProbe> {
  TObjects(TkvDWGVersion V, const std::vector<TRecord>& ARecords)
      : TDWGRecords(V, (Reads().clear(), Exts().clear(), ARecords)) {}
};

} // namespace

TEST(DWGObjects, OwnersReferringToEachOtherAreReadOnce) {
  for (TkvDWGVersion V : {acR14, acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    // 0x10 and 0x11 own each other; 0x12 is owned by 0x10.
    TObjects O(V, {{0x10, ObjectType, Object(V, 0x11)},
                   {0x11, ObjectType, Object(V, 0x10)},
                   {0x12, ObjectType, Object(V, 0x10)}});
    EXPECT_EQ(O.Read(), "");
    EXPECT_EQ(Reads(), (std::map<uint64_t, int>{{0x10, 1}, {0x11, 1}, {0x12, 1}}));
    // 0x11 went into 0x10; 0x10 would close the circle and is dropped, and 0x12 finds no owner.
    EXPECT_EQ(O.Obj(0x10), nullptr);
    ASSERT_NE(O.Obj(0x12), nullptr);
    EXPECT_EQ(O.Obj(0x12)->GetOwner(), O.Conv()->GetSection(csObjects));
    int Steps = 0; // no circle of owners
    for (TkvDXFEntity* E = O.Obj(0x11); E && Steps < 10; E = E->GetOwner())
      ++Steps;
    EXPECT_LT(Steps, 10);
  }
}

TEST(DWGObjects, TypesChooseTheReaderClass) {
  struct TRow {
    int Type;
    bool Read;
    const char* Case;
  };
  const TRow Rows[] = {
      {54, false, "54 as read is no type"},
      {500, true, "class 500 maps to 54 (IMAGE)"},
      {498, true, "498 is a proxy entity"},
      {501, true, "an entity class of unknown name is a proxy entity"},
      {502, false, "a class without a type"},
      {41, false, "an empty row (XLINE)"},
      {72, false, "an empty row (GROUP)"},
      {98, false, "past the table"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const TkvDWGVersion V = acR2000;
    TBody Body = Row.Type == 54 || Row.Type == 500 || Row.Type == 502 || Row.Type == 41 ||
                         Row.Type == 72 || Row.Type == 98
                     ? Object(V, 0)
                     : Entity(V, TEntity{.Mode = 2});
    TObjects O(V, {{0x20, Row.Type, Body}});
    O.R->AddClass(500, 54, "IMAGE");
    O.R->AddClass(501, 83, "SOMETHING");
    O.R->AddClass(502, 0, "OTHER");
    EXPECT_EQ(O.Read(), "");
    EXPECT_EQ(O.Obj(0x20) != nullptr, Row.Read);
  }
}

TEST(DWGObjects, ExtendedData) {
  const TkvDWGVersion V = acR2000;
  // A block of a foreign application with bytes that are no items, then the annotative
  // application's block, then the end.
  TBody Body = [&](TDWGBitWriter& W) {
    W.BS(5).H(5, 0x40);
    for (int I = 0; I < 5; ++I)
      W.RC(0xFF);
    TDWGBitWriter Items;
    Items.RC(0).RS(3).RC(30).RC('A').RC('B').RC('C'); // a string (RS length, code page, bytes)
    Items.RC(70).RS(1).RC(70).RS(0x22).RC(40).RD(2.5).RC(99);
    W.BS(uint16_t(Items.Bytes().size())).H(5, 0x41);
    for (uint8_t B : Items.Bytes())
      W.RC(B);
    W.BS(0);
    ObjectCommon(W, V);
    W.BS(0).BL(0).H(4, 0).H(3, 0).H(2, 0).H(2, 0);
  };
  TObjects O(V, {{0x20, ObjectType, Body}});
  O.R->SetAnnotativeAppID(0x41);
  EXPECT_EQ(O.Read(), "");
  ASSERT_NE(O.Obj(0x20), nullptr);
  const TExt& E = Exts()[0x20];
  EXPECT_EQ(E.Blocks, 1);
  EXPECT_EQ(E.Text, "ABC");
  EXPECT_EQ(E.Flags, 0x10022);
}

TEST(DWGObjects, ARecordRunningPastItsEndIsDroppedAlone) {
  for (TkvDWGVersion V : {acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    // 0x10 owns 0x11, 0x12 and 0x13 (listed from R2004, a chain before); 0x12 reads past its end.
    const uint64_t Owner = 0x10;
    TEntity E1{.Owner = Owner, .Next = V < acR2004 ? 0x12u : 0u, .Layer = 0};
    TEntity E2{.Owner = Owner, .Next = V < acR2004 ? 0x13u : 0u, .Marker = 1};
    TEntity E3{.Owner = Owner};
    TObjects O(V, {{Owner, ObjectType, Object(V, 0, {0x11, 0x12, 0x13})},
                   {0x11, EntityType, Entity(V, E1)},
                   {0x12, EntityType, Entity(V, E2)},
                   {0x13, EntityType, Entity(V, E3)}});
    EXPECT_EQ(O.Read(), "EReadError: Entity handle = $12. Its data could not be read.");
    TkvDXFEntity* G = O.Obj(Owner);
    ASSERT_NE(G, nullptr);
    ASSERT_EQ(G->GetCount(), 2);
    EXPECT_EQ(G->GetEntity(0), O.Obj(0x11));
    EXPECT_EQ(G->GetEntity(1), O.Obj(0x13));
    EXPECT_EQ(O.Obj(0x12), nullptr);
  }
}

TEST(DWGObjects, AnR14ChainPointingBackGoesOnWithTheNextUnreadObject) {
  const TkvDWGVersion V = acR14;
  const uint64_t Owner = 0x10;
  // 0x11 -> 0x12 -> back to 0x11: the walk goes on with 0x13, the next object not read.
  TObjects O(V, {{Owner, ObjectType, Object(V, 0, {0x11})},
                 {0x11, EntityType, Entity(V, {.Owner = Owner, .Next = 0x12, .Layer = 1})},
                 {0x12, EntityType, Entity(V, {.Owner = Owner, .Next = 0x11, .Layer = 1})},
                 {0x13, EntityType, Entity(V, {.Owner = Owner, .Layer = 1})}});
  EXPECT_EQ(O.Read(), "");
  TkvDXFEntity* G = O.Obj(Owner);
  ASSERT_NE(G, nullptr);
  // Entities read by the walk of the map outside the layout blocks would have been dropped.
  ASSERT_EQ(G->GetCount(), 3);
  EXPECT_EQ(G->GetEntity(2)->GetHandle(), 0x13u);
  EXPECT_EQ(Reads(), (std::map<uint64_t, int>{{0x10, 1}, {0x11, 1}, {0x12, 1}, {0x13, 1}}));
}

TEST(DWGObjects, CommonEntityData) {
  struct TRow {
    TkvDWGVersion V;
    TEntity E;
    double LineWeight;
    const char* LType; // the name of the line type it gets ("" none)
    uint32_t Color;
    TkvActiveColor Active;
    const char* Case;
  };
  const uint64_t Dashed = 0x30, Book = 0x31;
  const TRow Rows[] = {
      {acR2000,
       {.Mode = 2, .LTypeFlags = 1, .LineWeight = 7},
       0.25,
       "BYBLOCK",
       7,
       acIndexColor,
       "line-type flags 1: by block without a handle; index 7"},
      {acR2000,
       {.Mode = 2, .LTypeFlags = 0, .LineWeight = 30},
       -2,
       "BYLAYER",
       7,
       acIndexColor,
       "flags 0 without a handle: by layer; index 30"},
      {acR2000,
       {.Mode = 2, .LTypeFlags = 2, .LineWeight = 40},
       -1,
       "CONTINUOUS",
       7,
       acIndexColor,
       "flags 2: continuous; index 40"},
      {acR2000,
       {.Mode = 2, .LTypeFlags = 3, .LType = Dashed, .LineWeight = 31},
       -3,
       "DASHED",
       7,
       acIndexColor,
       "flags 3: the handle; index 31"},
      {acR14,
       {.Mode = 2, .LType = 0},
       -1,
       "BYLAYER",
       7,
       acIndexColor,
       "R14 by-layer bit: only the layer handle"},
      {acR14,
       {.Mode = 2, .LType = Dashed},
       -1,
       "DASHED",
       7,
       acIndexColor,
       "R14 with a line-type handle"},
      {acR2004,
       {.Mode = 2, .ColorWord = 0x8000, .TrueColor = 0x00FF0000},
       -1,
       "BYLAYER",
       0x000000FF,
       acRGBColor,
       "true colour: red and blue exchanged"},
      {acR2004,
       {.Mode = 2, .ColorWord = 0x4000 | 5, .Book = Book},
       -1,
       "BYLAYER",
       0x123456,
       acRGBColor,
       "the book colour wins over the index"},
      {acR2004,
       {.Mode = 2, .ColorWord = 0x4000 | 5, .Book = 0x99},
       -1,
       "BYLAYER",
       5,
       acIndexColor,
       "a book handle that finds nothing: the index"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    TBody ColorBody = [&](TDWGBitWriter& W) {
      W.BS(0);
      ObjectCommon(W, Row.V);
      W.BL(0x123456).H(4, 0);
      if (Row.V < acR2004) W.H(3, 0);
    };
    TObjects O(Row.V, {{0x20, EntityType, Entity(Row.V, Row.E)}, {Book, ColorType, ColorBody}});
    O.R->ReadObjects();
    // The line types where the table's reader leaves them (BYBLOCK, BYLAYER, CONTINUOUS first),
    // and one of the file.
    TkvDXFGroup* LTypes = O.Conv()->GetSection(csLTypes);
    if (!LTypes) LTypes = O.Conv()->NewNamedTable("LTYPE");
    ASSERT_NE(LTypes, nullptr);
    const char* Names[] = {"BYBLOCK", "BYLAYER", "CONTINUOUS", "DASHED"};
    for (int32_t I = 0; I < 4; ++I) {
      TkvEntityPtr<> L;
      if (TkvDXFEntity* Old = LTypes->FindEntByName(Names[I]); Old && LTypes->RemoveEntity(Old))
        L.reset(Old);
      else {
        L.reset(NewEntity<TkvDXFLineType>());
        L->SetName(Names[I]);
      }
      LTypes->InsertEntity(I, std::move(L));
    }
    TkvDXFEntity* DashedLType = LTypes->GetEntity(3);
    DashedLType->SetHandle(Dashed);
    O.R->ObjectMap().AddDwgElement(Dashed, 0, DashedLType);
    O.R->ObjectMap().Sort();
    // Read again now that the line types are there.
    TkvDXFEntity* Line = O.R->FindObject(nullptr, 0x20);
    ASSERT_NE(Line, nullptr);
    O.R->ObjectMap().ClearObject(O.R->ObjectMap().IndexOfHandle(0x20));
    O.R->ObjectMap().SetObjectLoaded(O.R->ObjectMap().IndexOfHandle(0x20), false);
    Line = O.R->FindObject(nullptr, 0x20);
    ASSERT_NE(Line, nullptr);
    EXPECT_DOUBLE_EQ(Line->GetLineWeight(), Row.LineWeight);
    ASSERT_NE(Line->GetLineType(), nullptr);
    EXPECT_EQ(Line->GetLineType()->GetName(), Row.LType);
    EXPECT_EQ(Line->GetColorCAD().Color, Row.Color);
    EXPECT_EQ(Line->GetColorCAD().Active, Row.Active);
    EXPECT_GE(O.R->ModelBlock()->IndexOfEntity(Line), 0);
  }
}

TEST(DWGObjects, HostileNestingEndsWithoutExhaustingTheStack) {
  const TkvDWGVersion V = acR2000;
  constexpr uint64_t N = 100000;
  std::vector<TRecord> Records;
  Records.reserve(N);
  // Each object is owned by the next: reading the first asks for all of them.
  for (uint64_t H = 1; H <= N; ++H)
    Records.push_back({H, ObjectType, Object(V, H < N ? H + 1 : 0)});
  TObjects O(V, Records);
  EXPECT_EQ(O.Read(), "");
  EXPECT_EQ(Reads().size(), N);
  for (uint64_t H : {uint64_t(1), N / 2, N})
    EXPECT_NE(O.Obj(H), nullptr) << H;
}

} // namespace dwgobjects_test
