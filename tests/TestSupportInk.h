#pragma once
// Ink comparison of two pictures of one size, as ../shared/tools/ink_iou.py measures it: a pixel
// is ink when a channel differs from white by more than the threshold; each mask is dilated by
// the tolerance; precision is our ink on the other's dilated ink, recall the other's ink on
// ours, and the score P R / (P + R - P R). Both masks empty score 1.
#include <cstdint>
#include <vector>

#include "platform/DC.h"

namespace kvtest {

struct TInkScore {
  double Precision = 1, Recall = 1, IoU = 1;
  int64_t OursInk = 0, RefInk = 0;
};

inline std::vector<uint8_t> InkMask(const TDC& C, int32_t AThreshold) {
  const int32_t W = C.GetWidth(), H = C.GetHeight();
  std::vector<uint8_t> M(size_t(W) * size_t(H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const TColor P = C.GetPixel(X, Y);
      const int32_t R = int32_t(P & 0xFF), G = int32_t((P >> 8) & 0xFF),
                    B = int32_t((P >> 16) & 0xFF);
      M[size_t(Y) * size_t(W) + size_t(X)] =
          (255 - R > AThreshold || 255 - G > AThreshold || 255 - B > AThreshold) ? 1 : 0;
    }
  return M;
}

inline std::vector<uint8_t> DilateMask(const std::vector<uint8_t>& M, int32_t W, int32_t H,
                                       int32_t T) {
  if (T <= 0) return M;
  std::vector<uint8_t> Rows(M.size()), Out(M.size());
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint8_t V = 0;
      for (int32_t D = -T; D <= T && !V; ++D) {
        const int32_t XX = X + D;
        if (XX >= 0 && XX < W) V = M[size_t(Y) * size_t(W) + size_t(XX)];
      }
      Rows[size_t(Y) * size_t(W) + size_t(X)] = V;
    }
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      uint8_t V = 0;
      for (int32_t D = -T; D <= T && !V; ++D) {
        const int32_t YY = Y + D;
        if (YY >= 0 && YY < H) V = Rows[size_t(YY) * size_t(W) + size_t(X)];
      }
      Out[size_t(Y) * size_t(W) + size_t(X)] = V;
    }
  return Out;
}

inline TInkScore InkIoU(const TDC& AOurs, const TDC& ARef, int32_t ATolerance = 1,
                        int32_t AThreshold = 40) {
  TInkScore S;
  const int32_t W = AOurs.GetWidth(), H = AOurs.GetHeight();
  if (W != ARef.GetWidth() || H != ARef.GetHeight()) return {0, 0, 0, 0, 0};
  const std::vector<uint8_t> O = InkMask(AOurs, AThreshold), R = InkMask(ARef, AThreshold);
  const std::vector<uint8_t> OD = DilateMask(O, W, H, ATolerance),
                             RD = DilateMask(R, W, H, ATolerance);
  int64_t OnRef = 0, OnOurs = 0;
  for (size_t I = 0; I < O.size(); ++I) {
    S.OursInk += O[I];
    S.RefInk += R[I];
    OnRef += O[I] && RD[I];
    OnOurs += R[I] && OD[I];
  }
  if (S.OursInk == 0 && S.RefInk == 0) return S;
  S.Precision = S.OursInk ? double(OnRef) / double(S.OursInk) : 0;
  S.Recall = S.RefInk ? double(OnOurs) / double(S.RefInk) : 0;
  const double D = S.Precision + S.Recall - S.Precision * S.Recall;
  S.IoU = D > 0 ? S.Precision * S.Recall / D : 0;
  return S;
}

} // namespace kvtest
