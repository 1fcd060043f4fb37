// Regions of the vector graphics stand-in as bytes and back: the steps of a region with their
// figures, little-endian, behind a signature. Reading checks every count against the bytes left.
#include "platform/GdiPlusFlat.h"
#include "platform/GdiPlusNative.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/ByteCursor.h"

namespace {
// Turns a region into one run of bytes and back: signature, version, then a step count and the
// steps, where a step that holds a region nests the same layout from its count on. Both getters
// run the same Encode, so the size one reports is what the other needs while the region is
// unchanged. For the way back GdipCreateRegionRgnData checks the head, and ReadRegion rebuilds the
// steps recursively.
constexpr uint8_t RegionSignature[4] = {'K', 'V', 'R', 'G'};
constexpr uint32_t Version = 1;
// Bounds the recursion of ReadRegion, so that deep nesting ends in an EReadError and not in an
// exhausted stack. The outermost region has depth 0.
constexpr int MaxDepth = 64;

class TWriter {
public:
  explicit TWriter(std::vector<uint8_t>& Out) : FOut(Out) {}
  void U8(uint8_t V) { FOut.push_back(V); }
  void U32(uint32_t V) {
    // Lowest byte first on any machine: 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i)
      FOut.push_back(uint8_t(V >> (8 * i)));
  }
  void F32(float V) { U32(std::bit_cast<uint32_t>(V)); }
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
        // The reader expects a region after this kind, so a missing one is written as a default
        // region.
        Region(S.Sub ? *S.Sub : TNativeRegion{});
      }
    }
  }

private:
  std::vector<uint8_t>& FOut;
};

// Raises EReadError on short data and on values no writer makes.
void ReadRegion(TByteCursor& C, TNativeRegion& R, int Depth) {
  // Every step takes at least two bytes.
  const uint32_t N = C.U32LE();
  if (Depth > MaxDepth || N < 1) throw EReadError("Bad region data");
  R.Steps.clear();
  // Count holds N against the bytes left before memory is reserved; the 2 stands for the mode and
  // kind bytes.
  R.Steps.reserve(C.Count(N, 2));
  for (uint32_t k = 0; k < N; ++k) {
    TNativeRegion::TStep S;
    const uint8_t Mode = C.U8(), Kind = C.U8();
    // Checked as plain bytes, before the casts below turn them into enumerators.
    if (Mode > CombineModeComplement || Kind > TNativeRegion::rkRegion)
      throw EReadError("Bad region data");
    S.Mode = CombineMode(Mode);
    S.Kind = TNativeRegion::TKind(Kind);
    if (S.Kind == TNativeRegion::rkPath) {
      const uint8_t Fill = C.U8();
      if (Fill > FillModeWinding) throw EReadError("Bad region data");
      const size_t Count = C.Count(C.U32LE(), 9); // two floats and a type byte each
      S.Path.Mode = FillMode(Fill);
      S.Path.Points.resize(Count);
      S.Path.Types.resize(Count);
      for (size_t i = 0; i < Count; ++i) {
        S.Path.Points[i].X = C.F32LE();
        S.Path.Points[i].Y = C.F32LE();
        S.Path.Types[i] = C.U8();
        // Flattening and rasterising convert coordinates to integers: numbers only.
        if (!std::isfinite(S.Path.Points[i].X) || !std::isfinite(S.Path.Points[i].Y))
          throw EReadError("Bad region data");
      }
    } else if (S.Kind == TNativeRegion::rkRegion) {
      auto Sub = std::make_shared<TNativeRegion>();
      ReadRegion(C, *Sub, Depth + 1);
      S.Sub = std::move(Sub);
    }
    R.Steps.push_back(std::move(S));
  }
}

std::vector<uint8_t> Encode(const TNativeRegion& R) {
  std::vector<uint8_t> Out(RegionSignature, RegionSignature + 4);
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
    // Tested before copying, so a buffer that is too small stays untouched.
    if (Data.size() > Size) return InsufficientBuffer;
    std::memcpy(Buffer, Data.data(), Data.size());
    if (Filled) *Filled = uint32_t(Data.size());
    return Ok;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

Status GdipCreateRegionRgnData(const uint8_t* Data, int32_t Size, TNativeRegion** Rgn) {
  // Eight bytes are the signature and the version, which the lines below read.
  if (!Data || Size < 8 || !Rgn) return InvalidParameter;
  if (std::memcmp(Data, RegionSignature, 4) != 0) return InvalidParameter;
  TByteCursor C(std::span(Data, size_t(Size)).subspan(4), "region data");
  try {
    TNativeRegion Out;
    if (C.U32LE() != Version) return InvalidParameter;
    ReadRegion(C, Out, 0);
    // Bytes left over mean the counts and the data disagree, so the whole is refused. Rgn is
    // written only after this.
    if (!C.AtEnd()) return InvalidParameter;
    *Rgn = new (std::nothrow) TNativeRegion(std::move(Out));
    return *Rgn ? Ok : OutOfMemory;
  } catch (const EReadError&) {
    return InvalidParameter;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}
