#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "model/DXFContainersBlock.h"
#include "model/DXFEntity.h"

namespace {

// Addresses that stand for inserts: the block only keeps and compares them.
struct TFakeInserts {
  std::vector<char> Bytes = std::vector<char>(4096);
  TkvDXFEntity* At(size_t I) { return reinterpret_cast<TkvDXFEntity*>(&Bytes[I]); }
};

// The block's list as a sorted set, and whether it holds any address twice.
std::vector<TkvDXFEntity*> SortedRefs(TkvDXFBlock* B, bool& ATwice) {
  std::vector<TkvDXFEntity*> R = B->GetReferences();
  std::sort(R.begin(), R.end());
  ATwice = std::adjacent_find(R.begin(), R.end()) != R.end();
  return R;
}

} // namespace

// Adds in rising, falling and mixed address order, adds again, removals among entries not yet
// looked up, and a change made through the handed-out list: the block lists each current one
// once, as a plain set would.
TEST(BlockReferences, ListEachInsertOnceWhateverTheAddressOrder) {
  struct TCase {
    const char* Name;
    std::vector<size_t> Order; // an address index: added when absent, else removed
  };
  std::vector<TCase> Cases;
  {
    TCase Rising{"rising, then every third again", {}};
    for (size_t I = 0; I < 300; ++I)
      Rising.Order.push_back(I);
    for (size_t I = 0; I < 300; I += 3)
      Rising.Order.push_back(I);
    Cases.push_back(Rising);
    TCase Falling{"falling", {}};
    for (size_t I = 300; I-- > 0;)
      Falling.Order.push_back(I);
    Cases.push_back(Falling);
    TCase Mixed{"rising with a few lower ones and removals", {}};
    std::mt19937 Rng(11);
    for (size_t I = 0; I < 3000; ++I)
      Mixed.Order.push_back(I % 7 == 0 ? Rng() % 4000 : I);
    Cases.push_back(Mixed);
  }
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeInserts F;
    TkvDXFBlock* B = NewEntity<TkvDXFBlock>();
    std::vector<bool> Listed(F.Bytes.size(), false);
    for (size_t I : C.Order) {
      // A lone address added twice in a row: the second add changes nothing.
      B->AddReference(F.At(I));
      if (Listed[I]) {
        B->RemoveReferenceOf(F.At(I));
        B->RemoveReferenceOf(F.At(I));
      } else
        B->AddReference(F.At(I));
      Listed[I] = !Listed[I];
    }
    std::vector<TkvDXFEntity*> Want;
    for (size_t I = 0; I < Listed.size(); ++I)
      if (Listed[I]) Want.push_back(F.At(I));
    bool Twice = false;
    EXPECT_EQ(SortedRefs(B, Twice), Want);
    EXPECT_FALSE(Twice);
    // A change through the handed-out list: the highest address leaves it, then comes back.
    if (!Want.empty()) {
      auto& R = B->GetReferences();
      R.erase(std::max_element(R.begin(), R.end()));
      B->AddReference(Want.back());
      B->AddReference(Want.back());
      EXPECT_EQ(SortedRefs(B, Twice), Want);
      EXPECT_FALSE(Twice);
    }
    // The stand-ins are no inserts: nothing is told of the block going.
    B->GetReferences().clear();
    B->Free();
  }
}

// A block holds its first reference without a list: the steps between none, one and two, and a
// list handed out while one is held, keep the set a plain one would.
TEST(BlockReferences, OneReferenceAndTheStepsToAList) {
  struct TStep {
    char Op; // '+' add, '-' remove, 'L' hand the list out
    size_t Insert;
    std::vector<size_t> Want;
  };
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
  } Cases[] = {
      {"one, again, another that is absent goes",
       {{'+', 1, {1}}, {'+', 1, {1}}, {'-', 2, {1}}, {'-', 1, {}}, {'-', 1, {}}}},
      {"one, then a second: the list keeps both in order",
       {{'+', 3, {3}}, {'+', 2, {3, 2}}, {'-', 3, {2}}, {'+', 3, {2, 3}}, {'-', 2, {3}}}},
      {"the list handed out while one is held",
       {{'+', 5, {5}}, {'L', 0, {5}}, {'+', 5, {5}}, {'+', 6, {5, 6}}}},
      {"the only one goes, then another comes", {{'+', 7, {7}}, {'-', 7, {}}, {'+', 8, {8}}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeInserts F;
    TkvDXFBlock* B = NewEntity<TkvDXFBlock>();
    for (const TStep& S : C.Steps) {
      if (S.Op == '+') B->AddReference(F.At(S.Insert));
      if (S.Op == '-') B->RemoveReferenceOf(F.At(S.Insert));
      std::vector<TkvDXFEntity*> Want;
      for (size_t I : S.Want)
        Want.push_back(F.At(I));
      const std::span<TkvDXFEntity* const> Got = B->References();
      EXPECT_EQ(std::vector<TkvDXFEntity*>(Got.begin(), Got.end()), Want);
      EXPECT_EQ(B->ReferenceCount(), Want.size());
      if (S.Op == 'L') {
        EXPECT_EQ(B->GetReferences(), Want);
      }
    }
    // The stand-ins are no inserts: nothing is told of the block going.
    B->GetReferences().clear();
    B->Free();
  }
}
