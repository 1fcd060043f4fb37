#pragma once

#include <cstdint>

// Command and escape letters of the plotter languages are ASCII whatever the code page.
inline bool IsPlotLetter(uint8_t B) {
  return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z');
}

inline uint8_t PlotUpper(uint8_t B) {
  return B >= 'a' && B <= 'z' ? uint8_t(B - 32) : B;
}
