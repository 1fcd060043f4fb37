/*
 * Checks the entity sample, an entity whose properties are the current drawing settings. Its
 * getters read the header of the document it is bound to, or SampleHeadVarStruct when there is
 * none, and its setters write that header. Dimension setters also write the dimension style the
 * header names, so both places are compared. An accepted change raises one event before and one
 * after with the same property code, while a rejected one raises none; a change log attached to
 * the sample records this. Apart from the first test, all run on a fixture with a newly set up
 * document.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DocTestSupport.h"
#include "model/DXFContainers.h"
#include "model/DXFEntitySample.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/TextStyle.h"

namespace {

// Turns the two callbacks into one ordered list, 'b' for before and 'a' for after. The lambdas
// hold this, so a log must not be moved or destroyed while its sample can still raise events.
struct TChangeLog {
  std::vector<std::pair<char, TkvPropertyType>> Events;
  void Attach(TkvDXFEntitySample* S) {
    S->OnBeforeChange = [this](TkvDXFEntity*, TkvPropertyType P) { Events.push_back({'b', P}); };
    S->OnAfterChange = [this](TkvDXFEntity*, TkvPropertyType P) { Events.push_back({'a', P}); };
  }
};

struct TSampleOnDoc : ::testing::Test {
  // Members are destroyed in reverse order, so the sample goes before the document it is bound to.
  TDocPtr Doc = NewDoc();
  TkvEntityPtr<TkvDXFEntitySample> S = MakeEntity<TkvDXFEntitySample>();
  TChangeLog Log;
  void SetUp() override {
    // A new drawing's tables: standard line types, text and dimension styles.
    Doc->InitializeSectionsBegin();
    Doc->InitializeSectionsEnd();
    S->SetConverter(Doc.get());
    // Attached last, so nothing done during setup reaches the log and the tests start from an
    // empty list.
    Log.Attach(S.get());
  }
  TkvHeadVarStruct& Head() { return *Doc->GetPHeadVarStruct(); }
  // Looks the style up by the header's name on every call, so the answer follows a change of
  // DimStyle. It is null if the object found is of another class.
  TkvDXFDimensionStyle* Current() {
    return dynamic_cast<TkvDXFDimensionStyle*>(Doc->DimensionStyleByName(Head().DimStyle));
  }
};

} // namespace

TEST(EntitySample, WithoutDocumentReadsSampleHeaderAndIgnoresSetters) {
  auto S = MakeEntity<TkvDXFEntitySample>();
  TChangeLog Log;
  Log.Attach(S.get());
  const TkvHeadVarStruct& H = SampleHeadVarStruct;
  EXPECT_EQ(S->GetConverter(), nullptr);
  EXPECT_EQ(S->GetColorCAD(), H.CEColor);
  EXPECT_EQ(S->GetLineTypeScale(), H.CELTScale);
  EXPECT_EQ(S->GetLineWeight(), H.CELWeight);
  EXPECT_EQ(S->GetArrowSize(), H.DimProps.Asz);
  EXPECT_EQ(S->GetDimTextHeight(), H.DimProps.Txt);
  EXPECT_EQ(S->GetFontHeight(), H.TextSize);
  EXPECT_EQ(S->GetDimPrecision(), H.DimProps.Dec);
  EXPECT_EQ(S->GetDimBlk1(), H.DimProps.Arrows.Blk);
  EXPECT_EQ(S->GetLayer(), nullptr);
  EXPECT_EQ(S->GetLineType(), nullptr);
  EXPECT_EQ(S->GetDimStyle(), nullptr);
  EXPECT_EQ(S->GetTextStyle(), nullptr);
  EXPECT_EQ(S->GetFontName(), SHXDefaultFont.empty() ? "Arial" : SHXDefaultFont);

  // The sample header is a global shared by the whole program, so a setter that wrote to it would
  // change the settings of every sample without a document. The whole struct is compared to catch
  // a write to any field.
  const TkvHeadVarStruct Before = SampleHeadVarStruct;
  S->SetArrowSize(9);
  S->SetFontHeight(9);
  S->SetDimBlk1(3);
  S->SetTextRotation(30);
  EXPECT_EQ(SampleHeadVarStruct, Before);
  EXPECT_EQ(S->GetTextRotation(), 0);
  EXPECT_TRUE(Log.Events.empty());
  // The background image is the sample's own.
  auto ImagePtr = MakeEntity<TkvDXFImageEnt>();
  TkvDXFImageEnt* Image = ImagePtr.get();
  // Unlike the settings above, the image can be set without a document. Loaded drops it again,
  // even when passed null.
  S->SetBackGroundImage(Image);
  EXPECT_EQ(S->GetBackGroundImage(), Image);
  S->Loaded(nullptr);
  EXPECT_EQ(S->GetBackGroundImage(), nullptr);
}

TEST_F(TSampleOnDoc, ReadsTheDocumentHeader) {
  // The header is written directly, behind the sample's back, so these reads would fail if the
  // sample kept its own copies.
  Head().DimProps.Asz = 0.75;
  Head().TextSize = 3.5;
  Head().CELTScale = 2;
  EXPECT_EQ(S->GetArrowSize(), 0.75);
  EXPECT_EQ(S->GetFontHeight(), 3.5);
  EXPECT_EQ(S->GetLineTypeScale(), 2);
  Doc->LayerByName("WALLS");
  Head().CLayer = "WALLS";
  ASSERT_NE(S->GetLayer(), nullptr);
  EXPECT_EQ(S->GetLayer()->GetName(), "WALLS");
  // An unknown name gives null and does not fall back to another layer.
  Head().CLayer = "MISSING";
  EXPECT_EQ(S->GetLayer(), nullptr);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(S->GetDimStyle(), Current());
  Head().DimStyle = "MISSING";
  EXPECT_EQ(S->GetDimStyle(), nullptr);
  // Asking for the current style must only look: a getter that made the missing style would add an
  // entry to the drawing's table.
  EXPECT_EQ(Doc->GetSection(csDimStyles)->FindEntByName("MISSING"), nullptr);
}

TEST_F(TSampleOnDoc, FreeingTheSampleLeavesTheHeader) {
  Doc->LayerByName("WALLS");
  Head().CLayer = "WALLS";
  Head().CELType = "CONTINUOUS";
  const TkvHeadVarStruct Before = Head();
  // Freeing an entity releases its links, but the sample's layer and line type are names in the
  // header. Clearing them on the way out would wipe CLayer and CELType, which is why both are
  // given values first.
  S.reset();
  EXPECT_EQ(Head(), Before);
  EXPECT_TRUE(Log.Events.empty());
}

TEST_F(TSampleOnDoc, DimensionSettersWriteHeaderAndCurrentStyle) {
  // One setter with the event code it must raise and the two places its value must reach.
  struct Row {
    TkvPropertyType Code;
    std::function<void()> Set;
    std::function<bool()> HeadOk, StyleOk;
  };
  // Fetched once for all rows, which holds because no row changes the header's DimStyle.
  TkvDXFDimensionStyle* D = Current();
  ASSERT_NE(D, nullptr);
  const TkvColorCAD Red{acIndexColor, 1, {}};
  // Two rows do more than store the number: a text height of -0.25 is kept as 0.25, and alignment
  // 1 is kept in the header as two flags, Tih and Toh, both off.
  std::vector<Row> rows = {
      {prtArrowSize, [&] { S->SetArrowSize(0.5); }, [&] { return Head().DimProps.Asz == 0.5; },
       [&] { return D->GetArrowSize() == 0.5; }},
      {prtDimExtLineExt, [&] { S->SetDimExtLineExt(0.4); },
       [&] { return Head().DimProps.Exe == 0.4; }, [&] { return D->GetExtLineExt() == 0.4; }},
      {prtDimExtLineExo, [&] { S->SetDimExtLineOffset(0.3); },
       [&] { return Head().DimProps.Exo == 0.3; }, [&] { return D->GetExtLineOffset() == 0.3; }},
      {prtDimMeasurementsScale, [&] { S->SetDimLFac(2); },
       [&] { return Head().DimProps.LFac == 2; }, [&] { return D->GetDimLFac() == 2; }},
      {prtDimPrecision, [&] { S->SetDimPrecision(2); }, [&] { return Head().DimProps.Dec == 2; },
       [&] { return D->GetDIMDEC() == 2; }},
      {prtDimScale, [&] { S->SetDimScale(4); }, [&] { return Head().DimProps.Scale == 4; },
       [&] { return D->GetScale() == 4; }},
      {prtDimTextForce, [&] { S->SetDimForceText(1); }, [&] { return Head().DimProps.Tix == 1; },
       [&] { return D->GetDIMTIX() == 1; }},
      {prtDimTextSize, [&] { S->SetDimTextHeight(-0.25); },
       [&] { return Head().DimProps.Txt == 0.25; }, [&] { return D->GetTextHeight() == 0.25; }},
      {prtDimTextColor, [&] { S->SetDimTextColor(Red); },
       [&] { return Head().DimProps.ClrT == Red; }, [&] { return D->GetDIMCLRT() == Red; }},
      {prtDimTextOffset, [&] { S->SetDimTextOffset(0.1); },
       [&] { return Head().DimProps.Gap == 0.1; }, [&] { return D->GetTextOffset() == 0.1; }},
      {prtDimTextPosVert, [&] { S->SetDimTextPosVert(pvAbove); },
       [&] { return Head().DimProps.Tad == pvAbove; },
       [&] { return D->GetTextPosVert() == pvAbove; }},
      {prtDimTextAlign, [&] { S->SetDimTextAlign(1); },
       [&] { return !Head().DimProps.Tih && !Head().DimProps.Toh; },
       [&] { return D->GetTextAlign() == 1; }},
  };
  for (Row& R : rows) {
    // Cleared for each row, so the comparison below also catches an extra event or one with
    // another row's code.
    Log.Events.clear();
    R.Set();
    EXPECT_TRUE(R.HeadOk()) << int(R.Code);
    EXPECT_TRUE(R.StyleOk()) << int(R.Code);
    const std::vector<std::pair<char, TkvPropertyType>> Want = {{'b', R.Code}, {'a', R.Code}};
    EXPECT_EQ(Log.Events, Want) << int(R.Code);
  }
}

TEST_F(TSampleOnDoc, PlainSettersWriteHeaderOnly) {
  S->SetLineTypeScale(-3);
  EXPECT_EQ(Head().CELTScale, 3);
  S->SetFontHeight(-2);
  EXPECT_EQ(Head().TextSize, 2);
  S->SetLineWeight(0.35);
  EXPECT_EQ(Head().CELWeight, 0.35);
  // Bevel size and fillet radius are one header value, so setting either changes what both report.
  S->SetBevelSize(1.5);
  EXPECT_EQ(Head().FilletRadius, 1.5);
  EXPECT_EQ(S->GetFilletRadius(), 1.5);
  S->SetPointDisplayMode(3);
  EXPECT_EQ(Head().PointDisplayMode, 3);
  S->SetPointDisplaySize(0.2);
  EXPECT_EQ(Head().PointDisplaySize, 0.2);
  const TkvColorCAD Blue{acIndexColor, 5, {}};
  S->SetColorCAD(Blue);
  EXPECT_EQ(Head().CEColor, Blue);
  S->SetTextRotation(45);
  EXPECT_EQ(S->GetTextRotation(), 45);
  // Eight setters have run, each with a before and an after event, which makes 16.
  EXPECT_EQ(Log.Events.size(), 16u);
  EXPECT_EQ(Log.Events.back(), std::make_pair('a', prtTextRotation));
}

TEST_F(TSampleOnDoc, NegativeArrowSizeIgnoredWithoutEvent) {
  const double Before = Head().DimProps.Asz;
  // A negative arrow size is refused outright, whereas a negative text height or line-type scale
  // loses its sign and is stored.
  S->SetArrowSize(-1);
  EXPECT_EQ(Head().DimProps.Asz, Before);
  EXPECT_TRUE(Log.Events.empty());
}

TEST_F(TSampleOnDoc, DimTextAlignOtherValuesSetBothFlags) {
  // The alignment is worked out from the two flags, so an unknown value does not read back: 5
  // turns both on, and both on reads as 0. The value 2 has a flag combination of its own and
  // survives the round trip.
  S->SetDimTextAlign(5);
  EXPECT_TRUE(Head().DimProps.Tih);
  EXPECT_TRUE(Head().DimProps.Toh);
  EXPECT_EQ(S->GetDimTextAlign(), 0);
  S->SetDimTextAlign(2);
  EXPECT_EQ(S->GetDimTextAlign(), 2);
  EXPECT_EQ(Current()->GetTextAlign(), 2);
}

TEST_F(TSampleOnDoc, LayerSetterIgnoresFrozenLayer) {
  TkvDXFLayer* Walls = Doc->LayerByName("WALLS");
  TkvDXFLayer* Ice = Doc->LayerByName("ICE");
  Ice->SetFrozen(true);
  // A frozen layer can't become current, and null is ignored too; CLayer keeps "0" and no event is
  // raised.
  S->SetLayer(Ice);
  S->SetLayer(nullptr);
  EXPECT_TRUE(Log.Events.empty());
  EXPECT_EQ(Head().CLayer, "0");
  S->SetLayer(Walls);
  EXPECT_EQ(Head().CLayer, "WALLS");
  EXPECT_EQ(S->GetLayer(), Walls);
}

TEST_F(TSampleOnDoc, LineTypeAndTextStyle) {
  TkvDXFLineType* Cont = Doc->LTypeByName("CONTINUOUS");
  ASSERT_NE(Cont, nullptr);
  S->SetLineType(Cont);
  EXPECT_EQ(Head().CELType, "CONTINUOUS");
  EXPECT_EQ(S->GetLineType(), Cont);
  S->SetLineType(nullptr); // clears the name
  EXPECT_EQ(Head().CELType, "");
  EXPECT_EQ(S->GetLineType(), nullptr);

  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("NOTES"));
  ASSERT_NE(Style, nullptr);
  Log.Events.clear();
  // Null means different things to the two setters: it clears the line type's name but leaves the
  // text style as it was, without an event.
  S->SetTextStyle(nullptr);
  EXPECT_TRUE(Log.Events.empty());
  S->SetTextStyle(Style);
  EXPECT_EQ(Head().TextStyle, "NOTES");
  EXPECT_EQ(S->GetTextStyle(), Style);
}

TEST_F(TSampleOnDoc, FontNameFromStyleThenPrimaryFileThenDefault) {
  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("NOTES"));
  Head().TextStyle = "NOTES";
  // The style's font name comes first. When it is empty, the primary file is used without folder
  // and extension, so "fonts\\romans.shx" gives "romans". The default applies once the header
  // names a style that doesn't exist.
  Style->SetFontName("Courier");
  EXPECT_EQ(S->GetFontName(), "Courier");
  Style->SetFontName("");
  Style->SetPrimaryFont("fonts\\romans.shx");
  EXPECT_EQ(S->GetFontName(), "romans");
  Head().TextStyle = "NONE";
  EXPECT_EQ(S->GetFontName(), SHXDefaultFont.empty() ? "Arial" : SHXDefaultFont);
}

TEST_F(TSampleOnDoc, DimStyleSetterCopiesStyleIntoHeader) {
  auto* Iso = dynamic_cast<TkvDXFDimensionStyle*>(Doc->DimensionStyleByName("ISO"));
  Iso->SetArrowSize(2.5);
  Iso->SetTextStyle(Doc->StyleByName("NOTES"));
  S->SetDimStyle(nullptr);
  EXPECT_TRUE(Log.Events.empty());
  // Choosing a style copies its whole set of dimension properties into the header, which is where
  // the arrow size of 2.5 is then read from.
  S->SetDimStyle(Iso);
  EXPECT_EQ(Head().DimStyle, "ISO");
  EXPECT_EQ(Head().DimTextStyle, "NOTES");
  EXPECT_EQ(Head().DimProps, Iso->GetDimProps());
  EXPECT_EQ(S->GetDimStyle(), Iso);
  EXPECT_EQ(S->GetArrowSize(), 2.5);
  // With no text style to copy, the header takes the name from the sample header instead of
  // keeping "NOTES". Iso is already current here, so the setter must copy even when the same style
  // is chosen again.
  Iso->SetTextStyle(nullptr);
  S->SetDimStyle(Iso);
  EXPECT_EQ(Head().DimTextStyle, SampleHeadVarStruct.DimTextStyle);
}

TEST_F(TSampleOnDoc, DimTextHeightAnswersStylesFixedHeight) {
  S->SetDimTextHeight(0.2);
  EXPECT_DOUBLE_EQ(S->GetDimTextHeight(), 0.2);
  auto* Fixed = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("FIXED"));
  Fixed->SetFixedHeight(3);
  // A fixed height in the current style's text style wins over the header when reading. The header
  // keeps 0.2, so the getter need not return what was last set.
  Current()->SetTextStyle(Fixed);
  EXPECT_DOUBLE_EQ(S->GetDimTextHeight(), 3);
  EXPECT_DOUBLE_EQ(Head().DimProps.Txt, 0.2);
}

TEST_F(TSampleOnDoc, ArrowSettersFollowFirstSecondSemanticsAndMakeBlocks) {
  // Only the second end changes, so the ends differ (0 and 3) and Sah turns on to mark separate
  // arrows. The setter also makes the _DOT block and links it to the current style.
  S->SetDimBlk2(3);
  EXPECT_TRUE(Head().DimProps.Sah);
  EXPECT_EQ(S->GetDimBlk1(), 0);
  EXPECT_EQ(S->GetDimBlk2(), 3);
  EXPECT_NE(Doc->BlockByName("_DOT"), nullptr);
  EXPECT_EQ(Current()->GetSecondArrowType(), 3);
  EXPECT_EQ(Current()->GetArrowBlock(vnDIMBLK2), Doc->BlockByName("_DOT"));
  S->SetDimBlk1(3); // both ends equal: one common arrow
  EXPECT_FALSE(Head().DimProps.Sah);
  EXPECT_EQ(Head().DimProps.Arrows.Blk, 3);
  EXPECT_EQ(S->GetDimBlk1(), 3);
  EXPECT_EQ(Current()->GetDIMBLK(), Doc->BlockByName("_DOT"));
  const std::vector<std::pair<char, TkvPropertyType>> Want = {
      {'b', prtArrowType2}, {'a', prtArrowType2}, {'b', prtArrowType1}, {'a', prtArrowType1}};
  EXPECT_EQ(Log.Events, Want);
}

TEST_F(TSampleOnDoc, LeaderArrowAndOutOfRangeTypes) {
  // Type 6 needs the _OPEN block, which the setter makes complete: with contents, with a record in
  // the block records section, and on the current layer.
  S->SetDimLrBlk(6);
  EXPECT_EQ(S->GetDimLrBlk(), 6);
  TkvDXFBlock* Open = Doc->BlockByName("_OPEN");
  ASSERT_NE(Open, nullptr);
  EXPECT_GT(Open->GetCount(), 0);
  EXPECT_EQ(Current()->GetArrowBlock(vnDIMLRBLK), Open);
  EXPECT_EQ(Doc->GetSection(csBlockRecords)->FindEntByName("_OPEN"), Open->GetBlockRecord());
  ASSERT_NE(Open->GetLayer(), nullptr);
  EXPECT_EQ(Open->GetLayer()->GetName(), Head().CLayer);
  // An unknown type is stored as 0 and still gets its block, while type 19 is stored as given and
  // gets none.
  S->SetDimLrBlk(77); // not an arrow type: the closed filled arrow
  EXPECT_EQ(S->GetDimLrBlk(), 0);
  EXPECT_NE(Doc->BlockByName("_CLOSEDFILLED"), nullptr);
  S->SetDimLrBlk(19); // a user's block: recorded, no block made up for it
  EXPECT_EQ(S->GetDimLrBlk(), 19);
  EXPECT_EQ(Doc->BlockByName("_USERARROW"), nullptr);
}

TEST_F(TSampleOnDoc, AssignTakesDocumentRotationAndImage) {
  S->SetTextRotation(15);
  // Starts without a document, so its converter can come only from the assignment. The binding
  // matters for the rotation too, since a sample without a document ignores a rotation that is set
  // and reports 0.
  auto Copy = MakeEntity<TkvDXFEntitySample>();
  Copy->AssignEntity(S.get());
  EXPECT_EQ(Copy->GetConverter(), Doc.get());
  EXPECT_EQ(Copy->GetTextRotation(), 15);
}
