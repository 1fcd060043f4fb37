// The header and dimension-variable tables row by row: a distinct value in every row comes back
// from the DXF groups the row names and from the XML form, so that a row the readers leave out
// fails here.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <variant>

#include "DXFTestSupport.h"
#include "foundation/kvColors.h"
#include "foundation/kvDXFGroups.h"
#include "foundation/kvLineWeights.h"
#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Dimension.h"
#include "model/entities/TextStyle.h"
#include "model/kvHeaderFields.h"
#include "readers/cad/dxf/DXFHeader.h"

namespace {

std::string Number(double A) {
  char B[32];
  const auto R = std::to_chars(B, B + sizeof(B), A);
  return std::string(B, R.ptr);
}

std::string Show(const TkvFieldValue& A) {
  return std::visit(
      [](const auto& V) -> std::string {
        using T = std::decay_t<decltype(V)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return "(none)";
        else if constexpr (std::is_same_v<T, std::string>)
          return '"' + V + '"';
        else if constexpr (std::is_same_v<T, TFPoint>)
          return Number(V.X) + "," + Number(V.Y) + "," + Number(V.Z);
        else if constexpr (std::is_same_v<T, TkvColorCAD>)
          return "colour " + std::to_string(int(V.Active)) + "/" + std::to_string(V.Color);
        else if constexpr (std::is_same_v<T, double>)
          return Number(V);
        else
          return std::to_string(V);
      },
      A);
}

#define EXPECT_SAME_VALUE(A, B) EXPECT_TRUE((A) == (B)) << Show(A) << " against " << Show(B)

// A value of the row's kind unlike the default and unlike the other rows' (AIndex); integers
// within what the XML form takes.
template <class TRow>
TkvFieldValue DistinctValue(const TRow& F, int AIndex, const TkvFieldValue& ADefault) {
  switch (F.Kind) {
  case fkBool:
    return !std::get<bool>(ADefault);
  case fkInt: {
    if (F.Name == "$PDMODE") return int32_t(35); // a shape (3) with a circle (32)
    const int64_t Range = int64_t(F.XMLMax) - F.XMLMin;
    int32_t V = Range < 1000 ? int32_t(F.XMLMin + 1 + AIndex % Range) : 40 + AIndex;
    if (TkvFieldValue(V) == ADefault) V = V == F.XMLMax ? F.XMLMin : V + 1;
    return V;
  }
  case fkDouble:
    return 1.25 + AIndex;
  case fkText:
    return "T" + std::to_string(AIndex);
  case fkPoint:
    return TFPoint{AIndex + 0.5, AIndex + 0.25, AIndex + 0.125};
  case fkColor:
    return IndexToColorCAD(1 + AIndex % 255);
  case fkLineWeight:
    return HundredthsToMillimetres(LineWeights[size_t(1 + AIndex % 23)]);
  case fkArrow:
    return int32_t(1 + AIndex % 19);
  case fkHandle:
    return uint64_t(0x5000 + AIndex);
  case fkVersion:
    return int32_t(acR2004);
  case fkCodePage:
    return int32_t(1251);
  }
  return {};
}

// The groups that carry the value, in the text the writers give it: a point in three groups, a
// handle in hexadecimal.
void AddGroups(TGroups& G, int ACode, const TkvDXFValue& AValue) {
  char B[DXFNumberMax];
  auto Real = [&B](int C, double V) { return std::string(B, DXFRealChars(C, V, B)); };
  if (const auto* P = std::get_if<TFPoint>(&AValue)) {
    G.insert(G.end(), {{ACode, Real(ACode, P->X)},
                       {ACode + 10, Real(ACode + 10, P->Y)},
                       {ACode + 20, Real(ACode + 20, P->Z)}});
  } else if (const auto* D = std::get_if<double>(&AValue)) {
    G.push_back({ACode, Real(ACode, *D)});
  } else if (const auto* I = std::get_if<int32_t>(&AValue)) {
    G.push_back({ACode, std::string(B, DXFIntChars(*I, B))});
  } else if (const auto* H = std::get_if<uint64_t>(&AValue)) {
    G.push_back({ACode, std::string(B, DXFHandleChars(*H, B))});
  } else {
    G.push_back({ACode, std::get<std::string>(AValue)});
  }
}

// A file with the text style and arrow blocks that the handle rows of DimVarFields name (each
// handle 30 hex plus the row's index, each entry named as its row), the DIMSTYLE entries and the
// entities.
std::string HandleTargetsFile(const TGroups& ADimStyles, const TGroups& AEntities) {
  const TkvDimVarTable& T = DimVarFields();
  TGroups G{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "STYLE"}};
  TGroups Records{{0, "TABLE"}, {2, "BLOCK_RECORD"}};
  TGroups Blocks{{0, "SECTION"}, {2, "BLOCKS"}};
  for (size_t I = 0; I < T.Count(); ++I) {
    if (T[I].Kind != fkHandle) continue;
    char H[8];
    std::snprintf(H, sizeof(H), "%X", unsigned(0x30 + I));
    const std::string Name(T[I].Name);
    if (T[I].Val == vnDIMTXSTY)
      G.insert(G.end(), {{0, "STYLE"}, {5, H}, {2, Name}, {3, "txt"}});
    else {
      Records.insert(Records.end(), {{0, "BLOCK_RECORD"}, {5, H}, {2, Name}});
      Blocks.insert(Blocks.end(), {{0, "BLOCK"}, {2, Name}, {0, "ENDBLK"}});
    }
  }
  G.push_back({0, "ENDTAB"});
  G.insert(G.end(), Records.begin(), Records.end());
  G.insert(G.end(), {{0, "ENDTAB"}, {0, "TABLE"}, {2, "DIMSTYLE"}});
  G.insert(G.end(), ADimStyles.begin(), ADimStyles.end());
  G.insert(G.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
  G.insert(G.end(), Blocks.begin(), Blocks.end());
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
  G.insert(G.end(), AEntities.begin(), AEntities.end());
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return DxfText(G);
}

// The text style or arrow block that a style's handle row names, or nullptr.
TkvDXFEntity* HandleTarget(TkvDXFDimensionStyle& AStyle, const TkvDimVarField& F) {
  return F.Val == vnDIMTXSTY ? static_cast<TkvDXFEntity*>(AStyle.GetTextStyle())
                             : AStyle.GetArrowBlock(TkvDimNameVal(F.Val));
}

// The header variables' values written into TkvHeadVarStruct.
struct THeaderValues {
  TkvHeadVarStruct Head = DefaultHeadVarStruct;
  uint64_t HandleSeed = 0;
  THeaderValues() {
    const TkvHeadVarTable& T = HeadVarFields();
    for (size_t I = 0; I < T.Count(); ++I) {
      const TkvHeadVarField& F = T[I];
      const TkvFieldValue V = DistinctValue(F, int(I), T.Default(F));
      if (F.Set)
        F.Set(Head, V);
      else
        HandleSeed = std::get<uint64_t>(V);
    }
    // The dimension variables the DXF header leaves out.
    const TkvDimVarTable& D = DimVarFields();
    for (size_t I = 0; I < D.Count(); ++I)
      if (D[I].Set && D[I].Get(Head.DimProps) == D.Default(D[I]))
        D[I].Set(Head.DimProps, DistinctValue(D[I], 100 + int(I), D.Default(D[I])));
  }
};

} // namespace

TEST(FieldTables, TheRowsAreWhatTheirKindsSay) {
  // Every row reads and writes the alternative of its kind, and its DXF form comes back.
  auto Check = [](const auto& ATable) {
    for (size_t I = 0; I < ATable.Count(); ++I) {
      const auto& F = ATable[I];
      SCOPED_TRACE(std::string(F.Name));
      EXPECT_EQ(ATable.IndexOf(F.Name), int32_t(I));
      if (!F.Get) {
        EXPECT_EQ(F.Kind, fkHandle);
        continue;
      }
      const TkvFieldValue V = DistinctValue(F, int(I), ATable.Default(F));
      EXPECT_SAME_VALUE(FieldFromDXF(F.Kind, F.Flags, FieldToDXF(F.Kind, V)), V);
      typename std::decay_t<decltype(ATable)>::Record R{};
      F.Set(R, V);
      EXPECT_SAME_VALUE(F.Get(R), V);
    }
  };
  Check(HeadVarFields());
  Check(DimVarFields());
  // A $DIM... variable of the header reads as the dimension variable of its name does.
  for (const TkvHeadVarField& F : HeadVarFields().Rows())
    if (const TkvDimVarField* D = DimVarFields().Find(F.Name.substr(1)); D && D->Kind != fkHandle) {
      SCOPED_TRACE(std::string(F.Name));
      EXPECT_EQ(F.Kind, D->Kind);
      EXPECT_EQ(F.Flags.Contains(ffOnlyOne), D->Flags.Contains(ffOnlyOne));
    }
  // Each dimension variable is carried by DIMSTYLE entries, the XML form or both.
  for (const TkvDimVarField& D : DimVarFields().Rows())
    EXPECT_TRUE(D.Code != 0 || D.XMLId != 0) << D.Name;
}

TEST(FieldTables, EveryHeaderVariableComesBackFromItsGroups) {
  const THeaderValues Want;
  const TkvHeadVarTable& T = HeadVarFields();
  TGroups G{{0, "SECTION"}, {2, "HEADER"}};
  for (const TkvHeadVarField& F : T.Rows()) {
    G.push_back({9, std::string(F.Name)});
    AddGroups(G, F.Code,
              FieldToDXF(F.Kind, F.Get ? F.Get(Want.Head) : TkvFieldValue(Want.HandleSeed)));
  }
  G.insert(G.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  TDxfLoad L = LoadDxf(DxfText(G));
  ASSERT_FALSE(L.Failed) << L.Error;
  const TkvHeadVarStruct& Got = L.Doc->GetHeadVarStruct();
  for (const TkvHeadVarField& F : T.Rows()) {
    SCOPED_TRACE(std::string(F.Name));
    if (F.Get)
      EXPECT_SAME_VALUE(F.Get(Got), F.Get(Want.Head));
    else // the seed; later objects may only raise it
      EXPECT_GE(L.Doc->GetMaxHandle(), Want.HandleSeed);
  }
}

TEST(FieldTables, EveryHeaderVariableComesBackFromTheXMLForm) {
  const THeaderValues Want;
  TDxfDocPtr A = NewDxfDoc();
  A->SetHeadVarStruct(Want.Head);
  // The header names entries that the XML form only takes when they exist.
  const TkvHeadVarStruct& H = Want.Head;
  A->LayerByName(H.CLayer);
  A->TableItemByName(H.CELType, csLTypes);
  A->StyleByName(H.TextStyle);
  A->StyleByName(H.DimTextStyle);
  A->DimensionStyleByName(H.DimStyle);
  TkvParser P;
  A->ToXML(P.CreateRootNode("Drawing", false), {xmAddSubEntities, xmAddSectionEntities});
  const std::string Text = P.SaveToString();

  TDxfDocPtr B = NewDxfDoc();
  B->Clear();
  B->FillMainSection();
  B->CleaningLayouts(true);
  TkvParser Q;
  ASSERT_TRUE(Q.LoadFromString(Text));
  auto* Root = dynamic_cast<TkvNode*>(Q.GetROOT()->GetNode(0));
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(B->FromXML(Root->GetChildNode(0), nullptr), 0);
  const TkvHeadVarStruct& Got = B->GetHeadVarStruct();
  for (const TkvHeadVarField& F : HeadVarFields().Rows())
    if (F.XMLId != 0 && !F.Flags.Contains(ffDocument)) {
      SCOPED_TRACE(std::string(F.Name));
      EXPECT_SAME_VALUE(F.Get(Got), F.Get(H));
    }
  for (const TkvDimVarField& F : DimVarFields().Rows())
    if (F.XMLId != 0) {
      SCOPED_TRACE(std::string(F.Name));
      EXPECT_SAME_VALUE(F.Get(Got.DimProps), F.Get(H.DimProps));
    }
}

TEST(FieldTables, EveryDimensionVariableComesBackFromADimStyleEntry) {
  // The entry's own groups, and the text style and arrow blocks its handles name.
  const TkvDimVarTable& T = DimVarFields();
  TkvDimStyle Want = DefaultHeadVarStruct.DimProps;
  TGroups Entry{{0, "DIMSTYLE"}, {105, "40"}, {2, "DS"}};
  for (size_t I = 0; I < T.Count(); ++I) {
    const TkvDimVarField& F = T[I];
    if (F.Code == 0) continue;
    if (F.Kind == fkHandle) {
      AddGroups(Entry, F.Code, uint64_t(0x30 + I));
      continue;
    }
    const TkvFieldValue V = DistinctValue(F, int(I), T.Default(F));
    F.Set(Want, V);
    AddGroups(Entry, F.Code, FieldToDXF(F.Kind, V));
  }
  TDxfLoad L = LoadDxf(HandleTargetsFile(Entry, {}));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFGroup* Styles = L.Doc->GetSection(csDimStyles);
  auto* S = dynamic_cast<TkvDXFDimensionStyle*>(Styles ? Styles->FindEntByName("DS") : nullptr);
  ASSERT_NE(S, nullptr);
  for (const TkvDimVarField& F : T.Rows()) {
    if (F.Code == 0) continue;
    SCOPED_TRACE(std::string(F.Name));
    if (F.Kind != fkHandle) {
      EXPECT_SAME_VALUE(F.Get(S->GetDimProps()), F.Get(Want));
      continue;
    }
    TkvDXFEntity* E = HandleTarget(*S, F);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->GetName(), F.Name);
  }
}

TEST(FieldTables, EveryDimensionVariableComesBackAsAnOverride) {
  // Extended data of a dimension: 1070 and the group code, then the value in its own group;
  // the arrow size, text height and length factor take the absolute value.
  const TkvDimVarTable& T = DimVarFields();
  TkvDimStyle Want = DefaultHeadVarStruct.DimProps;
  TGroups G{{1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}};
  for (size_t I = 0; I < T.Count(); ++I) {
    const TkvDimVarField& F = T[I];
    if (F.Code == 0) continue;
    G.push_back({1070, std::to_string(F.Code)});
    if (F.Kind == fkHandle) {
      AddGroups(G, 1005, uint64_t(0x30 + I));
      continue;
    }
    const TkvFieldValue V = DistinctValue(F, int(I), T.Default(F));
    F.Set(Want, V);
    TkvDXFValue X = FieldToDXF(F.Kind, V);
    if (F.Flags.Contains(ffAbsOverride)) X = -std::get<double>(X);
    AddGroups(G, F.Kind == fkDouble ? 1040 : 1070, X);
  }
  G.push_back({1002, "}"});
  TGroups Dimension{{0, "DIMENSION"}, {10, "10"}, {20, "5"}, {11, "5"},
                    {21, "5"},        {14, "10"}, {70, "0"}};
  Dimension.insert(Dimension.end(), G.begin(), G.end());
  TDxfLoad L = LoadDxf(HandleTargetsFile({}, Dimension));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFBlock* Model = L.Doc->GetModelSpaceBlock();
  auto* D =
      dynamic_cast<TkvDXFDimension*>(Model && Model->GetCount() ? Model->GetEntity(0) : nullptr);
  ASSERT_NE(D, nullptr);
  TkvDXFDimensionProperties* P = D->GetPropertiesIfAny();
  ASSERT_NE(P, nullptr);
  for (const TkvDimVarField& F : T.Rows()) {
    if (F.Code == 0) continue;
    SCOPED_TRACE(std::string(F.Name));
    EXPECT_TRUE(P->GetPropertiesInit().Contains(TkvDimNameVal(F.Val)));
    if (F.Kind != fkHandle) {
      EXPECT_SAME_VALUE(F.Get(P->GetDimProps()), F.Get(Want));
    } else {
      TkvDXFEntity* E = HandleTarget(*P, F);
      ASSERT_NE(E, nullptr);
      EXPECT_EQ(E->GetName(), F.Name);
    }
  }
}
