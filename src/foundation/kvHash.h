#pragma once
// Hashes of byte blocks and texts.
#include <cstdint>
#include <string>

// The lookup3 byte-wise hash over ALength bytes, started from $DEADBEEF + 4 * ALength + ASeed.
uint32_t HashLittle(const void* Data, int32_t ALength, uint32_t ASeed);

// 0 for an empty text, else HashLittle over the UTF-16 code units (little-endian) with seed 0.
int32_t HashString(const std::string& S);
