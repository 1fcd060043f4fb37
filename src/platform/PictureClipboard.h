#pragma once
// Clipboard formats of this process: the predefined numbers and the registration of named
// formats. Registered numbers start at 0xC000; a name (in any letter case) always gets the
// number it got first.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t CF_TEXT = 1;
constexpr uint16_t CF_BITMAP = 2;
constexpr uint16_t CF_METAFILEPICT = 3;
constexpr uint16_t CF_DIB = 8;
constexpr uint16_t CF_PALETTE = 9;
constexpr uint16_t CF_UNICODETEXT = 13;
constexpr uint16_t CF_ENHMETAFILE = 14;

// The number of the named format, registering it on first use. Raises EInvalidGraphic for an
// empty name or when all 16384 numbers are taken.
uint16_t RegisterClipboardFormat(const std::string& Name);
// The name a format was registered under; empty for predefined and unknown numbers.
std::string GetClipboardFormatName(uint16_t Format);

// The clipboard of this process: one block of bytes per format (text formats end with a zero
// byte, as their producers write them).
void SetClipboardData(uint16_t Format, std::vector<uint8_t> Data);
// False (and Data empty) when the clipboard holds nothing in that format.
bool GetClipboardData(uint16_t Format, std::vector<uint8_t>& Data);
// Drops the data of every format.
void EmptyClipboard();
