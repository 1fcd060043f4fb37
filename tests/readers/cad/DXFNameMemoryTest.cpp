#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DXFTestSupport.h"
#include "model/DXFTableItems.h"
#include "platform/Text.h"
#include "readers/cad/dxf/DXFNameMemory.h"

namespace {

// Stand-ins for the answers: the memory keeps and returns them, never follows them.
TkvDXFEntity* Answer(std::vector<char>& AStore, size_t I) {
  return reinterpret_cast<TkvDXFEntity*>(&AStore[I]);
}

} // namespace

// Names of every length class the hash reads differently (none, under 4, under 8, whole words
// and a tail), names differing only in one byte or in letter case: each finds its own answer.
TEST(DXFNameMemory, EachNameFindsItsOwnAnswerUntilTheTableChanges) {
  const std::vector<std::string> Names = {"",
                                          "0",
                                          "A",
                                          "AB",
                                          "ABC",
                                          "ABCD",
                                          "ABCE",
                                          "Layer1",
                                          "Layer12",
                                          "Layer13",
                                          "Layer123",
                                          "Layer124",
                                          "Layer1234",
                                          "layer1234",
                                          "Layer12345678",
                                          "Layer12345679",
                                          std::string(40, 'x'),
                                          std::string(39, 'x') + "y",
                                          std::string("A\0B", 3),
                                          std::string("A\0C", 3)};
  std::vector<char> Store(Names.size());
  TdxfNameMemory M;
  int Table = 0;
  for (size_t I = 0; I < Names.size(); ++I) {
    EXPECT_EQ(M.Find(&Table, 7, Names[I]), nullptr) << I;
    M.Keep(Names[I], Answer(Store, I));
  }
  for (size_t I = 0; I < Names.size(); ++I)
    EXPECT_EQ(M.Find(&Table, 7, Names[I]), Answer(Store, I)) << I;
  EXPECT_EQ(M.Find(&Table, 7, "Layer2"), nullptr);
  // Another count, or another table: nothing is known any more.
  EXPECT_EQ(M.Find(&Table, 8, "Layer1"), nullptr);
  M.Keep("Layer1", Answer(Store, 0));
  int Other = 0;
  EXPECT_EQ(M.Find(&Other, 8, "Layer1"), nullptr);
  EXPECT_EQ(M.Find(&Other, 8, "Layer12"), nullptr);
}

// More names than the memory keeps: it starts again and still answers each name rightly.
TEST(DXFNameMemory, ManyNamesStartAgainWithoutWrongAnswers) {
  constexpr size_t N = 3000;
  std::vector<char> Store(N);
  TdxfNameMemory M;
  int Table = 0;
  for (int Round = 0; Round < 2; ++Round)
    for (size_t I = 0; I < N; ++I) {
      const std::string Name = "L" + std::to_string(I);
      TkvDXFEntity* Found = M.Find(&Table, 1, Name);
      if (!Found)
        M.Keep(Name, Answer(Store, I));
      else
        ASSERT_EQ(Found, Answer(Store, I)) << Name;
    }
}

// Entities naming many layers in turn, in either letter case, and a layer that a later TABLES
// section defines after entities named it: each entity ends on the layer of its name.
TEST(DXFNameMemory, EntitiesGetTheLayerOfTheirNameAsNamesAlternate) {
  constexpr int Layers = 700;
  TGroups Tables = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "0"}};
  for (int I = 0; I < Layers; ++I)
    Tables.insert(Tables.end(), {{0, "LAYER"},
                                 {2, "Layer" + std::to_string(I)},
                                 {70, "0"},
                                 {62, std::to_string(1 + I % 200)}});
  Tables.insert(Tables.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
  auto Lines = [](int AFrom, int ATo, bool ALate) {
    TGroups G = {{0, "SECTION"}, {2, "ENTITIES"}};
    for (int I = AFrom; I < ATo; ++I) {
      const int L = (I * 37) % Layers;
      std::string Name = "Layer" + std::to_string(L);
      if (I % 5 == 0) Name = Utf8UpperCase(Name);
      if (ALate && I % 3 == 0) Name = "LATE";
      G.insert(G.end(), {{0, "LINE"}, {8, Name}, {10, std::to_string(I)}, {11, "1"}});
    }
    G.push_back({0, "ENDSEC"});
    return G;
  };
  const TGroups Late = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                        {70, "0"},      {0, "LAYER"},  {2, "LATE"},  {70, "0"},
                        {62, "3"},      {0, "ENDTAB"}, {0, "ENDSEC"}};
  TDxfLoad L = LoadDxf(
      DxfText(Concat({Tables, Lines(0, 1500, true), Late, Lines(1500, 3000, true), {{0, "EOF"}}})));
  ASSERT_FALSE(L.Failed) << L.Error;
  TkvDXFEntity* Model = L.Doc->GetModelSpaceBlock();
  ASSERT_EQ(Model->GetCount(), 3000);
  for (int I = 0; I < 3000; ++I) {
    TkvDXFEntity* E = Model->GetEntity(I);
    TkvDXFLayer* Layer = E->GetLayer();
    ASSERT_NE(Layer, nullptr) << I;
    const std::string Want = I % 3 == 0 ? "LATE" : "Layer" + std::to_string((I * 37) % Layers);
    ASSERT_TRUE(Utf8SameText(Layer->GetName(), Want)) << I << " " << Layer->GetName();
  }
}
