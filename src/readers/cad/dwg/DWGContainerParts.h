#pragma once
// What the two container readers share: the limit of what they decode for one file, the slots of
// the sections they keep and the flat stream they build from them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/kvConstsEnums.h"
#include "readers/cad/dwg/DWGContainers.h"

// Everything a container decodes for one file (its maps, its sections) stays below this.
class TdwgDecodeBudget {
public:
  static constexpr uint64_t cMaxExpansion = 1024;
  static constexpr uint64_t cMaxFlatStream = uint64_t(1) << 30;

  explicit TdwgDecodeBudget(uint64_t AFileSize)
      : FLeft(std::min(cMaxFlatStream, AFileSize * cMaxExpansion)) {}
  // False (nothing taken) when ABytes would pass the limit.
  bool Take(uint64_t ABytes) {
    if (ABytes > FLeft) return false;
    FLeft -= ABytes;
    return true;
  }
  void Give(uint64_t ABytes) { FLeft += ABytes; }

private:
  uint64_t FLeft;
};

// Slot n holds the data of section number n (header variables 0 ... data store 6).
using TdwgSectionSlots = std::array<std::optional<std::vector<uint8_t>>, 7>;

// The slot of a section name (compared ignoring ASCII case); -1 for the sections not kept.
// "AcDb:AcDsPrototype_1b" is kept only when AWithDataStore is set.
int32_t SectionSlotOf(std::string_view AName, bool AWithDataStore);

// The flat stream: the version text, ACount locators and the sections present in slot order.
std::vector<uint8_t> BuildFlatStream(std::string_view AVersionText, const TdwgSectionSlots& ASlots,
                                     int32_t ACount);

std::vector<uint8_t> ReadDWG2004Container(TkvDWGVersion AVersion, std::span<const uint8_t> AFile,
                                          int32_t& ACount, TdwgLostPages& ALost);
std::vector<uint8_t> ReadDWG2007Container(std::span<const uint8_t> AFile, int32_t& ACount,
                                          TdwgLostPages& ALost);
