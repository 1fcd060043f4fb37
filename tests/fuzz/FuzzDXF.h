#pragma once
// The DXF entries' load and draw: the DXF picture (its document checks its handles) reads the
// input, and whatever it holds then, also after a read error, is drawn into a small bitmap (within
// a bounded walk), so that the renderer meets every document the reader makes. Read errors are
// fine.
#include "fuzz/FuzzDraw.h"
#include "platform/Streams.h"
#include "readers/cad/dxf/DXFImage.h"
#include "readers/cad/kvReadersInitialize.h"

#include <exception>

namespace kvfuzz {

inline void LoadAndDrawDXF(TMemoryStream& S) {
  kvReadersInitialize();
  auto Picture = NewCADImage<TkvCADdxfImage>();
  try {
    Picture->LoadFromStream(S);
  } catch (const std::exception&) {
  }
  DrawSmall(*Picture);
}

} // namespace kvfuzz
