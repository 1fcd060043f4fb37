/*
 * Sends a file to the container decoder for its version, and holds the helpers that give a section
 * name its slot and join the kept sections into one flat stream. A slot number is at once the
 * index into the name list, the index into the slots and the section number written in the
 * locator, so the three must stay in step.
 */
#include "readers/cad/dwg/DWGContainers.h"

#include <cstring>

#include "readers/cad/dwg/DWGContainerParts.h"
#include "readers/cad/dwg/DWGErrors.h"

namespace {

constexpr size_t cFlatHeadSize = 88; // 25 bytes and room for seven locators

// The data store stays last because the lookup leaves it out by stopping at index 5.
constexpr std::string_view cSectionNames[] = {
    "AcDb:Header",      "AcDb:Classes",  "AcDb:Handles",         "AcDb:AcDbObjects",
    "AcDb:SummaryInfo", "AcDb:Template", "AcDb:AcDsPrototype_1b"};

bool SameAscii(std::string_view A, std::string_view B) {
  auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                            [&](char X, char Y) { return Lower(X) == Lower(Y); });
}

// Writes the low byte first; the caller makes sure that four bytes exist from At on.
void PutLE(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I)
    B[At + size_t(I)] = uint8_t(V >> (8 * I));
}

} // namespace

int32_t SectionSlotOf(std::string_view AName, bool AWithDataStore) {
  const int32_t Last = AWithDataStore ? 6 : 5;
  for (int32_t I = 0; I <= Last; ++I)
    if (SameAscii(AName, cSectionNames[I])) return I;
  return -1;
}

std::vector<uint8_t> BuildFlatStream(std::string_view AVersionText, const TdwgSectionSlots& ASlots,
                                     int32_t ACount) {
  // ACount may not exceed 7, the number of slots and of locators the head has room for.
  size_t Total = cFlatHeadSize;
  for (int32_t I = 0; I < ACount; ++I)
    if (ASlots[size_t(I)]) Total += ASlots[size_t(I)]->size();
  std::vector<uint8_t> R(Total, 0);
  std::memcpy(R.data(), AVersionText.data(), std::min<size_t>(AVersionText.size(), 6));
  PutLE(R, 21, uint32_t(ACount));
  size_t At = cFlatHeadSize;
  for (int32_t I = 0; I < ACount; ++I) {
    // An absent section leaves its locator zero, while a present but empty one still gets its
    // number and address, with size 0.
    if (!ASlots[size_t(I)]) continue;
    const std::vector<uint8_t>& S = *ASlots[size_t(I)];
    // Slot 2 has its locator at 25 + 18 = 43: number at 43, address at 44, size at 48.
    const size_t Locator = 25 + 9 * size_t(I);
    R[Locator] = uint8_t(I);
    PutLE(R, Locator + 1, uint32_t(At));
    PutLE(R, Locator + 5, uint32_t(S.size()));
    if (!S.empty()) std::memcpy(R.data() + At, S.data(), S.size());
    At += S.size();
  }
  return R;
}

std::vector<uint8_t> ReadDWGContainer(TkvDWGVersion AVersion, std::span<const uint8_t> AFile,
                                      int32_t& ACount, TdwgLostPages* ALost) {
  TdwgLostPages Lost;
  TdwgLostPages& L = ALost ? *ALost : Lost;
  switch (AVersion) {
  case acR2004:
  case acR2010:
  case acR2013:
    return ReadDWG2004Container(AVersion, AFile, ACount, L);
  case acR2007:
    return ReadDWG2007Container(AFile, ACount, L);
  default:
    throw EdwgError("DWG files before R2004 have no container");
  }
}
