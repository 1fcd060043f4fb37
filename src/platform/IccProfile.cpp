// Output colour profiles: the table from the profile connection space (XYZ or Lab, D50) to the
// four inks of a printing device, evaluated for sRGB colours.
#include "platform/IccProfile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Big-endian reads inside the profile; anything past its end is a broken profile.
struct TReader {
  std::span<const uint8_t> B;
  // Subtracting from the size, not adding to At, keeps the test from overflowing: of 100 bytes, At
  // 98 with Count 4 fails because 4 > 2, and a huge At fails before the subtraction.
  void Need(size_t At, size_t Count) const {
    if (At > B.size() || Count > B.size() - At)
      throw std::runtime_error("the profile is cut short");
  }
  uint8_t U8(size_t At) const {
    Need(At, 1);
    return B[At];
  }
  uint16_t U16(size_t At) const {
    Need(At, 2);
    return uint16_t(B[At] << 8 | B[At + 1]);
  }
  uint32_t U32(size_t At) const {
    Need(At, 4);
    return uint32_t(B[At]) << 24 | uint32_t(B[At + 1]) << 16 | uint32_t(B[At + 2]) << 8 | B[At + 3];
  }
  // Signed 16.16 fixed point: 0x00018000 gives 1.5, and the cast to int32_t makes 0xFFFF0000 give
  // -1.
  double S15(size_t At) const { return int32_t(U32(At)) / 65536.0; }
};

// Packs four characters in the byte order of U32, so signatures compare as numbers. Short names
// need their trailing space, as in "Lab ".
constexpr uint32_t Sig(const char (&S)[5]) {
  return uint32_t(uint8_t(S[0])) << 24 | uint32_t(uint8_t(S[1])) << 16 |
         uint32_t(uint8_t(S[2])) << 8 | uint8_t(S[3]);
}

using TCurve = TIccOutputProfile::TCurve;

// A table curve of Count entries of the given width.
TCurve TableCurve(const TReader& R, size_t At, size_t Count, int Bytes) {
  TCurve C;
  C.Kind = 1;
  // Checked before the resize, so a false count in the file throws instead of claiming memory for
  // entries that are not there.
  R.Need(At, Count * size_t(Bytes));
  C.Table.resize(Count);
  for (size_t I = 0; I < Count; ++I)
    C.Table[I] = Bytes == 1 ? R.U8(At + I) / 255.0 : R.U16(At + 2 * I) / 65535.0;
  return C;
}

// A curve element ('curv' or 'para'); At moves past it, to the next four-byte boundary.
TCurve ReadCurve(const TReader& R, size_t& At) {
  const uint32_t Type = R.U32(At);
  TCurve C;
  size_t Size = 0;
  if (Type == Sig("curv")) {
    const uint32_t Count = R.U32(At + 8);
    // A single entry is a gamma with eight fraction bits: 0x0233 is 563 / 256, about 2.2. A count
    // of zero leaves the identity curve, and two or more give the interpolation in operator() the
    // pair it needs.
    if (Count == 1) {
      C.Kind = 2, C.Function = 0, C.P[0] = R.U16(At + 12) / 256.0;
    } else if (Count > 1) {
      C = TableCurve(R, At + 12, Count, 2);
    }
    Size = 12 + size_t(Count) * 2;
  } else if (Type == Sig("para")) {
    // How many parameters functions 0 to 4 store, in the order of P. The range check on Function
    // must come before this table is indexed.
    static constexpr int Params[5] = {1, 3, 4, 5, 7};
    C.Kind = 2;
    C.Function = R.U16(At + 8);
    if (C.Function > 4) throw std::runtime_error("unknown parametric curve");
    for (int I = 0; I < Params[C.Function]; ++I)
      C.P[I] = R.S15(At + 12 + 4 * size_t(I));
    Size = 12 + 4 * size_t(Params[C.Function]);
  } else {
    throw std::runtime_error("unknown curve type");
  }
  // Three table entries take 12 + 6 = 18 bytes, so the next curve starts 20 bytes after this one.
  At += (Size + 3) / 4 * 4;
  return C;
}

std::vector<TCurve> ReadCurves(const TReader& R, size_t At, int Count) {
  std::vector<TCurve> Out;
  for (int I = 0; I < Count; ++I)
    Out.push_back(ReadCurve(R, At));
  return Out;
}

// Multilinear lookup of a grid over three inputs (first input slowest), four outputs.
void Lookup(const std::vector<int>& Grid, const std::vector<double>& Clut, const double In[3],
            double Out[4]) {
  // Lo is the grid point below the input and F the way to the next. With 33 points, 0.5 gives Lo
  // 16 and F 0; 1 gives P = 32, but Lo stops at 31 with F 1, so Lo + 1 stays inside the grid. Read
  // refuses grids of fewer than two points, which this needs.
  int Lo[3];
  double F[3];
  for (int D = 0; D < 3; ++D) {
    const double P = std::clamp(In[D], 0.0, 1.0) * (Grid[D] - 1);
    Lo[D] = std::min(int(P), Grid[D] - 2);
    F[D] = P - Lo[D];
  }
  std::fill(Out, Out + 4, 0.0);
  // Each corner of the cell adds its four outputs, weighted by nearness; the weights add up to 1.
  // Bit 2 of Corner belongs to the first input and bit 0 to the third.
  for (int Corner = 0; Corner < 8; ++Corner) {
    double W = 1;
    size_t Index = 0;
    for (int D = 0; D < 3; ++D) {
      const int Up = Corner >> (2 - D) & 1;
      W *= Up ? F[D] : 1 - F[D];
      Index = Index * size_t(Grid[D]) + size_t(Lo[D] + Up);
    }
    if (W == 0) continue;
    for (int O = 0; O < 4; ++O)
      Out[O] += W * Clut[Index * 4 + size_t(O)];
  }
}

double SrgbToLinear(double V) {
  V = std::clamp(V, 0.0, 1.0);
  return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
}

double LabF(double T) {
  return T > 216.0 / 24389 ? std::cbrt(T) : (24389.0 / 27 * T + 16) / 116;
}
} // namespace

double TIccOutputProfile::TCurve::operator()(double X) const {
  X = std::clamp(X, 0.0, 1.0);
  if (Kind == 1) {
    // Three entries and X = 0.75 give Pos 1.5: entry 1 plus half the step to entry 2. At X = 1 the
    // index stops at the last pair. A table must have two entries or more, or size() - 2 wraps.
    const double Pos = X * double(Table.size() - 1);
    const size_t I = std::min(size_t(Pos), Table.size() - 2);
    return Table[I] + (Table[I + 1] - Table[I]) * (Pos - double(I));
  }
  if (Kind != 2) return X;
  const double G = P[0], A = P[1], B = P[2], C = P[3], D = P[4], E = P[5], F = P[6];
  // A negative base with a fractional exponent would give NaN, which the clamp at the end would
  // let through.
  auto Pow = [G](double V) { return V > 0 ? std::pow(V, G) : 0.0; };
  double Y = X;
  switch (Function) {
  case 0:
    Y = Pow(X);
    break;
  case 1:
    Y = A != 0 && X >= -B / A ? Pow(A * X + B) : 0;
    break;
  case 2:
    Y = A != 0 && X >= -B / A ? Pow(A * X + B) + C : C;
    break;
  case 3:
    Y = X >= D ? Pow(A * X + B) : C * X;
    break;
  default:
    Y = X >= D ? Pow(A * X + B) + E : C * X + F;
  }
  return std::clamp(Y, 0.0, 1.0);
}

std::shared_ptr<const TIccOutputProfile> TIccOutputProfile::Read(std::span<const uint8_t> Bytes,
                                                                 std::string& Error) {
  try {
    const TReader R{Bytes};
    const uint32_t Size = R.U32(0);
    if (Size < 132 || Size > Bytes.size() || R.U32(36) != Sig("acsp"))
      throw std::runtime_error("not a colour profile");
    // From here on reads stop at the length the header declares, even when more bytes follow.
    const TReader P{Bytes.first(Size)};
    if (P.U32(16) != Sig("CMYK")) throw std::runtime_error("not a profile of four inks (CMYK)");
    const uint32_t Pcs = P.U32(20);
    if (Pcs != Sig("Lab ") && Pcs != Sig("XYZ "))
      throw std::runtime_error("unknown connection space");
    auto Out = std::make_shared<TIccOutputProfile>();
    Out->FLab = Pcs == Sig("Lab ");
    // The perceptual table, else the colorimetric ones.
    const uint32_t Count = P.U32(128);
    P.Need(132, size_t(Count) * 12);
    size_t Tag = 0;
    // The outer loop runs over the wanted kinds, so B2A0 wins wherever it stands in the tag list.
    // An offset of zero means not found.
    for (uint32_t Want : {Sig("B2A0"), Sig("B2A1"), Sig("B2A2")}) {
      for (uint32_t I = 0; I < Count && !Tag; ++I)
        if (P.U32(132 + 12 * size_t(I)) == Want) Tag = P.U32(132 + 12 * size_t(I) + 4);
      if (Tag) break;
    }
    if (!Tag) throw std::runtime_error("no table to the device's colours");
    const uint32_t Type = P.U32(Tag);
    const int In = P.U8(Tag + 8), Outs = P.U8(Tag + 9);
    if (In != 3 || Outs != 4) throw std::runtime_error("the table is not three colours to four");
    // The older tables fill the same stages as the multi-stage kind: input curves go to FB, output
    // curves to FA, and FM stays empty.
    if (Type == Sig("mft1") || Type == Sig("mft2")) {
      const bool Wide = Type == Sig("mft2");
      const int Grid = P.U8(Tag + 10);
      if (Grid < 2) throw std::runtime_error("a grid of fewer than two points");
      Out->FLegacy = Wide && Out->FLab;
      Out->FMatrixFirst = true;
      Out->FHasMatrix = !Out->FLab; // the matrix serves XYZ only
      for (int I = 0; I < 9; ++I)
        Out->FMatrix[I] = P.S15(Tag + 12 + 4 * size_t(I));
      // The 8-bit kind has 256 entries per curve and stores no counts, so its curves start at byte
      // 48, not 52.
      const size_t InN = Wide ? P.U16(Tag + 48) : 256, OutN = Wide ? P.U16(Tag + 50) : 256;
      if (InN < 2 || OutN < 2) throw std::runtime_error("a curve of fewer than two entries");
      const int Bytes_ = Wide ? 2 : 1;
      size_t At = Tag + (Wide ? 52 : 48);
      for (int I = 0; I < 3; ++I, At += InN * size_t(Bytes_))
        Out->FB.push_back(TableCurve(P, At, InN, Bytes_));
      Out->FGrid.assign(3, Grid);
      const size_t Points = size_t(Grid) * Grid * Grid * 4;
      TCurve Clut = TableCurve(P, At, Points, Bytes_);
      Out->FClut = std::move(Clut.Table);
      At += Points * size_t(Bytes_);
      for (int I = 0; I < 4; ++I, At += OutN * size_t(Bytes_))
        Out->FA.push_back(TableCurve(P, At, OutN, Bytes_));
    } else if (Type == Sig("mBA ")) {
      // Offsets count from the start of the tag, and zero marks an absent stage. The matrix and
      // the M curves may be absent, the others not.
      const uint32_t OB = P.U32(Tag + 12), OMat = P.U32(Tag + 16), OM = P.U32(Tag + 20),
                     OClut = P.U32(Tag + 24), OA = P.U32(Tag + 28);
      if (!OB) throw std::runtime_error("a table without its first curves");
      Out->FB = ReadCurves(P, Tag + OB, 3);
      if (OMat) {
        Out->FHasMatrix = true;
        for (int I = 0; I < 12; ++I)
          Out->FMatrix[I] = P.S15(Tag + OMat + 4 * size_t(I));
      }
      if (OM) Out->FM = ReadCurves(P, Tag + OM, 3);
      // Three colours become four inks only through a grid.
      if (!OClut || !OA) throw std::runtime_error("a table without its grid");
      {
        // The block opens with 16 bytes of point counts, of which three inputs use the first
        // three; the precision follows, and the values start at byte 20.
        const size_t At = Tag + OClut;
        size_t Points = 4;
        for (int I = 0; I < 3; ++I) {
          Out->FGrid.push_back(P.U8(At + size_t(I)));
          if (Out->FGrid.back() < 2) throw std::runtime_error("a grid of fewer than two points");
          Points *= size_t(Out->FGrid.back());
        }
        const int Precision = P.U8(At + 16);
        if (Precision != 1 && Precision != 2) throw std::runtime_error("unknown grid precision");
        TCurve Clut = TableCurve(P, At + 20, Points, Precision);
        Out->FClut = std::move(Clut.Table);
        Out->FA = ReadCurves(P, Tag + OA, 4);
      }
    } else {
      throw std::runtime_error("unknown table type");
    }
    return Out;
  } catch (const std::bad_alloc&) {
    // bad_alloc is a std::exception too, so its handler has to come first.
    Error = "out of memory";
  } catch (const std::exception& E) {
    Error = E.what();
  }
  return nullptr;
}

std::array<double, 4> TIccOutputProfile::FromSRGB(double R, double G, double B) const {
  // sRGB to XYZ under D50, the connection space's white.
  const double Lr = SrgbToLinear(R), Lg = SrgbToLinear(G), Lb = SrgbToLinear(B);
  const double X = 0.4360747 * Lr + 0.3850649 * Lg + 0.1430804 * Lb;
  const double Y = 0.2225045 * Lr + 0.7168786 * Lg + 0.0606169 * Lb;
  const double Z = 0.0139322 * Lr + 0.0971045 * Lg + 0.7141733 * Lb;
  double V[4];
  if (FLab) {
    const double Fx = LabF(X / 0.9642), Fy = LabF(Y), Fz = LabF(Z / 0.8249);
    const double L = 116 * Fy - 16, A = 500 * (Fx - Fy), Bb = 200 * (Fy - Fz);
    if (FLegacy) {
      // Here L* 100 is code 65280 and one step of a* or b* is 256 codes, so a* 0 is 128 * 256 =
      // 32768. In the other form a* 0 is 128 / 255.
      V[0] = L / 100 * 65280 / 65535, V[1] = (A + 128) * 256 / 65535,
      V[2] = (Bb + 128) * 256 / 65535;
    } else {
      V[0] = L / 100, V[1] = (A + 128) / 255, V[2] = (Bb + 128) / 255;
    }
  } else {
    const double Scale = 32768.0 / 65535; // one is 0x8000 of the 16-bit encoding
    V[0] = X * Scale, V[1] = Y * Scale, V[2] = Z * Scale;
  }
  // Results gather in M because each row needs all three old values of V.
  auto Matrix = [&] {
    double M[3];
    for (int I = 0; I < 3; ++I)
      M[I] = FMatrix[3 * I] * V[0] + FMatrix[3 * I + 1] * V[1] + FMatrix[3 * I + 2] * V[2] +
             (FMatrixFirst ? 0 : FMatrix[9 + I]);
    for (int I = 0; I < 3; ++I)
      V[I] = std::clamp(M[I], 0.0, 1.0);
  };
  // Older tables run matrix, FB, grid, FA; the multi-stage kind runs FB, matrix, FM, grid, FA.
  if (FHasMatrix && FMatrixFirst) Matrix();
  for (size_t I = 0; I < FB.size(); ++I)
    V[I] = FB[I](V[I]);
  if (FHasMatrix && !FMatrixFirst) Matrix();
  for (size_t I = 0; I < FM.size(); ++I)
    V[I] = FM[I](V[I]);
  double Ink[4] = {V[0], V[1], V[2], 0};
  if (!FClut.empty()) Lookup(FGrid, FClut, V, Ink);
  for (size_t I = 0; I < FA.size(); ++I)
    Ink[I] = FA[I](Ink[I]);
  return {std::clamp(Ink[0], 0.0, 1.0), std::clamp(Ink[1], 0.0, 1.0), std::clamp(Ink[2], 0.0, 1.0),
          std::clamp(Ink[3], 0.0, 1.0)};
}
