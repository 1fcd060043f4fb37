#pragma once
// The BMP file format and the device-independent bitmap block (header, colour table, bits) that
// the clipboard carries: 1, 4, 8, 16, 24 and 32 bits per pixel, run-length coded 4- and 8-bit
// data, bit-field masks, rows top-down or bottom-up.
#include "platform/Bitmap.h"

#include <cstdint>
#include <span>

// True when the bytes start like a BMP file.
bool IsBmpSignature(std::span<const uint8_t> Bytes);
// Decodes a BMP file into Bitmap and answers the bytes it used; raises EInvalidGraphic for
// anything it cannot read. Bitmap is only written on success.
size_t ReadBmp(std::span<const uint8_t> Bytes, TBitmap& Bitmap);
// Decodes a bitmap block without the 14-byte file header.
void ReadDib(std::span<const uint8_t> Bytes, TBitmap& Bitmap);
// Writes Bitmap as a BMP file, rows bottom-up. A bitmap with straight or premultiplied alpha is
// written with a version-4 header whose masks include the alpha byte (straight alpha).
void WriteBmp(const TBitmap& Bitmap, TStream& Stream);
// Writes the block without the file header.
void WriteDib(const TBitmap& Bitmap, TStream& Stream);
