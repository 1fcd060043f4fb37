#pragma once
// The boxes of a large block's children read on several threads, for the block's box walk.
#include "foundation/kvRecords.h"
#include "model/DXFEntity.h"

class TkvDXFBlock;
class TkvDXFLayout;

// The constant flag of an attribute definition (flag bit $02), read without its class.
inline bool IsConstantAttdef(const TkvDXFEntity* E) {
  return (E->GetFlags() & 0x02) != 0;
}

// What the box walk of a block gathers from its children.
struct TkvChildBoxes {
  // The children that show in the block.
  TFRect Box = BadFRect;
  // The children that the layout counts in its box (with a layout only).
  TFRect LayoutBox = BadFRect;
  // An attribute definition that is not constant.
  bool VariableAttribs = false;
};

// For a block of many children: what its one-thread box walk gathers, bit for bit, read on the
// document's load threads; ALayout: the layout whose box the walk takes as well, or nullptr.
// Reading them loads and changes nothing. False, with AOut undefined, where the walk must visit
// the children itself: a small block, one thread, or a child that the walk would load, resolve or
// settle something for (an insert of a block that is missing or not loaded).
bool WalkChildBoxesOnThreads(const TkvDXFBlock& ABlock, const TkvDXFLayout* ALayout,
                             TkvChildBoxes& AOut);

// The same for a block of inserts only (any other child refuses), without a layout.
bool UniteChildBoxesOnThreads(const TkvDXFBlock& ABlock, TFRect& ABox);
