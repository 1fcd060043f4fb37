/*
 * Turns escape sequences in UTF-8 text into characters and writes characters that a code page
 * lacks as escapes. Decoding runs through ReplaceLoop, which finds each prefix, cuts out the code
 * after it and hands it to the decoder chosen for that kind of escape; the callers differ only in
 * the kinds they pass. Encoding works character by character and uses the same surrogate-pair form
 * that decoding joins again. The functions share no changing state.
 */
#include "foundation/kvEscapes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/Text.h"

namespace {

// Both ends are included. The table must stay sorted and free of overlaps, because IsDigitChar
// searches it by halves.
struct TDigitRun {
  char32_t First, Last;
};

// Decimal digits above code 255.
constexpr TDigitRun DigitRuns[] = {
    {0x00660, 0x00669}, {0x006F0, 0x006F9}, {0x007C0, 0x007C9}, {0x00966, 0x0096F},
    {0x009E6, 0x009EF}, {0x00A66, 0x00A6F}, {0x00AE6, 0x00AEF}, {0x00B66, 0x00B6F},
    {0x00BE6, 0x00BEF}, {0x00C66, 0x00C6F}, {0x00CE6, 0x00CEF}, {0x00D66, 0x00D6F},
    {0x00DE6, 0x00DEF}, {0x00E50, 0x00E59}, {0x00ED0, 0x00ED9}, {0x00F20, 0x00F29},
    {0x01040, 0x01049}, {0x01090, 0x01099}, {0x017E0, 0x017E9}, {0x01810, 0x01819},
    {0x01946, 0x0194F}, {0x019D0, 0x019D9}, {0x01A80, 0x01A89}, {0x01A90, 0x01A99},
    {0x01B50, 0x01B59}, {0x01BB0, 0x01BB9}, {0x01C40, 0x01C49}, {0x01C50, 0x01C59},
    {0x0A620, 0x0A629}, {0x0A8D0, 0x0A8D9}, {0x0A900, 0x0A909}, {0x0A9D0, 0x0A9D9},
    {0x0A9F0, 0x0A9F9}, {0x0AA50, 0x0AA59}, {0x0ABF0, 0x0ABF9}, {0x0FF10, 0x0FF19},
    {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F}, {0x110F0, 0x110F9},
    {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9}, {0x11450, 0x11459},
    {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9}, {0x11730, 0x11739},
    {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59}, {0x11D50, 0x11D59},
    {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9}, {0x16B50, 0x16B59},
    {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9}, {0x1E950, 0x1E959},
    {0x1FBF0, 0x1FBF9},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two hexadecimal digits, 0 when either is not one.
uint8_t HexPair(std::string_view S) {
  // S must hold at least two characters, so the callers pad their codes first.
  int h = HexDigit(S[0]), l = HexDigit(S[1]);
  return h < 0 || l < 0 ? 0 : uint8_t(h * 16 + l);
}

// The code of the first n characters of S (a non-hexadecimal character contributes a byte that
// is not a digit, so its pair counts as 0).
std::string FirstChars(std::string_view S, size_t n, size_t& Bytes) {
  // Counts characters, not bytes, so a multi-byte character is never split; a shorter S gives what
  // there is.
  size_t p = 0;
  for (size_t k = 0; k < n && p < S.size(); ++k)
    Utf8Next(S, p);
  Bytes = p;
  return std::string(S.substr(0, p));
}

// The code as one 8-bit character per character, so that pairs line up with characters.
std::string CodeUnits(std::string_view Code) {
  std::string r;
  for (size_t p = 0; p < Code.size();) {
    char32_t c = Utf8Next(Code, p);
    r += c < 128 ? char(c) : '?';
  }
  return r;
}

// A short code is padded with "?", whose pair then counts as 0; characters after the fourth are
// ignored. "00E9" gives 0xE9.
uint16_t UCode(std::string_view Code) {
  std::string u = CodeUnits(Code);
  u.resize(4, '?');
  return uint16_t(HexPair(u) << 8 | HexPair(std::string_view(u).substr(2)));
}

bool IsHighSurrogate(uint32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// One kind of escape for ReplaceLoop. A CodeLength below 1 means that the code is the whole run of
// digits after the prefix; an empty Prefix switches the kind off.
struct TEscapeKind {
  std::string_view Prefix;
  int32_t CodeLength;
  // Decodes Code into R; may also take what follows the code in S at At (a surrogate's partner).
  void (*Decode)(const std::string& Code, std::string& S, size_t At, std::string& R,
                 TkvDecodeEscapeProc User);
  TkvDecodeEscapeProc User;
};

// One left-to-right pass over every kind of escape: each escape is replaced where it stands and
// the search resumes after the inserted text, so decoded text is never read as an escape again.
bool ReplaceLoop(std::string_view Text, const TEscapeKind* Kinds, size_t KindCount,
                 std::string& S) {
  S = Text;
  bool result = false;
  size_t from = 0;
  for (;;) {
    size_t p = std::string::npos;
    const TEscapeKind* kind = nullptr;
    for (size_t k = 0; k < KindCount; ++k) {
      if (Kinds[k].Prefix.empty()) continue;
      size_t q = S.find(Kinds[k].Prefix, from);
      // The earliest prefix wins, whatever its kind; at the same position the kind listed first is
      // kept.
      if (q < p) {
        p = q;
        kind = &Kinds[k];
      }
    }
    if (!kind) return result;
    // The prefix goes even when no code follows it; such a removal alone does not make the result
    // true.
    S.erase(p, kind->Prefix.size());
    size_t codeBytes = 0;
    // This view points into S and is valid only until the next change of S, so the code's length
    // is measured before anything more is erased.
    std::string_view rest = std::string_view(S).substr(p);
    if (kind->CodeLength >= 1) {
      FirstChars(rest, size_t(kind->CodeLength), codeBytes);
    } else {
      size_t q = 0;
      while (q < rest.size()) {
        size_t next = q;
        if (!IsDigitChar(Utf8Next(rest, next))) break;
        q = next;
      }
      codeBytes = q;
    }
    size_t inserted = 0;
    if (codeBytes > 0) {
      // The code is copied and removed before decoding, so the decoder sees at position p the text
      // that followed the escape and may take part of it.
      std::string code = S.substr(p, codeBytes);
      S.erase(p, codeBytes);
      std::string r;
      kind->Decode(code, S, p, r, kind->User);
      S.insert(p, r);
      inserted = r.size();
      result = true;
    }
    // Continues after the inserted text, or at the same place when nothing was inserted.
    from = p + inserted;
  }
}

void DecodeWithUser(const std::string& Code, std::string&, size_t, std::string& R,
                    TkvDecodeEscapeProc User) {
  // Without a user procedure R stays empty, so the escape is simply removed.
  if (User) User(Code, R);
}

// UCode reads a bad pair as 0, so "DCZZ" would pass as the low surrogate 0xDC00; this strict test
// prevents that.
bool IsHexCode(std::string_view S) {
  return S.size() == 4 && std::all_of(S.begin(), S.end(), [](char c) { return HexDigit(c) >= 0; });
}

constexpr std::string_view UPrefix = "\\U+";

// Joins two escapes into one character where they form a surrogate pair: \U+D83D\U+DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes the
// replacement character, and a code of fewer than four characters gives nothing.
void DecodeUWithPairs(const std::string& Code, std::string& S, size_t At, std::string& R,
                      TkvDecodeEscapeProc) {
  R.clear();
  if (Utf8CharCount(Code) < 4) return;
  uint16_t c = UCode(Code);
  if (IsHighSurrogate(c)) {
    // Its partner must follow at once as a complete escape.
    std::string_view next = std::string_view(S).substr(At);
    if (next.size() >= UPrefix.size() + 4 && next.starts_with(UPrefix) &&
        IsHexCode(next.substr(UPrefix.size(), 4))) {
      uint16_t low = UCode(next.substr(UPrefix.size(), 4));
      if (IsLowSurrogate(low)) {
        // The partner is taken out of S here; left in place, the main loop would decode it again
        // as a lone surrogate.
        S.erase(At, UPrefix.size() + 4);
        AppendUtf8(R, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00));
        return;
      }
    }
  }
  AppendUtf8(R, IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacementChar : char32_t(c));
}

void DecodeM(const std::string& Code, std::string&, size_t, std::string& R, TkvDecodeEscapeProc) {
  DecodeMEscapeProc(Code, R);
}

} // namespace

// Below 256 only 0 to 9 count, so a superscript two is not a digit. Above, the search finds the
// first run starting after Ch, and the run before it is the only one that can hold Ch: for 0x0665
// that is 0x0660 to 0x0669.
bool IsDigitChar(char32_t Ch) {
  if (Ch < 256) return Ch >= '0' && Ch <= '9';
  auto it = std::upper_bound(std::begin(DigitRuns), std::end(DigitRuns), Ch,
                             [](char32_t c, const TDigitRun& r) { return c < r.First; });
  return it != std::begin(DigitRuns) && Ch <= std::prev(it)->Last;
}

// Sees a single code without the text after it, so it cannot join pairs and replaces either half
// of one.
void DecodeUEscapeProc(std::string_view Code, std::string& S) {
  S.clear();
  if (Utf8CharCount(Code) < 4) return;
  uint16_t c = UCode(Code);
  AppendUtf8(S, IsHighSurrogate(c) || IsLowSurrogate(c) ? kReplacementChar : char32_t(c));
}

// The digit selects Japanese (932), traditional Chinese (950), Korean (949) or simplified Chinese
// (936); other values use the system's ANSI page.
uint32_t DBCSCodePageOfDigit(int32_t N) {
  switch (N) {
  case 1:
    return 932;
  case 2:
    return 950;
  case 3:
    return 949;
  case 5:
    return 936;
  default:
    return GetACP();
  }
}

// Returns 0 when the bytes do not convert to exactly one character. A Lead of 0 means a
// single-byte character made of Trail alone.
char32_t DBCSCharToWideChar(uint8_t Lead, uint8_t Trail, int32_t N) {
  std::string bytes;
  if (Lead) bytes += char(Lead);
  bytes += char(Trail);
  std::string text;
  bool unmapped = false;
  if (!CodePageToUtf8(bytes, DBCSCodePageOfDigit(N), text, &unmapped) || unmapped || text.empty())
    return 0;
  size_t p = 0;
  char32_t c = Utf8Next(text, p);
  // Two bytes that are two characters of the page are not one double-byte character.
  return p == text.size() ? c : 0;
}

// The code is one page digit followed by two byte pairs: "182A0" selects page 932 and the bytes
// 0x82 0xA0, which are U+3042. A first character that is not hexadecimal selects the system page.
void DecodeMEscapeProc(std::string_view Code, std::string& S) {
  S.clear();
  if (Utf8CharCount(Code) < 5) return;
  std::string u = CodeUnits(Code);
  u.resize(5, '?');
  int n = HexDigit(u[0]);
  char32_t c = DBCSCharToWideChar(HexPair(std::string_view(u).substr(1)),
                                  HexPair(std::string_view(u).substr(3)), n < 0 ? 0 : n);
  // A pair the page does not hold is shown as lost rather than dropped silently.
  AppendUtf8(S, c ? c : kReplacementChar);
}

bool ReplaceEscapes(std::string_view Text, std::string_view Prefix, std::string& S,
                    int32_t CodeLength, TkvDecodeEscapeProc Decode) {
  const TEscapeKind kind{Prefix, CodeLength, DecodeWithUser, Decode};
  return ReplaceLoop(Text, &kind, 1, S);
}

// Bit 1 of Flags enables \U+ and bit 2 enables \M+. Both kinds go through one pass, because with
// two passes text produced by the first could be read as an escape by the second.
void DecodeUnicodeEscapes(std::string_view Text, uint32_t Flags, std::string& S) {
  const TEscapeKind kinds[2] = {
      {Flags & 1 ? UPrefix : std::string_view(), 4, DecodeUWithPairs, nullptr},
      {Flags & 2 ? std::string_view("\\M+") : std::string_view(), 5, DecodeM, nullptr}};
  ReplaceLoop(Text, kinds, 2, S);
}

void EncodeUnicodeEscapes(std::string_view W, uint32_t CodePage, std::string& A) {
  A.clear();
  for (size_t p = 0; p < W.size();) {
    size_t start = p;
    char32_t c = Utf8Next(W, p);
    if (c < 128) {
      A += char(c);
      continue;
    }
    std::string bytes;
    bool usedDefault = false;
    // A replacement character not spelled out in the input as these three bytes skips the code
    // page; bytes stays empty and the character is written as an escape.
    if (c != kReplacementChar || W.substr(start, p - start) == "\xEF\xBF\xBD")
      Utf8ToCodePage(W.substr(start, p - start), CodePage, bytes, &usedDefault);
    // A character the page can only replace with its default is not accepted and is escaped
    // instead.
    if (!bytes.empty() && !usedDefault) {
      A += bytes;
      continue;
    }
    auto escape = [&A](uint32_t unit) {
      char buf[16]; // a backslash, "U+" and up to eight digits
      std::snprintf(buf, sizeof buf, "\\U+%04X", unsigned(unit));
      A += buf;
    };
    // An escape carries four digits, so a character above 0xFFFF is written as two surrogates:
    // 0x1F600 gives \U+D83D\U+DE00, which DecodeUWithPairs joins again.
    if (c >= 0x10000) {
      escape(0xD800 + ((c - 0x10000) >> 10));
      escape(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      escape(c);
    }
  }
}

void WideStringToCodePage(std::string_view W, uint32_t CodePage, std::string& A,
                          TCodePageBytes Kind) {
  // On failure the result is emptied, so no partly converted text reaches the caller.
  if (!Utf8ToCodePage(W, CodePage, A, nullptr, Kind)) A.clear();
}

void CodePageToWideString(std::string_view A, uint32_t CodePage, std::string& W) {
  if (!CodePageToUtf8(A, CodePage, W)) W.clear();
}
