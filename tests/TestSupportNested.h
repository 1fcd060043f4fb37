#pragma once
// A drawing that takes long to draw however fast the machine: blocks nested deep, each inserting
// the one below ten times.
#include <string>

#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Insert.h"
#include "model/entities/Line.h"

namespace kvtest {

// Blocks nested ADepth deep over a block of ten lines, each inserting the one below ten times,
// and one insert of the top block in model space: 10^(ADepth + 1) lines.
inline void AddNestedBlocks(TkvDXFConverter& ADoc, int ADepth) {
  const auto NewBlock = [&ADoc](const std::string& AName) {
    return static_cast<TkvDXFBlock*>(
        ADoc.NewNamedEntity(ADoc.GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
  };
  TkvDXFBlock* Below = NewBlock("L0");
  for (int I = 0; I < 10; ++I) {
    auto* L = AddChild(Below, MakeEntity<TkvDXFLine>());
    L->SetPoint({0, I / 10.0, 0});
    L->SetPoint1({1, I / 10.0 + 0.05, 0});
    ADoc.Loads(L);
  }
  ADoc.Loads(Below);
  for (int K = 1; K <= ADepth; ++K) {
    TkvDXFBlock* B = NewBlock("L" + std::to_string(K));
    for (int X = 0; X < 10; ++X) {
      auto* I = AddChild(B, MakeEntity<TkvDXFInsert>());
      I->SetBlock(Below);
      I->SetPoint({double(X), 0, 0});
      ADoc.Loads(I);
    }
    ADoc.Loads(B);
    Below = B;
  }
  auto* Top = AddChild(ADoc.GetModelSpaceBlock(), MakeEntity<TkvDXFInsert>());
  Top->SetBlock(Below);
  ADoc.Loads(Top);
}

} // namespace kvtest
