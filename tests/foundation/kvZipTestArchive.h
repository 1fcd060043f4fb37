/*
 * BuildTestZip goes over the entries once and grows two strings side by side: local headers with
 * their data, and central records that point back to them by offset. The central records and an
 * end record are then appended. Sizes and CRC are computed from the real data unless an entry
 * overrides them, and an override goes into both headers alike; only the extra fields can differ
 * between the two.
 */
#pragma once
// Builds small zip archives byte by byte, so that tests can bend single fields.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Deflate.h"

// Tests fill this with designated initializers, which must follow the order of declaration, so
// moving a field breaks them.
struct TTestZipEntry {
  std::string Name{};
  std::string Data{};
  uint16_t Method = 8; // the deflated bytes are written for every method except 0
  uint16_t Flags = 0;
  uint32_t Attr = 0;
  std::string LocalExtra{};
  std::string CentralExtra{};
  uint32_t CrcXor = 0;       // spoils the stored CRC
  int64_t DeclaredSize = -1; // the stored uncompressed size, when not the real one
  // Like DeclaredSize, this changes only the header fields; the data written stays whole.
  int64_t DeclaredComprSize = -1;
};

// A view, not a copy: the string must outlive the span.
inline std::span<const uint8_t> TestBytes(const std::string& S) {
  return {reinterpret_cast<const uint8_t*>(S.data()), S.size()};
}

inline std::string TestRawDeflate(const std::string& In) {
  const std::vector<uint8_t> Out = DeflateRaw(TestBytes(In));
  return std::string(Out.begin(), Out.end());
}

// Writes the low byte first and drops what does not fit: 0x1234 in two bytes gives 34 12, and
// 70000 in two bytes is stored as 4464.
inline void PutLE(std::string& S, uint64_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i)
    S.push_back(char((V >> (8 * i)) & 0xFF));
}

inline std::string BuildTestZip(const std::vector<TTestZipEntry>& Entries,
                                const std::string& Comment = {}) {
  std::string zip, central;
  for (const TTestZipEntry& e : Entries) {
    const std::string data = e.Method == 0 ? e.Data : TestRawDeflate(e.Data);
    const uint32_t crc = Crc32(TestBytes(e.Data)) ^ e.CrcXor;
    const uint64_t size = e.DeclaredSize >= 0 ? uint64_t(e.DeclaredSize) : e.Data.size();
    const uint64_t csize = e.DeclaredComprSize >= 0 ? uint64_t(e.DeclaredComprSize) : data.size();
    // Must be taken before the header is written, as the central record stores it as the header's
    // offset.
    const uint64_t local = zip.size();
    PutLE(zip, 0x04034B50, 4);
    PutLE(zip, 20, 2);
    PutLE(zip, e.Flags, 2);
    PutLE(zip, e.Method, 2);
    PutLE(zip, 0, 4);
    PutLE(zip, crc, 4);
    PutLE(zip, csize, 4);
    PutLE(zip, size, 4);
    PutLE(zip, e.Name.size(), 2);
    PutLE(zip, e.LocalExtra.size(), 2);
    zip += e.Name + e.LocalExtra + data;

    PutLE(central, 0x02014B50, 4);
    PutLE(central, 20, 2);
    PutLE(central, 20, 2);
    PutLE(central, e.Flags, 2);
    PutLE(central, e.Method, 2);
    PutLE(central, 0, 4);
    PutLE(central, crc, 4);
    PutLE(central, csize, 4);
    PutLE(central, size, 4);
    PutLE(central, e.Name.size(), 2);
    PutLE(central, e.CentralExtra.size(), 2);
    PutLE(central, 0, 2); // comment
    PutLE(central, 0, 2); // disk
    PutLE(central, 0, 2); // internal attributes
    PutLE(central, e.Attr, 4);
    PutLE(central, local, 4);
    central += e.Name + e.CentralExtra;
  }
  // For one stored entry "a" holding one byte, the directory starts at 30 + 1 + 1 = 32 and takes
  // 46 + 1 = 47 bytes; with the 22-byte end record the archive has 101.
  const uint64_t dirStart = zip.size();
  zip += central;
  PutLE(zip, 0x06054B50, 4);
  PutLE(zip, 0, 4);
  PutLE(zip, Entries.size(), 2);
  PutLE(zip, Entries.size(), 2);
  PutLE(zip, central.size(), 4);
  PutLE(zip, dirStart, 4);
  PutLE(zip, Comment.size(), 2);
  zip += Comment;
  return zip;
}
