#pragma once
// Helpers shared by the SHX font sources: names inside shape definitions.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A name is read up to its zero byte, and never further than this.
constexpr size_t kSHXMaxNameLength = 129;

// Reads the name at the start of a definition; answers the position of its terminating zero
// (the byte code starts one byte later), or where the name was cut.
size_t ReadSHXShapeName(std::span<const uint8_t> ADef, std::string& AName);
// ASCII upper case, as shape names and font file names are compared.
std::string SHXUpperCase(std::string AText);
