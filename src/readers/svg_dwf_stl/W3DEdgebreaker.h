#pragma once
// The compressed connectivity of W3D shells: a block of Edgebreaker operations decoded into
// triangles. The vertex positions the block may carry are not decoded (the stream repeats the
// points plainly after the block).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct TW3DEdgebreakerResult {
  // The block header's point count (0 without a header).
  int32_t PointCount = 0;
  // Vertex numbers from 0, after dummy vertices were dropped and patches applied.
  std::vector<std::array<int32_t, 3>> Triangles;
};

// Never raises: every length is bounded by the block, and a corrupt operation sequence (a loop
// too short, an S offset past its loop, a vertex beyond the point count, the handle operations
// M and M2) ends the decoding with the triangles decoded so far.
TW3DEdgebreakerResult DecodeW3DEdgebreaker(std::span<const uint8_t> ABlock);
