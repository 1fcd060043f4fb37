#pragma once
// The CGM entries' load: a fresh picture loads the input and draws it onto a small device
// context. The picture never raises for bad input; anything else is a finding.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzDraw.h"
#include "readers/cad/kvReadersInitialize.h"
#include "readers/plot/cgm/CGMImage.h"

namespace kvfuzz {

inline void LoadCGMInput(const uint8_t* Data, size_t Size) {
  kvReadersInitialize();
  auto P = NewCADImage<TkvCGMImage>();
  LoadThenDraw(*P, Data, Size);
}

} // namespace kvfuzz
