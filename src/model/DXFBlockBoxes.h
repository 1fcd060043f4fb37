#pragma once
// The boxes of a large block's children read on several threads, for the block's box walk.
#include "foundation/kvRecords.h"

class TkvDXFBlock;

// For a block of many children, all inserts of loaded blocks: ABox grown by each child's box in
// child order (a hidden one adds nothing), bit for bit the one-thread walk's box, read on the
// document's load threads; reading them loads and changes nothing. False, with ABox undefined,
// where the walk must visit the children itself: a small block, one thread, or a child that the
// walk would load, resolve or settle a flag for.
bool UniteChildBoxesOnThreads(const TkvDXFBlock& ABlock, TFRect& ABox);
