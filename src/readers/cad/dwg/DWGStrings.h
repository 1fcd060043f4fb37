#pragma once
// The string readers of DWG text fields: 8-bit text in a code page (R13 to R2004) or UTF-16
// (R2007 and later), read from a bit cursor that belongs to the reader's owner. The Parse forms
// also decode "\U+XXXX" and "\M+NXXXX" escapes. Text comes out as UTF-8.
#include <cstdint>
#include <string>

class TdwgBitCursor;

class TdwgStringReader {
public:
  // APBit stays the owner's; ACodePage is the Windows code page of 8-bit text.
  TdwgStringReader(TdwgBitCursor* APBit, uint16_t ACodePage) : FPBit(APBit), FCodePage(ACodePage) {}
  virtual ~TdwgStringReader() = default;

  TdwgBitCursor* GetCursor() const { return FPBit; }
  void SetCursor(TdwgBitCursor* APBit) { FPBit = APBit; }
  void SetCodePage(uint16_t ACodePage) { FCodePage = ACodePage; }

  virtual uint16_t GetCodePage();
  virtual int32_t ReadShortLength(); // RS
  virtual int32_t ReadLength();      // BS
  // A T value; a trailing NUL is removed.
  virtual std::string ReadText() = 0;
  // A string of extended data.
  virtual std::string ReadExtText() = 0;

protected:
  TdwgBitCursor& Cursor() const { return *FPBit; }

  TdwgBitCursor* FPBit;
  uint16_t FCodePage;
};

class TdwgAnsiStringReader : public TdwgStringReader {
public:
  using TdwgStringReader::TdwgStringReader;
  // An RC code-page index through the DWG code-page table, FCodePage for an unknown index.
  uint16_t GetCodePage() override;
  std::string ReadText() override;
  // RS length, the code page (RC index), then the bytes.
  std::string ReadExtText() override;
};

class TdwgWideStringReader : public TdwgStringReader {
public:
  using TdwgStringReader::TdwgStringReader;
  std::string ReadText() override;
  std::string ReadExtText() override;
};

class TdwgAnsiStringReaderParse : public TdwgAnsiStringReader {
public:
  using TdwgAnsiStringReader::TdwgAnsiStringReader;
  std::string ReadText() override;
};

class TdwgWideStringReaderParse : public TdwgWideStringReader {
public:
  using TdwgWideStringReader::TdwgWideStringReader;
  std::string ReadText() override;
};

// A T of an object: tabs become "^I", line feeds "^J", and one trailing NUL is removed.
std::string ReadText(TdwgStringReader& AStrings);
