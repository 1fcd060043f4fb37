#pragma once
// The text area of a DWG line type: the texts of its text elements in the file's code page, each
// ended by a zero, in an area of fixed size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TkvDWGLineTypeTextArea {
  std::vector<uint8_t> Bytes;   // at most the area's size
  std::vector<uint16_t> Starts; // where each text starts, in the order given
};

// Lays ATexts (UTF-8, at most ASize of them) out in ASize bytes. Texts keep "\U+" escapes for what
// ACodePage lacks while they fit, the first ones first; a text whose escapes do not fit has "?"
// for those characters, and when even that does not fit, each text keeps a fair share of the
// area, cut between characters.
TkvDWGLineTypeTextArea LayOutLineTypeTexts(const std::vector<std::string>& ATexts,
                                           uint32_t ACodePage, size_t ASize);
