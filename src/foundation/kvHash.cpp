/*
 * Computes 32-bit hashes of byte blocks and of texts. HashString converts its text to UTF-16 bytes
 * and passes them to HashLittle, which stirs full blocks with Mix and closes with Final; changing
 * the order of these steps changes the hash values.
 */
#include "foundation/kvHash.h"

#include "platform/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// Assembled byte by byte, so the value does not depend on the machine's byte order or on the
// alignment of P.
uint32_t ReadLE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

// clang-format off
void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c; a ^= std::rotl(c, 4);  c += b;
  b -= a; b ^= std::rotl(a, 6);  a += c;
  c -= b; c ^= std::rotl(b, 8);  b += a;
  a -= c; a ^= std::rotl(c, 16); c += b;
  b -= a; b ^= std::rotl(a, 19); a += c;
  c -= b; c ^= std::rotl(b, 4);  b += a;
}

void Final(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b; c -= std::rotl(b, 14);
  a ^= c; a -= std::rotl(c, 11);
  b ^= a; b -= std::rotl(a, 25);
  c ^= b; c -= std::rotl(b, 16);
  a ^= c; a -= std::rotl(c, 4);
  b ^= a; b -= std::rotl(a, 14);
  c ^= b; c -= std::rotl(b, 24);
}

// clang-format on

} // namespace

uint32_t HashLittle(const void* Data, int32_t ALength, uint32_t ASeed) {
  size_t length = ALength > 0 ? size_t(ALength) : 0;
  uint32_t a, b, c;
  a = b = c = 0xDEADBEEFu + 4u * uint32_t(length) + ASeed;
  if (length == 0) return c;
  const auto* k = static_cast<const uint8_t*>(Data);
  // Strictly greater, so that a last full block is left for Final: 24 bytes take one Mix and a
  // tail of 12.
  while (length > 12) {
    a += ReadLE32(k);
    b += ReadLE32(k + 4);
    c += ReadLE32(k + 8);
    Mix(a, b, c);
    length -= 12;
    k += 12;
  }
  // The last 1..12 bytes, zero-padded, go into a, b and c little-endian.
  uint8_t tail[12] = {};
  std::memcpy(tail, k, length);
  a += ReadLE32(tail);
  b += ReadLE32(tail + 4);
  c += ReadLE32(tail + 8);
  Final(a, b, c);
  return c;
}

int32_t HashString(const std::string& S) {
  if (S.empty()) return 0;
  const std::u16string units = Utf8ToUtf16(S);
  std::vector<uint8_t> bytes(units.size() * 2);
  // The low byte goes first on every machine: "A" becomes 41 00 in hexadecimal.
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = uint8_t(units[i] & 0xFF);
    bytes[2 * i + 1] = uint8_t(units[i] >> 8);
  }
  return int32_t(HashLittle(bytes.data(), int32_t(std::min<size_t>(bytes.size(), INT32_MAX)), 0));
}
