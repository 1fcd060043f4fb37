#include "foundation/kvStringListsCollate.h"

#include <algorithm>
#include <cstring>

#include "platform/Text.h"

namespace {

// A malformed byte: past every code point, so it equals nothing but the same byte.
constexpr char32_t MalformedBase = 0x110000;

// Decodes one code point at P and advances P; never reads at or past End.
char32_t NextCodePoint(const unsigned char*& P, const unsigned char* End) {
  unsigned char b = *P++;
  if (b < 0x80) return b;
  int n = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
  if (n == 0 || End - P < n) return MalformedBase + b;
  char32_t c = b & (0x3F >> n);
  for (int i = 0; i < n; ++i) {
    if ((P[i] & 0xC0) != 0x80) return MalformedBase + b;
    c = (c << 6) | (P[i] & 0x3F);
  }
  P += n;
  return c;
}

} // namespace

int kvCollate(std::string_view A, std::string_view B, bool ACaseSensitive) {
  if (ACaseSensitive) {
    // UTF-8 byte order is code-point order.
    size_t n = std::min(A.size(), B.size());
    int c = n ? std::memcmp(A.data(), B.data(), n) : 0;
    if (c != 0) return c;
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
  }
  auto pa = reinterpret_cast<const unsigned char*>(A.data()), ea = pa + A.size();
  auto pb = reinterpret_cast<const unsigned char*>(B.data()), eb = pb + B.size();
  while (pa < ea && pb < eb) {
    char32_t ca = NextCodePoint(pa, ea), cb = NextCodePoint(pb, eb);
    if (ca < MalformedBase) ca = UnicodeFoldCase(ca);
    if (cb < MalformedBase) cb = UnicodeFoldCase(cb);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return pa < ea ? 1 : pb < eb ? -1 : 0;
}
