/*
 * Turns a version value into its header string by table lookup; ordinals past the end of the table
 * give the last entry, "AC1027".
 */
#include "foundation/kvFileVersions.h"

#include <algorithm>
#include <iterator>
#include <string_view>

std::string DWGVersionToStr(TkvDWGVersion AVersion) {
  static constexpr std::string_view Digits[] = {"04", "06", "09", "09", "12", "14",
                                                "15", "18", "21", "24", "27"};
  const size_t i = std::min<size_t>(size_t(AVersion), std::size(Digits) - 1);
  return "AC10" + std::string(Digits[i]);
}
