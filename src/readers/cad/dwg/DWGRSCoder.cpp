/*
 * Corrects byte errors in a Reed-Solomon block with logarithm tables of GF(2^8). Init must run
 * first: it checks the parameters and builds the tables, which decoding only reads. Decode
 * computes the syndromes, derives the error locator, searches its roots for the error positions
 * and then works out the error values. The block is written only in the last loop, so earlier
 * returns leave it as received. Products become sums of indexes modulo 255, and index -1 stands
 * for zero, which has no logarithm.
 */
#include "readers/cad/dwg/DWGRSCoder.h"

#include <algorithm>
#include <string>

#include "readers/cad/dwg/DWGErrors.h"

namespace {

constexpr int32_t cMaxErrors = 8;
constexpr int32_t cNN = 255;
// The iteration writes rows 0 to 2t + 1, which is 0 to 17 for t = 8.
constexpr int32_t cRows = 2 * cMaxErrors + 2; // steps of the Berlekamp iteration

} // namespace

void TkvRSCoder::Init(std::span<const uint8_t, 8> APoly, int32_t AErrors, int32_t ABits) {
  // The shift is done only for 1 to 31 bits; other widths give 0 and fail the size test.
  const int64_t Size = ABits >= 1 && ABits < 32 ? (int64_t(1) << ABits) - 1 : 0;
  if (Size != cNN) throw EkvRSCoderError("Block size error");
  if (AErrors > cMaxErrors)
    throw EkvRSCoderError("The number of errors cannot be more than " + std::to_string(cMaxErrors));
  if (AErrors < 1) throw EkvRSCoderError("The number of errors must be at least 1");
  FBlockSize = uint32_t(Size);
  FErr = AErrors;
  FPSize = 2 * AErrors;
  FDSize = cNN - FPSize;
  // Sized for the largest sum looked up without a prior reduction: for t = 1 that is 254 + 255 +
  // 254 = 763, below 768; for t = 8 it is 16 * 254 = 4064, below 4352.
  FMod255.resize(size_t(FPSize + 1) * 256);
  for (size_t N = 0; N < FMod255.size(); ++N)
    FMod255[N] = uint8_t(N % cNN);

  const int32_t M = ABits;
  int32_t Mask = 1;
  FAlfaTo[size_t(M)] = 0;
  for (int32_t I = 0; I < M; ++I) {
    FAlfaTo[size_t(I)] = Mask;
    FIndexOf[size_t(Mask)] = I;
    // Collects alpha^M as the sum of the polynomial's lower terms; the loop below needs it for
    // reduction.
    if (APoly[size_t(I)] != 0) FAlfaTo[size_t(M)] ^= Mask;
    Mask <<= 1;
  }
  FIndexOf[size_t(FAlfaTo[size_t(M)])] = M;
  Mask >>= 1;
  for (int32_t I = M + 1; I < cNN; ++I) {
    const int32_t Prev = FAlfaTo[size_t(I - 1)];
    // Multiplies by alpha: a value below 128 is just shifted, so 3 gives 6. From 128 up the top
    // bit is dropped and alpha^M added in its place.
    FAlfaTo[size_t(I)] = Prev >= Mask ? FAlfaTo[size_t(M)] ^ ((Prev ^ Mask) << 1) : Prev << 1;
    FIndexOf[size_t(FAlfaTo[size_t(I)])] = I;
  }
  FIndexOf[0] = -1;
}

int32_t TkvRSCoder::Decode(std::span<uint8_t, 255> ABlock) const {
  if (FPSize == 0) return -1; // not initialised
  const int32_t T = FErr, T2 = FPSize;
  std::array<int32_t, cNN> Recd;
  for (int32_t J = 0; J < cNN; ++J)
    Recd[size_t(J)] = FIndexOf[ABlock[size_t(J)]];

  // Syndromes S1 .. S2t, kept in index form.
  std::array<int32_t, cRows> S;
  S.fill(-1);
  bool SynError = false;
  for (int32_t I = 1; I <= T2; ++I) {
    int32_t Sum = 0;
    for (int32_t J = 0; J < cNN; ++J)
      if (Recd[size_t(J)] != -1) Sum ^= FAlfaTo[size_t(Mod(Recd[size_t(J)] + Mod(I * J)))];
    if (Sum != 0) SynError = true;
    S[size_t(I)] = FIndexOf[size_t(Sum)];
  }
  // 2t + 1 cannot be mistaken for a number of corrections, which is at most t.
  if (!SynError) return T2 + 1;

  // Berlekamp: Elp[u] is the locator after step u (polynomial form while it is being built,
  // index form once passed), D[u] the discrepancy (index form), L[u] its degree.
  std::array<std::array<int32_t, cRows>, cRows> Elp{};
  std::array<int32_t, cRows> D{}, L{}, ULu{};
  D[0] = 0;
  D[1] = S[1];
  Elp[0].fill(-1);
  Elp[1].fill(0);
  Elp[0][0] = 0;
  Elp[1][0] = 1;
  L[0] = 0;
  L[1] = 0;
  ULu[0] = -1;
  ULu[1] = 0;
  int32_t U = 0;
  do {
    ++U;
    // With no discrepancy the locator carries over unchanged. Each coefficient is copied before
    // the old row is turned into index form.
    if (D[size_t(U)] == -1) {
      L[size_t(U + 1)] = L[size_t(U)];
      for (int32_t I = 0; I <= L[size_t(U)]; ++I) {
        Elp[size_t(U + 1)][size_t(I)] = Elp[size_t(U)][size_t(I)];
        Elp[size_t(U)][size_t(I)] = FIndexOf[size_t(Elp[size_t(U)][size_t(I)])];
      }
    } else {
      // The earlier step Q with a non-zero discrepancy and the largest Q - L[Q].
      int32_t Q = U - 1;
      while (D[size_t(Q)] == -1 && Q > 0)
        --Q;
      if (Q > 0) {
        int32_t J = Q;
        do {
          --J;
          if (D[size_t(J)] != -1 && ULu[size_t(Q)] < ULu[size_t(J)]) Q = J;
        } while (J > 0);
      }
      L[size_t(U + 1)] = std::max(L[size_t(U)], L[size_t(Q)] + U - Q);
      // Must precede the writes below, whose index goes up to this degree.
      if (L[size_t(U + 1)] >= cRows) return 0; // beyond any locator this code can have
      Elp[size_t(U + 1)].fill(0);
      // Adds the locator of step Q, scaled by D[U] / D[Q] and shifted by U - Q. The extra 255
      // keeps the index from going negative: 3 - 10 becomes 248.
      for (int32_t I = 0; I <= L[size_t(Q)]; ++I)
        if (Elp[size_t(Q)][size_t(I)] != -1)
          Elp[size_t(U + 1)][size_t(I + U - Q)] =
              FAlfaTo[size_t(Mod(D[size_t(U)] + cNN - D[size_t(Q)] + Elp[size_t(Q)][size_t(I)]))];
      for (int32_t I = 0; I <= L[size_t(U)]; ++I) {
        Elp[size_t(U + 1)][size_t(I)] ^= Elp[size_t(U)][size_t(I)];
        Elp[size_t(U)][size_t(I)] = FIndexOf[size_t(Elp[size_t(U)][size_t(I)])];
      }
    }
    ULu[size_t(U + 1)] = U - L[size_t(U + 1)];
    if (U < T2) {
      int32_t Disc = S[size_t(U + 1)] != -1 ? FAlfaTo[size_t(S[size_t(U + 1)])] : 0;
      for (int32_t I = 1; I <= L[size_t(U + 1)]; ++I)
        if (S[size_t(U + 1 - I)] != -1 && Elp[size_t(U + 1)][size_t(I)] != 0)
          Disc ^= FAlfaTo[size_t(
              Mod(S[size_t(U + 1 - I)] + FIndexOf[size_t(Elp[size_t(U + 1)][size_t(I)])]))];
      D[size_t(U + 1)] = FIndexOf[size_t(Disc)];
    }
  } while (U < T2 && L[size_t(U + 1)] <= T);
  ++U;
  const int32_t Deg = L[size_t(U)];
  if (Deg > T) return 0;

  std::array<int32_t, cRows>& Lambda = Elp[size_t(U)];
  // The last row is still in polynomial form, as only rows already passed were converted.
  for (int32_t I = 0; I <= Deg; ++I)
    Lambda[size_t(I)] = FIndexOf[size_t(Lambda[size_t(I)])];

  // Chien search: alpha^I is a root where the locator vanishes; its error lies at 255 - I.
  std::array<int32_t, cMaxErrors + 1> Reg{}, Root{}, Loc{};
  for (int32_t I = 1; I <= Deg; ++I)
    Reg[size_t(I)] = Lambda[size_t(I)];
  int32_t Count = 0;
  for (int32_t I = 1; I <= cNN; ++I) {
    // Starts at 1 for the locator's constant term, which the registers leave out.
    int32_t Q = 1;
    for (int32_t J = 1; J <= Deg; ++J)
      if (Reg[size_t(J)] != -1) {
        // Each step multiplies term J by alpha^J, moving the evaluation on to the next power.
        Reg[size_t(J)] = Mod(Reg[size_t(J)] + J);
        Q ^= FAlfaTo[size_t(Reg[size_t(J)])];
      }
    if (Q == 0) {
      if (Count >= Deg) return -1;
      Root[size_t(Count)] = I;
      Loc[size_t(Count)] = cNN - I;
      ++Count;
    }
  }
  // Fewer roots than the degree means the locator does not describe real positions.
  if (Count != Deg) return -1;

  // The error evaluator z(x) (index form), then each error value from it at its root, divided
  // by the factors of the other roots.
  std::array<int32_t, cMaxErrors + 1> Z{};
  for (int32_t I = 1; I <= Deg; ++I) {
    const int32_t Si = S[size_t(I)], Ei = Lambda[size_t(I)];
    int32_t V = (Si != -1 ? FAlfaTo[size_t(Si)] : 0) ^ (Ei != -1 ? FAlfaTo[size_t(Ei)] : 0);
    for (int32_t J = 1; J < I; ++J)
      if (S[size_t(J)] != -1 && Lambda[size_t(I - J)] != -1)
        V ^= FAlfaTo[size_t(Mod(Lambda[size_t(I - J)] + S[size_t(J)]))];
    Z[size_t(I)] = FIndexOf[size_t(V)];
  }
  for (int32_t I = 0; I < Deg; ++I) {
    int32_t Err = 1; // z0
    for (int32_t J = 1; J <= Deg; ++J)
      if (Z[size_t(J)] != -1) Err ^= FAlfaTo[size_t(Mod(Z[size_t(J)] + Mod(J * Root[size_t(I)])))];
    // A zero value changes nothing and has no index to divide with.
    if (Err == 0) continue;
    Err = FIndexOf[size_t(Err)];
    int32_t Q = 0;
    // Division by the product of the factors becomes a subtraction of their summed indexes.
    for (int32_t J = 0; J < Deg; ++J)
      if (J != I) Q += FIndexOf[size_t(1 ^ FAlfaTo[size_t(Mod(Loc[size_t(J)] + Root[size_t(I)]))])];
    Q = Mod(Q);
    // Adding and subtracting are both XOR in this field, so this removes the error from the byte.
    ABlock[size_t(Loc[size_t(I)])] ^= uint8_t(FAlfaTo[size_t(Mod(Err - Q + cNN))]);
  }
  return Deg;
}
