#include "writers/DWGLineTypeTexts.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "foundation/kvEscapes.h"
#include "platform/Text.h"

namespace {

// The longest start of A, at most ALimit bytes, that ends between two characters of ACodePage.
size_t WholeCharacters(std::string_view A, uint32_t ACodePage, size_t ALimit) {
  size_t I = 0;
  while (I < A.size()) {
    const size_t Next = I + (IsDBCSLeadByte(ACodePage, uint8_t(A[I])) ? 2 : 1);
    if (Next > ALimit) break;
    I = Next;
  }
  return I;
}

} // namespace

TkvDWGLineTypeTextArea LayOutLineTypeTexts(const std::vector<std::string>& ATexts,
                                           uint32_t ACodePage, size_t ASize) {
  const size_t N = ATexts.size();
  std::vector<std::string> Plain(N), Escaped(N);
  size_t PlainTotal = 0;
  for (size_t I = 0; I < N; ++I) {
    WideStringToCodePage(ATexts[I], ACodePage, Plain[I]);
    EncodeUnicodeEscapes(ATexts[I], ACodePage, Escaped[I]);
    PlainTotal += Plain[I].size() + 1;
  }
  std::vector<std::string_view> Chosen(Plain.begin(), Plain.end());
  if (PlainTotal <= ASize) {
    size_t Spare = ASize - PlainTotal;
    for (size_t I = 0; I < N; ++I) {
      const size_t Extra = Escaped[I].size() - Plain[I].size();
      if (Extra > Spare) continue;
      Chosen[I] = Escaped[I];
      Spare -= Extra;
    }
  } else {
    // The shortest texts first: each takes at most an equal share of what is left, so that what
    // a short one leaves goes to the longer ones.
    std::vector<size_t> Order(N);
    std::iota(Order.begin(), Order.end(), size_t(0));
    std::stable_sort(Order.begin(), Order.end(),
                     [&Plain](size_t A, size_t B) { return Plain[A].size() < Plain[B].size(); });
    size_t Left = ASize;
    for (size_t K = 0; K < N; ++K) {
      std::string_view& T = Chosen[Order[K]];
      T = T.substr(0, WholeCharacters(T, ACodePage, Left / (N - K) - 1));
      Left -= T.size() + 1;
    }
  }
  TkvDWGLineTypeTextArea Area;
  for (std::string_view T : Chosen) {
    Area.Starts.push_back(uint16_t(Area.Bytes.size()));
    Area.Bytes.insert(Area.Bytes.end(), T.begin(), T.end());
    Area.Bytes.push_back(0);
  }
  return Area;
}
