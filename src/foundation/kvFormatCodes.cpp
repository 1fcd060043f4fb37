// The export format codes of file extensions and the open dialog's filters.
#include "foundation/kvFormatCodes.h"

#include "platform/Text.h"

#include <algorithm>
#include <utility>

namespace {

struct TFormatCode {
  std::string_view Ext;
  int32_t Code;
};

// Sorted by extension, ignoring case.
constexpr TFormatCode FormatCodes[] = {
    {"", 0},       {".bmp", 3},    {".cgm", 30},  {".dwg", 34}, {".dxf", 10},  {".dxt", 11},
    {".emf", 2},   {".gif", 8},    {".gl", 24},   {".gl2", 25}, {".glsm", 36}, {".hg", 14},
    {".hgl", 13},  {".hp", 17},    {".hp1", 18},  {".hp2", 19}, {".hp3", 20},  {".hpg", 15},
    {".hpgl", 21}, {".hpgl2", 22}, {".hpp", 23},  {".jpeg", 5}, {".jpg", 4},   {".lmts", 37},
    {".nmf", 38},  {".obj", 39},   {".objf", 40}, {".pcl", 29}, {".pdf", 33},  {".plo", 16},
    {".plt", 12},  {".png", 9},    {".prn", 26},  {".rtl", 28}, {".smd", 41},  {".spl", 27},
    {".stl", 35},  {".svg", 31},   {".swf", 32},  {".tif", 6},  {".tiff", 7},  {".wmf", 1}};

} // namespace

int32_t GetFormatCodeByExt(std::string_view AExt) {
  // The binary search relies on the table standing in Utf8CompareText order, so a new extension
  // must go in at its sorted place. The search yields the first entry not less than AExt, hence
  // the equality test afterwards.
  auto it = std::lower_bound(
      std::begin(FormatCodes), std::end(FormatCodes), AExt,
      [](const TFormatCode& E, std::string_view K) { return Utf8CompareText(E.Ext, K) < 0; });
  return (it != std::end(FormatCodes) && Utf8SameText(it->Ext, AExt)) ? it->Code : 0;
}

// The table is ordered by extension, so codes need a linear scan. Code 0 meets the empty first
// entry and gives "", the same answer as an unknown code.
std::string GetExtByFormatCode(int32_t ACode) {
  for (const TFormatCode& f : FormatCodes)
    if (f.Code == ACode) return std::string(f.Ext);
  return {};
}

void ParseFilterToExtLists(std::string_view AFilter, std::vector<TkvFilterItem>& AItems) {
  AItems.clear();
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t bar = AFilter.find('|', start);
    parts.push_back(AFilter.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  // Parts are taken in pairs of description and patterns; a last part without a partner is
  // dropped, so "A|*.dxf|B" gives one entry and an empty filter none.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    TkvFilterItem item;
    item.Description = parts[i];
    // ";" + "*.dxf;*.dwg" split at ";*" gives "", ".dxf", ".dwg"; the empty first item goes.
    const std::string text = ";" + std::string(parts[i + 1]);
    std::vector<std::string> exts;
    for (size_t start = 0;;) {
      const size_t sep = text.find(";*", start);
      exts.push_back(text.substr(start, sep == std::string::npos ? sep : sep - start));
      if (sep == std::string::npos) break;
      start = sep + 2;
    }
    exts.erase(exts.begin());
    std::vector<std::pair<std::string, int32_t>> sorted;
    for (size_t k = 0; k < exts.size(); ++k) {
      auto it = std::lower_bound(
          sorted.begin(), sorted.end(), exts[k],
          [](const auto& E, const std::string& K) { return Utf8CompareText(E.first, K) < 0; });
      // The first of several equal extensions wins. The stored place is the index before sorting,
      // so "*.dxf;*.dwg" gives ".dwg", ".dxf" with Positions 1, 0.
      if (it == sorted.end() || !Utf8SameText(it->first, exts[k]))
        sorted.insert(it, {exts[k], static_cast<int32_t>(k)});
    }
    for (auto& [ext, pos] : sorted) {
      item.Exts.push_back(std::move(ext));
      item.Positions.push_back(pos);
    }
    AItems.push_back(std::move(item));
  }
}

int32_t IndexOfExtInFilter(const std::vector<TkvFilterItem>& AItems, std::string_view AExt) {
  // Going backwards lets the later entry win when two list the same extension; adding 1 keeps 0
  // free for "none".
  for (size_t i = AItems.size(); i-- > 0;)
    for (const std::string& e : AItems[i].Exts)
      if (Utf8SameText(e, AExt)) return static_cast<int32_t>(i) + 1;
  return 0;
}
