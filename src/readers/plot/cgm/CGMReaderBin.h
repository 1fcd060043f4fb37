#pragma once
// The binary encoding of CGM: 16-bit element headers in a short form and a long form split into
// partitions, big-endian integers and reals, strings with a length prefix. Reads follow the
// partitions, so that the value readers see one continuous parameter list per element.
#include <cstdint>
#include <vector>

#include "readers/plot/cgm/CGMReader.h"

class TkvCGMReaderBin : public TkvCGMReader {
public:
  std::unique_ptr<TkvCGMReader> CreateSame() const override { return New<TkvCGMReaderBin>(); }

  void RestorePosition() override;
  void SavePosition() override;
  int32_t ReadSDR() override { return int32_t(ReadIntegerOf(ipByte)); }
  int64_t BufferToInteger(TkvCgmIntPrecision APrecision) override;
  int64_t GetNextTagPosition() override { return FTagNextPos; }
  double BufferToReal(TkvCgmRealPrecision APrecision) override;
  TkvCGMReaderType GetReaderType() const override { return crtBin; }
  // Missing bytes (past the element's last partition or the memory) read as zeros.
  void ReadToBuffer(int32_t ACount) override;
  int32_t ReadCodingAnnouncerValue() override { return ReadE(); }
  int32_t ReadCharacterSetType() override { return ReadE(); }
  int32_t ReadColorModelValue() override { return ReadIX(); }
  int32_t ReadColorSelectionModeValue() override { return ReadE(); }
  int32_t ReadInteriorStyleValue() override { return ReadE(); }
  int32_t ReadElementListItem() override;
  int32_t ReadElementListCount() override { return ReadI(); }
  TkvCgmIntPrecision ReadIntPrecisionValue() override;
  int32_t ReadColourPrecisionValue() override { return ReadI(); }
  TkvCgmRealPrecision ReadRealPrecisionValue() override;
  int32_t ReadScalingModeValue() override { return ReadE(); }
  int32_t ReadFinalFlagValue() override { return ReadE(); }
  int32_t ReadHorizontalAlignmentValue() override { return ReadE(); }
  int32_t ReadTextPathValue() override { return ReadE(); }
  int32_t ReadVerticalAlignmentValue() override { return ReadE(); }
  int32_t ReadVDCTypeValue() override { return ReadE(); }
  int32_t ReadWidthSpecModeValue() override { return ReadE(); }
  void AlignBytes() override;
  // At the end of the last partition's data (before a pad byte).
  bool IsTagEOF() override {
    return FPosition >= (FLocations.empty() ? FTagNextPos : FLocations.back());
  }
  TPoint ReadDirection() override;
  void ReadI_Precision() override { Precision().IntegerPrecision = ReadIntPrecisionValue(); }
  void ReadIX_Precision() override { Precision().IndexPrecision = ReadIntPrecisionValue(); }
  void ReadN_Precision() override { Precision().NamePrecision = ReadIntPrecisionValue(); }
  void ReadR_Precision() override { Precision().RealPrecision = ReadRealPrecisionValue(); }
  int32_t ReadRepresentationMode() override { return ReadE(); }
  std::string ReadSF() override;
  std::string ReadSF_A() override;
  void ReadSF_Precision() override;
  int32_t ReadTagHeader() override;
  bool ElementCutShort() const override { return FCutShort; }
  void ReadVDC_I_Precision() override { Precision().VDCIntPrecision = ReadIntPrecisionValue(); }
  void ReadVDC_R_Precision() override { Precision().VDCRealPrecision = ReadRealPrecisionValue(); }
  int32_t ReadVisibility() override { return ReadE(); }
  void SeekUndefined() override;

  // One partition of the current element whose length word is AWord: the end of its data (never
  // past the memory) is appended, and the next element starts there, or after a pad byte when it
  // is the last and ends odd. Answers whether another partition follows.
  bool AddPartition(uint16_t AWord);
  // The bytes the last ReadToBuffer took from the element.
  int32_t GetBufferSize() const { return FBufferSize; }
  const uint8_t* GetBuffer() const { return FBuffer; }
  const std::vector<int64_t>& GetLocations() const { return FLocations; }
  int32_t GetLocation() const { return FLocation; }

private:
  // Two bytes at the position, most significant first, outside the partitions.
  uint16_t ReadRawWord();

  uint8_t FBuffer[64] = {};
  uint8_t FBufferSize = 0;
  std::vector<int64_t> FLocations;
  int32_t FLocation = 0;
  int32_t FSaveLocation = 0;
  int64_t FTagNextPos = 0;
  bool FCutShort = false;
};
