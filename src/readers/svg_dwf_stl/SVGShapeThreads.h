#pragma once
// Plain shapes (paths, polylines, rects, circles, ellipses, lines) made on several threads: each
// is prepared (attributes, geometry) on any thread, then committed on the reading thread in
// document order, so that handles, block names, progress, stop requests and errors come out as
// the one-thread read makes them.
#include <vector>

#include "model/DXFEntity.h"

class TkvNodeSample;
class TkvSVGContainer;
class TsvgReader;

// Of the node classes (SVGNodes.cpp). True for a plain shape whose preparation reads only what
// no other element changes (no new line type, no paint server built at first use).
bool IsSVGPreparableNode(TkvNodeSample* ANode, TsvgReader* AReader);
// The element of a node that IsSVGPreparableNode accepted, or nullptr; safe on any thread.
TkvEntityPtr<> PrepareSVGNodeEntity(TkvNodeSample* ANode, TkvSVGContainer* AOwner);
// Loads the prepared element into the document (the reading thread, in document order).
TkvEntityPtr<> CommitSVGNodeEntity(TkvNodeSample* ANode, TkvEntityPtr<> AEntity);

// Reads ANodes (consecutive children that IsSVGPreparableNode accepted) into AContainer, or
// model space without one, with up to AThreads threads.
void ReadShapesThreaded(TsvgReader& AReader, TkvSVGContainer* AContainer,
                        const std::vector<TkvNodeSample*>& ANodes, unsigned AThreads);
