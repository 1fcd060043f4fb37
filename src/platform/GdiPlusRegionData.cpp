// Regions of the vector graphics stand-in as bytes and back: the steps of a region with their
// figures, little-endian, behind a signature. Reading checks every count against the bytes left.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
constexpr uint8_t Signature[4] = {'K', 'V', 'R', 'G'};
constexpr uint32_t Version = 1;
constexpr int MaxDepth = 64;

class TWriter {
public:
  explicit TWriter(std::vector<uint8_t>& Out) : FOut(Out) {}
  void U8(uint8_t V) { FOut.push_back(V); }
  void U32(uint32_t V) {
    for (int i = 0; i < 4; ++i)
      FOut.push_back(uint8_t(V >> (8 * i)));
  }
  void F32(float V) {
    uint32_t U;
    std::memcpy(&U, &V, 4);
    U32(U);
  }
  void Region(const TNativeRegion& R) {
    U32(uint32_t(R.Steps.size()));
    for (const auto& S : R.Steps) {
      U8(uint8_t(S.Mode));
      U8(uint8_t(S.Kind));
      if (S.Kind == TNativeRegion::rkPath) {
        U8(uint8_t(S.Path.Mode));
        U32(uint32_t(S.Path.Points.size()));
        for (size_t i = 0; i < S.Path.Points.size(); ++i) {
          F32(S.Path.Points[i].X);
          F32(S.Path.Points[i].Y);
          U8(S.Path.Types[i]);
        }
      } else if (S.Kind == TNativeRegion::rkRegion) {
        Region(S.Sub ? *S.Sub : TNativeRegion{});
      }
    }
  }

private:
  std::vector<uint8_t>& FOut;
};

class TReader {
public:
  TReader(const uint8_t* Data, size_t Size) : FData(Data), FLeft(Size) {}
  bool U8(uint8_t& V) {
    if (FLeft < 1) return false;
    V = *FData++;
    --FLeft;
    return true;
  }
  bool U32(uint32_t& V) {
    if (FLeft < 4) return false;
    V = uint32_t(FData[0]) | uint32_t(FData[1]) << 8 | uint32_t(FData[2]) << 16 |
        uint32_t(FData[3]) << 24;
    FData += 4;
    FLeft -= 4;
    return true;
  }
  bool F32(float& V) {
    uint32_t U;
    if (!U32(U)) return false;
    std::memcpy(&V, &U, 4);
    return true;
  }
  bool Region(TNativeRegion& R, int Depth) {
    uint32_t N;
    // Every step takes at least two bytes.
    if (Depth > MaxDepth || !U32(N) || N < 1 || N > FLeft / 2) return false;
    R.Steps.clear();
    R.Steps.reserve(N);
    for (uint32_t k = 0; k < N; ++k) {
      TNativeRegion::TStep S;
      uint8_t Mode, Kind;
      if (!U8(Mode) || !U8(Kind) || Mode > CombineModeComplement || Kind > TNativeRegion::rkRegion)
        return false;
      S.Mode = CombineMode(Mode);
      S.Kind = TNativeRegion::TKind(Kind);
      if (S.Kind == TNativeRegion::rkPath) {
        uint8_t Fill;
        uint32_t Count;
        if (!U8(Fill) || Fill > FillModeWinding || !U32(Count) || Count > FLeft / 9) return false;
        S.Path.Mode = FillMode(Fill);
        S.Path.Points.resize(Count);
        S.Path.Types.resize(Count);
        for (uint32_t i = 0; i < Count; ++i)
          if (!F32(S.Path.Points[i].X) || !F32(S.Path.Points[i].Y) || !U8(S.Path.Types[i]) ||
              !std::isfinite(S.Path.Points[i].X) || !std::isfinite(S.Path.Points[i].Y))
            return false;
      } else if (S.Kind == TNativeRegion::rkRegion) {
        auto Sub = std::make_shared<TNativeRegion>();
        if (!Region(*Sub, Depth + 1)) return false;
        S.Sub = std::move(Sub);
      }
      R.Steps.push_back(std::move(S));
    }
    return true;
  }
  size_t Left() const { return FLeft; }

private:
  const uint8_t* FData;
  size_t FLeft;
};

std::vector<uint8_t> Encode(const TNativeRegion& R) {
  std::vector<uint8_t> Out(Signature, Signature + 4);
  TWriter W(Out);
  W.U32(Version);
  W.Region(R);
  return Out;
}
} // namespace

Status GdipGetRegionDataSize(TNativeRegion* Rgn, uint32_t* Size) {
  if (!Rgn || !Size) return InvalidParameter;
  try {
    *Size = uint32_t(Encode(*Rgn).size());
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

Status GdipGetRegionData(TNativeRegion* Rgn, uint8_t* Buffer, uint32_t Size, uint32_t* Filled) {
  if (!Rgn || !Buffer) return InvalidParameter;
  try {
    std::vector<uint8_t> Data = Encode(*Rgn);
    if (Data.size() > Size) return InsufficientBuffer;
    std::memcpy(Buffer, Data.data(), Data.size());
    if (Filled) *Filled = uint32_t(Data.size());
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

Status GdipCreateRegionRgnData(const uint8_t* Data, int32_t Size, TNativeRegion** Rgn) {
  if (!Data || Size < 8 || !Rgn) return InvalidParameter;
  if (std::memcmp(Data, Signature, 4) != 0) return InvalidParameter;
  TReader R(Data + 4, size_t(Size) - 4);
  uint32_t V;
  if (!R.U32(V) || V != Version) return InvalidParameter;
  try {
    TNativeRegion Out;
    if (!R.Region(Out, 0) || R.Left() != 0) return InvalidParameter;
    *Rgn = new (std::nothrow) TNativeRegion(std::move(Out));
    return *Rgn ? Ok : OutOfMemory;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}
