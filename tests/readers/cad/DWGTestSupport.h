#pragma once
// Helpers of the DWG reader tests: corpus files as bytes, loads through the picture that keep the
// error, and small R2000 files built from their sections.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Streams.h"
#include "readers/cad/dwg/DWGImage.h"
#include "readers/cad/dwg/DWGReader.h"

namespace kvtest {

// The corpus file dwg/AName as bytes (empty, with a failure recorded, when it is missing).
inline std::vector<uint8_t> DWGCorpusBytes(const std::string& AName) {
  const auto P = CorpusFile("dwg/" + AName);
  return P.empty() ? std::vector<uint8_t>() : ReadFileBytes(P);
}

// Loads the bytes into a new picture of class T; the error's message goes to AError (empty when
// the load succeeds).
template <class T = TkvDWGImage>
std::unique_ptr<T> LoadDWG(const std::vector<uint8_t>& ABytes, std::string* AError = nullptr) {
  auto P = NewCADImage<T>();
  TMemoryStream S(ABytes);
  if (AError) AError->clear();
  try {
    P->LoadFromStream(S);
  } catch (const std::exception& E) {
    if (AError)
      *AError = E.what();
    else
      ADD_FAILURE() << "load failed: " << E.what();
  }
  return P;
}

// The object pass of the driver, the failure it keeps raised as the load would: its message, or
// "" when none.
inline std::string ReadObjectsError(TdwgReader& AReader) {
  AReader.ReadObjects();
  try {
    AReader.RaiseObjectError();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "";
}

inline void PutLE(std::vector<uint8_t>& A, size_t AOffset, uint64_t AValue, int ABytes) {
  for (int I = 0; I < ABytes; ++I)
    A[AOffset + size_t(I)] = uint8_t(AValue >> (8 * I));
}

inline uint32_t GetLE32(const std::vector<uint8_t>& A, size_t AOffset) {
  return uint32_t(A[AOffset]) | uint32_t(A[AOffset + 1]) << 8 | uint32_t(A[AOffset + 2]) << 16 |
         uint32_t(A[AOffset + 3]) << 24;
}

// An R13 to R2000 file (AVersion "AC1015" ...) holding the sections by number, in that order,
// without preview.
inline std::vector<uint8_t> BuildDWGFile(const std::map<uint8_t, std::vector<uint8_t>>& ASections,
                                         const char* AVersion = "AC1015") {
  std::vector<uint8_t> F(25 + 9 * ASections.size(), 0);
  std::memcpy(F.data(), AVersion, 6);
  PutLE(F, 0x13, 30, 2); // ANSI_1252
  PutLE(F, 0x15, ASections.size(), 4);
  size_t L = 25;
  for (const auto& [Number, Bytes] : ASections) {
    F[L] = Number;
    PutLE(F, L + 1, F.size(), 4);
    PutLE(F, L + 5, Bytes.size(), 4);
    F.insert(F.end(), Bytes.begin(), Bytes.end());
    L += 9;
  }
  return F;
}

// An object map section: each block a list of (handle delta, location delta) pairs as MC values.
inline std::vector<uint8_t>
BuildObjectMap(const std::vector<std::vector<std::pair<uint64_t, int64_t>>>& ABlocks) {
  std::vector<uint8_t> M;
  for (const auto& Block : ABlocks) {
    std::vector<uint8_t> B;
    for (const auto& [Handle, Location] : Block) {
      uint64_t H = Handle;
      do {
        B.push_back(uint8_t((H & 0x7F) | (H > 0x7F ? 0x80 : 0)));
        H >>= 7;
      } while (H != 0);
      const bool Negative = Location < 0;
      uint64_t V = uint64_t(Negative ? -Location : Location);
      while (V > 0x3F) {
        B.push_back(uint8_t(0x80 | (V & 0x7F)));
        V >>= 7;
      }
      B.push_back(uint8_t(V | (Negative ? 0x40 : 0)));
    }
    const size_t Size = B.size() + 2;
    M.push_back(uint8_t(Size >> 8));
    M.push_back(uint8_t(Size));
    M.insert(M.end(), B.begin(), B.end());
    M.push_back(0); // CRC, not checked
    M.push_back(0);
  }
  M.push_back(0); // the closing block of size 2
  M.push_back(2);
  M.push_back(0);
  M.push_back(0);
  return M;
}

} // namespace kvtest
