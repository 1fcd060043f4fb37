#pragma once
// Plain shapes (paths, polylines, rects, circles, ellipses, lines) made on several threads: each
// is prepared (attributes, geometry) on any thread, then committed on the reading thread in
// document order, so that handles, block names, progress, stop requests and errors come out as
// the one-thread read makes them.
#include <cstddef>
#include <functional>

#include "model/DXFEntity.h"

class TLoadThreads;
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

// The nodes of a run of shapes: Nodes[0, Count), the first Plain of them known to be accepted by
// IsSVGPreparableNode, the others checked on the helpers. More, where set, appends nodes in place
// (Nodes stays where it is) up to Capacity and returns the new count: with AWait it waits for one
// at least, and returns the count unchanged once none will come.
struct TsvgShapeRun {
  TkvNodeSample* const* Nodes = nullptr;
  size_t Count = 0;
  size_t Plain = 0;
  size_t Capacity = 0;
  std::function<size_t(bool AWait)> More;
};

// Reads the run into AContainer, or model space without one, on this thread and APool's helpers,
// up to the first node that is not a plain shape; returns how many nodes were read.
size_t ReadShapesThreaded(TsvgReader& AReader, TkvSVGContainer* AContainer, TsvgShapeRun& ARun,
                          TLoadThreads& APool);
