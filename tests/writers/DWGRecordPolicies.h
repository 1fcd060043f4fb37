#pragma once
// The list and fill policies of the DWG record descriptions (formats/dwg/DWGRecordIO.h), and the
// round trip of a description's fields through the write and read policies.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dwg/DWGHeaderExtras.h"
#include "formats/dwg/DWGRecordIO.h"
#include "formats/dwg/kvDWGBitCursor.h"
#include "formats/dwg/kvDWGBits.h"
#include "model/kvHeaderFields.h"
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "writers/DWGRecordWriteIO.h"

namespace kvtest {

struct TListed {
  std::string Name;
  int16_t Code = 0;
  TkvFieldValue Value;
};

// The list policy: every field of a version with its name, group code and value.
class TListIO {
public:
  explicit TListIO(TkvDWGVersion AVersion) : FVersion(AVersion) {}
  std::vector<TListed> Fields;

  bool From(TkvDWGVersion V) const { return FVersion >= V; }
  bool Until(TkvDWGVersion V) const { return FVersion <= V; }
  template <class V> void B(std::string_view N, int16_t C, const V& A) { Add(N, C, A != V()); }
  template <class V> void RC(std::string_view N, int16_t C, const V& A) { Add(N, C, int32_t(A)); }
  template <class V> void BS(std::string_view N, int16_t C, const V& A) { Add(N, C, int32_t(A)); }
  template <class V> void BL(std::string_view N, int16_t C, const V& A) { Add(N, C, int32_t(A)); }
  void BLL(std::string_view N, int16_t C, uint64_t A) { Add(N, C, A); }
  void BD(std::string_view N, int16_t C, double A) { Add(N, C, A); }
  // Two reals: no height.
  void RD2(std::string_view N, int16_t C, const TFPoint& A) { Add(N, C, TFPoint{A.X, A.Y, 0}); }
  void BD3(std::string_view N, int16_t C, const TFPoint& A) { Add(N, C, A); }
  void T(std::string_view N, int16_t C, const std::string& A) { Add(N, C, A); }
  void CMC(std::string_view N, int16_t C, const TkvColorCAD& A) { Add(N, C, A); }
  void H(std::string_view N, int16_t C, uint64_t A, uint8_t) { Add(N, C, A); }
  void Seed(std::string_view N, int16_t C, const TkvDWGHandle& A) { Add(N, C, A.Handle); }
  void LW(std::string_view N, int16_t C, double A) { Add(N, C, A); }
  void LWFlags(std::string_view N, int16_t C, double AWeight, int32_t AFlags) {
    Add(N, C, AWeight);
    Add("", 0, AFlags & ~0x1F);
  }
  void Julian(std::string_view N, int16_t C, const TdwgJulian& A) {
    Add(N, C, A.Day);
    Add(N, C, A.Ms);
  }
  template <class V> void BB(std::string_view N, int16_t C, const V& A) { Add(N, C, int32_t(A)); }
  void RD(std::string_view N, int16_t C, double A) { Add(N, C, A); }
  void DD(std::string_view N, int16_t C, double A, double) { Add(N, C, A); }
  void DD3(std::string_view N, int16_t C, const TFPoint& A, const TFPoint&) { Add(N, C, A); }
  template <class V> void Sized(const std::vector<V>&, int32_t, uint64_t) {}
  void BT(std::string_view N, int16_t C, double A) { Add(N, C, A); }
  void BE(std::string_view N, int16_t C, const TFPoint& A) { Add(N, C, A); }

  void ENC(std::string_view N, int16_t C, const TkvColorCAD& A, bool ABook) {
    Add(N, C, A);
    Add("BookColor", 0, ABook);
  }
  void Bytes(std::string_view N, int16_t C, const std::vector<uint8_t>& A, size_t) {
    Add(N, C, std::string(A.begin(), A.end()));
  }

  // ---- PLOTSETTINGS
  void BD2(std::string_view N, int16_t C, const TF2DPoint& A) { Add(N, C, TFPoint{A.X, A.Y, 0}); }

  // ---- control objects
  void HCode(std::string_view N, int16_t C, const TkvDWGHandle& A) {
    Add(N, C, A.Handle);
    Add("ReferenceCode", 0, int32_t(A.Code));
  }
  template <class V> void HSized(const std::vector<V>&, int32_t, uint64_t) {}

  // ---- raw values
  template <class V> void RS(std::string_view N, int16_t C, const V& A) { Add(N, C, int32_t(A)); }
  template <class V> void RL(std::string_view N, int16_t C, const V& A) {
    Add(N, C, uint64_t(uint32_t(A)));
  }
  void RD3(std::string_view N, int16_t C, const TFPoint& A) { Add(N, C, A); }
  void ExtText(std::string_view N, int16_t C, const std::string& A) { Add(N, C, A); }

  // ---- the file container: file header, object map, classes, second and aux header
  void RSBE(std::string_view N, int16_t C, uint16_t A) { Add(N, C, int32_t(A)); }
  void UMC(std::string_view N, int16_t C, uint64_t A) { Add(N, C, A); }
  void MC(std::string_view N, int16_t C, int64_t A) { Add(N, C, uint64_t(A)); }
  void HR(std::string_view N, int16_t C, uint64_t A, uint8_t) { Add(N, C, A); }
  // A CRC is no field of its own: it lists as its place.
  void CRC(std::string_view N, uint16_t, bool) { Add(N, 0, {}); }
  template <class V, class F> void Run(std::vector<V>& AItems, int64_t, F AEach) {
    for (V& Item : AItems)
      AEach(Item);
  }

  // ---- the objects section's record frame
  void MS(std::string_view N, int16_t C, uint32_t A) { Add(N, C, uint64_t(A)); }

private:
  void Add(std::string_view N, int16_t C, TkvFieldValue V) {
    Fields.push_back({std::string(N), C, std::move(V)});
  }
  TkvDWGVersion FVersion;
};

// How a round trip fills the fields: Kept name fields that keep the start value, Fixed fields
// that take the value given (flags that choose or leave out the fields after them); First shifts
// the values, so that B fields take the other side.
struct TFillOptions {
  std::set<std::string_view> Kept;
  std::map<std::string, int32_t> Fixed;
  uint64_t First = 0;
};

// Gives every field its own value, one that survives its bit code, but for the fields the
// options hold. Lists get two to four items.
class TFillIO {
public:
  explicit TFillIO(TkvDWGVersion AVersion, TFillOptions AOptions = {})
      : FVersion(AVersion), FOptions(std::move(AOptions)), FCount(FOptions.First) {}
  bool From(TkvDWGVersion V) const { return FVersion >= V; }
  bool Until(TkvDWGVersion V) const { return FVersion <= V; }
  template <class V> void B(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = V(Next() % 2);
  }
  template <class V> void RC(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = V(Next() % 256);
  }
  template <class V> void BS(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = FromDWGInt<V>(int32_t(Next()));
  }
  template <class V> void BL(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = V(Next() * 1000);
  }
  template <class V> void BB(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = V(Next() % 4);
  }
  void BLL(std::string_view, int16_t, uint64_t& A) { A = Next() << 20; }
  void BD(std::string_view N, int16_t, double& A) {
    if (!Held(N, A)) A = Next() + 0.5;
  }
  void RD2(std::string_view, int16_t, TFPoint& A) { A = {Next() + 0.25, Next() + 0.75, 0}; }
  void BD3(std::string_view, int16_t, TFPoint& A) { A = {Next() + 0.25, -double(Next()), 3}; }
  void RD(std::string_view, int16_t, double& A) { A = Next() + 0.125; }
  // Every other value is its default, which takes the shortest code.
  void DD(std::string_view, int16_t, double& A, double ADefault) {
    A = Next() % 2 ? ADefault : Next() + 0.375;
  }
  void DD3(std::string_view N, int16_t C, TFPoint& A, const TFPoint& ADefault) {
    DD(N, C, A.X, ADefault.X);
    DD(N, C, A.Y, ADefault.Y);
    DD(N, C, A.Z, ADefault.Z);
  }
  void BT(std::string_view, int16_t, double& A) { A = Next() + 0.5; }
  void BE(std::string_view, int16_t, TFPoint& A) { A = {0.6, 0, 0.8 + Next() * 0.001}; }
  void T(std::string_view, int16_t, std::string& A) { A = "t" + std::to_string(Next()); }
  void CMC(std::string_view, int16_t, TkvColorCAD& A) {
    A = {acIndexColor, uint32_t(1 + Next() % 255), {}};
  }
  void H(std::string_view, int16_t, uint64_t& A, uint8_t) { A = 0x100 + Next(); }
  void Seed(std::string_view, int16_t, TkvDWGHandle& A) { A = {0x10000 + Next(), 0}; }
  // Standard line weights, in millimetres as the reader computes them.
  void LW(std::string_view, int16_t, double& A) {
    static constexpr int cWeights[] = {5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50};
    A = cWeights[Next() % std::size(cWeights)] * 0.01;
  }
  void LWFlags(std::string_view, int16_t, double& AWeight, int32_t& AFlags) {
    AWeight = 35 * 0.01;
    AFlags = int32_t(Next() << 5);
  }
  void Julian(std::string_view, int16_t, TdwgJulian& A) {
    A = {int32_t(2450000 + Next()), int32_t(Next() * 1000)};
  }
  // A count the record left out stays 0, its list empty.
  template <class V> void Sized(std::vector<V>& A, int32_t& ACount, uint64_t) {
    if (ACount != 0) ACount = int32_t(2 + Next() % 3);
    A.resize(size_t(ACount));
  }

  // From R2004 every third colour is a true colour, every other one has a colour book.
  void ENC(std::string_view, int16_t, TkvColorCAD& A, bool& ABook) {
    const uint64_t N = Next();
    ABook = FVersion >= acR2004 && N % 2;
    if (FVersion >= acR2004 && !ABook && N % 3 == 0)
      A = {acRGBColor, uint32_t(0x102030 + N), {}};
    else
      A = {acIndexColor, uint32_t(1 + N % 255), {}};
  }
  void Bytes(std::string_view, int16_t, std::vector<uint8_t>& A, size_t ACount) {
    A.resize(ACount);
    for (uint8_t& B : A)
      B = uint8_t(Next());
  }

  // ---- PLOTSETTINGS
  void BD2(std::string_view, int16_t, TF2DPoint& A) { A = {Next() + 0.5, Next() + 0.25}; }

  // ---- control objects
  // Absolute reference codes, 2 to 5.
  void HCode(std::string_view, int16_t, TkvDWGHandle& A) {
    const uint64_t N = Next();
    A = {0x100 + N, uint8_t(2 + N % 4)};
  }
  template <class V> void HSized(std::vector<V>& A, int32_t& ACount, uint64_t AMinBits) {
    Sized(A, ACount, AMinBits);
  }

  // ---- raw values
  template <class V> void RS(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = V(int16_t(Next() * 7));
  }
  template <class V> void RL(std::string_view N, int16_t, V& A) {
    if (!Held(N, A)) A = V(Next() * 100003);
  }
  void RD3(std::string_view, int16_t, TFPoint& A) {
    A = {Next() + 0.25, Next() + 0.5, -double(Next())};
  }
  void ExtText(std::string_view, int16_t, std::string& A) { A = "x" + std::to_string(Next()); }

  // ---- the file container: file header, object map, classes, second and aux header
  void RSBE(std::string_view, int16_t, uint16_t& A) { A = uint16_t(0x1234 + Next()); }
  // Deltas of every size, of both signs.
  void UMC(std::string_view, int16_t, uint64_t& A) { A = Next() << (5 * (FCount % 7)); }
  void MC(std::string_view, int16_t, int64_t& A) {
    const int64_t V = int64_t(Next()) << (4 * (FCount % 7));
    A = FCount % 2 ? -V : V;
  }
  void HR(std::string_view, int16_t, uint64_t& A, uint8_t) { A = Next() << (8 * (FCount % 4)); }
  void CRC(std::string_view, uint16_t, bool) {}
  // Two to four items.
  template <class V, class F> void Run(std::vector<V>& AItems, int64_t, F AEach) {
    AItems.resize(2 + Next() % 3);
    for (V& Item : AItems)
      AEach(Item);
  }

  // ---- the objects section's record frame
  // One to three words.
  void MS(std::string_view, int16_t, uint32_t& A) { A = uint32_t(Next() << (7 * (FCount % 5))); }

private:
  uint64_t Next() { return ++FCount; }
  // A kept field keeps its value, a fixed one takes the value given.
  template <class V> bool Held(std::string_view N, V& A) const {
    if (FOptions.Kept.contains(N)) return true;
    const auto It = FOptions.Fixed.find(std::string(N));
    if (It == FOptions.Fixed.end()) return false;
    A = V(It->second);
    return true;
  }
  TkvDWGVersion FVersion;
  TFillOptions FOptions;
  uint64_t FCount = 0;
};

// Every field written with a value of its own and read back: a field the writer leaves out, or
// one read with another width, shifts every field after it.
template <class TState, class TDescribe>
void ExpectEveryFieldBack(TDescribe ADescribe, const TState& AStart = {},
                          const TFillOptions& AOptions = {},
                          std::initializer_list<TkvDWGVersion> AVersions = {acR14, acR2000,
                                                                            acR2004}) {
  for (TkvDWGVersion V : AVersions) {
    SCOPED_TRACE(int(V));
    TState A = AStart;
    TFillIO Fill(V, AOptions);
    ADescribe(Fill, A);
    TListIO Written(V);
    ADescribe(Written, A);

    TkvDWGBits Bits;
    TkvDWGRecordWriteIO Out(Bits, 1252, V);
    ADescribe(Out, A);
    Bits.WriteRL(0x5A5A5A5A);

    TState B;
    TdwgBitCursor C(Bits.Bytes());
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgRecordReadIO In(C, C, Strings, V);
    ADescribe(In, B);
    // The reader ends where the writer did.
    EXPECT_EQ(C.ReadRL(), 0x5A5A5A5A);
    TListIO Read(V);
    ADescribe(Read, B);
    ASSERT_EQ(Read.Fields.size(), Written.Fields.size());
    for (size_t I = 0; I < Read.Fields.size(); ++I)
      EXPECT_EQ(Read.Fields[I].Value, Written.Fields[I].Value)
          << I << " " << Written.Fields[I].Name;
  }
}

} // namespace kvtest
