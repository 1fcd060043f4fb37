// The symbol tables of R13 to R2013 files on records built here bit by bit: controls and their
// entries, the names completed from the control's list, the order of layers and line types,
// line-type texts, nameless styles, the active VPORT entry and dimension styles.
#include <gtest/gtest.h>

#include <functional>

#include "DWGBitWriter.h"
#include "DWGRecordBuilder.h"
#include "DWGTestSupport.h"
#include "foundation/kvArrowNames.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFTableItems.h"
#include "model/DXFVport.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "model/kvLines.h"
#include "platform/Text.h"
#include "readers/cad/dwg/DWGStrings.h"

// Names of this file apart from those of the other tests compiled with it.
namespace dwgtables_test {

using namespace kvtest;

namespace {

using TTableBody = std::function<void(TDWGBitWriter&)>;

struct TTableRecord {
  uint64_t Handle;
  int Type;
  TTableBody Body; // after the record's own handle
};

// The handles a table test gives the driver: the controls and what the header names.
struct TTableHandles {
  uint64_t BlockControl = 0, LayerControl = 0, StyleControl = 0, LTypeControl = 0,
           DimStyleControl = 0, AppIDControl = 0;
  uint64_t Continuous = 0, PaperRecord = 0, DimStyle = 0, DimTextStyle = 0;
};

class TTablesProbe : public TdwgReader {
public:
  TTablesProbe(TkvDXFConverter* AConv, TStream& AStream, TkvDWGVersion AVersion,
               const std::vector<std::pair<uint64_t, int64_t>>& AMap, const TTableHandles& H)
      : TdwgReader(AConv, AStream) {
    SetVersion(AVersion);
    AConv->SetSourceStream(AStream);
    FStringReader = std::make_unique<TdwgAnsiStringReader>(nullptr, 1252);
    for (const auto& [Handle, Location] : AMap)
      FObjMap.AddDwgElement(Handle, Location);
    FObjMap.Sort();
    FBlockControl = H.BlockControl;
    FLayerControl = H.LayerControl;
    FStyleControl = H.StyleControl;
    FLTypeControl = H.LTypeControl;
    FDimStyleControl = H.DimStyleControl;
    FAppIDControl = H.AppIDControl;
    FLTContinious = H.Continuous;
    FHeaderHandles.DIMSTYLE = H.DimStyle;
    FHeaderHandles.DIMTXTSTY = H.DimTextStyle;
    if (H.PaperRecord) PaperBlock()->GetBlockRecord()->SetHandle(H.PaperRecord);
  }
};

struct TTables {
  std::unique_ptr<TkvDWGImage> Picture = NewCADImage<TkvDWGImage>();
  TMemoryStream Stream;
  std::unique_ptr<TTablesProbe> R;
  TTables(TkvDWGVersion V, const std::vector<TTableRecord>& ARecords, const TTableHandles& H,
          const std::function<void(TkvHeadVarStruct&)>& AHeader = nullptr) {
    std::vector<uint8_t> Bytes(64, 0);
    std::vector<std::pair<uint64_t, int64_t>> Map;
    for (const TTableRecord& Rec : ARecords) {
      TDWGBitWriter W;
      W.BS(uint16_t(Rec.Type));
      if (V == acR2000 || V == acR2004) W.RL(0);
      W.H(0, Rec.Handle);
      W.BS(0); // no extended data
      Rec.Body(W);
      const std::vector<uint8_t>& Data = W.Bytes();
      Map.push_back({Rec.Handle, int64_t(Bytes.size())});
      Bytes.push_back(uint8_t(Data.size()));
      Bytes.push_back(uint8_t(Data.size() >> 8));
      Bytes.insert(Bytes.end(), Data.begin(), Data.end());
      Bytes.push_back(0);
      Bytes.push_back(0);
    }
    Stream.Data() = Bytes;
    if (AHeader) AHeader(*Conv()->GetPHeadVarStruct());
    R = std::make_unique<TTablesProbe>(Conv(), Stream, V, Map, H);
  }
  TkvDXFConverter* Conv() const { return Picture->GetConverter(); }
  std::string Read() { return ReadObjectsError(*R); }
  std::vector<std::string> Names(TConvSection S) const {
    std::vector<std::string> N;
    if (TkvDXFGroup* G = Conv()->GetSection(S))
      for (TkvDXFEntity* E : *G)
        N.push_back(E->GetName());
    return N;
  }
};

void ObjectHead(TDWGBitWriter& W, TkvDWGVersion V) {
  if (V <= acR14) W.RL(0);
  W.BL(0);
  if (V >= acR2004) W.B(1); // no extension dictionary
}

// The handles every object stores after its data: owner, (before R2004) the dictionary.
void OwnerHandles(TDWGBitWriter& W, TkvDWGVersion V, uint64_t AOwner) {
  W.H(4, AOwner);
  if (V < acR2004) W.H(3, 0);
}

TTableBody Control(TkvDWGVersion V, std::vector<uint64_t> AEntries,
                   std::vector<uint64_t> AExtra = {}, bool ADimStyles = false) {
  return [=](TDWGBitWriter& W) {
    ObjectHead(W, V);
    W.BL(uint32_t(AEntries.size()));
    if (ADimStyles && V >= acR2000) W.RC(0); // the count of the handles after the entries
    OwnerHandles(W, V, 0);
    for (uint64_t H : AEntries)
      W.H(2, H);
    for (uint64_t H : AExtra)
      W.H(3, H);
  };
}

// The common part of a table entry, then its fields, then its owner handles and its own handles.
TTableBody Entry(TkvDWGVersion V, uint64_t AControl, std::string AName,
                 std::function<void(TDWGBitWriter&)> AFields,
                 std::function<void(TDWGBitWriter&)> AHandles = nullptr) {
  return [=](TDWGBitWriter& W) {
    ObjectHead(W, V);
    W.T(AName);
    W.B(0);  // referenced
    W.BS(0); // external-reference index
    W.B(0);  // external-reference dependent
    AFields(W);
    OwnerHandles(W, V, AControl);
    W.H(5, 0); // the external-reference block
    if (AHandles) AHandles(W);
  };
}

TTableBody BlockRecord(TkvDWGVersion V, uint64_t AControl, std::string AName, bool AAnonymous) {
  return Entry(
      V, AControl, AName,
      [=](TDWGBitWriter& W) {
        W.B(AAnonymous).B(0).B(0).B(0);
        if (V >= acR2000) W.B(0);
        if (V >= acR2004) W.BL(0);
        W.BD(0).BD(0).BD(0); // base point
        W.T("");
        if (V >= acR2000) W.RC(0).T("").BL(0);
      },
      [=](TDWGBitWriter& W) {
        W.H(3, 0); // BLOCK entity
        if (V < acR2004) W.H(4, 0).H(4, 0);
        W.H(3, 0); // ENDBLK
        if (V >= acR2000) W.H(5, 0);
      });
}

TTableBody Layer(TkvDWGVersion V, uint64_t AControl, std::string AName) {
  return Entry(
      V, AControl, AName,
      [=](TDWGBitWriter& W) {
        if (V <= acR14)
          W.B(0).B(0).B(0).B(0);
        else
          W.BS(16 | 29 << 5);
        W.BS(7);
      },
      [=](TDWGBitWriter& W) {
        if (V >= acR2000) W.H(5, 0);
        W.H(5, 0);
      });
}

// A line type whose elements are (dash, complex type, shape-number field), with the text area.
struct TElement {
  double Dash;
  uint16_t Complex;
  uint16_t Shape;
};
TTableBody LType(TkvDWGVersion V, uint64_t AControl, std::string AName,
                 std::vector<TElement> AElements = {}, std::string AArea = "") {
  return Entry(
      V, AControl, AName,
      [=](TDWGBitWriter& W) {
        W.T("").BD(0).RC('A').RC(uint8_t(AElements.size()));
        for (const TElement& E : AElements)
          W.BD(E.Dash).BS(E.Shape).RD(0).RD(0).BD(1).BD(0).BS(E.Complex);
        for (size_t I = 0; I < 256; ++I)
          W.RC(I < AArea.size() ? uint8_t(AArea[I]) : 0);
      },
      [=](TDWGBitWriter& W) {
        for (size_t I = 0; I < AElements.size(); ++I)
          W.H(5, 0);
      });
}

TTableBody Style(TkvDWGVersion V, uint64_t AControl, std::string AName, std::string AFont) {
  return Entry(V, AControl, AName, [=](TDWGBitWriter& W) {
    W.B(AName.empty()).B(0).BD(0).BD(1).BD(0).RC(0).BD(0.2).T(AFont).T("");
  });
}

TTableBody VPort(TkvDWGVersion V, uint64_t AControl, std::string AName) {
  return Entry(V, AControl, AName, [=](TDWGBitWriter& W) {
    W.BD(10).BD(20).RD(1).RD(2).BD(0).BD(0).BD(0).BD(0).BD(0).BD(1).BD(0);
    W.BD(50).BD(0).BD(0).B(0).B(0).B(0).B(0);
    if (V >= acR2000) W.RC(0);
    W.RD(0).RD(0).RD(1).RD(1).B(0).BS(100).B(0).B(0).B(0).B(0).RD(0).RD(0).B(0).B(0);
    W.BS(0).BD(0).RD(0).RD(0).RD(0).RD(0);
    if (V >= acR2000) {
      W.B(0).B(0).BD(0).BD(0).BD(0).BD(1).BD(0).BD(0).BD(0).BD(1).BD(0).BD(0).BS(0);
    }
  });
}

// A dimension style of R2000 with the line weights given, or of R14 with the DIMBLK name given.
struct TDim {
  int16_t LwD = -2, LwE = -2;
  std::string Blk = {};
  uint64_t TextStyle = 0;
};
TTableBody DimStyle(TkvDWGVersion V, uint64_t AControl, std::string AName, TDim D) {
  auto G1 = [](TDWGBitWriter& W) {
    W.BD(1).BD(0.18).BD(0.0625).BD(0.38).BD(0.18).BD(0).BD(0).BD(0).BD(0);
  };
  auto G3 = [](TDWGBitWriter& W) { W.BD(0.18).BD(0.09).BD(0).BD(25.4).BD(1).BD(0).BD(1).BD(0.09); };
  return Entry(
      V, AControl, AName,
      [=](TDWGBitWriter& W) {
        if (V >= acR2000) {
          W.T("").T("");
          G1(W);
          W.B(0).B(0).B(1).B(1).B(0).B(0).BS(1).BS(0).BS(0);
          G3(W);
          W.BD(0).B(0).BS(2).B(0).B(0).B(0).B(0);
          W.BS(0).BS(0).BS(0); // colours
          W.BS(0).BS(4).BS(4).BS(2).BS(2);
          for (int I = 0; I < 6; ++I)
            W.BS(0);
          W.B(0).B(0).BS(0).BS(0).BS(0).BS(0).B(0).BS(0);
          W.BS(uint16_t(D.LwD)).BS(uint16_t(D.LwE));
        } else {
          W.B(0).B(0).B(1).B(1).B(0).B(0).B(0).B(0).B(0).B(0).B(0);
          W.RC(2).RC(0).B(0).B(0).RC(0).RC(0).RC(0).B(0).RC(0).RC(0).RC(0).RC(1).BS(2).BS(0);
          W.BS(4).BS(4).BS(2).BS(2);
          G1(W);
          G3(W);
          W.T("").T("").T(D.Blk).T("").T("");
          W.BS(0).BS(0).BS(0);
        }
        W.B(0);
      },
      [=](TDWGBitWriter& W) {
        W.H(5, D.TextStyle);
        if (V >= acR2000) W.H(5, 0).H(5, 0).H(5, 0).H(5, 0);
      });
}

} // namespace

TEST(DWGTables, BlockRecordNamesFromTheControlList) {
  for (TkvDWGVersion V : {acR14, acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    // Thirteen entries: 0x50 ("*D") at 12, 0x40 (a second "*PAPER_SPACE") at 3; 0x41 is the
    // document's paper-space record.
    std::vector<uint64_t> Entries;
    for (uint64_t H = 0x60; H < 0x6C; ++H)
      Entries.push_back(H);
    Entries.insert(Entries.begin() + 3, 0x40);
    Entries[12] = 0x50;
    Entries.push_back(0x41);
    TTables T(V,
              {{0x1, 48, Control(V, Entries, {0, 0})},
               {0x50, 49, BlockRecord(V, 0x1, "*D", false)},
               {0x40, 49, BlockRecord(V, 0x1, "*PAPER_SPACE", false)},
               {0x41, 49, BlockRecord(V, 0x1, "*Paper_Space", false)},
               {0x42, 49, BlockRecord(V, 0x1, "Named", false)}},
              {.BlockControl = 0x1, .PaperRecord = 0x41});
    EXPECT_EQ(T.Read(), "");
    TkvDXFGroup* Blocks = T.Conv()->GetSection(csBlocks);
    ASSERT_NE(Blocks, nullptr);
    auto* D = dynamic_cast<TkvDXFBlock*>(Blocks->FindEntByName("*D12"));
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->GetFlags() & 1, 1);
    EXPECT_NE(Blocks->FindEntByName("*PAPER_SPACE3"), nullptr);
    // The document's paper-space block took the record's data; it is not listed twice.
    EXPECT_EQ(T.R->PaperBlock()->GetName(), "*Paper_Space");
    EXPECT_EQ(Blocks->IndexOfEntity(T.R->PaperBlock()), Blocks->IndexOfName("*Paper_Space"));
    // Not listed in the control, but owned by it.
    EXPECT_NE(Blocks->FindEntByName("Named"), nullptr);
  }
}

TEST(DWGTables, LayerZeroComesFirst) {
  struct TRow {
    std::vector<std::pair<uint64_t, std::string>> Layers;
    std::vector<std::string> Expected;
  };
  const TRow Rows[] = {
      {{{0x21, "B"}, {0x20, "A"}}, {"0", "A", "B"}},
      {{{0x20, "A"}, {0x22, "0"}, {0x21, "B"}}, {"0", "A", "B"}},
  };
  for (TkvDWGVersion V : {acR14, acR2000}) {
    for (const TRow& Row : Rows) {
      std::vector<TTableRecord> Records;
      std::vector<uint64_t> Entries;
      for (const auto& [H, Name] : Row.Layers) {
        Entries.push_back(H);
        Records.push_back({H, 51, Layer(V, 0x2, Name)});
      }
      Records.push_back({0x2, 50, Control(V, Entries)});
      TTables T(V, Records, {.LayerControl = 0x2});
      // The order the control leaves, which entities read after it see (the document sorts
      // its tables by handle once everything is read).
      ASSERT_NE(T.R->FindObject(nullptr, 0x2), nullptr);
      EXPECT_EQ(T.Names(csLayers), Row.Expected);
      TkvDXFEntity* Zero = T.Conv()->GetSection(csLayers)->GetEntity(0);
      // A layer made here gets a handle of its own.
      EXPECT_NE(Zero->GetHandle(), 0u);
      for (const auto& [H, Name] : Row.Layers)
        if (Name != "0") {
          EXPECT_NE(Zero->GetHandle(), H);
        }
    }
  }
}

TEST(DWGTables, LineTypesOrderAndTexts) {
  const TkvDWGVersion V = acR2000;
  // File order: DASHED, CONTINUOUS, BYLAYER, BYBLOCK by handle, none where entities want them.
  TTables T(
      V,
      {{0x5, 56, Control(V, {0x13, 0x14}, {0x17, 0x15})},
       {0x13, 57,
        LType(V, 0x5, "DASHED", {{0.5, 0, 0}, {-0.25, 2, 0}, {0, 2, 3}}, std::string("AB\0CD", 5))},
       {0x14, 57, LType(V, 0x5, "CONTINUOUS")},
       {0x15, 57, LType(V, 0x5, "BYLAYER")},
       {0x17, 57, LType(V, 0x5, "BYBLOCK")}},
      {.LTypeControl = 0x5, .Continuous = 0x14});
  ASSERT_NE(T.R->FindObject(nullptr, 0x5), nullptr);
  EXPECT_EQ(T.Names(csLTypes),
            (std::vector<std::string>{"BYBLOCK", "BYLAYER", "CONTINUOUS", "DASHED"}));
  TkvLines* Lines = T.Conv()->GetSection(csLTypes)->GetEntity(3)->GetLines();
  ASSERT_NE(Lines, nullptr);
  ASSERT_EQ(Lines->ElementsCount(), 3);
  // Each text element reads its text where its shape-number field points.
  EXPECT_EQ(Lines->GetElement(1)->Text, "AB");
  EXPECT_EQ(Lines->GetElement(2)->Text, "CD");
  EXPECT_EQ(Lines->GetElement(2)->ShapeNumber, 0);
  EXPECT_EQ(Lines->GetElement(0)->Text, "");
}

TEST(DWGTables, LineTypeTextOutsideTheAreaReadsFromItsStart) {
  const TkvDWGVersion V = acR14;
  TTables T(V,
            {{0x5, 56, Control(V, {0x16}, {0, 0})},
             {0x16, 57, LType(V, 0x5, "OUTSIDE", {{0, 2, 300}}, "XY")}},
            {.LTypeControl = 0x5});
  EXPECT_EQ(T.Read(), "");
  TkvDXFEntity* L = T.Conv()->GetSection(csLTypes)->FindEntByName("OUTSIDE");
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->GetLines()->GetElement(0)->Text, "XY");
}

TEST(DWGTables, StylesWithoutNameAndByFont) {
  const TkvDWGVersion V = acR2000;
  TTables T(V,
            {{0x3, 52, Control(V, {0x30, 0x31, 0x32})},
             {0x30, 53, Style(V, 0x3, "SHAPE0", "a.shx")},
             {0x31, 53, Style(V, 0x3, "", "fonts/ltypeshp.shx")},
             {0x32, 53, Style(V, 0x3, "Standard", "txt.shx")}},
            {.StyleControl = 0x3});
  EXPECT_EQ(T.Read(), "");
  TkvDXFGroup* Styles = T.Conv()->GetSection(csStyles);
  auto* S = dynamic_cast<TkvDXFStyle*>(Styles->FindEntByName("SHAPE1"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetHandle(), 0x31u);
  EXPECT_EQ(S->GetFlags() & 1, 1);
  // The font index takes the file name of the font, any case.
  EXPECT_EQ(T.R->StyleByFont("LTYPESHP.SHX"), S);
  EXPECT_EQ(T.R->StyleByFont("Txt.shx"), Styles->FindEntByName("Standard"));
}

TEST(DWGTables, ActiveVPortInLowerCase) {
  for (TkvDWGVersion V : {acR14, acR2000}) {
    TTables T(V,
              {{0x8, 64, Control(V, {0x29, 0x2A})},
               {0x29, 65, VPort(V, 0x8, "Other")},
               {0x2A, 65, VPort(V, 0x8, "*active")}},
              {});
    EXPECT_EQ(T.Read(), "");
    EXPECT_EQ(T.R->GetActiveViewport(), 0x2Au);
    TkvDXFVport* A = T.Conv()->GetActiveVPort();
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->GetName(), "*ACTIVE");
    EXPECT_DOUBLE_EQ(A->GetViewHeight(), 10);
    EXPECT_DOUBLE_EQ(A->GetViewAspectRatio(), 2);
    EXPECT_EQ(A->GetCircleZoomPercent(), 100);
  }
}

TEST(DWGTables, DimensionStyles) {
  struct TRow {
    const char* Case;
    TkvDWGVersion V;
    std::string Name;
    TDim Dim;
    bool Current; // the header's DIMSTYLE handle names it
    double LwD, LwE;
    bool Alt;               // DIMALT after the read (the header's is True)
    std::string ArrowBlock; // of DIMBLK, empty: unchecked
  };
  const TRow Rows[] = {
      {"R2000, header name in other case: header values kept",
       acR2000,
       "standard",
       {},
       false,
       -2,
       -2,
       true,
       ""},
      {"R2000 weights", acR2000, "Other", {.LwD = 25, .LwE = -1}, false, 0.25, -1, false, ""},
      {"R14 current, empty DIMBLK: the header's",
       acR14,
       "Other",
       {.Blk = ""},
       true,
       0,
       0,
       false,
       GetArrowBlockName(5)},
      {"R14 named DIMBLK", acR14, "Other", {.Blk = "_OPEN"}, false, 0, 0, false, "_OPEN"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Case);
    const TkvDWGVersion V = Row.V;
    TTables T(V,
              {{0xA, 68, Control(V, {0x27}, {}, true)},
               {0x27, 69, DimStyle(V, 0xA, Row.Name, Row.Dim)},
               {0x3, 52, Control(V, {0x11})},
               {0x11, 53, Style(V, 0x3, "DimText", "txt.shx")}},
              {.StyleControl = 0x3,
               .DimStyleControl = 0xA,
               .DimStyle = Row.Current ? 0x27u : 0u,
               .DimTextStyle = 0x11},
              [](TkvHeadVarStruct& H) {
                H.DimStyle = "STANDARD";
                H.DimProps.Alt = true;
                H.DimProps.Arrows.Blk = 5;
              });
    EXPECT_EQ(T.Read(), "");
    ASSERT_NE(T.Conv()->GetSection(csDimStyles), nullptr);
    auto* S = dynamic_cast<TkvDXFDimensionStyle*>(T.Conv()->GetSection(csDimStyles)->GetEntity(0));
    ASSERT_NE(S, nullptr);
    if (V >= acR2000) {
      EXPECT_DOUBLE_EQ(S->GetDIMLWD(), Row.LwD);
      EXPECT_DOUBLE_EQ(S->GetDIMLWE(), Row.LwE);
    }
    EXPECT_EQ(S->GetDimProps().Alt, Row.Alt);
    if (!Row.ArrowBlock.empty()) {
      TkvDXFEntity* B = S->GetArrowBlock(vnDIMBLK);
      ASSERT_NE(B, nullptr);
      EXPECT_TRUE(Utf8SameText(B->GetName(), Row.ArrowBlock)) << B->GetName();
    }
    // A zero text-style handle takes the header's.
    ASSERT_NE(S->GetTextStyleItem(), nullptr);
    ASSERT_NE(S->GetTextStyleItem()->GetItem(), nullptr);
    EXPECT_EQ(S->GetTextStyleItem()->GetItem()->GetName(), "DimText");
    EXPECT_DOUBLE_EQ(S->GetTextHeight(), 0.18);
    EXPECT_TRUE(S->GetDIMTIH());
  }
}

TEST(DWGTables, ObjectsOtherThanEntriesStayOutOfTheTable) {
  const TkvDWGVersion V = acR2000;
  // Vertices that name the line-type control as their owner: 0x20 listed among its entries (read
  // before the table has its section and counts its entries), 0x21 not (read after, by the walk
  // of the map). The table would never free them.
  const TDWGBody Vertex = DWGEntityBody(V, {.Owner = 0x5, .EED = [](TDWGBitWriter&) {}},
                                        [](TDWGBitWriter& W) { W.RC(0).BD(1).BD(2).BD(0); });
  TTables T(V,
            {{0x5, 56, Control(V, {0x14, 0x20}, {0, 0})},
             {0x14, 57, LType(V, 0x5, "CONTINUOUS")},
             {0x20, 11, Vertex},
             {0x21, 11, Vertex}},
            {.LTypeControl = 0x5, .Continuous = 0x14});
  EXPECT_EQ(T.Read(), "");
  TkvDXFGroup* LTypes = T.Conv()->GetSection(csLTypes);
  ASSERT_NE(LTypes, nullptr);
  for (TkvDXFEntity* E : *LTypes)
    EXPECT_NE(dynamic_cast<TkvDXFOwneredItem*>(E), nullptr) << E->GetClass().GetClassName();
  EXPECT_NE(LTypes->FindEntByName("CONTINUOUS"), nullptr);
  for (uint64_t H : {0x20, 0x21})
    EXPECT_EQ(T.R->MapObject(T.R->ObjectMap().IndexOfHandle(H)), nullptr) << H;
}

} // namespace dwgtables_test
