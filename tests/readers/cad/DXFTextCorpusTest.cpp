// Texts of the corpus drawings: every MText and attribute gets its geometry, MText layout agrees
// with the extents the CAD program stored beside its MTexts, and a table's block regenerates as
// the file holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "DXFTestSupport.h"
#include "TestSupport.h"
#include "foundation/kvGeometryBox.h"
#include "model/entities/AcadTable.h"
#include "model/entities/Attrib.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"

namespace {

TDxfLoad LoadCorpus(const std::string& AName) {
  std::ifstream F(kvtest::CorpusFile("dxf/" + AName), std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  TDxfLoad L = LoadDxf(S.str());
  EXPECT_FALSE(L.Failed) << AName << ": " << L.Error;
  return L;
}

// Every entity of model space and of the blocks.
template <class F> void ForEachEntity(TkvDXFConverter* ADoc, F AVisit) {
  auto Walk = [&](const TkvDXFEntity* AGroup) {
    for (int32_t I = 0; AGroup && I < AGroup->GetCount(); ++I)
      AVisit(AGroup->GetEntity(I));
  };
  Walk(ADoc->GetModelSpaceBlock());
  if (const TkvDXFGroup* Blocks = ADoc->GetSection(csBlocks))
    for (int32_t I = 0; I < Blocks->GetCount(); ++I)
      Walk(Blocks->GetEntity(I));
}

// Runs holding a backslash before a letter show a formatting code as text.
bool ShowsACode(const TkvDXFMText* M) {
  const TkvDXFBlock* B = M->GetTextBlock();
  for (int32_t I = 0; I < B->GetCount(); ++I)
    if (const auto* T = dynamic_cast<const TkvDXFText*>(B->GetEntity(I))) {
      const std::string& S = T->GetText();
      for (size_t K = S.find('\\'); K != std::string::npos; K = S.find('\\', K + 1))
        if (K + 1 < S.size() && std::isalpha(static_cast<unsigned char>(S[K + 1]))) return true;
    }
  return false;
}

// The extents the CAD program stored with each MText of newer files (groups 42 and 43 of the
// embedded object), by handle; columns report the width of them all.
struct TStored {
  double Width = 0, Height = 0;
  int32_t Columns = 1;
};

std::map<uint64_t, TStored> StoredExtents(const std::string& AName) {
  std::ifstream F(kvtest::CorpusFile("dxf/" + AName), std::ios::binary);
  std::map<uint64_t, TStored> R;
  std::string Code, Value;
  bool InMText = false, Embedded = false;
  uint64_t Handle = 0;
  TStored S;
  auto Trim = [](std::string& V) {
    while (!V.empty() && (V.back() == '\r' || V.back() == ' '))
      V.pop_back();
    V.erase(0, V.find_first_not_of(' '));
  };
  while (std::getline(F, Code) && std::getline(F, Value)) {
    Trim(Code);
    Trim(Value);
    const int C = std::stoi(Code);
    if (C == 0) {
      if (InMText && Embedded && Handle) R[Handle] = S;
      InMText = Value == "MTEXT";
      Embedded = false;
      Handle = 0;
      S = {};
    } else if (!InMText)
      continue;
    else if (C == 5)
      Handle = std::stoull(Value, nullptr, 16);
    else if (C == 101)
      Embedded = true;
    else if (Embedded && C == 42)
      S.Width = std::stod(Value);
    else if (Embedded && C == 43)
      S.Height = std::stod(Value);
    else if (Embedded && C == 72)
      S.Columns = std::stoi(Value);
  }
  return R;
}

} // namespace

TEST(DXFTextCorpus, EveryMTextAndAttributeIsBoxed) {
  // Unknown codes stay as text: those that caret_encoding.dxf holds on purpose are not counted.
  const struct {
    const char* Name;
    bool KnownCodesOnly;
  } Files[] = {{"mtext_complex_inline_codes.dxf", true},
               {"caret_encoding.dxf", false},
               {"multi_insert_with_attribs.dxf", true},
               {"wipeout_door.dxf", true},
               {"text.dxf", true}};
  for (const auto& F : Files) {
    // Plain variables, not structured bindings: clang before 16 cannot capture those.
    const char* const Name = F.Name;
    const bool KnownCodesOnly = F.KnownCodesOnly;
    SCOPED_TRACE(Name);
    TDxfLoad L = LoadCorpus(Name);
    int32_t MTexts = 0, Attribs = 0;
    ForEachEntity(L.Doc.get(), [&](TkvDXFEntity* E) {
      // A caret ending a text is dropped: the last MText of caret_encoding.dxf, a lone caret,
      // has nothing to draw.
      if (auto* M = dynamic_cast<TkvDXFMText*>(E); M && M->GetText() != "^") {
        ++MTexts;
        EXPECT_FALSE(IsBadFRect(M->GetBox())) << M->GetText();
        if (KnownCodesOnly) {
          EXPECT_FALSE(ShowsACode(M)) << M->GetText();
        }
      }
      if (auto* I = dynamic_cast<TkvDXFInsert*>(E))
        for (int32_t K = 0; K < I->GetCount(); ++K)
          if (TkvDXFAttrib* A = I->GetAttrib(K); A && !A->GetNotAppear()) {
            ++Attribs;
            EXPECT_FALSE(IsBadFRect(A->GetBox())) << A->GetTag();
          }
    });
    EXPECT_GT(MTexts + Attribs, 0);
  }
}

// Lines stand 5/3 of the height apart, wrap at the width of their column and take the widths of
// the face the style names: the boxes of 72 MTexts in Arial agree with what the CAD program stored.
// Boxes here are advance boxes and stored ones ink boxes (a few per cent narrower); the stand-in
// face's capitals are 4 % lower than Arial's.
TEST(DXFTextCorpus, MTextExtentsAgreeWithTheStoredOnes) {
  int32_t Compared = 0;
  for (const char* Name : {"wipeout_door.dxf", "3dface.dxf", "colors.dxf"}) {
    SCOPED_TRACE(Name);
    const std::map<uint64_t, TStored> Stored = StoredExtents(Name);
    TDxfLoad L = LoadCorpus(Name);
    ForEachEntity(L.Doc.get(), [&](TkvDXFEntity* E) {
      auto* M = dynamic_cast<TkvDXFMText*>(E);
      const auto It = M ? Stored.find(M->GetHandle()) : Stored.end();
      if (It == Stored.end()) return;
      ++Compared;
      const TFRect B = M->GetTextBlock()->GetBox();
      const TStored& S = It->second;
      EXPECT_NEAR((B.Top - B.Bottom) / S.Height, 1, 0.05) << M->GetText();
      if (S.Columns == 1) {
        const double W = (B.Right - B.Left) / S.Width;
        EXPECT_GE(W, 0.99) << M->GetText();
        EXPECT_LE(W, 1.04) << M->GetText();
      }
    });
  }
  EXPECT_EQ(Compared, 72); // in model space and in blocks
}

// The table keeps the block the file holds; built from its cells instead, the block holds the
// same merged border lines and the same texts, each inside its cell.
TEST(DXFTextCorpus, TableBlockRegeneratesAsTheFileHasIt) {
  TDxfLoad L = LoadCorpus("acad_table_simple.dxf");
  TkvDXFAcadTable* T = nullptr;
  ForEachEntity(L.Doc.get(), [&](TkvDXFEntity* E) {
    if (auto* X = dynamic_cast<TkvDXFAcadTable*>(E)) T = X;
  });
  ASSERT_NE(T, nullptr);
  ASSERT_FALSE(T->IsGeneratedBlock());
  struct TContent {
    std::vector<std::string> Lines;
    std::vector<std::pair<std::string, TFRect>> Texts;
  };
  auto Read = [](const TkvDXFBlock* B) {
    TContent C;
    for (int32_t I = 0; B && I < B->GetCount(); ++I) {
      const TkvDXFEntity* E = B->GetEntity(I);
      if (const auto* M = dynamic_cast<const TkvDXFMText*>(E))
        C.Texts.push_back({M->GetText(), M->GetBox()});
      else if (const auto* Ln = dynamic_cast<const TkvDXFLine*>(E)) {
        char S[96];
        std::snprintf(S, sizeof S, "%.3f %.3f %.3f %.3f", Ln->GetPoint().X + 0.0,
                      Ln->GetPoint().Y + 0.0, Ln->GetPoint1().X + 0.0, Ln->GetPoint1().Y + 0.0);
        C.Lines.push_back(S);
      }
    }
    std::sort(C.Lines.begin(), C.Lines.end());
    return C;
  };
  const TContent File = Read(T->GetBlock());
  ASSERT_EQ(File.Texts.size(), 7u);
  ASSERT_EQ(File.Lines.size(), 8u);
  T->SetBlock(nullptr);
  L.Doc->Loads(T);
  ASSERT_TRUE(T->IsGeneratedBlock());
  const TContent Made = Read(T->GetBlock());
  EXPECT_EQ(Made.Lines, File.Lines);
  ASSERT_EQ(Made.Texts.size(), File.Texts.size());
  for (size_t I = 0; I < Made.Texts.size(); ++I) {
    const auto& [Text, Box] = Made.Texts[I];
    EXPECT_EQ(Text, File.Texts[I].first);
    // Centred in the column as the file has it, and inside the cell's row.
    const TFRect& F = File.Texts[I].second;
    EXPECT_NEAR((Box.Left + Box.Right) / 2, (F.Left + F.Right) / 2, 1e-4) << Text;
    const TkvAcadTableCell* Cell = nullptr;
    for (int32_t R = 0; R < T->GetNumRows() && !Cell; ++R)
      for (int32_t Col = 0; Col < T->GetNumCols() && !Cell; ++Col)
        if (const TkvAcadTableCell* X = T->FindCell(Col, R); X && X->GetText() == Text) Cell = X;
    ASSERT_NE(Cell, nullptr) << Text;
    // Block coordinates are the table's: Y downwards from its top.
    const TFRect R = Cell->GetMergedRect();
    EXPECT_LE(Box.Top, R.Top) << Text;
    EXPECT_GE(Box.Bottom, R.Bottom) << Text;
  }
}
