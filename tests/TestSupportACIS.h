#pragma once
// ACIS data of DXF files, read with a few lines of its own (independent of the DXF reader).
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvtest {

// The ACIS entities of a DXF file: object name and the group 1/3 lines as stored (encoded).
inline std::vector<std::pair<std::string, std::vector<std::string>>>
ACISOfDXF(const std::string& AText) {
  std::vector<std::string> L;
  std::istringstream S(AText);
  for (std::string Line; std::getline(S, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    L.push_back(Line);
  }
  auto Trimmed = [](std::string_view V) {
    while (!V.empty() && V.front() == ' ')
      V.remove_prefix(1);
    return V;
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> R;
  for (size_t I = 0; I + 1 < L.size(); I += 2) {
    if (Trimmed(L[I]) != "0" ||
        (L[I + 1] != "3DSOLID" && L[I + 1] != "REGION" && L[I + 1] != "BODY"))
      continue;
    std::vector<std::string> Lines;
    size_t J = I + 2;
    for (; J + 1 < L.size() && Trimmed(L[J]) != "0"; J += 2)
      if (Trimmed(L[J]) == "1")
        Lines.push_back(L[J + 1]);
      else if (Trimmed(L[J]) == "3" && !Lines.empty())
        Lines.back() += L[J + 1];
    R.emplace_back(L[I + 1], std::move(Lines));
    I = J - 2;
  }
  return R;
}

} // namespace kvtest
