#pragma once
// The entries that draw what they read: a picture drawn onto a small device context within a
// bounded walk.
#include "fuzz/FuzzSupport.h"
#include "platform/DC.h"
#include "platform/Exception.h"
#include "platform/Graphic.h"
#include "platform/Streams.h"
#include "render/CADImage.h"

#include <cstdint>

namespace kvfuzz {

// A drawing's walk visits at most this many entities here: blocks that insert blocks ten times
// over, twelve deep, are 10^12 visits, and a draw that cannot end is no finding.
inline constexpr int64_t FuzzDrawEntities = 100000;

// Draws the picture stretched over a 16 x 16 device context; a drawing picture within
// FuzzDrawEntities, a walk stopped there being an error of the input.
inline void DrawSmall(TGraphic& Picture) {
  if (auto* P = dynamic_cast<TkvCADImage*>(&Picture)) P->SetDrawBudget({FuzzDrawEntities, 0});
  TDC DC(16, 16);
  try {
    Picture.Draw(DC, Rect(0, 0, 16, 16));
  } catch (const EkvDrawStopped&) {
  }
}

// Loads the picture and draws it small; errors of the input are fine, anything else is a finding.
inline void LoadAndDraw(TGraphic& Picture, const uint8_t* Data, size_t Size) {
  TMemoryStream S = StreamOf(Data, Size);
  try {
    Picture.LoadFromStream(S);
    DrawSmall(Picture);
  } catch (const Exception&) {
  }
}

// As LoadAndDraw, but draws what was read also after a load that raised.
inline void LoadThenDraw(TGraphic& Picture, const uint8_t* Data, size_t Size) {
  TMemoryStream S = StreamOf(Data, Size);
  try {
    Picture.LoadFromStream(S);
  } catch (const Exception&) {
  }
  DrawSmall(Picture);
}

} // namespace kvfuzz
