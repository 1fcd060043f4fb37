#pragma once
// Where a read stopped on an error, as the readers' messages say it: the name of the file where
// it is known, and the line and column in a text or the byte offset in binary data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TStream;

// Lines and columns count from 1; a column counts characters (bytes where the line before it is
// not UTF-8).
struct TTextPlace {
  int64_t Line = 0;   // 0: not known
  int64_t Column = 0; // 0: not given
};

// The place of a byte offset in a text whose lines end with LF, CR LF or CR.
TTextPlace TextPlaceAt(std::string_view AText, size_t AOffset);

// The name a reader's messages give what it reads: the name (without its folder) of the file the
// stream reads; empty for a stream of no file.
std::string ReadSourceName(TStream& AStream);

// ` in "name"` (nothing for an empty name), then ` at line L, column C` (without a column where
// it is 0; nothing where the line is not known).
std::string LinePlace(std::string_view AName, TTextPlace APlace);
// ` in "name"` (nothing for an empty name), then ` at offset N`; APart names a part of the file
// the offset counts in (` at offset N of "part"`).
std::string OffsetPlace(std::string_view AName, int64_t AOffset, std::string_view APart = {});
