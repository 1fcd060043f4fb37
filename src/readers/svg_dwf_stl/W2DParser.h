#pragma once
// W2D streams, the 2D graphics of DWF drawings, read into drawing entities: the stream parser
// base that the 3D stream parser shares, and the W2D parser with its opcodes and its compressed
// blocks. A parser collects the entities; the picture moves them into the document.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "foundation/kvRecords.h"
#include "model/DXFEntity.h"
#include "platform/Exception.h"
#include "platform/SettingScope.h"
#include "platform/Streams.h"

class TkvDXFConverter;

enum TFileFormatError : uint8_t {
  ffeBadExtension,
  ffePackageFormatErr,
  ffeW2DFormatErr,
  ffeXMLFormatErr
};
enum TCmndFormatError : uint8_t {
  cfeUnknownSingleByteCmndCode,
  cfeInternalError,
  cfeUnknownExtByteCmndCode,
  cfeExtByteCmndCodeFormatErr,
  cfeUnknownExtASCIICmndCode,
  cfeExtASCIICmndCodeFormatErr
};

// A stream that does not start with the header of its kind ("File Format Error").
class EFormatError : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFormatError"; }
  TFileFormatError ErrorCode = ffeBadExtension;
};

// A malformed opcode.
class ECmndError : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "ECmndError"; }
  TCmndFormatError ErrorCode = cfeUnknownSingleByteCmndCode;
  // Where the opcode at fault starts in the stream (inside compressed data: where the compressed
  // block starts).
  int64_t Addr = 0;
};

class TwxdParser;
// APercent: 0 to 100.
using Tw2dParserProgressEvent = std::function<void(TwxdParser* ASender, double APercent)>;

// The W2D dictionary: LZ blocks start their output with all of it, zlib blocks take its first
// cW2DZlibDictionarySize bytes as their preset dictionary. None is installed unless a caller
// installs one; compressed data that refers to it then fails with ECmndError.
constexpr size_t cW2DDictionarySize = 13523;
constexpr size_t cW2DZlibDictionarySize = cW2DDictionarySize - 2047;
std::span<const uint8_t> W2DDictionary();
// Installs ABytes (empty: none) and answers the dictionary installed before. Raises Exception
// for any other size than cW2DDictionarySize.
std::vector<uint8_t> ExchangeW2DDictionary(std::vector<uint8_t> ABytes);
using TW2DDictionaryScope = TExchangeScope<&ExchangeW2DDictionary>;

// "Compressed W2D data needs the W2D dictionary, which is not available"
extern const char* const cW2DNeedsDictionary;

class TwxdParser {
public:
  TwxdParser();
  virtual ~TwxdParser();
  TwxdParser(const TwxdParser&) = delete;
  TwxdParser& operator=(const TwxdParser&) = delete;

  // Parses the stream from its position to its end. Raises EFormatError for a bad header and
  // ECmndError for a malformed opcode; the entities made before stay in Entities.
  void LoadFromStream(TkvDXFConverter* AConv, TStream& AStream);

  // The entities made, in stream order; the caller takes them.
  std::vector<TkvEntityPtr<>>& Entities() { return FEntities; }
  // The drawing's background colour (a colour value, $FFFFFF unless the stream sets one).
  int32_t BackgroundColor() const { return FBackgroundColor; }
  void SetOnProgress(Tw2dParserProgressEvent AEvent) { FOnProgress = std::move(AEvent); }
  // What the stream holds but the entities leave out, one message each for the user.
  virtual std::vector<std::string> Warnings() const { return {}; }

  // Stores the fraction parsed so far, moves the position to ARemaining bytes before the end
  // (unless ARemaining is -1) and answers the current buffer.
  virtual void SaveDataState(const uint8_t*& AData, int64_t& APos, int64_t ARemaining,
                             int64_t& ALength);
  [[noreturn]] virtual void RaiseCmndError(const std::string& AMsg);
  virtual void Parse() = 0;
  virtual bool CheckHeader() = 0;

protected:
  // Reading never fails at the end of the buffer: it yields zero bytes.
  uint8_t ReadByte() {
    if (FCnt >= 0 && FCnt < FDataLength) return FPData[FCnt++];
    FCnt = FDataLength;
    return 0;
  }
  uint8_t PeekByte() const { return PeekByteAt(FCnt); }
  uint8_t PeekByteAt(int64_t APos) const {
    return APos >= 0 && APos < FDataLength ? FPData[APos] : 0;
  }
  uint16_t ReadWord();
  int16_t ReadSmallInt() { return int16_t(ReadWord()); }
  int32_t ReadInteger();
  // One byte, or when it is 0 a word + 256 (up to 65,791).
  int32_t ReadCount();
  // Moves the position by ACount bytes, at most to the end of the buffer.
  void Skip(int64_t ACount);
  int64_t Remaining() const { return FCnt < FDataLength ? FDataLength - FCnt : 0; }
  void SetDataState(const uint8_t* AData, int64_t APos, int64_t ALength);
  void ParseData(const uint8_t* AData, int64_t APos, int64_t ALength);
  // The document's text style of that name (made when missing) becomes the current one.
  void SetFont(const std::string& AName);
  void DoProgress();
  // The entity is kept in Entities.
  template <class T> T* Keep(TkvEntityPtr<T> AEntity) {
    T* E = AEntity.get();
    FEntities.emplace_back(std::move(AEntity));
    return E;
  }

  int32_t FBackgroundColor = 0xFFFFFF;
  int64_t FCnt = -1;
  // Where the opcode being read starts in the stream's own data (not in compressed data), from
  // the position the parse started at; a command error names it.
  int64_t FOpcodeStart = 0;
  int64_t FStreamStart = 0;
  TkvDXFConverter* FConv = nullptr;
  int64_t FDataLength = 0;
  std::vector<TkvEntityPtr<>> FEntities;
  Tw2dParserProgressEvent FOnProgress;
  const uint8_t* FPData = nullptr;
  double FPercent = 0;
  TFPoint FPoint{};
  TkvDXFEntity* FStyle = nullptr;
  double FXScale = 1.0;
};

class Tw2dParser : public TwxdParser {
public:
  Tw2dParser();
  ~Tw2dParser() override;

  void Parse() override;
  // "(DWF V" or "(W2D V" at the start.
  bool CheckHeader() override;
  std::vector<std::string> Warnings() const override;

  // Nesting of parenthesised opcodes and of compressed blocks, and the bytes all compressed
  // blocks of one load may inflate to.
  static constexpr int32_t cMaxASCIIDepth = 256;
  static constexpr int32_t cMaxBlockDepth = 8;
  static constexpr int64_t cMaxInflated = int64_t(256) << 20;

private:
  // ---- stream elements ----
  void SkipBlanks();
  TFPoint ReadRelPoint32();
  TFPoint ReadRelPoint16();
  int32_t ReadASCIIInteger();
  int32_t ReadASCIIIntegerAfterBlanks();
  TFPoint ReadASCIIPoint();
  double ReadAngle();
  // The name of an opcode or an ignored operand.
  std::string ReadToken();
  // A text operand, as UTF-8.
  std::string ReadString();
  std::string ReadBinaryString();
  // Raises unless ACount items of AItemSize bytes can still follow.
  void NeedItems(int64_t ACount, int64_t AItemSize);

  // ---- opcodes ----
  void RunLZBlock();
  void RunZlibBlock();
  void ParseDecompressed(const std::vector<uint8_t>& AData, int64_t APos);
  void ExtendedASCII();
  void SkipToClose();
  void ExtendedBinary();
  void SingleByte();
  void FontOpcode();
  void TextOpcode(bool AExtended);
  void SkipOptionList();
  // An image record from its column count on: a PNG image becomes an image entity; the others
  // move the running position only. AClose: the position of the record's closing "}".
  void ImageRecord(uint16_t AOp, int64_t AClose);
  void AddPNGImage(const TFPoint& AMin, const TFPoint& AMax, int64_t AClose);

  // ---- colours ----
  // Sets FRed .. FAlpha and FSingleIndex; raises "ExtASCII error code" for a broken form.
  void ReadASCIIColor();
  // The RGB of the colour read last (an index looked up in the current map); false when the
  // index lies outside the map.
  bool ColorOfASCII(int32_t& ARGB) const;
  void SetCurrentColor(int32_t ARGB);
  void SetColorByIndex(int32_t AIndex);
  void ReadASCIIColorMap();

  // ---- entities ----
  void Render(TkvDXFEntity* E);
  void AddLine(const TFPoint& A, const TFPoint& B);
  void AddPolyline(const std::vector<TFPoint>& APoints);
  void AddStripOutline(const std::vector<TFPoint>& APoints);
  void AddCircle(const TFPoint& ACentre, double ARadius);
  void AddEllipse(const TFPoint& ACentre, double AMajor, double AMinor, bool AArc, double AStart,
                  double AEnd);
  // n relative points (16- or 32-bit), each followed by an integer when AWithIntegers; at least
  // AMinimum points are read.
  std::vector<TFPoint> ReadPoints(int32_t ACount, bool A32, bool AWithIntegers, int32_t AMinimum);
  void LineSets(bool A32);

  double FAbsX = 0, FAbsY = 0;
  double FRelX = 0, FRelY = 0;
  // Entries of four bytes: red, green, blue, alpha.
  std::vector<uint8_t> FCustomColorMap;

  // Rendition state.
  int32_t FRed = 0, FGreen = 0, FBlue = 0, FAlpha = 0;
  bool FSingleIndex = false;
  int32_t FColor = 0;
  int32_t FLineWeight = 0;
  bool FVisible = true;
  int32_t FFontHeight = 0;
  double FFontRotation = 0;
  const uint8_t* FColorMap = nullptr;
  int32_t FColorMapCount = 0;

  // Images left out: of kinds not drawn, and PNG data that does not decode.
  int32_t FSkippedImages = 0;
  int32_t FBrokenImages = 0;

  int32_t FASCIIDepth = 0;
  int32_t FBlockDepth = 0;
  int64_t FInflated = 0;
};
