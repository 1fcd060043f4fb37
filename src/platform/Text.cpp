/*
 * Converts text between UTF-8, UTF-16, UTF-32 and the Windows code pages, and measures, cuts,
 * folds and compares UTF-8 by code point. Decoding rests on Utf8Next, which moves forward on every
 * call and turns malformed bytes into U+FFFD; encoding rests on AppendUtf8. A code page call asks
 * ConverterFor for the thread's converter, which runs iconv until it stops, writes a substitute
 * for what stopped it and goes on behind it. The system code page is one setting for the whole
 * process, while converters belong to a thread and are kept until it ends.
 */
#include "platform/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <unordered_map>

namespace {

// ---- UTF-8
// ----------------------------------------------------------------------------------------

bool IsContinuation(unsigned char c, unsigned char Low = 0x80, unsigned char High = 0xBF) {
  // The default bounds take any byte of the form 10xxxxxx; Utf8Next narrows them for a second
  // byte.
  return c >= Low && c <= High;
}

bool IsSurrogate(char32_t C) {
  return C >= 0xD800 && C <= 0xDFFF;
}

// ---- code pages
// -----------------------------------------------------------------------------------

uint32_t GSystemAnsiCodePage = 1252;

// Numbers 0 to 3 are Windows placeholders, not pages. They are resolved at each lookup, so a
// change by SetACP counts from the next call on.
uint32_t ResolveCodePage(uint32_t CodePage) {
  switch (CodePage) {
  case 0:
  case 3:
    return GSystemAnsiCodePage;
  case 1:
    return 437;
  case 2:
    return 10000;
  default:
    return CodePage;
  }
}

// The pages whose bytes 0x80 to 0x9F are probed for gaps, and where iconv may hold back a base
// character.
bool IsWindowsSingleBytePage(uint32_t CodePage) {
  return CodePage == 874 || (CodePage >= 1250 && CodePage <= 1258);
}

// These pages can encode every character, so FromUtf8 needs no read-back check for them and the
// substitute can be U+FFFD itself.
bool IsUnicodePage(uint32_t CodePage) {
  return CodePage == 65000 || CodePage == 65001 || CodePage == 1200 || CodePage == 1201 ||
         CodePage == 12000 || CodePage == 12001;
}

// The iconv name of a Windows code page; empty when there is none.
std::string IconvName(uint32_t CodePage) {
  if (CodePage == 874 || (CodePage >= 1250 && CodePage <= 1258) || CodePage == 932 ||
      CodePage == 936 || CodePage == 949 || CodePage == 950)
    return "CP" + std::to_string(CodePage);
  switch (CodePage) {
  case 437:
  case 737:
  case 775:
  case 850:
  case 852:
  case 855:
  case 857:
  case 858:
  case 860:
  case 861:
  case 862:
  case 863:
  case 864:
  case 865:
  case 866:
  case 869:
    return "CP" + std::to_string(CodePage);
  case 1361:
    return "JOHAB";
  case 20127:
    return "ASCII";
  case 20866:
    return "KOI8-R";
  case 21866:
    return "KOI8-U";
  case 10000:
    return "MACINTOSH";
  case 10007:
    return "MAC-CYRILLIC";
  case 20932:
  case 51932:
    return "EUC-JP";
  case 51949:
    return "EUC-KR";
  case 54936:
    return "GB18030";
  case 50220:
  case 50221:
  case 50222:
    return "ISO-2022-JP";
  case 50225:
    return "ISO-2022-KR";
  case 65000:
    return "UTF-7";
  case 65001:
    return "UTF-8";
  case 1200:
    return "UTF-16LE";
  case 1201:
    return "UTF-16BE";
  case 12000:
    return "UTF-32LE";
  case 12001:
    return "UTF-32BE";
  default:
    break;
  }
  // The part number is the page less 28590: 28605 gives ISO-8859-15. Page 28602 would be part 12,
  // which does not exist.
  if (CodePage >= 28591 && CodePage <= 28606 && CodePage != 28602)
    return "ISO-8859-" + std::to_string(CodePage - 28590);
  // An empty name makes ConverterFor remember the page as unsupported.
  return {};
}

// iconv_open reports failure by this value, not by null.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// Descriptors are reused, and an earlier conversion may have stopped in a shifted state or with a
// character pending. This drops both without writing anything.
void ResetIconv(iconv_t Cd) {
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
}

// Writes what the descriptor still holds (a pending character, the return to the initial shift
// state) and resets it.
void FlushIconv(iconv_t Cd, std::string& Out) {
  char buf[64];
  char* o = buf;
  size_t left = sizeof buf;
  iconv(Cd, nullptr, nullptr, &o, &left);
  Out.append(buf, size_t(o - buf));
}

// Converts from In onward, appending to Out, until the input ends (true) or iconv stops at a
// character it cannot convert or an incomplete sequence (false; In points at it).
bool RunIconv(iconv_t Cd, const char*& In, size_t& InLeft, std::string& Out) {
  // The output passes through a small buffer: E2BIG only says that it is full, so its bytes are
  // appended and the conversion goes on where it stopped. Any other error ends the run, with In
  // and InLeft at the sequence that caused it.
  while (true) {
    char buf[1024];
    char* o = buf;
    size_t left = sizeof buf;
    char* in = const_cast<char*>(In);
    size_t r = iconv(Cd, &in, &InLeft, &o, &left);
    // Taken before the append, which may allocate and change errno.
    int err = errno;
    In = in;
    Out.append(buf, size_t(o - buf));
    if (r != size_t(-1)) return true;
    if (err != E2BIG) return false;
  }
}

// One code page's pair of descriptors.
class TCodePageConverter {
public:
  // Takes over both descriptors; the destructor closes them.
  TCodePageConverter(uint32_t CodePage, iconv_t ToUtf8, iconv_t FromUtf8)
      : FCodePage(CodePage), FToUtf8(ToUtf8), FFromUtf8(FromUtf8) {
    if (IsWindowsSingleBytePage(CodePage)) {
      // Each byte is converted alone from a fresh state; one that iconv refuses is marked. A
      // refused 0x81 sets bit 1. The two Raw methods use the marks to carry such bytes through as
      // control characters.
      for (unsigned b = 0x80; b <= 0x9F; ++b) {
        ResetIconv(FToUtf8);
        const char byte = char(b);
        const char* in = &byte;
        size_t left = 1;
        std::string out;
        if (!RunIconv(FToUtf8, in, left, out)) FUndefinedC1 |= 1u << (b - 0x80);
      }
    }
    // The substitute is "?", or in a Unicode page U+FFFD in that page's own bytes, such as FD FF
    // in UTF-16LE. The flush adds the return to the initial shift state, so that the substitute
    // stands complete wherever it is inserted.
    FDefaultChar = "?";
    if (IsUnicodePage(CodePage)) {
      std::string replacement;
      AppendUtf8(replacement, kReplacementChar);
      std::string encoded;
      ResetIconv(FFromUtf8);
      const char* in = replacement.data();
      size_t left = replacement.size();
      if (RunIconv(FFromUtf8, in, left, encoded)) {
        FlushIconv(FFromUtf8, encoded);
        FDefaultChar = encoded;
      }
    }
  }
  ~TCodePageConverter() {
    iconv_close(FToUtf8);
    iconv_close(FFromUtf8);
  }
  TCodePageConverter(const TCodePageConverter&) = delete;
  TCodePageConverter& operator=(const TCodePageConverter&) = delete;

  // Appends to Text and only ever sets Unmapped. Replacing from start on leaves alone what Text
  // held before.
  void ToUtf8(std::string_view Bytes, std::string& Text, bool& Unmapped) {
    const size_t start = Text.size();
    ToUtf8Raw(Bytes, Text, Unmapped);
    if (FCodePage == 1361) ReplaceAll(Text, start, kWonSign, "\\");
  }

  // The text is first converted whole. For AsRead and Unicode pages that result stands; otherwise
  // it stands only if no character was lacking, none is a C1 control and the page reads the bytes
  // back as the same text. If not, the bytes are dropped and each character is tried alone, so
  // only the failing ones become the substitute.
  void FromUtf8(std::string_view Text, std::string& Bytes, bool& UsedDefault, TCodePageBytes Kind) {
    const bool asRead = Kind == TCodePageBytes::AsRead;
    const size_t start = Bytes.size();
    bool lacks = false;
    FromUtf8Page(Text, Bytes, lacks, asRead);
    if (asRead || IsUnicodePage(FCodePage) ||
        (!lacks && !HasC1Control(Text) && ReadsBack(std::string_view(Bytes).substr(start), Text))) {
      UsedDefault |= lacks;
      return;
    }
    // Some character has no bytes of its own here: each alone, so that the others keep theirs.
    Bytes.resize(start);
    for (size_t pos = 0; pos < Text.size();) {
      const size_t from = pos;
      const char32_t c = Utf8Next(Text, pos);
      const std::string_view one = Text.substr(from, pos - from);
      const size_t at = Bytes.size();
      lacks = false;
      FromUtf8Page(one, Bytes, lacks, false);
      const std::string_view got = std::string_view(Bytes).substr(at);
      // A C1 control that comes out as the byte of its own number counts as lacking, although it
      // reads back. In ISO-8859-1, U+0085 gives byte 0x85, which is taken out again and replaced
      // by "?".
      const bool c1Byte = c >= 0x80 && c <= 0x9F && got.size() == 1 && uint8_t(got[0]) == c;
      if (!lacks && !c1Byte && ReadsBack(got, one)) continue;
      Bytes.resize(at);
      Bytes += FDefaultChar;
      UsedDefault = true;
    }
  }

private:
  // The converter of the platform reads byte 0x5C of Johab as the won sign; in the code page it is
  // the backslash (formatting codes of text depend on it).
  static constexpr std::string_view kWonSign = "\xE2\x82\xA9";

  // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; from C2 A0 on come printable characters.
  // Malformed text can answer true as well, which only leads FromUtf8 to its slower path.
  static bool HasC1Control(std::string_view Text) {
    for (size_t pos = Text.find('\xC2'); pos != std::string_view::npos && pos + 1 < Text.size();
         pos = Text.find('\xC2', pos + 1))
      if (uint8_t(Text[pos + 1]) <= 0x9F) return true;
    return false;
  }

  // Whether the page reads the bytes as the text again, with nothing undefined.
  bool ReadsBack(std::string_view Bytes, std::string_view Text) {
    // Goes through ToUtf8, so the backslash rule of Johab is part of the comparison. It uses the
    // other descriptor and leaves the state of FFromUtf8 alone.
    std::string back;
    bool unmapped = false;
    ToUtf8(Bytes, back, unmapped);
    return !unmapped && back == Text;
  }

  void FromUtf8Page(std::string_view Text, std::string& Bytes, bool& UsedDefault, bool AsRead) {
    // The reverse of the swap in ToUtf8: iconv writes byte 0x5C for the won sign, so a backslash
    // is handed to it as one. Text is copied only when it holds a backslash.
    if (FCodePage == 1361 && Text.find('\\') != std::string_view::npos) {
      std::string won(Text);
      ReplaceAll(won, 0, "\\", kWonSign);
      FromUtf8Raw(won, Bytes, UsedDefault, AsRead);
      return;
    }
    FromUtf8Raw(Text, Bytes, UsedDefault, AsRead);
  }

  static void ReplaceAll(std::string& S, size_t From, std::string_view What, std::string_view By) {
    // The search resumes behind the inserted text, so a replacement is not searched again.
    for (size_t pos = S.find(What, From); pos != std::string::npos;
         pos = S.find(What, pos + By.size()))
      S.replace(pos, What.size(), By);
  }

  void ToUtf8Raw(std::string_view Bytes, std::string& Text, bool& Unmapped) {
    ResetIconv(FToUtf8);
    const char* in = Bytes.data();
    size_t left = Bytes.size();
    const bool singleByte = IsWindowsSingleBytePage(FCodePage);
    while (left > 0 && !RunIconv(FToUtf8, in, left, Text)) {
      // Single-byte pages may hold back a base character for a combining mark (1255, 1258):
      // write it before the replacement. Multi-byte pages keep their shift state.
      if (singleByte) FlushIconv(FToUtf8, Text);
      const unsigned char b = static_cast<unsigned char>(*in);
      // A byte marked as undefined becomes the control character of the same number and does not
      // count as unmapped. For other pages the mask is 0 and the bytes end as U+FFFD.
      if (b >= 0x80 && b <= 0x9F && (FUndefinedC1 >> (b - 0x80)) & 1u) {
        AppendUtf8(Text, char32_t(b));
      } else {
        AppendUtf8(Text, kReplacementChar);
        Unmapped = true;
      }
      // One byte is skipped for each stop, so the loop ends on any input and a valid character
      // right behind a bad byte is still read.
      ++in;
      --left;
    }
    // Without this a base character held back at the end of the input would be lost.
    FlushIconv(FToUtf8, Text);
  }

  void FromUtf8Raw(std::string_view Text, std::string& Bytes, bool& UsedDefault, bool AsRead) {
    ResetIconv(FFromUtf8);
    const char* in = Text.data();
    size_t left = Text.size();
    while (left > 0 && !RunIconv(FFromUtf8, in, left, Bytes)) {
      // Back to the initial shift state before writing a byte of our own.
      FlushIconv(FFromUtf8, Bytes);
      // iconv stopped at the start of a character. Utf8Next steps over all its bytes, or over one
      // malformed sequence, so a two-byte character that the page lacks gives one substitute, not
      // two.
      size_t pos = size_t(in - Text.data());
      const char32_t c = Utf8Next(Text, pos);
      // The counterpart of the pass-through in ToUtf8Raw: where byte 0x81 is undefined it was read
      // as U+0081, and here it becomes 0x81 again.
      if (AsRead && c >= 0x80 && c <= 0x9F && (FUndefinedC1 >> (c - 0x80)) & 1u) {
        Bytes += char(c);
      } else {
        Bytes += FDefaultChar;
        UsedDefault = true;
      }
      in = Text.data() + pos;
      left = Text.size() - pos;
    }
    FlushIconv(FFromUtf8, Bytes);
  }

  uint32_t FCodePage;
  iconv_t FToUtf8;
  iconv_t FFromUtf8;
  uint32_t FUndefinedC1 = 0; // bit i: byte 0x80 + i is undefined in the page
  std::string FDefaultChar;
};

// Descriptors are opened on first use and kept per thread, so that no two threads share one;
// they are closed when the thread ends. A code page iconv lacks is remembered as null.
TCodePageConverter* ConverterFor(uint32_t CodePage) {
  thread_local std::unordered_map<uint32_t, std::unique_ptr<TCodePageConverter>> cache;
  CodePage = ResolveCodePage(CodePage);
  // The key is the resolved number, so 0 and the page it stands for share a converter. Entries are
  // not erased, so the pointer holds until the thread ends.
  auto found = cache.find(CodePage);
  if (found != cache.end()) return found->second.get();
  std::unique_ptr<TCodePageConverter> converter;
  const std::string name = IconvName(CodePage);
  if (!name.empty()) {
    iconv_t toUtf8 = iconv_open("UTF-8", name.c_str());
    iconv_t fromUtf8 = iconv_open(name.c_str(), "UTF-8");
    if (toUtf8 != kNoDescriptor && fromUtf8 != kNoDescriptor) {
      converter = std::make_unique<TCodePageConverter>(CodePage, toUtf8, fromUtf8);
    } else {
      // One of the two may have opened even though the other failed.
      if (toUtf8 != kNoDescriptor) iconv_close(toUtf8);
      if (fromUtf8 != kNoDescriptor) iconv_close(fromUtf8);
    }
  }
  return cache.emplace(CodePage, std::move(converter)).first->second.get();
}

} // namespace

// ---- UTF-8
// ----------------------------------------------------------------------------------------

char32_t Utf8Next(std::string_view S, size_t& Pos) {
  // Pos must lie inside S, since the first byte is read unchecked. A malformed sequence ends
  // before the byte that breaks it, which the next call then reads: E2 82 41 gives U+FFFD with Pos
  // at 41, then "A".
  const size_t n = S.size();
  const unsigned char c0 = static_cast<unsigned char>(S[Pos++]);
  if (c0 < 0x80) return c0;
  int count;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
  // C0 and C1 could only start overlong forms and F5 upward would pass U+10FFFF. They fall to the
  // last branch, as do stray continuation bytes.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    count = 1;
    value = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    count = 2;
    value = c0 & 0x0F;
    // The bounds on the second byte shut out overlong forms (after E0 and F0), surrogates (after
    // ED) and values above U+10FFFF (after F4).
    if (c0 == 0xE0) low = 0xA0;
    if (c0 == 0xED) high = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    count = 3;
    value = c0 & 0x07;
    if (c0 == 0xF0) low = 0x90;
    if (c0 == 0xF4) high = 0x8F;
  } else {
    return kReplacementChar;
  }
  for (int i = 0; i < count; ++i) {
    if (Pos >= n) return kReplacementChar;
    const unsigned char c = static_cast<unsigned char>(S[Pos]);
    if (i == 0 ? !IsContinuation(c, low, high) : !IsContinuation(c)) return kReplacementChar;
    // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    value = (value << 6) | (c & 0x3F);
    ++Pos;
  }
  return value;
}

// Surrogates and values above U+10FFFF are replaced first, so what is appended is well-formed
// UTF-8 for any C.
void AppendUtf8(std::string& S, char32_t C) {
  if (IsSurrogate(C) || C > 0x10FFFF) C = kReplacementChar;
  if (C < 0x80) {
    S += char(C);
  } else if (C < 0x800) {
    S += char(0xC0 | (C >> 6));
    S += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    S += char(0xE0 | (C >> 12));
    S += char(0x80 | ((C >> 6) & 0x3F));
    S += char(0x80 | (C & 0x3F));
  } else {
    S += char(0xF0 | (C >> 18));
    S += char(0x80 | ((C >> 12) & 0x3F));
    S += char(0x80 | ((C >> 6) & 0x3F));
    S += char(0x80 | (C & 0x3F));
  }
}

std::string CodePointToUtf8(char32_t C) {
  std::string s;
  AppendUtf8(s, C);
  return s;
}

bool IsValidUtf8(std::string_view S) {
  size_t pos = 0;
  while (pos < S.size()) {
    // Runs of ASCII, which most texts are, eight bytes a step.
    if (pos + 8 <= S.size()) {
      uint64_t Word;
      // Copied because the position need not be aligned. The mask tests the top bit of all eight
      // bytes, so byte order does not matter.
      std::memcpy(&Word, S.data() + pos, 8);
      if (!(Word & 0x8080808080808080ull)) {
        pos += 8;
        continue;
      }
    }
    if (uint8_t(S[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    // U+FFFD is also a character that text may hold, so it means an error only when the bytes read
    // are not its own encoding.
    if (Utf8Next(S, pos) == kReplacementChar && S.compare(start, 3, "\xEF\xBF\xBD") != 0)
      return false;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view S) {
  std::string out;
  // A first estimate only: one bad byte grows into the three bytes of U+FFFD.
  out.reserve(S.size());
  size_t pos = 0;
  while (pos < S.size())
    AppendUtf8(out, Utf8Next(S, pos));
  return out;
}

// Counts code points; a malformed sequence counts as one, as in the functions below, so their
// indexes agree.
size_t Utf8CharCount(std::string_view S) {
  size_t count = 0, pos = 0;
  while (pos < S.size()) {
    Utf8Next(S, pos);
    ++count;
  }
  return count;
}

// CharIndex counts from 0, and one past the end gives S.size(). Each call walks from the start of
// S.
size_t Utf8CharOffset(std::string_view S, size_t CharIndex) {
  size_t pos = 0;
  for (size_t i = 0; i < CharIndex && pos < S.size(); ++i)
    Utf8Next(S, pos);
  return pos;
}

char32_t Utf8CharAt(std::string_view S, size_t CharIndex) {
  size_t pos = Utf8CharOffset(S, CharIndex);
  // Past the end the answer is 0, the same as for a NUL character in the text.
  return pos < S.size() ? Utf8Next(S, pos) : 0;
}

std::string Utf8Copy(std::string_view S, size_t CharIndex, size_t CharCount) {
  const size_t start = Utf8CharOffset(S, CharIndex);
  size_t end = start;
  for (size_t i = 0; i < CharCount && end < S.size(); ++i)
    Utf8Next(S, end);
  return std::string(S.substr(start, end - start));
}

// The end moves only once a whole character fits: "a" and a three-byte character cut to 3 bytes
// leave "a". The result points into S.
std::string_view Utf8TruncateBytes(std::string_view S, size_t MaxBytes) {
  size_t pos = 0, end = 0;
  while (pos < S.size()) {
    Utf8Next(S, pos);
    if (pos > MaxBytes) break;
    end = pos;
  }
  return S.substr(0, end);
}

// ---- UTF-16 and UTF-32
// ----------------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view S) {
  std::u16string out;
  out.reserve(S.size());
  size_t pos = 0;
  while (pos < S.size()) {
    const char32_t c = Utf8Next(S, pos);
    if (c >= 0x10000) {
      // A character above U+FFFF becomes two units of ten bits each: U+1F600 less 0x10000 is
      // 0xF600, which gives D83D and DE00.
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view S) {
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 &&
        S[i + 1] <= 0xDFFF) {
      // Puts the pair together again: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low
      // half is then skipped.
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(S[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c); // a lone surrogate becomes U+FFFD
  }
  return out;
}

std::u32string Utf8ToUtf32(std::string_view S) {
  std::u32string out;
  out.reserve(S.size());
  size_t pos = 0;
  while (pos < S.size())
    out += Utf8Next(S, pos);
  return out;
}

std::string Utf32ToUtf8(std::u32string_view S) {
  std::string out;
  out.reserve(S.size());
  for (char32_t c : S)
    AppendUtf8(out, c);
  return out;
}

// The length Utf8ToUtf16 would give, malformed sequences included, without building the string.
size_t Utf16Length(std::string_view S) {
  size_t count = 0, pos = 0;
  while (pos < S.size())
    count += Utf8Next(S, pos) >= 0x10000 ? 2 : 1;
  return count;
}

// ---- case
// -----------------------------------------------------------------------------------------

std::string Utf8LowerCase(std::string_view S) {
  // Each character maps to exactly one, but its encoded length may change, so byte offsets into S
  // need not fit the result.
  std::string out;
  out.reserve(S.size());
  size_t pos = 0;
  while (pos < S.size())
    AppendUtf8(out, UnicodeToLower(Utf8Next(S, pos)));
  return out;
}

std::string Utf8UpperCase(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  size_t pos = 0;
  while (pos < S.size())
    AppendUtf8(out, UnicodeToUpper(Utf8Next(S, pos)));
  return out;
}

// Orders by folded code point, not by the rules of a language; a text that is the beginning of
// another comes first.
int Utf8CompareText(std::string_view A, std::string_view B) {
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    // ASCII on both sides (names mostly are) folds by itself.
    const uint8_t ca = uint8_t(A[i]), cb = uint8_t(B[j]);
    // True when neither byte has its top bit set. UnicodeFoldCase must fold ASCII letters to lower
    // case too, since a pair with only one ASCII side takes the path below.
    if ((ca | cb) < 0x80) {
      const char32_t a = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
      const char32_t b = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
      if (a != b) return a < b ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const char32_t a = UnicodeFoldCase(Utf8Next(A, i));
    const char32_t b = UnicodeFoldCase(Utf8Next(B, j));
    if (a != b) return a < b ? -1 : 1;
  }
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

// One folded code point per character: for repeated comparisons, without decoding and folding the
// text each time.
std::u32string Utf8FoldKey(std::string_view S) {
  std::u32string K;
  K.reserve(S.size());
  for (size_t I = 0; I < S.size();)
    K.push_back(UnicodeFoldCase(Utf8Next(S, I)));
  return K;
}

bool Utf8SameText(std::string_view A, std::string_view B) {
  return Utf8CompareText(A, B) == 0;
}

// ---- code pages
// -----------------------------------------------------------------------------------

uint32_t GetACP() {
  return GSystemAnsiCodePage;
}

void SetACP(uint32_t CodePage) {
  // 0 and 3 stand for this very setting, so storing them would make it refer to itself; they are
  // ignored.
  if (CodePage != 0 && CodePage != 3) GSystemAnsiCodePage = CodePage;
}

bool IsCodePageSupported(uint32_t CodePage) {
  // Opens and keeps the converter, so a later conversion on this thread finds it ready.
  return ConverterFor(CodePage) != nullptr;
}

bool IsAsciiTransparent(uint32_t CodePage) {
  // UTF-16 and UTF-32 spend several bytes on an ASCII character, and the seven-bit encodings write
  // other characters with ASCII bytes. A number without a converter answers true. So do the
  // double-byte pages, although a trail byte there may lie in the ASCII range, such as 0x5C in
  // 932.
  switch (ResolveCodePage(CodePage)) {
  case 1200:
  case 1201:
  case 12000:
  case 12001:
  case 50220:
  case 50221:
  case 50222:
  case 50225:
  case 52936:
  case 65000:
    return false;
  default:
    return true;
  }
}

bool IsDBCSLeadByte(uint32_t CodePage, uint8_t Byte) {
  switch (ResolveCodePage(CodePage)) {
  case 932:
    // The gap from 0xA0 to 0xDF holds the single-byte katakana. Trail bytes can have lead values
    // too, so the answer counts only for a byte where a character starts.
    return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
  case 936:
  case 949:
  case 950:
    return Byte >= 0x81 && Byte <= 0xFE;
  case 1361:
    return (Byte >= 0x84 && Byte <= 0xD3) || (Byte >= 0xD8 && Byte <= 0xDE) ||
           (Byte >= 0xE0 && Byte <= 0xF9);
  default:
    return false;
  }
}

bool CodePageToUtf8(std::string_view Bytes, uint32_t CodePage, std::string& Text,
                    bool* HadUnmapped) {
  // Cleared before Bytes is read, so Bytes must not point into Text. A page without a converter
  // leaves Text empty and answers false.
  Text.clear();
  bool unmapped = false;
  TCodePageConverter* converter = ConverterFor(CodePage);
  if (converter) converter->ToUtf8(Bytes, Text, unmapped);
  if (HadUnmapped) *HadUnmapped = unmapped;
  return converter != nullptr;
}

bool Utf8ToCodePage(std::string_view Text, uint32_t CodePage, std::string& Bytes,
                    bool* UsedDefaultChar, TCodePageBytes Kind) {
  // Text must not point into Bytes, which is emptied first and stays empty when the page has no
  // converter.
  Bytes.clear();
  bool usedDefault = false;
  TCodePageConverter* converter = ConverterFor(CodePage);
  if (converter) converter->FromUtf8(Text, Bytes, usedDefault, Kind);
  if (UsedDefaultChar) *UsedDefaultChar = usedDefault;
  return converter != nullptr;
}

// An unsupported page gives an empty string, just as empty input does; the overload above tells
// the two apart.
std::string CodePageToUtf8(std::string_view Bytes, uint32_t CodePage) {
  std::string text;
  CodePageToUtf8(Bytes, CodePage, text);
  return text;
}

std::string Utf8ToCodePage(std::string_view Text, uint32_t CodePage, TCodePageBytes Kind) {
  std::string bytes;
  Utf8ToCodePage(Text, CodePage, bytes, nullptr, Kind);
  return bytes;
}

std::string_view TrimView(std::string_view S) {
  // Trims control characters as well as spaces. The cast keeps the bytes of non-ASCII characters
  // above the space where char is signed. The result points into S.
  while (!S.empty() && uint8_t(S.front()) <= ' ')
    S.remove_prefix(1);
  while (!S.empty() && uint8_t(S.back()) <= ' ')
    S.remove_suffix(1);
  return S;
}

std::string AsciiLowerCase(std::string_view S) {
  std::string R(S);
  // Bytes from 0x80 on stay as they are, so UTF-8 sequences remain whole and no locale matters.
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return R;
}
