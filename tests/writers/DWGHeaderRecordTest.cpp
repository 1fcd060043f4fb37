// The header variables' one description: its names and group codes against the DXF header
// table, and every field through the write and read policies.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "formats/dwg/DWGHeaderRecord.h"
#include "foundation/kvDWGBitCursor.h"
#include "model/kvHeaderFields.h"
#include "readers/cad/dwg/DWGHeaderReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"
#include "writers/DWGHeaderWriteIO.h"

namespace {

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

private:
  void Add(std::string_view N, int16_t C, TkvFieldValue V) {
    Fields.push_back({std::string(N), C, std::move(V)});
  }
  TkvDWGVersion FVersion;
};

// Gives every field its own value, one that survives its bit code.
class TFillIO {
public:
  explicit TFillIO(TkvDWGVersion AVersion) : FVersion(AVersion) {}
  bool From(TkvDWGVersion V) const { return FVersion >= V; }
  bool Until(TkvDWGVersion V) const { return FVersion <= V; }
  template <class V> void B(std::string_view, int16_t, V& A) { A = V(Next() % 2); }
  template <class V> void RC(std::string_view, int16_t, V& A) { A = V(Next() % 256); }
  template <class V> void BS(std::string_view, int16_t, V& A) {
    A = FromDWGInt<V>(int32_t(Next()));
  }
  template <class V> void BL(std::string_view, int16_t, V& A) { A = V(Next() * 1000); }
  void BLL(std::string_view, int16_t, uint64_t& A) { A = Next() << 20; }
  void BD(std::string_view, int16_t, double& A) { A = Next() + 0.5; }
  void RD2(std::string_view, int16_t, TFPoint& A) { A = {Next() + 0.25, Next() + 0.75, 0}; }
  void BD3(std::string_view, int16_t, TFPoint& A) { A = {Next() + 0.25, -double(Next()), 3}; }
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

private:
  uint64_t Next() { return ++FCount; }
  TkvDWGVersion FVersion;
  uint64_t FCount = 0;
};

std::vector<TListed> List(TkvDWGVersion AVersion, TkvHeadVarStruct& H, TdwgHeaderExtras& X,
                          TdwgHeaderHandles& R) {
  TListIO L(AVersion);
  DescribeHeader(L, H, X, R);
  return L.Fields;
}

// Every header variable that a DWG header carries (from R2000 on) has the name and group code that
// the DXF header gives it; the version, code page and measurement are kept elsewhere in a DWG file.
TEST(DWGHeaderRecord, NamesAndCodesAreThoseOfTheDXFHeader) {
  TkvHeadVarStruct H;
  TdwgHeaderExtras X;
  TdwgHeaderHandles R;
  for (TkvDWGVersion V : {acR2000, acR2004, acR2007, acR2010, acR2013}) {
    const std::vector<TListed> Fields = List(V, H, X, R);
    for (const TkvHeadVarField& Row : HeadVarFields().Rows()) {
      const std::string Name(Row.Name.substr(1));
      if (Name == "ACADVER" || Name == "DWGCODEPAGE" || Name == "MEASUREMENT") continue;
      int Found = 0;
      for (const TListed& F : Fields)
        if (F.Name == Name) {
          ++Found;
          EXPECT_EQ(F.Code, Row.Code) << Name;
        }
      // The model space's variables only once: the paper space's have their "P".
      EXPECT_EQ(Found, 1) << Name << " in version " << int(V);
    }
  }
}

// Every field written with a value of its own and read back: a field the writer leaves out, or
// one read with another width, shifts every field after it.
TEST(DWGHeaderRecord, EveryFieldComesBackThroughTheWriteAndReadPolicies) {
  for (TkvDWGVersion V : {acR14, acR2000, acR2004}) {
    SCOPED_TRACE(int(V));
    TkvHeadVarStruct H;
    TdwgHeaderExtras X;
    TdwgHeaderHandles R;
    TFillIO Fill(V);
    DescribeHeader(Fill, H, X, R);
    DescribeHeaderTail(Fill, X);
    const std::vector<TListed> Written = List(V, H, X, R);

    TkvDWGBits Bits;
    TkvDWGHeaderWriteIO Out(Bits, 1252, V);
    DescribeHeader(Out, H, X, R);
    Bits.WriteRL(0x5A5A5A5A);

    TkvHeadVarStruct H2;
    TdwgHeaderExtras X2;
    TdwgHeaderHandles R2;
    TdwgBitCursor C(Bits.Bytes());
    TdwgAnsiStringReader Strings(&C, 1252);
    TdwgHeaderReadIO In(C, C, Strings, V);
    DescribeHeader(In, H2, X2, R2);
    // The reader ends where the writer did.
    EXPECT_EQ(C.ReadRL(), 0x5A5A5A5A);
    const std::vector<TListed> Read = List(V, H2, X2, R2);
    ASSERT_EQ(Read.size(), Written.size());
    for (size_t I = 0; I < Read.size(); ++I)
      EXPECT_EQ(Read[I].Value, Written[I].Value) << I << " " << Written[I].Name;
  }
}

} // namespace
