#pragma once
// The clear-text encoding of CGM: statements ending with ";" cut into tokens, the keyword first.
// Every value request takes the next token: numbers are parsed from their text, enumerated values
// matched against fixed keyword lists, so that the handlers serve both encodings alike.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/plot/cgm/CGMReader.h"

class TkvCGMReaderStr : public TkvCGMReader {
public:
  std::unique_ptr<TkvCGMReader> CreateSame() const override { return New<TkvCGMReaderStr>(); }

  void RestorePosition() override;
  void SavePosition() override;
  // Up to ASize tokens, each one byte in hexadecimal (0 when it is none); an empty one ends.
  uint32_t ReadByteCount(int32_t ASize) override;
  // Cells packed as hexadecimal strings become one token per byte first.
  void BeginReadBits() override;
  // A partly read byte token is passed over.
  void EndReadBits() override;
  int32_t ReadSDR() override;
  int64_t BufferToInteger(TkvCgmIntPrecision APrecision) override;
  int64_t GetNextTagPosition() override { return GetPosition(); }
  double BufferToReal(TkvCgmRealPrecision APrecision) override;
  TkvCGMReaderType GetReaderType() const override { return crtTxt; }
  // The next token, whatever ACount.
  void ReadToBuffer(int32_t ACount) override { ++FBufferIndex; }
  int32_t ReadCodingAnnouncerValue() override;
  int32_t ReadCharacterSetType() override;
  int32_t ReadColorModelValue() override;
  int32_t ReadColorSelectionModeValue() override;
  int32_t ReadInteriorStyleValue() override;
  int32_t ReadElementListItem() override;
  int32_t ReadElementListCount() override { return 7; }
  TkvCgmIntPrecision ReadIntPrecisionValue() override;
  int32_t ReadColourPrecisionValue() override;
  TkvCgmRealPrecision ReadRealPrecisionValue() override;
  int32_t ReadScalingModeValue() override;
  int32_t ReadFinalFlagValue() override;
  int32_t ReadHorizontalAlignmentValue() override;
  int32_t ReadTextPathValue() override;
  int32_t ReadVerticalAlignmentValue() override;
  int32_t ReadVDCTypeValue() override;
  int32_t ReadWidthSpecModeValue() override;
  bool IsTagEOF() override { return FBufferIndex + 1 >= int32_t(FBuffer.size()); }
  int32_t ReadCloseSpec() override;
  int32_t ReadDashCap() override;
  TPoint ReadDirection() override;
  void ReadI_Precision() override { Precision().IntegerPrecision = ReadIntPrecisionValue(); }
  void ReadIX_Precision() override { Precision().IndexPrecision = ReadIntPrecisionValue(); }
  int32_t ReadLineCap() override;
  int32_t ReadLineJoin() override;
  void ReadN_Precision() override { Precision().NamePrecision = ReadIntPrecisionValue(); }
  void ReadR_Precision() override { Precision().RealPrecision = ReadRealPrecisionValue(); }
  int32_t ReadRepresentationMode() override { return 1; }
  std::string ReadSF() override;
  std::string ReadSF_A() override { return {}; }
  void ReadSF_Precision() override;
  int32_t ReadTagHeader() override;
  void ReadVDC_I_Precision() override { Precision().VDCIntPrecision = ReadIntPrecisionValue(); }
  void ReadVDC_R_Precision() override { Precision().VDCRealPrecision = ReadRealPrecisionValue(); }
  int32_t ReadVisibility() override;
  int64_t ReadMark() override { return FBufferIndex; }
  // The line and column of the statement's keyword.
  std::string ElementPlace(std::string_view AFileName, int64_t AElementStart) const override;

  // Reads the statement at the position into the token list.
  void ReadStatement();
  // True when the data's first keyword, after white space and comments, is BEGMF.
  bool BeginsMetafile() const;
  // Adds the pieces of a token outside its parentheses to AList.
  static void SplitParentheses(std::string_view AToken, std::vector<std::string>& AList);
  // The token list of the current statement; token 0 is the keyword.
  const std::vector<std::string>& GetTokens() const { return FBuffer; }
  // The current token, empty beyond the list.
  std::string_view GetCurrentToken() const;
  // The current token from its first digit, "-" or "." to its last digit.
  std::string_view GetNumericToken() const;
  // The next token's position in AKeywords (upper-cased), -1 when absent.
  int32_t ReadKeyword(std::span<const std::string_view> AKeywords);
  // The precision and bits of an integer range given as texts (AMin empty: any minimum).
  static TkvCgmIntPrecision IntRangeToPrecision(std::string_view AMin, std::string_view AMax);
  static int32_t IntRangeToBits(std::string_view AMin, std::string_view AMax);

private:
  std::vector<std::string> FBuffer;
  int32_t FBufferIndex = 0;
  int32_t FBufferIndexSave = 0;
};
