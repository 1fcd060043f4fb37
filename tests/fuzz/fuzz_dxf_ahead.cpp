// ASCII DXF groups tokenized ahead by helper threads against the reader's own scan: every group a
// helper hands over must be the one the scan reads at that place, and none that the scan finds
// faulty. The first byte picks the chunk size, so that small inputs are cut into many chunks.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/kvConsts.h"
#include "fuzz/FuzzEntry.h"
#include "readers/cad/dxf/DXFTokenAhead.h"

namespace {

// Only the member of the number that the code's kind reads is set.
bool SameNumber(int32_t ACode, const TdxfNumber& A, const TdxfNumber& B) {
  switch (GroupCodeKind(ACode)) {
  case gckInteger:
    return A.Int == B.Int;
  case gckFloat:
    return std::memcmp(&A.Double, &B.Double, sizeof(double)) == 0;
  case gckHandle:
    return A.Handle == B.Handle;
  }
  return true;
}

} // namespace

KV_FUZZ_ENTRY(fuzz_dxf_ahead) {
  if (Size < 1) return 0;
  const size_t ChunkBytes = 8 + size_t(Data[0]);
  // The zero bytes behind the data end every scanning loop, as in the reader's source.
  std::vector<uint8_t> Buf(Data + 1, Data + Size);
  const size_t N = Buf.size();
  Buf.insert(Buf.end(), {'\r', '\n', 0, 0});
  const uint8_t* B = Buf.data();
  const uint8_t* L = B + N;
  TdxfTokenAhead Ahead(B, L, 2, ChunkBytes);
  for (const uint8_t* P = B; P < L;) {
    TdxfGroupScan Own, Got;
    const bool Whole = ScanDXFGroup(P, L, Own);
    if (Ahead.Take(P, Got)) {
      if (!Whole || Own.Fault != gfNone || Got.Value != Own.Value || Got.End != Own.End ||
          Got.ValueSize != Own.ValueSize || Got.Code != Own.Code ||
          Got.BlankLines != Own.BlankLines || !SameNumber(Own.Code, Got.Number, Own.Number))
        std::abort();
    }
    if (!Whole || Own.End >= L) break;
    P = Own.End;
  }
  return 0;
}
