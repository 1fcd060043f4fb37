#pragma once
// The boxes of a large block's children read on several threads, for the block's box walk.
#include <vector>

#include "foundation/kvRecords.h"

class TkvDXFBlock;

// For a block of many children, all inserts of loaded blocks: each child's box (BadFRect for a
// hidden one), read on the document's load threads; reading them loads and changes nothing.
// False, with ABoxes undefined, where the walk must visit the children itself: a small block,
// one thread, or a child that the walk would load, resolve or settle a flag for.
bool ReadChildBoxesOnThreads(const TkvDXFBlock& ABlock, std::vector<TFRect>& ABoxes);
