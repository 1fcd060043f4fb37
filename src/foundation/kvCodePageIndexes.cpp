/*
 * Maps code pages to and from the index and the name that a drawing stores. Both index directions
 * use one table, where 0 marks an index without a page, and page 0 can stand for the system's
 * page.
 */
#include "foundation/kvCodePageIndexes.h"

#include "foundation/kvCodePages.h"
#include "platform/Text.h"

#include <array>

namespace {

constexpr std::array<int32_t, 61> DWGCodePages = [] {
  std::array<int32_t, 61> t{};
  t[28] = 1250;
  t[29] = 1251;
  t[30] = 1252;
  t[32] = 1253;
  t[33] = 1254;
  t[34] = 1255;
  t[35] = 1256;
  t[36] = 1257;
  t[37] = 874;
  t[38] = 932;
  t[39] = 936;
  t[40] = 949;
  t[41] = 950;
  t[42] = 1361;
  t[43] = 1200;
  t[44] = 1258;
  return t;
}();

} // namespace

// An index in range but without a page, such as 31, gives 0 and not ADefault.
int32_t DWGCodePageIndexToCP(int32_t AIndex, int32_t ADefault) {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(DWGCodePages.size())) return ADefault;
  return DWGCodePages[size_t(AIndex)];
}

int32_t CPToDWGCodePageIndex(int32_t ACodePage, bool AUseSystem) {
  int32_t sought = ACodePage;
  if (AUseSystem && sought == 0) sought = GetLocaleAnsiCodePage();
  for (size_t i = 0; i < DWGCodePages.size(); ++i)
    if (DWGCodePages[i] == sought) return static_cast<int32_t>(i);
  // The retry passes 0, which makes this condition false in the inner call, so it recurses once at
  // most.
  if (ACodePage != 0 && AUseSystem) return CPToDWGCodePageIndex(0, true);
  return 0;
}

std::string GetDWGCodePageName(int32_t ACodePage) {
  if (ACodePage == 0) ACodePage = GetLocaleAnsiCodePage();
  std::string name = CodePageToDWGCodePage(ACodePage);
  // Page 936 keeps "GB2312", which reads back as 936; "UTF-8" reads back as 0, so 65001 becomes
  // "ANSI_65001".
  if (name.empty() || DWGCodePageToCodePage(name) != ACodePage)
    return "ANSI_" + std::to_string(ACodePage);
  return name;
}

int32_t FileCodePage(int32_t ACodePage) {
  const int32_t Page = ACodePage == 0 ? GetLocaleAnsiCodePage() : ACodePage;
  // Other pages, which our reader takes by their DWG names (KOI8-R as "ANSI_20866"), read as 1252
  // elsewhere, and a DWG has no index for most of them.
  const bool Named = Page == 874 || Page == 932 || Page == 936 || Page == 949 || Page == 950 ||
                     (Page >= 1250 && Page <= 1258);
  return Named ? Page : 1252;
}

std::string FileCodePageName(int32_t AFilePage) {
  return "ANSI_" + std::to_string(AFilePage);
}

int32_t GetLocaleAnsiCodePage(uint32_t) {
  return static_cast<int32_t>(GetACP());
}
