// Run per pixel of every picture the corpus tests compare: compiled as the libraries are
// (CMakeLists.txt), not in each test executable at -O0.
#include "TestSupportInk.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace kvtest {

// A pixel is ink as soon as one channel is below 255 - AThreshold. With a threshold of 40 the
// limit is 215, so a channel of 214 marks ink and 215 does not. The top byte of the pixel is
// ignored.
TInkMask InkMask(const TDC& C, int32_t AThreshold) {
  const TPixelView V = C.GetPixels();
  TInkMask M(V.Width, V.Height);
  const int32_t Limit = 255 - AThreshold;
  for (int32_t Y = 0; Y < V.Height; ++Y) {
    const auto* Row = reinterpret_cast<const uint32_t*>(V.Bits + ptrdiff_t(Y) * V.Stride);
    for (int32_t X = 0; X < V.Width; ++X) {
      const uint32_t P = Row[X];
      if (int32_t((P >> 16) & 0xFF) < Limit || int32_t((P >> 8) & 0xFF) < Limit ||
          int32_t(P & 0xFF) < Limit)
        M.Set(X, Y);
    }
  }
  return M;
}

// The square is built in two passes: Across spreads each row sideways, then Out joins the rows of
// Across up to T above and below. Only the words directly beside a word are read, which covers a T
// of up to 64.
TInkMask DilateMask(const TInkMask& M, int32_t T) {
  if (T <= 0) return M;
  TInkMask Across(M.Width, M.Height), Out(M.Width, M.Height);
  const size_t N = M.Words;
  for (int32_t Y = 0; Y < M.Height; ++Y) {
    const uint64_t* R = M.Row(Y);
    uint64_t* D = Across.Row(Y);
    for (size_t I = 0; I < N; ++I) {
      uint64_t V = R[I];
      // Bits move within a word and across into the words beside it.
      for (int32_t K = 1; K <= T; ++K)
        for (size_t J = I > 0 ? I - 1 : I; J <= I + 1 && J < N; ++J) {
          const int64_t Shift = int64_t(J) * 64 - int64_t(I) * 64; // J's bit 0 in I's bits
          const int64_t Left = Shift + K, Right = Shift - K;       // moved right, moved left
          // Bit 0 is a word's leftmost pixel, so a left shift moves ink right. For the word before
          // (Shift -64) and K = 1, Left is -63 and its bit 63 lands in bit 0. The range test is
          // needed because shifting 64 bits by 64 or more is undefined.
          if (Left > -64 && Left < 64) V |= Left >= 0 ? R[J] << Left : R[J] >> -Left;
          if (Right > -64 && Right < 64) V |= Right >= 0 ? R[J] << Right : R[J] >> -Right;
        }
      D[I] = V;
    }
  }
  // Bits past the width are no pixels.
  const uint64_t Last = M.Width % 64 ? (1ull << (M.Width % 64)) - 1 : ~0ull;
  for (int32_t Y = 0; Y < M.Height; ++Y) {
    uint64_t* D = Out.Row(Y);
    for (int32_t K = std::max(0, Y - T); K <= std::min(M.Height - 1, Y + T); ++K)
      for (size_t I = 0; I < N; ++I)
        D[I] |= Across.Row(K)[I];
    // A width of 70 takes two words a row and makes Last 0x3F, which drops ink spread into columns
    // 70 to 127.
    if (N > 0) D[N - 1] &= Last;
  }
  return Out;
}

TInkScore InkIoU(const TInkMask& O, const TInkMask& R, int32_t ATolerance) {
  TInkScore S;
  // The masks are compared word by word at the same index, which needs equal sizes.
  if (O.Width != R.Width || O.Height != R.Height) return {0, 0, 0, 0, 0};
  const TInkMask OD = DilateMask(O, ATolerance), RD = DilateMask(R, ATolerance);
  int64_t OnRef = 0, OnOurs = 0;
  for (size_t I = 0; I < O.Bits.size(); ++I) {
    S.OursInk += std::popcount(O.Bits[I]);
    S.RefInk += std::popcount(R.Bits[I]);
    OnRef += std::popcount(O.Bits[I] & RD.Bits[I]);
    OnOurs += std::popcount(R.Bits[I] & OD.Bits[I]);
  }
  // Two blank masks keep the default scores of 1; if just one is blank, precision, recall and
  // score are all 0.
  if (S.OursInk == 0 && S.RefInk == 0) return S;
  S.Precision = S.OursInk ? double(OnRef) / double(S.OursInk) : 0;
  S.Recall = S.RefInk ? double(OnOurs) / double(S.RefInk) : 0;
  const double D = S.Precision + S.Recall - S.Precision * S.Recall;
  // Precision 0.8 and recall 0.5 give 0.4 / 0.9, about 0.44.
  S.IoU = D > 0 ? S.Precision * S.Recall / D : 0;
  return S;
}

TInkScore InkIoU(const TDC& AOurs, const TDC& ARef, int32_t ATolerance, int32_t AThreshold) {
  if (AOurs.GetWidth() != ARef.GetWidth() || AOurs.GetHeight() != ARef.GetHeight())
    return {0, 0, 0, 0, 0};
  return InkIoU(InkMask(AOurs, AThreshold), InkMask(ARef, AThreshold), ATolerance);
}

double MaxRegionColourError(const TDC& A, const TDC& B, int32_t ACells) {
  const TPixelView P = A.GetPixels(), Q = B.GetPixels();
  if (P.Width != Q.Width || P.Height != Q.Height || ACells < 1) return 255;
  double Worst = 0;
  for (int32_t CY = 0; CY < ACells; ++CY)
    for (int32_t CX = 0; CX < ACells; ++CX) {
      // Multiplying before dividing leaves no gaps: width 10 in 4 cells is cut at 0, 2, 5, 7 and
      // 10.
      const int32_t X0 = P.Width * CX / ACells, X1 = P.Width * (CX + 1) / ACells;
      const int32_t Y0 = P.Height * CY / ACells, Y1 = P.Height * (CY + 1) / ACells;
      int64_t Sum = 0;
      for (int32_t Y = Y0; Y < Y1; ++Y) {
        const auto* RP = reinterpret_cast<const uint32_t*>(P.Bits + ptrdiff_t(Y) * P.Stride);
        const auto* RQ = reinterpret_cast<const uint32_t*>(Q.Bits + ptrdiff_t(Y) * Q.Stride);
        for (int32_t X = X0; X < X1; ++X)
          for (int32_t Shift : {0, 8, 16})
            Sum += std::abs(int32_t((RP[X] >> Shift) & 0xFF) - int32_t((RQ[X] >> Shift) & 0xFF));
      }
      const int64_t N = int64_t(X1 - X0) * (Y1 - Y0) * 3;
      // A picture narrower or lower than ACells has empty cells, which are skipped.
      if (N > 0) Worst = std::max(Worst, double(Sum) / double(N));
    }
  return Worst;
}

} // namespace kvtest
