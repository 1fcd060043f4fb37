/*
 * Walks a W2D buffer opcode by opcode and supplies the readers for its numbers, points and
 * strings. LoadFromStream takes the bytes, checks the header and starts Parse, which chooses a
 * handler by the next byte. Compressed blocks are unpacked and run through the same loop as a
 * nested buffer, after which the outer buffer and position return. All handlers share one read
 * position, one relative point and the drawing state, so a handler that reads too much or too
 * little upsets everything after it.
 */
#include "readers/svg_dwf_stl/W2DParser.h"

#include <algorithm>
#include <cstring>

#include "model/DXFConv.h"
#include "model/entities/TextStyle.h"
#include "platform/Deflate.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

const char* const cW2DNeedsDictionary =
    "Compressed W2D data needs the W2D dictionary, which is not available";

namespace {

std::vector<uint8_t>& W2DDictionaryBytes() {
  static std::vector<uint8_t> Bytes;
  return Bytes;
}

constexpr const char* cW2DCorrupt = "Corrupt File Error";

bool IsW2DBlank(uint8_t B) {
  return B == '\t' || B == '\n' || B == '\r' || B == ' ';
}

} // namespace

// The view covers the held bytes and must not be kept across an exchange, which hands them to its
// caller.
std::span<const uint8_t> W2DDictionary() {
  return W2DDictionaryBytes();
}

// An empty vector takes the dictionary out; another wrong size is refused before anything changes.
// The old bytes are returned, so that a caller can put them back.
std::vector<uint8_t> ExchangeW2DDictionary(std::vector<uint8_t> ABytes) {
  if (!ABytes.empty() && ABytes.size() != cW2DDictionarySize)
    throw Exception("The W2D dictionary holds 13523 bytes");
  return std::exchange(W2DDictionaryBytes(), std::move(ABytes));
}

// ---- TwxdParser ----

TwxdParser::TwxdParser() = default;
TwxdParser::~TwxdParser() = default;

uint16_t TwxdParser::ReadWord() {
  // The low byte comes first, and its own statement fixes the order: 0x34, 0x12 reads as 0x1234.
  const uint8_t Lo = ReadByte();
  return uint16_t(Lo | (ReadByte() << 8));
}

int32_t TwxdParser::ReadInteger() {
  const uint32_t Lo = ReadWord();
  return int32_t(Lo | (uint32_t(ReadWord()) << 16));
}

int32_t TwxdParser::ReadCount() {
  const uint8_t B = ReadByte();
  // A byte from 1 to 255 is the count itself. Zero announces a word for larger ones: 0 and then
  // the word 300 give 556. The result is thus never 0.
  return B != 0 ? B : int32_t(ReadWord()) + 256;
}

void TwxdParser::Skip(int64_t ACount) {
  if (ACount <= 0) return;
  // A skip past the end stops at the end, and the position never moves back.
  FCnt = ACount >= Remaining() ? std::max(FCnt, FDataLength) : FCnt + ACount;
}

void TwxdParser::SaveDataState(const uint8_t*& AData, int64_t& APos, int64_t ARemaining,
                               int64_t& ALength) {
  FPercent = FDataLength > 0 ? double(FCnt) / double(FDataLength) : 0;
  // With -1 the position stays; otherwise it is worked out from the bytes left: length 100 with 30
  // left gives 70.
  if (ARemaining != -1) FCnt = std::clamp<int64_t>(FDataLength - ARemaining, 0, FDataLength);
  AData = FPData;
  APos = FCnt;
  ALength = FDataLength;
}

void TwxdParser::SetDataState(const uint8_t* AData, int64_t APos, int64_t ALength) {
  FPData = AData;
  FCnt = APos;
  FDataLength = ALength;
  FPercent = ALength > 0 ? double(APos) / double(ALength) : 0;
}

void TwxdParser::ParseData(const uint8_t* AData, int64_t APos, int64_t ALength) {
  FPData = AData;
  FCnt = APos;
  FDataLength = ALength;
  Parse();
}

void TwxdParser::RaiseCmndError(const std::string& AMsg) {
  ECmndError E(AMsg);
  // The address is that of the outermost opcode in the stream. Inside a compressed block it stays
  // at the block's start, since offsets in unpacked data mean nothing to the reader of the
  // message.
  E.Addr = FStreamStart + FOpcodeStart;
  throw E;
}

void TwxdParser::SetFont(const std::string& AName) {
  FStyle = FConv->StyleByName(AName);
  if (auto* S = dynamic_cast<TkvDXFStyle*>(FStyle)) S->SetFontName(AName);
}

void TwxdParser::DoProgress() {
  if (!FOnProgress || FDataLength <= 0) return;
  FOnProgress(this, (double(FCnt) / double(FDataLength) + FPercent) * 100);
}

void TwxdParser::LoadFromStream(TkvDXFConverter* AConv, TStream& AStream) {
  FConv = AConv;
  FConv->SetUseSHXFonts(false);
  // A memory stream is parsed in place. Other streams are copied here, and the copy must live
  // until Parse returns.
  std::vector<uint8_t> Copy;
  const uint8_t* Data = nullptr;
  int64_t Length = 0;
  FStreamStart = std::max<int64_t>(AStream.GetPosition(), 0);
  if (auto* M = dynamic_cast<TCustomMemoryStream*>(&AStream)) {
    const int64_t Pos = std::clamp<int64_t>(M->GetPosition(), 0, M->GetSize());
    Data = M->GetMemoryView() + Pos;
    Length = M->GetSize() - Pos;
  } else {
    Copy.resize(size_t(std::max<int64_t>(AStream.GetSize() - AStream.GetPosition(), 0)));
    if (!Copy.empty()) AStream.ReadBuffer(Copy.data(), int64_t(Copy.size()));
    Data = Copy.data();
    Length = int64_t(Copy.size());
  }
  FPData = Data;
  FDataLength = Length;
  FCnt = 0;
  FOpcodeStart = 0;
  if (!CheckHeader()) throw EFormatError("File Format Error");
  // A negative position tells Parse to start behind the 12-byte header; nested buffers pass their
  // real start instead.
  FCnt = -1;
  FBackgroundColor = 0xFFFFFF;
  Parse();
}

// ---- Tw2dParser: the buffer loop and the compressed blocks ----

Tw2dParser::Tw2dParser() = default;
Tw2dParser::~Tw2dParser() = default;

bool Tw2dParser::CheckHeader() {
  if (FDataLength < 12) return false;
  return std::memcmp(FPData, "(DWF V", 6) == 0 || std::memcmp(FPData, "(W2D V", 6) == 0;
}

void Tw2dParser::Parse() {
  if (FCnt < 0) FCnt = 12;
  // These resets apply to nested buffers too: each starts visible and with the default map, while
  // the colour, line weight and relative point carry over.
  FAbsX = FAbsY = 0;
  FVisible = true;
  FColorMap = nullptr;
  FColorMapCount = 0;
  while (FCnt < FDataLength - 2) {
    SkipBlanks();
    if (FCnt >= FDataLength - 2) break;
    if (FBlockDepth == 0) FOpcodeStart = FCnt;
    if (PeekByte() == '{') {
      // The opcode stands behind the brace and the four-byte size, at offsets 5 and 6, low byte
      // first. It is only peeked at, because ExtendedBinary reads the record from its brace.
      const uint16_t Op = uint16_t(PeekByteAt(FCnt + 5) | (PeekByteAt(FCnt + 6) << 8));
      if (Op == 0x0010 || Op == 0x0123) {
        RunLZBlock();
        continue;
      }
      if (Op == 0x0011) {
        RunZlibBlock();
        continue;
      }
      ExtendedBinary();
    } else if (PeekByte() == '(') {
      ExtendedASCII();
    } else {
      SingleByte();
    }
  }
}

void Tw2dParser::ParseDecompressed(const std::vector<uint8_t>& AData, int64_t APos) {
  if (FBlockDepth >= cMaxBlockDepth)
    RaiseCmndError("Corrupt File Error: compressed blocks nested too deeply");
  const uint8_t* Data = nullptr;
  int64_t Pos = 0, Length = 0;
  // The position already stands behind the block's data.
  SaveDataState(Data, Pos, -1, Length);
  ++FBlockDepth;
  // The outer buffer comes back even when the nested parse throws. AData must outlive the call,
  // since the parser reads it in place.
  TScopeExit Restore([&] {
    --FBlockDepth;
    SetDataState(Data, Pos, Length);
  });
  ParseData(AData.data(), APos, int64_t(AData.size()));
}

void Tw2dParser::RunLZBlock() {
  DoProgress();
  // Seven bytes are the brace, the size and the opcode.
  Skip(7);
  const std::span<const uint8_t> Dictionary = W2DDictionary();
  // The output starts with the dictionary, so that matches can reach back into it.
  std::vector<uint8_t> Out(Dictionary.begin(), Dictionary.end());
  const size_t Base = Out.size();
  for (;;) {
    const uint8_t Token = ReadByte();
    if (Token == 0) break;
    // A token of 0x25 means five literal bytes and then a match of 2 + 3 = 5 bytes. A nibble of 15
    // is extended by one more byte, and a whole token of 0 ends the block.
    int32_t Literal = Token & 0x0F;
    int32_t Match = Token >> 4;
    if (Literal == 15) Literal += ReadByte();
    // The check allows for the longest possible match before anything is written, and FInflated
    // adds up over all blocks, so many small blocks meet the same limit.
    if (FInflated + Literal + 15 + 255 + 3 > cMaxInflated)
      RaiseCmndError("Corrupt File Error: compressed data too large");
    for (int32_t I = 0; I < Literal; ++I)
      Out.push_back(ReadByte());
    FInflated += Literal;
    if (Match == 0) continue;
    if (Match == 15) Match += ReadByte();
    const size_t Length = size_t(Match) + 3;
    // The stored offset is one less than the distance: 0 points at the byte just written.
    const size_t Offset = size_t(ReadWord()) + 1;
    if (Offset > Out.size()) {
      // Before the block's own output lies the dictionary.
      if (Base == 0) RaiseCmndError(cW2DNeedsDictionary);
      RaiseCmndError("Corrupt File Error: compressed data refers before its start");
    }
    // An overlapping match repeats what it has just written.
    const size_t From = Out.size() - Offset;
    // Copying goes byte by byte and by index, since the source may include bytes this loop adds
    // and push_back can move the storage.
    for (size_t I = 0; I < Length; ++I)
      Out.push_back(Out[From + I]);
    FInflated += int64_t(Length);
  }
  // Parsing starts behind the dictionary, whose bytes are not opcodes.
  ParseDecompressed(Out, int64_t(Base));
}

void Tw2dParser::RunZlibBlock() {
  DoProgress();
  Skip(7);
  const std::span<const uint8_t> Dictionary = W2DDictionary();
  std::vector<uint8_t> Out;
  const TZlibInflateOutcome R =
      InflateZlib({FPData + FCnt, size_t(Remaining())}, cMaxInflated - FInflated,
                  Dictionary.empty() ? Dictionary : Dictionary.first(cW2DZlibDictionarySize), Out);
  if (R.NeedsDictionary) RaiseCmndError(cW2DNeedsDictionary);
  if (R.TooLarge) RaiseCmndError("Corrupt File Error: compressed data too large");
  FInflated += int64_t(Out.size());
  // The position moves behind the packed data before ParseDecompressed saves it; otherwise the
  // block would be read again as opcodes.
  FCnt += int64_t(R.Consumed);
  ParseDecompressed(Out, 0);
}

// ---- stream elements ----

void Tw2dParser::SkipBlanks() {
  while (FCnt < FDataLength && IsW2DBlank(FPData[FCnt]))
    ++FCnt;
}

TFPoint Tw2dParser::ReadRelPoint32() {
  const int32_t DX = ReadInteger();
  const int32_t DY = ReadInteger();
  // Steps add up: from 0, 0 the steps 5, 5 and -2, 0 give the points 5, 5 and 3, 5.
  FRelX += DX;
  FRelY += DY;
  FPoint = {FRelX, FRelY, 0};
  return FPoint;
}

TFPoint Tw2dParser::ReadRelPoint16() {
  const int16_t DX = ReadSmallInt();
  const int16_t DY = ReadSmallInt();
  FRelX += DX;
  FRelY += DY;
  FPoint = {FRelX, FRelY, 0};
  return FPoint;
}

// Without digits the result is 0 and only a minus sign, if present, is consumed. The sign is
// applied in unsigned arithmetic, so -2147483648 does not overflow.
int32_t Tw2dParser::ReadASCIIInteger() {
  bool Negative = false;
  if (PeekByte() == '-') {
    Negative = true;
    ++FCnt;
  }
  int64_t V = 0;
  while (FCnt < FDataLength && FPData[FCnt] >= '0' && FPData[FCnt] <= '9') {
    // Longer numbers keep their low 32 bits.
    V = (V * 10 + (FPData[FCnt] - '0')) & 0xFFFFFFFF;
    ++FCnt;
  }
  const int32_t R = int32_t(uint32_t(V));
  return Negative ? int32_t(0u - uint32_t(R)) : R;
}

int32_t Tw2dParser::ReadASCIIIntegerAfterBlanks() {
  SkipBlanks();
  return ReadASCIIInteger();
}

TFPoint Tw2dParser::ReadASCIIPoint() {
  const int32_t X = ReadASCIIIntegerAfterBlanks();
  // One separator byte is passed without a look at its value; "10,-20" gives 10, -20.
  ReadByte();
  const int32_t Y = ReadASCIIInteger();
  FPoint = {double(X), double(Y), 0};
  return FPoint;
}

double Tw2dParser::ReadAngle() {
  // A full turn is 65536 units: 16384 is 90 degrees, and the largest word stays just below 360.
  return ReadWord() * 360.0 / 65536.0;
}

// Call this before reserving memory for a count from the stream. Zero and negative counts pass, so
// the caller's loop has to cope with them.
void Tw2dParser::NeedItems(int64_t ACount, int64_t AItemSize) {
  if (ACount > 0 && ACount * AItemSize > Remaining())
    RaiseCmndError("Corrupt File Error: a count beyond the data");
}

std::string Tw2dParser::ReadToken() {
  SkipBlanks();
  constexpr size_t cMaxToken = 4096;
  std::string Token;
  uint8_t Quote = 0;
  if (PeekByte() == '\'' || PeekByte() == '"') Quote = ReadByte();
  while (FCnt < FDataLength) {
    const uint8_t B = FPData[FCnt];
    // The byte that ends the token stays unread, a closing quote included. An unquoted ")" must
    // remain, because SkipToClose looks for it.
    if (Quote ? B == Quote : (IsW2DBlank(B) || B == ')')) break;
    if (Token.size() >= cMaxToken) RaiseCmndError(cW2DCorrupt);
    Token.push_back(char(B));
    ++FCnt;
  }
  return Token;
}

std::string Tw2dParser::ReadBinaryString() {
  ReadByte(); // "{"
  const int32_t Count = ReadInteger();
  // Each unit takes two bytes and the brace one: five units need 11 bytes.
  if (Count < 0 || int64_t(Count) * 2 + 1 > Remaining())
    RaiseCmndError(std::string(cW2DCorrupt) + ": no final } for text.");
  std::u16string Units(size_t(Count), u'\0');
  for (char16_t& U : Units)
    U = char16_t(ReadWord());
  if (ReadByte() != '}') RaiseCmndError(std::string(cW2DCorrupt) + ": no final } for text.");
  return Utf16ToUtf8(Units);
}

std::string Tw2dParser::ReadString() {
  SkipBlanks();
  if (PeekByte() == '{') return ReadBinaryString();
  // Bytes as characters U+0000..U+00FF on a byte stack.
  constexpr size_t cMaxText = 65536;
  std::string Stack;
  uint8_t Quote = 0;
  bool First = true;
  while (FCnt < FDataLength) {
    uint8_t B = FPData[FCnt];
    // A backslash takes the next byte as it is, so an escaped quote or parenthesis does not end
    // the text.
    if (B == '\\') {
      ++FCnt;
      if (FCnt >= FDataLength) break;
      B = FPData[FCnt++];
    } else if (First && (B == '\'' || B == '"')) {
      Quote = B;
      ++FCnt;
      First = false;
      continue;
    } else if (Quote) {
      ++FCnt;
      // The closing quote is consumed, while the blank or ")" that ends unquoted text is left for
      // the caller.
      if (B == Quote) break;
    } else {
      if (IsW2DBlank(B) || B == ')') break;
      if ((B == '\'' && !First) || (B == '(' && !First) || B == '{') RaiseCmndError(cW2DCorrupt);
      ++FCnt;
    }
    First = false;
    if (Stack.size() >= cMaxText)
      RaiseCmndError(std::string(cW2DCorrupt) + ": exceeded the limit of the text");
    Stack.push_back(char(B));
  }
  // Text in double quotes is hexadecimal: 00410042 gives "AB".
  if (Quote == '"') {
    // UTF-16 code units as groups of four hexadecimal digits.
    if (Stack.size() % 4 != 0) RaiseCmndError(cW2DCorrupt);
    std::u16string Units;
    for (size_t I = 0; I < Stack.size(); I += 4) {
      uint32_t U = 0;
      for (size_t J = 0; J < 4; ++J) {
        const char C = Stack[I + J];
        const int D = C >= '0' && C <= '9'   ? C - '0'
                      : C >= 'a' && C <= 'f' ? C - 'a' + 10
                      : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                             : -1;
        if (D < 0) RaiseCmndError(cW2DCorrupt);
        U = U * 16 + uint32_t(D);
      }
      Units.push_back(char16_t(U));
    }
    return Utf16ToUtf8(Units);
  }
  std::u16string Latin(Stack.begin(), Stack.end());
  // Rewritten through uint8_t, because a signed char would widen 0xE9 to 0xFFE9 instead of U+00E9.
  for (size_t I = 0; I < Stack.size(); ++I)
    Latin[I] = char16_t(uint8_t(Stack[I]));
  return Utf16ToUtf8(Latin);
}
