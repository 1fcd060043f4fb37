/*
 * Checks the small objects a drawing keeps beside its geometry: scales, xrecords, dictionary
 * variables, context data and materials. The usual path is to make an object, change it through
 * setters, copy it with AssignEntity and compare both sides, which shows what is copied and what
 * is merely linked. Most objects live alone in an owning pointer. Where a link to another object
 * is tested, a document is created first, because its objects section has to own the target for
 * longer than the objects that refer to it.
 */
#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "foundation/ExtData.h"
#include "foundation/kvColors.h"
#include "foundation/kvHeadVars.h"
#include "model/entities/DocumentObjects.h"
#include "model/entities/Material.h"
#include "platform/Exception.h"

namespace {

TkvEntityPtr<TkvDXFXRecord> NewXRecord() {
  return MakeEntity<TkvDXFXRecord>();
}

} // namespace

TEST(DocumentObjects, NewScaleIsOneToOne) {
  auto S = MakeEntity<TkvDXFScale>();
  EXPECT_EQ(S->GetDescription(), "1:1");
  EXPECT_EQ(S->GetModelScale(), 1);
  EXPECT_EQ(S->GetLayoutScale(), 1);
}

TEST(DocumentObjects, XRecordCopiesItsDataAndAnswersWhetherItHasAny) {
  auto A = NewXRecord();
  TkvCADExtendedData Empty;
  // An xrecord without data answers false and leaves the target empty, so a caller can tell
  // "nothing stored" from the result alone.
  EXPECT_FALSE(A->GetExtData(&Empty));
  EXPECT_EQ(Empty.GetDataCount(), 0);

  TkvCADExtendedData In;
  In.AddString(102, "COLORACI", 102);
  In.AddInt16(70, 5, 70);
  A->SetExtData(&In);
  In.ClearData(); // the record holds its own copy
  EXPECT_EQ(A->GetData()->GetDataCount(), 2);

  auto B = NewXRecord();
  B->AssignEntity(A.get());
  ASSERT_EQ(B->GetData()->GetDataCount(), 2);
  EXPECT_EQ(B->GetData()->GetDataString(0), "COLORACI");
  // Entry 1 is the 16-bit value added second. Writing 9 into the copy while the source still reads
  // 5 proves that AssignEntity duplicates the data and does not share it.
  B->GetData()->SetDataInt16(1, 9);
  EXPECT_EQ(A->GetData()->GetDataInt16(1), 5); // the source keeps its own

  TkvCADExtendedData Out;
  EXPECT_TRUE(A->GetExtData(&Out));
  EXPECT_EQ(Out.GetDataInt16(1), 5);

  std::vector<TkvXRecItem> Items;
  // The hook is tested before it is called, since it can be unset. Both checks are ASSERTs because
  // the indexing below needs two items.
  ASSERT_TRUE(GetXRecordItems && GetXRecordItems(A.get(), Items));
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].Kind, xkString);
  EXPECT_EQ(Items[0].Text, "COLORACI");
  EXPECT_EQ(Items[1].Kind, xkInt16);
  EXPECT_EQ(Items[1].Code, 70);
  EXPECT_EQ(Items[1].Value, 5);
  auto Other = MakeEntity<TkvDXFScale>();
  // An entity of another class is refused with false, so callers may pass what they find without
  // checking its class first.
  EXPECT_FALSE(GetXRecordItems(Other.get(), Items));
}

TEST(DocumentObjects, LayerColourComesFromItsRoundTripXRecord) {
  // The layer-colour pass of the document reads xrecords through the module's hook.
  std::vector<TkvXRecItem> Items;
  auto X = NewXRecord();
  TkvCADExtendedData D;
  D.AddString(102, "COLORTRUE", 102);
  D.AddInt(90, 0x102030, 90);
  X->SetExtData(&D);
  ASSERT_TRUE(GetXRecordItems(X.get(), Items));
  // AddInt arrives as xkInt, where AddInt16 in the test above arrives as xkInt16. The colour needs
  // the wider kind: 0x102030 is 1056816, more than 16 bits can hold.
  EXPECT_EQ(Items[1].Kind, xkInt);
  EXPECT_EQ(Items[1].Value, 0x102030);
}

TEST(DocumentObjects, DictionaryVarKeepsValueAndName) {
  auto V = MakeEntity<TkvDXFDictionaryVar>();
  EXPECT_EQ(V->GetName(), "DICTIONARYVAR");
  V->SetValue("2");
  V->SetIntVal(7);
  // An empty name does not blank the entity: EntName falls back to the class's own name until a
  // real one is set.
  V->SetName("");
  EXPECT_EQ(V->EntName(), "DICTIONARYVAR");
  V->SetName("LTSCALE");
  auto W = MakeEntity<TkvDXFDictionaryVar>();
  W->AssignEntity(V.get());
  EXPECT_EQ(W->GetValue(), "2");
  EXPECT_EQ(W->GetIntVal(), 7);
  EXPECT_EQ(W->EntName(), "LTSCALE");
  // A plain dictionary ignores values.
  TkvDXFDictionary* AsDict = W.get();
  // The call goes through the base class pointer, yet the value changes from "2" to "3", so the
  // variable's own override is reached.
  AsDict->SetValue("3");
  EXPECT_EQ(AsDict->GetValue(), "3");
}

TEST(DocumentObjects, ContextDataRefersToAScaleWithoutOwningIt) {
  TDocPtr Doc = NewDoc();
  // The section takes over ownership and hands back a plain pointer, which stays usable as long as
  // the document keeps the scale.
  auto* Scale = AddChild(Doc->GetSection(csObjects), MakeEntity<TkvDXFScale>());
  ASSERT_NE(Scale, nullptr);
  {
    auto C = MakeEntity<TkvDXFObjectContextData>();
    C->SetScale(Scale);
    EXPECT_EQ(C->GetScale(), Scale);
  }
  // The scale outlives the context data that referred to it.
  EXPECT_EQ(Doc->GetSection(csObjects)->IndexOfEntity(Scale),
            Doc->GetSection(csObjects)->GetCount() - 1);
  EXPECT_EQ(Scale->GetDescription(), "1:1");
}

TEST(Materials, PlainColourIgnoresWritesAndMapperStartsAsIdentity) {
  TkvCustomMaterialColor Plain;
  TkvColorCAD Red;
  MakeColorCAD(acIndexColor, 1, Red);
  Plain.SetColor(Red);
  Plain.SetFactor(3);
  // The plain colour answers the default entity colour from the header variables, not the red
  // written above.
  EXPECT_EQ(Plain.GetColor().Color, DefaultHeadVarStruct.CEColor.Color);
  EXPECT_EQ(Plain.GetFactor(), 1);
  TkvMaterialColor Kept;
  Kept.SetColor(Red);
  EXPECT_EQ(Kept.GetColor().Color, Red.Color);

  TkvMaterialMapper M;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J)
      EXPECT_EQ(M.GetMatrix(I, J), I == J ? 1.0f : 0.0f) << I << "," << J;
  M.SetMatrix(0, 3, 5);
  EXPECT_EQ(M.GetMatrix(0, 3), 5);
  // The address view is row by row: cell (0, 3) is element 0 * 4 + 3 = 3. The check of (3, 0)
  // below shows that row and column are not swapped.
  EXPECT_EQ(M.AsAddress()[3], 5);
  EXPECT_EQ(M.GetMatrix(3, 3), 1);
  EXPECT_EQ(M.GetMatrix(3, 0), 0);
  M.SetMatrix(4, 0, 9); // outside: ignored
  // Row 4 lies outside 0 to 3. Reading there gives 0, and an unchecked write would have gone to
  // element 16, one past the last cell.
  EXPECT_EQ(M.GetMatrix(4, 0), 0);
}

TEST(Materials, CopyKeepsTheXRecordLinksOfEveryMap) {
  TDocPtr Doc = NewDoc();
  auto* X = AddChild(Doc->GetSection(csObjects), NewXRecord());
  auto A = MakeEntity<TkvDXFMaterial>();
  A->GetDiffuse()->SetXrecord(X);
  A->GetBump()->SetXrecord(X);
  // Blend, gloss, percent and index get values that differ from the defaults checked at the end of
  // this test, so a field left out of the copy would show up.
  A->GetDiffuse()->SetBlend(0.25);
  A->GetDiffuse()->SetLuminance(0.5);
  TkvColorCAD Blue;
  MakeColorCAD(acIndexColor, 5, Blue);
  A->GetDiffuse()->GetBleed()->SetColor(Blue);
  A->GetSpecular()->SetGloss(0.9);
  A->GetOpacity()->SetPercent(0.3);
  A->GetRefraction()->SetIndex(1.5);
  A->GetAmbient()->GetMapper()->SetMatrix(1, 2, 4);
  A->GetAmbient()->SetFileName("wood.png");

  auto B = MakeEntity<TkvDXFMaterial>();
  B->AssignEntity(A.get());
  // The copy holds the same pointer, not a second xrecord. The ambient map was given no link and
  // stays null, so links are kept per map.
  EXPECT_EQ(B->GetDiffuse()->GetXrecord(), X);
  EXPECT_EQ(B->GetBump()->GetXrecord(), X);
  EXPECT_EQ(B->GetAmbient()->GetXrecord(), nullptr);
  EXPECT_EQ(B->GetDiffuse()->GetBlend(), 0.25);
  EXPECT_EQ(B->GetDiffuse()->GetLuminance(), 0.5);
  EXPECT_EQ(B->GetDiffuse()->GetBleed()->GetColor().Color, Blue.Color);
  EXPECT_EQ(B->GetSpecular()->GetGloss(), 0.9);
  EXPECT_EQ(B->GetOpacity()->GetPercent(), 0.3);
  EXPECT_EQ(B->GetRefraction()->GetIndex(), 1.5);
  EXPECT_EQ(B->GetAmbient()->GetMapper()->GetMatrix(1, 2), 4);
  EXPECT_EQ(B->GetAmbient()->GetFileName(), "wood.png");
  // Freeing both materials leaves the xrecord to its owner.
  A.reset();
  B.reset();
  // An index of 0 or more means the section still lists the xrecord after both materials that
  // pointed to it are gone.
  EXPECT_GE(Doc->GetSection(csObjects)->IndexOfEntity(X), 0);

  // Defaults of a new material.
  auto C = MakeEntity<TkvDXFMaterial>();
  EXPECT_EQ(C->GetDiffuse()->GetBlend(), 1);
  EXPECT_EQ(C->GetSpecular()->GetGloss(), 0.5);
  EXPECT_EQ(C->GetOpacity()->GetPercent(), 1);
  EXPECT_EQ(C->GetRefraction()->GetIndex(), 0);
  EXPECT_EQ(C->GetDiffuse()->GetReflectanceScale(), 0);
  // A reflection map's colour is the plain one: writes do not stick.
  C->GetReflection()->GetMaterialColor()->SetFactor(2);
  EXPECT_EQ(C->GetReflection()->GetMaterialColor()->GetFactor(), 1);
  C->GetAmbient()->GetMaterialColor()->SetFactor(2);
  EXPECT_EQ(C->GetAmbient()->GetMaterialColor()->GetFactor(), 2);
}

// Assign accepts its argument through a common base, so a mismatch compiles and is found at run
// time, where it raises EConvertError.
TEST(Materials, AssigningAnotherKindRaises) {
  auto Map = NewMaterialMap<TkvBumpMaterialMap>();
  TkvMaterialMapper Mapper;
  EXPECT_THROW(Map->Assign(Mapper), EConvertError);
  TkvMaterialColor Colour;
  EXPECT_THROW(Mapper.Assign(Colour), EConvertError);
}
