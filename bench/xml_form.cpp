// The XML form of a drawing of 100,000 entities (lines, circles, arcs and points on ten layers):
// writing it (the node tree and its text) and reading it back into a fresh document (the text
// parsed, then the tree read). "Blocks" writes the entities once, under the blocks; "Sections"
// adds the ENTITIES section, which writes (and reads) model space a second time.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/kvXMLNodes.h"
#include "foundation/kvXMLParser.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Arc.h"
#include "model/entities/Circle.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/kvModelInitialize.h"

namespace {

constexpr int32_t Count = 100000;

struct TDoc {
  TkvDXFConverter* C = TkvDXFConverter::New();
  ~TDoc() { C->Release(); }
};

void Fill(TkvDXFConverter* ADoc) {
  TkvDXFBlock* Model = ADoc->GetModelSpaceBlock();
  for (int32_t I = 0; I < Count; ++I) {
    const double X = I % 1000, Y = I / 1000;
    TkvEntityPtr<> E;
    switch (I % 4) {
    case 0: {
      auto L = MakeEntity<TkvDXFLine>();
      L->SetPoint({X, Y, 0});
      L->SetPoint1({X + 0.5, Y + 0.25, 0});
      E = std::move(L);
      break;
    }
    case 1: {
      auto C = MakeEntity<TkvDXFCircle>();
      C->SetPoint({X, Y, 0});
      C->SetRadius(0.25);
      E = std::move(C);
      break;
    }
    case 2: {
      auto A = MakeEntity<TkvDXFArc>();
      A->SetPoint({X, Y, 0});
      A->SetRadius(0.4);
      A->SetStartAngle(30);
      A->SetEndAngle(200);
      E = std::move(A);
      break;
    }
    default: {
      auto P = MakeEntity<TkvDXFPoint>();
      P->SetPoint({X, Y, 0});
      E = std::move(P);
      break;
    }
    }
    E->SetLayer(ADoc->LayerByName("L" + std::to_string(I % 10)));
    TkvDXFEntity* Raw = AddChild(Model, std::move(E));
    ADoc->Loads(Raw);
  }
}

std::string WriteText(TkvDXFConverter* ADoc, TkvXMLModes AMode) {
  TkvParser P;
  ADoc->ToXML(P.CreateRootNode("Drawing", false), AMode);
  return P.SaveToString();
}

void Write(benchmark::State& State, TkvXMLModes AMode) {
  kvModelInitialize();
  TDoc D;
  Fill(D.C);
  size_t Bytes = 0;
  for (auto _ : State)
    Bytes = WriteText(D.C, AMode).size();
  State.counters["bytes"] = double(Bytes);
  State.SetItemsProcessed(State.iterations() * Count);
}

void Read(benchmark::State& State, TkvXMLModes AMode) {
  kvModelInitialize();
  std::string Text;
  {
    TDoc D;
    Fill(D.C);
    Text = WriteText(D.C, AMode);
  }
  for (auto _ : State) {
    TDoc Again;
    TkvParser P;
    P.LoadFromString(Text);
    auto* Root = static_cast<TkvNode*>(P.GetROOT()->GetNode(0));
    Again.C->FromXML(Root->GetChildNode(0), nullptr);
    benchmark::DoNotOptimize(Again.C->GetModelSpaceBlock()->GetCount());
  }
  State.SetItemsProcessed(State.iterations() * Count);
}

void WriteBlocks(benchmark::State& S) {
  Write(S, {xmAddSubEntities});
}
void ReadBlocks(benchmark::State& S) {
  Read(S, {xmAddSubEntities});
}
void WriteSections(benchmark::State& S) {
  Write(S, {xmAddSubEntities, xmAddSectionEntities});
}
void ReadSections(benchmark::State& S) {
  Read(S, {xmAddSubEntities, xmAddSectionEntities});
}
BENCHMARK(WriteBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteSections)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSections)->Unit(benchmark::kMillisecond);

} // namespace
