// W3D segments as blocks with inserts, modelling matrices as insert transforms, and includes.
#include <algorithm>
#include <cstdio>

#include "foundation/kvGeometryMatrix.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/Insert.h"
#include "readers/svg_dwf_stl/W3DParser.h"

// Turns nested segments into blocks. Opening a named segment saves the enclosing block on
// FStackBlock, places an insert of the new block there and makes the new block current. A
// modelling matrix then either transforms that insert, kept in FInsertPrev, or opens a further
// block, which FListShadowBlock notes when it lies inside a segment. Closing pops one stack level,
// or two for such a shadow block, and loads what has ended. LoadOpenBlocks serves the blocks still
// open once the opcodes have run out.
std::string Tw3dParser::EscapeName(const std::string& AName) {
  std::string R;
  R.reserve(AName.size());
  for (const char C : AName) {
    switch (C) {
    case '#':
      R += "$23";
      break;
    case ' ':
      R += "$20";
      break;
    case '/':
      R += "$2F";
      break;
    case '?':
      R += "$3F";
      break;
    default:
      R.push_back(C);
    }
  }
  return R;
}

// FNameCounter is raised before each try and keeps its value between calls, so a number once tried
// does not come up again. The first name tried ends in "00000001".
std::string Tw3dParser::UniqueBlockName(const std::string& APrefix) {
  char Hex[16];
  std::string Name;
  do {
    std::snprintf(Hex, sizeof Hex, "%08X", ++FNameCounter);
    Name = APrefix + Hex;
  } while (FConv->BlockByName(Name));
  return Name;
}

// Returns nullptr when there is no blocks section, which callers must check.
TkvDXFBlock* Tw3dParser::AddBlock(const std::string& AName) {
  TkvDXFGroup* Blocks = FConv->GetSection(csBlocks);
  if (!Blocks) return nullptr;
  std::string Name = AName;
  // A segment never takes a layout's own block.
  for (TkvDXFBlock* B = FConv->BlockByName(Name); B && B->GetLayout(); B = FConv->BlockByName(Name))
    Name = UniqueBlockName(AName + "_");
  return EntityCast<TkvDXFBlock>(FConv->NewNamedEntity(Blocks, &TkvDXFBlock::StaticClass(), Name));
}

// At top level FCurrentBlock is nullptr and nullptr counts as open too, so callers test for null
// first.
bool Tw3dParser::IsOpen(const TkvDXFBlock* ABlock) const {
  return ABlock == FCurrentBlock ||
         std::find(FStackBlock.begin(), FStackBlock.end(), ABlock) != FStackBlock.end();
}

void Tw3dParser::LoadBlock(TkvDXFBlock* ABlock) {
  for (int32_t I = 0; I < ABlock->GetCount(); ++I)
    FConv->Loads(ABlock->GetEntity(I));
  FConv->Loads(ABlock);
}

void Tw3dParser::LoadOpenBlocks() {
  std::vector<TkvDXFBlock*> Open(FStackBlock);
  Open.push_back(FCurrentBlock);
  // Unnamed segments push the same block again, so the list can hold it several times. Sorting
  // brings equal pointers together for std::unique, and each block is loaded once.
  std::sort(Open.begin(), Open.end());
  Open.erase(std::unique(Open.begin(), Open.end()), Open.end());
  for (TkvDXFBlock* B : Open)
    if (B) LoadBlock(B);
}

void Tw3dParser::OpenSegment() {
  const std::string Name = EscapeName(ReadByteString());
  FCountPrevEntityBlock = 0;
  if (int32_t(FStackBlock.size()) >= cMaxSegmentDepth)
    RaiseCmndError("Corrupt File Error: segments nested too deeply");
  if (Name.empty()) {
    // An unnamed segment goes on filling the enclosing block. Pushing the same pointer lets
    // CloseSegment see that no block has ended.
    FStackBlock.push_back(FCurrentBlock);
    if (FCurrentBlock) FCountPrevEntityBlock = FCurrentBlock->GetCount();
    return;
  }
  TkvDXFBlock* Block = AddBlock(Name);
  FStackBlock.push_back(FCurrentBlock);
  // A block already open (a name used again inside itself) is not inserted into itself.
  if (Block && Name.find("$3FInclude$20Library") == std::string::npos && !IsOpen(Block)) {
    // The insert must be placed before FCurrentBlock changes, or it would land inside the block it
    // refers to.
    auto* I = NewEntity(MakeEntity<TkvDXFInsert>());
    if (I) I->SetBlock(Block);
    FInsertPrev = I;
  }
  FCurrentBlock = Block;
}

void Tw3dParser::CloseSegment() {
  TkvDXFBlock* B = FCurrentBlock;
  TkvDXFBlock* Popped = nullptr;
  if (!FStackBlock.empty()) {
    Popped = FStackBlock.back();
    FStackBlock.pop_back();
  }
  FCurrentBlock = Popped;
  bool Load = Popped != B;
  if (auto It = std::find(FListShadowBlock.begin(), FListShadowBlock.end(), B);
      B && It != FListShadowBlock.end()) {
    // A shadow block closes together with its segment.
    FListShadowBlock.erase(It);
    FCurrentBlock = nullptr;
    if (!FStackBlock.empty()) {
      FCurrentBlock = FStackBlock.back();
      FStackBlock.pop_back();
    }
    // Take block A with an unnamed segment and its shadow S: the stack ends in A, A. Both pops
    // give A, which is still open, so S alone is loaded.
    if (FCurrentBlock == Popped) Load = false;
    FInsertPrev = nullptr;
    LoadBlock(B);
    B = FCurrentBlock;
  }
  if (Load && B) LoadBlock(B);
}

void Tw3dParser::ApplyMatrix(TkvDXFInsert* AInsert, const TFMatrix& AMatrix) {
  TFPoint Offset, Scale, Extrusion;
  double Angle = 0;
  DecomposeMatrix(AMatrix, Offset, Scale, Extrusion, Angle);
  AInsert->SetAngle(Angle);
  AInsert->SetPoint(Offset);
  AInsert->SetScale(Scale);
  AInsert->SetExtrusion(Extrusion);
}

void Tw3dParser::ModellingMatrix() {
  // Read before any return, so that the stream stays in step even when no block can be made.
  const TFMatrix M = ReadMatrix();
  if (FCurrentBlock && FInsertPrev) {
    ApplyMatrix(FInsertPrev, M);
    return;
  }
  if (int32_t(FStackBlock.size()) >= cMaxSegmentDepth)
    RaiseCmndError("Corrupt File Error: segments nested too deeply");
  TkvDXFBlock* Block = nullptr;
  if (FCurrentBlock) {
    Block = AddBlock(UniqueBlockName("DWFSHADOW_" + FCurrentBlock->GetName()));
    if (!Block) return;
    FListShadowBlock.push_back(Block);
    // The entities the segment gained since its unnamed part opened move into the shadow.
    const int32_t From = std::clamp(FCountPrevEntityBlock, 0, FCurrentBlock->GetCount());
    std::vector<TkvEntityPtr<>> Moved;
    // Entities are taken from the end and put back in reverse, which keeps their order: with 5 at
    // the opening and 8 now, 7, 6, 5 are taken and added as 5, 6, 7.
    while (FCurrentBlock->GetCount() > From)
      Moved.emplace_back(FCurrentBlock->DeleteEntity(FCurrentBlock->GetCount() - 1));
    for (auto It = Moved.rbegin(); It != Moved.rend(); ++It)
      Block->AddEntity(std::move(*It));
    FCountPrevEntityBlock = 0;
  } else {
    Block = AddBlock(UniqueBlockName("DWFText_"));
    if (!Block) return;
  }
  FStackBlock.push_back(FCurrentBlock);
  auto* I = NewEntity(MakeEntity<TkvDXFInsert>());
  if (I) {
    I->SetBlock(Block);
    ApplyMatrix(I, M);
  }
  FInsertPrev = I;
  FCurrentBlock = Block;
}

void Tw3dParser::Include() {
  // Escaped as in OpenSegment, otherwise the lookup would miss the block. FInsertPrev stays as it
  // is, so a later matrix does not move the included block.
  const std::string Name = EscapeName(ReadByteString());
  TkvDXFBlock* Block = Name.empty() ? nullptr : FConv->BlockByName(Name);
  // An open segment's block would contain itself.
  if (!Block || Block->GetLayout() || IsOpen(Block)) return;
  if (auto* I = NewEntity(MakeEntity<TkvDXFInsert>())) I->SetBlock(Block);
}
