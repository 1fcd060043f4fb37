#pragma once
// Loading CGM fixtures and looking into the pictures the reader makes of them.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "CGMTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/entities/ClipInsert.h"
#include "readers/plot/cgm/CGMImage.h"

namespace cgmtest {

inline TBytes Fixture(const std::string& AName) {
  std::ifstream In(std::string(KV_TEST_DATA_DIR) + "/readers/plot/cgm/" + AName, std::ios::binary);
  EXPECT_TRUE(In.good()) << AName;
  return TBytes(std::istreambuf_iterator<char>(In), {});
}

// The entities of the picture body after its background.
inline std::vector<TkvDXFEntity*> BodyOf(TkvCGMImage& P) {
  std::vector<TkvDXFEntity*> R;
  TkvDXFBlock* L = P.GetConverter()->GetLayout(0)->GetPaperSpaceBlock();
  auto* I = L && L->GetCount() ? EntityCast<TkvCADClipInsert>(L->GetEntity(0)) : nullptr;
  TkvDXFBlock* B = I ? I->GetBlock() : nullptr;
  for (int32_t K = 1; B && K < B->GetCount(); ++K)
    R.push_back(B->GetEntity(K));
  return R;
}

inline TParams Pts(std::initializer_list<int> AValues) {
  TParams P;
  for (int V : AValues)
    P.I16(V);
  return P;
}

} // namespace cgmtest
