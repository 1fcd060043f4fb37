// Reed-Solomon decoding of one 255-byte block with both codes of R2007 DWG files. A block the
// decoder says it corrected must have become a codeword, with as many bytes changed as it says;
// a block it reports must be left as it came.
#include "fuzz/FuzzEntry.h"
#include "readers/cad/DWGRSEncoder.h"
#include "readers/cad/dwg/DWGRSCoder.h"

#include <array>
#include <cstdlib>
#include <cstring>

KV_FUZZ_ENTRY(fuzz_dwg_rs) {
  kvtest::TRSBlock In{};
  std::memcpy(In.data(), Data, Size < 255 ? Size : 255);
  struct TCode {
    uint32_t Poly;
    int T;
  };
  for (const TCode Code : {TCode{0x169, 8}, TCode{0x11D, 2}}) {
    std::array<uint8_t, 8> P{};
    for (int I = 0; I < 8; ++I)
      P[size_t(I)] = (Code.Poly >> I) & 1;
    TkvRSCoder C;
    C.Init(P, Code.T);
    kvtest::TRSBlock B = In;
    const int32_t R = C.Decode(B);
    int Changed = 0;
    for (size_t I = 0; I < 255; ++I)
      Changed += B[I] != In[I];
    if (R == 2 * Code.T + 1) {
      if (Changed != 0 || !kvtest::IsRSCodeword(Code.Poly, Code.T, B)) std::abort();
    } else if (R >= 1 && R <= Code.T) {
      if (Changed != R || !kvtest::IsRSCodeword(Code.Poly, Code.T, B)) std::abort();
    } else if (R == 0 || R == -1) {
      if (Changed != 0) std::abort();
    } else {
      std::abort();
    }
  }
  return 0;
}
