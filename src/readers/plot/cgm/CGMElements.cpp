/*
 * Builds the element table from the row macro and answers both lookups by binary search. Each
 * lookup has its own sorted index of (key, row) pairs, made from the table on first use and then
 * kept. The table itself must stay in row order, because GetCgmElement finds a row by its
 * position, which is the row number plus one.
 */
#include "readers/plot/cgm/CGMElements.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Text.h"

namespace {

constexpr TkvCgmElementInfo ElementTable[] = {{255, 255, "unknow", "unknow"},
                                              {0, 0, "", "no-op"},
#define KV_CGM_ROW_INFO(Class, Id, Keyword, Name) {Class, Id, #Keyword, Name},
                                              KV_CGM_ELEMENT_ROWS(KV_CGM_ROW_INFO)
#undef KV_CGM_ROW_INFO
};
constexpr int32_t RowCount = int32_t(std::size(ElementTable));
static_assert(RowCount == 173 && erCount == 172);
static_assert(erBEGMF == 1 && erENDAPS == 20 && erPICDIR == 44 && erAPSDIR == 64 &&
              erTRANSPCELLCOLR == 80 && erTILE == 109 && erSYMBOLORI == 160 && erESCAPE == 161 &&
              erAPPLDATA == 163 && erSEGPICKPRI == 170 && erAPSATTR == 171);

constexpr uint16_t KeyOf(const TkvCgmElementInfo& E) {
  return uint16_t(E.Class + 256 * E.Id);
}

// (key, row), sorted by key.
using TClassIdIndex = std::array<std::pair<uint16_t, int32_t>, RowCount>;
const TClassIdIndex& ClassIdIndex() {
  // A local static is initialized once even when several threads arrive together, so the index
  // needs no lock.
  static const TClassIdIndex Index = [] {
    TClassIdIndex I{};
    for (int32_t R = 0; R < RowCount; ++R)
      I[size_t(R)] = {KeyOf(ElementTable[R]), R - 1};
    std::stable_sort(I.begin(), I.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    return I;
  }();
  return Index;
}

// (upper-cased keyword, row), sorted by keyword.
using TKeywordIndex = std::array<std::pair<std::string_view, int32_t>, RowCount>;
const TKeywordIndex& KeywordIndex() {
  static const TKeywordIndex Index = [] {
    TKeywordIndex I{};
    for (int32_t R = 0; R < RowCount; ++R)
      I[size_t(R)] = {ElementTable[R].Keyword, R - 1};
    // Row -1's keyword is the only one in lower case: its index entry is its upper-cased form.
    I[0].first = "UNKNOW";
    // The entry for row -1 has to be replaced before this sort, while it is still at position 0.
    std::stable_sort(I.begin(), I.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    return I;
  }();
  return Index;
}

} // namespace

const TkvCgmElementInfo& GetCgmElement(int32_t ARow) {
  // Folded to -1 first, so 172 reads the table's first entry and not past its end.
  if (ARow < -1 || ARow >= erCount) ARow = -1;
  return ElementTable[ARow + 1];
}

int32_t FindElementByClassId(uint16_t AKey) {
  const TClassIdIndex& I = ClassIdIndex();
  const auto It = std::lower_bound(I.begin(), I.end(), AKey,
                                   [](const auto& E, uint16_t K) { return E.first < K; });
  // lower_bound may stop at a larger key or at the end, so both are checked: 260 gives row 81
  // (LINE), 10 gives -1.
  return It != I.end() && It->first == AKey ? It->second : -1;
}

int32_t FindElementByKeyword(std::string_view AKeyword) {
  const std::string Upper = Utf8UpperCase(AKeyword);
  const TKeywordIndex& I = KeywordIndex();
  const auto It = std::lower_bound(I.begin(), I.end(), std::string_view(Upper),
                                   [](const auto& E, std::string_view K) { return E.first < K; });
  return It != I.end() && It->first == Upper ? It->second : -1;
}

void TkvCGMParameters::TwoToThree(uint8_t AValue1, uint8_t AValue2) {
  FParams.Param1 = uint8_t(AValue1 >> 4);
  // The mask drops the class bits: 0x53 << 3 is 0x298, masked 0x18, and 0xC2 >> 5 adds 6, which
  // makes id 30.
  FParams.Param2 = uint8_t(((AValue1 << 3) & 0x7F) | (AValue2 >> 5));
  FParams.Param3 = uint8_t(AValue2 & 0x1F);
  FParams.Param4 = 1;
}
