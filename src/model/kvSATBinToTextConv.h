#pragma once
// Rewrites binary ACIS data (SAB) as SAT text: one line per record from the first "body" record
// on, tokens closed by a delimiter, records by an end-of-record character, under a first line
// "ACIS File Header". The binary header before "body" is skipped.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TkvSATBinToTxtConv {
public:
  TkvSATBinToTxtConv() = default;
  // Create, then Init.
  static TkvSATBinToTxtConv CreateFromMemory(const void* AMem, int32_t ASize);

  // Resets the characters to " " and "#", empties everything, then keeps a copy of the data
  // when it is binary ACIS (other data leaves the copy empty).
  void Init(const void* AMem, int32_t ASize);
  // False without data or without a "body" record; else True when some text came out.
  bool Convert(char ADelimiter, char AEofStr);
  // Empty outside 0..SatStringCount-1.
  std::string GetSatString(int32_t AIndex) const;
  int32_t GetSatStringCount() const { return int32_t(FTextFile.size()); }
  // The lines joined with CR LF.
  std::string GetSatText() const;
  const std::vector<std::string>& Lines() const { return FTextFile; }
  void Clear();

private:
  std::vector<uint8_t> FBinFile;
  char FDelimiter = ' ';
  char FEofStr = '#';
  std::vector<std::string> FTextFile;
};
